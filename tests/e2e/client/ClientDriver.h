#pragma once
// Drives one session of the client program in this process: the log-on window is answered as
// the person answers it, and once the main window has shown itself the road runs inside the
// program's own message loop; closing the main window ends the session.
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QTabBar;
class QWidget;

namespace vx::client {
class Tfc_main;
}

namespace e2eclient {

// Runs the client with `arguments`; the log-on window gets user and password, `beforeLogon`
// (when given) answers the windows that come before it, and `road` runs on the main window.
// A `beforeLogon` arms its answers before the program starts and, once they have run, the
// log-on's with AnswerLogOn. The result is the program's exit code.
int RunClientSession(const QStringList &arguments, const QString &user, const QString &password,
                     const std::function<void(vx::client::Tfc_main *)> &road,
                     const std::function<void()> &beforeLogon = {});

// Makes the next modal window (the log-on window) take user and password and press OK.
void AnswerLogOn(const QString &user, const QString &password);

// Waits (running events) until a visible window with this title is active or modal; nullptr
// (and a test failure) when none comes within a generous wait.
QWidget *WaitForWindow(const QString &title);

// The caption a window shows: its title, or for the suite's boxes the text of their title panel.
QString Caption(QWidget *window);

// Makes `answer` run on the next modal window (with this title, when one is given) and then runs
// `open`, which opens it; returns when both have run. The answer must close the window.
void WithModal(const std::function<void()> &open, const std::function<void(QWidget *)> &answer,
               const QString &title = QString());

// Clicks a command of the main window's strip ("button:Environments") as a person does: the
// strip's tab holding it first, when another tab is in front. Fails the test when the command is
// missing or disabled.
void ClickCommand(vx::client::Tfc_main *main, const QString &command);

// The texts a window shows (labels and read-only text boxes), joined by " | ".
QString WindowText(QWidget *window);
// Clicks the window's button whose caption (without "&" and outer blanks) is `caption`; fails
// the test when there is none.
void ClickButton(QWidget *window, const QString &caption);
// Opens a message or question box titled `title` with `open`, keeps its text in `text` (when
// given), saves its picture as `picture` (when given; the box must then be in front, see
// WindowStacking.h) and closes it with the button `caption`.
void AnswerBox(const std::function<void()> &open, const QString &title, const QString &caption,
               QString *text = nullptr, const QString &picture = QString());

// Answers a file dialog as the person does: the full name typed into its name box, then Save (or
// Open) once the dialog has taken the name; fails the test when the dialog does not close.
void TypeFileName(QWidget *fileDialog, const QString &fileName, const QString &picture);

// Clicks the tab at this index of a tab bar, and a check box on its box, as a person does.
void ClickTab(QTabBar *tabs, int index);
void ClickCheckBox(QCheckBox *box);

// Chooses the entry with this text as a person's choice does (the activation signals included).
void Choose(QComboBox *box, const QString &text);
// The first visible top-level window of class T, waiting for it (nullptr and a test failure
// when none comes).
template <class T> T *WaitForTopLevel();

// Saves a picture of the window under the test-output folder as <step>_<name>.png, after the
// prefix given (the road on PostgreSQL keeps its pictures beside those of the SQLite road).
void Picture(QWidget *window, const QString &name);
void SetPicturePrefix(const QString &prefix);

// Closes modal windows nobody expects, with a test failure naming them, so that a stray box
// cannot hang the road.
void WatchForStrayModals(bool on);

QWidget *FindTopLevel(const std::function<bool(QWidget *)> &match);

template <class T> T *WaitForTopLevel()
{
    return static_cast<T *>(FindTopLevel([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; }));
}

} // namespace e2eclient
