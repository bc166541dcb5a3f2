#include "ucInstallSteps.h"
#include "client/common/ucVisualLib.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "platform/vxSecretBox.h"
#include "ucRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vx::setup {

namespace {

QString localFolder(const QString &path)
{
    QString p = platform::toLocalPath(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// The progress captions of an installation and of an upgrade.
struct Captions {
    QString folder, files, menu, shortcut, service;
};
Captions captionsFor(bool upgrade)
{
    if (upgrade)
        return {QStringLiteral("Upgrade Folder: "), QStringLiteral("Upgrade files: "),
                QStringLiteral("Upgrade Start Menu: "), QStringLiteral("Upgrade Shortcut: "),
                QStringLiteral("Upgrade Service :")};
    return {QStringLiteral("Create Folder :"), QStringLiteral("Copy files to :"), QStringLiteral("Create Start Menu: "),
            QStringLiteral("Create Shortcut: "), QStringLiteral("Create Service :")};
}

// The sample tree's folders, in the order they are made and filled.
const char *const kSampleTree[] = {
    "/Samples",
    "/Samples/Source",
    "/Samples/Source/Comma_Delimited",
    "/Samples/Source/Fixed_length",
    "/Samples/Source/Inbound_Plug_in",
    "/Samples/Source/Outbound_Plug_in",
    "/Samples/Source/Tab_Delimited",
    "/Samples/Source/XML_ADO_RecordSet",
    "/Samples/Source/XML_RecordSet",
    "/Samples/Destination",
    "/Samples/Destination/Text_Files",
    "/Samples/Destination/XML_ADO_RecordSet",
    "/Samples/Destination/XML_RecordSet",
    "/Template_Plug_Ins",
};

// A desktop entry's Exec value: the program quoted, with the reserved characters escaped.
QString desktopExec(const QString &program)
{
    QString v;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            v += QLatin1Char('\\');
        v += c;
    }
    return QLatin1Char('"') + v.replace(QLatin1Char('%'), QLatin1String("%%")) + QLatin1Char('"');
}

// The commands that let the group share a database's folder that holds other files: the files
// SQLite makes in it (-wal, -shm, -journal) must take the group whichever side makes them, or
// the other side is shut out of them.
QString sharedFolderAdvice(const QStringList &folders, const QString &group)
{
    return QStringLiteral("  chgrp ") + ShellWord(group) + QLatin1Char(' ') + ShellWords(folders)
        + QStringLiteral("\n  chmod 2770 ") + ShellWords(folders);
}

} // namespace

const TSampleFolder kSampleFolders[10] = {
    {"Src Comma Delimited ", "/Samples/Source/Comma_Delimited", "Sample Source comma delimited files"},
    {"Src Fixed length ", "/Samples/Source/Fixed_length", "Sample Source fixed length files format"},
    {"Src Tab Delimited ", "/Samples/Source/Tab_Delimited", "Sample Source TAB delimited files format"},
    {"Src XML ADO RS ", "/Samples/Source/XML_ADO_RecordSet", "Sample Source XML ADO record set files format"},
    {"Src XML RS ", "/Samples/Source/XML_RecordSet", "Sample Source XML record set files format"},
    {"Src Plug-in ", "/Samples/Source/Inbound_Plug_in",
     "Sample Source Plug-in Dll,Demo reads csv files as the data source"},
    {"Dest Plug-in ", "/Samples/Source/Outbound_Plug_in",
     "Sample Destination Plug-in Dll,Demo wrirts csv files as the data destination"},
    {"Dest Text Files ", "/Samples/Destination/Text_Files", "Sample Destination folder for text files"},
    {"Dest XML ADO RS ", "/Samples/Destination/XML_ADO_RecordSet", "Sample Destination XML ADO record set files format"},
    {"Dest XML RS ", "/Samples/Destination/XML_RecordSet", "Sample Destination XML record set files format"},
};

const QStringList TInstallSteps::kPluginSampleLanguages = {QStringLiteral("C"), QStringLiteral("CPP")};

QString UtilitiesFolder(const QString &appPath)
{
    const QString p = localFolder(appPath);
    const qsizetype at = p.lastIndexOf(QLatin1Char('/'));
    if (at < 0)
        return QStringLiteral("Utils");
    return p.left(at + 1) + QStringLiteral("Utils");
}

QStringList ServerNames(const QStringList &instances)
{
    QStringList names{TRegistration::GetMachineName()};
    for (const QString &instance : instances) {
        if (!TServiceInstaller::IsInstanceName(instance))
            throw EVxError(QStringLiteral("Invalid instance name: %1").arg(instance));
        names << instance.toUpper();
    }
    return names;
}

TInstallSteps::TInstallSteps(TRepositorySetup &setup, TServiceInstaller &services)
    : account(platform::verantixRoot()), clientGroup(platform::verantixRoot()), setup_(setup), services_(services), rep_(setup.reporter())
{
}

void TInstallSteps::label(const QString &text)
{
    rep_.object(text);
    rep_.pauseStep(1);
}

void TInstallSteps::labelledFolder(const QString &folder)
{
    label(folder);
    makeFolder(folder);
}

void TInstallSteps::makeFolder(const QString &folder)
{
    // Each folder made here, and each made on the way to it, lets everyone through whatever the
    // umask of the installer, as a package's folders do: the services' account and the client's
    // people pass them. Folders there before keep their modes.
    const QString path = localFolder(folder);
    QStringList missing;
    for (QString f = path; !f.isEmpty() && f != QStringLiteral("/") && !QFileInfo(f).isDir(); f = QFileInfo(f).path())
        missing.prepend(f);
    for (const QString &f : missing) {
        const QByteArray name = QFile::encodeName(f);
        if (::mkdir(name.constData(), 0755) == 0) {
            if (::chmod(name.constData(), 0755) != 0)
                throw EInOutError(QStringLiteral("Cannot make the folder %1 passable: %2")
                                      .arg(f, QString::fromLocal8Bit(std::strerror(errno))));
        } else if (errno != EEXIST || !QFileInfo(f).isDir()) {
            throw EInOutError(QStringLiteral("Cannot create the folder %1").arg(folder));
        }
    }
    laidOutFolders_ << path;
}

QString TInstallSteps::startMenuFolder() const
{
    return platform::verantixRoot() + QStringLiteral("/usr/share/applications/Quorvale Verantix");
}

void TInstallSteps::createShortcut(const QString &name, const QString &program)
{
    // A desktop entry stands for the shell link; failing to save one does not stop the step.
    QSaveFile f(startMenuFolder() + QLatin1Char('/') + name + QStringLiteral(".desktop"));
    if (!f.open(QIODevice::WriteOnly))
        return;
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + name + QStringLiteral("\nExec=")
        + desktopExec(program) + QStringLiteral("\nPath=") + QFileInfo(program).absolutePath()
        + QStringLiteral("\nTerminal=false\n");
    f.write(text.toUtf8());
    if (f.commit())
        laidOutFiles_ << f.fileName();
}

void TInstallSteps::CopyFiles(const QString &sourceFolder, const QString &mask, const QString &targetFolder,
                              bool keepExisting)
{
    const QString source = localFolder(sourceFolder), target = localFolder(targetFolder);
    const QDir dir(source);
    if (!dir.exists()) {
        reportMissingFolder(source);
        return;
    }
    // The client's file-list rule: "*" and "?" only, case ignored, "*.*" every file.
    const QStringList names = client::MatchingFileNames(source, mask);
    for (const QString &name : names) {
        const QString to = target + QLatin1Char('/') + name;
        laidOutFiles_ << to;
        if (keepExisting && QFileInfo::exists(to))
            continue;
        QFile::remove(to);
        if (!QFile::copy(dir.filePath(name), to))
            throw EInOutError(QStringLiteral("Cannot copy %1 to %2").arg(dir.filePath(name), target));
    }
}

void TInstallSteps::reportMissingFolder(const QString &folder)
{
    // A medium without the sample tree would otherwise name each of its folders, twice: the
    // highest missing folder stands for the ones below it, and each is named once.
    QString missing = folder;
    for (QString parent = QFileInfo(missing).path(); parent != missing && !QFileInfo(parent).isDir();
         parent = QFileInfo(missing).path())
        missing = parent;
    if (reportedMissing_.contains(missing))
        return;
    reportedMissing_.insert(missing);
    rep_.message(QStringLiteral("Directory not found: ") + missing, QStringLiteral("Get File Name"));
}

QStringList TInstallSteps::MediumFiles(const TSysConfig &config, bool server)
{
    // What the installed programs cannot start or log on without: the programs, the configuration
    // program the start menu points at, the rights library and, for the client's log-on window,
    // the library of its windows.
    if (server)
        return {config.sServerExeName, config.sMagangerExeName, config.sConfigExeName, QStringLiteral("Lib/permgate.so")};
    return {config.sClientExeName, config.sConfigExeName, QStringLiteral("Lib/permgate.so"),
            QStringLiteral("Lib/permgate_ui.so")};
}

bool TInstallSteps::checkMedium(bool server)
{
    const TSysConfig *config = setup_.config();
    if (!config)
        return true; // the steps report the missing component
    const QString folder = localFolder(setup_.exePath() + (server ? QStringLiteral("Server") : QStringLiteral("Client")));
    QStringList missing;
    for (const QString &file : MediumFiles(*config, server))
        if (!QFileInfo(folder + QLatin1Char('/') + file).isFile())
            missing << file;
    if (missing.isEmpty())
        return true;
    const QString what = QFileInfo(localFolder(setup_.exePath())).isDir()
        ? QStringLiteral("%1 holds no %2").arg(folder, missing.join(QStringLiteral(", ")))
        : QStringLiteral("%1 does not exist").arg(localFolder(setup_.exePath()));
    rep_.error(QStringLiteral("Checking the setup medium: ") + what
               + QStringLiteral(". Nothing was installed. Check --medium: it names the folder that holds Server/ "
                                "(VerantixSvc, VerantixMgr, VerantixCfg, Lib/permgate.so) and Client/ (Verantix, "
                                "VerantixCfg, Lib/permgate.so, Lib/permgate_ui.so); without it, the folder of the "
                                "Install program."));
    return false;
}

bool TInstallSteps::CopySampleTree(const QString &source, const QString &target)
{
    for (const char *sub : kSampleTree)
        makeFolder(target + QLatin1String(sub));
    for (const char *sub : kSampleTree) {
        label(target + QLatin1String(sub));
        CopyFiles(source + QLatin1String(sub), QStringLiteral("*.*"), target + QLatin1String(sub));
    }
    return true;
}

void TInstallSteps::WriteSampleFolders(const QString &appFolder)
{
    DbConnection *db = setup_.connection();
    if (!db)
        throw EVxError(QStringLiteral("No repository connection"));
    const QString machine = TRegistration::GetMachineName();
    const QString app = localFolder(appFolder);
    QString network = setup_.fields.sNetworkPath;
    while (network.endsWith(QLatin1Char('/')) || network.endsWith(QLatin1Char('\\')))
        network.chop(1);
    db->inOwnTransaction([&] {
        for (const TSampleFolder &f : kSampleFolders) {
            const QString name = (QLatin1String(f.namePrefix) + machine).left(30);
            // Installing again keeps the folders recorded before: the machine's rows stay as
            // they are (a person may have changed them) and only missing ones are added.
            SqlStatement exists(*db);
            exists.setSql(QStringLiteral("select count(*) from Sys_Dir where sDirName = :sDirName"));
            exists.setValue(u"sDirName", name);
            exists.exec();
            if (exists.next() && exists.value(0).toInt() > 0)
                continue;
            SqlStatement q(*db);
            q.setSql(QStringLiteral("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr, sDescription) "
                                    "values (:iDirCode, :sDirName, :sPath, :sClientPath, :sProcSvr, :sDescription)"));
            const QString path = app + QLatin1String(f.subPath);
            q.setValue(u"iDirCode", GetNextSequenceValue(*db, QStringLiteral("SEQ_DirCode")));
            q.setValue(u"sDirName", name);
            q.setValue(u"sPath", path);
            q.setValue(u"sClientPath", network.isEmpty() ? path : network + QLatin1String(f.subPath));
            q.setValue(u"sProcSvr", machine);
            q.setValue(u"sDescription", QLatin1String(f.description));
            q.exec();
        }
    });
}

bool TInstallSteps::commonStart()
{
    rep_.caption(QString());
    rep_.object(QStringLiteral("Connecting to the database ..."));
    if (!setup_.TestSystemConnection()) {
        rep_.closeProgress();
        return false;
    }
    return true;
}

bool TInstallSteps::clientSteps(bool upgrade)
{
    if (!checkMedium(false) || !commonStart())
        return false;
    TSysConfig *config = setup_.config();
    try {
        if (!config)
            throw EVxError(QStringLiteral("No system component chosen"));
        SqlStatement probe(*setup_.connection());
        probe.setSql(QStringLiteral("select * from Sys_Proc_Svr"));
        probe.exec();
    } catch (const std::exception &e) {
        rep_.error(ErrorText(e) + QStringLiteral(", System tables must be created !"));
        rep_.closeProgress();
        return false;
    }
    const Captions cap = captionsFor(upgrade);
    try {
        const QString app = localFolder(setup_.fields.sAppPath);
        const QString utils = UtilitiesFolder(app);
        const QString medium = setup_.exePath() + QStringLiteral("Client");

        rep_.caption(cap.folder);
        rep_.bar(5);
        labelledFolder(app);
        rep_.bar(10);
        for (const char *sub : {"/Log", "/Reports"})
            labelledFolder(app + QLatin1String(sub));
        rep_.bar(15);
        makeFolder(app + QStringLiteral("/Template_Plug_Ins"));
        rep_.bar(20);
        label(app + QStringLiteral("/Samples"));
        for (const char *sub : {"/Lib", "/Doc", "/Plug_In_Samples"})
            labelledFolder(app + QLatin1String(sub));
        rep_.bar(27);
        QStringList pluginSamples;
        for (const QString &language : kPluginSampleLanguages)
            for (const char *kind : {"/Inbound", "/Outbound"})
                pluginSamples << QStringLiteral("/Plug_In_Samples/") + language + QLatin1String(kind);
        for (const QString &sub : pluginSamples)
            makeFolder(app + sub);
        for (const char *sub : {"/Temp", "/Utils"})
            labelledFolder(app + QLatin1String(sub));
        rep_.bar(35);
        makeFolder(utils);
        rep_.bar(40);

        rep_.caption(cap.files);
        label(app);
        CopyFiles(medium, config->sClientExeName, app);
        for (const char *file : {"QV_External_Template_Repository_Default.dat", "QV_External_Template_Repository_Samples.dat",
                                 "Verantix.chm", "Verantix.bmp"})
            CopyFiles(medium, QLatin1String(file), app);
        // The list of registered repositories is the user's: an upgrade only supplies a missing one.
        CopyFiles(medium, QStringLiteral("VerantixRepositories.dbx"), app, upgrade);
        for (const char *mask : {"*.pdf", "*.scm", "*.edt"})
            CopyFiles(medium, QLatin1String(mask), app);
        CopyFiles(medium, config->sConfigExeName, utils);
        rep_.bar(45);
        label(app + QStringLiteral("/Reports"));
        CopyFiles(medium + QStringLiteral("/Reports"), QStringLiteral("*.*"), app + QStringLiteral("/Reports"));
        CopyFiles(medium + QStringLiteral("/Template_Plug_Ins"), QStringLiteral("*.*"), app + QStringLiteral("/Template_Plug_Ins"));
        rep_.bar(50);
        label(app + QStringLiteral("/Samples"));
        rep_.bar(55);
        label(app + QStringLiteral("/Lib"));
        CopyFiles(medium + QStringLiteral("/Lib"), QStringLiteral("*.*"), app + QStringLiteral("/Lib"));
        rep_.bar(60);
        CopyFiles(medium + QStringLiteral("/Doc"), QStringLiteral("*.*"), app + QStringLiteral("/Doc"));
        for (const QString &sub : pluginSamples)
            CopyFiles(medium + sub, QStringLiteral("*.*"), app + sub);
        label(app + QStringLiteral("/Utils"));
        CopyFiles(medium + QStringLiteral("/Utils"), QStringLiteral("*.*"), app + QStringLiteral("/Utils"));
        rep_.bar(70);

        rep_.caption(cap.menu);
        label(QStringLiteral("Quorvale Verantix"));
        makeFolder(startMenuFolder());
        rep_.bar(80);
        rep_.caption(cap.shortcut);
        label(config->sAppClientName);
        createShortcut(config->sAppClientName, app + QLatin1Char('/') + config->sClientExeName);
        rep_.bar(85);
        label(QStringLiteral("System Configuration"));
        createShortcut(QStringLiteral("System Configuration"), utils + QLatin1Char('/') + config->sConfigExeName);
        // The suite has no uninstaller: no entry points at one.
        rep_.bar(90);
        rep_.bar(95);
        rep_.pauseStep(1);
        rep_.bar(100);
        rep_.pauseStep(1);

        rep_.closeProgress();
        rep_.information(config->sAppClientName
                         + (upgrade ? QStringLiteral(" was Upgraded successfully") : QStringLiteral(" was installed successfully")));
        return true;
    } catch (const std::exception &e) {
        rep_.error(ErrorText(e));
        rep_.closeProgress();
        return false;
    }
}

void TInstallSteps::installServices(bool upgrade, const QString &app)
{
    TSysConfig &c = *setup_.config();
    const Captions cap = captionsFor(upgrade);
    rep_.caption(cap.service);
    // An SQLite repository is written beside its file (journal, WAL).
    QStringList writable = ownFolders(app);
    for (const QString &file : sqliteFiles())
        if (!writable.contains(QFileInfo(file).path()))
            writable << QFileInfo(file).path();
    const TServiceDef manager{c.sJobMgrServiceName, c.sJobMgrServiceDesc,
                              QStringLiteral("Verantix Job Manager is part of Quorvale ZRB, it is used for assign jobs to "
                                             "the Verantix Servers"),
                              app + QLatin1Char('/') + c.sMagangerExeName, writable};
    const TServiceDef server{c.sProcServiceName, c.sProcServiceDesc,
                             QStringLiteral("Verantix Server is part of Quorvale ZRB, it is used for ETL, ELT, and other "
                                            "data manipulation activities"),
                             app + QLatin1Char('/') + c.sServerExeName, writable};
    services_.setAccount(account.name());
    // A service that could not be created fails the step: the machine would not run jobs.
    auto need = [this](bool ok, const QString &name) {
        if (!ok)
            throw EVxError(QStringLiteral("Could not create the service %1: %2").arg(name, services_.lastError()));
    };
    label(c.sJobMgrServiceDesc);
    need(services_.ControlService(manager), manager.name);
    rep_.bar(70);
    label(c.sProcServiceDesc);
    need(services_.ControlService(server), server.name);
    need(services_.WriteInstanceTemplate(server), server.name + QLatin1Char('@'));
    for (const QString &instance : instances)
        need(services_.EnableInstance(server.name, instance), server.name + QLatin1Char('@') + instance);
    rep_.bar(75);
    rep_.caption(QStringLiteral("Start Service :"));
    label(c.sJobMgrServiceDesc);
    label(c.sProcServiceDesc);
    rep_.pauseStep(1);
}

QStringList TInstallSteps::ownFolders(const QString &app) const
{
    QStringList folders{app};
    const QString log = localFolder(setup_.fields.sLogPath);
    if (!log.isEmpty() && log != app && !log.startsWith(app + QLatin1Char('/')))
        folders << log;
    if (const TSysConfig *c = setup_.config(); c && !c->sConfigKeyPath.isEmpty())
        folders << localFolder(c->sConfigKeyPath);
    return folders;
}

QStringList TInstallSteps::sqliteFiles() const
{
    // A server installed afresh is given the repository only: where the security database
    // lives the repository's registration says.
    TDatabaseFields security = setup_.fields.security;
    if (security.sDatabase.isEmpty() && setup_.connection()) {
        try {
            bool loginWithPassword = false;
            TRegistration(*setup_.connection()).ReadSecurityRegistration(security, loginWithPassword);
        } catch (const std::exception &) {
            // Without a readable registration the security database is not known here.
        }
    }
    QStringList files;
    for (const TDatabaseFields *db : {&setup_.fields.system, &security})
        if (db->iDBType == 6 && !db->sDatabase.isEmpty()) {
            const QString file = QFileInfo(localFolder(db->sDatabase)).absoluteFilePath();
            if (!files.contains(file))
                files << file;
        }
    return files;
}

QStringList TInstallSteps::secretFiles() const
{
    QStringList files{platform::SecretBox::defaultKeyFile()};
    if (const TSysConfig *c = setup_.config())
        files << c->sDBFileFullName << c->sDBFileFullName2;
    return files;
}

void TInstallSteps::handOverToAccount(const QString &app)
{
    QStringList paths;
    for (const QString &path : ownFolders(app))
        if (QFileInfo::exists(path) && !paths.contains(path))
            paths << path;
    // SQLite makes its -wal, -shm and -journal files beside the database, and the server its
    // instance lock ("<file>.<machine>.server.lock"): the account must be able to make files in
    // the databases' folder. A folder that holds nothing but them is handed over whole.
    const TSqliteDatabases databases(sqliteFiles());
    QStringList databasePaths;
    for (const QString &path : databases.paths())
        if (QFileInfo::exists(path))
            databasePaths << path;
    const QStringList way = databases.wayFolders();
    const QStringList sharedFolders = databases.sharedFolders();
    // The client installed here before shares the databases with its group: the account joins it.
    const QString group = databases.sharedGroup();
    const QStringList secrets = secretFiles();
    if (account.mayManage()) {
        if (!account.Ensure() || !account.Grant(paths, secrets) || !account.OwnDatabases(databasePaths, way, group)
            || (!group.isEmpty() && !account.JoinGroup(group)))
            throw EVxError(QStringLiteral("Could not prepare the services' account %1: %2")
                               .arg(account.name(), account.lastError()));
        rep_.information(QStringLiteral("The services run as the system account %1, which owns %2.")
                             .arg(account.name(), (paths + databasePaths).join(QStringLiteral(", "))));
    } else {
        rep_.information(QStringLiteral("The services run as the system account %1, which this run did not prepare "
                                         "(it needs root on the machine itself). As root, run:\n")
                             .arg(account.name())
                         + (account.Advice(paths, secrets) + account.DatabaseAdvice(databasePaths, way, group)
                            + (group.isEmpty() ? QString() : account.JoinAdvice(group)))
                               .chopped(1));
    }
    // Neither this run nor the printed commands give the account a folder that holds other files.
    if (!sharedFolders.isEmpty())
        rep_.information(
            QStringLiteral("An SQLite database shares the folder %1 with other files: the account %2 must be able "
                           "to create files in it, or the database must move to a folder of its own. ")
                .arg(sharedFolders.join(QStringLiteral(", ")), account.name())
            + (group.isEmpty()
                   ? QStringLiteral("Where the client's group shares the database too, the folder must be that "
                                    "group's with the set-group-ID bit, so that the files either side makes in "
                                    "it take the group: as root, run:\n")
                       + sharedFolderAdvice(sharedFolders, QStringLiteral("GROUP"))
                   : QStringLiteral("The folder must be the group %1's with the set-group-ID bit, so that the "
                                    "files either side makes in it take the group: as root, run:\n")
                             .arg(group)
                       + sharedFolderAdvice(sharedFolders, group)));
    // The daemons run as the account with its groups, in a sandbox: a folder it hides, or a
    // folder above the databases that lets neither the account nor others through, keeps them
    // from the repository (no mode lets them into a hidden one). A VERANTIX_ROOT's folders are
    // not those the daemons will see.
    bool hidden = false;
    if (platform::verantixRoot().isEmpty())
        for (const QString &file : databases.files())
            if (const QString folder = SandboxHiddenFolder(QFileInfo(file).canonicalFilePath()); !folder.isEmpty()) {
                rep_.information(QStringLiteral("The SQLite database %1 lies below %2, which the services' sandbox "
                                                "hides from the daemons: move it to a folder of its own that the "
                                                "account may reach (such as /var/lib/verantix).")
                                     .arg(file, folder));
                hidden = true;
            }
    if (const QString closed = hidden ? QString()
                                      : databases.ClosedWayText(TReacher::Account(account.name(), group),
                                                                QStringLiteral("the account ") + account.name());
        !closed.isEmpty())
        rep_.information(closed);
}

bool TInstallSteps::serverAfterwards()
{
    // After the last write of the configuration: a file written later would be root's again.
    const QString app = localFolder(setup_.fields.sAppPath);
    try {
        handOverToAccount(app);
    } catch (const std::exception &e) {
        rep_.error(ErrorText(e));
        return false;
    }
    tellHowToStart(app);
    return true;
}

bool TInstallSteps::clientAfterwards()
{
    // After the last write of the configuration: a file written later would be root's alone.
    try {
        makeClientPublic();
        shareWithClientGroup();
        return true;
    } catch (const std::exception &e) {
        rep_.error(ErrorText(e));
        return false;
    }
}

void TInstallSteps::makeClientPublic()
{
    // A program is installed for the people of the machine: what this installation laid out is
    // readable (programs runnable) by all, as a package's files are, whatever umask the
    // installer ran under; an installation made under a narrow umask is mended by running it
    // again. Only what it laid out: an application folder may hold files of others.
    const QString root = platform::verantixRoot();
    const auto setMode = [](const QString &path, mode_t mode) {
        if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
            throw EInOutError(QStringLiteral("Cannot make %1 readable for everyone: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    };
    const auto kind = [](const QString &path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : mode_t(0);
    };
    // The folders on the way to one of ours let everyone through (VERANTIX_ROOT stands for "/",
    // which does); no right is taken away.
    const auto openWay = [&](const QString &folder) {
        for (QString f = QFileInfo(folder).path();
             f != QStringLiteral("/") && !f.isEmpty() && (root.isEmpty() || f == root || f.startsWith(root + QLatin1Char('/')));
             f = QFileInfo(f).path()) {
            const mode_t mode = kind(f);
            if (S_ISDIR(mode) && (mode & 055) != 055)
                setMode(f, (mode & 07777) | 055);
        }
    };
    const TSysConfig &c = *setup_.config();
    for (const QString &folder : laidOutFolders_ + QStringList{localFolder(c.sConfigKeyPath)})
        if (S_ISDIR(kind(folder))) {
            openWay(folder);
            setMode(folder, 0755);
        }
    // The client's settings and the pointer to them; its connection files are the group's.
    for (const QString &file : laidOutFiles_ + QStringList{c.sIniFileFullName, c.sFullinitailConfigFile})
        if (const mode_t mode = kind(file); S_ISREG(mode))
            setMode(file, (mode & S_IXUSR) ? 0755 : 0644);
    openWay(platform::SecretBox::defaultKeyFile());
}

void TInstallSteps::shareWithClientGroup()
{
    const TSysConfig &c = *setup_.config();
    const QStringList secrets{c.sDBFileFullName, c.sDBFileFullName2, platform::SecretBox::defaultKeyFile()};
    const QString app = localFolder(setup_.fields.sAppPath);
    // A repair or an upgrade that names no group (the window never does) keeps the group the
    // client's connection files are shared with: the people of a group chosen once keep their
    // way in.
    if (!clientGroup.named())
        for (const QString &file : {c.sDBFileFullName2, c.sDBFileFullName})
            if (const QString kept = TClientGroup::SharedWith(file); !kept.isEmpty()) {
                clientGroup.setName(kept);
                break;
            }
    // The client writes an SQLite repository and its security database on this machine as the
    // services do: both sides use them.
    TSqliteDatabases databases(sqliteFiles());
    const QString group = clientGroup.name();
    // A folder above the databases that the installation did not make may keep the group's
    // members out (the account, a member, passes where they pass).
    const auto tellClosedWay = [&] {
        if (const QString closed = databases.ClosedWayText(TReacher::MemberOf(group), QStringLiteral("the group ") + group);
            !closed.isEmpty())
            rep_.information(closed);
    };
    if (clientGroup.Ensure() && clientGroup.Share(secrets)) {
        rep_.information(QStringLiteral("The people who run the client must be members of the group %1, which "
                                        "alone may read its connection files and the key file. Add each one "
                                        "with: adduser NAME %1 (it takes effect at their next log-in); they "
                                        "start %2.")
                             .arg(group, app + QLatin1Char('/') + setup_.config()->sClientExeName));
        if (databases.files().isEmpty())
            return;
        if (!databases.Share(group)) {
            rep_.information(QStringLiteral("The SQLite databases %1 are not shared with the group %2: %3. As root, "
                                            "run:\n")
                                 .arg(databases.files().join(QStringLiteral(", ")), group, databases.lastError())
                             + databases.ShareAdvice(group) + account.JoinAdvice(group).chopped(1));
            tellClosedWay();
            return;
        }
        QString text = QStringLiteral("The SQLite databases %1 are shared with the group %2 and the services' "
                                      "account %3, and with nobody else.")
                           .arg(databases.files().join(QStringLiteral(", ")), group, account.name());
        // The services' account joins the group when this run may; one installed later joins it
        // then.
        if (account.mayManage() && account.exists() && !account.JoinGroup(group))
            text += QStringLiteral(" The account could not join the group: %1.").arg(account.lastError());
        else if (!account.mayManage())
            text += QStringLiteral(" The account must be a member of the group: as root, run:\n")
                + account.JoinAdvice(group).chopped(1);
        if (!databases.sharedFolders().isEmpty())
            text += QStringLiteral("\nTheir folder %1 holds other files: the group %2 must be able to create files "
                                   "in it, and the files either side makes in it must take the group (the "
                                   "set-group-ID bit), or the databases must move to a folder of their own. As root, "
                                   "run:\n")
                        .arg(databases.sharedFolders().join(QStringLiteral(", ")), group)
                + sharedFolderAdvice(databases.sharedFolders(), group);
        rep_.information(text);
        tellClosedWay();
        return;
    }
    rep_.information(QStringLiteral("The client's connection files and the key file are root's alone: %1. The "
                                    "people who run the client must be members of the group %2, which may read "
                                    "them. As root, run:\n")
                         .arg(clientGroup.lastError(), group)
                     + clientGroup.Advice(secrets)
                     + (databases.files().isEmpty() ? QString()
                                                    : databases.ShareAdvice(group) + account.JoinAdvice(group))
                     + QStringLiteral("  adduser NAME %1   (for each person; it takes effect at their next log-in)")
                           .arg(group));
    if (!databases.files().isEmpty())
        tellClosedWay();
}

void TInstallSteps::tellHowToStart(const QString &app)
{
    const TSysConfig &c = *setup_.config();
    QString units = c.sJobMgrServiceName + QStringLiteral(".service ") + c.sProcServiceName + QStringLiteral(".service");
    for (const QString &instance : instances)
        units += QLatin1Char(' ') + c.sProcServiceName + QLatin1Char('@') + instance + QStringLiteral(".service");
    // The name the repository knows this machine by: the administrator's statements on its
    // server row (a port, a lock) name it.
    rep_.information(QStringLiteral("This machine is registered as %1 (Sys_Proc_Svr)\n").arg(TRegistration::GetMachineName())
                     + QStringLiteral("No service was started. To start them: systemctl daemon-reload, then "
                                    "systemctl start %1 (they start at every boot from now on). Without systemd, "
                                    "in the foreground: cd %2 && ./%3 and ./%4.")
                         .arg(units, app, c.sMagangerExeName, c.sServerExeName));
}

bool TInstallSteps::serverSteps(bool upgrade)
{
    if (!checkMedium(true) || !commonStart())
        return false;
    TSysConfig *config = setup_.config();
    try {
        if (!config)
            throw EVxError(QStringLiteral("No system component chosen"));
        for (const QString &name : ServerNames(instances))
            TRegistration(*setup_.connection(), name).RegisterProcessingServer(true);
    } catch (const std::exception &e) {
        rep_.closeProgress();
        rep_.error(QStringLiteral("Registering this machine in the repository failed: ") + ErrorText(e)
                   + QStringLiteral("\nCheck that the repository was created (Install --create-repository) and "
                                    "that --db-name names it."));
        return false;
    }
    const Captions cap = captionsFor(upgrade);
    // The step under way: a failure names it, and no later step runs.
    QString step = QStringLiteral("creating the folders");
    try {
        const QString app = localFolder(setup_.fields.sAppPath);
        const QString utils = UtilitiesFolder(app);
        const QString medium = setup_.exePath() + QStringLiteral("Server");

        rep_.caption(cap.folder);
        label(app);
        rep_.bar(5);
        makeFolder(app);
        rep_.bar(10);
        labelledFolder(setup_.fields.sLogPath);
        rep_.bar(15);
        labelledFolder(app + QStringLiteral("/Lib"));
        makeFolder(app + QStringLiteral("/Samples"));
        rep_.bar(20);
        for (const char *sub : {"/Temp", "/Utils"})
            labelledFolder(app + QLatin1String(sub));
        rep_.bar(30);
        label(app + QStringLiteral("/Samples"));
        rep_.bar(35);
        makeFolder(utils);
        rep_.bar(40);

        step = QStringLiteral("copying the programs");
        rep_.caption(cap.files);
        label(app);
        CopyFiles(medium, config->sServerExeName, app);
        CopyFiles(medium, config->sMagangerExeName, app);
        services_.RegisterEventLogSource(config->sJobMgrServiceName, QString(), QString());
        services_.RegisterEventLogSource(config->sProcServiceName, QString(), QString());
        rep_.bar(45);
        label(utils);
        CopyFiles(medium, config->sConfigExeName, utils);
        rep_.bar(50);

        step = QStringLiteral("laying out the sample tree");
        label(app + QStringLiteral("/Samples"));
        CopySampleTree(medium, app);
        CopySampleTree(medium, app + QStringLiteral("/Design"));
        if (setup_.fields.bCreateSampleFolders) {
            step = QStringLiteral("recording the sample data folders");
            WriteSampleFolders(app);
        }
        rep_.bar(55);
        step = QStringLiteral("copying the libraries and utilities");
        label(app + QStringLiteral("/Lib"));
        CopyFiles(medium + QStringLiteral("/Lib"), QStringLiteral("*.*"), app + QStringLiteral("/Lib"));
        rep_.bar(60);
        label(app + QStringLiteral("/Utils"));
        CopyFiles(medium + QStringLiteral("/Utils"), QStringLiteral("*.*"), app + QStringLiteral("/Utils"));
        rep_.bar(65);

        // Services without the configuration they read would not run: a configuration that
        // cannot be written fails the step instead of being passed over.
        step = QStringLiteral("writing the configuration");
        if (!setup_.WriteConfiguration(false))
            throw EVxError(QStringLiteral("The configuration could not be written"));
        step = QStringLiteral("creating the services");
        installServices(upgrade, app);
        step = QStringLiteral("creating the start menu entries");
        rep_.bar(80);
        rep_.pauseStep(1);
        rep_.caption(cap.menu);
        label(QStringLiteral("Quorvale Verantix"));
        makeFolder(startMenuFolder());
        rep_.bar(85);
        rep_.bar(90);
        rep_.caption(cap.shortcut);
        label(config->sConfigExeName);
        createShortcut(QStringLiteral("System Configuration"), utils + QLatin1Char('/') + config->sConfigExeName);
        rep_.bar(95);
        rep_.bar(100);
        rep_.pauseStep(1);

        rep_.closeProgress();
        rep_.information(config->sAppClientName
                         + (upgrade ? QStringLiteral(" Application Processing Server was Upgraded successfully")
                                    : QStringLiteral(" Application Processing Server was installed successfully")));
        return true;
    } catch (const std::exception &e) {
        rep_.error(ErrorText(e)
                   + QStringLiteral("\nThe server %1 stopped at the step \"%2\"; the steps after it were not run.")
                         .arg(upgrade ? QStringLiteral("upgrade") : QStringLiteral("installation"), step));
        rep_.closeProgress();
        return false;
    }
}

bool TInstallSteps::RunClientMode()
{
    return runMode(false);
}

bool TInstallSteps::RunServerMode()
{
    return runMode(true);
}

bool TInstallSteps::runMode(bool server)
{
    try {
        rep_.barMax(100);
        rep_.bar(0);
        if (setup_.isUpgrade()) {
            if (!server)
                return UpdateClient() && clientAfterwards();
            return UpdateServer() && serverAfterwards();
        }
        if (!(server ? installServer() : installClient()))
            return false;
        // The set-up flags: the client's on its own configuration, the server's on the
        // installer's client configuration, which keeps all three.
        TSysConfig &flags = server ? setup_.mainConfig() : *setup_.config();
        const bool written = setup_.WriteConfiguration(false);
        if (written) {
            if (server)
                flags.SetServerSetup(1);
            else
                flags.SetClientSetup(1);
        }
        flags.SetDBSetup(1);
        return written && (server ? serverAfterwards() : clientAfterwards());
    } catch (const std::exception &e) {
        rep_.error(ErrorText(e));
        return false;
    }
}

} // namespace vx::setup
