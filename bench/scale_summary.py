#!/usr/bin/python3
"""The table of scale_bench.sh: scale_summary.py RESULTS JOBS ROWS THREADS"""
import os, sys

# The scale-out goals of bench/README, as the rows per second against one server's: other
# server counts have none.
GOALS = {2: "1.8x", 4: "3.4x"}

results, jobs, rows, threads = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
print()
print(f"Machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}; "
      f"{jobs} jobs x {rows:,} rows, {threads} jobs at a time per server")
print(f"{'servers':>7} {'batch s':>8} {'rows/s':>10} {'x 1 server':>10} {'goal':>6} {'start mean s':>12} {'start max s':>11} {'used':>4}")
single = None
for line in open(results):
    n, batch, wait_mean, wait_max, used = line.split()
    n, batch = int(n), float(batch)
    rate = jobs * rows / batch
    single = single or (rate if n == 1 else None)
    ratio = f"{rate / single:.2f}" if single else "-"
    goal = GOALS.get(n, "")
    print(f"{n:>7} {batch:>8.2f} {rate:>10,.0f} {ratio:>10} {goal:>6} {float(wait_mean):>12.2f} {float(wait_max):>11.2f} {used:>4}")
