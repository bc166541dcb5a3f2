#!/usr/bin/python3
"""A stand-in for a report server's v2 security and report services, for the report plug-in's
tests. Listens on 127.0.0.1 only, on a free port that it prints as its first line.

argv[1]: JSON settings {"user": ..., "password": ..., "reports": {path: {"file": name,
         "end": "empty" | "error", "fail_at": offset, "hang": seconds}}}
         ("hang": runReport answers only after that many seconds, as a stuck server would)
argv[2]: journal file, one line per call (never a password)."""
import base64
import http.server
import json
import sys
import time
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
V2 = "http://xmlns.oracle.com/oxp/service/v2"

settings = json.load(open(sys.argv[1]))
journal = open(sys.argv[2], "a", buffering=1)
files = {}
TOKEN = "tok-42"


def local(tag):
    return tag.rsplit("}", 1)[-1]


def text(element, name):
    for e in element.iter():
        if local(e.tag) == name:
            return e.text or ""
    return ""


def envelope(body):
    return ('<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope xmlns:soapenv="%s"><soapenv:Body>%s'
            "</soapenv:Body></soapenv:Envelope>" % (SOAP, body)).encode()


def answer(operation, content):
    return envelope('<ns:%sResponse xmlns:ns="%s">%s</ns:%sResponse>' % (operation, V2, content, operation))


class Fault(Exception):
    pass


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        try:
            op = list(list(ET.fromstring(body))[0])[0]
            reply = self.dispatch(self.path, local(op.tag), op)
            status = 200
        except Fault as fault:
            reply = envelope("<soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>%s</faultstring>"
                             "</soapenv:Fault>" % escape(str(fault)))
            status = 500
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=UTF-8")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def dispatch(self, path, name, op):
        if path.endswith("/xmlpserver/services/v2/SecurityService"):
            if name == "login":
                if text(op, "userID") != settings["user"] or text(op, "password") != settings["password"]:
                    journal.write("login refused\n")
                    raise Fault("Failed to log into BI Publisher: invalid username or password.")
                journal.write("login %s\n" % text(op, "userID"))
                return answer("login", "<ns:loginReturn>%s</ns:loginReturn>" % TOKEN)
            if name == "logout":
                journal.write("logout %s\n" % text(op, "bipSessionToken"))
                return answer("logout", "<ns:logoutReturn>true</ns:logoutReturn>")
        if path.endswith("/xmlpserver/services/v2/ReportService"):
            if name == "runReport":
                report = text(op, "reportAbsolutePath")
                params = ["%s=%s" % (text(i, "name"), text(list(i)[1], "item"))
                          for i in op.iter() if local(i.tag) == "item" and any(local(c.tag) == "name" for c in i)]
                journal.write("run %s %s %s chunk=%s %s\n" % (report, text(op, "attributeFormat"),
                              text(op, "attributeLocale"), text(op, "sizeOfDataChunkDownload"), ",".join(params)))
                if report not in settings["reports"] or text(op, "password") != settings["password"]:
                    raise Fault("Report %s not found" % report)
                if settings["reports"][report].get("hang"):
                    time.sleep(settings["reports"][report]["hang"])
                file_id = "file-%d.tmp" % (len(files) + 1)
                files[file_id] = settings["reports"][report]
                return answer("runReport", "<ns:runReportReturn><ns:reportContentType>text/plain</ns:reportContentType>"
                              "<ns:reportFileID>%s</ns:reportFileID></ns:runReportReturn>" % file_id)
            if name == "downloadReportDataChunkInSession":
                file_id, begin, size = text(op, "fileID"), int(text(op, "beginIdx")), int(text(op, "size"))
                journal.write("chunk %s %d %d\n" % (file_id, begin, size))
                if text(op, "bipSessionToken") != TOKEN or file_id not in files:
                    raise Fault("Invalid session")
                report = files[file_id]
                data = open(report["file"], "rb").read()
                if report.get("fail_at") is not None and begin >= report["fail_at"]:
                    raise Fault("Connection to the data source was lost")
                if begin >= len(data) and report.get("end") == "error":
                    raise Fault("Error while reading %s at offset %d" % (file_id, begin))
                chunk = base64.b64encode(data[begin:begin + size]).decode()
                return answer("downloadReportDataChunkInSession",
                              "<ns:downloadReportDataChunkInSessionReturn><ns:reportDataChunk>%s</ns:reportDataChunk>"
                              "<ns:reportDataFileID>%s</ns:reportDataFileID></ns:downloadReportDataChunkInSessionReturn>"
                              % (chunk, file_id))
        raise Fault("Unknown operation %s at %s" % (name, path))


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
