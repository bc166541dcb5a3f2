/*
 * Sets up a job manager in a temporary root folder, runs the real program as a child process and
 * drives it over the loopback port. The Installation constructor writes the configuration, creates
 * the tables and registers the caller; a test may then set descriptorLimit before start(), makes
 * its calls, and ends with stop() and log(). Program and test share the root folder, the databases
 * and the port, so what goes into files and rows must match what the clients use.
 */
#pragma once
// An installation of the job manager as the installer leaves it, for tests that start the real
// VerantixMgr: its repository on SQLite or on the PostgreSQL test server, its rights library with
// a caller registered for both products, its settings (extra [Main] keys as the test asks) and
// its web service on a free loopback port.
#include "DbTestBackends.h"
#include "TestSupport.h"
#include "client/common/ucSecurity.h"
#include "common/ucDailyLog.h"
#include "common/ucSysConfig.h"
#include "common/vxSqlStatement.h"
#include "platform/vxSecretBox.h"
#include "setup/ucRepositoryCreator.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace wstest {

using vx::DbConnection;
using vx::SqlStatement;
using vxtest::Backend;

inline const QString kMachine = "WSE2E";
inline const QString kUser = "WSCALLER";
inline const QString kPassword = "Caller-Pass-1";
inline const QString kDomain = "DEFAULT_DOMIAN";

// The rights library's tables and a caller registered for both products: this product's
// templates ("DPT") with VIEW and SUBMIT up to level 30, Pathmere's sources ("DB_REG").
// Passwords are hashed with `iterations` rounds (the library's own setting).
inline void RegisterCaller(int type, const QString &name, const QString &server, const QString &user,
                           const QString &password, int iterations)
{
    vx::client::TSecurity s(QString(VX_PERMGATE_DIR "/").replace('/', '\\'));
    ASSERT_EQ(s.init_install(name, server, user, password, type), 1);
    QString admin;
    ASSERT_GE(s.install_tables(admin), 0);
    {
        // The setting goes in after install_tables and before add_agent is given the password, so
        // that the caller's hash is made with this number of rounds. The extra connection closes
        // at the end of the block.
        DbConnection c(type, QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
                                 .arg(server, name, user, password));
        c.exec(QString("insert into sec_setting (setting_name, setting_value) values ('PWD_HASH_ITERATIONS', '%1')")
                   .arg(iterations));
    }
    EXPECT_EQ(s.add_sec_domain(kDomain, "Omnivela Domain"), 1);
    EXPECT_EQ(s.add_agent(kUser, kPassword, "SOAP caller", 0), 1);
    EXPECT_EQ(s.link_agent_domain(kUser, kDomain), 1);
    struct System {
        const char *id, *recordType;
    };
    // Both systems get the same chain, in which later steps name what earlier ones added: the
    // system, its links, record type, classes and permissions, then the caller's mapping. Class 40
    // exists but the mapping stops at 30, so one level lies beyond the caller.
    for (const System sys : {System{"OMNIVELA", "DPT"}, System{"PATHMERE", "DB_REG"}}) {
        EXPECT_EQ(s.add_system(sys.id, sys.id), 1);
        EXPECT_EQ(s.link_system_domain(sys.id, kDomain), 1);
        EXPECT_EQ(s.link_agent_system(kUser, sys.id), 1);
        EXPECT_EQ(s.add_record_type(sys.id, sys.recordType, sys.recordType), 1);
        for (int level : {10, 20, 30, 40})
            EXPECT_EQ(s.add_record_class(sys.id, level, QString::number(level)), 1);
        EXPECT_EQ(s.add_record_permission(sys.id, "VIEW", "View", 10), 1);
        EXPECT_EQ(s.add_record_permission(sys.id, "SUBMIT", "Submit", 40), 1);
        EXPECT_EQ(s.add_user_record_map(sys.id, kUser, sys.recordType, 30, "SUBMIT"), 1);
    }
    s.closedb();
}

