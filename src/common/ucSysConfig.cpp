/*
 * Finds, reads and writes the settings of a client or server installation. The constructor locates
 * a small initial file whose Path key names the configuration folder; SetParameter derives the
 * branch folder from it, opens the settings file there, loads the site settings and then the
 * database connection. Setters write straight to the settings file, while the members are filled
 * by SetParameter. The scramble keys are held twice, in keys_ for the connection files and
 * process-wide for other code, and loadSiteSettings sets both.
 */
#include "common/ucSysConfig.h"

#include "common/ucAppConstants.h"
#include "common/ucEmail.h"
#include "common/ucTextRoutines.h"
#include "common/vxDbConnection.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxEventLog.h"
#include "platform/vxFolders.h"
#include "platform/vxPaths.h"
#include "platform/vxProgramOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx {

namespace {

const QString kMain = QStringLiteral("Main");

// Site settings the installation may keep in section Main of its settings file. Every program of
// an installation must see the same scrambler values, so the installer writes them into both
// the client's and the server's settings file.
const QString kScrambleMultiplier = QStringLiteral("ScrambleMultiplier");
const QString kScrambleAddend = QStringLiteral("ScrambleAddend");
const QString kScrambleConfigKey = QStringLiteral("ScrambleConfigKey");
const QString kScramblePasswordKey = QStringLiteral("ScramblePasswordKey");
const QString kSmtpCAFile = QStringLiteral("SMTPCAFile");
const QString kSmtpVerifyPeer = QStringLiteral("SMTPVerifyPeer");
// The ODBC drivers installed on the site for the database kinds reached through ODBC.
const QString kOdbcDriverOracle = QStringLiteral("ODBCDriverOracle");
const QString kOdbcDriverSqlServer = QStringLiteral("ODBCDriverSQLServer");
const QString kOdbcDriverDb2 = QStringLiteral("ODBCDriverDB2");

// Accepts surrounding blanks; on failure value is set to 0, so callers must look at the result
// first.
bool toInteger(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

// An empty argument means the default pointer file; a file that cannot be opened gives an empty
// list, which ReadInitialConfigFileName turns into an empty name.
QStringList ReadInitialConfigFileLines(const QString &pointerFileName)
{
    QFile file(pointerFileName.isEmpty() ? GetInitialConfigFileName() : pointerFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return platform::splitTextLines(platform::decodeTextFile(file.readAll()));
}

QString ReadInitialConfigFileName(const QString &pointerFileName)
{
    return ReadInitialConfigFileLines(pointerFileName).value(0);
}

// Without an initial file SetParameter is not run: the full file names stay empty, OIniFile is not
// opened and the setters have no effect until SetConfigurationPath succeeds.
TSysConfig::TSysConfig(bool pi_bClient, const QString &pi_sinitailConfigFile)
    : sConfigKey(QStringLiteral("Verantix")),
      sAppClientID(QStringLiteral("Verantix")),
      sAppClientName(GetAppTitle(pi_bClient)),
      // Program names on this system carry no extension.
      sClientExeName(QStringLiteral("Verantix")),
      sServerExeName(QStringLiteral("VerantixSvc")),
      sMagangerExeName(QStringLiteral("VerantixMgr")),
      sConfigExeName(QStringLiteral("VerantixCfg")),
      sServerRegExe(QStringLiteral("VerantixSvrReg")),
      sJobMgrServiceName(QStringLiteral("VerantixManager")),
      sProcServiceName(QStringLiteral("VerantixServer")),
      sJobMgrServiceDesc(QStringLiteral("Verantix Manager")),
      sProcServiceDesc(QStringLiteral("Verantix Server")),
      sIniFileName(QStringLiteral("VerantixCfg.cfg")),
      sDBInfoFileName(QStringLiteral("VerantixDBCfg.dat")),
      sDBInfoFileName2(QStringLiteral("VerantixDBCfg2.dat")),
      sAppVersion(platform::ProductVersion()),
      sAppMgrID(QStringLiteral("VerantixMgr")),
      sAppSvrID(QStringLiteral("VerantixSvr")),
      bDBLog(true),
      bClient(pi_bClient),
      keys_(GetScrambleKeys())
{
    const QString programs = platform::SpecialFolder(platform::kPrograms);
    sDefClientPath = programs + QStringLiteral("/Quorvale/Verantix/Client");
    sDefServerPath = programs + QStringLiteral("/Quorvale/Verantix/Server");

    // The pointer file names a file inside the initial configuration folder. A name with a
    // separator or a parent step would lead elsewhere: it is refused like an empty one.
    const QString &named = pi_sinitailConfigFile;
    const bool insideFolder = !named.contains(QLatin1Char('/')) && !named.contains(QLatin1Char('\\'))
                              && named != QLatin1String(".") && named != QLatin1String("..");
    // "Site2.cfg" is kept, while "../Site2.cfg" or an empty name becomes the default file name.
    sinitailConfigFile = named.isEmpty() || !insideFolder ? QStringLiteral("VerantixiniCfg.cfg") : named;
    sinitailConfigPath = GetFolderPath(platform::kCommonAppData) + sConfigKey;
    // The name is taken as a name inside that folder, not as a path of its own.
    sFullinitailConfigFile = NormalizePath(sinitailConfigPath + QLatin1Char('/') + sinitailConfigFile);
    if (QFile::exists(sFullinitailConfigFile))
        SetParameter();
}

TSysConfig::~TSysConfig() = default;

// Opened at first use and then shared by GetConfigurationPath and SetConfigurationPath; the object
// stays the owner, so callers must not keep the reference beyond its life.
Tuc_IniFile &TSysConfig::initialFile()
{
    if (!OIniCofigFile)
        OIniCofigFile = std::make_unique<Tuc_IniFile>(sFullinitailConfigFile);
    return *OIniCofigFile;
}

// Runs from the constructor and again after SetConfigurationPath. The order matters: paths first,
// then the settings file, then the site settings, then the connection. An empty root returns
// before anything is changed, so earlier values stay.
void TSysConfig::SetParameter()
{
    const QString root = GetConfigurationPath();
    if (root.isEmpty())
        return;
    const QString branch = sConfigKey + (bClient ? QStringLiteral("/Client") : QStringLiteral("/Server/"));
    sConfigKeyPath = bClient ? platform::toLocalPath(root) + QLatin1Char('/') + branch
                             : NormalizePath(root + QLatin1Char('/') + branch);
    sIniFileFullName = NormalizePath(sConfigKeyPath + QLatin1Char('/') + sIniFileName);
    sDBFileFullName = NormalizePath(sConfigKeyPath + QLatin1Char('/') + sDBInfoFileName);
    sDBFileFullName2 = NormalizePath(sConfigKeyPath + QLatin1Char('/') + sDBInfoFileName2);

    CreateOpenConfig();
    // The scrambler values must be known before the connection files are read.
    loadSiteSettings();
    GetDBInfo();

    if (bClient) {
        // The settings file alone does not mark a client as installed; its ClientSetup flag must
        // be set too. Otherwise defaults are used.
        if (OIniFile->ReadBool(kMain, QStringLiteral("ClientSetup"), false)) {
            bClientInstalled = true;
            iMaxThreads = OIniFile->ReadInteger(kMain, QStringLiteral("MaxThreads"), -1);
            bDBLog = OIniFile->ReadBool(kMain, QStringLiteral("DBLog"), false);
        } else {
            iMaxThreads = 32;
            bDBLog = true;
            // Stays 10 only without a settings file; when the file exists but lacks ClientSetup,
            // the PollEvery read below replaces it.
            iPollEvery = 10;
        }
    } else {
        // For a server the existence of the file is the test. The call opens it again, which
        // replaces the object in OIniFile.
        if (CreateOpenConfig()) {
            bServerInstalled = true;
            iConnections = OIniFile->ReadInteger(kMain, QStringLiteral("Connections"), -1);
            sClass_Priority = OIniFile->ReadString(kMain, QStringLiteral("Class_Priority"), QString());
        } else {
            iConnections = 5;
            sClass_Priority = QStringLiteral("Normal");
            iPollEvery = 10;
        }
    }

    // Without a settings file the database type stays the one the connection file holds: the
    // connection string was built for that type, and a type that disagrees with it would make
    // the data modules speak the wrong dialect to the repository.
    if (bConfigFileExists) {
        // A missing PollEvery key gives -1, not the default of 10 used without a file.
        iPollEvery = OIniFile->ReadInteger(kMain, QStringLiteral("PollEvery"), -1);
        sNativeSQL = OIniFile->ReadString(kMain, QStringLiteral("NativeSQL"), QString());
        sPath = OIniFile->ReadString(kMain, QStringLiteral("Path"), QString());
        sLog_path = OIniFile->ReadString(kMain, QStringLiteral("Log_Path"), QString());
        sRuleFileRoots = OIniFile->ReadString(kMain, QStringLiteral("RuleFileRoots"), QString());
    }
}

// Existence is tested before the object is made and is what the function returns; OIniFile is set
// in both cases, so it can be used after the call even without a file.
bool TSysConfig::CreateOpenConfig()
{
    const bool exists = QFileInfo(sIniFileFullName).isFile();
    if (!exists)
        QDir().mkpath(platform::toLocalPath(sConfigKeyPath));
    OIniFile = std::make_unique<Tuc_IniFile>(sIniFileFullName);
    bConfigFileExists = exists;
    return exists;
}

// Without a settings file nothing is set, and the process-wide values already in force stay.
void TSysConfig::loadSiteSettings()
{
    if (!bConfigFileExists)
        return;
    Tuc_IniFile &ini = *OIniFile;

    // The order must match targets below, as both arrays are walked with one index.
    const QString *scrambleNames[] = {&kScrambleMultiplier, &kScrambleAddend, &kScrambleConfigKey,
                                      &kScramblePasswordKey};
    // One named key is enough to replace the whole set: with only ScrambleAddend in the file, the
    // other three go back to the built-in values instead of keeping those set earlier.
    bool anyScramble = false;
    for (const QString *name : scrambleNames)
        anyScramble = anyScramble || ini.ValueExists(kMain, *name);
    if (anyScramble) {
        ScrambleKeys keys; // the built-in values for every key the file does not name
        uint16_t *targets[] = {&keys.multiplier, &keys.addend, &keys.configKey, &keys.passwordKey};
        for (int i = 0; i < 4; ++i) {
            // The default of -1 fails the range test, so a missing key is treated like one outside
            // 16 bits: 70000 leaves the built-in value in place.
            const int value = ini.ReadInteger(kMain, *scrambleNames[i], -1);
            if (value >= 0 && value <= 0xFFFF)
                *targets[i] = uint16_t(value);
        }
        // Both copies must change together: this object passes keys_ to the connection files,
        // while CEncrypt and CDecrypt without a key ask GetScrambleKeys.
        keys_ = keys;
        SetScrambleKeys(keys);
    }

    // If the file names only one of the two, the other takes its default here: no CA file, peer
    // checking on.
    if (ini.ValueExists(kMain, kSmtpCAFile) || ini.ValueExists(kMain, kSmtpVerifyPeer)) {
        TSmtpTlsSettings tls;
        tls.sCAFile = ini.ReadString(kMain, kSmtpCAFile, QString());
        tls.bVerifyPeer = ini.ReadBool(kMain, kSmtpVerifyPeer, true);
        SetSmtpTlsSettings(tls);
    }

    // Unlike the groups above, this one is applied whenever the file exists; each driver not named
    // keeps the default of a fresh OdbcDriverNames.
    OdbcDriverNames drivers;
    drivers.oracle = ini.ReadString(kMain, kOdbcDriverOracle, drivers.oracle);
    drivers.sqlServer = ini.ReadString(kMain, kOdbcDriverSqlServer, drivers.sqlServer);
    drivers.db2 = ini.ReadString(kMain, kOdbcDriverDb2, drivers.db2);
    SetOdbcDriverNames(drivers);
}

// Empty stands for a missing file, a missing Path key and an exception alike; SetParameter takes
// it as not configured.
QString TSysConfig::GetConfigurationPath()
{
    try {
        if (!QFileInfo(sFullinitailConfigFile).isFile())
            return QString();
        return initialFile().ReadString(kMain, QStringLiteral("Path"), QString());
    } catch (...) {
        return QString();
    }
}

void TSysConfig::SetConfigurationPath(const QString &pi_sConfigFilesLocation)
{
    if (pi_sConfigFilesLocation.isEmpty())
        return;
    try {
        // The folder must exist before the initial file can be written into it.
        if (!QFileInfo(sFullinitailConfigFile).isFile())
            QDir().mkpath(QFileInfo(sFullinitailConfigFile).absolutePath());
        initialFile().WriteString(kMain, QStringLiteral("Path"), pi_sConfigFilesLocation);
        SetParameter();
    } catch (...) {
        // The installer checks the result by reading the configuration again.
    }
}

// The setters write at once and report nothing; before a settings file was opened they do
// nothing (Tuc_IniFile itself never raises).
void TSysConfig::writeText(const QString &key, const QString &value)
{
    if (OIniFile)
        OIniFile->WriteString(kMain, key, value);
}

void TSysConfig::writeInteger(const QString &key, int value)
{
    if (OIniFile)
        OIniFile->WriteInteger(kMain, key, value);
}

// Text that is no number is dropped and the stored value stays; " 10 " is written as 10.
void TSysConfig::writeIntegerText(const QString &key, const QString &value)
{
    int n;
    if (toInteger(value, n))
        writeInteger(key, n);
}

// 0 stands both for a missing key and for no open settings file.
int TSysConfig::readInteger(const QString &key)
{
    return OIniFile ? OIniFile->ReadInteger(kMain, key, 0) : 0;
}

// These setters change the file only: after SetPollEvery the member iPollEvery keeps its old value
// until SetParameter runs again.
void TSysConfig::SetPollEvery(const QString &value) { writeIntegerText(QStringLiteral("PollEvery"), value); }
void TSysConfig::SetMaxThreads(const QString &value) { writeIntegerText(QStringLiteral("MaxThreads"), value); }
void TSysConfig::SetConnections(const QString &value) { writeIntegerText(QStringLiteral("Connections"), value); }
void TSysConfig::SetClass_Priority(const QString &value) { writeText(QStringLiteral("Class_Priority"), value); }
void TSysConfig::SetPath(const QString &value) { writeText(QStringLiteral("Path"), value); }
void TSysConfig::SetLog_path(const QString &value) { writeText(QStringLiteral("Log_Path"), value); }
void TSysConfig::SetNativeSQL(const QString &value) { writeText(QStringLiteral("NativeSQL"), value); }
void TSysConfig::SetStop(int value) { writeInteger(QStringLiteral("Stop"), value); }
void TSysConfig::SetDBSetup(int value) { writeInteger(QStringLiteral("DBSetup"), value); }
void TSysConfig::SetClientSetup(int value) { writeInteger(QStringLiteral("ClientSetup"), value); }
void TSysConfig::SetServerSetup(int value) { writeInteger(QStringLiteral("ServerSetup"), value); }

void TSysConfig::SetDBLog(bool value)
{
    if (OIniFile)
        OIniFile->WriteBool(kMain, QStringLiteral("DBLog"), value);
}

int TSysConfig::GetDBSetup() { return readInteger(QStringLiteral("DBSetup")); }
int TSysConfig::GetClientSetup() { return readInteger(QStringLiteral("ClientSetup")); }
int TSysConfig::GetServerSetup() { return readInteger(QStringLiteral("ServerSetup")); }
int TSysConfig::GetStop() { return readInteger(QStringLiteral("Stop")); }

bool TSysConfig::DeleteIniKey(const QString &pi_sKey)
{
    return OIniFile && OIniFile->DeleteKey(kMain, pi_sKey);
}

QString TSysConfig::GetFolderPath(int pi_dwWORD)
{
    // Always a folder: the trailing separator is added even when the path holds a point.
    return AddTrailingBackslash(NormalizePath(platform::SpecialFolder(pi_dwWORD)));
}

// Writes the same data in both layouts. GetDBInfo prefers the long file, so the two must be kept
// in step for readers of either one.
bool TSysConfig::SaveDBInfo(const QString &pi_sPassword, const QString &pi_sDatabase, const QString &pi_sDBServer,
                            const QString &pi_sProvider, const QString &pi_sUser_ID, int pi_iDBType)
{
    WriteDBInfoFile(sDBFileFullName,
                    TDBInfo{pi_sPassword, pi_sDatabase, pi_sDBServer, pi_sProvider, pi_sUser_ID, pi_iDBType},
                    TDBInfoLayout::Short, keys_.configKey, keys_);
    return SaveDBInfo2(pi_sPassword, pi_sDatabase, pi_sDBServer, pi_sProvider, pi_sUser_ID, pi_iDBType);
}

bool TSysConfig::SaveDBInfo2(const QString &pi_sPassword, const QString &pi_sDatabase, const QString &pi_sDBServer,
                             const QString &pi_sProvider, const QString &pi_sUser_ID, int pi_iDBType)
{
    WriteDBInfoFile(sDBFileFullName2,
                    TDBInfo{pi_sPassword, pi_sDatabase, pi_sDBServer, pi_sProvider, pi_sUser_ID, pi_iDBType},
                    TDBInfoLayout::Long, keys_.configKey, keys_);
    return true;
}

void TSysConfig::applyDBInfo(const TDBInfo &info)
{
    sPassword = info.sPassword;
    sDatabase = info.sDatabase;
    sDBServer = info.sDBServer;
    sProvider = info.sProvider;
    sUser_ID = info.sUser_ID;
    iDBType = info.iDBType;
    // A code without a connection form keeps the previous string.
    if (const auto cs = BuildConnectString(info))
        sConnectString = *cs;
}

// Tries the long layout first and falls back to the short one. With neither file present it
// returns false and the members keep their values.
bool TSysConfig::GetDBInfo()
{
    if (GetDBInfo2())
        return true;
    if (sDBFileFullName.isEmpty() || !QFileInfo(sDBFileFullName).isFile())
        return false;
    applyDBInfo(ReadDBInfoFile(sDBFileFullName, TDBInfoLayout::Short, keys_.configKey, keys_, readers()));
    return true;
}

// The checks follow the order in which the configuration is found, so the text names the first
// step that fails. An empty result means that all four passed; the connection file's content is
// not examined.
QString MissingConfigurationText(TSysConfig &config)
{
    if (!QFileInfo(config.sFullinitailConfigFile).isFile())
        return QStringLiteral("No configuration: \"%1\" does not exist").arg(config.sFullinitailConfigFile);
    // A file that cannot be read reads as one without a folder: the reason is told instead.
    if (QFile initial(config.sFullinitailConfigFile); !initial.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open %1: %2").arg(config.sFullinitailConfigFile, initial.errorString());
    if (config.GetConfigurationPath().isEmpty())
        return QStringLiteral("No configuration: \"%1\" names no configuration folder (key Path of section Main)")
            .arg(config.sFullinitailConfigFile);
    if (!QFileInfo(config.sDBFileFullName2).isFile() && !QFileInfo(config.sDBFileFullName).isFile())
        return QStringLiteral("No configuration: neither \"%1\" nor \"%2\" exists")
            .arg(config.sDBFileFullName2, config.sDBFileFullName);
    return {};
}

bool TSysConfig::GetDBInfo2()
{
    if (sDBFileFullName2.isEmpty() || !QFileInfo(sDBFileFullName2).isFile())
        return false;
    applyDBInfo(ReadDBInfoFile(sDBFileFullName2, TDBInfoLayout::Long, keys_.configKey, keys_, readers()));
    return true;
}

// The names are empty until SetParameter has run with a folder. The connection fields already
// loaded stay in memory.
void TSysConfig::DeleteDBInfoFile()
{
    if (!sDBFileFullName.isEmpty())
        QFile::remove(sDBFileFullName);
    if (!sDBFileFullName2.isEmpty())
        QFile::remove(sDBFileFullName2);
}

QByteArray TSysConfig::CEncrypt(const QByteArray &S, uint16_t Key) { return ScrambleBytes(S, Key); }
// Uses the process-wide key at the time of the call, not keys_ of some object; data must be read
// under the same key it was written with.
QByteArray TSysConfig::CEncrypt(const QByteArray &S) { return ScrambleBytes(S, GetScrambleKeys().configKey); }
QByteArray TSysConfig::CDecrypt(const QByteArray &S, uint16_t Key) { return UnscrambleBytes(S, Key); }
QByteArray TSysConfig::CDecrypt(const QByteArray &S) { return UnscrambleBytes(S, GetScrambleKeys().configKey); }

// EventType must hold the number of a platform::EventType value, as it is cast straight to that
// type.
void TSysConfig::LogServiceEvent(const QString &pi_sMessage, uint32_t EventType, int Category, int ID)
{
    platform::EventLogSink(QStringLiteral("PathmereServer"))
        .report(static_cast<platform::EventType>(EventType), Category, ID, pi_sMessage);
}

} // namespace vx
