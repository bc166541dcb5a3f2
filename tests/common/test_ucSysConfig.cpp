// The configuration object on a private root: VERANTIX_ROOT points at a temp folder, so the
// common application data folder is <temp>/etc and nothing touches the machine's own files.
#include "common/ucSysConfig.h"
#include "common/vxDbConnection.h"

#include "TestSupport.h"
#include "common/ucEmail.h"
#include "platform/vxError.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using namespace vx;

namespace {

// Gives each test a private root and puts back the process-wide settings afterwards. Scrambler
// keys, mail TLS settings and ODBC driver names belong to the process and not to a TSysConfig, and
// reading a settings file can change them, so without the restore one test's values would reach
// the next.
class SysConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Built here and not as a plain member, because it needs the path of the temporary folder.
        underRoot_.emplace("VERANTIX_ROOT", root.path());
        savedKeys_ = GetScrambleKeys();
        savedTls_ = GetSmtpTlsSettings();
        savedDrivers_ = GetOdbcDriverNames();
    }
    void TearDown() override
    {
        // Ends the redirection while the temporary folder still exists; the folder goes only when
        // the fixture is destroyed.
        underRoot_.reset();
        SetScrambleKeys(savedKeys_);
        SetSmtpTlsSettings(savedTls_);
        SetOdbcDriverNames(savedDrivers_);
    }

    QString initialFolder() const { return root.path() + "/etc/Verantix"; }
    QString configRoot() const { return root.path() + "/cfg"; }
    // Server and client keep separate settings and connection files below the same configuration
    // root.
    QString branch(bool client) const { return configRoot() + (client ? "/Verantix/Client" : "/Verantix/Server"); }

    // The initial configuration file naming the configuration root.
    void writeInitial(const QString &fileName = "VerantixiniCfg.cfg")
    {
        // This is the first link of the chain: the initial file's Path leads to the configuration
        // root, and the branch below it holds the settings.
        vxtest::writeFile(initialFolder() + '/' + fileName, "[Main]\r\nPath=" + configRoot().toUtf8() + "\r\n");
    }
    void writeSettings(bool client, const QByteArray &mainKeys)
    {
        vxtest::writeFile(branch(client) + "/VerantixCfg.cfg", "[Main]\r\n" + mainKeys);
    }
    // Connection files written by an installer's configuration object.
    void writeConnection(bool client, const TDBInfo &info)
    {
        // Saving needs a known folder, so writeInitial has to run before this. The constructor
        // also reads the branch's settings file, so keys set there are already in force when the
        // record is written.
        TSysConfig installer(client, QString());
        ASSERT_TRUE(installer.SaveDBInfo(info.sPassword, info.sDatabase, info.sDBServer, info.sProvider,
                                         info.sUser_ID, info.iDBType));
    }

    vxtest::TempDir root;

private:
    std::optional<vxtest::ScopedEnv> underRoot_;
    ScrambleKeys savedKeys_;
    TSmtpTlsSettings savedTls_;
    OdbcDriverNames savedDrivers_;
};

