#pragma once
// TSequenceCommands: what the Data Mapping page's sequence grid, its button bar and its menu do,
// without their widgets: new, edit, clone, delete, delete all, enable and disable, the moves and
// the move to a position, the launcher for one text of the current sequence, and the follow-up
// of the current sequence by the lists below it. Sequence numbers stay 1..n. Rows change in the
// template window's edit buffer; the person is asked through the prompter; the window opens the
// sequence editor and redraws itself through the two hooks.
#include "ucConfigSession.h"
#include "ucTemplateCommandRules.h"
#include "ucTemplateKinds.h"

#include <exception>
#include <functional>

namespace vx::client {

class TColumnMapping;

class TSequenceCommands {
public:
    explicit TSequenceCommands(TConfigSession &session);
    ~TSequenceCommands();
    TSequenceCommands(const TSequenceCommands &) = delete;
    TSequenceCommands &operator=(const TSequenceCommands &) = delete;

    // The window's part: the sequence editor shown modally (it reads CFG_OpenType and bNewSeq),
    // and the buttons, grids and script buttons refreshed after a command.
    std::function<void()> ShowSequenceEditor;
    std::function<void()> Refreshed;

    // ---- state of the page ----
    bool bNewSeq = false;   // the editor is opened for a new row
    bool bRefresh = true;   // false while a batch walks the sequences
    int iCountOfSeq = 0;
    TCFG_OpenType CFG_OpenType = opNormal;

    int Count();
    bool HasSequence();

    // New: a row with its defaults and the next number, the editor on it; a row the editor did
    // not store is gone afterwards.
    void New();
    // Edit or View: the editor on the current row.
    void EditOrView();
    // "Clone Template: <name> ?"; on Yes the copy becomes the last sequence. True when cloned.
    bool Clone();
    // Message 14 for "Configuration sequence"; the numbers after the deleted one move down by one
    // and the row that took its place is current. True when deleted.
    bool Delete();
    // Message 14 for "All configuration sequences". True when deleted.
    bool DeleteAll();
    // The menu's enable and disable (with a template log line while the template is viewed).
    void SetEnabled(bool enabled);
    void SetAllEnabled(bool enabled);
    // A click in the grid's first column: the flag toggles, nothing is logged.
    void ToggleEnabled();
    void MoveUp();
    void MoveDown();
    // "Move Sequence" asked with the input box; errors are shown.
    void AskMoveTo();
    // Raises "Invalid sequence number" for a target outside 1..count; nothing moves then.
    void MoveTo(int target);
    // A script button: the editor in launcher mode for one text of the current sequence.
    void OpenCfgBtn(TCFG_OpenType type);
    // The lists below follow a new current sequence.
    void AfterScroll();

    // The sequence part of the window's command rule input.
    void FillCommandInput(TCommandRuleInput &in);

private:
    TQueryDataSet &cfg() { return session_.qry_Imp_Cfg(); }
    TColumnMapping &mapping();
    void reopen(int position);
    // The sequence editor shown; its failure is handed back for after the clean-up.
    std::exception_ptr showEditor();
    // Message 14 for what is deleted, answered Yes, with a sequence to delete.
    bool confirmDelete(const QString &what);
    void refreshed();
    void logInView(const QString &action);
    void setFlag(int value);

    TConfigSession &session_;
    bool detached_ = false;  // the row-change handler is off while rows are renumbered
};

} // namespace vx::client
