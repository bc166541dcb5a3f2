#pragma once
// A small SOAP 1.1 client over libcurl for the report plug-in: it posts one envelope and hands
// back the reply's body element, or raises EVxError with the SOAP fault or the transport's
// message. A plug-in has no Qt event loop to lean on, so the calls block on the caller's thread.
// Request bodies (they carry passwords) never appear in an error text.
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <functional>

namespace vx::plugins {

struct TProxySettings {
    QString sProxy;         // proxy address; none when empty
    QString sProxyByPass;   // hosts reached without the proxy (";" or "," separated)
    QString sProxyUsername;
    QString sProxyPassword;
};

// How long one call may take, and what ends it early.
struct TCallLimits {
    long transferTimeoutSeconds = 300;  // the whole exchange of one call; 0: none
    std::function<bool()> cancelled;    // polled while a call waits; true ends it
};

class TSoapClient {
public:
    explicit TSoapClient(TProxySettings proxy = {}, TCallLimits limits = {});
    ~TSoapClient();
    TSoapClient(const TSoapClient &) = delete;
    TSoapClient &operator=(const TSoapClient &) = delete;

    // Posts the operation element (its XML text, namespaces declared inside it) in a SOAP
    // envelope to the address and returns the reply (a fault has been raised by then). A call
    // that outlasts the transfer time-out, or is cancelled, raises EVxError.
    QDomDocument Call(const QString &url, const QByteArray &operationXml);

private:
    TProxySettings proxy_;
    TCallLimits limits_;
    void *curl_ = nullptr; // one handle, so its connection is reused between calls
};

// Escapes a text for an XML element's content.
QByteArray XmlText(const QString &text);
// The text of the first descendant element with the local name (namespaces ignored); empty
// when there is none.
QString ChildText(const QDomElement &parent, const QString &localName);

} // namespace vx::plugins
