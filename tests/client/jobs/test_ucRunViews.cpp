// The views of one run on SQLite and the PostgreSQL fixture, over a completed run of the built
// engine: the rows the server left (counts, run log) and the rejection, error and output-file
// rows a run of other templates leaves, written beside it. Captions with counts, the export
// button, the outbound list holding every rejection, the plug-in button, the internal log of the
// run and of one sequence with its two refusals, and the parameters the run used.
#include "JobRunTestTemplate.h"
#include "client/common/ucQueryDataSet.h"
#include "client/jobs/ucRunParameters.h"
#include "client/jobs/ucRunViews.h"
#include "common/ucJobRows.h"
#include "platform/vxError.h"

#include <gtest/gtest.h>

using namespace vxtest;
using namespace vx::client;

namespace {

// Each test starts from a run that the engine has completed, so the views are read from rows the
// server itself wrote. Tests add the rows such a run does not leave and then open the views
// through the shared reference and data set.
class RunViewsTest : public ::testing::TestWithParam<Backend> {
protected:
    RunViewsTest() : repo(GetParam()) {}
    void SetUp() override
    {
        // The order matters: the engine needs the template to run and the queued job to pick up.
        addTemplate(repo, "OLE DB", "OLE DB", false);
        queueJob(repo, "Submitted", 0);
        repo.runEngineJob(Job, 1, 1, "VIEWS");
        // A fatal failure in SetUp keeps the test body from running, so the tests do not report
        // wrong counts for a run that did not complete.
        ASSERT_EQ(repo.rows(QString("select sStatus from Sys_Jobs_Jnl where iJobCode=%1").arg(Job)),
                  QStringList{"Completed"});
        run = TJobRunReference::ForCaller(kJobHistoryCaller, Job, 1, 1, 1);
    }
    // Two source rule rejections, one destination rule rejection, one plug-in rejection.
    void addRejections()
    {
        // The rules below refer to this message by its error number 5, and the source list shows
        // its text beside the rejected row.
        repo.insert("Sys_Errors", {{"iErrorSetCode", 0}, {"iErrorNum", 5}, {"sErrorMsg", "Name missing"}});
        repo.insert("IMP_RULES", {{"iRuleCode", 31}, {"iCfgCode", 1}, {"iFldCode", 102}, {"iMainCode", 1},
                                  {"iVerNum", 1}, {"iErrorNum", 5}, {"sRulZiv", "IsBlank(NAME)"}});
        repo.insert("IMP_RULES", {{"iRuleCode", 32}, {"iCfgCode", 1}, {"iFldCode", 112}, {"iMainCode", 1},
                                  {"iVerNum", 1}, {"iErrorNum", 5}, {"sRulZiv", "Len(NAME)>3"}});
        // A value of 0 in from puts the row in the source list and 1 in the destination list,
        // provided the rule exists. The row with rule 0 has no IMP_RULES entry; it stands for the
        // plug-in rejection and appears in the outbound list alone.
        const auto reject = [&](int rule, int from, const QString &key, const QString &param1) {
            repo.insert("Sys_Rejected", {{"iJobCode", Job}, {"iJobRunSeq", 1}, {"iRuleCode", rule}, {"iFrom", from},
                                         {"sKey1", key}, {"sParam1", param1}});
        };
        reject(31, 0, "1", "");
        reject(31, 0, "2", "");
        reject(32, 1, "3", "");
        reject(0, 0, "4", "ID");
    }
    // Opens a view for the run and returns its number of rows. The data set stays in ds, so a
    // caller can read the fields of the current row afterwards.
    int open(TRunView view)
    {
        // A new data set for each view keeps columns and state of the previous one out of the
        // next.
        ds = std::make_unique<TQueryDataSet>(repo.dm->Main());
        TRunViews::Open(*ds, view, run);
        return ds->TotalRecordCount();
    }
    ServerRepo repo;
    TJobRunReference run;
    // Declared after repo, so it is destroyed first, while the connection it was made with still
    // exists.
    std::unique_ptr<TQueryDataSet> ds;
};

// Opens the same five views twice, before and after the rejections, errors and output file are
// written, and compares counts, captions and the export button.
TEST_P(RunViewsTest, ListsCaptionsAndExportFollowTheRowsOfTheRun)
{
    struct Case {
        TRunView view;
        int rowsBefore;  // before rejections and errors are written
        int rowsAfter;
    };
    // The numbers after the change follow from addRejections: two rows of rule 31 for the source,
    // one of rule 32 for the destination, and all four, the plug-in row included, in the outbound
    // list.
    const Case cases[] = {{TRunView::SourceRejected, 0, 2},
                          {TRunView::DestinationRejected, 0, 1},
                          {TRunView::Outbound, 0, 4},
                          {TRunView::DatabaseErrors, 0, 1},
                          {TRunView::OutputFiles, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(TRunViews::ClassName(c.view).toStdString());
        const int rows = open(c.view);
        EXPECT_EQ(rows, c.rowsBefore);
        // These two views can be exported even with no rows; for the others the button depends on
        // the count.
        const bool alwaysExports = c.view == TRunView::Outbound || c.view == TRunView::OutputFiles;
        EXPECT_EQ(TRunViews::ExportEnabled(c.view, rows), alwaysExports);
    }
    EXPECT_EQ(TRunViews::CaptionWithCount(TRunView::SourceRejected, 0), "Source Rejected Records : 0");
    // The output file view has a fixed caption: the count of 3 that is passed in does not appear.
    EXPECT_EQ(TRunViews::CaptionWithCount(TRunView::OutputFiles, 3), "Destination Output Files");

    addRejections();
    // One row each for the error view and the output file view, both with the job and run sequence
    // of the fixture's run.
    repo.insert("Sys_DB_Rejected", {{"iJobCode", Job}, {"iJobRunSeq", 1}, {"sTableName", "DST"}, {"sAction", "Insert"},
                                    {"sKey1_Val", "9"}, {"sError", "unique constraint"}});
    repo.insert("Sys_DestTbl_Jnl", {{"iJobCode", Job}, {"iJobRunSeq", 1}, {"iCfgCode", 1}, {"iTblCode", 1},
                                    {"iBodyRecCount", 10}, {"iHeaderRecCount", 1}, {"iFooterRecCount", 0},
                                    {"sFileName", "C:\\out\\dst.csv"}});
    // Another run of the job: not shown.
    repo.insert("Sys_Rejected", {{"iJobCode", Job}, {"iJobRunSeq", 2}, {"iRuleCode", 31}, {"iFrom", 0}});
    for (const Case &c : cases) {
        SCOPED_TRACE(TRunViews::ClassName(c.view).toStdString());
        EXPECT_EQ(open(c.view), c.rowsAfter);
        EXPECT_TRUE(TRunViews::ExportEnabled(c.view, c.rowsAfter));
    }
    // Open again, because the loop above left the last view of the table in ds.
    open(TRunView::SourceRejected);
    EXPECT_EQ(ds->Text("SERRORMSG"), "Name missing");
    EXPECT_EQ(ds->Text("SFLDNAME"), "NAME");
    EXPECT_EQ(ds->Text("SRULZIV"), "IsBlank(NAME)");
    EXPECT_EQ(TRunViews::CaptionWithCount(TRunView::SourceRejected, 2), "Source Rejected Records : 2");
    open(TRunView::OutputFiles);
    // The journal row holds only the table code 1, so the name DST has to be looked up by the
    // view.
    EXPECT_EQ(ds->Text("STBLNAME"), "DST");
    EXPECT_EQ(ds->Text("SFILENAME"), "C:\\out\\dst.csv");
}

// The completed run has an OLE DB destination, so the answer is false until the type in IMP_DEST
// is changed.
TEST_P(RunViewsTest, PluginButtonOnlyForAPluginDestination)
{
    EXPECT_FALSE(TRunViews::IsPluginDestination(repo.dm->Main(), 1, 1));
    repo.exec("update IMP_DEST set sDBType = 'Plug-in'");
    EXPECT_TRUE(TRunViews::IsPluginDestination(repo.dm->Main(), 1, 1));
}

// Covers the log for the whole run, for one sequence, for a sequence without rows and for a run
// whose log table does not exist.
TEST_P(RunViewsTest, InternalLogOfTheRunAndOfOneSequence)
{
    // The first refusal depends on the status text alone and needs no database.
    EXPECT_FALSE(TRunViews::InternalLogAvailable("Error"));
    EXPECT_TRUE(TRunViews::InternalLogAvailable("Completed"));
    // The run-log table as the server makes it when its record log is switched on, with the
    // run's rows and a row of another run.
    repo.dm->CreateJobLog(vx::JobLogTableName(1, 1));
    // The loop value is the run sequence: two rows belong to run 1 and one to run 2, so the log of
    // this run must show two.
    for (int seq : {1, 1, 2})
        repo.insert(vx::JobLogTableName(1, 1), {{"iJobCode", Job}, {"iJobRunSeq", seq}, {"iCfgCode", 1}, {"iTblCode", 1},
                                                {"iCount", 1}, {"sSrcKey1Value", "K"}, {"sDestKey1Value", "D"}});
    ds = std::make_unique<TQueryDataSet>(repo.dm->Main());
    // Sequence 0 asks for the whole run; a number above 0 limits the log to that sequence.
    TRunViews::OpenInternalLog(*ds, run, 0);
    const int all = ds->TotalRecordCount();
    EXPECT_EQ(all, 2);
    // The titles are matched to the columns by position, so a column added to the query needs a
    // title as well.
    EXPECT_EQ(ds->FieldCount(), TRunViews::InternalLogTitles().size());
    EXPECT_EQ(ds->Text("Table_Name"), "DST");
    TRunViews::OpenInternalLog(*ds, run, 1);
    EXPECT_EQ(ds->TotalRecordCount(), all) << "the one sequence holds every row";
    // A sequence without rows gives an empty list and not an error, unlike the missing table
    // below.
    TRunViews::OpenInternalLog(*ds, run, 2);
    EXPECT_EQ(ds->TotalRecordCount(), 0);
    EXPECT_EQ(TRunViews::InternalLogGroupCaption(700, 1, "1"), " Job ID [ 700 ] - Sequence Number [ 1 ] ");
    EXPECT_EQ(TRunViews::InternalLogCaption(0), "Internal Job Log");

    // Removes the log table to reach the second refusal, which arrives as an exception and not as
    // a return value.
    repo.exec("drop table " + vx::JobLogTableName(1, 1));
    try {
        TRunViews::OpenInternalLog(*ds, run, 0);
        FAIL() << "no run-log table";
    } catch (const vx::EVxError &e) {
        EXPECT_EQ(e.message(), "Internal Job Log is not available!");
    }
}

// Writes parameter lists by hand and reads them back, first as sequences, then as grid rows, and
// last the values of the procedures.
TEST_P(RunViewsTest, ParametersOfTheRun)
{
    QStringList names, values;
    // Sixty parameters are more than the grid shows by default, so the limit can be seen.
    for (int i = 1; i <= 60; ++i) {
        names << "B_P" + QString::number(i);
        values << "v" + QString::number(i);
    }
    // Names are joined by commas and values by vertical bars; the two lists are matched by
    // position.
    repo.exec("update IMP_CFG set sParamListName = '" + names.join(',') + "'");
    // Clears the journal rows of the job so that the inserted value lists are the only ones found.
    repo.exec(QString("delete from Sys_Cfg_Jnl where iJobCode = %1").arg(Job));
    repo.insert("Sys_Cfg_Jnl", {{"iJobCode", Job}, {"iCfgCode", 1}, {"sParamListValue", values.join('|')}});
    // A second sequence whose last value was empty; a third without parameters.
    repo.insert("IMP_CFG", {{"iCfgCode", 2}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 2}, {"sParamListName", "H_A,F_B"}});
    repo.insert("IMP_CFG", {{"iCfgCode", 3}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 3}});
    // The bar at the end stands for an empty second value. Dropping it when splitting would leave
    // B without a partner.
    repo.insert("Sys_Cfg_Jnl", {{"iJobCode", Job}, {"iCfgCode", 2}, {"sParamListValue", "x|"}});
    repo.insert("Sys_Proc_Jnl", {{"iJobCode", Job}, {"sSrcBeforeValue", "1|2"}, {"sDestAfterValue", "z"}});

