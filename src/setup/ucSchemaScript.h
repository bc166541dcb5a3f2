#pragma once
// A schema script is a list of text lines; the statements are found by one fixed rule, so that
// a script's line layout never changes what runs.
#include <QStringList>

namespace vx::setup {

// Joins the lines with nothing between them, turns every tab into one blank, passes the text
// through the 8-bit code page (characters without a Windows-1252 form become "?") and cuts it
// at every ";". Every piece between two ";" is a statement, an empty one too; the piece after
// the last ";" is one only when it is not empty.
QStringList CutScript(const QStringList &lines);

} // namespace vx::setup
