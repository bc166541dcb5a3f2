#!/usr/bin/python3
"""A real SOAP client (zeep, or suds with --library suds) against the job manager's web service.

Loads the WSDL from the running service and walks a caller's road: Echo, a refused and an
accepted Login, a submit of a Ready template, its status, a duplicate submit, a template that
may not be submitted, Logout twice and the session's time afterwards. Every answer text is
compared byte for byte. Prints the new job code as JSON on success; exits 1 on the first
difference.
"""
import argparse
import json
import re
import sys

import requests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wsdl", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--domain", required=True)
    parser.add_argument("--template", type=int, required=True)
    parser.add_argument("--version", type=int, required=True)
    parser.add_argument("--draft-template", type=int, required=True)
    parser.add_argument("--soap", required=True, help="the SOAP address, for raw requests")
    parser.add_argument("--library", choices=["zeep", "suds"], default="zeep")
    args = parser.parse_args()

    failures = []

    def expect(what, got, wanted):
        if got != wanted:
            failures.append(f"{what}: got {got!r}, wanted {wanted!r}")

    if args.library == "suds":
        # rpc/encoded as the WSDL describes it, with a type on every argument
        from suds.client import Client
        ws = Client(args.wsdl, cache=None).service
    else:
        import zeep
        ws = zeep.Client(args.wsdl).service

    text = "Grüße, Ελλάδα & <tags> \u20ac \U0001F600"
    expect("Echo", ws.Echo(text), text)

    expect("Login with a wrong password",
           ws.Login(args.user, args.password + "x", args.domain), "FAIL [ Invalid login ]")

    answer = ws.Login(args.user, args.password, args.domain)
    match = re.fullmatch(r"PASS \[ (\d{1,15}) \]", answer or "")
    if not match:
        print(f"Login: unexpected answer {answer!r}", file=sys.stderr)
        return 1
    session = match.group(1)
    second = re.fullmatch(r"PASS \[ (\d{1,15}) \]", ws.Login(args.user, args.password, args.domain) or "")
    if not second or second.group(1) == session:
        failures.append("a second Login must give a session id of its own")

    remaining = ws.GetSessionRemaingTime(session)
    if not re.fullmatch(r"\d+", remaining or "") or int(remaining) > 5:
        failures.append(f"GetSessionRemaingTime right after Login: {remaining!r}")

    job = ws.SubmitVerantixJob(session, args.template, args.version)
    if not re.fullmatch(r"\d+", job or ""):
        print(f"SubmitVerantixJob: unexpected answer {job!r}", file=sys.stderr)
        return 1
    expect("GetJobStatus", ws.GetJobStatus(session, int(job)), "Submitted")
    expect("duplicate submit", ws.SubmitVerantixJob(session, args.template, args.version),
           "FAIL [ 1  Job(s) already submitted with the same template ID and version number ]")
    expect("submit of a template that is not Ready", ws.SubmitVerantixJob(session, args.draft_template, 1),
           f" FAIL [ {args.draft_template}:1 Invalid template ID and version number ]")
    expect("status of an unknown job", ws.GetJobStatus(session, 987654321), "FAIL [ Invalid Jod ID ]")
    expect("submit without a session", ws.SubmitVerantixJob("123", args.template, args.version),
           "FAIL [ Invalid Session ID ]")

    expect("first Logout", ws.Logout(session), "PASS [ successfully logged out ]")
    expect("second Logout", ws.Logout(session), "FAIL [ Invalid Session ID ]")
    expect("GetSessionRemaingTime after Logout", ws.GetSessionRemaingTime(session),
           "FAIL [ Invalid Session ID ]")

    # Raw requests: an encoded call with its own prefixes and no SOAPAction, a provider name,
    # and a body above the size limit.
    encoded = ('<?xml version="1.0" encoding="UTF-8"?>'
               '<E:Envelope xmlns:E="http://schemas.xmlsoap.org/soap/envelope/" '
               'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
               'xmlns:xsd="http://www.w3.org/2001/XMLSchema"><E:Body>'
               '<q:Echo xmlns:q="urn:uIntf-IQVInterface"><AString xsi:type="xsd:string">%s</AString>%s'
               '</q:Echo></E:Body></E:Envelope>')
    reply = requests.post(args.soap, data=(encoded % ("été", "")).encode("utf-8"),
                          headers={"Content-Type": "text/xml; charset=utf-8"})
    if reply.status_code != 200 or "<return xsi:type=\"xsd:string\">été</return>" not in reply.text:
        failures.append(f"encoded Echo: {reply.status_code} {reply.text!r}")
    reply = requests.post(args.soap, data=(encoded % ("x", '<ProviderName xsi:type="xsd:string">dsp</ProviderName>'))
                          .encode("utf-8"), headers={"Content-Type": "text/xml"})
    if reply.status_code != 500 or "Provider &lt;dsp&gt; not registered." not in reply.text:
        failures.append(f"provider name: {reply.status_code} {reply.text!r}")
    try:
        status = requests.post(args.soap, data=b"<" + b"a" * (2 * 1024 * 1024)).status_code
    except requests.exceptions.ConnectionError:
        status = 413  # refused while the body was still being sent
    expect("oversized request", status, 413)

    if failures:
        for failure in failures:
            print(failure, file=sys.stderr)
        return 1
    print(json.dumps({"job": int(job)}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