    const auto seqs = TRunParameters::ReadSequences(repo.dm->Main(), 1, 1, Job);
    ASSERT_EQ(seqs.size(), 3u);
    EXPECT_EQ(seqs[0].names.size(), 60);
    EXPECT_EQ(seqs[0].names.first(), "P1") << "the section prefix is not shown";
    EXPECT_EQ(seqs[1].names, (QStringList{"A", "B"}));
    EXPECT_EQ(seqs[1].values, (QStringList{"x", ""}));
    EXPECT_TRUE(seqs[2].names.isEmpty());
    // Without a limit given, the grid stops at 49 rows. That falls within the 60 parameters of the
    // first sequence, so the last row is P49 and the second sequence is not reached.
    const auto rows = TRunParameters::GridRows(seqs);
    ASSERT_EQ(rows.size(), 49u);
    EXPECT_EQ(rows.back(), (QStringList{"1", "P49", "v49"}));
    // A limit of 100 lets all 60 + 2 = 62 rows through. The sequence without parameters adds none,
    // so the last row is B of sequence 2 with its empty value.
    const auto all = TRunParameters::GridRows(seqs, 100);
    EXPECT_EQ(all.back(), (QStringList{"2", "B", ""}));

    const TProcedureValues proc = TRunParameters::ReadProcedureValues(repo.dm->Main(), Job);
    EXPECT_TRUE(proc.found);
    EXPECT_EQ(proc.srcBefore, "1|2");
    EXPECT_EQ(proc.destAfter, "z");
    EXPECT_TRUE(proc.srcAfter.isEmpty());
    // No job has this number, so found tells a missing journal row from one whose values are
    // empty.
    EXPECT_FALSE(TRunParameters::ReadProcedureValues(repo.dm->Main(), Job + 1).found);
}

INSTANTIATE_TEST_SUITE_P(Backends, RunViewsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