TEST_F(SysConfigTest, FixedNamesAndFoldersOnThisSystem)
{
    TSysConfig c(true, QString());
    EXPECT_EQ(c.sConfigKey, "Verantix");
    EXPECT_EQ(c.sAppClientID, "Verantix");
    EXPECT_EQ(c.sAppClientName, "Verantix");
    EXPECT_EQ(c.sAppMgrID, "VerantixMgr");
    EXPECT_EQ(c.sAppSvrID, "VerantixSvr");
    EXPECT_EQ(c.sAppVersion, "12.0.0");
    EXPECT_EQ(c.sJobMgrServiceName, "VerantixManager");
    EXPECT_EQ(c.sProcServiceName, "VerantixServer");
    EXPECT_EQ(c.sJobMgrServiceDesc, "Verantix Manager");
    EXPECT_EQ(c.sProcServiceDesc, "Verantix Server");
    // The default program folders also lie below the private root, which shows that the
    // redirection covers more than the configuration folder.
    EXPECT_EQ(c.sDefClientPath, root.path() + "/opt/Quorvale/Verantix/Client");
    EXPECT_EQ(c.sDefServerPath, root.path() + "/opt/Quorvale/Verantix/Server");
    EXPECT_EQ(c.sinitailConfigPath, initialFolder());
    EXPECT_EQ(c.sFullinitailConfigFile, initialFolder() + "/VerantixiniCfg.cfg");

    struct Case {
        int number;
        QString folder;
    } folders[] = {
        {35, root.path() + "/etc/"},
        {38, root.path() + "/opt/"},
        {43, root.path() + "/usr/lib/"},
        {46, root.path() + "/var/lib/"},
    };
    // The folder comes back with a slash at its end, so callers can append a name directly.
    for (const Case &f : folders)
        EXPECT_EQ(TSysConfig::GetFolderPath(f.number), f.folder) << f.number;
    // Numbers without a folder on this system raise an error and do not give an empty path that a
    // caller might build on.
    for (int none : {36, 37, 99}) {
        try {
            TSysConfig::GetFolderPath(none);
            ADD_FAILURE() << none;
        } catch (const EVxError &e) {
            EXPECT_TRUE(e.message().startsWith("Could not determine")) << e.message().toStdString();
        }
    }
}

TEST_F(SysConfigTest, WithoutConfigurationEverythingStaysEmpty)
{
    for (bool client : {true, false}) {
        TSysConfig c(client, QString());
        EXPECT_TRUE(c.sConfigKeyPath.isEmpty());
        EXPECT_TRUE(c.sConnectString.isEmpty());
        EXPECT_EQ(c.iPollEvery, 0);
        EXPECT_EQ(c.iDBType, 0);
        // Logging is on when nothing is configured. A client that is set up but lacks the DBLog
        // key has it off, as the ClientSetup test shows.
        EXPECT_TRUE(c.bDBLog);
        EXPECT_FALSE(c.bClientInstalled || c.bServerInstalled);
        // No settings file: setters do nothing, getters give 0.
        c.SetStop(3);
        // SetStop(3) had no file to write to, so the value is lost and 0 comes back.
        EXPECT_EQ(c.GetStop(), 0);
        EXPECT_FALSE(c.DeleteIniKey("Stop"));
        EXPECT_FALSE(c.GetDBInfo());
    }
    // An initial file without Path knows no folder either.
    vxtest::writeFile(initialFolder() + "/VerantixiniCfg.cfg", "[Main]\r\nOther=1\r\n");
    TSysConfig c(false, QString());
    EXPECT_TRUE(c.sConfigKeyPath.isEmpty());
    // Without a Path the constructor knows no folder and must not create one.
    EXPECT_FALSE(QDir(configRoot()).exists());
}

