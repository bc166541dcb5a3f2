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
  bodies              from 127.0.0.1, each body of costly_bodies() in turn, and then four of them
                      one after another on one connection; while each is with the service, an
                      Echo and a Login of the caller from 127.0.0.2 (client time-out 10 s), and
                      before each a Login from 127.0.0.2 alone; prints the seconds each took, the
                      answers, and the status line each body got (each body is sent once the one
                      before is answered, or not at all).
  loginqueue --count N
                      N callers from 127.0.0.1 that each Login with a user nobody registered,
                      again and again (a new name each time, so that no back-off spares the
                      service a check); meanwhile, three times, a Login of the caller from
                      127.0.0.2 (client time-out 10 s); prints the answers and the seconds each
                      took.
  capflood --clients C --seconds S --pid P
                      as loginflood without the Submit, from C callers in four processes, while
                      the open descriptors of process P are counted every 50 ms; prints the
                      count before the flood and the highest count during it and after it.
  senders --addresses A --kind K --clients C --seconds S
                      C connections from each of A addresses (127.0.0.1, .3, .4, .5) that send
                      calls of kind K again and again, each once the one before is answered:
                      "bodies" (a 200 KB session id to GetSessionRemaingTime) or "echoes" (Echos of
                      1 MB). Before they start, a Login from 127.0.0.2; once each address has had
                      two answers, an Echo and then a Login from 127.0.0.2, the senders stopping S
                      seconds after that Echo at the latest. Prints the seconds and answers of the three, whether the
                      senders were still sending when that Login was answered, and how many
                      answers each sending address had.

