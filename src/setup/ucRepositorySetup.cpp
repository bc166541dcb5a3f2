/*
 * Carries out the installer's set-up work: it loads a component's settings into the fields, and
 * from the edited fields creates a repository or rewrites a configuration. CreateRepository tests
 * both databases, builds the rights tables and then the repository, and writes the settings before
 * the creation commits. Configure needs a configuration loaded first; it tests the repository,
 * rewrites the files and then updates the registration row. The steps share the fields, the
 * current configuration in config_, the open connection in dbMain_ and the last connection failure
 * in sErrorMsg_. Both turn standard exceptions into a reported error and a false result.
 */
#include "ucRepositorySetup.h"

#include "common/vxSqlDialect.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "platform/vxPrivateFile.h"
#include "ucRegistration.h"
#include "ucRepositoryCreator.h"
#include "ucSchemaRenderer.h"
#include "ucSecuritySetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vx::setup {

namespace {

// Adds the closing slash once: "/opt/app" becomes "/opt/app/", and "/opt/app/" stays as it is. An
// empty folder stays empty, since a lone slash would turn a relative path into one from the root.
QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The connection files as they are before a rewrite, so that a failed rewrite puts them back
// and the machine keeps a working connection.
struct FileBackup {
    QString name;
    bool existed = false;
    QByteArray bytes;

    // Reads the file at once, so the object has to be built before the rewrite starts.
    explicit FileBackup(QString fileName) : name(std::move(fileName))
    {
        QFile f(name);
        existed = !name.isEmpty() && f.open(QIODevice::ReadOnly);
        if (existed)
            bytes = f.readAll();
    }
    void restore() const
    {
        if (name.isEmpty())
            return;
        // There was no file before, so whatever the failed rewrite left under this name is
        // removed.
        if (!existed) {
            QFile::remove(name);
            return;
        }
        // QSaveFile writes to a temporary file and replaces the target only on commit. If opening,
        // setting the permissions or writing every byte fails, commit is not reached and the
        // target stays as it is. The permissions are narrowed to the owner before the content goes
        // in, so the connection settings are not readable by others in between.
        QSaveFile f(name);
        if (f.open(QIODevice::WriteOnly) && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            && f.write(bytes) == bytes.size())
            f.commit();
    }
};

} // namespace

// Prefers the library on the medium and tests for the file itself, not just the folder. For the
// medium "/mnt/cd" it looks for "/mnt/cd/Client/Lib/permgate.so"; when that is absent, the Lib
// folder beside the running program is returned without a further test.
QString RightsLibraryFolder(const QString &medium)
{
    const QString onMedium = withSlash(medium) + QStringLiteral("Client/Lib/");
    if (QFileInfo::exists(onMedium + QStringLiteral("permgate.so")))
        return onMedium;
    return platform::executableFolder() + QStringLiteral("/Lib/");
}

TRepositorySetup::TRepositorySetup(TSetupMode mode, TSetupReporter &reporter, QString exePath,
                                   QString configurationPath, QString initialConfigFile)
    : mode_(mode), reporter_(reporter), exePath_(withSlash(std::move(exePath))),
      configurationPath_(std::move(configurationPath)), initialConfigFile_(std::move(initialConfigFile))
{
    // exePath_ already ends in a slash here, or is empty, so the parts can simply be joined.
    sLibraryFolder = exePath_ + QStringLiteral("Client/Lib/");
}

TRepositorySetup::~TRepositorySetup() = default;

std::unique_ptr<TSysConfig> TRepositorySetup::newConfig(bool client) const
{
    auto config = std::make_unique<TSysConfig>(client, initialConfigFile_);
    config->SetConfigurationPath(configurationPath_);
    return config;
}

// The client configuration is built on first use and then reused. It is a separate object from
// config_, which LoadComponent and writeCreatedSettings replace.
TSysConfig &TRepositorySetup::mainConfig()
{
    if (!mainConfig_)
        mainConfig_ = newConfig(true);
    return *mainConfig_;
}

