#pragma once
// The validation rule sets catalogue: the sets (name and "Max Logged Messages") and the rule
// messages of the current set, in the data module's two linked tables; the set and message
// dialogs' checks and posts, the template versions whose rules use a message, the deletes, and
// the messages' CSV export and import. What the windows show is returned; they ask the questions.
#include "ucRefOutcome.h"

#include "client/foundation/dmMain.h"

namespace vx::client {

class TRuleSets {
public:
    explicit TRuleSets(Tdm_main &dm);

    TQueryDataSet &Sets() const { return *dm_.tb_Sys_ErrorsSet; }
    // The current set's messages.
    TQueryDataSet &Messages() const { return *dm_.tb_Sys_Errors; }
    // Reads the sets (and so the current set's messages) again.
    void Open();
    void ReopenMessages();
    bool HasSets() const;
    bool HasMessages() const;
    // "Delete" only for a set without messages.
    bool CanDeleteSet() const { return HasSets() && !HasMessages(); }

    // New proposes a limit of 2000; Edit is refused for a set without a name.
    // Nothing here may be written while a template is open for editing: message 70, asked
    // before a dialog opens so that nothing typed is lost.
    TRefOutcome WriteRefusal() const;
    void NewSet();
    bool EditSet();
    // Save of the set dialog: refused while a template is open in edit mode (70), a blank name
    // or limit (11), a limit below 0 (46); blanks of the name become "_"; a duplicate name gives
    // 59 and keeps the row in edit.
    TRefOutcome SaveSet(const QString &name, const QString &limit);
    bool SetPending() const;
    void CancelSet();
    // On closing the list: a pending row is posted when it has a name, else cancelled.
    void FinishPendingSet();

    // Message 16 when a template outside the recycle bin names the current set.
    TRefOutcome CheckSetDeletable() const;
    QString DeleteSetQuestion() const;
    void DeleteSet();

    // True when a template rule uses the current message; the two lists are filled.
    bool CheckRuleLinks();
    QString sScrLinks, sDestLinks;
    // Validation Rule " 12 "  Links To : and the lists (the refusal of a delete).
    QString LinksText() const;
    QString EditQuestion() const;

    void NewMessage();
    bool EditMessage();
    // Save and Add of the message dialog: 70, a blank text (11), the post; Add appends a fresh
    // message after a successful post.
    TRefOutcome SaveMessage(const QString &text, bool add);
    bool MessagePending() const;
    void CancelMessage();
    void FinishPendingMessage();

    QString DeleteMessageQuestion() const;
    void DeleteMessage();

    // The messages' one column "Rule Message" into the file (replaced).
    bool ExportMessages(const QString &fileName);
    // Appends a message with a new number per line after the header, its text the first column;
    // a line that cannot be stored is skipped. An error ends the import: its text is returned,
    // messages added before it stay. The action log records the file in every case.
    TRefOutcome ImportMessages(const QString &path);
    int iImported = 0;

private:
    QString ruleTitle() const;

    Tdm_main &dm_;
};

} // namespace vx::client
