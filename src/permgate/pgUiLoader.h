#pragma once
// Loads permgate_ui.so (beside permgate.so) the first time a window is asked for. Processes that
// never show a window (the job manager, the processing server) never load QtWidgets.
#include "pgUiHost.h"

namespace vx::permgate {

// True when the process runs a widget application and this is its main thread: windows can
// be shown only then.
bool WindowsPossible();
// The window exports; raise EVxError when the module or an export is missing.
PgUiLogonFn UiLogon();
PgUiChangePwdFn UiChangePassword();
PgUiAdminFn UiAdmin();
PgUiMessageFn UiMessage();

} // namespace vx::permgate
