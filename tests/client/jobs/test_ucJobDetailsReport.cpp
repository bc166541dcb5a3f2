// The Job Details report on SQLite and the PostgreSQL fixture, read back as LibreOffice's plain
// text of the RTF document written with the shipped definition file: the rejection counts of
// one run of a job with three runs, values holding braces, backslashes and accents printed as
// they are, the parameters without their section prefix, the resume grid only for an unfinished
// run, no output-file or rejection sections for a run without journal row, and the grid row
// limit.
#include "JobRunTestTemplate.h"
#include "client/jobs/ucJobDetailsReport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace vxtest;
using namespace vx::client;

namespace {

// Builds the report for run 2 of job 700 and searches its text for what must and must not appear.
// The fixture fills the repository with a template, a rule and parameters; a test then adds
// journal rows or leaves them out and calls build, which writes the RTF file, has LibreOffice
// convert it and returns the text. Grid figures are handed in ready-made, while names, parameters
// and rejections come from the repository. Repository rows must therefore be in place before build
// is called, and soffice must be installed.
TPrintGridColumn Column(const char *title, const char *field)
{
    TPrintGridColumn c;
    c.Title = QString::fromLatin1(title);
    c.FieldName = QString::fromLatin1(field);
    c.Width = 90;
    return c;
}

class JobDetailsReportTest : public ::testing::TestWithParam<Backend> {
protected:
    JobDetailsReportTest() : repo(GetParam()) {}
    // Braces and backslashes are control characters in RTF, so values holding them come out intact
    // only if the report escapes them. A rejection gets its message by way of the rule: rule 31
    // carries error number 5, whose text is "Name missing".
    void SetUp() override
    {
        repo.insert("IMP_MAIN", {{"iMainCode", 1}, {"iVerNum", 1}, {"sName", QString::fromUtf8("Caf\u00e9 {load} a\\b")},
                                 {"sCreatedBy", "T"}, {"iErrorSetCode", 0}});
        // Names are separated by commas here and their values by "|" in Sys_Cfg_Jnl, paired by
        // position: B_FROM goes with a{b} and B_TO with c\d.
        repo.insert("IMP_CFG", {{"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 1},
                                {"sParamListName", "B_FROM,B_TO"}});
        repo.insert("IMP_DEST_TBL", {{"iTblCode", 1}, {"iCfgCode", 1}, {"iMainCode", 1}, {"iVerNum", 1},
                                     {"iTblSeq", 1}, {"sTblName", "DST"}, {"sMethod", "Insert"}});
        repo.insert("Sys_Errors", {{"iErrorSetCode", 0}, {"iErrorNum", 5}, {"sErrorMsg", "Name missing"}});
        repo.insert("IMP_RULES", {{"iRuleCode", 31}, {"iCfgCode", 1}, {"iFldCode", 1}, {"iMainCode", 1},
                                  {"iVerNum", 1}, {"iErrorNum", 5}, {"sRulZiv", "x"}});
        repo.insert("Sys_Cfg_Jnl", {{"iJobCode", Job}, {"iCfgCode", 1}, {"sParamListValue", "a{b}|c\\d"}});
        repo.insert("Sys_Proc_Jnl", {{"iJobCode", Job}, {"sSrcBeforeValue", "p}1"}});
    }
    // A scheduled job with three finished runs; run 2 has two rejections, the others one.
    void journalRuns()
    {
        for (int seq : {1, 2, 3}) {
            repo.insert("Sys_Jobs_Jnl", {{"iJobCode", Job}, {"iJobRunSeq", seq}, {"iMainCode", 1}, {"iVerNum", 1},
                                         {"sStatus", "Completed"}, {"iJobType", 1}, {"sSubmitedBy", "T"}, {"sJobType", "ETL"}});
            // Gives run 2 a count of its own, so a report that picked the wrong run would show 1
            // instead of 2.
            for (int r = 0; r < (seq == 2 ? 2 : 1); ++r)
                repo.insert("Sys_Rejected", {{"iJobCode", Job}, {"iJobRunSeq", seq}, {"iRuleCode", 31}, {"iFrom", 0}});
        }
        repo.insert("Sys_DestTbl_Jnl", {{"iJobCode", Job}, {"iJobRunSeq", 2}, {"iCfgCode", 1}, {"iTblCode", 1},
                                        {"iHeaderRecCount", 1}, {"iBodyRecCount", 8}, {"iFooterRecCount", 0},
                                        {"sFileName", "C:\\out\\daily\\dst.csv"}});
    }
    // The status decides which sections appear, and sourceRows sets the length of the source grid.
    // May be called once per test at most without overwriting report.rtf and report.txt.
    QString build(const QString &status, int sourceRows = 2)
    {
        TJobDetailsReportInput in;
        in.run = TJobRunReference::ForCaller(kScheduleHistoryCaller, Job, 2, 1, 1);
        in.sStatus = status;
        in.header = {{"SSTATUS", status}, {"SPROCSVR", "SRV{1}"}, {"SSUBMITEDBY", "T"}};
        std::vector<QStringList> rows;
        // Each row adds 10 processed and 1 rejected, so the default two rows total 20 and 2.
        for (int i = 0; i < sourceRows; ++i)
            rows.push_back({QString::number(i + 1), "10", "1"});
        in.sourceCounts = TPrintGridTable({Column("Sequence", "ICFGSEQ"), Column("Processed", "iSourceCnt"),
                                           Column("Rejected", "iRejcted")},
                                          rows);
        // The two rows add up to 7 + 3 = 10 inserted, 2 updated, 1 deleted and 1 rejected, the
        // figures expected in the totals line.
        in.destinationCounts = TPrintGridTable({Column("Table", "STBLNAME"), Column("Inserted", "IINSERTED"),
                                                Column("Updated", "iUpdated"), Column("Deleted", "iDeleted"),
                                                Column("Rejected", "iRejcted")},
                                               {{"DST", "7", "2", "0", "1"}, {"LOG", "3", "0", "1", "0"}});
        // Handed over whatever the status is, so its absence from a completed run's report is the
        // report's own decision.
        in.resumeInformation = TPrintGridTable({Column("Sequence", "ICFGSEQ")}, {{"1"}});
        in.definitionFile = VX_REPORTS_DIR "/VerantixJobReport.rep";
        in.headerImage = VX_REPORTS_DIR "/quorvale.jpg";
        in.reportFile = dir.filePath("report.rtf");
        TJobDetailsReport(in).Build(repo.dm->Main());
        // LibreOffice's own reading of the document, as plain text.
        QProcess lo;
        // A profile inside the temporary folder keeps this run apart from any LibreOffice already
        // open for the user, which would otherwise take over the request or block it.
        lo.start("soffice", {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("lo")).toString(), "--headless",
                             "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.path(), in.reportFile});
        // Waits up to three minutes, since LibreOffice sets up a new profile on each call.
        EXPECT_TRUE(lo.waitForFinished(180000));
        QFile text(dir.filePath("report.txt"));
        EXPECT_TRUE(text.open(QIODevice::ReadOnly)) << lo.readAllStandardError().constData();
        return QString::fromUtf8(text.readAll());
    }
    ServerRepo repo;
    QTemporaryDir dir;
};

} // namespace

TEST_P(JobDetailsReportTest, CountsAndValuesOfOneRunOfThree)
{
    journalRuns();
    const QString text = build("Completed");
    for (const QString &expected : {QString::fromUtf8("Caf\u00e9 {load} a\\b"),
                                    QString("Template ID: [1] Version [1]"), QString("Processing Server: SRV{1}"),
                                    QString("Total: Processed [20], Rejected [2]"),
                                    QString("Total: Inserted [10], Updated [2], Deleted [1], Rejected [1]"),
                                    QString("Source DB Stored Procedure Parameters"), QString("Before Execution: p}1"),
                                    QString("Source Data SQL Query Parameters"), QString("Parameter Name: FROM"),
                                    QString("Parameter Value: a{b}"), QString("Parameter Value: c\\d"),
                                    QString("File Name: C:\\out\\daily\\dst.csv"), QString("Header Record Count: 1"),
                                    QString("Total Exceptions Count: 2"), QString("Rejection Matrix Summary")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The page header is not part of the text export: read it from the document itself.
    QFile rtf(dir.filePath("report.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rtf.readAll().contains("Verantix Job ID: 700, Run Sequence: 2"));
    // The footer count was stored as 0, and a count of 0 gets no line, whereas the header count of
    // 1 does.
    EXPECT_FALSE(text.contains("Footer Record Count"));
    EXPECT_FALSE(text.contains("Resume Information")) << "a completed run";
    EXPECT_FALSE(text.contains("Parameter Name: B_FROM"));
    // Job 700 has three journal rows and run 2 has two rejections; joined by job alone they would
    // count 2 * 3 = 6.
    EXPECT_FALSE(text.contains("Total Exceptions Count: 6")) << "the other runs' journal rows do not multiply";
}

// journalRuns is not called, so the rejection inserted here has no journal row to join. The
// parameter names are emptied as well, which removes the query parameter section.
TEST_P(JobDetailsReportTest, UnfinishedRunWithoutJournalRowAndTheGridLimit)
{
    repo.exec("update IMP_CFG set sParamListName = ''");
    repo.insert("Sys_Rejected", {{"iJobCode", Job}, {"iJobRunSeq", 2}, {"iRuleCode", 31}, {"iFrom", 0}});
    const QString text = build("Error", 1001);
    EXPECT_TRUE(text.contains("Resume Information"));
    EXPECT_FALSE(text.contains("Destination Output Files"));
    EXPECT_FALSE(text.contains("Rejection Matrix Summary")) << "the matrix joins the journal";
    EXPECT_FALSE(text.contains("Source Data SQL Query Parameters"));
    // The totals cover all 1001 rows, including the one that is not printed: 1001 * 10 = 10010.
    EXPECT_TRUE(text.contains("Total: Processed [10010], Rejected [1001]"));
    EXPECT_TRUE(text.contains("1000")) << "the last row printed";
    // The line break and tab pin this to the first cell of a grid row; a bare 1001 would also
    // match the totals line.
    EXPECT_FALSE(text.contains("\n1001\t")) << "rows beyond 1000 are cut";
    EXPECT_TRUE(text.contains(" ... "));
}

// The name is made from the job, run and template name alone, so this test needs neither the
// fixture nor a database.
TEST(JobDetailsReportName, ProposedFileName)
{
    EXPECT_EQ(TJobDetailsReport::ProposedFileName(700, 2, "Daily"), "JOB-RPT-QV100-JOBID [700]-RSQ [2]-TMP_NM [Daily]-v1.0");
}

// Runs every TEST_P above once on each backend, with BackendName supplying the suffix of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Backends, JobDetailsReportTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
