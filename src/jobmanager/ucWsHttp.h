#pragma once
// The HTTP/1.1 framing of the web service: requests read from a connection's bytes as they
// arrive (request line, headers, a body of the announced length) and answers written back.
// The service reads requests itself rather than through a general HTTP server so that it decides
// every limit: how large a head or body may grow, how long a request may take to arrive whole,
// and when a connection is closed.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace vx::jobmanager {

struct THttpRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool keepAlive = true;  // HTTP/1.1 unless "Connection: close"; HTTP/1.0 only with keep-alive

    // The path without its query and without the leading "/".
    QString path() const;
    // A header's value (name case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
    // How many headers of that name the request holds.
    int headerCount(const QByteArray &name) const;
};

// Reads requests from the bytes of one connection. Feed it what arrives; take a request each
// time one is whole. A request the service will not read gives an error status to answer
// with, after which the connection is closed.
class THttpRequestReader {
public:
    THttpRequestReader(qint64 maxHeadBytes, qint64 maxBodyBytes) : maxHead_(maxHeadBytes), maxBody_(maxBodyBytes) {}

    void feed(const QByteArray &bytes) { buffer_ += bytes; }
    // Something of a request has arrived but not all of it.
    bool partial() const { return !buffer_.isEmpty() || head_.has_value(); }

    enum class State { NeedMore, Request, Error };
    // Looks for the next whole request in what has arrived.
    State next();
    // With State::Request: the request, removed from the buffer.
    THttpRequest takeRequest() { return std::move(request_); }
    // With State::Error: the status to answer (400, 413, 431, 501, 505).
    int errorStatus() const { return error_; }
    // Whether the head just read asked for "100 Continue" before it sends its body; asked once.
    bool takeExpectContinue()
    {
        const bool e = expectContinue_;
        expectContinue_ = false;
        return e;
    }

private:
    State fail(int status)
    {
        error_ = status;
        return State::Error;
    }
    qint64 maxHead_, maxBody_;
    QByteArray buffer_;
    std::optional<THttpRequest> head_;  // a head read, its body still arriving
    qint64 bodyLength_ = 0;
    THttpRequest request_;
    int error_ = 0;
    bool expectContinue_ = false;
};

// A whole answer: status line, Content-Type and Content-Length, and "Connection: close" when
// the connection ends after it.
QByteArray HttpResponse(int status, const QByteArray &contentType, const QByteArray &body, bool close);

} // namespace vx::jobmanager
