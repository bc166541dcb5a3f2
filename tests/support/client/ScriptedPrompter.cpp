/*
 * Stands in for the user: each box is added to one common list and, unless it is a plain message,
 * takes the front answer of the queue for its kind. The queues are independent, so a script fixes
 * the order within a kind but not between kinds.
 */
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace vx::client;

namespace vxtest {

ScriptedPrompter::ScriptedPrompter()
{
    SetPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    SetPrompter(nullptr);
}

TMessageBoxClose ScriptedPrompter::showMessageBox(const TMessageBoxRequest &r)
{
    shown_.push_back({QStringLiteral("message"), r.caption, r.text, r.image, {}, r.large});
    // A message box needs no answer: unscripted, it is closed with its button.
    if (messages_.empty())
        return TMessageBoxClose::Button;
    const TMessageBoxClose how = messages_.front();
    messages_.pop_front();
    return how;
}

int ScriptedPrompter::showQuestionBox(const TQuestionBoxRequest &r)
{
    QStringList buttons{r.yesCaption, r.noCaption};
    if (!r.yesNoOnly)
        buttons << QStringLiteral("Cancel");
    shown_.push_back({QStringLiteral("question"), r.caption, r.text, r.image, buttons});
    if (questions_.empty()) {
        // The failure does not stop the test; cancelling lets the calling code run on to an end.
        ADD_FAILURE() << "unscripted question: " << r.text.toStdString();
        return mrCancel;
    }
    const int result = questions_.front();
    questions_.pop_front();
    return result;
}

int ScriptedPrompter::showInputBox(const TInputBoxRequest &r, QString &editedValue)
{
    shown_.push_back({QStringLiteral("input"), r.caption, r.prompt});
    if (inputs_.empty()) {
        ADD_FAILURE() << "unscripted input box: " << r.prompt.toStdString();
        return mrCancel;
    }
    const auto [result, text] = inputs_.front();
    inputs_.pop_front();
    // With any other result the caller's value stays untouched, even if the script gave a text.
    if (result == mrOk)
        editedValue = text;
    return result;
}

void ScriptedPrompter::showPlainMessage(const QString &text, const QString &caption)
{
    shown_.push_back({QStringLiteral("plain"), caption, text});
}

} // namespace vxtest
