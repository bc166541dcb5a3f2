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
class Tdm_main;
class TTemplateEditors;
class TUserRights;

struct TShellContext {
    TMainState *state = nullptr;
    Tdm_main *dm = nullptr;
    TTemplateEditors *editors = nullptr;
    TUserRights *rights = nullptr;
    QPointer<QWidget> mainWindow;
    // Sizes and places a child window against the main window with the given proportion
    // (3, 4 or 5); windows opened without a main window keep their own size.
    std::function<void(QWidget *form, int proportion)> setFormPosition;
};

} // namespace vx::client
