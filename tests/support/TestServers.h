#pragma once
// Connection facts of the test servers that ctest fixtures start (see tests/CMakeLists.txt).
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

// Reads KEY=VALUE lines of a server's env file below VX_TEST_SERVERS.
QMap<QString, QString> readServerEnv(const QString &relativePath);

} // namespace vxtest
