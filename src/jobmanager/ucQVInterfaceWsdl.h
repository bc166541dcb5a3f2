#pragma once
// The WSDL of IQVInterface: seven rpc-style operations, every answer a string, published on
// the path the service serves SOAP calls under.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vx::jobmanager {

struct TQVOperation {
    const char *name;
    // Arguments in order as "name:type" with type "string" or "int".
    QStringList arguments;
};

// The interface's operations, in the order the WSDL lists them.
const QList<TQVOperation> &QVInterfaceOperations();

// soapAddress: the URL the clients post to (scheme, host, port and the "soap" path).
QByteArray QVInterfaceWsdl(const QString &soapAddress);

} // namespace vx::jobmanager
