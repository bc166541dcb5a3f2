#pragma once
// The client's start-up road: splash, format settings, the shared windows, the data module and
// its repository, the layout files, the security database check, the rights client, the log-on,
// the rights, and the message loop. Every window it makes and the message loop itself sit
// behind TStartupHooks, which the client's main fills with the real windows and tests replace.
// A failure on the road ends it before the message loop, as the failure table says.
#include "ucMainState.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace vx::client {

class Tdm_main;
class TUserRights;

// The windows, the data module and the message loop, as the road makes and uses them.
class TStartupHooks {
public:
    virtual ~TStartupHooks() = default;

    virtual void setHelpFile(const QString &) {}
    virtual void setApplicationTitle(const QString &) {}
    // Shows the splash with the product name.
    virtual void showSplash(const QString &) {}
    virtual bool splashExists() const { return false; }
    virtual int splashProgress() const { return 0; }
    virtual void setSplashProgress(int) {}
    // Makes the splash visible again after the log-on.
    virtual void showSplashAgain() {}
    virtual void freeSplash() {}
    // The SQL-wait cursor on, or the default cursor back.
    virtual void setWaitCursor(bool) {}
    // Lets pending window messages run.
    virtual void processMessages() {}

    // The main window and the windows all parts share (memo, password, wait form, find dialogs,
    // repositories list, editor wait panel), in this order.
    virtual void createSharedWindows() {}
    // The data module, made as the client makes it: configuration, repository choice, connection.
    virtual Tdm_main &createDataModule() = 0;
    // The mapping editor, only when the data module connected.
    virtual void createMappingEditor() {}
    // The main window's two layout files (full names); an error here is ignored.
    virtual void nameLayoutFiles(const QString &, const QString &) {}
    // The rights client of the library folder (the program folder's Lib subfolder).
    virtual std::unique_ptr<TSecurity> createSecurity(const QString &libraryFolder);
    // "System Security..." for administrators, the security guide's button hidden for others.
    virtual void showAdministration(bool) {}
    // The selection window and the about box, after a successful log-on.
    virtual void createSelectAndAbout() {}
    // Hint colour white, hint pause 200 ms, hint hide pause 20000 ms.
    virtual void applyHintSettings() {}
    // The end of the road: shows the main window and runs the message loop; its result is the
    // program's exit code.
    virtual int runMessageLoop() = 0;
};

// Where the road ended.
enum class TStartupOutcome {
    Running,             // the message loop ran
    NotConnected,        // the data module did not connect
    SecurityCheckFailed, // the security database does not belong to the repository
    SecurityInitFailed,  // the rights client's init answered other than 1
    LogonRefused,        // the log-on was refused or given up
    StartupError,        // an error was raised in the security check, init, version check or log-on
    RightsNotLoaded,     // loading the rights failed
};

// The number of log-on attempts: 3 when the first argument is "ADMIN" in any case, else 10.
int LogonAttempts(const QStringList &arguments);

// What the person and the log are told when the rights library could not show its log-on window
// (the windows' library in the client's Lib folder missing, or unusable).
QString LogonWindowFailureText(const QString &libraryFolder);

// The client's own date and time formats (short date "dd/mm/yyyy", short time "hh:nn:ss") over
// the configured defaults, which are kept for RestoreSystemDefaults.
void ApplyClientFormats();
// The date separator, short date, short time and long time formats back to the configured ones
// (the editors that change them call this when they close).
void RestoreSystemDefaults();

// Raises the process priority one step above normal; without the privilege nothing changes.
void RaiseProcessPriority();

class TClientStartup {
public:
    // arguments: the command line without the program name.
    TClientStartup(TStartupHooks &hooks, TMainState &state, QStringList arguments);

    // Runs the road; the exit code of the message loop, or 1 when the road ended early.
    int Run();
    TStartupOutcome outcome() const { return outcome_; }

    // Moves the splash's progress up one step at a time to the target; a lower target changes
    // nothing, and so does a missing splash.
    void setloadingprogress(int pi_pos);

private:
    // Steps 9 to 12: false ends the road (the outcome says why).
    bool connectRights(Tdm_main &dm);
    // Frees the splash (where asked) and the rights client after closing its database.
    void releaseRights(bool closeDatabase);
    int end(TStartupOutcome outcome);
    // A start-up failure the person must learn of: into the client's daily log and its error box.
    void reportStartupError(const QString &text);

    TStartupHooks &hooks_;
    TMainState &state_;
    QStringList arguments_;
    TStartupOutcome outcome_ = TStartupOutcome::Running;
};

} // namespace vx::client
