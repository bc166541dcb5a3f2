#!/usr/bin/python3
"""Writes the load benchmark's file: a header line and ROWS rows of ten comma-separated columns.

C1 is the row number, C2-C4 numbers, C5 an e-mail address, C6-C10 short texts. Every 2500th row
has a negative C2 and every 2499th an address without "@", which the benchmark template's two
validation rules reject (fewer than the default validation set's limit of 2000 rejections per
job). Prints "read,written,rejected".
"""
import argparse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    rejected = 0
    with open(args.out, "w", encoding="ascii", newline="") as f:
        f.write("C1,C2,C3,C4,C5,C6,C7,C8,C9,C10\n")
        lines = []
        for i in range(1, args.rows + 1):
            neg, nomail = i % 2500 == 0, i % 2499 == 0
            rejected += neg or nomail
            c2 = -(i % 500) - 1 if neg else (i * 7919) % 100000 / 100
            mail = f"user{i}.example.org" if nomail else f"user{i}@example.org"
            lines.append(f"{i},{c2},{(i * 31) % 1000},{i % 97}.5,{mail},alpha{i % 13},beta{i % 17},"
                         f"gamma{i % 19},delta{i % 23},epsilon{i % 29}\n")
            if len(lines) == 10000:
                f.writelines(lines)
                lines.clear()
        f.writelines(lines)
    print(f"{args.rows},{args.rows - rejected},{rejected}")


if __name__ == "__main__":
    main()
