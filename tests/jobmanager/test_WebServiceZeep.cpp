// The SOAP web service end to end: VerantixMgr configured as an installation configures it,
// its repository on SQLite or on the PostgreSQL test server, its rights library with a user
// registered for both products, and its web service on a free loopback port. A real SOAP client
// (zeep, ws_zeep_client.py) loads the WSDL from the service and calls it; the repository must
// then hold the job it submitted, and stopping the service must stop the HTTP server.
#include "DbTestBackends.h"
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
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace vx;
using vxtest::Backend;

namespace {

const QString kMachine = "WSE2E";
const QString kUser = "WSCALLER";
const QString kPassword = "Caller-Pass-1";
const QString kDomain = "DEFAULT_DOMIAN";

quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// The rights library's tables and a caller registered for both products: this product's
// templates ("DPT") with VIEW and SUBMIT up to level 30, Pathmere's sources ("DB_REG").
void RegisterCaller(int type, const QString &name, const QString &server, const QString &user,
                    const QString &password)
{
    client::TSecurity s(QString(VX_PERMGATE_DIR "/").replace('/', '\\'));
    ASSERT_EQ(s.init_install(name, server, user, password, type), 1);
    QString admin;
    ASSERT_GE(s.install_tables(admin), 0);
    {
        // Cheap hashing for the test, through the library's own setting.
        DbConnection c(type, QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
                                 .arg(server, name, user, password));
        c.exec("insert into sec_setting (setting_name, setting_value) values ('PWD_HASH_ITERATIONS', '1000')");
    }
    EXPECT_EQ(s.add_sec_domain(kDomain, "Omnivela Domain"), 1);
    EXPECT_EQ(s.add_agent(kUser, kPassword, "SOAP caller", 0), 1);
    EXPECT_EQ(s.link_agent_domain(kUser, kDomain), 1);
    struct System {
        const char *id, *recordType;
    };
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

class WebServiceZeep : public testing::TestWithParam<Backend> {
protected:
    void TearDown() override
    {
        if (!pgDatabase.isEmpty()) {
            try {
                admin()->exec("drop database if exists " + pgDatabase + " with (force)");
            } catch (...) {
            }
        }
    }
    std::unique_ptr<DbConnection> admin()
    {
        const vxtest::PgServer pg = vxtest::pgServer();
        return std::make_unique<DbConnection>(5, QString("Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
                                                     .arg(pg.host, QString::number(pg.port), pg.database, pg.user,
                                                          pg.password));
    }
    QString pgDatabase;
};

} // namespace

TEST_P(WebServiceZeep, RealSoapClientLogsOnSubmitsAndAsks)
{
    vxtest::TempDir root;
    const QString cfgRoot = root.path() + "/cfg";
    const QString logDir = root.path() + "/log";
    QDir().mkpath(logDir);
    const quint16 port = FreeLoopbackPort();

    // Repository and security database: SQLite files, or one database of its own on the test
    // server (the rights library's tables beside the repository's).
    int type = 6;
    QString repoName = root.path() + "/repo.db", secName = root.path() + "/security.db";
    QString server, user, password;
    if (GetParam() == Backend::Postgres) {
        const vxtest::PgServer pg = vxtest::pgServer();
        type = 5;
        pgDatabase = QString("vxws_%1").arg(QCoreApplication::applicationPid());
        auto a = admin();
        a->exec("drop database if exists " + pgDatabase + " with (force)");
        a->exec("create database " + pgDatabase);
        repoName = secName = pgDatabase;
        server = pg.host + ":" + QString::number(pg.port);
        user = pg.user;
        password = pg.password;
    }

    QString sealedPassword;
    {
        // As the installer would see it.
        vxtest::ScopedEnv underRoot("VERANTIX_ROOT", root.path());
        vxtest::writeFile(root.path() + "/etc/Verantix/VerantixiniCfg.cfg", "[Main]\r\nPath=" + cfgRoot.toUtf8() + "\r\n");
        // Path: the program folder whose Lib subfolder holds the rights library.
        vxtest::writeFile(cfgRoot + "/Verantix/Server/VerantixCfg.cfg",
                  "[Main]\r\nPollEvery=5\r\nLog_Path=" + logDir.toUtf8() + "\r\nPath="
                      + QFileInfo(QString(VX_PERMGATE_DIR)).absolutePath().toUtf8()
                      + "\r\nWebServiceBindAddress=127.0.0.1\r\n");
        TSysConfig installer(false, QString());
        ASSERT_TRUE(installer.SaveDBInfo(password, repoName, server, type == 6 ? "QSQLITE" : "QPSQL", user, type));
        platform::SecretBox box(platform::SecretBox::defaultKeyFile());
        box.ensureKeyFile();
        sealedPassword = box.seal(password);
    }

    auto db = std::make_unique<DbConnection>(
        type, QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4").arg(server, repoName, user, password));
    setup::TRepositoryCreator(*db).create();
    RegisterCaller(type, secName, server, user, password);

    SqlStatement q(*db);
    q.setSql("insert into Imp_Security (iDBType, sDBServer, sDBUserName, sDBPassword, sDBSchema, sRegType) "
             "values (:t, :s, :u, :p, :n, 'SEC')");
    q.setValue(u"t", type);
    q.setValue(u"s", server);
    q.setValue(u"u", user);
    q.setValue(u"p", sealedPassword.toLatin1());
    q.setValue(u"n", secName);
    q.exec();
    db->exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, iclass_level) "
             "values (100, 1, 'Ready one', 'u', 1, 'Ready', 20)");
    db->exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, iclass_level) "
             "values (200, 1, 'Draft', 'u', 1, 'Edit', 20)");
    db->exec("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq) values (11, 100, 1, 1)");
    db->exec("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq) values (12, 100, 1, 2)");
    q.setSql("insert into Sys_Proc_Svr (iServerCode, sProcSvr, iIPPort, sStatus, sLocked) values (1, :m, :p, 'Idle', 'Yes')");
    q.setValue(u"m", kMachine);
    q.setValue(u"p", int(port));
    q.exec();

    QProcess mgr;
    vxtest::startProgram(mgr, VX_VERANTIXMGR, {"WS"}, root.path(), kMachine.toLower());
    ASSERT_EQ(mgr.state(), QProcess::Running);

    // Wait for the listener, not for a time: the deadline only keeps a broken run finite.
    bool up = false;
    vxtest::waitUntil([&] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        up = probe.waitForConnected(100);
        return up || mgr.state() != QProcess::Running;
    }, 120, 100);
    ASSERT_TRUE(up) << "the web service did not listen";

    QProcess client;
    QProcessEnvironment clientEnv = QProcessEnvironment::systemEnvironment();
    clientEnv.insert("NO_PROXY", "127.0.0.1,localhost");
    clientEnv.insert("no_proxy", "127.0.0.1,localhost");
    client.setProcessEnvironment(clientEnv);
    const QString base = "http://127.0.0.1:" + QString::number(port);
    client.start("/usr/bin/python3", {VX_ZEEP_CLIENT, "--wsdl", base + "/wsdl/IQVInterface", "--user", kUser,
                                      "--password", kPassword, "--domain", kDomain, "--template", "100", "--version",
                                      "1", "--draft-template", "200", "--soap", base + "/soap/IQVInterface"});
    ASSERT_TRUE(client.waitForFinished(180000));
    const QByteArray out = client.readAllStandardOutput();
    const QByteArray err = client.readAllStandardError();
    EXPECT_EQ(client.exitCode(), 0) << err.toStdString();
    const qint64 job = QJsonDocument::fromJson(out).object().value("job").toInteger();
    EXPECT_GT(job, 0) << out.toStdString();

    ASSERT_TRUE(vxtest::stopsOnSigterm(mgr, 30000));

    // The job the client submitted, with one journal row per sequence.
    q.setSql("select sSubmitedBy, sJobType, sStatus from Sys_Jobs_Que where iJobCode = :c");
    q.setValue(u"c", job);
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), kUser);
    EXPECT_EQ(q.value(1).toString(), "Web Service");
    EXPECT_EQ(q.value(2).toString(), "Submitted");
    q.close();
    q.setSql("select count(*) from Sys_Cfg_Jnl where iJobCode = :c");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    q.close();
    db.reset();

    QFile log(DailyLogFileName(kMachine, logDir, "Verantix_KW", QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QString text = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(text.contains(": Web Service activated, Port Number: " + QString::number(port))) << text.toStdString();
    EXPECT_TRUE(text.contains(": Web Service stopped, Port Number: " + QString::number(port))) << text.toStdString();
    EXPECT_FALSE(text.contains(kPassword));
}

INSTANTIATE_TEST_SUITE_P(Backends, WebServiceZeep, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
