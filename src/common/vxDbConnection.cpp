#include "vxDbConnection.h"

#include "vxSqliteStatement.h"

#include "platform/vxError.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

namespace vx {

namespace {

const char *kindName(int dbType)
{
    switch (dbType) {
    case 0: return "Oracle";
    case 1: return "SQL Server";
    case 2: return "SQL Server Native";
    case 3: return "SQL Server WA";
    case 4: return "SQL Server Native WA";
    case 5: return "PostgreSQL";
    case 6: return "SQLite";
    default: return "unknown";
    }
}

QString odbcValue(const QString &v)
{
    if (!v.contains(QRegularExpression(R"([;{}=\s\[\]\(\),?*!@])")))
        return v;
    QString e = v;
    e.replace('}', "}}");
    return '{' + e + '}';
}

void splitHostPort(const QString &server, QString &host, QString &port)
{
    host = server;
    port.clear();
    const qsizetype at = server.lastIndexOf(QRegularExpression("[:,]"));
    if (at > 0 && !server.mid(at + 1).isEmpty()) {
        bool ok = false;
        server.mid(at + 1).toInt(&ok);
        if (ok) {
            host = server.left(at);
            port = server.mid(at + 1);
        }
    }
}

} // namespace

QString NewConnectionName(const QString &prefix)
{
    // A library that links its own copy of this code (permgate.so) has its own counter: the
    // counter's address keeps the two sets of names apart in the process-wide registry.
    static std::atomic<quint64> counter{0};
    return prefix + '_' + QString::number(reinterpret_cast<quintptr>(&counter), 16) + '_'
        + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16) + '_'
        + QString::number(++counter);
}

