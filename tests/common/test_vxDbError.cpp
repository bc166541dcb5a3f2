// Database errors carry the driver's kind and code, and each dialect reads the code: a duplicate
// key through every way a statement runs, on SQLite and PostgreSQL; a connection the server
// ended; an SQLite file opened only when it exists, and the file that refuses a person named.
#include "DbTestBackends.h"
#include "common/vxDbError.h"
#include "common/vxPgCopy.h"
#include "common/vxSqlStatement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx;
using vxtest::Backend;

TEST(SqlDialect, ReadsTheErrorCodesOfEveryKind)
{
    struct Case {
        int dbType;
        const char *code;
        bool lost, unique;
    } cases[] = {
        {6, "2067", false, true},   // SQLITE_CONSTRAINT_UNIQUE
        {6, "1555", false, true},   // SQLITE_CONSTRAINT_PRIMARYKEY
        {6, "19", false, false},    // any constraint: not enough to tell
        {6, "1299", false, false},  // SQLITE_CONSTRAINT_NOTNULL
        {6, "10", false, false},
        {5, "23505", false, true},
        {5, "23503", false, false},
        {5, "08006", true, false},
        {5, "08003", true, false},
        {5, "57P01", true, false},
        {5, "57P02", true, false},
        {5, "57P03", true, false},
        {5, "57014", false, false},  // query cancelled
        {1, "2627", false, true},
        {2, "2601", false, true},
        {3, "08S01", true, false},
        {4, "20047", true, false},
        {1, "10054", true, false},
        {1, "547", false, false},  // a foreign key
        {1, "23000;2627", false, true},
        {0, "ORA-00001", false, true},
        {0, "1", false, true},
        {0, "3113", true, false},
        {0, "ORA-03114", true, false},
        {0, "ORA-00028", true, false},
        {0, "2291", false, false},
        {0, "", false, false},
        {5, "", false, false},
    };
    for (const Case &c : cases) {
        const SqlDialect &d = SqlDialect::forType(c.dbType);
        const EDbError e("message", QSqlError::StatementError, c.code);
        EXPECT_EQ(d.isLostConnection(e), c.lost) << c.dbType << " " << c.code;
        EXPECT_EQ(d.isUniqueViolation(e), c.unique) << c.dbType << " " << c.code;
    }
}

class DbErrorTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        backend = std::make_unique<vxtest::DbBackend>(GetParam());
        conn = backend->open();
        conn->exec("create table err_t (k integer primary key, u varchar(10) unique, n integer not null)");
        conn->exec("insert into err_t (k, u, n) values (1, 'a', 1)");
    }
    // Runs fn, which must raise an EDbError.
    EDbError raised(const char *what, const std::function<void()> &fn)
    {
        try {
            fn();
        } catch (const EDbError &e) {
            return e;
        } catch (const std::exception &e) {
            ADD_FAILURE() << what << ": not a database error: " << e.what();
            return EDbError("", QSqlError::NoError, "");
        }
        ADD_FAILURE() << what << ": nothing raised";
        return EDbError("", QSqlError::NoError, "");
    }
    std::unique_ptr<vxtest::DbBackend> backend;
    std::unique_ptr<DbConnection> conn;
};

