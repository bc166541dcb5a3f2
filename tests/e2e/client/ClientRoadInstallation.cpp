/*
 * Sets up a complete installation for the road tests by running the real installer against a
 * folder tree, with SQLite files or PostgreSQL databases behind it. An install method first
 * prepares the root, the databases, the secrets file and the medium, because the installer's
 * command line names them all; the later steps then work on the repository it made. The kind
 * chosen for the object decides which databases are named, opened and handed to the client.
 * Repository B and the daemons build on a finished installation of A. The destructor stops the
 * daemons before it drops the databases.
 */
#include "ClientRoadInstallation.h"

#include "common/vxSqlStatement.h"
#include "setup/ucRegistration.h"
#include "DemoTemplates.h"
#include "TestServers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace e2eclient {

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// The output of a program that must succeed; its output is the failure's text otherwise.
QString run(const QString &program, const QStringList &arguments)
{
    // The channels stay separate because callers keep the returned text as data: a warning on
    // standard error must not end up in it. Both streams still appear in the failure message.
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, arguments);
    // The limit is 300000 ms, five minutes. A program that never started skips the second wait.
    // The check below is an EXPECT, so a failed run marks the test as failed but still returns
    // whatever was printed, and the caller goes on.
    const bool finished = p.waitForStarted() && p.waitForFinished(300000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << program.toStdString() << " " << arguments.join(' ').toStdString() << "\n"
        << out.toStdString() << err.toStdString();
    return out.trimmed();
}

// Sixteen letters are drawn between a fixed head and tail, which gives 5 + 16 + 2 = 23 characters.
// bounded(26) yields 0 to 25, hence 'a' to 'z'; the fixed parts guarantee a capital, a digit and
// punctuation whatever is drawn.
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
    // These variables are set on this process, and run() starts its programs without an
    // environment of their own, so the installer inherits both. They must be in place before the
    // first install.
    qputenv("VERANTIX_ROOT", root().toUtf8());
    qputenv("VERANTIX_MACHINE_NAME", kMachine.toUtf8());
    QDir().mkpath(dataFolder());
    adminPassword_ = randomPassword();
    if (kind_ == RepositoryKind::PostgreSQL) {
        // With process id 4711 the names become vxroad_a_4711 and vxroad_a_sec_4711. They are set
        // before the databases are created, since install() reads the same members for its
        // arguments.
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        pgRepository_ = QStringLiteral("vxroad_a_") + suffix;
        pgSecurity_ = QStringLiteral("vxroad_a_sec_") + suffix;
        if (!createPgDatabases({pgRepository_, pgSecurity_}))
            return;
    }
    // This comes after the databases, because for PostgreSQL the secrets file needs the server's
    // password, which createPgDatabases fetches.
    writeSecrets();
    writeMedium();
    install({QStringLiteral("--create-repository")}, serverFolder());
    install({QStringLiteral("--install-server"), QStringLiteral("--register")}, serverFolder());
    install({QStringLiteral("--install-client")}, clientFolder());
    ASSERT_TRUE(QFile::exists(serverFolder() + "/VerantixSvc")) << "the installer left no server programs";
    ASSERT_TRUE(QFile::exists(clientFolder() + "/Lib/permgate_ui.so")) << "the installer left no client";

    // The updates match rows by machine name, so this has to follow the server's registration;
    // without those rows they would change nothing.
    pollEverySecond();

    // The warehouse: an empty SQLite file, which the destination connection opens (it never
    // creates a database file).
    {
        QFile warehouse(warehouseFile());
        ASSERT_TRUE(warehouse.open(QIODevice::WriteOnly));
    }
    // The script writes 700 rows to customers.csv, and what it prints is kept for later comparison
    // with what the road delivers.
    expected_ = run(kPython, {QStringLiteral(VX_SOURCE_DIR "/scripts/demo/make_customers.py"), QStringLiteral("--rows"),
                              QStringLiteral("700"), QStringLiteral("--out"), dataFolder() + "/customers.csv"});
}

