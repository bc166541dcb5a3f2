#pragma once
// TSysConfig: the configuration object every program builds first. It knows the suite's fixed
// names, finds the configuration files (pointer file beside the program -> initial
// configuration file in the common application data folder -> configuration folder with the
// settings file and the two connection-information files), reads section "Main" of the
// settings file and the repository's connection values, and hands out the database type and
// the connection string. The installer and the database configuration program write the same
// files through it.
//
// Objects are cheap and short-lived: callers build one, copy what they need and free it.
// Nothing is cached between objects, so the next object sees what an installer changed.
// An object belongs to the thread that built it.
//
// The connection string and the password are secrets: callers must never log or show them.
#include "common/ucDBInfoFile.h"
#include "common/ucIniFile.h"
#include "common/ucScrambler.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace vx {

// The first line of the pointer file (the initial configuration file's name), or an empty text
// when the file is missing or empty. Programs call this before they build their TSysConfig; the
// default is the pointer file beside the running program.
QString ReadInitialConfigFileName(const QString &pointerFileName = QString());
// Every line of the pointer file (none when it is missing), decoded as settings files are.
QStringList ReadInitialConfigFileLines(const QString &pointerFileName = QString());

class TSysConfig {
public:
    // pi_bClient: built for a client program (its settings live in the Client branch) or a
    // server program (the Server branch). pi_sinitailConfigFile: the initial configuration
    // file's name inside <common application data>/Verantix; empty for "VerantixiniCfg.cfg".
    // Raises the folder lookup's error when the common application data folder is unknown, and
    // the connection files' errors (EInOutError, EConvertError) when one cannot be read.
    TSysConfig(bool pi_bClient, const QString &pi_sinitailConfigFile);
    ~TSysConfig();
    TSysConfig(const TSysConfig &) = delete;
    TSysConfig &operator=(const TSysConfig &) = delete;

    // (Re)reads the configuration root, the settings and the connection values.
    void SetParameter();
    // Opens (a new wrapper on) the settings file; true when it exists. When it does not, the
    // configuration folder is created with its parents.
    bool CreateOpenConfig();
    // Path of section Main of the initial configuration file; empty when there is none.
    QString GetConfigurationPath();
    // Writes the configuration root into the initial configuration file (created with its
    // folder when missing) and re-reads everything; an empty text does nothing. Never raises.
    void SetConfigurationPath(const QString &pi_sConfigFilesLocation);

    // Settings writers: at once into the settings file; never raise; nothing happens before a
    // settings file was opened. The integer setters write nothing for a text that is no integer.
    void SetPollEvery(const QString &value);
    void SetMaxThreads(const QString &value);
    void SetConnections(const QString &value);
    void SetClass_Priority(const QString &value);
    void SetPath(const QString &value);
    void SetLog_path(const QString &value);
    void SetNativeSQL(const QString &value);
    void SetStop(int value);
    void SetDBSetup(int value);
    void SetClientSetup(int value);
    void SetServerSetup(int value);
    void SetDBLog(bool value);
    // Settings readers: 0 when the key is missing, no settings file is open, or on any error.
    int GetDBSetup();
    int GetClientSetup();
    int GetServerSetup();
    int GetStop();
    // Removes the key from section Main; false on error or without a settings file.
    bool DeleteIniKey(const QString &pi_sKey);

    // The special folder for a Windows folder number (5, 28, 35, 36, 37, 38, 43, 46), ending
    // with "/". Raises EVxError with the folder's "Could not determine ..." text.
    static QString GetFolderPath(int pi_dwWORD);

