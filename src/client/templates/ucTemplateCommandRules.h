#pragma once
// Which commands of the template window are offered, and which of them can be used, for the
// window's open mode, the template's status and kind, its processing sequences and the user's
// right: the sequence tool bar by mode, the button rules that run after every change, the
// right-hand button column and the grid menus. One pure function from a plain description of
// the window's state to the state of every command; the window applies the result.
#include "client/shell/ucMainState.h"
#include "common/ucAppConstants.h"

#include <QString>
#include <array>

namespace vx::client {

struct TCommandState {
    bool visible = true;
    bool enabled = true;
    bool operator==(const TCommandState &) const = default;
};

// What the rules read of the window.
struct TCommandRuleInput {
    TMyOpenType mode = mytView;
    QString sStatus;                      // IMP_MAIN.sStatus ("Edit", "Ready")
    TMyTemplateType templateType = myTtDB_DB;
    QString srcDBType;                    // IMP_SRC.sDBType
    QString destDBType;                   // IMP_DEST.sDBType
    int sequenceCount = 0;                // rows of the sequence grid
    int currentSequence = 0;              // 0-based row of the current sequence
    int currentSeqSkipRecs = 0;           // its iFileSkipRecs (1: disabled)
    bool currentSeqSqlBlank = true;       // its sSrcSqlQry is blank (or there is no sequence)
    bool sourceColumnRows = false;        // the current sequence's source-column set has rows
    bool editRightOnLevel = false;        // EDIT permission on the template's security level
    bool caveatChosen = false;            // the caveat box holds a choice
    // The procedure names of the four stored-procedure boxes: source before, source after,
    // destination before, destination after.
    std::array<QString, 4> procedureNames;
};

// The state of every command. A pair of button and menu item that always agree is one entry.
struct TCommandRuleState {
    // right-hand button column
    TCommandState save, finalise, submit, exportTemplate, report, notes, variables, close;
    TCommandState configuration, servers;
    TCommandState mappingSidePanel;

    // Data Mapping page tools
    TCommandState destTables;            // " Destination Tables " button, group and menu item
    TCommandState serverSideScripts;     // button and the sequence menu's "Database-Scripts   "
    TCommandState destColNew, destColEdit;
    TCommandState destColMappingRule;    // the button
    TCommandState menuMappingRule;       // the destination columns menu's "Mapping Rule..."
    TCommandState sourceSql;             // " Source Dataset  SQL scripts " and " SQL Statement..."
    TCommandState beforeRecordScripts;   // "Before Record Processing Scripts "
    TCommandState headerSql, footerSql;  // destination file header and footer record
    TCommandState mapColumn, mapAllColumns;
    TCommandState newVirtualSrcColumn, editSrcColumn, sourceDataColumns, generateDdl;
    TCommandState destFileTools;         // the panel, "Generate File Header Row" and its button
    TCommandState destFilesPanel;        // generate all headers, set all folders ...

    // sequence tool bar and menu
    TCommandState seqView, seqNew, seqEdit, seqDelete, seqClone, seqDeleteAllPanel;
    TCommandState seqMoveUp, seqMoveDown;
    TCommandState importPathmere, importCorvane;
    TCommandState menuView, menuViewSeparator, menuNew, menuEdit, menuDelete, menuDeleteAll, menuClone;
    TCommandState menuMoveUpDown;
    TCommandState menuEnable, menuDisable, menuEnableAll, menuDisableAll;
    TCommandState menuDatabaseScripts;

    // destination tables menu
    TCommandState menuFileName, menuFilePath;

    // Details and connection pages
    TCommandState deleteCaveat;          // "  Delete Caveat  "
    TCommandState linkProcessingServer;  // " Link processing server   "
    std::array<TCommandState, 4> procedureParams;  // the four ". . ." buttons
};

class TTemplateCommandRules {
public:
    // Set_Top_Panels_View, then set_buttons (with the sequence buttons of every mode), then the
    // right-hand column's table, in that order, on the window's design state.
    static TCommandRuleState Evaluate(const TCommandRuleInput &in);

    // The title of the destination tables grid's "Purge" column: "Append" for a "File"
    // destination.
    static QString PurgeColumnTitle(const QString &destDBType);
};

} // namespace vx::client