QMap<QString, QString> ParseConnectStringPairs(const QString &s)
{
    QMap<QString, QString> pairs;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && (s[i] == ';' || s[i].isSpace()))
            ++i;
        const qsizetype eq = s.indexOf('=', i);
        if (eq < 0)
            break;
        const QString key = s.mid(i, eq - i).trimmed().toUpper();
        i = eq + 1;
        while (i < n && s[i] == ' ')
            ++i;
        QString value;
        if (i < n && (s[i] == '"' || s[i] == '\'')) {
            const QChar q = s[i++];
            while (i < n) {
                if (s[i] == q) {
                    if (i + 1 < n && s[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            while (i < n && s[i] != ';')
                ++i;
        } else {
            const qsizetype semi = s.indexOf(';', i);
            const qsizetype end = semi < 0 ? n : semi;
            value = s.mid(i, end - i).trimmed();
            i = end;
        }
        if (!key.isEmpty())
            pairs.insert(key, value);
    }
    return pairs;
}

DbConnectInfo ParseDbConnectString(const QString &connectString)
{
    const auto p = ParseConnectStringPairs(connectString);
    DbConnectInfo info;
    info.provider = p.value("PROVIDER");
    info.password = p.value("PASSWORD", p.value("PWD"));
    info.userId = p.value("USER ID", p.value("UID"));
    info.dataSource = p.value("DATA SOURCE");
    info.hasInitialCatalog = p.contains("INITIAL CATALOG");
    info.initialCatalog = p.value("INITIAL CATALOG");
    const QString sspi = p.value("INTEGRATED SECURITY").toUpper();
    info.integratedSecurity = sspi == "SSPI" || sspi == "TRUE" || sspi == "YES";
    return info;
}

QString OdbcConnectString(int dbType, const DbConnectInfo &info, const OdbcDriverNames &drivers)
{
    QStringList parts;
    if (dbType == 0) {
        parts << "DRIVER=" + odbcValue(drivers.oracle) << "DBQ=" + odbcValue(info.dataSource)
              << "UID=" + odbcValue(info.userId) << "PWD=" + odbcValue(info.password);
        return parts.join(';');
    }
    QString host, port;
    splitHostPort(info.dataSource, host, port);
    parts << "DRIVER=" + odbcValue(drivers.sqlServer) << "SERVER=" + odbcValue(host);
    if (!port.isEmpty())
        parts << "PORT=" + port;
    parts << "DATABASE=" + odbcValue(info.initialCatalog);
    if (dbType == 3 || dbType == 4 || info.integratedSecurity)
        parts << "Trusted_Connection=Yes";
    else
        parts << "UID=" + odbcValue(info.userId) << "PWD=" + odbcValue(info.password);
    return parts.join(';');
}

DbConnection::DbConnection(const SqlDialect &dialect) : dialect_(&dialect) {}

DbConnection::DbConnection(int dbType, const QString &connectString, const OdbcDriverNames &drivers)
    : dialect_(&SqlDialect::forType(dbType))
{
    const QString driver = dialect_->qtDriver();
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw EVxError(QString("No database driver for %1 on this machine (%2)").arg(kindName(dbType), driver));
    const DbConnectInfo info = ParseDbConnectString(connectString);
    if (dbType == 6) {
        openSqlite(info.hasInitialCatalog ? info.initialCatalog : info.dataSource);
        return;
    }
    name_ = NewConnectionName("vxdb");
    db_ = QSqlDatabase::addDatabase(driver, name_);
    if (dbType == 5) {
        QString host, port;
        splitHostPort(info.dataSource, host, port);
        db_.setHostName(host);
        if (!port.isEmpty())
            db_.setPort(port.toInt());
        db_.setDatabaseName(info.initialCatalog);
        db_.setUserName(info.userId);
        db_.setPassword(info.password);
        db_.setConnectOptions("connect_timeout=15");
    } else {
        db_.setDatabaseName(OdbcConnectString(dbType, info, drivers));
    }
    if (!db_.open()) {
        const QString err = db_.lastError().text();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw EVxError(QString("Cannot connect to the %1 database: %2").arg(kindName(dbType), err));
    }
}

std::unique_ptr<DbConnection> DbConnection::openSqliteFile(const QString &fileName)
{
    std::unique_ptr<DbConnection> c(new DbConnection(SqlDialect::forType(6)));
    c->openSqlite(fileName);
    return c;
}

bool DbConnection::streamsBesideOtherStatements() const
{
    return dialect_->typeCode() == 6;
}

std::unique_ptr<DbConnection> DbConnection::openSibling() const
{
    std::unique_ptr<DbConnection> c(new DbConnection(*dialect_));
    if (dialect_->typeCode() == 6) {
        c->openSqlite(db_.databaseName());
        return c;
    }
    c->name_ = NewConnectionName("vxsib");
    c->db_ = QSqlDatabase::cloneDatabase(db_, c->name_);
    if (!c->db_.open()) {
        const QString err = c->db_.lastError().text();
        c->db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(c->name_);
        c->name_.clear();
        throw EVxError(QString("Cannot connect to the %1 database: %2").arg(kindName(dialect_->typeCode()), err));
    }
    if (dialect_->typeCode() == 5) {
        // Unqualified names must resolve to the same tables on both connections.
        QSqlQuery path(db_);
        if (path.exec("select current_setting('search_path')") && path.next())
            c->exec("set search_path to " + path.value(0).toString());
    }
    return c;
}

void DbConnection::openSqlite(const QString &fileName)
{
    name_ = NewConnectionName("vxlite");
    db_ = QSqlDatabase::addDatabase("QSQLITE", name_);
    db_.setDatabaseName(fileName);
    // Other processes write the same file: wait for their lock instead of failing at once.
    db_.setConnectOptions("QSQLITE_BUSY_TIMEOUT=30000");
    if (!db_.open()) {
        const QString err = db_.lastError().text();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw EVxError("Cannot connect to the SQLite database: " + err);
    }
    // WAL lets readers go on while one writer commits.
    QSqlQuery q(db_);
    q.exec("PRAGMA journal_mode=WAL");
}

DbConnection::~DbConnection()
{
    for (SqliteNativeStatement *s : natives_)
        s->finalize();
    natives_.clear();
    if (db_.isValid()) {
        if (inTransaction_)
            db_.rollback();
        db_.close();
    }
    db_ = QSqlDatabase();
    if (!name_.isEmpty())
        QSqlDatabase::removeDatabase(name_);
}

void DbConnection::exec(const QString &sql)
{
    finishBulkWrite();
    QSqlQuery q(db_);
    if (!q.exec(sql))
        throw EVxError(q.lastError().text());
}

void DbConnection::beginTransaction()
{
    finishBulkWrite();
    const QString begin = dialect_->beginTransactionSql();
    if (!begin.isEmpty())
        exec(begin);
    else if (!db_.transaction())
        throw EVxError(db_.lastError().text());
    inTransaction_ = true;
}

void DbConnection::commit()
{
    finishBulkWrite();
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    if (!dialect_->beginTransactionSql().isEmpty())
        exec("COMMIT");
    else if (!db_.commit())
        throw EVxError(db_.lastError().text());
}

void DbConnection::rollback()
{
    if (bulk_)
        bulk_->discard();
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    if (!dialect_->beginTransactionSql().isEmpty())
        exec("ROLLBACK");
    else if (!db_.rollback())
        throw EVxError(db_.lastError().text());
}

} // namespace vx
