#include "ucTemplateCommandRules.h"

#include "ucTemplateKinds.h"

namespace vx::client {

namespace {

void show(TCommandState &c, bool visible) { c.visible = visible; }
void enable(TCommandState &c, bool enabled) { c.enabled = enabled; }

// Set_Top_Panels_View: the sequence tool bar by mode.
void topPanelsView(const TCommandRuleInput &in, TCommandRuleState &s)
{
    const bool view = in.mode == mytView;
    show(s.seqView, view);
    for (TCommandState *c : {&s.seqNew, &s.seqEdit, &s.seqDelete, &s.seqClone, &s.importPathmere, &s.importCorvane}) {
        show(*c, !view);
        enable(*c, !view);
    }
    show(s.seqDeleteAllPanel, !view);
    show(s.destFileTools, !view && IsFileOutputType(in.templateType));
    if (view) {
        show(s.seqMoveUp, false);
        show(s.seqMoveDown, false);
        enable(s.menuMoveUpDown, false);
    }
}

// SetCfgBtns: the sequence buttons and menu items.
void sequenceButtons(const TCommandRuleInput &in, TCommandRuleState &s)
{
    const bool any = in.sequenceCount > 0;
    enable(s.seqMoveUp, false);
    enable(s.seqMoveDown, false);
    bool enableItemsShown = any;
    if (in.mode != mytView) {
        enable(s.seqEdit, any);
        show(s.destFilesPanel, any && IsFileOutputType(in.templateType));
        enable(s.seqClone, any);
        enable(s.seqDelete, any);
        show(s.seqDeleteAllPanel, any);
        enable(s.seqNew, true);
        enable(s.seqMoveUp, any && in.currentSequence > 0);
        enable(s.seqMoveDown, any && in.currentSequence < in.sequenceCount - 1);
    } else {
        show(s.destFilesPanel, false);
    }
    // "Enable" or "Disable" by the current sequence's flag; the two "all" items with them.
    show(s.menuEnable, enableItemsShown && in.currentSeqSkipRecs != 0);
    show(s.menuDisable, enableItemsShown && in.currentSeqSkipRecs == 0);
    show(s.menuEnableAll, enableItemsShown);
    show(s.menuDisableAll, enableItemsShown);
    enable(s.menuView, s.seqView.enabled);
    enable(s.menuNew, s.seqNew.enabled);
    enable(s.menuEdit, s.seqEdit.enabled);
    enable(s.menuDelete, s.seqDelete.enabled);
    enable(s.menuClone, s.seqClone.enabled);
    enable(s.menuMoveUpDown, in.mode != mytView && in.sequenceCount >= 2 && s.seqEdit.enabled);
}

// set_buttons, steps 1 to 9.
void setButtons(const TCommandRuleInput &in, TCommandRuleState &s)
{
    const bool view = in.mode == mytView;
    const bool ready = in.sStatus == "Ready";
    const bool any = in.sequenceCount > 0;

    // 1. sequence menu by mode
    show(s.menuView, view);
    show(s.menuViewSeparator, view);
    for (TCommandState *c : {&s.menuNew, &s.menuEdit, &s.menuDelete, &s.menuClone})
        show(*c, !view);
    show(s.menuDeleteAll, !view);

    // 2. what needs a sequence
    if (in.mode != mytNew) {
        for (TCommandState *c : {&s.destTables, &s.serverSideScripts, &s.destColNew, &s.destColEdit,
                                 &s.destColMappingRule, &s.menuMappingRule, &s.sourceSql})
            enable(*c, any);
        show(s.beforeRecordScripts, any);
    }

    // 3. a database source without its query leaves nothing to map
    if (in.currentSeqSqlBlank && (in.templateType == myTtDB_DB || in.templateType == myTtDB_File)) {
        for (TCommandState *c : {&s.destTables, &s.destColNew, &s.destColEdit, &s.menuMappingRule})
            enable(*c, false);
    } else if (in.sourceColumnRows) {
        for (TCommandState *c : {&s.destTables, &s.serverSideScripts, &s.destColNew, &s.destColEdit,
                                 &s.destColMappingRule, &s.menuMappingRule})
            enable(*c, true);
    }

    // 4. a finalised template is submitted, no longer finalised or mapped
    if (ready) {
        show(s.finalise, false);
        show(s.mappingSidePanel, false);
        for (TCommandState *c : {&s.destColMappingRule, &s.menuMappingRule, &s.destColNew, &s.destColEdit})
            enable(*c, false);
        show(s.submit, true);
        show(s.exportTemplate, true);
    } else {
        show(s.submit, false);
        show(s.exportTemplate, false);
    }

    // 5. the sequence buttons (in view mode only their menu items)
    sequenceButtons(in, s);

    // 6. mapping from the source columns
    const bool canMap = in.sourceColumnRows && (in.mode == mytNew || in.mode == mytEdit);
    enable(s.mapColumn, canMap);
    enable(s.mapAllColumns, canMap);

    // 7. the parameter buttons of the stored procedures
    for (size_t i = 0; i < s.procedureParams.size(); ++i)
        enable(s.procedureParams[i], !in.procedureNames[i].trimmed().isEmpty());

    // 8. scripts by destination type
    const bool file = in.destDBType == "File";
    const bool plugIn = in.destDBType == "Plug-in";
    if (file || plugIn) {
        enable(s.serverSideScripts, false);
        show(s.serverSideScripts, false);
    }
    enable(s.headerSql, file);
    enable(s.footerSql, file);
    show(s.headerSql, file);
    show(s.footerSql, file);
    show(s.menuDatabaseScripts, s.serverSideScripts.enabled && s.serverSideScripts.visible);

    // 9. the source-column tools follow Source SQL
    for (TCommandState *c : {&s.newVirtualSrcColumn, &s.editSrcColumn, &s.sourceDataColumns, &s.generateDdl})
        enable(*c, s.sourceSql.enabled);
}

// The right-hand column and what a read-only window hides or disables.
void buttonColumn(const TCommandRuleInput &in, TCommandRuleState &s)
{
    const bool view = in.mode == mytView;
    const bool ready = in.sStatus == "Ready";
    show(s.save, !view);
    show(s.finalise, !view && !ready);
    show(s.submit, view && ready);
    show(s.exportTemplate, view && ready);
    show(s.servers, view && ready && in.editRightOnLevel);
    // Shown with the right, and only when either side is a database the settings dialog serves.
    show(s.configuration, view && ready && in.editRightOnLevel
                              && CheckDBConfig(in.srcDBType, in.destDBType).showConfiguration());
    for (TCommandState *c : {&s.report, &s.notes, &s.variables, &s.close})
        show(*c, true);
    show(s.mappingSidePanel, !view && !ready);

    // The Data Mapping page's menus.
    show(s.menuFileName, in.destDBType == "File");
    show(s.menuFilePath, in.destDBType == "File");

    enable(s.deleteCaveat, !view && in.caveatChosen);
    enable(s.linkProcessingServer, !view);
    if (view) {
        for (TCommandState *c : {&s.destColNew, &s.destColEdit, &s.destColMappingRule, &s.menuMappingRule,
                                 &s.newVirtualSrcColumn, &s.editSrcColumn}) {
            show(*c, false);
            enable(*c, false);
        }
        for (TCommandState &c : s.procedureParams)
            enable(c, false);
    }
}

} // namespace

TCommandRuleState TTemplateCommandRules::Evaluate(const TCommandRuleInput &in)
{
    TCommandRuleState s;
    topPanelsView(in, s);
    setButtons(in, s);
    buttonColumn(in, s);
    return s;
}

QString TTemplateCommandRules::PurgeColumnTitle(const QString &destDBType)
{
    return destDBType == "File" ? QStringLiteral("Append") : QStringLiteral("Purge");
}

} // namespace vx::client
