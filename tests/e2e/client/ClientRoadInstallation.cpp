#include "ClientRoadInstallation.h"

#include "common/vxSqlStatement.h"
#include "TestServers.h"
#include "setup/ucRegistration.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace e2eclient {

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// The output of a program that must succeed; its output is the failure's text otherwise.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, arguments);
    const bool finished = p.waitForStarted() && p.waitForFinished(300000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << program.toStdString() << " " << arguments.join(' ').toStdString() << "\n"
        << out.toStdString() << err.toStdString();
    return out.trimmed();
}

QString randomPassword()
{
    QString password = QStringLiteral("Road-");
    for (int i = 0; i < 16; ++i)
        password += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return password + QStringLiteral("-7");
}

} // namespace

void ClientRoadInstallation::installAll()
{
    qputenv("VERANTIX_ROOT", root().toUtf8());
    qputenv("VERANTIX_MACHINE_NAME", kMachine.toUtf8());
    QDir().mkpath(dataFolder());
    adminPassword_ = randomPassword();
    {
        QFile secrets(path(QStringLiteral("secrets")));
        ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
        secrets.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        secrets.write("admin-password=" + adminPassword_.toUtf8() + "\n");
    }
    writeMedium();
    install({QStringLiteral("--create-repository")}, serverFolder());
    install({QStringLiteral("--install-server"), QStringLiteral("--register")}, serverFolder());
    install({QStringLiteral("--install-client")}, clientFolder());
    ASSERT_TRUE(QFile::exists(serverFolder() + "/VerantixSvc")) << "the installer left no server programs";
    ASSERT_TRUE(QFile::exists(clientFolder() + "/Lib/permgate_ui.so")) << "the installer left no client";

    // The web service on a free loopback port, and the shortest polls, so that a submitted job
    // starts soon.
    auto repo = vx::DbConnection::openSqliteFile(repositoryFile());
    repo->inOwnTransaction([&] {
        vx::SqlStatement q(*repo);
        q.setSql(QStringLiteral("update Sys_Proc_Svr set iIPPort = :port, iPollEvery = 1 where sProcSvr = :machine"));
        q.setValue(u"port", vxtest::freeLoopbackPort());
        q.setValue(u"machine", kMachine);
        q.exec();
        q.setSql(QStringLiteral("update Sys_Proc_Broker set iPollEvery = 1 where sProcSvr = :machine"));
        q.setValue(u"machine", kMachine);
        q.exec();
    });

    // The warehouse: an empty SQLite file, which the destination connection opens (it never
    // creates a database file).
    {
        QFile warehouse(warehouseFile());
        ASSERT_TRUE(warehouse.open(QIODevice::WriteOnly));
    }
    expected_ = run(kPython, {QStringLiteral(VX_SOURCE_DIR "/scripts/demo/make_customers.py"), QStringLiteral("--rows"),
                              QStringLiteral("700"), QStringLiteral("--out"), dataFolder() + "/customers.csv"});
}

ClientRoadInstallation::~ClientRoadInstallation() { stopDaemons(); }

QString ClientRoadInstallation::serverFolder() const { return root() + QStringLiteral("/opt/Quorvale/Verantix/Server"); }
QString ClientRoadInstallation::clientFolder() const { return root() + QStringLiteral("/opt/Quorvale/Verantix/Client"); }

void ClientRoadInstallation::writeMedium()
{
    const QString medium = path(QStringLiteral("medium"));
    const QString build = QStringLiteral(VX_BUILD_DIR);
    for (const char *sub : {"/Server/Lib", "/Client/Lib"})
        QDir().mkpath(medium + QLatin1String(sub));
    const QList<std::pair<QString, QString>> links{
        {QStringLiteral(VX_VERANTIXSVC), medium + "/Server/VerantixSvc"},
        {QStringLiteral(VX_VERANTIXMGR), medium + "/Server/VerantixMgr"},
        {build + "/bin/VerantixCfg", medium + "/Server/VerantixCfg"},
        {build + "/bin/VerantixCfg", medium + "/Client/VerantixCfg"},
        {QStringLiteral(VX_VERANTIX), medium + "/Client/Verantix"},
    };
    for (const auto &[target, link] : links)
        ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
    for (const char *library : {"permgate.so", "permgate_ui.so"}) {
        ASSERT_TRUE(QFile::copy(build + "/bin/Lib/" + library, medium + "/Server/Lib/" + library));
        ASSERT_TRUE(QFile::copy(build + "/bin/Lib/" + library, medium + "/Client/Lib/" + library));
    }
    QDir().mkpath(medium + "/Client/Reports");
    for (const QString &report : QDir(build + "/medium/Client/Reports").entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(build + "/medium/Client/Reports/" + report, medium + "/Client/Reports/" + report));
    ASSERT_TRUE(QFile::copy(build + "/medium/Client/VerantixRepositories.dbx", medium + "/Client/VerantixRepositories.dbx"));
}

