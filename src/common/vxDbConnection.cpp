#include "vxDbConnection.h"

#include "ucConnector.h"
#include "vxDbError.h"
#include "vxSqliteStatement.h"
#include "vxSqliteWriteTurn.h"

#include "platform/vxError.h"
#include "platform/vxPrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QUrl>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <mutex>
#include <optional>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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


// How long an SQLite connection waits for the file's write lock, in this process and in others.
constexpr int SqliteBusyTimeoutMs = 30000;

std::mutex g_driverNamesMutex;
OdbcDriverNames g_driverNames;

// Characters ODBC forbids in a data source's name: in a connection string they would start
// attributes of their own.
const QRegularExpression &dsnForbidden()
{
    static const QRegularExpression re(R"([\[\]{}(),;?*=!@\\])");
    return re;
}

} // namespace

void SetOdbcDriverNames(const OdbcDriverNames &names)
{
    std::lock_guard lock(g_driverNamesMutex);
    g_driverNames = names;
}

OdbcDriverNames GetOdbcDriverNames()
{
    std::lock_guard lock(g_driverNamesMutex);
    return g_driverNames;
}

void SplitHostPort(const QString &server, QString &host, QString &port)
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

PGconn *PgHandleOf(const DbConnection &connection)
{
    const QSqlDatabase db = connection.database();
    if (!db.isValid() || !db.isOpen() || db.driverName() != QLatin1String("QPSQL"))
        return nullptr;
    const QVariant h = db.driver()->handle();
    // The driver hands its PGconn* out under the typedef's name or the struct's.
    const char *type = h.typeName();
    if (!type || (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.data());
}

QString NewConnectionName(const QString &prefix)
{
    // A library that links its own copy of this code (permgate.so) has its own counter: the
    // counter's address keeps the two sets of names apart in the process-wide registry.
    static std::atomic<quint64> counter{0};
    return prefix + '_' + QString::number(reinterpret_cast<quintptr>(&counter), 16) + '_'
        + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16) + '_'
        + QString::number(++counter);
}

namespace {

// An ODBC value in braces, from its opening brace at i: the text up to the closing brace, "}}"
// standing for a brace inside, and i moved past the closing brace. Without a closing brace
// the value is no braced one: nothing, and i unchanged.
std::optional<QString> ReadBracedValue(const QString &s, qsizetype &i)
{
    QString value;
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s[j] != u'}') {
            value += s[j];
            continue;
        }
        if (j + 1 < s.size() && s[j + 1] == u'}') {
            value += u'}';
            ++j;
            continue;
        }
        i = j + 1;
        return value;
    }
    return std::nullopt;
}

// Reads "Key=Value;..." pair by pair: the key upper-cased and trimmed, the value unquoted (or, as
// ODBC writes it, out of its braces), and where the value's text lies ([from, to): after "=" up
// to the ";" that ends the pair), so that a writer can blank a value in place.
template <typename OnPair>
void ScanConnectStringPairs(const QString &s, OnPair onPair)
{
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
        while (i < n && s[i].isSpace())
            ++i;
        QString value;
        std::optional<QString> braced;
        if (i < n && s[i] == u'{' && (braced = ReadBracedValue(s, i))) {
            value = *braced;
            while (i < n && s[i] != ';')
                ++i;
        } else if (i < n && (s[i] == '"' || s[i] == '\'')) {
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
        onPair(key, value, eq + 1, i);
    }
}

} // namespace

QMap<QString, QString> ParseConnectStringPairs(const QString &s)
{
    QMap<QString, QString> pairs;
    ScanConnectStringPairs(s, [&](const QString &key, const QString &value, qsizetype, qsizetype) {
        if (!key.isEmpty())
            pairs.insert(key, value);
    });
    return pairs;
}