bool TRepositorySetup::LoadComponent(int component)
{
    const bool configuring = mode_ == TSetupMode::Configuration;
    // A refused component leaves the one loaded before (its configuration and fields) in place.
    std::unique_ptr<TSysConfig> chosen;
    if (component == 1) {
        chosen = newConfig(false);
        // The server's set-up flag is asked of a client configuration, not of the server
        // configuration just built. The test applies only when configuring, because the other
        // modes may run before the component is installed.
        if (configuring && newConfig(true)->GetServerSetup() != 1) {
            reporter_.information(QStringLiteral("Application Processing Server Not Installed"));
            return false;
        }
        fields.bDBLog = false;
    } else {
        chosen = newConfig(true);
        if (configuring && chosen->GetClientSetup() != 1) {
            reporter_.information(QStringLiteral("Application User Interface Not Installed"));
            return false;
        }
        fields.bDBLog = chosen->bDBLog;
    }
    config_ = std::move(chosen);
    TSysConfig &c = *config_;
    // Accepts only the multiples of ten from 10 to 60 and falls back to "10" for the rest. A
    // stored 30 gives item 2 and is kept; 70 gives item 6 and 25 leaves a remainder, so both
    // become "10". The remainder test matters because 25 / 10 - 1 is 1, which would otherwise
    // pass.
    const int pollItem = c.iPollEvery / 10 - 1;
    fields.sPollEvery = c.iPollEvery % 10 == 0 && pollItem >= 0 && pollItem <= 5 ? QString::number(c.iPollEvery)
                                                                                  : QStringLiteral("10");
    fields.sMaxThreads = c.iMaxThreads >= 1 && c.iMaxThreads <= 64 ? QString::number(c.iMaxThreads) : QStringLiteral("11");

    fields.system.sUserName = c.sUser_ID;
    fields.system.sPassword = c.sPassword;
    fields.system.iDBType = c.iDBType;
    fields.system.sDatabase = c.sDatabase;
    fields.system.sDBServer = c.sDBServer;

    bool haveRegistration = false;
    // Without filled system fields there is no repository to ask.
    if (!CheckDatabaseFields(fields.system)) {
        try {
            closeConnection();
            const auto db = open(fields.system);
            // This connection lives only for the read and is not kept in dbMain_; the connection
            // tests open their own later.
            haveRegistration = TRegistration(*db).ReadSecurityRegistration(fields.security, fields.bLoginWithPassword);
        } catch (const std::exception &) {
            // An unreachable repository is reported by the connection test of the OK step.
        }
    }
    // Without a readable registration the security fields start out with the repository's names
    // and password, as a proposal to edit. CheckSeparateDatabases still examines the pair before
    // anything is created or configured.
    if (!haveRegistration) {
        fields.security.sDatabase = fields.system.sDatabase;
        fields.security.sUserName = fields.system.sUserName;
        fields.security.sDBServer = fields.system.sDBServer;
        fields.security.sPassword = fields.system.sPassword;
    }

    // An existing installation keeps its stored folders. A new one starts from the component's
    // default folder with the log beneath it, so "/opt/app" gives "/opt/app/Log".
    if (configuring || isUpgrade()) {
        fields.sAppPath = c.sPath;
        fields.sLogPath = c.sLog_path;
    } else {
        fields.sAppPath = component == 1 ? c.sDefServerPath : c.sDefClientPath;
        fields.sLogPath = fields.sAppPath + QStringLiteral("/Log");
    }
    // Any number other than 1 counts as the client and is stored as 0. WriteConfiguration and
    // UpdateSecurityRegistration branch on this value.
    component_ = component == 1 ? 1 : 0;
    return true;
}

// Reports a refused field at once and leaves sErrorMsg_ alone, which lets CreateRepository tell a
// refused field from a failed connection.
bool TRepositorySetup::checkFields(const TDatabaseFields &f)
{
    if (const auto err = CheckDatabaseFields(f)) {
        reporter_.error(err->message);
        return false;
    }
    return true;
}

namespace {

// The security database holds the password hashes, the repository sealed passwords: an SQLite
// file the installer is about to open (and so create) is made private first, with the folders
// made for it (SQLite gives its journal files the mode of the database file).
void makePrivate(const TDatabaseFields &f)
{
    if (SqlDialect::forType(f.iDBType).qtDriver() == QLatin1String("QSQLITE"))
        platform::CreatePrivateFile(platform::toLocalPath(f.sDatabase));
}

} // namespace

std::unique_ptr<DbConnection> TRepositorySetup::open(const TDatabaseFields &f) const
{
    // Only repository creation may bring a new SQLite file into being. In the other modes a
    // mistyped path has to fail instead of opening an empty database. makePrivate must come before
    // the connection, which would otherwise create the file with default permissions.
    const bool creating = mode_ == TSetupMode::RepositoryCreation;
    if (creating)
        makePrivate(f);
    return std::make_unique<DbConnection>(f.iDBType, ConnectStringFor(f), GetOdbcDriverNames(),
                                          creating ? SqliteOpenMode::CreateIfMissing : SqliteOpenMode::ExistingOnly);
}

