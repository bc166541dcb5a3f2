#pragma once
// The main window's commands that open other windows or change an editor setting, as one table:
// for each, the strip button and the hidden menu item that run it, the right checked when it
// runs, the window class it opens through the window registry, the caption, how the window is
// opened and what is handed over as the window's properties. The rules of the editor settings
// (font size and keyword highlighting) are here too; the command strip holds their controls.
#include "ucMainState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vx::client {

// How a command's window is opened.
enum class TOpenWay {
    // Through the common routine (CreateAndShowForm): hourglass, optional caller, modal.
    CommonRoutine,
    // Created and shown modally, no caller.
    ModalByCreation,
    // Not a registered window: the command runs its own step (rights library, help, files ...).
    Special,
};

// What is done with the open template editors around the window.
enum TEditorHandling : unsigned {
    ehNone = 0,
    ehMinimizeBefore = 1,   // MinimizeTemplateEditors before the window
    ehRestoreAfter = 2,     // RestoreTemplateEditors after it
    ehActivateLast = 4,     // ActivatelastactiveConfigForm after it
    ehAround = ehMinimizeBefore | ehRestoreAfter,
};

// What an error raised while the window is built or shown becomes.
enum class TOnError { ShowError, AccessDenied, Ignore };

struct TMainCommand {
    QString id;          // the command's own name, as code and tests call it
    QString button;      // the strip button's command name ("button:Servers"), empty for none
    QString menuItem;    // the hidden menu item's command name ("menu:Processing Servers..."), empty for none
    int canRunRight;     // position tested with CanRun when the command runs; -1 for none
    QString className;   // the window class in the registry; empty for a special command
    QString caption;     // the window's caption
    TOpenWay way;
    bool withCaller;     // the main window becomes the window's OCaller
    unsigned editors;    // TEditorHandling flags
    TOnError onError;
    QVariantMap handOver;  // set as the window's properties before it shows
};

// Every command of the main window that opens a window, in the strip's order, then the menu-only
// ones; the template repository commands ("Import", "Export", "Ext Repository") last.
const QList<TMainCommand> &MainCommands();
// The command of that id; raises EVxError for an unknown id.
const TMainCommand &MainCommand(const QString &id);

// The five bulk changes of the folder tree's menu: menu item, the mode flag the window gets set
// and the window's caption. The window is Tfc_ChangeTemplatePWD, shown modally.
struct TBulkChange {
    QString menuItem;
    QString modeFlag;
    QString caption;
};
const QList<TBulkChange> &BulkChanges();
inline const QString kBulkChangeClass = QStringLiteral("Tfc_ChangeTemplatePWD");

// The about box's database-type text for a repository type code; empty where the box keeps its
// own text (codes 3 and 4).
QString AboutDatabaseTypeText(int iDBType);

// Editor settings.
// The hidden menu's zoom items in order ("75%" ... "300%") and their object names ("N75" ...).
const QStringList &ZoomItems();
QString ZoomObjectName(const QString &zoomItem);
// The radio group's items (75 to 150).
const QStringList &FontSizeRadioItems();
// A chosen zoom item or radio caption sets sZoom (the caption without "%" and "&") and
// iFontSize (that number div 5).
void ApplyZoom(TMainState &state, const QString &caption);
// The zoom item that the first showing takes from the stored check marks (one flag per zoom
// item, in ZoomItems' order): the first ticked one, "100%" when none is.
QString ZoomAtFirstShowing(const QList<bool> &ticked);
inline const QString kHighlightKeywordsObjectName = QStringLiteral("mnuHighlightkeywords");

} // namespace vx::client