// Installs only the client, for a group of people, over PostgreSQL databases made for it. The
// repository is created with the client's folder as application path, and no server programs or
// daemon settings are touched.
void ClientRoadInstallation::installClientForPeople(const QString &group)
{
    ASSERT_EQ(kind_, RepositoryKind::PostgreSQL);
    qputenv("VERANTIX_ROOT", root().toUtf8());
    qputenv("VERANTIX_MACHINE_NAME", kMachine.toUtf8());
    // Mode 0755 lets other accounts pass through the test folder to the client below it.
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                      | QFile::ExeOther));
    adminPassword_ = randomPassword();
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    pgRepository_ = QStringLiteral("vxpeople_a_") + suffix;
    pgSecurity_ = QStringLiteral("vxpeople_a_sec_") + suffix;
    if (!createPgDatabases({pgRepository_, pgSecurity_}))
        return;
    writeSecrets();
    writeMedium();
    // The installer inherits this mask, so what it creates without setting a mode is for the owner
    // alone: 0666 becomes 0600 and 0777 becomes 0700. Access for the group must therefore come
    // from modes the installer sets itself. The mask belongs to the whole process, so the old one
    // is put back afterwards.
    const mode_t umaskBefore = ::umask(077);
    install({QStringLiteral("--create-repository")}, clientFolder());
    install({QStringLiteral("--install-client"), QStringLiteral("--client-group"), group}, clientFolder());
    ::umask(umaskBefore);
}

// Installs server and client on one machine over SQLite files, for a group of people. `asRoot` is
// called twice, after the server's install and after the client's, and each time receives the
// output of the install just done, because install() replaces that text on every call. Both calls
// run under the narrowed umask.
void ClientRoadInstallation::installMachineForPeople(const QString &group,
                                                    const std::function<void(const QString &)> &asRoot)
{
    ASSERT_EQ(kind_, RepositoryKind::SQLite);
    qputenv("VERANTIX_ROOT", root().toUtf8());
    qputenv("VERANTIX_MACHINE_NAME", kMachine.toUtf8());
    // The folders above the root let everyone through, as "/" does.
    for (const QString &folder : {dir_.path(), root()})
        ASSERT_TRUE(QDir().mkpath(folder) && QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner
                                                                     | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                                                     | QFile::ReadOther | QFile::ExeOther));
    databaseFolder_ = root() + QStringLiteral("/var/lib/verantix");
    adminPassword_ = randomPassword();
    writeSecrets();
    writeMedium();
    const mode_t umaskBefore = ::umask(077);
    install({QStringLiteral("--create-repository")}, serverFolder());
    install({QStringLiteral("--install-server"), QStringLiteral("--register")}, serverFolder());
    asRoot(installOutput_);
    install({QStringLiteral("--install-client"), QStringLiteral("--client-group"), group}, clientFolder());
    asRoot(installOutput_);
    ::umask(umaskBefore);
    pollEverySecond();
}

// Makes a source file of 300 customers, stores the demo template over it and returns the
// template's name. The status is put to 'Edit' after loading, so the template is left unfinished
// for the person to complete. An exception is recorded as a failure and the name is still
// returned: a function with a result cannot use gtest's ASSERT macros.
QString ClientRoadInstallation::storeTemplateToFinalise(const QString &account, const QString &group)
{
    QDir().mkpath(dataFolder());
    expected_ = run(kPython, {QStringLiteral(VX_SOURCE_DIR "/scripts/demo/make_customers.py"), QStringLiteral("--rows"),
                              QStringLiteral("300"), QStringLiteral("--out"), dataFolder() + "/customers.csv"});
    // The warehouse in a folder of its own, which the services may write.
    const QString warehouseFolder = path(QStringLiteral("warehouse"));
    QDir().mkpath(warehouseFolder);
    vx::demo::TemplateSpec spec = vx::demo::DemoTemplate();
    spec.name = QStringLiteral("People's customers");
    try {
        auto repo = openRepository();
        const qint64 code = vx::demo::LoadTemplate(*repo, spec, kMachine, dataFolder(),
                                                         {warehouseFolder + QStringLiteral("/warehouse.db"), QString()});
        repo->exec(QStringLiteral("update IMP_MAIN set sStatus = 'Edit' where iMainCode = %1").arg(code));
    } catch (const std::exception &e) {
        ADD_FAILURE() << "storing the template: " << e.what();
    }
    // The data folder is read by everyone's programs; the warehouse is written by the services
    // and opened by the client's people, as the site shares it.
    run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rX"), dataFolder()});
    // Ownership goes to the services' account and the people's group. Mode 2770 shuts out
    // everybody else, and its set-group bit makes new files take the folder's group. The folder
    // itself must be writable, not just the database, because SQLite creates its journal files
    // beside it.
    run(QStringLiteral("chown"), {QStringLiteral("-R"), account + ":" + group, warehouseFolder});
    run(QStringLiteral("chmod"), {QStringLiteral("2770"), warehouseFolder});
    run(QStringLiteral("chmod"), {QStringLiteral("660"), warehouseFolder + QStringLiteral("/warehouse.db")});
    return spec.name;
}

