#pragma once
// The server details window's logic over the processing servers' current row: the offered
// thread counts, validation, save and the questions on closing. The window's controls write
// their values into the row (the list in edit state) and keep the changed flag here.
#include <QString>
#include <QStringList>

namespace vx::client {

class Tdm_main;
class TProcessingServers;

// A failed validation: the message shown and the column whose control takes the focus.
struct TServerCheck {
    bool valid = true;
    QString message;
    QString field;
};

class TServerDetails {
public:
    TServerDetails(Tdm_main &dm, TProcessingServers &servers);

    // "1" to the data module's maximum thread count.
    QStringList MaxThreadsItems() const;
    // In order: the name, the polling interval given, at least 5, at most 300.
    TServerCheck ValidateServer() const;
    // Save: refused with message 70 while a template is open for editing; otherwise validates
    // and posts. Every refusal and failure is shown; true when saved (the window closes).
    bool Save();
    // The Close button: asks about the changes and saves, cancels or stays. True when the
    // window goes on closing.
    bool CloseButton();
    // Any close: true when the window may go (the row no longer edited, or the person chose).
    bool CanClose();

    bool bDataChanged = false;

private:
    bool editing() const;
    // Posts the row: message 45 for a name that exists, the error's text for any other
    // failure; the row stays in edit state then.
    bool post();

    Tdm_main &dm_;
    TProcessingServers &servers_;
};

} // namespace vx::client
