#!/usr/bin/python3
"""Submits the demo template through the job manager's SOAP service and waits for the job.

Logs on (the password comes from a file, never from the command line), submits the template,
asks for the job's status every half second until it is "Completed", and logs off. Prints the
job code on success. Exits 1 with the reason on stderr when the service refuses a call, the
job ends in "Error", or the time-out passes first.
"""
import argparse
import re
import sys
import time

import zeep


def fail(text):
    print(f"demo_submit: {text}", file=sys.stderr)
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wsdl", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--domain", required=True)
    parser.add_argument("--template", type=int, required=True)
    parser.add_argument("--version", type=int, required=True)
    parser.add_argument("--timeout", type=float, default=45)
    args = parser.parse_args()
    with open(args.password_file, encoding="utf-8") as f:
        password = f.read().strip()

    ws = zeep.Client(args.wsdl).service
    answer = ws.Login(args.user, password, args.domain)
    match = re.fullmatch(r"PASS \[ (\d+) \]", answer or "")
    if not match:
        return fail(f"Login refused: {answer!r}")
    session = match.group(1)
    try:
        job = ws.SubmitVerantixJob(session, args.template, args.version)
        if not re.fullmatch(r"\d+", job or ""):
            return fail(f"SubmitVerantixJob refused: {job!r}")
        print(f"Submitted template {args.template}:{args.version} as job {job}", file=sys.stderr)
        deadline = time.monotonic() + args.timeout
        status = last = None
        while time.monotonic() < deadline:
            status = ws.GetJobStatus(session, int(job))
            if status != last:
                print(f"  job {job}: {status}", file=sys.stderr)
                last = status
            if status == "Completed":
                print(job)
                return 0
            if status == "Error" or (status or "").startswith("FAIL"):
                return fail(f"job {job} ended with status {status!r}")
            time.sleep(0.5)
        return fail(f"job {job} not Completed after {args.timeout:.0f} s (last status {status!r})")
    finally:
        ws.Logout(session)


if __name__ == "__main__":
    sys.exit(main())
