#pragma once
// What the client's data module reads and writes of the main window: its start-up values, the
// identity its logs carry, its log line list, and the template list's count label and entry
// handler. The main window implements it; tests hand the data module a plain one.
#include <QString>
#include <QStringList>

namespace vx::client {

class TMainWindowLink {
public:
    virtual ~TMainWindowLink() = default;
    // The lines naming the initial configuration file (lstInitailConfigFile); empty for none.
    virtual QStringList lstInitailConfigFile() const = 0;
    virtual QString sMachineName() const = 0;
    virtual void setMachineName(const QString &value) = 0;
    virtual QString sLogPath() const = 0;
    virtual void setLogPath(const QString &value) = 0;
    virtual QString sAppID() const = 0;
    virtual void setAppID(const QString &value) = 0;
    virtual void setApplicationName(const QString &value) = 0;
    // The user logged on (empty before log-on).
    virtual QString sUserID() const = 0;
    // The lines waiting for the daily log file (lstLog).
    virtual QStringList &lstLog() = 0;
    // The template list's record-count label (" Items: " + count + three blanks).
    virtual void setItemsLabel(const QString &text) = 0;
    // The template list's entry handler, run when the template datasets scroll.
    virtual void dbgTemplatesEnter() = 0;
    // Hides the splash window when one is shown.
    virtual void hideSplash() = 0;
};

} // namespace vx::client
