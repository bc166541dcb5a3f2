#pragma once
// A file named by a template row (or by data) is opened, written or loaded only inside the
// folder its row names.
#include <QString>

namespace vx::platform {

// folder + name. A name that leads outside the folder ("..", an absolute path when no folder is
// set) raises "The file name <name> leads outside the <kind> folder".
QString FileInsideFolder(const QString &folder, const QString &name, const QString &kind);

} // namespace vx::platform
