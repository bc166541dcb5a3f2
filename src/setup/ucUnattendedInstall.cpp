/*
 * Carries out the choices given as command-line options, one after another, and turns the outcome
 * into an exit status. Each choice builds its own TRepositorySetup through newSetup(), where
 * needed loads the stored settings of the client or server, and lays the options over them with
 * applyOptions(). It then checks the fields or the connection before it does its work. Results and
 * errors go to the reporter, and each function returns false to stop RunUnattended().
 */
#include "ucUnattendedInstall.h"

#include "common/ucSysConfig.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "ucInstallSteps.h"
#include "ucRegistration.h"
#include "ucSecuritySetup.h"
#include "ucSetConfigRules.h"

#include <QFileInfo>

namespace vx::setup {

namespace {

void print(FILE *to, const QString &text)
{
    // Text and line end are written in one piece and flushed at once, so a line is visible while a
    // long step is still to come and keeps its place among lines of the other stream.
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

QString configurationFolder(const TInstallOptions &o)
{
    return o.configPath.isEmpty() ? TSysConfig::GetFolderPath(35) + QStringLiteral("Verantix/Cfg") : o.configPath;
}

QString mediumFolder(const TInstallOptions &o)
{
    // Without a medium option the files are taken from the folder the program itself runs from.
    return o.medium.isEmpty() ? platform::executableFolder() : o.medium;
}

std::unique_ptr<TRepositorySetup> newSetup(TSetupMode mode, const TInstallOptions &o, TSetupReporter &reporter)
{
    // The configuration mode keeps the installation's configuration folder unless one is given.
    const QString configPath = mode == TSetupMode::Configuration ? o.configPath : configurationFolder(o);
    auto setup = std::make_unique<TRepositorySetup>(mode, reporter, mediumFolder(o), configPath,
                                                    ReadInitialConfigFileName());
    setup->sLibraryFolder = RightsLibraryFolder(mediumFolder(o));
    return setup;
}

// What the options give replaces what the component's settings loaded.
void applyOptions(TRepositorySetup &s, const TInstallOptions &o)
{
    // The database options go in first, so that a relative file name from the command line is made
    // absolute below along with the loaded ones.
    o.system.applyTo(s.fields.system);
    o.security.applyTo(s.fields.security);
    // As the windows do: a file named relative to this folder is compared and stored by its
    // full name, so that two spellings of one file are seen as one and other folders find it.
    MakeSqlitePathsAbsolute(s.fields);
    // The test asks whether the option was given, not what it says: an explicit "false" still
    // replaces the loaded value, and an absent option leaves it alone. The options below follow
    // the same rule.
    if (o.loginWithPassword)
        s.fields.bLoginWithPassword = *o.loginWithPassword;
    // The log folder follows the application folder: /opt/app gives /opt/app/Log, replacing a log
    // path that was loaded.
    if (o.appPath) {
        s.fields.sAppPath = *o.appPath;
        s.fields.sLogPath = *o.appPath + QStringLiteral("/Log");
    }
    if (o.pollEvery)
        s.fields.sPollEvery = *o.pollEvery;
    if (o.maxThreads)
        s.fields.sMaxThreads = *o.maxThreads;
    if (o.dbLog)
        s.fields.bDBLog = *o.dbLog;
    if (o.networkPath)
        s.fields.sNetworkPath = *o.networkPath;
    // Set in any case, unlike the options above: without the option the sample folders are
    // switched on, whatever was loaded.
    s.fields.bCreateSampleFolders = !o.noSampleFolders;
}

bool systemFieldsFilled(TRepositorySetup &s, TSetupReporter &reporter)
{
    // Checks the system database's fields alone; the security database's are not looked at here.
    if (const auto err = CheckDatabaseFields(s.fields.system)) {
        reporter.error(err->message);
        return false;
    }
    return true;
}

bool createRepository(const TInstallOptions &o, TSetupReporter &reporter)
{
    // No component is loaded here, so no stored client or server settings come in beneath the
    // options.
    auto s = newSetup(TSetupMode::RepositoryCreation, o, reporter);
    applyOptions(*s, o);
    s->sAdminPassword = o.adminPassword;
    s->bGenerateAdminPassword = o.generateAdminPassword;
    if (!systemFieldsFilled(*s, reporter))
        return false;
    return s->CreateRepository();
}

bool clientOrServer(TSetupMode mode, const TInstallOptions &o, TSetupReporter &reporter)
{
    const bool server = mode == TSetupMode::ServerInstall || mode == TSetupMode::ServerUpgrade;
    auto s = newSetup(mode, o, reporter);
    // Loading has to come before applyOptions(), or the stored settings would overwrite what the
    // command line gave. Component 1 is the server and 0 the client.
    s->LoadComponent(server ? 1 : 0);
    applyOptions(*s, o);
    if (!systemFieldsFilled(*s, reporter))
        return false;
    TServiceInstaller services(platform::verantixRoot());
    TInstallSteps steps(*s, services);
    steps.instances = o.instances;
    // Without the option the steps keep the group name they start with.
    if (!o.clientGroup.isEmpty())
        steps.clientGroup.setName(o.clientGroup);
    const bool ok = server ? steps.RunServerMode() : steps.RunClientMode();
    // The steps end silently without a connection (the window keeps its fields for another
    // try); here the reason is told. A refused medium was reported by the steps.
    if (!ok && !s->connection() && !s->errorMessage().isEmpty())
        reporter.error(s->errorMessage());
    return ok;
}

bool registerMachine(const TInstallOptions &o, TSetupReporter &reporter)
{
    // The server mode serves to read the server's settings; none of the install steps are run.
    auto s = newSetup(TSetupMode::ServerInstall, o, reporter);
    s->LoadComponent(1);
    applyOptions(*s, o);
    if (!systemFieldsFilled(*s, reporter))
        return false;
    if (!s->TestSystemConnection()) {
        reporter.error(s->errorMessage());
        return false;
    }
    try {
        // A name that is registered already counts as success, so the command can be repeated. An
        // error ends the loop, and the names after it are not tried.
        for (const QString &name : ServerNames(o.instances)) {
            const bool added = TRegistration(*s->connection(), name).RegisterProcessingServer(true);
            reporter.information(added ? name + QStringLiteral(" registered") : name + QStringLiteral(" is registered already"));
        }
        return true;
    } catch (const EVxError &e) {
        reporter.error(e.message());
        return false;
    }
}

bool addWebUser(const TInstallOptions &o, TSetupReporter &reporter)
{
    auto s = newSetup(TSetupMode::ServerInstall, o, reporter);
    s->LoadComponent(1);
    applyOptions(*s, o);
    // Only the security database is needed here, so the system fields are not checked and an
    // incomplete repository connection does not stop this choice.
    if (!s->TestSecurityConnection()) {
        if (!s->errorMessage().isEmpty())
            reporter.error(s->errorMessage());
        return false;
    }
    try {
        client::TSecurity security(s->sLibraryFolder);
        const TDatabaseFields &f = s->fields.security;
        // Any result but 1 is a failure. Thrown as EVxError, it reaches the handler below and gets
        // the same introduction as an error from the grant.
        if (security.init_install(f.sDatabase, f.sDBServer, f.sUserName, f.sPassword, f.iDBType) != 1)
            throw EVxError(QStringLiteral("The rights library could not open the security database"));
        TSecuritySetup(security).GrantWebServiceLogon(o.webUser, o.webUserPassword, QStringLiteral("Web service user"));
        security.closedb();
        reporter.information(o.webUser + QStringLiteral(" may log on to the web service"));
        return true;
    } catch (const EVxError &e) {
        reporter.error(QStringLiteral("Adding the web service user: ") + e.message());
        return false;
    }
}

bool configure(const TInstallOptions &o, TSetupReporter &reporter)
{
    auto s = newSetup(TSetupMode::Configuration, o, reporter);
    // The component is dereferenced without a test because RunUnattended() calls this only when it
    // was given. Here a component that cannot be loaded ends the choice, whereas the install
    // choices go on with the options.
    if (!s->LoadComponent(*o.configureComponent))
        return false;
    applyOptions(*s, o);
    if (!systemFieldsFilled(*s, reporter))
        return false;
    return s->Configure();
}

} // namespace

void TConsoleReporter::error(const QString &text)
{
    print(stderr, QStringLiteral("Error: ") + text);
}

void TConsoleReporter::information(const QString &text)
{
    print(stdout, text);
}

void TConsoleReporter::message(const QString &text, const QString &caption)
{
    print(stderr, caption + QStringLiteral(": ") + text);
}

int RunUnattended(const TInstallOptions &o, TSetupReporter &reporter)
{
    try {
        // The order matters, since the later choices work with the repository the first one
        // creates. Each condition tests the option before it runs the work, and a failure returns
        // at once: if the repository cannot be created, a server installation asked for in the
        // same call is not begun.
        if (o.createRepository && !createRepository(o, reporter))
            return 1;
        if (o.installClient && !clientOrServer(TSetupMode::ClientInstall, o, reporter))
            return 1;
        if (o.upgradeClient && !clientOrServer(TSetupMode::ClientUpgrade, o, reporter))
            return 1;
        if (o.installServer && !clientOrServer(TSetupMode::ServerInstall, o, reporter))
            return 1;
        if (o.upgradeServer && !clientOrServer(TSetupMode::ServerUpgrade, o, reporter))
            return 1;
        if (o.registerMachine && !registerMachine(o, reporter))
            return 1;
        if (!o.webUser.isEmpty() && !addWebUser(o, reporter))
            return 1;
        if (o.configureComponent && !configure(o, reporter))
            return 1;
        // Also reached when no choice was given at all.
        return 0;
    } catch (const EVxError &e) {
        // Catches what a choice without a handler of its own throws, such as an error while
        // settings load, so that it is reported like the rest and gives the same status.
        reporter.error(e.message());
        return 1;
    }
}

} // namespace vx::setup
