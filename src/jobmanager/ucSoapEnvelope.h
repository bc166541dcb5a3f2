#pragma once
// SOAP 1.1 envelopes of the job manager's web service, read and written with the XML stream
// classes. Callers of every kind reach the service: rpc/encoded clients that put xsi:type on
// each argument, literal clients that do not, and any namespace prefixes. So the reader
// matches the operation and its arguments by local name only and ignores attributes.
#include "platform/vxError.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace vx::jobmanager {

// The namespace of IQVInterface's operations on the wire, and the standard ones around them.
inline const QString kQVInterfaceNs = QStringLiteral("urn:uIntf-IQVInterface");
inline const QString kSoapEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kSoapEncodingNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
inline const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
inline const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// A request the service cannot read: answered with a client fault.
class ESoapRequestError : public EVxError {
public:
    using EVxError::EVxError;
};

struct TSoapCall {
    QString operation;                 // local name of the body's first element
    QString operationNs;               // its namespace, echoed on the answer
    QMap<QString, QString> arguments;  // local name -> text of each child element
    QString providerName;              // text of a ProviderName element anywhere in the body
};

// Raises ESoapRequestError for a body that is no SOAP envelope, holds no operation, nests
// elements inside an argument (the operations take plain values only), repeats an argument,
// is not UTF-8 or UTF-16 (or declares another encoding), holds a document type declaration or a
// processing instruction, leaves a comment, CDATA section, attribute value or the XML declaration
// open at its end, or holds more elements or attributes than any operation takes (all checked
// before it is parsed, so that parsing stays linear in the body's size).
TSoapCall ParseSoapRequest(const QByteArray &body);

// The answer of an operation: <operation>Response with one string part "return".
QByteArray SoapResponse(const TSoapCall &call, const QString &answer);
// A SOAP fault; faultCode "Client" (the request) or "Server" (the service).
QByteArray SoapFault(const QString &faultCode, const QString &message);

} // namespace vx::jobmanager
