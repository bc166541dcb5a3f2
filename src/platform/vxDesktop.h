#pragma once
// The desktop's default program for a document or a web address, started through xdg-open.
// Tests replace the opener with a function of their own, so that nothing starts on a test
// machine and the test sees what would have been opened.
#include <QString>
#include <functional>

namespace vx::platform {

using DesktopOpener = std::function<void(const QString &target)>;

// Opens a file (local or Windows form, relative to the working folder) or a URL with the
// program the desktop associates with it, without waiting for that program. The target is one
// argument of xdg-open: no shell reads it, and a file name is made absolute so that a leading
// "-" cannot pass for an option. Raises EVxError naming the target when xdg-open cannot start.
void OpenWithDesktop(const QString &target);

// Replaces the opener for the whole process; it receives the target as the caller gave it. An
// empty function restores xdg-open. Returns the opener that was in place.
DesktopOpener SetDesktopOpener(DesktopOpener opener);

} // namespace vx::platform
