#!/usr/bin/python3
"""Many callers at once against the job manager's web service, over plain HTTP on loopback.

  logins  --count N   N Logins at the same moment, each on its own connection, while Echo is
                      called again and again on another; prints the answers and whether every
                      Echo returned before the last Login did.
  backoff --count N   N Logins with a wrong password from 127.0.0.1, then the right password
                      from 127.0.0.1 and from 127.0.0.2.
  rate    --clients C --seconds S
                      Logins per second with C callers for S seconds (a benchmark, run by hand).
  flood   --count N   holds N connections from 127.0.0.2 that never send anything, then calls
                      Login and Echo from 127.0.0.1 (and Echo once more from 127.0.0.2), each
                      with a client time-out of one second; prints the answers (or the errors)
                      and how many of the N connections the service kept open.
  failtimes --count N the mean time of N failed Logins of an unknown user and of N with a wrong
                      password for a known one, each from an address of its own (no back-off).
  loginflood --clients C --seconds S [--reset] [--template T]
                      C callers from 127.0.0.1 that each send Login and close at once (with a
                      reset when asked), again and again for S seconds; meanwhile, three times,
                      and once more right after the flood, a Login from 127.0.0.2 (client
                      time-out 10 s); prints those answers with the seconds each took, and how
                      many Logins the flood sent. With a template, a caller from 127.0.0.3 logs
                      on during the flood, sends SubmitVerantixJob for version 1 of it and closes
                      at once (never with a reset, which may discard the call unread); prints
                      whether it got that far.

Every loop is bounded; the script ends by itself. Prints one JSON object.
"""
import argparse
import http.client
import json
import multiprocessing
import re
import selectors
import socket
import struct
import threading
import time
from xml.sax.saxutils import escape

ENVELOPE = ('<?xml version="1.0" encoding="utf-8"?>'
            '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
            '<soap:Body><{op} xmlns="urn:uIntf-IQVInterface">{args}</{op}></soap:Body></soap:Envelope>')


def call(port, op, args, source="127.0.0.1", timeout=120):
    body = ENVELOPE.format(op=op, args="".join(f"<{k}>{escape(v)}</{k}>" for k, v in args.items()))
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout, source_address=(source, 0))
    try:
        conn.request("POST", "/soap/IQVInterface", body.encode("utf-8"),
                     {"Content-Type": "text/xml; charset=utf-8", "SOAPAction": f'"urn:uIntf-IQVInterface#{op}"'})
        reply = conn.getresponse().read().decode("utf-8")
    finally:
        conn.close()
    match = re.search(r"<return[^>]*>(.*?)</return>", reply, re.S)
    return match.group(1) if match else reply


def login(port, user, password, domain, source="127.0.0.1", timeout=120):
    return call(port, "Login", {"sUserName": user, "sPassWord": password, "sSecDomain": domain}, source, timeout)


def logins(args):
    start = threading.Barrier(args.count + 1)
    answers = [None] * args.count
    errors = []
    finished = []
    lock = threading.Lock()

    def one(i):
        start.wait()
        try:
            answers[i] = login(args.port, args.user, args.password, args.domain)
        except Exception as e:  # a reset or a time-out is what the test looks for
            with lock:
                errors.append(repr(e))
        with lock:
            finished.append(time.monotonic())

    threads = [threading.Thread(target=one, args=(i,)) for i in range(args.count)]
    for t in threads:
        t.start()
    start.wait()
    # Each Echo notes how many Logins were still outstanding when it was sent and when its answer
    # came. An Echo sent while many more Logins wait than the service has workers must be answered
    # before the last of them: it was not queued behind their hashing. (An Echo sent as the last
    # few Logins end may rightly come back after them.)
    echoes = []
    deadline = time.monotonic() + 300
    while len(finished) < args.count and time.monotonic() < deadline:
        sent_pending = args.count - len(finished)
        try:
            text = call(args.port, "Echo", {"AString": "still here"}, timeout=30)
            echoes.append((sent_pending, args.count - len(finished), text == "still here"))
        except Exception as e:
            errors.append("Echo: " + repr(e))
        time.sleep(0.05)
    for t in threads:
        t.join(300)
    busy = [answered for sent, answered, _ in echoes if sent > 2 * args.workers]
    print(json.dumps({
        "answers": answers,
        "errors": errors,
        "echoes": len(echoes),
        "echoes_ok": all(ok for _, _, ok in echoes),
        "echoes_before_last_login": bool(busy) and all(answered > 0 for answered in busy),
    }))


def backoff(args):
    wrong = [login(args.port, args.user, args.password + "x", args.domain) for _ in range(args.count)]
    same = login(args.port, args.user, args.password, args.domain, "127.0.0.1")
    other = login(args.port, args.user, args.password, args.domain, "127.0.0.2")
    print(json.dumps({"wrong": wrong, "same_address": same, "other_address": other}))


def rate(args):
    stop = time.monotonic() + args.seconds
    counts = [0] * args.clients

    def worker(i):
        while time.monotonic() < stop:
            if login(args.port, args.user, args.password, args.domain).startswith("PASS"):
                counts[i] += 1

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(args.clients)]
    began = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(json.dumps({"clients": args.clients, "logins": sum(counts),
                      "per_second": sum(counts) / (time.monotonic() - began)}))


