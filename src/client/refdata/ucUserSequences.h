#pragma once
// The "User Sequences" window's logic: the counters mapping rules draw on (USER_SEQUENCES), a
// counter set to a new value with one note in the security log and the action log, and a
// counter deleted only when no mapping rule names it.
//
// Setting a counter is one UPDATE. An engine that reserved a block of the counter (TSequence)
// keeps handing out numbers from that block until the block is used up.
#include "ucRefOutcome.h"

#include "client/common/ucQueryDataSet.h"

#include <memory>

namespace vx::client {

class Tdm_main;
class TSecurity;

class TUserSequences {
public:
    explicit TUserSequences(Tdm_main &dm);

    TQueryDataSet &List() { return *list_; }
    // Closes and reopens the list; the cursor goes back to the counter of that name when given.
    void Reopen(const QString &keepName = QString());

    // Sets the current counter to `typed`, a whole number; a text that is none raises with the
    // conversion's message and nothing is written. The note goes to the security log (when a
    // rights client is given) and to the action log.
    void SetValue(const QString &typed, TSecurity *security);
    // "Update Sequence [ N ]  from  " + " old " + " to " + " new " (each value in quotes).
    static QString UpdateNote(const QString &name, const QString &oldValue, const QString &newValue);

    // The source and destination columns whose mapping rules name the counter directly after
    // "GetNextSequence(", "GetCurrentSequence(", "GetNextCombSequence(" or
    // "GetCurrentCombSequence(" in double quotes; 30 of each at most, then "...".
    bool FindSequenceLinks(const QString &name);
    QString sScrLinks, sDestLinks;

    // Refused (the link list) when rules name the current counter; else the question to ask.
    TRefOutcome DeleteRefusal();
    QString DeleteQuestion();
    // Deletes the current counter and writes the action log entry.
    void DeleteCurrent();

private:
    Tdm_main &dm_;
    std::unique_ptr<TQueryDataSet> list_;
};

} // namespace vx::client
