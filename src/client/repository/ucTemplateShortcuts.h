#pragma once
// The shortcuts of one template version: every business folder holding one, with the folder's
// path from the top of the tree (at most ten ancestors), and the step that takes the main window
// to a folder and the version's row in it.
#include "common/vxDbConnection.h"

#include <QList>
#include <QString>

namespace vx::client {

class TMainWindowTemplates;

struct TTemplateShortcut {
    QString sPath;            // ancestors from the top, each followed by " | ", then the folder
    double iTempGrpCode = 0;  // the folder holding the shortcut
};

// The statement: the shortcut rows joined to their folder and its ten levels of parents
// (parameters :imainCode and :iVerNum).
QString TemplateShortcutsSql();

// The version's shortcuts in the order the database returns them; a shortcut whose folder row is
// missing is left out.
QList<TTemplateShortcut> ReadTemplateShortcuts(DbConnection &db, double imainCode, double iVerNum);

// The double click: selects the folder in the main window's tree and moves its template list to
// the version; nothing when the tree does not hold the folder. False then.
bool GoToShortcut(TMainWindowTemplates &main, double iTempGrpCode, double imainCode, double iVerNum);

} // namespace vx::client
