#include "jobmanager/ucWsHttp.h"

#include <QUrl>

namespace vx::jobmanager {

namespace {

bool IsToken(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || c == ':' || c == '(' || c == ')' || c == ',' || c == ';' || c == '"')
            return false;
    }
    return true;
}

bool HasToken(const QByteArray &value, const QByteArray &token)
{
    for (const QByteArray &part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

} // namespace

QString THttpRequest::path() const
{
    QByteArray p = target;
    const qsizetype q = p.indexOf('?');
    if (q >= 0)
        p.truncate(q);
    QString decoded = QUrl::fromPercentEncoding(p);
    while (decoded.startsWith(QLatin1Char('/')))
        decoded.remove(0, 1);
    return decoded;
}

QByteArray THttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

THttpRequestReader::State THttpRequestReader::next()
{
    if (!head_) {
        // Blank lines between requests are allowed before a request line.
        while (buffer_.startsWith("\r\n"))
            buffer_.remove(0, 2);
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0)
            return buffer_.size() > maxHead_ ? fail(431) : State::NeedMore;
        if (end + 4 > maxHead_)
            return fail(431);
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        buffer_.remove(0, end + 4);

        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !IsToken(requestLine[0]) || requestLine[1].isEmpty())
            return fail(400);
        const QByteArray version = requestLine[2];
        if (version != "HTTP/1.1" && version != "HTTP/1.0")
            return fail(version.startsWith("HTTP/") ? 505 : 400);

        THttpRequest request;
        request.method = requestLine[0];
        request.target = requestLine[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype colon = line.indexOf(':');
            // Folded (obsolete) header lines and names with spaces are refused: a peer that sends
            // them could mean something else by them than the service reads.
            if (colon <= 0 || !IsToken(line.left(colon)))
                return fail(400);
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        const QByteArray connection = request.header("Connection");
        request.keepAlive = version == "HTTP/1.1" ? !HasToken(connection, "close") : HasToken(connection, "keep-alive");

        if (!request.header("Transfer-Encoding").isEmpty())
            return fail(501);
        qint64 length = 0;
        const QByteArray lengthText = request.header("Content-Length");
        if (!lengthText.isEmpty()) {
            bool ok = false;
            length = lengthText.toLongLong(&ok);
            if (!ok || length < 0)
                return fail(400);
        }
        if (length > maxBody_)
            return fail(413);
        expectContinue_ = length > 0 && request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0;
        bodyLength_ = length;
        head_ = std::move(request);
    }
    if (buffer_.size() < bodyLength_)
        return State::NeedMore;
    head_->body = buffer_.left(bodyLength_);
    buffer_.remove(0, bodyLength_);
    request_ = std::move(*head_);
    head_.reset();
    bodyLength_ = 0;
    return State::Request;
}

QByteArray HttpResponse(int status, const QByteArray &contentType, const QByteArray &body, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

} // namespace vx::jobmanager