// The web service on a free loopback port, and the shortest polls, so that a submitted job
// starts soon.
void ClientRoadInstallation::pollEverySecond()
{
    auto repo = openRepository();
    // Both updates go through in one transaction. The statement object is used again, so the
    // machine name has to be bound anew after the second setSql.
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
}

ClientRoadInstallation::~ClientRoadInstallation()
{
    // The daemons go first, so that they can end in order on SIGTERM while their databases still
    // exist; the forced drop would cut their connections.
    stopDaemons();
    dropPgDatabases();
}

std::unique_ptr<vx::DbConnection> ClientRoadInstallation::openRepository() const
{
    // Type 5 goes with PostgreSQL and 6 with SQLite here, in the environments and in the
    // installer's arguments alike; the three places have to agree.
    if (kind_ == RepositoryKind::PostgreSQL)
        return std::make_unique<vx::DbConnection>(5, pgConnectString(pgRepository_));
    return vx::DbConnection::openSqliteFile(repositoryFile());
}

// Usable once installRepositoryB has run, which names the PostgreSQL database or creates the
// SQLite file. The file is opened as an existing one only, so a missing B shows up as an error and
// not as an empty database.
std::unique_ptr<vx::DbConnection> ClientRoadInstallation::openRepositoryB() const
{
    if (kind_ == RepositoryKind::PostgreSQL)
        return std::make_unique<vx::DbConnection>(5, pgConnectString(pgRepositoryB_));
    return vx::DbConnection::openSqliteFile(repositoryFileB(), vx::SqliteOpenMode::ExistingOnly);
}

// The connection as fields: type, server, database, user, password. With SQLite the file's path
// stands in the database field and the server, user and password stay empty.
ClientRoadInstallation::Environment ClientRoadInstallation::environmentA() const
{
    if (kind_ == RepositoryKind::PostgreSQL)
        return {5, pg_.host + ":" + QString::number(pg_.port), pgRepository_, pg_.user, pg_.password};
    return {6, QString(), repositoryFile(), QString(), QString()};
}

ClientRoadInstallation::Environment ClientRoadInstallation::environmentB() const
{
    if (kind_ == RepositoryKind::PostgreSQL)
        return {5, pg_.host + ":" + QString::number(pg_.port), pgRepositoryB_, pg_.user, pg_.password};
    return {6, QString(), repositoryFileB(), QString(), QString()};
}