class Installation {
public:
    // extraSettings: more "Key=Value\r\n" lines for the settings file's [Main] section.
    Installation(Backend backend, const QByteArray &extraSettings = {}, int hashIterations = 1000)
    {
        cfgRoot = root.path() + "/cfg";
        logDir = root.path() + "/log";
        QDir().mkpath(logDir);
        port = vxtest::freeLoopbackPort();

        repoName = root.path() + "/repo.db";
        secName = root.path() + "/security.db";
        // Type 6, SQLite, is the default and keeps two files, with server, user and password
        // empty. Type 5, PostgreSQL, puts the repository and the rights library into one database,
        // so both names become pgDatabase.
        if (backend == Backend::Postgres) {
            const vxtest::PgServer pg = vxtest::pgServer();
            type = 5;
            static int counter = 0;
            // Process id and counter keep the names apart between test processes and between
            // installations in one process: the second one in process 4711 is vxws_4711_2.
            pgDatabase = QString("vxws_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
            auto a = admin();
            a->exec("drop database if exists " + pgDatabase + " with (force)");
            a->exec("create database " + pgDatabase);
            repoName = secName = pgDatabase;
            server = pg.host + ":" + QString::number(pg.port);
            user = pg.user;
            password = pg.password;
        }

        QString sealedPassword;
        // A lambda, because ASSERT_TRUE returns from its function and cannot be used in a
        // constructor; a failure leaves only the lambda. Its end also ends the life of rootEnv,
        // which is needed just for these steps.
        [&] {
            vxtest::ScopedEnv rootEnv("VERANTIX_ROOT", root.path());
            vxtest::writeFile(root.path() + "/etc/Verantix/VerantixiniCfg.cfg", "[Main]\r\nPath=" + cfgRoot.toUtf8() + "\r\n");
            // Path: the program folder whose Lib subfolder holds the rights library.
            vxtest::writeFile(cfgRoot + "/Verantix/Server/VerantixCfg.cfg",
                      "[Main]\r\nPollEvery=5\r\nLog_Path=" + logDir.toUtf8() + "\r\nPath="
                          + QFileInfo(QString(VX_PERMGATE_DIR)).absolutePath().toUtf8()
                          + "\r\nWebServiceBindAddress=127.0.0.1\r\n" + extraSettings);
            vx::TSysConfig installer(false, QString());
            ASSERT_TRUE(installer.SaveDBInfo(password, repoName, server, type == 6 ? "QSQLITE" : "QPSQL", user, type));
            vx::platform::SecretBox box(vx::platform::SecretBox::defaultKeyFile());
            // The key file has to exist before seal() uses it. The sealed password goes into the
            // Imp_Security row further down, while SaveDBInfo takes the plain one.
            box.ensureKeyFile();
            sealedPassword = box.seal(password);
        }();

        db = std::make_unique<DbConnection>(
            type,
            QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4").arg(server, repoName, user, password));
        vx::setup::TRepositoryCreator(*db).create();
        RegisterCaller(type, secName, server, user, password, hashIterations);

        SqlStatement q(*db);
        q.setSql("insert into Imp_Security (iDBType, sDBServer, sDBUserName, sDBPassword, sDBSchema, sRegType) "
                 "values (:t, :s, :u, :p, :n, 'SEC')");
        q.setValue(u"t", type);
        q.setValue(u"s", server);
        q.setValue(u"u", user);
        q.setValue(u"p", sealedPassword.toLatin1());
        q.setValue(u"n", secName);
        q.exec();
        q.setSql("insert into Sys_Proc_Svr (iServerCode, sProcSvr, iIPPort, sStatus, sLocked) "
                 "values (1, :m, :p, 'Idle', 'Yes')");
        q.setValue(u"m", kMachine);
        // The chosen port is written to this row and not to the settings file or the command line;
        // start() and the load client connect to the same number.
        q.setValue(u"p", int(port));
        q.exec();
    }

    ~Installation()
    {
        // The program goes first, then the test's own connection, then the database both used. An
        // exception leaving a destructor would end the test process, so a failed drop is swallowed
        // and the database stays.
        stop();
        db.reset();
        if (!pgDatabase.isEmpty()) {
            try {
                admin()->exec("drop database if exists " + pgDatabase + " with (force)");
            } catch (...) {
            }
        }
    }

    // Starts VerantixMgr and waits for its web service to listen (the deadline only keeps a
    // broken run finite).
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VERANTIX_ROOT", root.path());
        // Passed as "wse2e" although the server row and the log file name use WSE2E, so the tests
        // also cover the program's own handling of case.
        env.insert("VERANTIX_MACHINE_NAME", kMachine.toLower());
        mgr.setProcessEnvironment(env);
        mgr.setProcessChannelMode(QProcess::ForwardedChannels);
        if (descriptorLimit > 0) {
            const rlim_t limit = rlim_t(descriptorLimit);
            // Runs in the child between fork and exec, so the test process keeps its own limit,
            // and only async-signal-safe calls belong here. Soft and hard limit are set alike, so
            // an unprivileged program cannot raise it again.
            mgr.setChildProcessModifier([limit] {
                const rlimit r{limit, limit};
                ::setrlimit(RLIMIT_NOFILE, &r);
            });
        }
        mgr.start(VX_VERANTIXMGR, {"WS"});
        if (!mgr.waitForStarted())
            return false;
        // At most 600 rounds, each probing for up to 100 ms and sleeping 100 ms, so about one to
        // two minutes. The successful probe is a real connection that closes on return; a test
        // that counts descriptors has to let it end first.
        for (int i = 0; i < 600 && mgr.state() == QProcess::Running; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(100))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // SIGTERM; the exit code, or -1 when it did not stop.
    int stop()
    {
        // Lets the destructor call stop() again after a test has done so, without a second signal.
        if (mgr.state() == QProcess::NotRunning)
            return mgr.exitCode();
        mgr.terminate();
        if (!mgr.waitForFinished(30000)) {
            mgr.kill();
            mgr.waitForFinished();
            return -1;
        }
        return mgr.exitCode();
    }

    QString log() const
    {
        QFile f(vx::DailyLogFileName(kMachine, logDir, "Verantix_KW", QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // Runs a python script with the environment a loopback client needs; its standard output.
    QByteArray runClient(const QString &script, const QStringList &arguments, int &exitCode, QByteArray &errors) const
    {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both spellings are set, since programs differ in which one they read; otherwise a proxy
        // named in the environment could be used for loopback calls.
        env.insert("NO_PROXY", "127.0.0.1,localhost");
        env.insert("no_proxy", "127.0.0.1,localhost");
        client.setProcessEnvironment(env);
        client.start("/usr/bin/python3", QStringList{script} + arguments);
        if (!client.waitForFinished(400000))
            client.kill();
        exitCode = client.exitCode();
        errors = client.readAllStandardError();
        return client.readAllStandardOutput();
    }

#ifdef VX_WS_LOAD_CLIENT
    // ws_load_client.py against this installation's service as the caller; its JSON answer.
    QJsonObject runLoadClient(const QStringList &arguments) const
    {
        int exitCode = -1;
        QByteArray errors;
        const QByteArray out = runClient(
            VX_WS_LOAD_CLIENT,
            arguments + QStringList{"--port", QString::number(port), "--user", kUser, "--password", kPassword,
                                    "--domain", kDomain},
            exitCode, errors);
        EXPECT_EQ(exitCode, 0) << errors.toStdString();
        // Output that is not JSON gives an empty object, so a list taken from it has size 0 and
        // shows up in a test's size check.
        return QJsonDocument::fromJson(out).object();
    }
#endif

    std::unique_ptr<DbConnection> admin() const
    {
        // A PostgreSQL session cannot drop the database it is connected to, so this one uses the
        // server's configured database and not pgDatabase.
        const vxtest::PgServer pg = vxtest::pgServer();
        return std::make_unique<DbConnection>(5, QString("Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
                                                     .arg(pg.host, QString::number(pg.port), pg.database, pg.user,
                                                          pg.password));
    }

    // Declared first and so destroyed last, after the process object and the connection that use
    // files inside it.
    vxtest::TempDir root;
    QString cfgRoot, logDir;
    quint16 port = 0;
    int type = 6;
    QString repoName, secName, server, user, password, pgDatabase;
    std::unique_ptr<DbConnection> db;
    QProcess mgr;
    int descriptorLimit = 0;  // RLIMIT_NOFILE of VerantixMgr; 0: the test's own
};

} // namespace wstest
