/*
 * Supplies the main window with fixed lookup tables and the small conversions that go with them.
 * Nothing here opens a window or tests a right: a command's row only describes those steps, and
 * whoever runs the command has to carry them out. The tables are built on the first call and
 * handed out by const reference, so a reference to a row stays good while the program runs. For
 * the zoom, ZoomAtFirstShowing turns stored check marks into one of the ZoomItems, and ApplyZoom
 * turns such a text into the two TMainState fields, the only state written here.
 */
#include "ucMainCommands.h"

#include "ucUserRights.h"

#include "platform/vxError.h"

namespace vx::client {

namespace {

using W = TOpenWay;
using E = TOnError;
// The flags 2 and 4 together, 6: editors are restored and the last one activated after the window,
// but they are not minimized before it, unlike with ehAround (1 and 2).
constexpr unsigned kTemplateLog = ehRestoreAfter | ehActivateLast;

} // namespace

const QList<TMainCommand> &MainCommands()
{
    // Each row fills TMainCommand by position, so a field added or moved in the struct has to be
    // matched in every row. TemplateLog, for example, reads as: no right tested (-1), opened by
    // the common routine, with the main window as caller, editor flags 6, errors shown, nothing
    // handed over. The class name does not identify a command: Tfc_PathmereReg serves three of
    // them, told apart by the sSYSType they hand over. Nor does it tell how a command runs, as
    // Import names a class and is still Special.
    static const QList<TMainCommand> commands = {
        // "  Home  ": Processing Configuration
        {"BusinessGroups", "button:Business Groups", "menu:Business Groups...", -1, "Tfc_Groups", "Business Groups",
         W::CommonRoutine, false, ehAround, E::AccessDenied, {}},
        {"TranslationTables", "button:Translation Tables", "menu:Translation Tables...", -1, "Tfc_Dictionary",
         "Translation Tables", W::CommonRoutine, false, ehAround, E::AccessDenied, {}},
        {"RegularExpressions", "button:Regular Expressions", "menu:Regular Expressions...", -1, "Tfc_PattrnGrps",
         " Regular Expressions", W::CommonRoutine, false, ehAround, E::AccessDenied, {}},
        {"ValidationRules", "button:Validation Rules", "menu:Validation Rules...", -1, "Tfc_SysErrorSet",
         "Validation Rule Sets", W::CommonRoutine, false, ehAround, E::ShowError, {}},
        {"UserSequences", "button:User Sequences", "menu:User Sequence...", -1, "TfcUserSequences", "User Sequences",
         W::ModalByCreation, false, ehNone, E::AccessDenied, {}},
        {"FileFolders", "button:File Folders", "menu:Data Folders...", -1, "Tfc_Dir", "File Folders", W::CommonRoutine,
         false, ehAround, E::AccessDenied, {}},
        {"SystemMessages", "", "menu:System Messages...", -1, "Tfc_SysMsg", "System Messages", W::CommonRoutine, false,
         ehAround, E::ShowError, {}},
        // "Template "
        {"TemplateLog", "button:Template Log", "menu:Template Log...", -1, "Tfc_TemplateLog", "Template Log",
         W::CommonRoutine, true, kTemplateLog, E::ShowError, {}},
        // "Immediate Jobs ": the job windows
        {"JobQueue", "button:Immediate Jobs/Queue", "menu:Queue...", frProcess, "Tfc_JobQue", "Job Queue",
         W::CommonRoutine, false, ehAround | ehActivateLast, E::ShowError, {}},
        {"JobHistory", "button:Immediate Jobs/History", "menu:History...", frProcess, "Tfc_JobJnl", "Job History",
         W::CommonRoutine, false, ehAround | ehActivateLast, E::ShowError, {}},
        // "Scheduled Jobs"
        {"ScheduleHistory", "button:Scheduled Jobs/History", "menu:Schedule History...", frProcess, "Tfc_SchJobJnl",
         "Scheduled Job History", W::CommonRoutine, false, kTemplateLog, E::Ignore, {}},
        // "  System  ": Security
        {"SystemSecurity", "button:System", "menu:System Security...", frConfig, "", "", W::Special, false,
         ehActivateLast, E::ShowError, {}},
        {"ChangePassword", "button:Password", "menu:Change Password...", -1, "", "", W::Special, false, ehAround,
         E::ShowError, {}},
        {"SecurityDatabase", "button:Database", "menu:Security Database Registration...", frConfig, "Tfc_PathmereReg",
         "Security Database Registration", W::ModalByCreation, false, ehAround, E::ShowError,
         {{"sSYSType", "SEC"}, {"sDBTypeCaption", " Security Database Type "}, {"bDeleteRegistration", false}}},
        // Product
        {"UpgradeFolder", "button:Upgrade Folder", "menu:Software Update Folder...", frConfig, "Tfc_SysParams",
         "Software Upgrade Folder", W::ModalByCreation, false, ehActivateLast, E::ShowError, {}},
        // Setup
        {"Environments", "button:Environments", "menu:Verantix Repositories...", frServers, "", "", W::Special, false,
         ehNone, E::ShowError, {}},
        {"Servers", "button:Servers", "menu:Processing Servers...", -1, "Tfc_Servers", "Processing Servers",
         W::CommonRoutine, false, ehAround, E::ShowError, {}},
        {"PathmereDatabase", "", "menu:Pathmere Database Registration...", frConfig, "Tfc_PathmereReg",
         " Pathmere Database Registration", W::ModalByCreation, false, ehAround, E::ShowError, {{"sSYSType", "PTH"}}},
        {"CorvaneDatabase", "", "menu:Corvane Database Registration...", frConfig, "Tfc_PathmereReg",
         " Corvane Database Registration", W::ModalByCreation, false, ehAround, E::ShowError, {{"sSYSType", "MDM"}}},
        {"Countries", "button:Countries", "menu:ISO Countries ...", -1, "Tfc_Countries", "ISO Country List",
         W::ModalByCreation, false, ehAround, E::ShowError, {}},
        {"Streets", "button:Streets", "menu:Streets ...", -1, "Tfc_Streets", "State Streets", W::ModalByCreation,
         false, ehAround, E::ShowError, {{"sState", ""}, {"sCountryCode", ""}}},
        {"Localities", "button:Localities", "menu:Localities ...", -1, "Tfc_Localities", "Localities",
         W::ModalByCreation, false, ehAround, E::ShowError, {{"sCountryCode", "AU"}, {"sCountryName", "AUSTRALIA"}}},
        // General
        {"SystemLog", "button:System Log", "", -1, "Tfc_SysLog", "System Log", W::CommonRoutine, true, ehAround,
         E::ShowError, {}},
        {"ProcessingLog", "button:Job Log", "menu:Processing Log...", frJobLog, "Tfc_System_log", "Processing Log",
         W::CommonRoutine, false, ehActivateLast, E::ShowError, {}},
        {"RecycleBin", "button:Recycle Bin", "menu:Recycle Bin...", -1, "Tfc_DeletedTemplates", "Template Recycle Bin",
         W::CommonRoutine, true, ehActivateLast, E::ShowError, {}},
        // menu only
        {"BulkLoaders", "", "menu:Bulk Loader Registration...", -1, "Tfc_BulkLoaders", "Bulk Loaders",
         W::ModalByCreation, false, ehNone, E::ShowError, {}},
        {"HelpContents", "", "menu:&Contents", -1, "", "", W::Special, false, ehNone, E::Ignore, {}},
        {"HelpHowToUse", "", "menu:&How to Use Help", -1, "", "", W::Special, false, ehNone, E::ShowError, {}},
        {"HelpSearch", "", "menu:&Search for Help On ...", -1, "", "", W::Special, false, ehNone, E::ShowError, {}},
        {"About", "", "menu:&About ...", -1, "Tfc_About", "", W::ModalByCreation, false, ehNone, E::ShowError, {}},
        {"Exit", "", "menu:E&xit", -1, "", "", W::Special, false, ehNone, E::ShowError, {}},
        // the external template repository
        {"Import", "button:Import", "menu:&Import...", frImportTemp, "Tfc_ZivImp", "External Repository:  ",
         W::Special, false, ehNone, E::ShowError, {}},
        {"Export", "button:Export", "menu:Export...", frExportTemp, "", "", W::Special, false, ehNone, E::ShowError,
         {}},
        {"ExtRepository", "button:Ext Repository", "menu:Create External Template Repository", frConfig, "", "",
         W::Special, false, ehActivateLast, E::ShowError, {}},
    };
    return commands;
}

// Walks the table and takes the first row whose id matches exactly, upper and lower case included,
// so a second row with the same id would never be reached.
const TMainCommand &MainCommand(const QString &id)
{
    for (const TMainCommand &command : MainCommands())
        if (command.id == id)
            return command;
    // The result is a reference and cannot stand for "not found", so an unknown id has to raise.
    throw EVxError(QStringLiteral("No main window command \"%1\"").arg(id));
}

const QList<TBulkChange> &BulkChanges()
{
    // All five open the same window class, so the mode flag is what tells it which change to make.
    // The caption is stored apart because it is not always the menu text without its dots: "Bulk
    // Change Database Server Names..." opens as "Bulk Change Database Server".
    static const QList<TBulkChange> changes = {
        {"Bulk Change Database Names...", "bChangeDatabase", "Bulk Change Database Names"},
        {"Bulk Change Database Passwords...", "bChangePWD", "Bulk Change Database Passwords"},
        {"Bulk Change Database User Names...", "bChangeDBUserName", "Bulk Change Database User Names"},
        {"Bulk Change Database Server Names...", "bChangeDatabaseServer", "Bulk Change Database Server"},
        {"Bulk Replace Server-Side DB Scripts...", "bTextReplace", "Bulk Replace Server-Side DB Scripts"},
    };
    return changes;
}

QString AboutDatabaseTypeText(int iDBType)
{
    // The default takes codes 3 and 4 and also every number outside 0 to 6, so a caller cannot
    // tell an unknown code from those two by the empty text.
    switch (iDBType) {
    case 0: return QStringLiteral("Oracle");
    case 1: return QStringLiteral("SQL Server");
    case 2: return QStringLiteral("SQL Server Native");
    case 5: return QStringLiteral("PostgreSQL");
    case 6: return QStringLiteral("SQLite");
    default: return QString();
    }
}

const QStringList &ZoomItems()
{
    // The order is part of the contract with ZoomAtFirstShowing, which pairs check marks with
    // items by position: an item put in the middle would shift the meaning of the marks after it.
    static const QStringList items = {"75%", "100%", "125%", "150%", "175%", "200%", "250%", "300%"};
    return items;
}

// "125%" gives "N125". The text is copied first because remove() changes the string it is called
// on.
QString ZoomObjectName(const QString &zoomItem) { return QLatin1Char('N') + QString(zoomItem).remove('%'); }

const QStringList &FontSizeRadioItems()
{
    // These lack the percent sign of the zoom items; ApplyZoom strips it, so "125" and "125%" end
    // in the same setting.
    static const QStringList items = {"75", "100", "125", "150"};
    return items;
}

void ApplyZoom(TMainState &state, const QString &caption)
{
    // The "&" goes too, since a caption may carry it as the mark of its shortcut key, and toInt
    // below would fail on it.
    state.sZoom = QString(caption).remove('%').remove('&');
    // "75%" gives 15, "100%" gives 20 and "300%" gives 60. The listed sizes all divide by 5
    // without a remainder; a caption that is no number gives 0, as toInt does.
    state.iFontSize = state.sZoom.toInt() / 5;
}

QString ZoomAtFirstShowing(const QList<bool> &ticked)
{
    // Marks of false, false, true give "125%", whatever follows them. Both lengths bound the loop:
    // a shorter list counts as unticked from its end on, and marks beyond the last zoom item are
    // ignored.
    for (int i = 0; i < ticked.size() && i < ZoomItems().size(); ++i)
        if (ticked[i])
            return ZoomItems()[i];
    // Also the answer for an empty list, so the caller gets a text that ApplyZoom can take in
    // every case.
    return QStringLiteral("100%");
}

} // namespace vx::client
