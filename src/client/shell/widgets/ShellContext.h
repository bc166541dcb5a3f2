#pragma once
// What the client's windows share while the main window runs: its public fields, the data
// module, the open template editors, the user's rights, and the main window itself (the
// reference windows are placed against). The main window fills one; window tests fill what
// the window under test reads.
#include <QPointer>
#include <QWidget>
#include <functional>

namespace vx::client {

class TMainState;
class TTemplateWindowHost;
class Tdm_main;
class TTemplateEditors;
class TUserRights;

struct TShellContext {
    TMainState *state = nullptr;
    Tdm_main *dm = nullptr;
    TTemplateEditors *editors = nullptr;
    TUserRights *rights = nullptr;
    QPointer<QWidget> mainWindow;
    // What the template windows ask of the main window (its template list and folder tree); null
    // for windows opened without one. Valid while mainWindow is.
    TTemplateWindowHost *templateHost = nullptr;
    // The main window's services, filled by the main window; a window checks a hook before it
    // calls it (tests fill only what they use).
    // Sizes and places a child window against the main window with the given proportion
    // (3, 4 or 5); windows opened without a main window keep their own size.
    std::function<void(QWidget *form, int proportion)> setFormPosition;
    // Places a child window below the main window's strip at the main window's height, keeping
    // the window's own width.
    std::function<void(QWidget *form)> setFormPositionNoWidthChange;
    // Shows the template view (true) or the schedule view (false).
    std::function<void(bool templateView)> setView;
    // Reconnects after a lost connection; false when it could not (the caller ends the program).
    std::function<bool(const QString &exceptionMessage)> reconnectToDatabase;
    // The status-line notice of the bottom bar.
    std::function<void(const QString &text)> setNotice;
    // Restores the date and time formats windows changed while open.
    std::function<void()> restoreSystemDefaults;
};

} // namespace vx::client
