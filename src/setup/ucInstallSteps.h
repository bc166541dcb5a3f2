#pragma once
// The client and server installation and upgrade steps: the folders under the application
// folder, the program files from the setup medium, the start-menu entries, and on a server
// machine the registration, the sample data tree and its Sys_Dir rows, and the two services.
#include "ucClientGroup.h"
#include "ucRepositorySetup.h"
#include "ucServiceAccount.h"
#include "ucServiceInstaller.h"
#include "ucSqliteDatabases.h"

#include <QSet>
#include <QStringList>

namespace vx::setup {

// The ten sample data folders of a processing-server machine.
struct TSampleFolder {
    const char *namePrefix;
    const char *subPath; // below the application folder, "/"-separated
    const char *description;
};
extern const TSampleFolder kSampleFolders[10];

// The application folder's sibling "Utils": the path without its last part, then "Utils".
QString UtilitiesFolder(const QString &appPath);

// The server names a server installation registers: this machine's, then each further
// instance's (upper case). Raises for an instance name a unit cannot carry.
QStringList ServerNames(const QStringList &instances);

class TInstallSteps {
public:
    // setup: a wizard object whose component (LoadComponent) and fields are set.
    TInstallSteps(TRepositorySetup &setup, TServiceInstaller &services);

    // The languages of the plug-in samples (folders below "Plug_In_Samples").
    static const QStringList kPluginSampleLanguages;

    // Further processing-server instances of this machine: each is registered under its own
    // name and its VerantixServer@ unit enabled.
    QStringList instances;

    // The account the services run under; created and handed the daemons' files when this run
    // may (root, on the machine itself), else the administrator is told the commands.
    TServiceAccount account;

    // The group of the people who run the client: it may read the client's connection files
    // and the key file, and use an SQLite repository and security database of this machine.
    // Created or taken when this run may, else the administrator is told.
    TClientGroup clientGroup;

    bool installClient() { return clientSteps(false); }
    bool UpdateClient() { return clientSteps(true); }
    bool installServer() { return serverSteps(false); }
    bool UpdateServer() { return serverSteps(true); }

    // The OK steps of the client and server modes: install (then write the configuration and
    // the set-up flags) or upgrade.
    bool RunClientMode();
    bool RunServerMode();

    // The files of the medium's Server or Client folder (relative to it) that the installed
    // programs need; a medium without one of them is refused, naming it.
    static QStringList MediumFiles(const TSysConfig &config, bool server);

    // Lays out the sample tree of the medium's folder source into target (always true).
    bool CopySampleTree(const QString &source, const QString &target);
    // Records this machine's ten sample data folders in one transaction; folders recorded
    // already (by name) stay as they are.
    void WriteSampleFolders(const QString &appFolder);

    // Copies the files of sourceFolder that match mask (a name, or a wildcard; sub-folders are
    // not entered) into targetFolder. A missing source folder is skipped and named once (its
    // highest missing folder, with the path); a missing single file is skipped; with
    // keepExisting a file the target has already stays.
    void CopyFiles(const QString &sourceFolder, const QString &mask, const QString &targetFolder,
                   bool keepExisting = false);

    // The start-menu folder: the desktop entries' folder + "Quorvale Verantix".
    QString startMenuFolder() const;

private:
    // Refuses (reported, false) a setup medium that lacks one of the component's MediumFiles,
    // before anything is written.
    bool checkMedium(bool server);
    void reportMissingFolder(const QString &folder);
    bool commonStart();
    bool clientSteps(bool upgrade);
    bool serverSteps(bool upgrade);
    bool runMode(bool server);
    void label(const QString &text);
    void makeFolder(const QString &folder);
    void labelledFolder(const QString &folder);
    void createShortcut(const QString &name, const QString &program);
    void installServices(bool upgrade, const QString &app);
    // The daemons' own folders (application, log, configuration), an SQLite repository's and
    // security database's files, and the secret files they read.
    QStringList ownFolders(const QString &app) const;
    QStringList sqliteFiles() const;
    QStringList secretFiles() const;
    // A finished server installation or upgrade: the account takes over the daemons' files
    // and the administrator is told how to start the services.
    bool serverAfterwards();
    // A finished client installation or upgrade: its programs and settings are readable and
    // runnable by everyone whatever the umask, its secrets by the client's group only.
    bool clientAfterwards();
    void makeClientPublic();
    void shareWithClientGroup();
    void handOverToAccount(const QString &app);
    void tellHowToStart(const QString &app);

    TRepositorySetup &setup_;
    TServiceInstaller &services_;
    TSetupReporter &rep_;
    QSet<QString> reportedMissing_;
    // What this run laid out: made folders, copied files and desktop entries.
    QStringList laidOutFolders_, laidOutFiles_;
};

} // namespace vx::setup
