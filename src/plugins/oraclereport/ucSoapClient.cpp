/*
 * Sends one SOAP request over HTTP and turns each failure into an EVxError. Call wraps the
 * operation in an envelope, sets the libcurl options afresh, runs the transfer on the caller's
 * thread and parses what collect gathered. One curl handle is shared by the calls of an object, so
 * they must come one after another. The lookup helpers at the top ignore namespace prefixes and
 * return a null element when nothing matches, which callers can query without a check.
 */
#include "plugins/oraclereport/ucSoapClient.h"

#include "platform/vxError.h"

#include <QDomDocument>
#include <curl/curl.h>
#include <mutex>

namespace vx::plugins {

namespace {

// Runs from the constructor ahead of curl_easy_init, which would otherwise do the global set-up
// itself, outside the once_flag.
void globalInit()
{
    // curl_global_init is not safe to run twice at once; the plug-in may be called by two jobs.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl hands over the reply in pieces, so each is appended. Returning any other count than the
// one received would make libcurl end the transfer with a write error.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Looks at direct children only. The tagName tests also accept elements without namespace data:
// "soapenv:Body" matches "Body" through its ":Body" ending.
QDomElement firstChildElement(const QDomNode &parent, const QString &localName)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.localName() == localName || e.tagName() == localName || e.tagName().endsWith(u':' + localName))
            return e;
    }
    return QDomElement();
}

// Searches depth first in document order, so a match nested in the first child wins over a later
// sibling. Compares localName() alone, which is set only when the document was parsed with
// namespace processing.
QDomElement findDescendant(const QDomElement &parent, const QString &localName)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.localName() == localName)
            return e;
        const QDomElement inner = findDescendant(e, localName);
        if (!inner.isNull())
            return inner;
    }
    return QDomElement();
}

// libcurl's progress callback, called about once a second while a call waits and at every
// transfer: non-zero ends the call.
int cancelCheck(void *check, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return (*static_cast<const std::function<bool()> *>(check))() ? 1 : 0;
}

// Frees the header list on each way out of Call, exceptions included; libcurl does not copy the
// list, so it has to outlive the transfer.
struct CurlList {
    curl_slist *list = nullptr;
    ~CurlList() { curl_slist_free_all(list); }
};

} // namespace

// The UTF-8 bytes match the encoding that Call declares at the head of the envelope.
QByteArray XmlText(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// A missing element and an empty one give the same result, because text() of a null element is
// empty.
QString ChildText(const QDomElement &parent, const QString &localName)
{
    return findDescendant(parent, localName).text();
}

TSoapClient::TSoapClient(TProxySettings proxy, TCallLimits limits)
    : proxy_(std::move(proxy)), limits_(std::move(limits))
{
    globalInit();
    curl_ = curl_easy_init();
    if (!curl_)
        throw EVxError(QStringLiteral("The HTTP client could not be created"));
}

TSoapClient::~TSoapClient()
{
    curl_easy_cleanup(static_cast<CURL *>(curl_));
}

QDomDocument TSoapClient::Call(const QString &url, const QByteArray &operationXml)
{
    CURL *curl = static_cast<CURL *>(curl_);
    // Drops the options of the previous call, whose pointers to that call's local buffers are no
    // longer valid, but keeps open connections.
    curl_easy_reset(curl);

    // operationXml goes in unchanged, so its texts must already have been escaped.
    const QByteArray body = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                              "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                              "<soapenv:Body>")
                            + operationXml + QByteArrayLiteral("</soapenv:Body></soapenv:Envelope>");
    const QByteArray urlBytes = url.toUtf8();
    QByteArray reply;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CurlList headers;
    headers.list = curl_slist_append(headers.list, "Content-Type: text/xml; charset=UTF-8");
    headers.list = curl_slist_append(headers.list, "SOAPAction: \"\"");

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which would be unsafe in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl reads the body in place rather than copying it, so body must stay alive and
    // unchanged until the transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L);
    // A report server that stops answering must not hold the job's engine thread for ever: the
    // call has a time limit, and a cancel request (the job is being suspended) ends it at once.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits_.transferTimeoutSeconds);
    // An empty std::function would throw when called, so the callback is installed only when one
    // is set. NOPROGRESS must be off or libcurl does not call it.
    if (limits_.cancelled) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, cancelCheck);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &limits_.cancelled);
    }
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);

    const QByteArray proxy = proxy_.sProxy.trimmed().toUtf8();
    QByteArray bypass = proxy_.sProxyByPass.trimmed().toUtf8();
    // libcurl expects commas, while the setting also allows semicolons: "a;b" becomes "a,b".
    bypass.replace(';', ',');
    const QByteArray proxyUser = proxy_.sProxyUsername.trimmed().toUtf8();
    const QByteArray proxyPassword = proxy_.sProxyPassword.trimmed().toUtf8();
    if (!proxy.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        if (!bypass.isEmpty())
            curl_easy_setopt(curl, CURLOPT_NOPROXY, bypass.constData());
        if (!proxyUser.isEmpty())
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        if (!proxyPassword.isEmpty())
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    } else {
        // No proxy configured means none: proxy variables of the service's environment are not used.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }

    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        throw EVxError(QStringLiteral("The report service call was cancelled"));
    // With no limit set, a time-out can still come from the connect phase; it then takes the
    // general branch below.
    if (rc == CURLE_OPERATION_TIMEDOUT && limits_.transferTimeoutSeconds > 0)
        throw EVxError(QStringLiteral("The report service did not answer within %1 seconds")
                           .arg(limits_.transferTimeoutSeconds));
    if (rc != CURLE_OK) {
        const QString text = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(rc));
        throw EVxError(text);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);

    // An HTTP error status alone does not make the transfer fail, so the reply is parsed first:
    // SOAP faults usually arrive with HTTP 500, and their text says more than the status.
    QDomDocument doc;
    const bool parsed = bool(doc.setContent(reply, true));
    const QDomElement envelope = doc.documentElement();
    const QDomElement soapBody = firstChildElement(envelope, QStringLiteral("Body"));
    const QDomElement answer = soapBody.firstChildElement();
    if (!parsed || soapBody.isNull() || answer.isNull())
        throw EVxError(QStringLiteral("The report service answered HTTP %1 without a SOAP reply").arg(status));
    if (answer.localName() == QLatin1String("Fault")) {
        QString text = ChildText(answer, QStringLiteral("faultstring"));
        // SOAP 1.1 puts the reason in faultstring, SOAP 1.2 in a Text element.
        if (text.isEmpty())
            text = ChildText(answer, QStringLiteral("Text"));
        throw EVxError(text.isEmpty() ? QStringLiteral("The report service answered a SOAP fault") : text);
    }
    if (status >= 400)
        throw EVxError(QStringLiteral("The report service answered HTTP %1").arg(status));
    return doc;
}

} // namespace vx::plugins
