#pragma once
// The rule editor's flow without its window: Validate (once, or timed), the evaluation with its
// result check (the result dialog's decision), and OK, which answers whether the text may be
// written back. The window supplies the result dialog and the editor's text; the caller writes
// the accepted text where its target says.
#include "ucMappingEngine.h"
#include "ucMappingTarget.h"
#include "ucRuleTypeCheck.h"

#include <functional>

namespace vx::client {

class Tdm_main;

// What the result dialog shows and decides for one evaluation.
struct TResultOutcome {
    QString memoText;     // the result as shown ("TRUE"/"FALSE" for truth values)
    TTypeCheck check;     // the type check; passed for date and time results
    QString statusText;   // " Default value must be entered" when the default failed
};

class TMappingEditor {
public:
    TMappingEditor(TMappingEngine &engine, Tdm_main &dm);

    TMappingEngine &Engine() { return engine_; }
    // A new showing for this target: the flags reset, the original text remembered.
    void Begin(const TMappingTarget &target);
    const TMappingTarget &Target() const { return target_; }

    // ---- public state the dialogs read and write ----
    QString sOrigMapping;
    QString sResult;
    TEvaluation last;
    bool bValidated = false;
    bool bTestOnly = true;
    bool bReturn = false;
    bool bValidation = false;
    int iExectionCount = 1;

    // The result dialog over this editor: shown modally, it sets bReturn (OutcomeOfResult
    // decides what it shows). Without one, the check's outcome is the answer.
    std::function<void(TMappingEditor &)> ShowResult;
    // The full reload run before the one retry of a failed first evaluation.
    std::function<void()> ReloadObjects;
    // Runs a timed run's loop behind the wait form, on a worker thread whose own connection
    // it hands to the work, and raises what the work raised. Without it the loop runs here.
    std::function<void(const std::function<void(DbConnection *counters)> &work)> RunLongWork;

    // The result dialog's activation: the check made, bReturn and bValidated set by it.
    TResultOutcome OutcomeOfResult();

    // "Validate": refused (error box) at 256 characters or more; count 1 evaluates and shows
    // the result; other counts run timed and show the information text. False when refused or
    // an engine error was shown.
    bool Validate(const QString &text, int count);
    // The evaluation in test mode or OK mode; true when the text may be written. closeEditor is
    // set when the person answered No to "Save mapping?".
    bool ValidateMapping(const QString &text, bool okMode, bool *closeEditor = nullptr);
    // "OK": true when the text is to be written: not blank, and validated unchanged in this
    // showing or now.
    bool Ok(const QString &text, bool *closeEditor = nullptr);
    // Any edit of the text: what Validate checked is no longer what OK would write.
    void TextEdited() { bValidated = false; }
    // "Cancel" on a changed text asks the template's save question: 6 Yes, 7 No, 2 Cancel;
    // an unchanged text answers 7 without asking.
    int CancelAnswer(const QString &text);

private:
    TMappingEngine &engine_;
    Tdm_main &dm_;
    TMappingTarget target_;
    QString validatedText_;
};

// The longest rule text Validate accepts.
constexpr int kMaxRuleLength = 255;

} // namespace vx::client
