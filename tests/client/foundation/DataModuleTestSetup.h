#pragma once
// A client installation for the data module's tests: a repository made by the setup library and
// a security database with the rights library's tables, on SQLite files or as two databases on
// the PostgreSQL test server; the client's configuration files under a private VERANTIX_ROOT; the
// "SEC" registration stored sealed. The main window and the repositories list are plain
// stand-ins that record what the data module tells them.
#include "DbTestBackends.h"
#include "ScriptedPrompter.h"
#include "TestServers.h"
#include "TestSupport.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucMainWindowLink.h"
#include "client/foundation/ucRepositoryChooser.h"
#include "common/ucStoredValues.h"
#include "common/ucSysConfig.h"
#include "common/vxSqlStatement.h"
#include "permgate/pgSchema.h"
#include "setup/ucRepositoryCreator.h"

#include <QCoreApplication>
#include <QDir>
#include <memory>

namespace dmtest {

using vx::DbConnection;
using vx::SqlStatement;
using vxtest::Backend;

class TestMainWindow : public vx::client::TMainWindowLink {
public:
    QStringList initialConfig;
    QString machine, logPath, appId, appName, user = QStringLiteral("TESTER"), itemsLabel;
    QStringList log;
    int enterCalls = 0;
    int splashHidden = 0;

    QStringList lstInitailConfigFile() const override { return initialConfig; }
    QString sMachineName() const override { return machine; }
    void setMachineName(const QString &v) override { machine = v; }
    QString sLogPath() const override { return logPath; }
    void setLogPath(const QString &v) override { logPath = v; }
    QString sAppID() const override { return appId; }
    void setAppID(const QString &v) override { appId = v; }
    void setApplicationName(const QString &v) override { appName = v; }
    QString sUserID() const override { return user; }
    QStringList &lstLog() override { return log; }
    void setItemsLabel(const QString &text) override { itemsLabel = text; }
    void dbgTemplatesEnter() override { ++enterCalls; }
    void hideSplash() override { ++splashHidden; }
};

// The repositories list: as many registrations as the test says, and its answer.
class ScriptedChooser : public vx::client::TRepositoryChooser {
public:
    int registrations = 0;
    bool connect = false;
    vx::client::TChosenRepository answer;
    QString file;
    int shown = 0, closed = 0;

    void setRepositoriesFile(const QString &fullName) override { file = fullName; }
    bool InitRegRepositories() override { return registrations > 0; }
    int registrationsCount() const override { return registrations; }
    bool chooseForLogin(vx::client::TChosenRepository &chosen) override
    {
        ++shown;
        if (connect)
            chosen = answer;
        return connect;
    }
    void closeFile() override { ++closed; }
};

// One database: an SQLite file, or a database of its own on the PostgreSQL test server.
class TestDatabase {
public:
    TestDatabase(Backend kind, const QString &tag, const QString &folder) : kind_(kind)
    {
        if (kind == Backend::Sqlite) {
            type = 6;
            name = folder + "/" + tag + ".db";
            return;
        }
        const vxtest::PgServer pg = vxtest::pgServer();
        static int counter = 0;
        type = 5;
        name = QString("vxdm_%1_%2_%3").arg(QCoreApplication::applicationPid()).arg(++counter).arg(tag).toLower();
        server = pg.host + ":" + QString::number(pg.port);
        user = pg.user;
        password = pg.password;
        admin()->exec("drop database if exists " + name + " with (force)");
        admin()->exec("create database " + name);
    }
    ~TestDatabase()
    {
        if (kind_ == Backend::Postgres) {
            try {
                admin()->exec("drop database if exists " + name + " with (force)");
            } catch (...) {
            }
        }
    }
    QString connectString() const
    {
        return QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4").arg(server, name, user, password);
    }
    std::unique_ptr<DbConnection> open() const { return std::make_unique<DbConnection>(type, connectString()); }

    int type = 6;
    QString name, server, user, password;

private:
    std::unique_ptr<DbConnection> admin() const
    {
        const vxtest::PgServer pg = vxtest::pgServer();
        return std::make_unique<DbConnection>(
            5, QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4").arg(server, pg.database, user, password));
    }
    Backend kind_;
};

// The installation: configuration, repository, security database and its registration.
class Installation {
public:
    explicit Installation(Backend kind, int pollEvery = 3)
        : rootEnv("VERANTIX_ROOT", root.path()), repo(kind, "repo", root.path()), security(kind, "sec", root.path())
    {
        logDir = root.path() + "/log";
        programDir = root.path() + "/program";
        QDir().mkpath(logDir);
        QDir().mkpath(programDir);
        writeSettings(pollEvery);
        vx::TSysConfig installer(true, QString());
        EXPECT_TRUE(installer.SaveDBInfo(repo.password, repo.name, repo.server, repo.type == 6 ? "QSQLITE" : "QPSQL",
                                         repo.user, repo.type));
        db = repo.open();
        vx::setup::TRepositoryCreator(*db).create();
        secDb = security.open();
        vx::permgate::CreateSchema(*secDb);
        registerDatabase(*db, "SEC", security, vx::TStoredPasswordKey::Configuration);
    }

    void writeSettings(int pollEvery)
    {
        vxtest::writeFile(root.path() + "/etc/Verantix/VerantixiniCfg.cfg",
                          "[Main]\r\nPath=" + root.path().toUtf8() + "/cfg\r\n");
        vxtest::writeFile(root.path() + "/cfg/Verantix/Client/VerantixCfg.cfg",
                          "[Main]\r\nClientSetup=1\r\nDBLog=1\r\nMaxThreads=4\r\nPollEvery=" + QByteArray::number(pollEvery)
                              + "\r\nLog_Path=" + logDir.toUtf8() + "\r\nPath=" + programDir.toUtf8() + "\r\n");
    }

    // An Imp_Security row of the type for the database, its password stored as the client
    // stores that kind.
    static void registerDatabase(DbConnection &on, const QString &regType, const TestDatabase &target,
                                 vx::TStoredPasswordKey key, int typeCode = -1)
    {
        SqlStatement q(on);
        q.setSql("insert into Imp_Security (iDBType, sDBServer, sDBUserName, sDBPassword, sDBSchema, sRegType, "
                 "iPSWDLogin) values (:t, :s, :u, :p, :n, :r, 1)");
        q.setValue(u"t", typeCode >= 0 ? typeCode : target.type);
        q.setValue(u"s", target.server);
        q.setValue(u"u", target.user);
        q.setValue(u"p", vx::StoredPassword(on.dialect(), target.password, key));
        q.setValue(u"n", target.name);
        q.setValue(u"r", regType);
        q.exec();
    }

    // A data module made as the start-up makes it.
    std::unique_ptr<vx::client::Tdm_main> start(vx::client::TClock clock = {})
    {
        auto dm = std::make_unique<vx::client::Tdm_main>(main, chooser, std::move(clock));
        dm->DataModuleCreate();
        return dm;
    }

    vxtest::TempDir root;
    vxtest::ScopedEnv rootEnv;
    TestDatabase repo, security;
    QString logDir, programDir;
    std::unique_ptr<DbConnection> db, secDb;
    TestMainWindow main;
    ScriptedChooser chooser;
};

// The single value of a one-row select.
inline QVariant Scalar(DbConnection &db, const QString &sql)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

} // namespace dmtest
