// The exports of permgate_ui.so, called by permgate.so on the main thread of a widget
// application only.
#include "fcChangePwd.h"
#include "fcLogon.h"
#include "fcSecAdmin.h"

#include <QMessageBox>

// The C linkage keeps the names unmangled for lookup, and the default visibility exports them even
// in a build that hides symbols.
#define PGUI_EXPORT extern "C" __attribute__((visibility("default")))

using namespace vx::permgate;

// Returns 0 or 1 from the dialog, or -1 on an exception, which must not cross the C interface. A
// null imageFile means no picture, but host must not be null.
PGUI_EXPORT int pgui_logon(UiHost *host, const QString *imageFile, int attempts)
{
    try {
        TfcLogon dialog(*host, imageFile ? *imageFile : QString(), attempts);
        dialog.exec();
        return dialog.result_();
    } catch (...) {
        return -1;
    }
}

// Returns 1 for a completed change and 0 for a cancelled one.
PGUI_EXPORT int pgui_change_pwd(UiHost *host)
{
    try {
        TfcChangePwd dialog(*host, QString());
        return dialog.exec() == QDialog::Accepted ? 1 : 0;
    } catch (...) {
        return -1;
    }
}

// Returns 1 once the window closes, whether or not anything was changed.
PGUI_EXPORT int pgui_admin(UiHost *host)
{
    try {
        TfcSecAdmin dialog(*host);
        dialog.exec();
        return 1;
    } catch (...) {
        return -1;
    }
}

PGUI_EXPORT int pgui_message(const QString *text)
{
    try {
        QMessageBox::warning(nullptr, "Security", text ? *text : QString());
        return 1;
    } catch (...) {
        return -1;
    }
}
