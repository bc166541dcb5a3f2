#pragma once
// Paths on this system use "/" as the separator. Stored rows and files written by older
// installations hold Windows-form paths ("\" separators, a drive letter, a UNC share): every
// place that opens such a path passes it through toLocalPath first.
#include <QString>

namespace vx::platform {

// "C:\Data\in.csv" -> "<VERANTIX_ROOT>/Data/in.csv"; "\\srv\share\x" -> "//srv/share/x";
// "a\b" -> "a/b". A path already in local form comes back unchanged.
QString toLocalPath(const QString &path);

// The folder of the running program (from /proc/self/exe), without a trailing separator.
QString executableFolder();

// VERANTIX_ROOT, the folder every fixed path of the suite lives under (empty by default).
QString verantixRoot();

// Whether a file name matches a mask: "*" any run, "?" one character, every other character
// itself ("[1]" included), case ignored; "*.*" matches every name.
bool FileMaskMatches(const QString &name, const QString &mask);

} // namespace vx::platform