void TRepositorySetup::closeConnection()
{
    dbMain_.reset();
}

bool TRepositorySetup::TestSystemConnection()
{
    closeConnection();
    try {
        // The connection stays in dbMain_ for the steps that follow. After a failure dbMain_ is
        // empty and the text waits in sErrorMsg_ for the caller to report.
        dbMain_ = open(fields.system);
        return true;
    } catch (const std::exception &e) {
        sErrorMsg_ = ConnectionFailureText(fields.system, QStringLiteral("the repository"), QString(), ErrorText(e));
        return false;
    }
}

bool TRepositorySetup::TestSecurityConnection()
{
    if (!checkFields(fields.security))
        return false;
    try {
        // The connection is dropped again straight away; what counts is whether opening it raised
        // an error.
        open(fields.security);
        return true;
    } catch (const std::exception &e) {
        sErrorMsg_ = ConnectionFailureText(fields.security, QStringLiteral("the security database"),
                                           QStringLiteral("sec-"), ErrorText(e));
        return false;
    }
}

bool TRepositorySetup::CreateSystemTables()
{
    closeConnection();
    if (!checkFields(fields.system) || !checkFields(fields.security))
        return false;
    objectLabel_.clear();
    try {
        {
            makePrivate(fields.system);
            makePrivate(fields.security);
            client::TSecurity security(sLibraryFolder);
            dbMain_ = std::make_unique<DbConnection>(fields.system.iDBType, ConnectStringFor(fields.system));
            try {
                security.init_install(fields.security.sDatabase, fields.security.sDBServer, fields.security.sUserName,
                                      fields.security.sPassword, fields.security.iDBType);
            } catch (const std::exception &) {
                // install_tables below reports a security database that is out of reach.
            }
            // A failure to close the rights library is ignored, so it cannot replace the result or
            // the message of the step that ended.
            auto closeRights = [&security] {
                try {
                    security.closedb();
                } catch (const std::exception &) {
                }
            };

            TRepositoryCreator creator(*dbMain_);
            // Asked before install_tables, so a database that already holds a repository is
            // refused before any rights tables are installed for it.
            if (creator.repositoryExists()) {
                reporter_.error(QStringLiteral("Database objects already created !"));
                closeConnection();
                closeRights();
                return false;
            }

            QString userId;
            // Starts at the failure value, so an exception from install_tables ends in the same
            // branch as a returned -1.
            int installed = -1;
            try {
                installed = security.install_tables(userId);
            } catch (const std::exception &) {
            }
            if (installed == -1) {
                reporter_.error(QStringLiteral("Could not install the system security !"));
                closeConnection();
                closeRights();
                return false;
            }
            userId = userId.trimmed();
            // Rights tables that were there already belong to a site: their administrator keeps
            // the password and lock-out it has. Only one that never got a password (a first run
            // that stopped before it) gets it now.
            const bool keepAdministrator = installed == 0 && administratorHasPassword(userId);
            if (keepAdministrator)
                reporter_.information(QStringLiteral("The security database %1 holds the rights tables already: its "
                                                     "administrator %2 keeps the password it has")
                                          .arg(fields.security.sDatabase, userId));
            try {
                TSecuritySetup rights(security);
                // A typed password takes precedence over a generated one: with both given, the
                // third argument is false and no message shows the password. When it is generated,
                // the message below tells the user what it is. With neither given, the
                // administrator's password is not touched.
                if (!keepAdministrator && (!sAdminPassword.isEmpty() || bGenerateAdminPassword)) {
                    QString password = sAdminPassword;
                    rights.SetInstallPassword(userId, password, bGenerateAdminPassword && sAdminPassword.isEmpty());
                    if (sAdminPassword.isEmpty())
                        reporter_.information(QStringLiteral("Security administrator %1, password %2 (to be changed at "
                                                             "the first log-on)")
                                                  .arg(userId, password));
                }
                // The rights are configured for an existing administrator as well; only the
                // password step depends on keepAdministrator.
                rights.Config_Security(userId);
            } catch (const EVxError &e) {
                reporter_.error(e.message());
                closeConnection();
                closeRights();
                return false;
            }
            closeRights();
        }

        const QStringList statements = SchemaRenderer::statementsFor(dbMain_->dialect());
        reporter_.caption(QStringLiteral("Creating DB Object:"));
        // The extra 40 are the four advances of 10 in writeCreatedSettings. With 200 statements
        // the bar runs to 240: 200 single steps, then 40. A change to the advances there has to be
        // matched here.
        reporter_.barMax(int(statements.size()) + 40);
        // The settings and the security registration are written after the last statement,
        // while the creation's transaction is still open: a failure there undoes the repository.
        TRepositoryCreator(*dbMain_).run(statements, [&](int done, int total) {
            objectLabel_ = QStringLiteral(" Please wait ... ");
            reporter_.object(objectLabel_);
            reporter_.advance(1);
            reporter_.pauseStep(1);
            if (done == total)
                writeCreatedSettings();
        });
        reporter_.pauseStep(1);
        reporter_.closeProgress();
        return true;
    } catch (const std::exception &e) {
        reporter_.closeProgress();
        closeConnection();
        reporter_.error(objectLabel_ + QStringLiteral(", ") + ErrorText(e));
        return false;
    }
}