TEST_F(SysConfigTest, PointerFileNamesTheInitialFile)
{
    // The mark literals are split because a hex escape takes in as many hex digits as follow, and
    // the C of "Custom" is one. The UTF-16 row gives its length, 22 bytes, since its first zero
    // byte would otherwise end the text.
    struct Case {
        const char *what;
        QByteArray content; // null: no pointer file
        const char *expected;
    } cases[] = {
        {"no pointer file", QByteArray(), ""},
        {"empty pointer file", QByteArray(""), ""},
        {"first line only", QByteArray("Custom.cfg\r\nOther.cfg\r\n"), "Custom.cfg"},
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF" "Custom.cfg\n"), "Custom.cfg"},
        {"8-bit code page", QByteArray("Caf\xE9.cfg"), "Caf\xC3\xA9.cfg"},
        {"UTF-8 mark over the 8-bit code page", QByteArray("\xEF\xBB\xBF" "Caf\xE9.cfg\r\n"), "Caf\xC3\xA9.cfg"},
        {"UTF-16 mark", QByteArray("\xFF\xFE" "C\0a\0f\0\xE9\0.\0c\0f\0g\0\r\0\n\0", 22), "Caf\xC3\xA9.cfg"},
        {"lines ending in CR", QByteArray("Custom.cfg\rOther.cfg\r"), "Custom.cfg"},
    };
    for (const Case &c : cases) {
        const QString pointer = root.file("ZRInitailConfigFile.cfg");
        // Removes the file of the row before, so that a row with null content really runs without
        // a pointer file. An empty but non-null content still creates one.
        QFile::remove(pointer);
        if (!c.content.isNull())
            root.write("ZRInitailConfigFile.cfg", c.content);
        EXPECT_EQ(ReadInitialConfigFileName(pointer), QString::fromUtf8(c.expected)) << c.what;
    }

    root.write("ZRInitailConfigFile.cfg", "Custom.cfg\r\n");
    writeInitial("Custom.cfg");
    writeSettings(false, "PollEvery=7\r\n");
    // The whole chain: the pointer file names Custom.cfg, its Path names the configuration root,
    // and the server branch there holds PollEvery=7.
    TSysConfig custom(false, ReadInitialConfigFileName(root.file("ZRInitailConfigFile.cfg")));
    EXPECT_EQ(custom.sFullinitailConfigFile, initialFolder() + "/Custom.cfg");
    EXPECT_EQ(custom.iPollEvery, 7);
    // The default initial file does not exist, so a program without the pointer reads nothing.
    TSysConfig plain(false, QString());
    EXPECT_EQ(plain.iPollEvery, 0);
}

// The pointer file names a file inside the initial configuration folder: a name that leads
// elsewhere is refused and the default initial file is read instead.
TEST_F(SysConfigTest, PointerFileNameStaysInsideTheInitialFolder)
{
    // A settings file that a refused name would reach.
    vxtest::writeFile(root.path() + "/etc/x.cfg", "[Main]\r\nPath=" + configRoot().toUtf8() + "\r\n");
    // The refused names need real files behind them. Otherwise a poll interval of 0 could simply
    // mean that nothing was found.
    vxtest::writeFile(initialFolder() + "/sub/x.cfg", "[Main]\r\nPath=" + configRoot().toUtf8() + "\r\n");
    writeSettings(false, "PollEvery=7\r\n");
    // Covers a step upwards, an absolute path, a subfolder with either slash, the bare parent
    // folder, and a name that enters a subfolder and then climbs out. The subfolder names stay
    // below the initial folder but are refused as well, so only a plain file name passes.
    for (const QString &name : {QString("../x.cfg"), root.path() + "/etc/x.cfg", QString("sub/x.cfg"),
                                QString("sub\\x.cfg"), QString(".."), QString("sub/../../x.cfg")}) {
        TSysConfig c(false, name);
        EXPECT_EQ(c.sFullinitailConfigFile, initialFolder() + "/VerantixiniCfg.cfg") << name.toStdString();
        // A value of 7 would show that the refused file had been followed to the settings.
        EXPECT_EQ(c.iPollEvery, 0) << name.toStdString();
    }
}