Every loop is bounded; the script ends by itself. Prints one JSON object.
"""
import argparse
import http.client
import json
import multiprocessing
import os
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


def answer_or_error(fn):
    try:
        return fn()
    except Exception as e:
        return "error: " + repr(e)


def timed(fn):
    began = time.monotonic()
    answer = answer_or_error(fn)
    return {"answer": answer, "seconds": time.monotonic() - began}


# What a body may take of the service's limit of a megabyte.
BODY_BUDGET = 1024 * 1024 - 8 * 1024


def costly_bodies():
    """Echo calls (name, bytes) of about a megabyte, each built to cost the XML reader much time
    before it is refused or answered: tags hidden from a count behind a comment or a CDATA section
    opened inside a processing instruction, attribute declarations in a document type declaration,
    and the attribute, element and namespace bombs; each in UTF-8 and in UTF-16LE."""
    def echo(argument):
        return ('<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
                f'<Echo xmlns="urn:uIntf-IQVInterface">{argument}</Echo></soap:Body></soap:Envelope>')

    forms = [
        ("attributes behind a comment opened in a processing instruction",
         lambda items: echo(f'<?x <!-- ?><AString{items}>A --></AString>'), ' a{}=""'),
        ("attributes behind a CDATA section opened in a processing instruction",
         lambda items: echo(f'<?x <![CDATA[ ?><AString{items}>A ]]></AString>'), ' a{}=""'),
        ("attribute declarations in a document type declaration",
         lambda items: f'<!DOCTYPE soap:Envelope [<!ATTLIST AString{items}>]>' + echo('<AString>A</AString>'),
         ' b{} CDATA ""'),
        ("attributes", lambda items: echo(f'<AString{items}>A</AString>'), ' a{}=""'),
        ("elements", lambda items: echo(f'<AString>A</AString>{items}'), '<x{}/>'),
        ("namespace declarations", lambda items: echo(f'<AString{items}>A</AString>'), ' xmlns:n{}="u"'),
    ]
    bodies = []
    for name, document, item in forms:
        for encoding, width in (("utf-8", 1), ("utf-16-le", 2)):
            items, size = [], width * len(document(""))
            for i in range(1000000):
                size += width * len(item.format(i))
                if size > BODY_BUDGET:
                    break
                items.append(item.format(i))
            body = document("".join(items)).encode(encoding)
            assert len(body) <= BODY_BUDGET
            bodies.append((f"{name}, {encoding}", body))
    return bodies


def soap_post(body):
    return (f"POST /soap/IQVInterface HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
            f"Content-Length: {len(body)}\r\n\r\n").encode("ascii") + body


def read_answer(s, timeout):
    """One whole HTTP answer from the socket; its status line, or what went wrong."""
    s.settimeout(timeout)
    data = b""
    try:
        while True:
            end = data.find(b"\r\n\r\n")
            if end >= 0:
                length = re.search(rb"(?i)content-length: *(\d+)", data[:end])
                if len(data) >= end + 4 + (int(length.group(1)) if length else 0):
                    return data.split(b"\r\n", 1)[0].decode("latin-1")
            chunk = s.recv(65536)
            if not chunk:
                return "closed: " + data[:80].decode("latin-1")
            data += chunk
    except OSError as e:
        return "error: " + repr(e)


def bodies(args):
    def probe():
        return {"echo": timed(lambda: call(args.port, "Echo", {"AString": "other"}, "127.0.0.2", timeout=10)),
                "login": timed(lambda: login(args.port, args.user, args.password, args.domain, "127.0.0.2",
                                             timeout=10))}

    def send(bodies, probes):
        """Sends the bodies in turn on one connection from 127.0.0.1, each once the answer to the one
        before has come, probing from 127.0.0.2 while each is with the service."""
        before = timed(lambda: login(args.port, args.user, args.password, args.domain, "127.0.0.2", timeout=10))
        s = socket.create_connection(("127.0.0.1", args.port), timeout=10, source_address=("127.0.0.1", 0))
        statuses = []
        try:
            for body in bodies:
                s.sendall(soap_post(body))
                # The body is with the service once sent whole; a moment more for it to be read.
                time.sleep(0.2)
                probes.append(probe())
                statuses.append(read_answer(s, 120))
                # Sent on only once the one before is answered: one body at a time with the service.
                if not statuses[-1].startswith("HTTP/"):
                    break
        finally:
            s.close()
        return before, statuses

    all_bodies = costly_bodies()
    cases = []
    for name, body in all_bodies:
        probes = []
        before, statuses = send([body], probes)
        cases.append({"what": name, "login_before": before, "probes": probes, "statuses": statuses})
    # Four in turn: the UTF-16 forms that cost the reader most.
    costly = [body for name, body in all_bodies if name.endswith("utf-16-le")][:3]
    probes = []
    before, statuses = send(costly + costly[:1], probes)
    cases.append({"what": "four bodies in turn", "login_before": before, "probes": probes, "statuses": statuses})
    print(json.dumps({"cases": cases}))


def loginqueue(args):
    stop = threading.Event()
    started = threading.Barrier(args.count + 1)
    checks = [0] * args.count

    def one_login(i, n):
        """A Login of a user nobody registered; returns once answered, or once the flood stops."""
        try:
            s = socket.create_connection(("127.0.0.1", args.port), timeout=10, source_address=("127.0.0.1", 0))
        except OSError:
            time.sleep(0.05)
            return
        try:
            body = ENVELOPE.format(op="Login", args=(f"<sUserName>NOBODY{i}X{n}</sUserName><sPassWord>x</sPassWord>"
                                                     f"<sSecDomain>{escape(args.domain)}</sSecDomain>")).encode()
            s.sendall(soap_post(body))
            s.settimeout(0.2)
            data = b""
            while not stop.is_set():
                try:
                    chunk = s.recv(65536)
                except socket.timeout:
                    continue
                if not chunk:
                    break
                data += chunk
                if data.startswith(b"HTTP/1.1 503"):
                    time.sleep(0.05)  # refused at the cap: a place frees soon
                if b"</SOAP-ENV:Envelope>" in data or data.startswith(b"HTTP/1.1 503"):
                    checks[i] += 1
                    break
        except OSError:
            pass
        finally:
            s.close()

    def caller(i):
        started.wait()
        n = 0
        while not stop.is_set():
            one_login(i, n)
            n += 1

    threads = [threading.Thread(target=caller, args=(i,)) for i in range(args.count)]
    for t in threads:
        t.start()
    started.wait()
    # Time for every caller to have its Login waiting.
    time.sleep(2)
    logins = []
    for _ in range(3):
        logins.append(timed(lambda: login(args.port, args.user, args.password, args.domain, "127.0.0.2",
                                          timeout=10)))
        time.sleep(0.5)
    stop.set()
    for t in threads:
        t.join(30)
    print(json.dumps({"logins": logins, "answered_meanwhile": sum(checks)}))


def send_process(port, source, body, connections, stop, answered):
    """Connections from one address, each sending the body again and again until stopped."""
    request = soap_post(body)

    def loop():
        while not stop.is_set():
            try:
                s = socket.create_connection(("127.0.0.1", port), timeout=30, source_address=(source, 0))
            except OSError:
                time.sleep(0.05)
                continue
            try:
                while not stop.is_set():
                    s.sendall(request)
                    status = read_answer(s, 60)
                    if not status.startswith("HTTP/1.1 200"):
                        time.sleep(0.05)
                        break
                    with answered.get_lock():
                        answered.value += 1
            except OSError:
                pass
            finally:
                s.close()

    threads = [threading.Thread(target=loop, daemon=True) for _ in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(120)


def senders(args):
    if args.kind == "bodies":
        body = ENVELOPE.format(op="GetSessionRemaingTime", args=f"<Session_ID>{'S' * 200 * 1024}</Session_ID>")
    else:
        body = ENVELOPE.format(op="Echo", args=f"<AString>{'x' * 1000 * 1000}</AString>")
    body = body.encode("utf-8")
    sources = ["127.0.0.1", "127.0.0.3", "127.0.0.4", "127.0.0.5"][:args.addresses]

    def timed_login():
        return timed(lambda: login(args.port, args.user, args.password, args.domain, "127.0.0.2", timeout=60))

    before = timed_login()
    stop = multiprocessing.Event()
    answered = [multiprocessing.Value("q", 0) for _ in sources]
    processes = [multiprocessing.Process(target=send_process, args=(args.port, source, body, args.clients, stop, count),
                                         daemon=True)
                 for source, count in zip(sources, answered)]
    for p in processes:
        p.start()
    began = time.monotonic()
    while any(count.value < 2 for count in answered) and time.monotonic() < began + 10:
        time.sleep(0.02)
    echo = timed(lambda: call(args.port, "Echo", {"AString": "other"}, "127.0.0.2", timeout=60))
    # However the service treats the Login, the senders stop in time.
    ending = threading.Timer(args.seconds, stop.set)
    ending.start()
    during = timed_login()
    sending = not stop.is_set()
    stop.set()
    ending.cancel()
    for p in processes:
        p.join(60)
    print(json.dumps({"login_before": before, "echo": echo, "login": during, "sending_when_answered": sending,
                      "answered": [count.value for count in answered]}))


def open_descriptors(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return -1


def capflood(args):
    before = open_descriptors(args.pid)
    highest = [before]
    counting = threading.Event()

    def count():
        while not counting.is_set():
            highest[0] = max(highest[0], open_descriptors(args.pid))
            time.sleep(0.05)

    counter = threading.Thread(target=count)
    counter.start()
    stop = multiprocessing.Event()
    sent = multiprocessing.Value("q", 0)
    per_process = argparse.Namespace(**vars(args))
    per_process.clients = max(1, args.clients // 4)
    floods = [multiprocessing.Process(target=flood_process, args=(per_process, stop, sent), daemon=True)
              for _ in range(4)]
    for f in floods:
        f.start()
    during = []
    for _ in range(3):
        time.sleep(args.seconds / 4)
        during.append(timed(lambda: login(args.port, args.user, args.password, args.domain, "127.0.0.2",
                                          timeout=10)))
    time.sleep(args.seconds / 4)
    stop.set()
    for f in floods:
        f.join(30)
    after = timed(lambda: login(args.port, args.user, args.password, args.domain, "127.0.0.2", timeout=10))
    counting.set()
    counter.join()
    print(json.dumps({"before": before, "highest": highest[0], "during": during, "after": after,
                      "flood_logins": sent.value}))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["logins", "backoff", "rate", "flood", "failtimes", "loginflood", "bodies", "loginqueue",
                                           "capflood", "senders"])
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
    parser.add_argument("--pid", type=int, default=0, help="capflood: the service's process")
    parser.add_argument("--addresses", type=int, default=2, help="senders: sending addresses")
    parser.add_argument("--kind", choices=["bodies", "echoes"], default="bodies", help="senders: what they send")
    args = parser.parse_args()
    {"logins": logins, "backoff": backoff, "rate": rate, "flood": flood, "failtimes": failtimes,
     "loginflood": loginflood, "bodies": bodies, "loginqueue": loginqueue, "capflood": capflood,
     "senders": senders}[args.mode](args)


if __name__ == "__main__":
    main()
