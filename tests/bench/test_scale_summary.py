#!/usr/bin/python3
"""The scale-out benchmark's table: the goal column names the README's goals (1.8x one server
for two servers, 3.4x for four) and no goal for other counts."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SUMMARY = Path(sys.argv.pop(1)) if len(sys.argv) > 1 else Path(__file__).parents[2] / "bench" / "scale_summary.py"


class ScaleSummary(unittest.TestCase):
    def test_goal_column(self):
        # servers, batch seconds, start mean, start longest, servers used (as the rounds write them)
        results = "1 40.0 20.0 30.0 1\n2 25.0 15.0 20.0 2\n3 20.0 12.0 15.0 3\n4 12.0 10.0 12.0 4\n8 8.0 8.0 9.0 8\n"
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "results.txt"
            path.write_text(results)
            out = subprocess.run([sys.executable, str(SUMMARY), str(path), "8", "250000", "2"],
                                 check=True, capture_output=True, text=True).stdout
        lines = out.splitlines()
        header = next(i for i, line in enumerate(lines) if line.split()[:1] == ["servers"])
        # The goal column is six characters wide, right-aligned under its header, empty where
        # there is no goal.
        end = lines[header].index("goal") + len("goal")
        rows = {int(line.split()[0]): line[end - 6:end].strip() for line in lines[header + 1:] if line.strip()}
        self.assertEqual(rows, {1: "", 2: "1.8x", 3: "", 4: "3.4x", 8: ""}, out)


if __name__ == "__main__":
    unittest.main()
