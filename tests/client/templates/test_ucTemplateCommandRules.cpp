// The template window's command rules as tables: open mode, status, kind, sequences, blank
// source SQL, source columns, destination type and the EDIT right against the commands offered.
#include "client/templates/ucTemplateCommandRules.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <map>

using namespace vx;
using namespace vx::client;

namespace {

// The commands a table row speaks of: the buttons by visibility, the tools by enabled state
// (menu items by visibility where they are shown or hidden).
QStringList Offered(const TCommandRuleState &s)
{
    // Where a probe joins several flags with &&, its name appears when all of them are on. A pair
    // that is half on therefore reads as off, and a missing name does not tell which flag was off.
    const std::map<QString, bool> probes = {
        {"save", s.save.visible},
        {"finalise", s.finalise.visible},
        {"submit", s.submit.visible},
        {"export", s.exportTemplate.visible},
        {"config", s.configuration.visible},
        {"servers", s.servers.visible},
        {"report", s.report.visible && s.notes.visible && s.variables.visible && s.close.visible},
        {"sidePanel", s.mappingSidePanel.visible},
        {"destTables", s.destTables.enabled},
        {"destColNew", s.destColNew.visible && s.destColNew.enabled},
        {"mapRuleMenu", s.menuMappingRule.visible && s.menuMappingRule.enabled},
        {"sourceSql", s.sourceSql.enabled},
        {"srcColTools", s.sourceDataColumns.enabled && s.generateDdl.enabled},
        {"beforeScripts", s.beforeRecordScripts.visible},
        {"serverScripts", s.serverSideScripts.visible && s.serverSideScripts.enabled},
        {"dbScriptsMenu", s.menuDatabaseScripts.visible},
        {"headerSql", s.headerSql.visible && s.headerSql.enabled},
        {"fileNameMenu", s.menuFileName.visible && s.menuFilePath.visible},
        {"seqView", s.seqView.visible},
        {"seqNew", s.seqNew.visible && s.seqNew.enabled},
        {"seqEdit", s.seqEdit.visible && s.seqEdit.enabled},
        {"moveUpDown", s.menuMoveUpDown.enabled},
        {"mapColumn", s.mapColumn.enabled && s.mapAllColumns.enabled},
        {"destFileTools", s.destFileTools.visible},
    };
    QStringList on;
    for (const auto &[name, value] : probes)
        if (value)
            on << name;
    // The test sorts the expected names in the same way, so the two lists can be compared as text.
    on.sort();
    return on;
}

// The rows fill this struct by position. The three flags sqlBlank, sourceColumns and editRight
// stand side by side, so swapping two of them in a row still compiles but tests another case.
struct RuleCase {
    const char *name;
    TMyOpenType mode;
    QString status;
    QString src, dest;
    TMyTemplateType kind;
    int sequences;
    bool sqlBlank, sourceColumns, editRight;
    QString offered;  // the probes on, in any order
};

// Neighbouring rows often differ in one input, which shows what that input decides. The two
// finalised Oracle to File views differ in the EDIT right alone, and without it "config" and
// "servers" drop out while "submit" and "export" stay. A new row must spell its names exactly as
// the probes in Offered do, since an unknown name can never match.
const RuleCase kRules[] = {
    {"view, not finalised: neither Submit nor Finalise", mytView, "Edit", "SQL Server", "SQL Server", myTtDB_DB, 2,
     false, true, true, "report destTables sourceSql srcColTools beforeScripts serverScripts dbScriptsMenu seqView"},
    {"view, finalised, with the right: Submit, Export, Configuration, Servers", mytView, "Ready", "Oracle", "File",
     myTtDB_File, 1, false, true, true,
     "submit export config servers report destTables sourceSql srcColTools beforeScripts headerSql fileNameMenu "
     "seqView"},
    {"view, finalised, without the right", mytView, "Ready", "Oracle", "File", myTtDB_File, 1, false, true, false,
     "submit export report destTables sourceSql srcColTools beforeScripts headerSql fileNameMenu seqView"},
    {"view, finalised, no database side: Configuration hidden", mytView, "Ready", "SQL Server WA", "File",
     myTtDB_File, 1, false, true, true,
     "submit export servers report destTables sourceSql srcColTools beforeScripts headerSql fileNameMenu seqView"},
    {"view without sequences", mytView, "Edit", "Oracle", "Oracle", myTtDB_DB, 0, true, false, true,
     "report seqView"},
    {"new, nothing yet: the design state but no mapping", mytNew, "Edit", "", "", myTtDB_DB, 0, true, false, false,
     "save finalise report sidePanel sourceSql srcColTools beforeScripts serverScripts dbScriptsMenu seqNew"},
    {"new, file output: destination-file tools", mytNew, "Edit", "Oracle", "File", myTtDB_File, 1, false, true,
     false,
     "save finalise report sidePanel destTables destColNew mapRuleMenu sourceSql srcColTools beforeScripts "
     "headerSql fileNameMenu seqNew seqEdit mapColumn destFileTools"},
    {"edit, sequence without source SQL, DB to DB: no destination commands", mytEdit, "Edit", "Oracle",
     "SQL Server", myTtDB_DB, 2, true, true, false,
     "save finalise report sidePanel sourceSql srcColTools beforeScripts serverScripts dbScriptsMenu seqNew seqEdit "
     "moveUpDown mapColumn"},
    {"edit, sequence without source SQL, DB to File: no destination commands", mytEdit, "Edit", "Oracle", "File",
     myTtDB_File, 1, true, true, false,
     "save finalise report sidePanel sourceSql srcColTools beforeScripts headerSql fileNameMenu seqNew seqEdit "
     "mapColumn destFileTools"},
    {"edit, file source without SQL, plug-in destination", mytEdit, "Edit", "Text", "Plug-in", myTtFile_PI, 2, true,
     true, false,
     "save finalise report sidePanel destTables destColNew mapRuleMenu sourceSql srcColTools beforeScripts seqNew "
     "seqEdit moveUpDown mapColumn"},
    {"edit without sequences", mytEdit, "Edit", "Oracle", "Oracle", myTtDB_DB, 0, true, false, true,
     "save finalise report sidePanel seqNew"},
    {"edit, one sequence with SQL and no source columns", mytEdit, "Edit", "Oracle", "DB2", myTtDB_DB, 1, false,
     false, false,
     "save finalise report sidePanel destTables destColNew mapRuleMenu sourceSql srcColTools beforeScripts "
     "serverScripts dbScriptsMenu seqNew seqEdit"},
};

TEST(TemplateCommandRules, CommandsOfferedByModeStatusKindSequencesAndRight)
{
    // The inputs for the current sequence's position and skip flag are not set here; they keep
    // their defaults and are covered by the sequence table below.
    for (const RuleCase &c : kRules) {
        SCOPED_TRACE(c.name);
        TCommandRuleInput in;
        in.mode = c.mode;
        in.sStatus = c.status;
        in.srcDBType = c.src;
        in.destDBType = c.dest;
        in.templateType = c.kind;
        in.sequenceCount = c.sequences;
        in.currentSeqSqlBlank = c.sqlBlank;
        in.sourceColumnRows = c.sourceColumns;
        in.editRightOnLevel = c.editRight;
        // The long lists are string literals joined by the compiler, so each piece needs a space
        // before the next one starts, or two names would run together as one. Doubled spaces do no
        // harm, because empty parts are skipped.
        QStringList expected = QString(c.offered).split(' ', Qt::SkipEmptyParts);
        expected.sort();
        // The whole lists are compared, so a command offered by mistake fails the row just as a
        // missing one does. Joining them into one string makes the failure message show both lists
        // in full.
        EXPECT_EQ(Offered(TTemplateCommandRules::Evaluate(in)).join(' ').toStdString(), expected.join(' ').toStdString());
    }
}

// The sequence tool bar and menu: moves by position, the enable/disable item by the current
// sequence's flag, the items a read-only window keeps.
struct SequenceCase {
    TMyOpenType mode;
    // The current position counts from 0, so with 3 sequences the last one is 2. A skip of 1 marks
    // the current sequence as disabled.
    int count, current, skip;
    // The flags hold the expected result: the two moves, the enable and disable items, the pair
    // for all sequences, and the items that edit the list.
    bool moveUp, moveDown, enableItem, disableItem, allItems, editItems;
};

// With 3 sequences, position 0 can move down only, position 1 both ways and position 2 up only. A
// skip of 1 shows the enable item and a skip of 0 the disable item; with no sequences neither is
// shown. An empty list in edit mode still shows the edit items, while a read-only window hides
// them whatever the count.
const SequenceCase kSequences[] = {
    {mytEdit, 0, 0, 0, false, false, false, false, false, true},
    {mytEdit, 1, 0, 0, false, false, false, true, true, true},
    {mytEdit, 3, 0, 1, false, true, true, false, true, true},
    {mytEdit, 3, 1, 0, true, true, false, true, true, true},
    {mytNew, 3, 2, 0, true, false, false, true, true, true},
    {mytView, 3, 1, 1, false, false, true, false, true, false},
    {mytView, 0, 0, 0, false, false, false, false, false, false},
};

TEST(TemplateCommandRules, SequenceButtonsAndMenuItems)
{
    for (const SequenceCase &c : kSequences) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.current << " of " << c.count);
        TCommandRuleInput in;
        in.mode = c.mode;
        in.sStatus = "Edit";
        in.sequenceCount = c.count;
        in.currentSequence = c.current;
        in.currentSeqSkipRecs = c.skip;
        const TCommandRuleState s = TTemplateCommandRules::Evaluate(in);
        // A move counts as offered when its button is both enabled and visible. The read-only row
        // at position 1 of 3 has neighbours on both sides and must still offer no move.
        EXPECT_EQ(s.seqMoveUp.enabled && s.seqMoveUp.visible, c.moveUp);
        EXPECT_EQ(s.seqMoveDown.enabled && s.seqMoveDown.visible, c.moveDown);
        // The enable and disable items are separate menu entries, and the table never expects both
        // at once.
        EXPECT_EQ(s.menuEnable.visible, c.enableItem);
        EXPECT_EQ(s.menuDisable.visible, c.disableItem);
        EXPECT_EQ(s.menuEnableAll.visible && s.menuDisableAll.visible, c.allItems);
        // This loop looks at visibility only. Whether an item can be used is checked further down,
        // against the button it follows.
        for (const TCommandState *item : {&s.menuNew, &s.menuEdit, &s.menuDelete, &s.menuDeleteAll, &s.menuClone})
            EXPECT_EQ(item->visible, c.editItems);
        EXPECT_EQ(s.menuView.visible && s.menuViewSeparator.visible, c.mode == mytView);
        // The items follow their buttons.
        EXPECT_EQ(s.menuEdit.enabled, s.seqEdit.enabled);
        EXPECT_EQ(s.menuDelete.enabled, s.seqDelete.enabled);
        EXPECT_EQ(s.menuClone.enabled, s.seqClone.enabled);
        // The panel needs a window that can be edited and at least one sequence to delete.
        EXPECT_EQ(s.seqDeleteAllPanel.visible, c.mode != mytView && c.count > 0);
    }
}