    // Connection information. SaveDBInfo writes "VerantixDBCfg.dat" and then "VerantixDBCfg2.dat";
    // GetDBInfo reads the long file when it exists, else the short one, into the connection
    // fields, iDBType and sConnectString (false, nothing changed, when neither exists). The
    // file errors (EInOutError, EConvertError) reach the caller.
    bool SaveDBInfo(const QString &pi_sPassword, const QString &pi_sDatabase, const QString &pi_sDBServer,
                    const QString &pi_sProvider, const QString &pi_sUser_ID, int pi_iDBType);
    bool SaveDBInfo2(const QString &pi_sPassword, const QString &pi_sDatabase, const QString &pi_sDBServer,
                     const QString &pi_sProvider, const QString &pi_sUser_ID, int pi_iDBType);
    bool GetDBInfo();
    bool GetDBInfo2();
    // Deletes both files; errors are ignored.
    void DeleteDBInfoFile();

    // The configuration's scrambler, with the given key or the configuration key of the
    // installation's scrambler settings.
    static QByteArray CEncrypt(const QByteArray &S, uint16_t Key);
    static QByteArray CEncrypt(const QByteArray &S);
    static QByteArray CDecrypt(const QByteArray &S, uint16_t Key);
    static QByteArray CDecrypt(const QByteArray &S);

    // One entry in the system log under the source "PathmereServer". The message must hold no
    // secret.
    static void LogServiceEvent(const QString &pi_sMessage, uint32_t EventType, int Category, int ID);

    // Fields, in the order the callers know them.
    std::unique_ptr<Tuc_IniFile> OIniFile;      // the settings file; replaced by every CreateOpenConfig
    std::unique_ptr<Tuc_IniFile> OIniCofigFile; // the initial configuration file; made on first use
    QString sConfigKeyPath;                     // the configuration folder
    QString sConfigKey;
    int iPollEvery = 0;
    QString sNativeSQL;
    int iDBType = 0;
    int iMaxThreads = 0;
    QString sClass_Priority;
    int iConnections = 0;
    QString sPassword;
    QString sDatabase;
    QString sDBServer;
    QString sProvider;
    QString sUser_ID;
    QString sConnectString;
    QString sPath;     // Path of the settings file: the application folder
    QString sLog_path; // the folder of the daily text logs
    // "RuleFileRoots": further folders the rules of a server's jobs may open files in, ";"
    // between them (the data folders of the repository always count); empty: none.
    QString sRuleFileRoots;
    QString sAppClientID;
    QString sAppClientName;
    QString sClientExeName;
    QString sServerExeName;
    QString sMagangerExeName;
    QString sConfigExeName;
    QString sServerRegExe;
    QString sJobMgrServiceName;
    QString sProcServiceName;
    QString sJobMgrServiceDesc;
    QString sProcServiceDesc;
    QString sIniFileName;
    QString sDBInfoFileName;
    QString sDBInfoFileName2;
    QString sinitailConfigPath;
    QString sinitailConfigFile;
    QString sFullinitailConfigFile;
    QString sAppVersion;
    QString sAppMgrID;
    QString sAppSvrID;
    bool bDBLog = true;
    QString sDefClientPath;
    QString sDefServerPath;
    bool bClient = false;
    bool bClientInstalled = false;
    bool bServerInstalled = false;
    QString sIniFileFullName;
    QString sDBFileFullName;
    QString sDBFileFullName2;
    bool bConfigFileExists = false;

private:
    Tuc_IniFile &initialFile();
    void writeText(const QString &key, const QString &value);
    void writeInteger(const QString &key, int value);
    void writeIntegerText(const QString &key, const QString &value);
    int readInteger(const QString &key);
    // Scrambler and e-mail TLS settings the installation keeps in its settings file.
    void loadSiteSettings();
    void applyDBInfo(const TDBInfo &info);
    // The client's files are shared with its people, the server's kept for the daemons' account.
    platform::FileReaders readers() const
    {
        return bClient ? platform::FileReaders::ClientGroup : platform::FileReaders::ServiceAccount;
    }

    ScrambleKeys keys_;
};

// What the configuration lacks for a program to reach its repository, naming the file looked for:
// the initial configuration file, the configuration folder it names, or a connection file in
// that folder; an empty text when nothing is missing. The daemons end with it at their start.
// The configuration object itself raises nothing for these, since the installer builds one
// before any configuration exists.
QString MissingConfigurationText(TSysConfig &config);

} // namespace vx