QStringList ClientRoadInstallation::repositoryArguments() const
{
    if (kind_ != RepositoryKind::PostgreSQL)
        return {QStringLiteral("--repository"), repositoryFile()};
    // The connection text holds a password, so the client gets the name of a file and not the text
    // itself, which would show in the process list. The permissions are narrowed before anything
    // is written, and each call writes the file afresh.
    const QString file = path(QStringLiteral("repository_pg.conn"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(pgConnectString(pgRepository_).toUtf8()) < 0)
        ADD_FAILURE() << "cannot write " << file.toStdString();
    return {QStringLiteral("--repository-pg"), file};
}

QString ClientRoadInstallation::pgConnectString(const QString &database) const
{
    // The five values are filled in by one arg() call, in a single pass. Chained calls would
    // search the text already inserted, and a password containing "%1" would be altered.
    return QStringLiteral("Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
        .arg(pg_.host, QString::number(pg_.port), database, pg_.user, pg_.password);
}

// The installer creates no databases: the road makes empty ones on the test server, named
// after this process so that roads running side by side keep apart.
bool ClientRoadInstallation::createPgDatabases(const QStringList &names)
{
    // Port 0 means the test server has not been asked for yet; its details are then kept and serve
    // repository B as well.
    try {
        if (pg_.port == 0)
            pg_ = vxtest::pgServer();
        vx::DbConnection admin(5, pgConnectString(pg_.database));
        for (const QString &name : names) {
            // The drop clears away leftovers of an earlier process that had the same id. The names
            // stand unquoted, so they must be plain lower-case identifiers: PostgreSQL would fold
            // capitals, and the connection text would then name another database. Each name is
            // noted right after its creation, so that if the second one fails the first is still
            // dropped.
            admin.exec("drop database if exists " + name + " with (force)");
            admin.exec("create database " + name);
            pgMade_ << name;
        }
        return true;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "the PostgreSQL test server: " << e.what();
        return false;
    }
}

void ClientRoadInstallation::dropPgDatabases()
{
    // With SQLite, or after an earlier drop, the list is empty and no connection is made. It is
    // cleared even when dropping fails, so the attempt is not repeated.
    if (pgMade_.isEmpty())
        return;
    try {
        vx::DbConnection admin(5, pgConnectString(pg_.database));
        for (const QString &name : pgMade_)
            admin.exec("drop database if exists " + name + " with (force)");
    } catch (const std::exception &e) {
        ADD_FAILURE() << "dropping the road's databases: " << e.what();
    }
    pgMade_.clear();
}

QString ClientRoadInstallation::serverFolder() const { return root() + QStringLiteral("/opt/Quorvale/Verantix/Server"); }
QString ClientRoadInstallation::clientFolder() const { return root() + QStringLiteral("/opt/Quorvale/Verantix/Client"); }

void ClientRoadInstallation::writeSecrets()
{
    QFile secrets(path(QStringLiteral("secrets")));
    ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
    // The file is limited to its owner before the passwords go in. PostgreSQL needs two more
    // entries, with the same value, because the repository and the security database share one
    // server user. Closing the file on return puts the text on disk before the installer reads it.
    secrets.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    secrets.write("admin-password=" + adminPassword_.toUtf8() + "\n");
    if (kind_ == RepositoryKind::PostgreSQL)
        secrets.write("db-password=" + pg_.password.toUtf8() + "\nsec-password=" + pg_.password.toUtf8() + "\n");
}

// Lays out an installation medium from the build: the programs as symbolic links, the libraries,
// reports and repository list as copies. Neither QFile::link nor QFile::copy replaces an existing
// file, so this works once per test folder.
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

// Runs the installer for `actions` on repository A, whose databases are named on every call. The
// output replaces that of the previous install, so a caller who needs it must use it before the
// next one.
void ClientRoadInstallation::install(const QStringList &actions, const QString &appPath)
{
    const QStringList databases = kind_ == RepositoryKind::PostgreSQL
                                      ? databaseArguments(pgRepository_, pgSecurity_)
                                      : databaseArguments(repositoryFile(), securityFile());
    installOutput_ = run(QStringLiteral(VX_BUILD_DIR "/bin/Install"),
        QStringList{QStringLiteral("--medium"), path(QStringLiteral("medium")), QStringLiteral("--secrets"),
                    path(QStringLiteral("secrets")), QStringLiteral("--app-path"), appPath,
                    QStringLiteral("--poll-every"), QStringLiteral("1")}
            + databases + actions);
}

// Creates a second repository with the medium and secrets left by the first installation, which
// must therefore have been done; B gets the same administrator password.
void ClientRoadInstallation::installRepositoryB()
{
    QStringList databases;
    if (kind_ == RepositoryKind::PostgreSQL) {
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        pgRepositoryB_ = QStringLiteral("vxroad_b_") + suffix;
        pgSecurityB_ = QStringLiteral("vxroad_b_sec_") + suffix;
        if (!createPgDatabases({pgRepositoryB_, pgSecurityB_}))
            return;
        databases = databaseArguments(pgRepositoryB_, pgSecurityB_);
    } else {
        databases = databaseArguments(repositoryFileB(), securityFileB());
    }
    // The installer is started directly because install() would name A's databases.
    run(QStringLiteral(VX_BUILD_DIR "/bin/Install"),
        QStringList{QStringLiteral("--medium"), path(QStringLiteral("medium")), QStringLiteral("--secrets"),
                    path(QStringLiteral("secrets")), QStringLiteral("--app-path"), serverFolder(),
                    QStringLiteral("--create-repository")}
            + databases);
    if (kind_ == RepositoryKind::SQLite)
        ASSERT_TRUE(QFile::exists(repositoryFileB()) && QFile::exists(securityFileB())) << "repository B was not created";
    // B has been in use: its counters are ahead of A's, so that a template carried over gets
    // codes of B's own that differ from those it had in A.
    try {
        auto b = openRepositoryB();
        // Five counters are each drawn 50 times, 250 draws in one transaction, so B's counters
        // move ahead together or not at all.
        b->inOwnTransaction([&] {
            for (const char *counter : {"SEQ_ImpMainCode", "SEQ_ImpCfgCode", "SEQ_ImpTblCode", "SEQ_ImpFldCode",
                                        "SEQ_ImpRulCode"})
                for (int i = 0; i < 50; ++i)
                    vx::setup::GetNextSequenceValue(*b, QString::fromLatin1(counter));
        });
    } catch (const std::exception &e) {
        ADD_FAILURE() << "repository B's counters: " << e.what();
    }
    // Creating a repository points this machine's client at it: the client's settings are
    // rewritten for A, as an administrator does after creating a repository for elsewhere.
    install({QStringLiteral("--configure"), QStringLiteral("client")}, clientFolder());
}

void ClientRoadInstallation::startDaemons(const QString &account)
{
    // Both objects are made before the second loop, since its list takes their raw pointers when
    // it is built. Replacing a QProcess that still runs kills its program, so stopDaemons must
    // come before a second start.
    for (auto *daemon : {&svc_, &mgr_}) {
        *daemon = std::make_unique<QProcess>();
        (*daemon)->setWorkingDirectory(serverFolder());
    }
    for (const auto &[daemon, program] : {std::pair{svc_.get(), QStringLiteral("/VerantixSvc")},
                                          std::pair{mgr_.get(), QStringLiteral("/VerantixMgr")}}) {
        // Without an account the daemons run as the test's own user. Otherwise setpriv switches
        // user and group, which needs root and a group named like the account, and then replaces
        // itself with the daemon, so a signal to the QProcess's id reaches the daemon itself.
        if (account.isEmpty())
            vxtest::startProgram(*daemon, serverFolder() + program, {kMachine}, root(), kMachine);
        else
            vxtest::startProgram(*daemon, QStringLiteral("setpriv"),
                                 {"--reuid=" + account, "--regid=" + account, QStringLiteral("--init-groups"),
                                  QStringLiteral("--"), serverFolder() + program, kMachine},
                                 root(), kMachine);
    }
}

void ClientRoadInstallation::stopDaemons()
{
    for (auto *daemon : {&svc_, &mgr_}) {
        // Daemons never started are null and are passed over, as are those that have ended. Both
        // pointers are reset, so the destructor may call this again after an explicit stop.
        if (*daemon && (*daemon)->state() != QProcess::NotRunning)
            EXPECT_TRUE(vxtest::stopsOnSigterm(**daemon, 60000));
        daemon->reset();
    }
}

// The installer's options naming a repository and its security database: two SQLite files,
// or two databases on the PostgreSQL test server.
QStringList ClientRoadInstallation::databaseArguments(const QString &repository, const QString &security) const
{
    // No password appears among these options; the installer gets it from the secrets file. The
    // repository and its security database are described separately, though here they share type,
    // server and user.
    if (kind_ != RepositoryKind::PostgreSQL)
        return {QStringLiteral("--db-type"), QStringLiteral("6"), QStringLiteral("--db-name"), repository,
                QStringLiteral("--sec-db-type"), QStringLiteral("6"), QStringLiteral("--sec-db-name"), security};
    const QString server = pg_.host + ":" + QString::number(pg_.port);
    return {QStringLiteral("--db-type"),     QStringLiteral("5"), QStringLiteral("--db-server"),     server,
            QStringLiteral("--db-name"),     repository,          QStringLiteral("--db-user"),       pg_.user,
            QStringLiteral("--sec-db-type"), QStringLiteral("5"), QStringLiteral("--sec-db-server"), server,
            QStringLiteral("--sec-db-name"), security,            QStringLiteral("--sec-db-user"),   pg_.user};
}

} // namespace e2eclient
