/*
 * Decides what each set-up mode shows and accepts, and runs its OK step, without touching a
 * window. Free functions turn a mode, a set of database fields or a loaded setting into plain
 * values, while TSetConfigRules holds the set-up object of the current showing and the component
 * chosen last. begin() has to come first, since chooseComponent(), CheckCreation() and RunOk() use
 * the object it makes. RunOk() does not call CheckCreation(); that check is the caller's to make
 * beforehand.
 */
#include "ucSetConfigRules.h"

#include "common/ucSysConfig.h"
#include "platform/vxPaths.h"
#include "ucInstallSteps.h"
#include "ucServiceInstaller.h"

#include <QDir>
#include <QFileInfo>

namespace vx::setup {

namespace {

// Equals the place of SQLite in DatabaseTypeItems() and the literal 6 in ucSetupFields.cpp; they
// have to change together.
constexpr int kSqlite = 6;

} // namespace

// SideState(), CheckDatabaseFields() and ProviderForType() test these places as numbers, so
// inserting or moving an entry would make a chosen item mean another kind there.
QStringList DatabaseTypeItems()
{
    return {QStringLiteral("Oracle"),        QStringLiteral("SQL Server"), QStringLiteral("SQL Server Native"),
            QStringLiteral("SQL Server WA"), QStringLiteral("SQL Server Native WA"), QStringLiteral("PostgreSQL"),
            QStringLiteral("SQLite")};
}

namespace {

// The lists of numbers first, first + step, ... last, and the item holding a number.
QStringList numberItems(int first, int step, int last)
{
    QStringList items;
    for (int n = first; n <= last; n += step)
        items << QString::number(n);
    return items;
}

// Inverts numberItems(): with 10, 10, 60 the text "30" gives (30 - 10) / 10 = 2, while "35" leaves
// a remainder of 5 and gets the fallback. Text that is no number, or too large for an int, leaves
// ok false and gets it too.
int numberItem(const QString &text, int first, int step, int last, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < first || n > last || (n - first) % step != 0)
        return fallback;
    return (n - first) / step;
}

} // namespace

QStringList PollItems() { return numberItems(10, 10, 60); }
QStringList ThreadItems() { return numberItems(1, 1, 64); }
int PollItemIndex(const QString &seconds) { return numberItem(seconds, 10, 10, 60, 0); }
int ThreadItemIndex(const QString &limit) { return numberItem(limit, 1, 1, 64, 10); }

TWizardLayout LayoutFor(TSetupMode mode, const QString &okCaption)
{
    TWizardLayout l;
    // Also the configuration program's title.
    l.windowCaption = QStringLiteral("Verantix System Configuration");
    switch (mode) {
    case TSetupMode::RepositoryCreation:
        l.componentGroupVisible = l.componentGroupEnabled = false;
        l.mainPanelVisible = false;
        l.adminPasswordVisible = true;
        break;
    case TSetupMode::ClientInstall:
    case TSetupMode::ClientUpgrade:
        l.component = 0;
        l.componentGroupEnabled = false;
        l.logPathVisible = false;
        break;
    case TSetupMode::ServerInstall:
    case TSetupMode::ServerUpgrade:
        l.component = 1;
        l.componentGroupEnabled = false;
        l.createSamplesVisible = true;
        break;
    case TSetupMode::Configuration:
        l.component = 0;
        l.appPathEnabled = false;
        l.moveUp = true;
        break;
    }
    // An upgrade keeps the installed connection.
    if (okCaption == QLatin1String("Upgrade")) {
        // The test is on the button's exact caption, not on the mode, so a changed or translated
        // caption would leave these enabled.
        l.appPathEnabled = false;
        l.connectionEnabled = false;
    }
    // Worked out last because it depends on the component set above: 1 in the server modes hides
    // the tab, 0 and the untouched -1 of RepositoryCreation show it.
    l.securityTabVisible = SecurityTabVisibleFor(l.component);
    return l;
}

bool SecurityTabVisibleFor(int component)
{
    return component != 1;
}

TSideState SideState(const TDatabaseFields &f)
{
    TSideState s;
    s.serverUsed = f.iDBType >= 1 && f.iDBType <= 5;
    s.userUsed = s.passwordUsed = f.iDBType != kSqlite;
    const auto filled = [](const QString &v) { return !v.trimmed().isEmpty(); };
    // An unchosen kind (-1) fails the range test and so never counts as filled, whatever the
    // texts. SQLite needs only the database name; Oracle (0) needs name, user and password.
    s.filled = f.iDBType >= 0 && f.iDBType <= kSqlite && filled(f.sDatabase)
        && (!s.userUsed || filled(f.sUserName)) && (!s.passwordUsed || filled(f.sPassword))
        && (!s.serverUsed || filled(f.sDBServer));
    return s;
}

void ClearUnusedFields(TDatabaseFields &f)
{
    // With no kind chosen (-1) the server is emptied, while user and password stay.
    const TSideState s = SideState(f);
    if (!s.serverUsed)
        f.sDBServer.clear();
    if (!s.userUsed)
        f.sUserName.clear();
    if (!s.passwordUsed)
        f.sPassword.clear();
}

