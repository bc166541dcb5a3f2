#include "ucInstallSteps.h"
#include "client/common/ucVisualLib.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "ucRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    : setup_(setup), services_(services), rep_(setup.reporter())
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
    if (!QDir().mkpath(localFolder(folder)))
        throw EInOutError(QStringLiteral("Cannot create the folder %1").arg(folder));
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
    f.commit();
}

void TInstallSteps::CopyFiles(const QString &sourceFolder, const QString &mask, const QString &targetFolder,
                              bool keepExisting)
{
    const QString source = localFolder(sourceFolder), target = localFolder(targetFolder);
    const QDir dir(source);
    if (!dir.exists()) {
        rep_.message(QStringLiteral("Directory not found"), QStringLiteral("Get File Name"));
        return;
    }
    // The client's file-list rule: "*" and "?" only, case ignored, "*.*" every file.
    const QStringList names = client::MatchingFileNames(source, mask);
    for (const QString &name : names) {
        const QString to = target + QLatin1Char('/') + name;
        if (keepExisting && QFileInfo::exists(to))
            continue;
        QFile::remove(to);
        if (!QFile::copy(dir.filePath(name), to))
            throw EInOutError(QStringLiteral("Cannot copy %1 to %2").arg(dir.filePath(name), target));
    }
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
            SqlStatement q(*db);
            q.setSql(QStringLiteral("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr, sDescription) "
                                    "values (:iDirCode, :sDirName, :sPath, :sClientPath, :sProcSvr, :sDescription)"));
            const QString path = app + QLatin1String(f.subPath);
            q.setValue(u"iDirCode", GetNextSequenceValue(*db, QStringLiteral("SEQ_DirCode")));
            q.setValue(u"sDirName", (QLatin1String(f.namePrefix) + machine).left(30));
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
    if (!commonStart())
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
    const TServiceDef manager{c.sJobMgrServiceName, c.sJobMgrServiceDesc,
                              QStringLiteral("Verantix Job Manager is part of Quorvale ZRB, it is used for assign jobs to "
                                             "the Verantix Servers"),
                              app + QLatin1Char('/') + c.sMagangerExeName};
    const TServiceDef server{c.sProcServiceName, c.sProcServiceDesc,
                             QStringLiteral("Verantix Server is part of Quorvale ZRB, it is used for ETL, ELT, and other "
                                            "data manipulation activities"),
                             app + QLatin1Char('/') + c.sServerExeName};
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

bool TInstallSteps::serverSteps(bool upgrade)
{
    if (!commonStart())
        return false;
    TSysConfig *config = setup_.config();
    try {
        if (!config)
            throw EVxError(QStringLiteral("No system component chosen"));
        for (const QString &name : ServerNames(instances))
            TRegistration(*setup_.connection(), name).RegisterProcessingServer(true);
    } catch (const std::exception &e) {
        rep_.closeProgress();
        rep_.error(ErrorText(e));
        return false;
    }
    const Captions cap = captionsFor(upgrade);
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

        label(app + QStringLiteral("/Samples"));
        CopySampleTree(medium, app);
        CopySampleTree(medium, app + QStringLiteral("/Design"));
        if (setup_.fields.bCreateSampleFolders)
            WriteSampleFolders(app);
        rep_.bar(55);
        label(app + QStringLiteral("/Lib"));
        CopyFiles(medium + QStringLiteral("/Lib"), QStringLiteral("*.*"), app + QStringLiteral("/Lib"));
        rep_.bar(60);
        label(app + QStringLiteral("/Utils"));
        CopyFiles(medium + QStringLiteral("/Utils"), QStringLiteral("*.*"), app + QStringLiteral("/Utils"));
        rep_.bar(65);

        if (setup_.WriteConfiguration(false))
            installServices(upgrade, app);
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
        rep_.error(ErrorText(e));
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
        if (setup_.isUpgrade())
            return server ? UpdateServer() : UpdateClient();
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
        return written;
    } catch (const std::exception &e) {
        rep_.error(ErrorText(e));
        return false;
    }
}

} // namespace vx::setup
