#pragma once
// The message catalogue ("System Messages"): the Sys_msg rows of the data module's list, opened
// while the window lives, and the rewording of one message. Messages are neither added nor
// deleted: the client asks for them by number.
#include "ucRefOutcome.h"

#include "client/foundation/dmMain.h"

namespace vx::client {

class TSystemMessages {
public:
    // Opens the list; the destructor closes it.
    explicit TSystemMessages(Tdm_main &dm);
    ~TSystemMessages();
    TSystemMessages(const TSystemMessages &) = delete;
    TSystemMessages &operator=(const TSystemMessages &) = delete;

    TQueryDataSet &Messages() const { return *dm_.qry_SysMsg; }
    bool HasMessages() const;
    // Puts the current message into edit; false for an empty catalogue.
    bool Edit();
    // Save: refused while a template is open in edit mode (70) and for a blank text (11).
    TRefOutcome Save(const QString &text);
    // The "Yes" of the closing question: the text as typed, also an empty one.
    void PostAsTyped(const QString &text);
    bool Pending() const;
    void Cancel();

private:
    Tdm_main &dm_;
};

} // namespace vx::client