QString ConnectionStringWithoutPassword(const QString &connectString)
{
    // Read as the connection reads it, so that no part of a quoted secret ("ab""c;d") survives;
    // every kind of password counts (Password, PWD, sslpassword, Jet OLEDB:Database Password ...).
    QString out;
    qsizetype copied = 0;
    bool toTheEnd = false;
    ScanConnectStringPairs(connectString, [&](const QString &key, const QString &value, qsizetype from, qsizetype to) {
        if (toTheEnd)
            return;
        // A brace never closed: the driver reads the value to the end of the text, so all of it
        // goes, whatever the attribute.
        qsizetype brace = from;
        while (brace < connectString.size() && connectString[brace].isSpace())
            ++brace;
        if (brace < connectString.size() && connectString[brace] == u'{' && !ReadBracedValue(connectString, brace)) {
            out += QStringView(connectString).mid(copied, from - copied);
            copied = connectString.size();
            toTheEnd = true;
            return;
        }
        QString kept;
        if (!key.endsWith(QLatin1String("PASSWORD")) && !key.endsWith(QLatin1String("PWD"))) {
            // A value may be a connection string itself (MSDASQL's Extended Properties holds the
            // ODBC one), with passwords of its own.
            const QString inner = ConnectionStringWithoutPassword(value);
            if (inner == value)
                return;
            kept = ConnValue(inner);
        }
        out += QStringView(connectString).mid(copied, from - copied);
        out += kept;
        copied = to;
    });
    out += QStringView(connectString).mid(copied);
    return out;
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
    SplitHostPort(info.dataSource, host, port);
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

DbConnection::DbConnection(int dbType, const QString &connectString, const OdbcDriverNames &drivers,
                           SqliteOpenMode sqliteMode)
    : dialect_(&SqlDialect::forType(dbType))
{
    const QString driver = dialect_->qtDriver();
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw EVxError(QString("No database driver for %1 on this machine (%2)").arg(kindName(dbType), driver));
    const DbConnectInfo info = ParseDbConnectString(connectString);
    if (dbType == 6) {
        openSqlite(info.hasInitialCatalog ? info.initialCatalog : info.dataSource, sqliteMode);
        return;
    }
    name_ = NewConnectionName("vxdb");
    db_ = QSqlDatabase::addDatabase(driver, name_);
    if (dbType == 5) {
        QString host, port;
        SplitHostPort(info.dataSource, host, port);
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
        const QSqlError err = db_.lastError();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw EDbError(QString("Cannot connect to the %1 database: %2").arg(kindName(dbType), err.text()), err);
    }
}

std::unique_ptr<DbConnection> DbConnection::openSqliteFile(const QString &fileName, SqliteOpenMode mode)
{
    std::unique_ptr<DbConnection> c(new DbConnection(SqlDialect::forType(6)));
    c->openSqlite(fileName, mode);
    return c;
}

bool DbConnection::streamsBesideOtherStatements() const
{
    // Only the SQLite library opened here directly; an SQLite product behind an ODBC driver is
    // the driver's to run.
    return db_.driverName() == QLatin1String("QSQLITE");
}

std::unique_ptr<DbConnection> DbConnection::openSibling() const
{
    std::unique_ptr<DbConnection> c(new DbConnection(*dialect_));
    if (streamsBesideOtherStatements()) {
        c->openSqlite(sqliteFile_, SqliteOpenMode::ExistingOnly);
        return c;
    }
    c->name_ = NewConnectionName("vxsib");
    c->db_ = QSqlDatabase::cloneDatabase(db_, c->name_);
    if (!c->db_.open()) {
        const QSqlError err = c->db_.lastError();
        c->db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(c->name_);
        c->name_.clear();
        throw EDbError(QString("Cannot connect to the %1 database: %2").arg(kindName(dialect_->typeCode()), err.text()),
                       err);
    }
    if (dialect_->typeCode() == 5) {
        // Unqualified names must resolve to the same tables on both connections.
        QSqlQuery path(db_);
        if (path.exec("select current_setting('search_path')") && path.next()) {
            QSqlQuery set(c->db_);
            set.prepare("select set_config('search_path', :path, false)");
            set.bindValue(":path", path.value(0).toString());
            if (!set.exec())
                throw EDbError(set.lastError());
        }
    }
    return c;
}

std::unique_ptr<DbConnection> DbConnection::openOdbc(const OdbcTarget &target, const QString &kind)
{
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        throw EVxError(QString("No database driver for the database type %1 on this machine (QODBC)").arg(kind));
    // QODBC puts "DSN=" before a database name that names no driver, takes any name holding
    // ".dsn" for a file data source, and appends the user and the password as they are: so
    // the data source goes alone into the name, and the two values in ODBC's braces.
    QString name;
    if (!target.dsn.isEmpty()) {
        if (target.dsn.contains(dsnForbidden()))
            throw EVxError(QString("Invalid ODBC data source name for the database type %1").arg(kind));
        name = target.dsn;
    } else {
        QStringList parts{"DRIVER=" + odbcValue(target.driver)};
        for (const auto &[key, value] : target.attributes)
            parts << key + '=' + odbcValue(value);
        name = parts.join(';');
    }
    if (name.contains(QLatin1String(".dsn"), Qt::CaseInsensitive))
        throw EVxError(QString("The ODBC data source of the database type %1 cannot hold \".dsn\"").arg(kind));
    std::unique_ptr<DbConnection> c(new DbConnection(SqlDialect::forDbms(QSqlDriver::UnknownDbms)));
    c->name_ = NewConnectionName("vxodbc");
    c->db_ = QSqlDatabase::addDatabase("QODBC", c->name_);
    c->db_.setDatabaseName(name);
    if (!target.user.isEmpty())
        c->db_.setUserName(odbcValue(target.user));
    if (!target.password.isEmpty())
        c->db_.setPassword(odbcValue(target.password));
    c->db_.setConnectOptions("SQL_ATTR_LOGIN_TIMEOUT=15");
    if (!c->db_.open()) {
        const QSqlError error = c->db_.lastError();
        QString err = error.text();
        // Drivers may quote what they were given; the password stays out of every message.
        if (!target.password.isEmpty())
            err.replace(odbcValue(target.password), "****").replace(target.password, "****");
        throw EDbError(QString("Cannot connect to the %1 database: %2").arg(kind, err), error.type(),
                       error.nativeErrorCode());
    }
    c->dialect_ = &SqlDialect::forDbms(c->db_.driver()->dbmsType());
    return c;
}

namespace {

QString refusedText(const QString &path)
{
    return platform::FileRefusalText(path, EACCES, QString::fromLocal8Bit(std::strerror(EACCES)));
}

// Why this process may not use the SQLite file, for the person who met it: the way to it, the
// file itself, a -wal, -shm or -journal file beside it that SQLite opens as it does the file, or
// its folder, where SQLite makes those, refused to this process. Empty when none is.
QString sqliteRefusal(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    struct stat st {};
    if (::stat(file.constData(), &st) != 0)
        return errno == EACCES ? refusedText(fileName) : QString();
    if (::faccessat(AT_FDCWD, file.constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return refusedText(fileName);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        if (::faccessat(AT_FDCWD, (file + suffix).constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES)
            return refusedText(fileName + QLatin1String(suffix));
    if (::faccessat(AT_FDCWD, QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK, AT_EACCESS) != 0
        && errno == EACCES)
        return refusedText(info.absolutePath());
    return QString();
}

// Why there is no database file by that name: nothing is there, something other than a file is,
// or the system could not tell.
QString notAFileText(const QString &fileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0)
        return QString("The SQLite database file \"%1\" exists but is not a file").arg(fileName);
    if (errno == ENOENT || errno == ENOTDIR)
        return QString("The SQLite database file \"%1\" does not exist").arg(fileName);
    return QString("Cannot open the SQLite database file \"%1\": %2")
        .arg(fileName, QString::fromLocal8Bit(std::strerror(errno)));
}

bool cannotOpen(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == SQLITE_CANTOPEN;
}

} // namespace

void DbConnection::openSqlite(const QString &fileName, SqliteOpenMode mode)
{
    // Other processes write the same file: wait for their lock instead of failing at once.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyTimeoutMs);
    QString target = fileName;
    if (mode == SqliteOpenMode::ExistingOnly) {
        const QFileInfo file(fileName);
        if (!file.isFile()) {
            // A file behind a folder this process may not enter exists all the same.
            const QString refused = sqliteRefusal(fileName);
            throw EDbError(!refused.isEmpty() ? refused : notAFileText(fileName), QSqlError::ConnectionError,
                           QString::number(SQLITE_CANTOPEN));
        }
        // Opened read-write without create, so a file removed since the check is not made anew.
        target = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded) + "?mode=rw";
        options += QStringLiteral(";QSQLITE_OPEN_URI");
    }
    sqliteFile_ = fileName;
    name_ = NewConnectionName("vxlite");
    db_ = QSqlDatabase::addDatabase("QSQLITE", name_);
    db_.setDatabaseName(target);
    db_.setConnectOptions(options);
    if (!db_.open()) {
        const QSqlError err = db_.lastError();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        if (const QString refused = sqliteRefusal(fileName); !refused.isEmpty())
            throw EDbError(refused, err);
        throw EDbError("Cannot connect to the SQLite database: " + err.text(), err);
    }
    // Extended result codes tell a unique or primary key (2067, 1555) from the other
    // constraints, which all share the primary code 19; QtSql then reports them too.
    if (sqlite3 *handle = SqliteHandleOf(*this))
        sqlite3_extended_result_codes(handle, 1);
    writeTurns_ = SqliteWriteTurn::queueOf(fileName);
    // WAL lets readers go on while one writer commits.
    QSqlQuery q(db_);
    // The first statement opens the -wal and -shm files: a folder that refuses them refuses the
    // database. A file only read (a source on read-only media) keeps its journal mode.
    if (!q.exec("PRAGMA journal_mode=WAL") && cannotOpen(q.lastError()))
        if (const QString refused = sqliteRefusal(fileName); !refused.isEmpty()) {
            const QSqlError err = q.lastError();
            q = QSqlQuery();
            db_.close();
            db_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            name_.clear();
            throw EDbError(refused, err);
        }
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

EDbError DbConnection::error(const QString &message, const QSqlError &driverError) const
{
    if (driverError.nativeErrorCode().isEmpty() && connectionLost()) {
        const QString text = message.trimmed().isEmpty() ? QStringLiteral("The database connection is closed") : message;
        return EDbError(text, QSqlError::ConnectionError, QStringLiteral("08006"));
    }
    return EDbError(message, driverError);
}

EDbError DbConnection::error(const QSqlError &driverError) const { return error(driverError.text(), driverError); }

void DbConnection::exec(const QString &sql)
{
    finishBulkWrite();
    passStep(StepKind::Statement, sql);
    execUncounted(sql);
}

void DbConnection::execUncounted(const QString &sql)
{
    QSqlQuery q(db_);
    if (!q.exec(sql))
        throw error(q.lastError());
}

EDbError DbConnection::lostConnectionError()
{
    return EDbError(QStringLiteral("The database connection is closed"), QSqlError::ConnectionError,
                    QStringLiteral("08006"));
}

StepGate::Verdict DbConnection::stepVerdictAs(StepRole role, StepKind kind, const QString &text)
{
    if (lostAtStep_)
        return StepGate::Verdict::LoseConnection;
    if (stepRole_ == StepRole::None)
        return StepGate::Verdict::Go;
    const StepGate::Verdict v = StepGate::Pass(role, kind, text);
    if (v == StepGate::Verdict::LoseConnection)
        loseAtStep();
    return v;
}

void DbConnection::passRoleStep(StepRole role, StepKind kind, const QString &text)
{
    if (lostAtStep_)
        throw lostConnectionError();
    switch (StepGate::Pass(role, kind, text)) {
    case StepGate::Verdict::Go:
        return;
    case StepGate::Verdict::Refuse:
        refuseStep(kind);
    case StepGate::Verdict::LoseConnection:
        loseAtStep();
        throw lostConnectionError();
    }
}

void DbConnection::refuseStep(StepKind kind)
{
    const QString message = QStringLiteral("The database refused the statement (a fault the test armed)");
    // PostgreSQL ends the open transaction's usefulness with a failed statement: the refusal is
    // made by the server itself, so that what follows meets what it would meet.
    if (kind == StepKind::Statement && PgHandleOf(*this) && inTransaction_)
        execUncounted("DO $$ BEGIN RAISE EXCEPTION '" + message + "'; END $$");
    throw EDbError(message, QSqlError::StatementError, QStringLiteral("P0001"));
}

void DbConnection::loseAtStep()
{
    lostAtStep_ = true;
    // As after a dropped link: the server rolls the open transaction back, and the driver finds
    // the link broken at its next use.
    if (pg_conn *pg = PgHandleOf(*this)) {
        ::shutdown(PQsocket(pg), SHUT_RDWR);
    } else if (inTransaction_ && !sqliteFile_.isEmpty()) {
        try {
            execUncounted(QStringLiteral("ROLLBACK"));
        } catch (const std::exception &) {
        }
    }
    // The caller still thinks the transaction open, as after a real drop: its commit fails, its
    // roll-back ends it.
}

void DbConnection::abandonTransaction() noexcept
{
    try {
        if (!sqliteFile_.isEmpty())
            QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        else if (!lostAtStep_)
            db_.rollback();
    } catch (...) {
    }
    writeTurn_.release();
}

void DbConnection::beginTransaction()
{
    finishBulkWrite();
    const QString begin = dialect_->beginTransactionSql();
    passStep(StepKind::Statement, begin.isEmpty() ? QStringLiteral("BEGIN") : begin);
    if (!sqliteFile_.isEmpty()) {
        // A begin while a transaction is open keeps the turn that transaction holds.
        const bool ownTurn = !writeTurn_.held();
        if (ownTurn)
            writeTurn_ = SqliteWriteTurn::take(writeTurns_, SqliteBusyTimeoutMs);
        try {
            execUncounted(begin);
        } catch (...) {
            if (ownTurn)
                writeTurn_.release();
            throw;
        }
    } else if (!begin.isEmpty())
        execUncounted(begin);
    else if (!db_.transaction())
        throw error(db_.lastError());
    inTransaction_ = true;
}

void DbConnection::commit()
{
    finishBulkWrite();
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    try {
        passStep(StepKind::Commit, QStringLiteral("COMMIT"));
    } catch (const std::exception &) {
        abandonTransaction();
        throw;
    }
    if (!dialect_->beginTransactionSql().isEmpty()) {
        try {
            execUncounted("COMMIT");
        } catch (const std::exception &) {
            // SQLite keeps the transaction open when its COMMIT fails (a deferred constraint, a
            // lock it could not get); it is rolled back here, as other databases end a failed
            // commit themselves, so that no write lock stays held and the next begin works.
            QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
            writeTurn_.release();
            throw;
        }
        writeTurn_.release();
    } else if (!db_.commit()) {
        throw error(db_.lastError());
    }
}

bool DbConnection::transactionTakenBack() const
{
    if (!inTransaction_)
        return false;
    sqlite3 *handle = SqliteHandleOf(*this);
    return handle && sqlite3_get_autocommit(handle);
}

void DbConnection::rollback()
{
    if (bulk_)
        bulk_->discard();
    if (!inTransaction_)
        return;
    // SQLite may have taken the transaction back itself (a full disk, a trigger's
    // RAISE(ROLLBACK)); its ROLLBACK would then fail for nothing.
    const bool takenBack = transactionTakenBack();
    inTransaction_ = false;
    if (lostAtStep_) {
        // The link is gone, and the transaction with it.
        writeTurn_.release();
        return;
    }
    if (!dialect_->beginTransactionSql().isEmpty()) {
        struct ReleaseTurn {
            SqliteWriteTurn &turn;
            ~ReleaseTurn() { turn.release(); }
        } releaseTurn{writeTurn_};
        if (!takenBack)
            execUncounted("ROLLBACK");
    } else if (!db_.rollback()) {
        // A session the server ended, or a link that broke, took its transaction with it.
        const EDbError failed = error(db_.lastError());
        if (!connectionLost() && !dialect_->isLostConnection(failed))
            throw failed;
    }
}

} // namespace vx