TEST_P(DbErrorTest, DuplicateKeyThroughEveryStatementPath)
{
    const SqlDialect &dialect = conn->dialect();
    SqlStatement plain(*conn);
    plain.setSql("insert into err_t (k, u, n) values (1, 'b', 1)");
    // Bound values run on the native handle on SQLite; with "returning" the statement gives rows
    // and runs through QtSql on both.
    SqlStatement bound(*conn);
    bound.setSql("insert into err_t (k, u, n) values (:k, :u, 1)");
    bound.setValue(u"k", 2);
    bound.setValue(u"u", "a");
    SqlStatement returning(*conn);
    returning.setSql("insert into err_t (k, u, n) values (:k, :u, 1) returning k");
    returning.setValue(u"k", 1);
    returning.setValue(u"u", "z");
    const std::pair<const char *, std::function<void()>> paths[] = {
        {"connection", [&] { conn->exec("insert into err_t (k, u, n) values (3, 'a', 1)"); }},
        {"plain statement", [&] { plain.exec(); }},
        {"bound statement", [&] { bound.exec(); }},
        {"statement with rows", [&] { returning.exec(); }},
    };
    for (const auto &[what, fn] : paths) {
        const EDbError e = raised(what, fn);
        EXPECT_TRUE(dialect.isUniqueViolation(e)) << what << ": " << e.nativeCode().toStdString();
        EXPECT_FALSE(dialect.isLostConnection(e)) << what;
    }

    // Another constraint is no unique violation, whichever way it runs.
    SqlStatement notNull(*conn);
    notNull.setSql("insert into err_t (k, u, n) values (:k, 'q', :n)");
    notNull.setValue(u"k", 9);
    notNull.setNull(u"n");
    const EDbError e = raised("not null", [&] { notNull.exec(); });
    EXPECT_FALSE(dialect.isUniqueViolation(e)) << e.nativeCode().toStdString();
    EXPECT_FALSE(e.nativeCode().isEmpty());

    if (GetParam() == Backend::Postgres) {
        // COPY reports the refused row at its end.
        conn->beginTransaction();
        PgCopy copy(*conn);
        copy.Begin("err_t", {"k", "u", "n"});
        const QVariant row[] = {1, "c", 1};
        copy.PutRow(row, 3);
        const EDbError copied = raised("copy", [&] { copy.End(); });
        EXPECT_TRUE(dialect.isUniqueViolation(copied)) << copied.message().toStdString();
        conn->rollback();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DbErrorTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

// Ends conn's session from a session of its own, as the server's administrator would, and waits
// until it has ended.
static void endSessionOf(vxtest::DbBackend &backend, DbConnection &conn)
{
    auto killer = backend.open();
    SqlStatement pid(conn);
    pid.setSql("select pg_backend_pid()");
    pid.exec();
    ASSERT_TRUE(pid.next());
    SqlStatement terminate(*killer);
    // With a time-out the call waits until the session has ended.
    terminate.setSql("select pg_terminate_backend(:pid, 10000)");
    terminate.setValue(u"pid", pid.value(0));
    terminate.exec();
    ASSERT_TRUE(terminate.next());
    ASSERT_TRUE(terminate.value(0).toBool());
}

TEST(DbErrorPostgres, ASessionTheServerEndedIsALostConnection)
{
    vxtest::DbBackend backend(Backend::Postgres);
    auto conn = backend.open();
    ASSERT_NO_FATAL_FAILURE(endSessionOf(backend, *conn));

    // The first statement reads the server's farewell, later ones find the link closed: both
    // are a lost connection.
    SqlStatement select(*conn);
    select.setSql("select 1 where 1 = :one");
    select.setValue(u"one", 1);
    for (const auto &[what, fn] : std::initializer_list<std::pair<const char *, std::function<void()>>>{
             {"first statement", [&] { conn->exec("select 1"); }},
             {"second statement", [&] { select.exec(); }},
             {"copy", [&] { PgCopy(*conn).Begin("err_t", {"k"}); }},
         }) {
        try {
            fn();
            ADD_FAILURE() << what << ": ran on a closed connection";
        } catch (const EDbError &e) {
            EXPECT_TRUE(conn->dialect().isLostConnection(e))
                << what << ": " << e.nativeCode().toStdString() << " " << e.message().toStdString();
            EXPECT_FALSE(conn->dialect().isUniqueViolation(e));
        }
    }
}

// A transaction whose session the server ended is gone with it: rolling it back is no error (a
// failing job's batch goes back this way, and the rows saying why it failed go in after it).
TEST(DbErrorPostgres, RollingBackTheTransactionOfAnEndedSessionIsNoError)
{
    vxtest::DbBackend backend(Backend::Postgres);
    auto conn = backend.open();
    conn->beginTransaction();
    conn->exec("select 1");
    ASSERT_NO_FATAL_FAILURE(endSessionOf(backend, *conn));
    EXPECT_NO_THROW(conn->rollback());
    EXPECT_FALSE(conn->inTransaction());
}

TEST(DbConnectionSqlite, ExistingOnlyRefusesAMissingFileAndCreatesNothing)
{
    vxtest::TempDir dir;
    const QString missing = dir.file("mistyped.db"), folder = dir.file("folder.db"), loop = dir.file("loop.db");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop).constData()), 0);
    // Only a name with nothing behind it "does not exist"; a folder or a link that leads nowhere
    // is there, and is not a database file.
    const struct {
        QString name;
        const char *says;
    } cases[] = {
        {missing, "does not exist"},
        {dir.file("gone/mistyped.db"), "does not exist"},
        {folder, "exists but is not a file"},
        {dir.path(), "exists but is not a file"},
        {loop, "Too many levels of symbolic links"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        for (const auto &open : std::initializer_list<std::function<void()>>{
                 [&] { DbConnection::openSqliteFile(c.name, SqliteOpenMode::ExistingOnly); },
                 [&] { DbConnection(6, "Provider=QSQLITE;Data Source=" + c.name, {}, SqliteOpenMode::ExistingOnly); },
             }) {
            try {
                open();
                ADD_FAILURE() << "opened a file that is not there";
            } catch (const EDbError &e) {
                EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(c.name)) << e.message().toStdString();
            }
        }
    }
    EXPECT_FALSE(QFile::exists(missing));

    // The default still creates the file; the option then opens it, also by a relative name and
    // with characters a URI would read differently.
    const QString odd = dir.file("a b#1?%.db");
    DbConnection::openSqliteFile(odd)->exec("create table t (x integer)");
    auto existing = DbConnection::openSqliteFile(odd, SqliteOpenMode::ExistingOnly);
    existing->exec("insert into t (x) values (1)");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_NO_THROW(DbConnection::openSqliteFile("a b#1?%.db", SqliteOpenMode::ExistingOnly)->exec("select x from t"));
    QDir::setCurrent(cwd);
}