// The initial configuration file and the settings file as an editor may leave them: a UTF-8 mark
// over Windows-1252, Windows-1252 alone, UTF-16, with CR, LF or CR LF line ends. The server and
// the client both find the configuration root and read the settings with their letters.
TEST_F(SysConfigTest, SettingsOfAnyEncodingReadTheSameByServerAndClient)
{
    // The accented letter is part of the folder name as well as of a value, so a wrongly decoded
    // initial file leads to a folder that does not exist and the settings are not found at all.
    const QString cafe = QString::fromUtf8("caf\xC3\xA9");
    const QString rootDir = configRoot() + '/' + cafe;
    // Writes the accented letter as the single byte E9 and the other characters by their code,
    // which is enough for the plain ASCII text around it.
    const auto ansi = [](const QString &text) {
        QByteArray out;
        for (QChar c : text)
            out += c == QChar(0xE9) ? '\xE9' : char(c.unicode());
        return out;
    };
    // The texts are written with CR LF, and each row converts the line ends and the encoding. In
    // the first two rows the UTF-8 mark is false: the byte E9 behind it is not valid UTF-8 there,
    // so the reader cannot rely on the mark alone.
    const struct {
        const char *what;
        std::function<QByteArray(const QString &)> bytes;
    } cases[] = {
        {"mark over Windows-1252, CR", [&](const QString &t) { return "\xEF\xBB\xBF" + ansi(QString(t).replace("\r\n", "\r")); }},
        {"mark over Windows-1252, CR LF", [&](const QString &t) { return "\xEF\xBB\xBF" + ansi(t); }},
        {"Windows-1252, LF", [&](const QString &t) { return ansi(QString(t).replace("\r\n", "\n")); }},
        {"UTF-16, CR", [&](const QString &t) { return vxtest::Utf16Bytes(QString(t).replace("\r\n", "\r"), true); }},
    };
    // Four encodings for server and client make eight runs. They reuse the same files, and each
    // run overwrites the initial file and the settings file of its side before reading.
    for (const auto &c : cases) {
        for (const bool client : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (client ? ", client" : ", server"));
            vxtest::writeFile(initialFolder() + "/VerantixiniCfg.cfg", c.bytes("[Main]\r\nPath=" + rootDir + "\r\n"));
            const QString settings = rootDir + (client ? "/Verantix/Client" : "/Verantix/Server") + "/VerantixCfg.cfg";
            // ClientSetup=1 makes the client count as set up; the server run ignores nothing it
            // needs by having it there.
            vxtest::writeFile(settings, c.bytes("[Main]\r\nClientSetup=1\r\nPollEvery=7\r\nPath=/opt/" + cafe + "\r\n"));
            TSysConfig config(client, QString());
            EXPECT_EQ(config.sIniFileFullName, settings);
            EXPECT_EQ(config.iPollEvery, 7);
            // The value comes back with its letter intact, so the settings file was decoded
            // correctly too and not only found.
            EXPECT_EQ(config.sPath, "/opt/" + cafe);
        }
    }
}

TEST_F(SysConfigTest, ServerReadsItsBranch)
{
    writeInitial();
    writeSettings(false, "Connections=12\r\nClass_Priority=High\r\nPollEvery=30\r\nNativeSQL=Yes\r\n"
                         "Path=/opt/app\r\nLog_Path=/var/log/vx\r\nRuleFileRoots=/srv/a;/srv/b\r\n");
    // The database type and the connection data come from this separate connection file and not
    // from the settings file.
    writeConnection(false, TDBInfo{"pw", "repo", "db1:5432", "QPSQL", "vx", 5});
    TSysConfig c(false, QString());
    // The server's folder ends with a slash, whereas the client's does not, so code that appends
    // names has to know which one it holds.
    EXPECT_EQ(c.sConfigKeyPath, branch(false) + '/');
    EXPECT_EQ(c.sIniFileFullName, branch(false) + "/VerantixCfg.cfg");
    EXPECT_EQ(c.sDBFileFullName, branch(false) + "/VerantixDBCfg.dat");
    EXPECT_EQ(c.sDBFileFullName2, branch(false) + "/VerantixDBCfg2.dat");
    // The server counts as installed here although the settings hold no ServerSetup key.
    EXPECT_TRUE(c.bServerInstalled);
    EXPECT_TRUE(c.bConfigFileExists);
    EXPECT_EQ(c.iConnections, 12);
    EXPECT_EQ(c.sClass_Priority, "High");
    EXPECT_EQ(c.iPollEvery, 30);
    EXPECT_EQ(c.sNativeSQL, "Yes");
    EXPECT_EQ(c.sPath, "/opt/app");
    EXPECT_EQ(c.sLog_path, "/var/log/vx");
    EXPECT_EQ(c.sRuleFileRoots, "/srv/a;/srv/b");
    EXPECT_EQ(c.iDBType, 5);
    // The whole text is compared, so the order of the parts is fixed as well: provider, password,
    // user, server, then database.
    EXPECT_EQ(c.sConnectString,
              "Provider=QPSQL;Password=pw;Persist Security Info=True;User ID=vx;Data Source=db1:5432;Initial Catalog=repo");
}

