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

bool AllDigits(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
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
    // The absolute form a client sends through a proxy names the same path after its authority.
    const qsizetype scheme = p.indexOf("://");
    if (!p.startsWith('/') && scheme > 0 && IsToken(p.left(scheme))) {
        const qsizetype slash = p.indexOf('/', scheme + 3);
        p = slash < 0 ? QByteArray("/") : p.mid(slash);
    }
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

int THttpRequest::headerCount(const QByteArray &name) const
{
    int count = 0;
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    return count;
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

        // A request that a proxy in front could frame differently from the service is refused
        // whole: two lengths, a length and a transfer coding, or a length that is not plain
        // digits could each hide a second request in what the service takes for the body.
        const int lengths = request.headerCount("Content-Length");
        const int codings = request.headerCount("Transfer-Encoding");
        if (lengths > 1 || codings > 1 || (lengths > 0 && codings > 0))
            return fail(400);
        if (codings > 0)
            return fail(501);
        if (version == "HTTP/1.1" && request.headerCount("Host") == 0)
            return fail(400);
        qint64 length = 0;
        if (lengths > 0) {
            const QByteArray lengthText = request.header("Content-Length");
            bool ok = false;
            length = lengthText.toLongLong(&ok);
            if (!AllDigits(lengthText) || !ok)
                return fail(400);
        }
        if (length > maxBody_)
            return fail(413);
        // "100 Continue" only invites a body that has not come yet; one sent with the head is
        // answered with the final status alone.
        expectContinue_ = length > 0 && buffer_.size() < length
            && request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0;
        bodyLength_ = length;
        head_ = std::move(request);
    }
    if (buffer_.size() < bodyLength_)
        return State::NeedMore;
    expectContinue_ = false;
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
