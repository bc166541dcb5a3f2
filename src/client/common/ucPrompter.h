#pragma once
// The suite's message, question and input boxes as operations: what each box says, which picture
// and buttons it shows and how its answer is read, without a window. The client, the installer,
// the configuration program and the job manager ask and tell through one TPrompter; the widget
// library supplies the one with windows, tests supply a scripted one.
#include <QString>
#include <functional>

namespace vx::client {

// The standard modal results the boxes answer with.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The document pictures of the boxes' title panels.
enum class TBoxImage { Error, Success, Information, Warning };

// An error, warning or information box: a text and a Close button.
struct TMessageBoxRequest {
    TBoxImage image = TBoxImage::Error;
    QString caption;
    QString text;
    bool large = false;  // 800 x 300 instead of the usual size
};

// How a message box was closed. Only its Close button ends the program after a lost connection;
// Enter in the text closes the box without that test.
enum class TMessageBoxClose { Button, EnterInText, Other };

// A question box: Yes and No, or Yes, No and Cancel, with the first two captions replaceable.
struct TQuestionBoxRequest {
    TBoxImage image = TBoxImage::Warning;
    QString caption;
    QString text;
    bool yesNoOnly = true;
    QString yesCaption = QStringLiteral("Yes");
    QString noCaption = QStringLiteral("No");
};

// The input box: a prompt and one edit line holding the current value.
struct TInputBoxRequest {
    QString caption;
    QString prompt;
    QString value;
    int width = 400;
    int height = 130;
};

class TPrompter {
public:
    virtual ~TPrompter() = default;

    // The error, warning and information boxes. The warning box turns the marker " #CRLF " into
    // a line break; the error and information boxes show their text unchanged. An error text
    // that begins "ORA-03114" (the database connection is lost) ends the program when its box is
    // closed with the Close button.
    void DisplayErrorBox(const QString &text);
    void DisplayWarningBox(const QString &text);
    // An empty caption gives "Information".
    void DisplayInformationBox(const QString &text, bool large = false, const QString &caption = QString());

    // Question boxes; each turns " #CRLF " into a line break. A text answer ("Yes"/"No",
    // "Ok"/"Cancel") is written only for the first two buttons: closed any other way, the
    // answer keeps its value.
    void AskWarningYesNo(const QString &text, QString &answer);
    void AskConfirmYesNo(const QString &text, QString &answer);
    // mrYes or mrNo; closed any other way, the box's result (mrCancel for the window's close).
    int ConfirmYesNo(const QString &text);
    // mrYes, mrNo or mrCancel; mrNone for any other close.
    int ConfirmYesNoCancel(const QString &text);
    // "Ok" for the first button, "Cancel" for the second.
    void AskOkCancel(const QString &text, QString &answer);

    // "Ok" with the value replaced by the edited text, or "Cancel" with the value unchanged.
    // The caption is shown after one blank.
    void InputQueryBox(const QString &caption, const QString &prompt, QString &value, QString &answer,
                       int height = 130, int width = 400);

    // The platform's plain message box with an OK button.
    void ShowMessage(const QString &text, const QString &caption);

protected:
    virtual TMessageBoxClose showMessageBox(const TMessageBoxRequest &request) = 0;
    // The modal result of the box.
    virtual int showQuestionBox(const TQuestionBoxRequest &request) = 0;
    // The modal result; on mrOk `editedValue` holds the edit line's text.
    virtual int showInputBox(const TInputBoxRequest &request, QString &editedValue) = 0;
    virtual void showPlainMessage(const QString &text, const QString &caption) = 0;

private:
    int askQuestion(const QString &caption, const QString &text, TBoxImage image, bool yesNoOnly);
    // A Yes/No question whose answer is written as text.
    void askYesNo(const QString &caption, const QString &text, QString &answer);
};

// Turns every " #CRLF " (the marker in any case, with its blanks) into CR LF.
QString ExpandLineBreakMarker(const QString &text);

// What ends the program when the lost-connection error box is closed. The default asks the
// application's event loops to end with exit code 1, so the program leaves main the ordinary way
// and its objects are destroyed; tests replace it.
using TConnectionLostHandler = std::function<void()>;
void SetConnectionLostHandler(TConnectionLostHandler handler);
void HandleConnectionLost();

// The process's prompter. Until a program installs its own (the windows' one in the client),
// boxes are written to the standard error stream and answered as if closed without a choice.
TPrompter &Prompter();
// Installs a prompter the caller keeps alive; null restores the default.
void SetPrompter(TPrompter *prompter);

// Free forms of the box operations, for the many callers that have no prompter at hand.
inline void DisplayErrorBox(const QString &text) { Prompter().DisplayErrorBox(text); }
inline void DisplayWarningBox(const QString &text) { Prompter().DisplayWarningBox(text); }
inline void DisplayInformationBox(const QString &text, bool large = false, const QString &caption = QString())
{
    Prompter().DisplayInformationBox(text, large, caption);
}
inline void AskWarningYesNo(const QString &text, QString &answer) { Prompter().AskWarningYesNo(text, answer); }
inline void AskConfirmYesNo(const QString &text, QString &answer) { Prompter().AskConfirmYesNo(text, answer); }
inline int ConfirmYesNo(const QString &text) { return Prompter().ConfirmYesNo(text); }
inline int ConfirmYesNoCancel(const QString &text) { return Prompter().ConfirmYesNoCancel(text); }
inline void AskOkCancel(const QString &text, QString &answer) { Prompter().AskOkCancel(text, answer); }
inline void InputQueryBox(const QString &caption, const QString &prompt, QString &value, QString &answer,
                          int height = 130, int width = 400)
{
    Prompter().InputQueryBox(caption, prompt, value, answer, height, width);
}

} // namespace vx::client
