#!/usr/bin/python3
"""A throw-away SMTP server on loopback for the e-mail tests (aiosmtpd).

    smtp_test_server.py DIR

DIR holds cert.pem and key.pem (made by smtp_test_server.sh). The server listens on three free
loopback ports:
  plain     no TLS; AUTH is offered in clear so that a test can prove the client refuses to send
            credentials over an unencrypted link (and accepts to in "NoTLSSupport" mode)
  starttls  STARTTLS offered; AUTH only after it
  tls       TLS from the first byte (implicit TLS); AUTH offered
Every accepted message is stored in DIR/mail as <n>.eml (the bytes received) and <n>.json (the
envelope, the session facts and the message as Python's e-mail parser reads it). The connection
facts go to DIR/smtp.env (mode 0600) once all three ports listen.
"""
import asyncio
import email
import email.policy
import hashlib
import json
import os
import secrets
import signal
import socket
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

USER = "vxmailer"


def bound_socket():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(64)
    s.setblocking(False)
    return s


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        os.makedirs(folder, exist_ok=True)

    def save(self, listener, session, envelope, tls):
        self.count += 1
        base = os.path.join(self.folder, "%06d" % self.count)
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        body = msg.get_body(preferencelist=("plain",))
        attachments = []
        for part in msg.iter_attachments():
            data = part.get_payload(decode=True) or b""
            attachments.append({"filename": part.get_filename(),
                                "size": len(data),
                                "sha256": hashlib.sha256(data).hexdigest()})
        login = getattr(session.auth_data, "login", None) if session.authenticated else None
        facts = {
            "listener": listener,
            "tls": tls or session.ssl is not None,
            "authenticated": bool(session.authenticated),
            "login": login.decode("utf-8", "replace") if isinstance(login, bytes) else login,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "subject": str(msg.get("Subject", "")),
            "from": str(msg.get("From", "")),
            "to": str(msg.get("To", "")),
            "header_count": {k: len(msg.get_all(k, [])) for k in set(msg.keys())},
            "body": body.get_content() if body is not None else None,
            "attachments": attachments,
        }
        with open(base + ".eml.tmp", "wb") as f:
            f.write(raw)
        os.replace(base + ".eml.tmp", base + ".eml")
        # The json file appears last: a test that sees it can read both.
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(facts, f, ensure_ascii=False, indent=1)
        os.replace(base + ".json.tmp", base + ".json")


class Handler:
    def __init__(self, store, listener, implicit_tls):
        self.store = store
        self.listener = listener
        self.implicit_tls = implicit_tls

    async def handle_DATA(self, server, session, envelope):
        self.store.save(self.listener, session, envelope, self.implicit_tls)
        return "250 Message accepted for delivery"


def make_authenticator(password):
    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == USER.encode()
              and secrets.compare_digest(auth_data.password, password.encode()))
        return AuthResult(success=ok, handled=False) if not ok else AuthResult(success=True, auth_data=auth_data)
    return authenticator


async def main(folder):
    password = secrets.token_urlsafe(12)
    store = Store(os.path.join(folder, "mail"))
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))
    auth = make_authenticator(password)
    loop = asyncio.get_running_loop()

    def factory(listener, **kw):
        implicit = listener == "tls"
        return lambda: SMTP(Handler(store, listener, implicit), hostname="localhost",
                            authenticator=auth, loop=loop, **kw)

    socks = {name: bound_socket() for name in ("plain", "starttls", "tls")}
    servers = [
        await loop.create_server(factory("plain", auth_require_tls=False), sock=socks["plain"]),
        await loop.create_server(factory("starttls", tls_context=ctx, auth_require_tls=True),
                                 sock=socks["starttls"]),
        await loop.create_server(factory("tls", auth_require_tls=False), sock=socks["tls"], ssl=ctx),
    ]
    port = {name: s.getsockname()[1] for name, s in socks.items()}

    env = os.path.join(folder, "smtp.env")
    fd = os.open(env + ".tmp", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write("SMTP_HOST=127.0.0.1\n")
        f.write("SMTP_PLAIN_PORT=%d\n" % port["plain"])
        f.write("SMTP_STARTTLS_PORT=%d\n" % port["starttls"])
        f.write("SMTP_TLS_PORT=%d\n" % port["tls"])
        f.write("SMTP_USER=%s\n" % USER)
        f.write("SMTP_PASSWORD=%s\n" % password)
        f.write("SMTP_CA_FILE=%s\n" % os.path.join(folder, "cert.pem"))
        f.write("SMTP_MAIL_DIR=%s\n" % store.folder)
    os.replace(env + ".tmp", env)

    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    for s in servers:
        s.close()
        await s.wait_closed()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1]))
