#include "pgUiLoader.h"

#include "platform/vxError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <dlfcn.h>
#include <mutex>

namespace vx::permgate {

namespace {

std::mutex g_uiMutex;
// Loaded once and never unloaded (RTLD_NODELETE): Qt keeps references into a widgets module
// (style and clean-up hooks) until the application ends, even after permgate.so is freed.
void *g_ui = nullptr;

// The folder this code was loaded from (permgate.so's, or the test program's when linked in).
QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&WindowsPossible), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return {};
}

void *resolve(const char *name)
{
    std::lock_guard lock(g_uiMutex);
    if (!g_ui) {
        const QByteArray file = QFile::encodeName(ownFolder() + "/permgate_ui.so");
        g_ui = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!g_ui)
            throw EVxError("Cannot load the security windows: " + QString::fromLocal8Bit(dlerror()));
    }
    void *fn = dlsym(g_ui, name);
    if (!fn)
        throw EVxError(QString("The security windows lack %1").arg(QString::fromLatin1(name)));
    return fn;
}

} // namespace

bool WindowsPossible()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && app->inherits("QApplication") && QThread::currentThread() == app->thread();
}

PgUiLogonFn UiLogon() { return reinterpret_cast<PgUiLogonFn>(resolve("pgui_logon")); }
PgUiChangePwdFn UiChangePassword() { return reinterpret_cast<PgUiChangePwdFn>(resolve("pgui_change_pwd")); }
PgUiAdminFn UiAdmin() { return reinterpret_cast<PgUiAdminFn>(resolve("pgui_admin")); }
PgUiMessageFn UiMessage() { return reinterpret_cast<PgUiMessageFn>(resolve("pgui_message")); }

} // namespace vx::permgate
