/*
 * Takes the client from the splash window through connection, log-on and user rights to the
 * message loop. Run sets the order and reaches windows and application settings through the hooks;
 * connectRights does the security part. An early end returns 1 and leaves its reason in outcome_.
 * The security object lives in the shared state_, and each early end after its creation drops it
 * through releaseRights, while a successful start keeps it for the session.
 */
#include "ucClientStartup.h"

#include "ucUserRights.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucSecurity.h"
#include "client/foundation/dmMain.h"
#include "common/ucDailyLog.h"
#include "common/ucDateRoutines.h"
#include "common/ucFormatSettings.h"
#include "platform/vxError.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace vx::client {

namespace {

const QString kProduct = QStringLiteral("Verantix");

// The formats as configured before the client set its own.
QMutex configuredLock;
// Empty until ApplyClientFormats first runs; read and written only under configuredLock.
std::optional<TFormatSettings> configuredFormats;

// "/opt/app" becomes "/opt/app/"; a folder that already ends in either kind of slash is returned
// unchanged.
QString withSeparator(const QString &folder)
{
    return folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder : folder + u'/';
}

} // namespace

std::unique_ptr<TSecurity> TStartupHooks::createSecurity(const QString &libraryFolder)
{
    return std::make_unique<TSecurity>(libraryFolder);
}

// The folder must end in a separator, as the file name is appended directly. Whether the file
// exists decides between advice to install again and the text for a failed load or a silent
// database.
QString LogonWindowFailureText(const QString &libraryFolder)
{
    const QString windows = libraryFolder + QStringLiteral("permgate_ui.so");
    if (!QFileInfo::exists(windows))
        return QStringLiteral("The log-on window cannot be shown: %1 is missing. Install the client again from a "
                              "complete setup medium.")
            .arg(windows);
    return QStringLiteral("The log-on window cannot be shown: %1 could not be loaded, or the security database did "
                          "not answer.")
        .arg(windows);
}

void TClientStartup::reportStartupError(const QString &text)
{
    // The log first: the box may be the last thing the program shows.
    const TFormatSettings fs = FormatSettingsDefaults();
    // One line serves both stderr and the daily log: date and time, the [Start ] mark, then the
    // text.
    QStringList lines{FormatDateAndTime(fs.ShortDateFormat, fs.LongTimeFormat,
                                        QDateTimeToDateTime(QDateTime::currentDateTime()), fs)
                      + QStringLiteral(": [Start ] : ") + text};
    std::fprintf(stderr, "%s\n", qPrintable(lines.first()));
    // A log that cannot be written must not keep the box below from appearing, so the error is
    // dropped. Without a log path only stderr and the box remain.
    try {
        if (!state_.sLogPath.isEmpty())
            WriteDailyLogFile(state_.sMachineName, state_.sLogPath, state_.sAppID + QLatin1Char('_'), lines);
    } catch (const std::exception &) {
    }
    DisplayErrorBox(text);
}

// Only the first argument counts, in any case: "admin" gives 3 attempts, anything else or no
// argument 10.
int LogonAttempts(const QStringList &arguments)
{
    return !arguments.isEmpty() && arguments.first().toUpper() == u"ADMIN" ? 3 : 10;
}

void ApplyClientFormats()
{
    TFormatSettings settings = FormatSettingsDefaults();
    {
        // Only the first call saves the formats. A second one would find the client's own
        // dd/mm/yyyy in place and store that as the configured format.
        QMutexLocker lock(&configuredLock);
        if (!configuredFormats)
            configuredFormats = settings;
    }
    settings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    settings.ShortTimeFormat = QStringLiteral("hh:nn:ss");
    SetFormatSettingsDefaults(settings);
}

void RestoreSystemDefaults()
{
    TFormatSettings configured;
    {
        QMutexLocker lock(&configuredLock);
        // If ApplyClientFormats has never run, the values of a fresh TFormatSettings are used.
        configured = configuredFormats.value_or(TFormatSettings());
    }
    // Starts from the current settings and puts back four fields, so changes made to the others in
    // the meantime survive.
    TFormatSettings settings = FormatSettingsDefaults();
    settings.DateSeparator = configured.DateSeparator;
    settings.ShortDateFormat = configured.ShortDateFormat;
    settings.ShortTimeFormat = configured.ShortTimeFormat;
    settings.LongTimeFormat = configured.LongTimeFormat;
    SetFormatSettingsDefaults(settings);
}

void RaiseProcessPriority()
{
    // "Above normal" is one nice step up; an unprivileged process may not take it, and the
    // client runs as well without it.
    errno = 0;
    // -1 is a valid nice value as well as the error result, so errno, cleared just before, has to
    // tell them apart. A process at 0 asks for -1; a refusal is ignored.
    const int current = getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        (void)setpriority(PRIO_PROCESS, 0, current - 1);
}

TClientStartup::TClientStartup(TStartupHooks &hooks, TMainState &state, QStringList arguments)
    : hooks_(hooks), state_(state), arguments_(std::move(arguments))
{
}

// Moves the bar one step at a time and lets the window repaint in between: from 96 to 98 it sets
// 97, then 98. The splash is looked up again in each round because handling messages may have
// closed it. The bar never goes back, and errors are dropped, as a progress display must not stop
// the start.
void TClientStartup::setloadingprogress(int pi_pos)
{
    try {
        while (hooks_.splashExists() && hooks_.splashProgress() < pi_pos) {
            const int before = hooks_.splashProgress();
            hooks_.setSplashProgress(before + 1);
            hooks_.processMessages();
            if (hooks_.splashProgress() <= before)
                break; // a bar that does not move would hold the road here
        }
    } catch (...) {
    }
}