namespace {

constexpr char kOpenAsPerson[] = "VX_TEST_OPEN_SQLITE_AS_PERSON";

} // namespace

// A person who may use the database but not a -wal, -shm or -journal file beside it (made by
// another account, of a group the person is not in) is told that file, its group and how to
// join it, as for the database itself; never only that the file cannot be opened.
TEST(DbConnectionSqlite, ACompanionFileTheProcessMayNotUseIsNamed)
{
    if (qEnvironmentVariableIsSet(kOpenAsPerson))
        GTEST_SKIP() << "the person's process opens the database only";
    if (::geteuid() != 0)
        GTEST_SKIP() << "a person's process needs root to start";
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "setpriv is not installed";
    const struct passwd *person = ::getpwnam("nobody");
    const struct group *users = ::getgrnam("users");
    ASSERT_TRUE(person && users);
    const struct {
        const char *suffix;
        const char *journalMode;
    } cases[] = {{"-wal", "WAL"}, {"-shm", "WAL"}, {"-journal", "DELETE"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.suffix);
        vxtest::TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString folder = dir.file("dbs"), file = folder + "/repo.db", companion = file + c.suffix;
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            auto db = DbConnection::openSqliteFile(file);
            db->exec(QString("PRAGMA journal_mode=%1").arg(c.journalMode));
            db->exec("create table t (x integer)");
            db->exec("insert into t (x) values (1)");
        }
        // What another account left beside the database: an empty -wal or -shm, a hot journal.
        QFile left(companion);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write(QByteArray(c.suffix == QByteArray("-journal") ? 4096 : 0, '\x5a'));
        left.close();
        for (const QString &path : {folder, file})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), person->pw_uid, person->pw_gid), 0);
        ASSERT_EQ(::chown(QFile::encodeName(companion).constData(), 0, users->gr_gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(companion).constData(), 0660), 0);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kOpenAsPerson, file);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory("/tmp");
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("setpriv", {"--reuid=nobody", "--regid=" + QString::number(person->pw_gid), "--clear-groups", "--",
                            QCoreApplication::applicationFilePath(),
                            "--gtest_filter=DbConnectionSqlite.OpenAsThePerson"});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAll());
        EXPECT_TRUE(out.contains("person error: Cannot open " + companion + ": only members of the group users may "
                                 "read it. Ask the administrator to add you to the group users (adduser nobody users)"))
            << out.toStdString();
    }
}

// The database opened in the person's process; what it met is printed.
TEST(DbConnectionSqlite, OpenAsThePerson)
{
    const QString file = qEnvironmentVariable(kOpenAsPerson);
    if (file.isEmpty())
        GTEST_SKIP() << "runs in a person's process, started by ACompanionFileTheProcessMayNotUseIsNamed";
    try {
        auto db = DbConnection::openSqliteFile(file, SqliteOpenMode::ExistingOnly);
        SqlStatement q(*db);
        q.setSql("select x from t");
        q.exec();
        std::printf("person read: %d\n", q.next() ? q.value(0).toInt() : -1);
    } catch (const EDbError &e) {
        std::printf("person error: %s\n", e.message().toUtf8().constData());
    }
}