// Looks on a connection of its own, apart from the rights library. A missing row and a null or
// empty hash both give false. A failing query raises, which ends CreateSystemTables with an error
// instead of being taken for a missing password.
bool TRepositorySetup::administratorHasPassword(const QString &userId) const
{
    const auto db = open(fields.security);
    SqlStatement q(*db);
    q.setSql(QStringLiteral("select pwd_hash from sec_agent where login_id = :login_id"));
    q.setValue(u"login_id", userId);
    q.exec();
    return q.next() && !q.value(0).toString().isEmpty();
}

// Runs inside the creation's open transaction, called from the last progress step. It must neither
// commit nor swallow an error, because an exception leaving it is what makes run() roll the
// repository back.
void TRepositorySetup::writeCreatedSettings()
{
    reporter_.advance(10);
    // Puts a fresh client configuration in place, so the later WriteConfiguration and SetDBSetup
    // have one even when LoadComponent was not called.
    config_ = newConfig(true);
    reporter_.pauseStep(1);
    reporter_.advance(10);
    fields.bDBLog = config_->bDBLog;
    reporter_.advance(10);
    reporter_.pauseStep(1);
    TSysConfig &c = *config_;
    c.SetPollEvery(fields.sPollEvery);
    c.SetMaxThreads(fields.sMaxThreads);
    // Joins the open transaction and comes before SaveDBInfo, so a refused row stops the run
    // before the connection settings are saved.
    TRegistration(*dbMain_).WriteSecurityRegistration(fields.security, fields.bLoginWithPassword);
    const TDatabaseFields &s = fields.system;
    c.SaveDBInfo(s.sPassword, s.sDatabase, s.sDBServer, ProviderForType(s.iDBType), s.sUserName, s.iDBType);
    c.SetPath(fields.sAppPath);
    c.SetLog_path(fields.sLogPath);
    c.SetNativeSQL(QStringLiteral("YES"));
    c.SetDBLog(fields.bDBLog);
    reporter_.advance(10);
}

// Writes the fields to the loaded configuration; false means that none is loaded. The flag matters
// only for component 0: true writes the security registration first and saves the connection only
// if that worked, false saves the connection without it. CreateRepository passes true, Configure
// false.
bool TRepositorySetup::WriteConfiguration(bool flag)
{
    if (!config_)
        return false;
    TSysConfig &c = *config_;
    for (const QString &folder : {fields.sAppPath, fields.sLogPath})
        if (!folder.trimmed().isEmpty())
            QDir().mkpath(platform::toLocalPath(folder));
    const TDatabaseFields &s = fields.system;
    auto saveDBInfo = [&] {
        c.SaveDBInfo(s.sPassword, s.sDatabase, s.sDBServer, ProviderForType(s.iDBType), s.sUserName, s.iDBType);
    };
    c.SetPollEvery(fields.sPollEvery);
    if (component_ == 0) {
        c.SetMaxThreads(fields.sMaxThreads);
        if (!flag || SaveSecurityRegistration())
            saveDBInfo();
        c.SetPath(fields.sAppPath);
        c.SetLog_path(fields.sAppPath + QStringLiteral("/Log"));
        c.SetNativeSQL(QStringLiteral("YES"));
        c.SetDBLog(fields.bDBLog);
    } else {
        // In Configuration mode SaveSecurityRegistration answers true without touching the row, so
        // the connection is saved. In the other modes a row that could not be written keeps the
        // connection settings from being saved.
        if (SaveSecurityRegistration())
            saveDBInfo();
        c.SetPath(fields.sAppPath);
        c.SetLog_path(fields.sLogPath);
        c.SetNativeSQL(QStringLiteral("YES"));
        c.SetConnections(QStringLiteral("5"));
        c.SetStop(0);
        c.SetClass_Priority(QStringLiteral("Normal"));
    }
    return true;
}

