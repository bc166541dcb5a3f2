#pragma once
// A prompter for tests of code that asks and tells: it records every box it is asked to show and
// answers from a script, and fails the test when a box comes that the script does not answer.
#include "client/common/ucPrompter.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace vxtest {

class ScriptedPrompter : public vx::client::TPrompter {
public:
    // One box as it was asked for. kind: "message", "question", "input" or "plain".
    struct Shown {
        QString kind;
        QString caption;
        QString text;  // the message, or the input box's prompt
        vx::client::TBoxImage image = vx::client::TBoxImage::Error;
        QStringList buttons;  // the question box's captions
        bool large = false;
    };

    // Installs itself as the process's prompter; the default one comes back on destruction.
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // The next message box is closed this way.
    void closeNextMessage(vx::client::TMessageBoxClose how) { messages_.push_back(how); }
    // The next question box ends with this modal result.
    void answerNextQuestion(int result) { questions_.push_back(result); }
    // The next input box ends with this result; on mrOk its edit line holds `text`.
    void answerNextInput(int result, const QString &text = QString()) { inputs_.push_back({result, text}); }

    const std::vector<Shown> &shown() const { return shown_; }
    // The texts of the boxes shown, in order.
    QStringList shownTexts() const
    {
        QStringList out;
        for (const Shown &s : shown_)
            out << s.text;
        return out;
    }
    // True when every scripted answer was used.
    bool scriptDone() const { return messages_.empty() && questions_.empty() && inputs_.empty(); }

protected:
    vx::client::TMessageBoxClose showMessageBox(const vx::client::TMessageBoxRequest &request) override;
    int showQuestionBox(const vx::client::TQuestionBoxRequest &request) override;
    int showInputBox(const vx::client::TInputBoxRequest &request, QString &editedValue) override;
    void showPlainMessage(const QString &text, const QString &caption) override;

private:
    std::deque<vx::client::TMessageBoxClose> messages_;
    std::deque<int> questions_;
    std::deque<std::pair<int, QString>> inputs_;
    std::vector<Shown> shown_;
};

} // namespace vxtest