// Records the reason and returns the exit code, so that Run can leave in one statement.
int TClientStartup::end(TStartupOutcome outcome)
{
    outcome_ = outcome;
    return 1;
}

// Pass true once init has succeeded or may have done so; errors while closing are dropped because
// the object goes anyway. A second call finds no object and returns.
void TClientStartup::releaseRights(bool closeDatabase)
{
    if (!state_.OSecurity)
        return;
    if (closeDatabase) {
        try {
            state_.OSecurity->closedb();
        } catch (...) {
        }
    }
    state_.OSecurity.reset();
}

// Each way to false sets outcome_ first, so Run need only return.
bool TClientStartup::connectRights(Tdm_main &dm)
{
    try {
        if (!dm.CheckSecuritySystem()) {
            outcome_ = TStartupOutcome::SecurityCheckFailed;
            return false;
        }
        const QString libraryFolder = withSeparator(dm.sPath) + QStringLiteral("Lib/");
        state_.OSecurity = hooks_.createSecurity(libraryFolder);
        // The two calls report success differently: init with 1, logon below with 0.
        if (state_.OSecurity->init(dm.sSecDatabase, dm.sSecDBServer, dm.sSecDBUser_ID, dm.sSecPassword,
                                   QStringLiteral("OMNIVELA"), dm.iSecDBType)
            != 1) {
            DisplayErrorBox(QStringLiteral("Could not initialise the security system !"));
            // The database was not opened, so closedb is left out.
            releaseRights(false);
            outcome_ = TStartupOutcome::SecurityInitFailed;
            return false;
        }
        dm.isValidVerNum();
        const int logon =
            state_.OSecurity->logon(withSeparator(dm.sPath) + QStringLiteral("Verantix.bmp"), LogonAttempts(arguments_));
        if (logon != 0) {
            // The splash goes first, so that it cannot cover the message.
            hooks_.freeSplash();
            // -1: the log-on window could not be shown at all; without a word the program would
            // just end.
            if (logon == -1)
                reportStartupError(LogonWindowFailureText(libraryFolder));
            releaseRights(true);
            outcome_ = TStartupOutcome::LogonRefused;
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        // The project's own exceptions carry a QString message; the text of others is read as
        // UTF-8.
        const auto *vxError = dynamic_cast<const EVxError *>(&e);
        DisplayErrorBox(vxError ? vxError->message() : QString::fromUtf8(e.what()));
        hooks_.freeSplash();
        releaseRights(true);
        outcome_ = TStartupOutcome::StartupError;
        return false;
    }
}

int TClientStartup::Run()
{
    outcome_ = TStartupOutcome::Running;
    hooks_.setHelpFile(QStringLiteral("Verantix.chm"));
    hooks_.setApplicationTitle(kProduct);

    hooks_.processMessages();
    hooks_.setWaitCursor(true);
    hooks_.showSplash(kProduct);
    hooks_.processMessages();

    // Set before the windows and the data module are created, so that dates they format already
    // use the client's formats.
    ApplyClientFormats();

    hooks_.createSharedWindows();
    hooks_.processMessages();

    Tdm_main &dm = hooks_.createDataModule();
    if (dm.bConnected)
        hooks_.createMappingEditor();
    // Runs even without a connection; a failure over the layout files does not stop the start.
    try {
        hooks_.nameLayoutFiles(withSeparator(dm.sApplicationData) + QStringLiteral("MainCfg.cfg"),
                               withSeparator(dm.sApplicationData) + QStringLiteral("ColourCfg.cfg"));
    } catch (...) {
    }
    if (!dm.bConnected) {
        hooks_.processMessages();
        return end(TStartupOutcome::NotConnected);
    }

    if (!connectRights(dm))
        return 1;

    // Log-on may have covered the splash or taken it away, so it is brought back only if it still
    // exists.
    if (hooks_.splashExists()) {
        hooks_.setWaitCursor(false);
        hooks_.showSplashAgain();
        hooks_.processMessages();
    }
    // OSecurity is set here, because connectRights returns true only after a successful log-on.
    // The rights are loaded after this, when state_ already holds the user.
    state_.OSecurity->get_userid(state_.sUserID);

    TUserRights rights(state_, *state_.OSecurity);
    TUserRightsView view;
    // LoadSecurity reports its progress and the administration choice through these callbacks, so
    // the rights code needs no knowledge of the hooks.
    view.setLoadingProgress = [this](int position) { setloadingprogress(position); };
    view.showAdministration = [this](bool admin) { hooks_.showAdministration(admin); };
    if (!rights.LoadSecurity(dm, view)) {
        releaseRights(true);
        return end(TStartupOutcome::RightsNotLoaded);
    }

    setloadingprogress(96);
    hooks_.setApplicationTitle(QStringLiteral("Verantix Client"));
    setloadingprogress(98);
    hooks_.createSelectAndAbout();
    setloadingprogress(100);
    hooks_.processMessages();

    hooks_.setWaitCursor(false);
    hooks_.applyHintSettings();
    RaiseProcessPriority();
    // Running is also the outcome after a normal end; from here on the message loop's result is
    // the exit code.
    outcome_ = TStartupOutcome::Running;
    return hooks_.runMessageLoop();
}

} // namespace vx::client