bool TRepositorySetup::SaveSecurityRegistration()
{
    return mode_ == TSetupMode::Configuration || writeSecurityRegistration();
}

// Configure's last step: only component 0 rewrites the row, and for the server component there is
// nothing to do and the answer is true.
bool TRepositorySetup::UpdateSecurityRegistration()
{
    return component_ != 0 || writeSecurityRegistration();
}

// Needs the connection opened by TestSystemConnection or CreateSystemTables. Without it
// repository() raises, which is reported here like a database error and gives false.
bool TRepositorySetup::writeSecurityRegistration()
{
    try {
        TRegistration(repository()).WriteSecurityRegistration(fields.security, fields.bLoginWithPassword);
        return true;
    } catch (const std::exception &e) {
        reporter_.error(ErrorText(e));
        return false;
    }
}

DbConnection &TRepositorySetup::repository()
{
    if (!dbMain_)
        throw EVxError(QStringLiteral("No repository connection"));
    return *dbMain_;
}

bool TRepositorySetup::WriteDefaultValidationSet()
{
    try {
        DbConnection &db = repository();
        db.inOwnTransaction([&] {
            SqlStatement q(db);
            q.setSql(QStringLiteral("insert into Sys_ErrorsSet (iErrorSetCode, sErrorSet, iMaxErrors) "
                                    "values (:iErrorSetCode, :sErrorSet, :iMaxErrors)"));
            // The number is drawn inside the same transaction as the insert, so a failed insert
            // also undoes the draw.
            q.setValue(u"iErrorSetCode", GetNextSequenceValue(db, QStringLiteral("SEQ_ErrorSetCode")));
            q.setValue(u"sErrorSet", QStringLiteral("Default"));
            q.setValue(u"iMaxErrors", 2000);
            q.exec();
        });
        return true;
    } catch (const std::exception &e) {
        reporter_.error(ErrorText(e));
        return false;
    }
}

bool TRepositorySetup::CreateRepository()
{
    try {
        // This comparison comes before the connection tests because in creation mode those can
        // already create SQLite files.
        if (const auto different = CheckSeparateDatabases(fields)) {
            reporter_.error(*different);
            return false;
        }
        // Cleared so that a message found after the test is sure to come from this test and not
        // from an earlier attempt.
        sErrorMsg_.clear();
        if (!TestSecurityConnection()) {
            // A refused field has been reported already; a database out of reach is told here.
            if (!sErrorMsg_.isEmpty())
                reporter_.error(sErrorMsg_);
            return false;
        }
        if (!TestSystemConnection()) {
            reporter_.error(sErrorMsg_);
            return false;
        }
        reporter_.bar(0);
        if (!CreateSystemTables())
            return false;
        bool ok = WriteConfiguration(true);
        // The set-up flag is set only once the configuration has been written.
        if (ok)
            config_->SetDBSetup(1);
        // The call stands on the left of && so that it runs even when ok is already false; the
        // other order would skip it.
        ok = WriteDefaultValidationSet() && ok;
        return ok;
    } catch (const std::exception &e) {
        reporter_.error(ErrorText(e));
        return false;
    }
}

bool TRepositorySetup::Configure()
{
    try {
        if (!config_)
            throw EVxError(QStringLiteral("No system component chosen"));
        if (const auto different = CheckSeparateDatabases(fields)) {
            reporter_.error(*different);
            return false;
        }
        // Tests the edited fields before any file is touched, and leaves the connection open for
        // UpdateSecurityRegistration.
        if (!TestSystemConnection()) {
            reporter_.error(sErrorMsg_);
            return false;
        }
        // The new files replace the old ones atomically; the old ones are not deleted first,
        // and a rewrite that fails half-way puts them back.
        const FileBackup shortFile(config_->sDBFileFullName), longFile(config_->sDBFileFullName2);
        try {
            WriteConfiguration(false);
        } catch (...) {
            shortFile.restore();
            longFile.restore();
            // Passed on after both files are restored, so the outer handler reports the original
            // error.
            throw;
        }
        return UpdateSecurityRegistration();
    } catch (const std::exception &e) {
        reporter_.error(ErrorText(e));
        return false;
    }
}

} // namespace vx::setup