// Without a settings file the server takes its defaults but keeps the database type of its
// connection file, which the connection string was built for.
TEST_F(SysConfigTest, ServerWithoutSettingsFileKeepsTheConnectionType)
{
    writeInitial();
    writeConnection(false, TDBInfo{"pw", "/data/repo.db", "", "QSQLITE", "", 6});
    // Makes sure that saving the connection did not create a settings file, because the defaults
    // below are used only without one.
    ASSERT_FALSE(QFile::exists(branch(false) + "/VerantixCfg.cfg"));
    TSysConfig c(false, QString());
    EXPECT_FALSE(c.bServerInstalled);
    EXPECT_FALSE(c.bConfigFileExists);
    // These three are defaults. Without any configuration folder the poll interval stays 0, so 10
    // also shows that the folder was found.
    EXPECT_EQ(c.iConnections, 5);
    EXPECT_EQ(c.sClass_Priority, "Normal");
    EXPECT_EQ(c.iPollEvery, 10);
    // If the defaults also reset the type, it would no longer match the connection string, which
    // was built for type 6.
    EXPECT_EQ(c.iDBType, 6);
    // Empty server, user and password leave no parts behind in the string.
    EXPECT_EQ(c.sConnectString, "Provider=QSQLITE;Data Source=/data/repo.db");
}