TEST(TemplateCommandRules, DetailsAndConnectionPageControls)
{
    TCommandRuleInput in;
    in.mode = mytEdit;
    // Four names, two of them blank, test that each parameter button follows the name at its own
    // index. A name made of a space counts as blank, just like an empty one, so buttons 0 and 3
    // are on and 1 and 2 are off.
    in.procedureNames = {"sp_before", " ", "", "sp_after"};
    TCommandRuleState s = TTemplateCommandRules::Evaluate(in);
    EXPECT_FALSE(s.deleteCaveat.enabled);
    EXPECT_TRUE(s.linkProcessingServer.enabled);
    EXPECT_TRUE(s.procedureParams[0].enabled);
    EXPECT_FALSE(s.procedureParams[1].enabled);
    EXPECT_FALSE(s.procedureParams[2].enabled);
    EXPECT_TRUE(s.procedureParams[3].enabled);
    // Nothing else in the input changes, so the choice of a caveat is what turns the delete
    // command on.
    in.caveatChosen = true;
    EXPECT_TRUE(TTemplateCommandRules::Evaluate(in).deleteCaveat.enabled);
    // The chosen caveat and the procedure names stay in the input, so the change to view mode
    // alone must switch these commands off.
    in.mode = mytView;
    s = TTemplateCommandRules::Evaluate(in);
    EXPECT_FALSE(s.deleteCaveat.enabled);
    EXPECT_FALSE(s.linkProcessingServer.enabled);
    EXPECT_FALSE(s.procedureParams[0].enabled);
    EXPECT_FALSE(s.editSrcColumn.visible);

    // The title depends on the destination type passed in: a file destination reads "Append", a
    // database such as Oracle reads "Purge".
    EXPECT_EQ(TTemplateCommandRules::PurgeColumnTitle("File"), "Append");
    EXPECT_EQ(TTemplateCommandRules::PurgeColumnTitle("Oracle"), "Purge");
}

} // namespace