def flood(args):
    held = [socket.create_connection(("127.0.0.1", args.port), timeout=10, source_address=("127.0.0.2", 0))
            for _ in range(args.count)]
    # The service has dealt with every connection once those it refuses are closed (an answer,
    # then the end) and nothing more happens on the others.
    watch = selectors.DefaultSelector()
    for s in held:
        s.setblocking(False)
        watch.register(s, selectors.EVENT_READ)
    refused = 0
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        events = watch.select(timeout=2)
        if not events:
            break
        for key, _ in events:
            try:
                data = key.fileobj.recv(65536)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                data = b""
            if not data or data.startswith(b"HTTP/1.1 503"):
                watch.unregister(key.fileobj)
                refused += 1

    def answer(fn):
        try:
            return fn()
        except Exception as e:
            return "error: " + repr(e)

    result = {
        "held": args.count - refused,
        "login": answer(lambda: login(args.port, args.user, args.password, args.domain, "127.0.0.1", timeout=1)),
        "echo": answer(lambda: call(args.port, "Echo", {"AString": "still here"}, "127.0.0.1", timeout=1)),
        "flooder_echo": answer(lambda: call(args.port, "Echo", {"AString": "still here"}, "127.0.0.2", timeout=1)),
    }
    for s in held:
        s.close()
    print(json.dumps(result))


def failtimes(args):
    def mean(fn):
        began = time.monotonic()
        for i in range(args.count):
            fn(i)
        return (time.monotonic() - began) / args.count

    unknown = mean(lambda i: login(args.port, f"NOBODY{i}", args.password, args.domain, f"127.0.2.{i % 250 + 1}"))
    wrong = mean(lambda i: login(args.port, args.user, args.password + "x", args.domain, f"127.0.3.{i % 250 + 1}"))
    print(json.dumps({"unknown_user_s": unknown, "wrong_password_s": wrong}))


def send_and_close(port, source, data, reset):
    s = socket.create_connection(("127.0.0.1", port), timeout=5, source_address=(source, 0))
    if reset:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.sendall(data)
    s.close()


def login_request(args):
    body = ENVELOPE.format(op="Login", args="".join(
        f"<{k}>{escape(v)}</{k}>" for k, v in
        {"sUserName": args.user, "sPassWord": args.password, "sSecDomain": args.domain}.items())).encode("utf-8")
    return (f"POST /soap/IQVInterface HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
            f"Content-Length: {len(body)}\r\n\r\n").encode("ascii") + body


def flood_process(args, stop, sent):
    """The flooders, in a process of their own, so that they do not slow down the timed callers."""
    request = login_request(args)

    def flooder():
        while not stop.is_set():
            try:
                send_and_close(args.port, "127.0.0.1", request, args.reset)
                with sent.get_lock():
                    sent.value += 1
            except OSError:
                time.sleep(0.01)

    threads = [threading.Thread(target=flooder, daemon=True) for _ in range(args.clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(args.seconds + 60)


def loginflood(args):
    def submit_and_close():
        try:
            answer = login(args.port, args.user, args.password, args.domain, "127.0.0.3", timeout=10)
        except Exception as e:
            return "login: " + repr(e)
        session = re.fullmatch(r"PASS \[ (.*) \]", answer)
        if not session:
            return "login: " + answer
        submit = ENVELOPE.format(op="SubmitVerantixJob", args=(
            f"<Session_ID>{escape(session.group(1))}</Session_ID><Template_ID>{args.template}</Template_ID>"
            "<VersionNum>1</VersionNum>")).encode("utf-8")
        send_and_close(args.port, "127.0.0.3", (
            f"POST /soap/IQVInterface HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
            f"Content-Length: {len(submit)}\r\n\r\n").encode("ascii") + submit, False)
        return "sent"

    def timed_login():
        began = time.monotonic()
        try:
            answer = login(args.port, args.user, args.password, args.domain, "127.0.0.2", timeout=10)
        except Exception as e:
            answer = "error: " + repr(e)
        return {"answer": answer, "seconds": time.monotonic() - began}

    stop = multiprocessing.Event()
    sent = multiprocessing.Value("q", 0)
    flood = multiprocessing.Process(target=flood_process, args=(args, stop, sent), daemon=True)
    flood.start()
    during = []
    submitted = None
    for _ in range(3):
        time.sleep(args.seconds / 4)
        during.append(timed_login())
        if args.template and submitted is None:
            submitted = submit_and_close()
    time.sleep(args.seconds / 4)
    stop.set()
    flood.join(30)
    after = timed_login()
    print(json.dumps({"during": during, "after": after, "flood_logins": sent.value, "submitted": submitted}))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["logins", "backoff", "rate", "flood", "failtimes", "loginflood"])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--domain", required=True)
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--clients", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--workers", type=int, default=8, help="the service's WebServiceWorkers")
    parser.add_argument("--reset", action="store_true", help="loginflood: close with a reset")
    parser.add_argument("--template", type=int, default=0, help="loginflood: submit this template")
    args = parser.parse_args()
    {"logins": logins, "backoff": backoff, "rate": rate, "flood": flood, "failtimes": failtimes,
     "loginflood": loginflood}[args.mode](args)


if __name__ == "__main__":
    main()
