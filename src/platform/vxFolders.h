#pragma once
// The fixed folders the suite asks for by their Windows folder numbers. Shared folders lie
// under VERANTIX_ROOT so that a test or a private installation never needs root; the user's own
// folders are the XDG ones, which VERANTIX_ROOT leaves alone (tests move them with HOME and
// the XDG variables).
#include <QString>

namespace vx::platform {

// The folder numbers the suite uses.
enum SpecialFolderId : int {
    kUserDocuments = 5,    // the user's documents (XDG documents folder)
    kUserConfig = 26,      // the user's settings (XDG_CONFIG_HOME, ~/.config): window layouts,
                           // recent lists; the number of the user's roaming application data
    kUserAppData = 28,     // the user's application data (XDG_DATA_HOME, ~/.local/share)
    kCommonAppData = 35,   // <root>/etc
    kWindowsFolder = 36,   // no counterpart here: raises
    kSystemFolder = 37,    // no counterpart here: raises
    kPrograms = 38,        // <root>/opt
    kCommonPrograms = 43,  // <root>/usr/lib
    kCommonDocuments = 46, // <root>/var/lib
};

// The folder for a folder number, without a trailing separator; the folder need not exist.
// Raises vx::EVxError for a number without a folder here (the message names the folder the
// number stands for, or the number when it is unknown) and when the user's folders cannot be
// determined (no home folder).
QString SpecialFolder(int csidl);

} // namespace vx::platform