void ClientRoadInstallation::install(const QStringList &actions, const QString &appPath)
{
    run(QStringLiteral(VX_BUILD_DIR "/bin/Install"),
        QStringList{QStringLiteral("--medium"), path(QStringLiteral("medium")), QStringLiteral("--secrets"),
                    path(QStringLiteral("secrets")), QStringLiteral("--db-type"), QStringLiteral("6"),
                    QStringLiteral("--db-name"), repositoryFile(), QStringLiteral("--sec-db-type"), QStringLiteral("6"),
                    QStringLiteral("--sec-db-name"), securityFile(), QStringLiteral("--app-path"), appPath,
                    QStringLiteral("--poll-every"), QStringLiteral("1")}
            + actions);
}

void ClientRoadInstallation::registerCountryNames()
{
    auto repo = vx::DbConnection::openSqliteFile(repositoryFile());
    const qint64 dic = vx::setup::GetNextSequenceValue(*repo, QStringLiteral("SEQ_DicCode"));
    const QList<std::pair<QString, QString>> countries{
        {"GB", "United Kingdom"}, {"DE", "Germany"},     {"FR", "France"}, {"IT", "Italy"},    {"ES", "Spain"},
        {"NL", "Netherlands"},    {"PL", "Poland"},      {"SE", "Sweden"}, {"PT", "Portugal"}, {"IE", "Ireland"}};
    repo->inOwnTransaction([&] {
        vx::SqlStatement q(*repo);
        q.setSql(QStringLiteral("insert into Sys_Dic_Hdr (iDicCode, sName, sDesc) values (:code, 'COUNTRY_NAMES', "
                                "'Country names')"));
        q.setValue(u"code", dic);
        q.exec();
        q.setSql(QStringLiteral("insert into Sys_Dic_Det (iDicCode, sSrcValue, sDestValue) values (:code, :from, :to)"));
        for (const auto &[from, to] : countries) {
            q.setValue(u"code", dic);
            q.setValue(u"from", from);
            q.setValue(u"to", to);
            q.exec();
        }
    });
}

void ClientRoadInstallation::installRepositoryB()
{
    run(QStringLiteral(VX_BUILD_DIR "/bin/Install"),
        {QStringLiteral("--medium"), path(QStringLiteral("medium")), QStringLiteral("--secrets"),
         path(QStringLiteral("secrets")), QStringLiteral("--db-type"), QStringLiteral("6"), QStringLiteral("--db-name"),
         repositoryFileB(), QStringLiteral("--sec-db-type"), QStringLiteral("6"), QStringLiteral("--sec-db-name"),
         securityFileB(), QStringLiteral("--app-path"), serverFolder(), QStringLiteral("--create-repository")});
    ASSERT_TRUE(QFile::exists(repositoryFileB()) && QFile::exists(securityFileB())) << "repository B was not created";
    // Creating a repository points this machine's client at it: the client's settings are
    // rewritten for A, as an administrator does after creating a repository for elsewhere.
    install({QStringLiteral("--configure"), QStringLiteral("client")}, clientFolder());
}

void ClientRoadInstallation::startDaemons()
{
    for (auto *daemon : {&svc_, &mgr_}) {
        *daemon = std::make_unique<QProcess>();
        (*daemon)->setWorkingDirectory(serverFolder());
    }
    vxtest::startProgram(*svc_, serverFolder() + "/VerantixSvc", {kMachine}, root(), kMachine);
    vxtest::startProgram(*mgr_, serverFolder() + "/VerantixMgr", {kMachine}, root(), kMachine);
}

void ClientRoadInstallation::stopDaemons()
{
    for (auto *daemon : {&svc_, &mgr_}) {
        if (*daemon && (*daemon)->state() != QProcess::NotRunning)
            EXPECT_TRUE(vxtest::stopsOnSigterm(**daemon, 60000));
        daemon->reset();
    }
}

} // namespace e2eclient
