/*
 * Turns the env files that running test servers leave below VX_TEST_SERVERS into connection facts,
 * and builds the helpers that need those facts on top. The PostgreSQL and SMTP getters read their
 * file afresh at each call through one KEY=VALUE reader, so no state is cached here. The ODBC
 * writer takes its host, port and database from the PostgreSQL facts, while the mail lookup
 * searches the folder named in the SMTP facts. Setup failures are raised as std::runtime_error,
 * which GoogleTest reports as a failure of the running test.
 */
#include "TestServers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vxtest {

QMap<QString, QString> readServerEnv(const QString &relativePath)
{
    const QString root = qEnvironmentVariable("VX_TEST_SERVERS");
    if (root.isEmpty())
        throw std::runtime_error("VX_TEST_SERVERS is not set: run the test through ctest");
    QFile f(root + '/' + relativePath);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("test server not running: no " + f.fileName().toStdString());
    QMap<QString, QString> env;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype eq = line.indexOf('=');
        // Blank lines, lines without '=' and lines with an empty key are skipped. Only the first
        // '=' splits, so "A=b=c" gives A the value "b=c"; a repeated key keeps its last value.
        if (eq > 0)
            env.insert(line.left(eq), line.mid(eq + 1));
    }
    return env;
}

PgServer pgServer()
{
    const auto env = readServerEnv("pg/pg.env");
    PgServer s;
    s.host = env.value("PGHOST");
    // A missing or non-numeric port becomes 0 and a missing text becomes empty; neither raises
    // here.
    s.port = env.value("PGPORT").toInt();
    s.user = env.value("PGUSER");
    s.password = env.value("PGPASSWORD");
    s.database = env.value("PGDATABASE");
    return s;
}

int freeLoopbackPort()
{
    int ephemeralLow = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    // The file holds two numbers parted by a tab; simplified() makes that a space, so
    // "32768\t60999" yields 32768. The preset value stands only when the file cannot be opened.
    if (range.open(QIODevice::ReadOnly))
        ephemeralLow = range.readAll().simplified().split(' ').value(0).toInt();
    constexpr int Low = 10000;
    for (int attempt = 0; attempt < 500; ++attempt) {
        // A kernel whose range leaves no room below it gets a port of the kernel's choosing.
        const int port = ephemeralLow > Low + 1000 ? QRandomGenerator::global()->bounded(Low, ephemeralLow) : 0;
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            throw std::runtime_error("no socket for a port probe");
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(port));
        socklen_t len = sizeof a;
        // Binding proves that the port is free, and getsockname gives the real number when port 0
        // was asked for. The socket never listens, and closing it gives the port up again, so the
        // number is not reserved for the caller.
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0;
        ::close(fd);
        if (ok)
            return ntohs(a.sin_port);
    }
    throw std::runtime_error("no free loopback port");
}

void writePgOdbcDataSource(const QString &folder, const QString &name, const QString &schema)
{
    // The driver's folder is named by the machine's multi-arch triplet.
    QString driver;
    // The loop runs on after a match, so with drivers for several architectures the last folder
    // listed wins.
    for (const QString &dir : QDir("/usr/lib").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString candidate = "/usr/lib/" + dir + "/odbc/psqlodbcw.so";
        if (QFileInfo::exists(candidate))
            driver = candidate;
    }
    if (driver.isEmpty())
        throw std::runtime_error("psqlodbcw.so not found: install odbc-postgresql (scripts/deps.sh)");
    const PgServer pg = pgServer();
    QFile f(folder + "/odbc.ini");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + f.fileName().toStdString());
    // The multi-argument arg() replaces all places in one pass, so a "%1" inside a value is left
    // as it is.
    QString text = QString("[%1]\nDriver = %2\nServername = %3\nPort = %4\nDatabase = %5\n")
                       .arg(name, driver, pg.host, QString::number(pg.port), pg.database);
    if (!schema.isEmpty())
        text += "ConnSettings = set search_path to " + schema + "\n";
    f.write(text.toUtf8());
    // Closing flushes the text, so the file is complete before the environment points at it.
    f.close();
    // These settings hold for the whole process and are not restored here; a ScopedEnv for both
    // names in the caller would put them back.
    qputenv("ODBCINI", f.fileName().toLocal8Bit());
    qputenv("ODBCSYSINI", folder.toLocal8Bit());
}

SmtpServer smtpServer()
{
    const auto env = readServerEnv("smtp/smtp.env");
    SmtpServer s;
    s.host = env.value("SMTP_HOST");
    s.plainPort = env.value("SMTP_PLAIN_PORT").toInt();
    s.starttlsPort = env.value("SMTP_STARTTLS_PORT").toInt();
    s.tlsPort = env.value("SMTP_TLS_PORT").toInt();
    s.user = env.value("SMTP_USER");
    s.password = env.value("SMTP_PASSWORD");
    s.caFile = env.value("SMTP_CA_FILE");
    s.mailDir = env.value("SMTP_MAIL_DIR");
    return s;
}

// Takes the first match in the folder's name order; the comparison is case-sensitive. A file that
// does not parse as a JSON object gives an empty subject, which no non-empty token matches, so a
// caller can ask again through waitUntil.
QJsonObject receivedMail(const SmtpServer &server, const QString &token)
{
    const QDir dir(server.mailDir);
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        if (o.value("subject").toString().contains(token))
            return o;
    }
    return {};
}

} // namespace vxtest
