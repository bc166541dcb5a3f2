#pragma once
// Connection facts of the test servers that ctest fixtures start (see tests/CMakeLists.txt).
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace vxtest {

struct PgServer {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
};

// The running PostgreSQL test server; the test fails when the fixture did not start one.
PgServer pgServer();

// A loopback TCP port that was free a moment ago: nothing listens on it until someone is told
// to (a service under test), so a connection to it is refused. It lies below the kernel's range
// for outgoing connections and port-0 binds, so that neither takes it before the service binds.
int freeLoopbackPort();

struct SmtpServer {
    QString host;
    int plainPort = 0;    // no TLS; AUTH offered in clear
    int starttlsPort = 0; // STARTTLS offered; AUTH after it
    int tlsPort = 0;      // implicit TLS
    QString user;
    QString password;
    QString caFile;       // the server's self-signed certificate
    QString mailDir;      // received messages: <n>.eml and <n>.json
};

// The running SMTP test server; the test fails when the fixture did not start one.
SmtpServer smtpServer();

// Writes the ODBC data source `name` for the PostgreSQL test server (odbc-postgresql's driver)
// into odbc.ini in `folder`, and points ODBCINI and ODBCSYSINI of this process at it. A schema
// given becomes the search path of the data source's sessions. The credentials stay out of
// the file: the connection gives them.
void writePgOdbcDataSource(const QString &folder, const QString &name, const QString &schema = QString());

// The received message whose subject holds the token, as the server's e-mail parser decoded it
// (<n>.json in the mail folder), or an empty object when none arrived.
QJsonObject receivedMail(const SmtpServer &server, const QString &token);

// Reads KEY=VALUE lines of a server's env file below VX_TEST_SERVERS.
QMap<QString, QString> readServerEnv(const QString &relativePath);

} // namespace vxtest
