#!/usr/bin/python3
"""Writes the demo's customer file: a header line and ROWS comma-separated customer rows.

The rows are the same on every run. Every third first name is in lower case and the sign-up
dates are compact yyyymmdd texts, for the template's mapping rules to tidy. Some rows are made
to fail the template's validation rules: every 50th has an e-mail address without "@", every
70th a negative credit limit. The counts the job must report are printed as
"read,written,rejected" so the demo can check the journal against them.
"""
import argparse
import datetime

FIRST = ["Ann", "Bob", "Carla", "Dmitri", "Emma", "Farid", "Greta", "Hugo", "Ines", "Jonas"]
LAST = ["Smith", "Novak", "Garcia", "Muller", "Rossi", "Dubois", "Jansen", "Silva", "Kowalski", "Berg"]
COUNTRIES = ["GB", "DE", "FR", "IT", "ES", "NL", "PL", "SE", "PT", "IE"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=5000)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    rejected = 0
    with open(args.out, "w", encoding="ascii", newline="") as f:
        f.write("CUST_ID,FIRST_NAME,LAST_NAME,EMAIL,COUNTRY,CREDIT_LIMIT,SIGNUP_DATE\n")
        for i in range(1, args.rows + 1):
            first, last = FIRST[i % len(FIRST)], LAST[(i // len(FIRST)) % len(LAST)]
            signup = datetime.date(2020, 1, 1) + datetime.timedelta(days=(i * 7) % 1800)
            bad_mail, bad_limit = i % 50 == 0, i % 70 == 0
            mail = f"{first}.{last}{i}" + (".example.com" if bad_mail else "@example.com")
            limit = -100 if bad_limit else 500 + (i * 37) % 9500
            name = first.lower() if i % 3 == 0 else first
            f.write(f"{i},{name},{last},{mail.lower()},{COUNTRIES[i % len(COUNTRIES)]},{limit},"
                    f"{signup:%Y%m%d}\n")
            rejected += bad_mail or bad_limit
    print(f"{args.rows},{args.rows - rejected},{rejected}")


if __name__ == "__main__":
    main()
