/*
 * Builds the requests for message, question and input boxes and turns their results into the
 * answers callers work with. TPrompter holds the wording and the rules, and leaves the display to
 * its virtual show methods. Prompter() gives the instance set through SetPrompter, or the stream
 * prompter when there is none. One mutex guards both that pointer and the connection-lost handler,
 * which an error box can set off.
 */
#include "ucPrompter.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdio>
#include <mutex>

namespace vx::client {

namespace {

const QString kConfirm = QStringLiteral("Confirm");
const QString kWarning = QStringLiteral("Warning");

// Programs without windows (the job manager, the command-line installer) have no one to ask:
// the text goes to the error stream and every box counts as closed without a choice.
class TStreamPrompter final : public TPrompter {
protected:
    TMessageBoxClose showMessageBox(const TMessageBoxRequest &r) override
    {
        write(r.caption, r.text);
        // Not `Button`, so DisplayErrorBox never starts the connection-lost handling through this
        // prompter.
        return TMessageBoxClose::Other;
    }
    int showQuestionBox(const TQuestionBoxRequest &r) override
    {
        write(r.caption, r.text);
        // Neither yes nor no, so the methods that fill an `answer` leave it as the caller set it.
        return mrCancel;
    }
    int showInputBox(const TInputBoxRequest &r, QString &) override
    {
        write(r.caption, r.prompt);
        return mrCancel;
    }
    void showPlainMessage(const QString &text, const QString &caption) override { write(caption, text); }

private:
    static void write(const QString &caption, const QString &text)
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    }
};

std::mutex gMutex;
// Not owned: whoever sets it must keep the object alive while it is in use. Null selects the
// stream prompter.
TPrompter *gPrompter = nullptr;
TConnectionLostHandler gConnectionLost;

TPrompter &streamPrompter()
{
    // Created at the first call, which C++ makes thread-safe, and kept until the program ends.
    static TStreamPrompter prompter;
    return prompter;
}

} // namespace

QString ExpandLineBreakMarker(const QString &text)
{
    // The blanks around the marker belong to it and vanish with it, so "a #CRLF b" leaves no
    // blanks at the break. A marker without both blanks stays as text.
    static const QRegularExpression marker(QStringLiteral(" #CRLF "), QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    return out.replace(marker, QStringLiteral("\r\n"));
}

void TPrompter::DisplayErrorBox(const QString &text)
{
    const TMessageBoxClose closed = showMessageBox({TBoxImage::Error, QStringLiteral("Error"), text});
    // ORA-03114 is Oracle's "not connected" error. It counts only at the very start of the text,
    // and only once the person has closed the box by its button.
    if (closed == TMessageBoxClose::Button && text.startsWith(QLatin1String("ORA-03114")))
        HandleConnectionLost();
}

void TPrompter::DisplayWarningBox(const QString &text)
{
    showMessageBox({TBoxImage::Warning, kWarning, ExpandLineBreakMarker(text)});
}

void TPrompter::DisplayInformationBox(const QString &text, bool large, const QString &caption)
{
    showMessageBox({TBoxImage::Information, caption.isEmpty() ? QStringLiteral("Information") : caption, text, large});
}

int TPrompter::askQuestion(const QString &caption, const QString &text, TBoxImage image, bool yesNoOnly)
{
    TQuestionBoxRequest r;
    r.image = image;
    r.caption = caption;
    r.text = ExpandLineBreakMarker(text);
    r.yesNoOnly = yesNoOnly;
    return showQuestionBox(r);
}

// Any result but yes or no leaves `answer` alone, so callers should set it beforehand to tell a
// closed box from a choice.
void TPrompter::askYesNo(const QString &caption, const QString &text, QString &answer)
{
    const int result = askQuestion(caption, text, TBoxImage::Warning, true);
    if (result == mrYes)
        answer = QStringLiteral("Yes");
    else if (result == mrNo)
        answer = QStringLiteral("No");
}

void TPrompter::AskWarningYesNo(const QString &text, QString &answer)
{
    askYesNo(kWarning, text, answer);
}

void TPrompter::AskConfirmYesNo(const QString &text, QString &answer)
{
    askYesNo(kConfirm, text, answer);
}

int TPrompter::ConfirmYesNo(const QString &text)
{
    return askQuestion(kConfirm, text, TBoxImage::Warning, true);
}

int TPrompter::ConfirmYesNoCancel(const QString &text)
{
    const int result = askQuestion(kConfirm, text, TBoxImage::Warning, false);
    // Every other way of closing the box is reported as mrNone, so callers have four results to
    // handle.
    return result == mrYes || result == mrNo || result == mrCancel ? result : mrNone;
}

void TPrompter::AskOkCancel(const QString &text, QString &answer)
{
    TQuestionBoxRequest r;
    r.image = TBoxImage::Information;
    r.caption = kConfirm;
    r.text = ExpandLineBreakMarker(text);
    // This is the question box with its two buttons renamed, so Ok comes back as mrYes and Cancel
    // as mrNo. A result of mrCancel leaves `answer` unchanged.
    r.yesCaption = QStringLiteral("Ok");
    r.noCaption = QStringLiteral("Cancel");
    const int result = showQuestionBox(r);
    if (result == mrYes)
        answer = QStringLiteral("Ok");
    else if (result == mrNo)
        answer = QStringLiteral("Cancel");
}

void TPrompter::InputQueryBox(const QString &caption, const QString &prompt, QString &value, QString &answer,
                              int height, int width)
{
    TInputBoxRequest r;
    r.caption = QLatin1Char(' ') + caption;
    r.prompt = prompt;
    r.value = value;
    r.width = width;
    r.height = height;
    // Kept apart from `value`, so the caller's text changes only on mrOk. Results other than mrOk
    // and mrCancel change neither `value` nor `answer`.
    QString edited;
    const int result = showInputBox(r, edited);
    if (result == mrOk) {
        value = edited;
        answer = QStringLiteral("Ok");
    } else if (result == mrCancel) {
        answer = QStringLiteral("Cancel");
    }
}

void TPrompter::ShowMessage(const QString &text, const QString &caption)
{
    showPlainMessage(text, caption);
}

void SetConnectionLostHandler(TConnectionLostHandler handler)
{
    std::lock_guard lock(gMutex);
    gConnectionLost = std::move(handler);
}

void HandleConnectionLost()
{
    // The handler is copied under the lock and called after its release. std::mutex is not
    // recursive, so a handler that shows a box through Prompter() or sets a new handler would
    // otherwise block itself.
    TConnectionLostHandler handler;
    {
        std::lock_guard lock(gMutex);
        handler = gConnectionLost;
    }
    // Without a handler the application's event loop is told to end with code 1; the call itself
    // returns to the caller.
    if (handler)
        handler();
    else
        QCoreApplication::exit(1);
}

// The lock covers only the choice. The reference is used after its release, so a prompter must not
// be destroyed while a box of its own may still be open.
TPrompter &Prompter()
{
    std::lock_guard lock(gMutex);
    return gPrompter ? *gPrompter : streamPrompter();
}

void SetPrompter(TPrompter *prompter)
{
    std::lock_guard lock(gMutex);
    gPrompter = prompter;
}

} // namespace vx::client