void MakeSqlitePathsAbsolute(TSetupFields &fields)
{
    // cleanPath() folds "." and ".." parts, so "a.db" and "./a.db" end as the same text for the
    // exact comparison in CheckSeparateDatabases(). A blank name is left alone, for
    // CheckDatabaseFields() to refuse.
    for (TDatabaseFields *f : {&fields.system, &fields.security})
        if (f->iDBType == kSqlite && !f->sDatabase.trimmed().isEmpty())
            f->sDatabase = QDir::cleanPath(QFileInfo(platform::toLocalPath(f->sDatabase.trimmed())).absoluteFilePath());
}

std::optional<TFocusError> CheckSide(TFieldSide side, const TDatabaseFields &fields)
{
    if (const auto err = CheckDatabaseFields(fields))
        return TFocusError{side, err->field, TAdminField::Password, err->message};
    return std::nullopt;
}

// Both texts are compared as typed, so a trailing blank in one of them is a difference. Two empty
// texts report the missing password, not a mismatch.
std::optional<TFocusError> CheckAdminPassword(const QString &password, const QString &confirmation)
{
    if (password.isEmpty())
        return TFocusError{TFieldSide::Administrator, TDbField::Type, TAdminField::Password,
                           QStringLiteral("Administrator Password must be entered !")};
    if (password != confirmation)
        return TFocusError{TFieldSide::Administrator, TDbField::Type, TAdminField::Confirmation,
                           QStringLiteral("Administrator Password and its confirmation must be the same !")};
    return std::nullopt;
}

bool PausesBetweenSteps(const QString &programFolder)
{
    return !QFileInfo::exists(QDir(programFolder).filePath(QStringLiteral("dontcheck.cfg")));
}

QString InitialConfigFileIn(const QString &programFolder)
{
    return ReadInitialConfigFileName(QDir(programFolder).filePath(QStringLiteral("ZRInitailConfigFile.cfg"))).trimmed();
}

QString DefaultConfigurationFolder()
{
    // No separator is put in between, so the folder from GetFolderPath() has to end with one.
    return TSysConfig::GetFolderPath(35) + QStringLiteral("Verantix/Cfg");
}

// Appends without looking at the end of the path, so pass the folder as picked: "/opt/vx" gives
// "/opt/vx/Client", and a second pass would give "/opt/vx/Client/Client".
QString ApplicationFolderFor(const QString &picked, TSetupMode mode)
{
    switch (mode) {
    case TSetupMode::ClientInstall:
    case TSetupMode::ClientUpgrade: return picked + QStringLiteral("/Client");
    case TSetupMode::ServerInstall:
    case TSetupMode::ServerUpgrade: return picked + QStringLiteral("/Server");
    default: return picked;
    }
}

// Keeps only a reference to the reporter, which has to outlive this object.
TSetConfigRules::TSetConfigRules(TSetupReporter &reporter, QString programFolder)
    : reporter_(reporter), programFolder_(std::move(programFolder))
{
}

void TSetConfigRules::begin(TSetupMode mode, const QString &okCaption, const QString &configurationPath)
{
    okCaption_ = okCaption;
    // Destroys the object of an earlier showing, so references taken from setup() before this call
    // must not be used again.
    setup_ = std::make_unique<TRepositorySetup>(mode, reporter_, programFolder_, configurationPath,
                                                InitialConfigFileIn(programFolder_));
    setup_->sLibraryFolder = RightsLibraryFolder(programFolder_);
    lastComponent_ = -1;
}

int TSetConfigRules::chooseComponent(int component)
{
    // A refusal leaves lastComponent_ as it was, so the caller can put its selection back on the
    // returned number.
    if (setup_->LoadComponent(component))
        lastComponent_ = component;
    return lastComponent_;
}

std::optional<TFocusError> TSetConfigRules::CheckCreation(const QString &adminPassword,
                                                          const QString &confirmation) const
{
    if (auto err = CheckSide(TFieldSide::System, setup_->fields.system))
        return err;
    if (auto err = CheckSide(TFieldSide::Security, setup_->fields.security))
        return err;
    return CheckAdminPassword(adminPassword, confirmation);
}

bool TSetConfigRules::RunOk(TWizardHost *host, const QString &adminPassword)
{
    TRepositorySetup &s = *setup_;
    MakeSqlitePathsAbsolute(s.fields);
    switch (s.mode()) {
    case TSetupMode::RepositoryCreation: {
        s.sAdminPassword = adminPassword;
        const bool ok = s.CreateRepository();
        // The password is dropped once the call returns, whether it succeeded or not, and before
        // the host is told.
        s.sAdminPassword.clear();
        if (ok && host)
            host->SetControls(false);
        return ok;
    }
    case TSetupMode::Configuration: return s.Configure();
    default: break;
    }
    // Only the client and server modes get this far. Comparing the names needs no connection, so
    // it comes before the connection test.
    if (const auto different = CheckSeparateDatabases(s.fields)) {
        reporter_.error(*different);
        return false;
    }
    // A repository out of reach is told, and the wizard stays open to mend the fields.
    if (!s.TestSystemConnection()) {
        reporter_.error(s.errorMessage());
        return false;
    }
    const bool server = s.mode() == TSetupMode::ServerInstall || s.mode() == TSetupMode::ServerUpgrade;
    TServiceInstaller services(platform::verantixRoot());
    TInstallSteps steps(s, services);
    const bool ok = server ? steps.RunServerMode() : steps.RunClientMode();
    // A client step closes the wizard whatever its result; a failed server step leaves it open.
    return ok || !server;
}

} // namespace vx::setup
