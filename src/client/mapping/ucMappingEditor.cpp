/*
 * Decides whether a rule text may be written back to its target. Begin starts a showing, Validate
 * evaluates the text once or times repeated runs, and Ok accepts a text that was validated and is
 * unchanged, or else sends it through ValidateMapping. The verdict travels through members:
 * ValidateMapping stores last and sResult, OutcomeOfResult checks them and sets bReturn, and
 * ValidateMapping returns it.
 */
#include "ucMappingEditor.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "platform/vxError.h"

namespace vx::client {

namespace {

QString ErrorOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Both are kept as references, so the engine and the data module must outlive the editor.
TMappingEditor::TMappingEditor(TMappingEngine &engine, Tdm_main &dm) : engine_(engine), dm_(dm) {}

void TMappingEditor::Begin(const TMappingTarget &target)
{
    target_ = target;
    sOrigMapping = target.sRule;
    bValidated = false;
    validatedText_.clear();
    bValidation = target.IsValidation();
    bTestOnly = true;
    iExectionCount = 1;
}

// Call it once per evaluation: it overwrites sResult with the checked text, and the truth test
// takes only "1" as TRUE.
TResultOutcome TMappingEditor::OutcomeOfResult()
{
    TResultOutcome o;
    if (last.bFunctionResultBool)
        o.memoText = sResult == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    else
        o.memoText = sResult;
    // A date or time result is a number that a column's type check cannot read as written. A
    // validation or processing rule is checked all the same: the server acts only on "1" and "0",
    // whatever function gave them.
    if (!bValidation && (last.fFunctionResultType == kDateTimeFunctionCategory || last.isFunctionResultDateTime)) {
        bReturn = true;
        return o;
    }
    // A truth value is shown as "TRUE"/"FALSE", but a validation rule is checked on the text
    // the processing server compares.
    o.check = validateTypeValue(target_, bValidation ? sResult : o.memoText, last.fFunctionResultType,
                                dm_.Get_Message(44));
    sResult = o.check.sResult;
    o.memoText = sResult;
    if (o.check.passed) {
        bReturn = true;
    } else {
        if (!bValidation && o.check.usedDefault)
            o.statusText = QStringLiteral(" Default value must be entered");
        bReturn = false;
        bValidated = false;
    }
    return o;
}

bool TMappingEditor::Validate(const QString &text, int count)
{
    if (text.size() > kMaxRuleLength) {
        DisplayErrorBox(QStringLiteral("The mapping expression have exceeded the allowed length of 255 characters"));
        return false;
    }
    bTestOnly = true;
    iExectionCount = count;
    if (count == 1) {
        engine_.LoadLists(text);
        // Only an evaluated text counts as validated: a blank one, refused before evaluation,
        // must not let OK write a later text unchecked.
        bValidated = !text.trimmed().isEmpty();
        // Recorded before the evaluation, so that a failed check or an engine error can still
        // clear bValidated and make Ok evaluate again.
        validatedText_ = text;
        return ValidateMapping(text, false);
    }
    if (text.trimmed().isEmpty()) {
        DisplayErrorBox(dm_.Get_Message(11, QStringLiteral("Rule")));
        return false;
    }
    try {
        engine_.LoadLists(text);
        uint8_t category = 0;
        qint64 elapsed = 0;
        // The lambda writes elapsed and category by reference, so RunLongWork must not return
        // before the work has ended.
        const auto work = [&](DbConnection *counters) { elapsed = engine_.TimedRun(text, count, &category, counters); };
        if (RunLongWork)
            RunLongWork(work);
        else
            work(nullptr);
        // A timed run leaves bValidated and validatedText_ alone, so it does not count as a
        // validation for Ok.
        last.fFunctionResultType = category;
        DisplayInformationBox(TimedRunText(count, elapsed));
        return true;
    } catch (const std::exception &e) {
        DisplayErrorBox(ErrorOf(e));
        return false;
    }
}

bool TMappingEditor::ValidateMapping(const QString &text, bool okMode, bool *closeEditor)
{
    bReturn = true;
    if (okMode) {
        // Only OK mode takes this shortcut: a text with one of these marks is accepted
        // unevaluated, while Validate still evaluates it.
        for (const char *mark : {"QV_Address.", "ParseLocalityAddress(", "ParseStreetAddress("}) {
            if (text.contains(QLatin1String(mark), Qt::CaseInsensitive))
                return true;
        }
    }
    if (text.trimmed().isEmpty()) {
        DisplayErrorBox(dm_.Get_Message(11, QStringLiteral("Rule")));
        return false;
    }
    try {
        // The inner try gives one retry after a reload; a failure in the reload or in the second
        // evaluation reaches the outer catch.
        try {
            last = engine_.Evaluate(text);
        } catch (const std::exception &) {
            if (ReloadObjects)
                ReloadObjects();
            last = engine_.Evaluate(text);
        }
        sResult = last.sResult;
        // For these two callers an empty result takes the column's default before the type check,
        // so the default is what gets checked.
        if (target_.caller == TMappingCaller::DestFld || target_.caller == TMappingCaller::DestTables) {
            if (sResult.isEmpty())
                sResult = target_.sFldDefValue;
        }
        if (ShowResult)
            ShowResult(*this);
        else
            OutcomeOfResult();
        return bReturn;
    } catch (const std::exception &e) {
        const QString error = ErrorOf(e);
        if (okMode && error.contains(QLatin1String("[ZIV-1022]"))) {
            // Yes (6) accepts the text despite the error, No (7) refuses it and asks the caller to
            // close, and another answer refuses it and leaves the editor open.
            const int answer = Prompter().ConfirmYesNoCancel(error + QStringLiteral("\nSave mapping?"));
            if (answer == 6)
                return true;
            if (answer == 7 && closeEditor)
                *closeEditor = true;
            return false;
        }
        DisplayErrorBox(error);
        bValidated = false;
        return false;
    }
}

bool TMappingEditor::Ok(const QString &text, bool *closeEditor)
{
    bTestOnly = false;
    // A rule left blank after Validate would be stored and never fire.
    if (text.trimmed().isEmpty()) {
        DisplayErrorBox(dm_.Get_Message(11, QStringLiteral("Rule")));
        return false;
    }
    // The text is compared as well as the flag, which covers a change that did not go through
    // TextEdited.
    if (bValidated && text == validatedText_)
        return true;
    return ValidateMapping(text, true, closeEditor);
}

int TMappingEditor::CancelAnswer(const QString &text)
{
    // 7 is the "No" answer: with nothing changed there is nothing to save and no question to ask.
    if (text == sOrigMapping)
        return 7;
    return dm_.CloseWithoutSave(false);
}

} // namespace vx::client