TEST_F(SysConfigTest, ClientSettingsDependOnClientSetup)
{
    writeInitial();
    // Separates a missing file from a missing key: without a file the client takes 32 threads and
    // a poll interval of 10, while a key missing from an existing file gives -1. MaxThreads and
    // DBLog keep their defaults until ClientSetup is set, but PollEvery is taken from the file
    // either way, hence -1 in the second row.
    struct Case {
        const char *what;
        QByteArray keys; // null: no settings file
        int maxThreads;
        bool dbLog;
        int pollEvery;
        bool installed;
    } cases[] = {
        {"no settings file", QByteArray(), 32, true, 10, false},
        {"settings without ClientSetup", QByteArray("Other=1\r\n"), 32, true, -1, false},
        {"set up, keys missing", QByteArray("ClientSetup=1\r\n"), -1, false, -1, true},
        {"set up with values", QByteArray("ClientSetup=2\r\nMaxThreads=8\r\nDBLog=1\r\nPollEvery=20\r\n"), 8, true, 20,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one path, so the file of the row before has to go first or the row
        // without a file would read it.
        QFile::remove(branch(true) + "/VerantixCfg.cfg");
        if (!c.keys.isNull())
            writeSettings(true, c.keys);
        TSysConfig cfg(true, QString());
        EXPECT_EQ(cfg.sConfigKeyPath, branch(true));
        EXPECT_EQ(cfg.iMaxThreads, c.maxThreads);
        EXPECT_EQ(cfg.bDBLog, c.dbLog);
        EXPECT_EQ(cfg.iPollEvery, c.pollEvery);
        // Follows ClientSetup and not the mere presence of the file: the second row has a file but
        // does not count as installed.
        EXPECT_EQ(cfg.bClientInstalled, c.installed);
    }
    // Opening the configuration made the folder for the installer.
    EXPECT_TRUE(QDir(branch(true)).exists());
}

TEST_F(SysConfigTest, SetConfigurationPathCreatesTheInitialFile)
{
    TSysConfig c(false, QString());
    // An empty path is ignored, so no initial file appears that would point nowhere.
    c.SetConfigurationPath("");
    EXPECT_FALSE(QFile::exists(c.sFullinitailConfigFile));
    EXPECT_TRUE(c.GetConfigurationPath().isEmpty());

    // One call does three things: it writes the initial file with this Path, creates the server
    // folder and sets the file names in the object. It does not create the settings file.
    c.SetConfigurationPath(configRoot());
    EXPECT_TRUE(QFile::exists(c.sFullinitailConfigFile));
    EXPECT_EQ(c.GetConfigurationPath(), configRoot());
    EXPECT_EQ(c.sIniFileFullName, branch(false) + "/VerantixCfg.cfg");
    EXPECT_TRUE(QDir(branch(false)).exists());
    EXPECT_FALSE(c.bConfigFileExists);

    // The installer then writes the settings and reopens them.
    EXPECT_FALSE(c.CreateOpenConfig());
    // Writing the first value creates the settings file, and that is what makes the next
    // CreateOpenConfig succeed.
    c.SetServerSetup(1);
    EXPECT_TRUE(c.CreateOpenConfig());
    EXPECT_EQ(c.GetServerSetup(), 1);
}

TEST_F(SysConfigTest, SettersWriteAtOnce)
{
    writeInitial();
    // An empty [Main] section is enough: the setters need an existing configuration, not existing
    // keys.
    writeSettings(false, "");
    TSysConfig c(false, QString());
    // Number setters take text and write only what parses as an integer. "abc" therefore leaves
    // the 15 in place, " 4" is stored as 4 without its blank, and "x1" does not create a
    // Connections key at all.
    c.SetPollEvery("15");
    c.SetPollEvery("abc"); // no integer: nothing written
    c.SetMaxThreads(" 4");
    c.SetConnections("x1");
    c.SetClass_Priority("Time-Critical");
    c.SetPath("/opt/vx");
    c.SetLog_path("/var/log/vx");
    c.SetNativeSQL("No");
    c.SetStop(1);
    c.SetDBSetup(2);
    c.SetClientSetup(3);
    c.SetServerSetup(4);
    // A Boolean is stored as a digit, so false is found as "0" below.
    c.SetDBLog(false);

    // Reads the file through a separate object, so the checks see what reached the disk and not
    // values held by c.
    Tuc_IniFile ini(c.sIniFileFullName);
    EXPECT_EQ(ini.ReadString("Main", "PollEvery", ""), "15");
    EXPECT_EQ(ini.ReadString("Main", "MaxThreads", ""), "4");
    EXPECT_FALSE(ini.ValueExists("Main", "Connections"));
    EXPECT_EQ(ini.ReadString("Main", "Class_Priority", ""), "Time-Critical");
    EXPECT_EQ(ini.ReadString("Main", "Path", ""), "/opt/vx");
    EXPECT_EQ(ini.ReadString("Main", "Log_Path", ""), "/var/log/vx");
    EXPECT_EQ(ini.ReadString("Main", "NativeSQL", ""), "No");
    EXPECT_EQ(ini.ReadString("Main", "DBLog", ""), "0");
    EXPECT_EQ(c.GetStop(), 1);
    EXPECT_EQ(c.GetDBSetup(), 2);
    EXPECT_EQ(c.GetClientSetup(), 3);
    EXPECT_EQ(c.GetServerSetup(), 4);
    // Key names are matched without regard to case. Once deleted, the key reads as 0, just like
    // one that was never written.
    EXPECT_TRUE(c.DeleteIniKey("stop"));
    EXPECT_EQ(c.GetStop(), 0);

    // A new object sees the values at once.
    TSysConfig again(false, QString());
    EXPECT_EQ(again.iPollEvery, 15);
    EXPECT_EQ(again.sClass_Priority, "Time-Critical");
}

// The installer writes with one object, a program reads with another; a 30-character password
// with characters of the 8-bit code page survives both files.
TEST_F(SysConfigTest, ConnectionRoundTrip)
{
    writeInitial();
    writeSettings(true, "ClientSetup=1\r\n");
    // Mixes characters that take one byte in Windows-1252 but several in UTF-8, so storing the
    // text as UTF-8 would need more than 30 bytes.
    const QString password = QString::fromUtf8("éßÄÖÜ-ñø€£¥©®±µ¶·¿ÀÆÇÈÉÐÑÒ×Øþ!");
    // 30 characters are the most that the shorter connection file keeps, as the fallback test
    // shows. The assertion guards the literal against an edit or a wrong source encoding that
    // would change its length.
    ASSERT_EQ(password.size(), 30);
    // Covers several database types, a backslash and a port in the server name, an accented user
    // name, and a record in which each text is empty.
    struct Case {
        TDBInfo info;
    } cases[] = {
        {{password, "REPO", "sqlhost\\INST", "SQLOLEDB", QString::fromUtf8("dómain-user"), 1}},
        {{password, "ORCL_NET", "ignored", "OraOLEDB.Oracle.1", "scott", 0}},
        {{password, "repo", "db:5433", "QPSQL", "vx", 5}},
        {{"", "", "", "", "", 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.info.iDBType);
        // Overwrites the connection files of the row before, so a shorter value must not keep the
        // end of an older, longer one.
        writeConnection(true, c.info);
        TSysConfig reader(true, QString());
        EXPECT_EQ(reader.sPassword, c.info.sPassword);
        EXPECT_EQ(reader.sDatabase, c.info.sDatabase);
        EXPECT_EQ(reader.sDBServer, c.info.sDBServer);
        EXPECT_EQ(reader.sProvider, c.info.sProvider);
        EXPECT_EQ(reader.sUser_ID, c.info.sUser_ID);
        EXPECT_EQ(reader.iDBType, c.info.iDBType);
        // The string is built when the files are read, so it has to equal the one built directly
        // from the original values. Type 4 with empty fields still yields a string.
        EXPECT_EQ(reader.sConnectString, *BuildConnectString(c.info));
        for (const QString &f : {reader.sDBFileFullName, reader.sDBFileFullName2}) {
            struct stat st {};
            ASSERT_EQ(stat(f.toLocal8Bit().constData(), &st), 0);
            // Both files hold the password, so only their owner may read or write them. The mask
            // drops the file type bits that st_mode also contains.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
}

TEST_F(SysConfigTest, LongFileFirstShortFileAsFallback)
{
    writeInitial();
    writeSettings(false, "");
    // 1 + 39 = 40 characters, ten more than the shorter file keeps. The length of what is read
    // back therefore tells which of the two files was used.
    const QString password = QString::fromUtf8("ß") + QString(39, 'p');
    writeConnection(false, TDBInfo{password, "repo", "srv", "SQLOLEDB", "user", 3});
    TSysConfig c(false, QString());
    EXPECT_EQ(c.sPassword, password);
    // Windows authentication: no password or user in the string, whatever the file holds.
    EXPECT_FALSE(c.sConnectString.contains("Password="));
    EXPECT_FALSE(c.sConnectString.contains("User ID="));

    // With the longer file gone, the reader falls back to the shorter one and gets the first 30
    // characters: the leading letter and 29 of the 39 p.
    QFile::remove(c.sDBFileFullName2);
    TSysConfig shortOnly(false, QString());
    EXPECT_EQ(shortOnly.sPassword, password.left(30));
    EXPECT_TRUE(shortOnly.GetDBInfo());
    // GetDBInfo accepts either file, while GetDBInfo2 needs the longer one.
    EXPECT_FALSE(shortOnly.GetDBInfo2());

    shortOnly.DeleteDBInfoFile();
    shortOnly.DeleteDBInfoFile(); // missing files are ignored
    TSysConfig none(false, QString());
    EXPECT_FALSE(none.GetDBInfo());
    // Once both files are gone, a new object has no connection data and builds no string.
    EXPECT_TRUE(none.sConnectString.isEmpty());
}

// An unknown type code leaves the connection string as it was.
TEST_F(SysConfigTest, UnknownTypeKeepsThePreviousString)
{
    writeInitial();
    writeSettings(false, "");
    writeConnection(false, TDBInfo{"pw", "repo", "srv", "SQLOLEDB", "user", 1});
    TSysConfig c(false, QString());
    const QString before = c.sConnectString;
    // If the first string were empty, the comparison at the end would hold without proving
    // anything.
    ASSERT_FALSE(before.isEmpty());
    // The record with type 9 is saved and read back in full. Only the connection string has no
    // rule for that type and so stays as built for type 1, which means that after this the fields
    // and the string describe different connections.
    c.SaveDBInfo("pw2", "repo2", "srv2", "X", "u", 9);
    EXPECT_TRUE(c.GetDBInfo());
    EXPECT_EQ(c.iDBType, 9);
    EXPECT_EQ(c.sPassword, "pw2");
    EXPECT_EQ(c.sConnectString, before);
}

TEST_F(SysConfigTest, ConnectionFileErrorsReachTheCaller)
{
    writeInitial();
    writeSettings(false, "");
    vxtest::writeFile(branch(false) + "/VerantixDBCfg2.dat", QByteArray(100, '\0'));
    // A damaged connection file is not treated like a missing one: the constructor itself throws,
    // so code that creates a TSysConfig must be ready for EInOutError.
    EXPECT_THROW(TSysConfig(false, QString()), EInOutError);

    // Without a configuration folder there is nowhere to write.
    QFile::remove(branch(false) + "/VerantixDBCfg2.dat");
    // Without the initial file the configuration root is unknown again, even though its folders
    // still exist. The damaged file had to go as well, so that the only error left is the one from
    // saving.
    QFile::remove(initialFolder() + "/VerantixiniCfg.cfg");
    TSysConfig noFolder(false, QString());
    EXPECT_THROW(noFolder.SaveDBInfo("a", "b", "c", "d", "e", 1), EInOutError);
}

// The installation's settings file may set the scrambler values, the e-mail TLS checks and the
// ODBC drivers of the database kinds reached through ODBC.
TEST_F(SysConfigTest, SiteSettingsComeFromTheSettingsFile)
{
    writeInitial();
    // Number values may be written in hex or decimal. Keys left out, such as the scrambler's
    // addend and the SQL Server driver, must keep their built-in defaults.
    writeSettings(false, "ScrambleConfigKey=0x1234\r\nScrambleMultiplier=4711\r\n"
                         "SMTPCAFile=/etc/ssl/private-ca.pem\r\nSMTPVerifyPeer=0\r\n"
                         "ODBCDriverDB2=IBM DB2 ODBC DRIVER\r\n");
    // The helper's TSysConfig reads the settings file first, so this record is scrambled with the
    // site's key, and the process-wide values read below are already those of the site.
    writeConnection(false, TDBInfo{"secret", "repo", "srv", "SQLOLEDB", "user", 1});
    const ScrambleKeys keys = GetScrambleKeys();
    EXPECT_EQ(keys.configKey, 0x1234);
    EXPECT_EQ(keys.multiplier, 4711);
    EXPECT_EQ(keys.addend, ScrambleKeys{}.addend);

    TSysConfig reader(false, QString());
    // Writer and reader both take the key from the same settings file. Changing that key later
    // would make connection files written before it unreadable.
    EXPECT_EQ(reader.sPassword, "secret");
    // The file really is scrambled with the site's key.
    const TDBInfo withDefaults = DecodeDBInfoRecord(root.read("cfg/Verantix/Server/VerantixDBCfg2.dat"),
                                                    TDBInfoLayout::Long, keys.configKey, keys);
    EXPECT_EQ(withDefaults.sPassword, "secret");
    // Shows that the site key makes a difference: text scrambled with 0x1234 does not come back
    // under the built-in values.
    EXPECT_NE(UnscrambleBytes(ScrambleBytes("secret", 0x1234, keys), ScrambleKeys{}.configKey, ScrambleKeys{}),
              QByteArray("secret"));
    // These functions take no key argument and use the process-wide values, so both calls have to
    // run under the same settings.
    EXPECT_EQ(TSysConfig::CDecrypt(TSysConfig::CEncrypt("secret")), QByteArray("secret"));

    const TSmtpTlsSettings tls = GetSmtpTlsSettings();
    EXPECT_EQ(tls.sCAFile, "/etc/ssl/private-ca.pem");
    // SMTPVerifyPeer=0 switches the check of the mail server's certificate off.
    EXPECT_FALSE(tls.bVerifyPeer);

    const OdbcDriverNames drivers = GetOdbcDriverNames();
    EXPECT_EQ(drivers.db2, "IBM DB2 ODBC DRIVER");
    EXPECT_EQ(drivers.sqlServer, OdbcDriverNames{}.sqlServer);
}

} // namespace
