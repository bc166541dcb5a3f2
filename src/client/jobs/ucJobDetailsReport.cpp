/*
 * Writes the report of one job run as an RTF document, section by section. Build() opens the
 * report, prints the job section and then the statistics with their parameters, output files and
 * rejections, and releases the report whether or not this succeeds. A section collects its content
 * in report_ and calls append(), which writes it out and clears it for the next one. Header values
 * and the main grids arrive ready in in_, while the rest is read from the database as its section
 * is printed.
 */
#include "ucJobDetailsReport.h"

#include "ucRunParameters.h"
#include "ucRunViews.h"

#include "client/common/ucQueryDataSet.h"
#include "client/foundation/ucReport.h"
#include "client/foundation/ucRtfText.h"
#include "common/ucDBRoutines.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

namespace {

// Passed to the report as MaxDBGridRec. The totals do not depend on it, since ColumnSum() runs
// over all rows of the table.
constexpr int kRowsPerGrid = 1000;

// Drops any fraction and prints plain digits, without an exponent for large values. Sums are kept
// as double, which holds whole numbers exactly up to 2 to the power of 53.
QString Number(double value)
{
    return QString::number(qint64(value));
}

// Text that is not a number, including an empty cell, converts to 0 and adds nothing.
double ColumnSum(const TPrintGridTable &grid, const QString &field)
{
    double sum = 0;
    for (int r = 0; r < grid.RowCount(); ++r)
        sum += grid.FieldText(r, field).toDouble();
    return sum;
}

} // namespace

TJobDetailsReport::TJobDetailsReport(TJobDetailsReportInput input) : in_(std::move(input)) {}

// Defined here because destroying report_ needs the complete TReport, which ucReport.h provides.
TJobDetailsReport::~TJobDetailsReport() = default;

// Job 12, run 3 and the name Load give "JOB-RPT-QV100-JOBID [12]-RSQ [3]-TMP_NM [Load]-v1.0". The
// name goes in unchanged, and no extension is added.
QString TJobDetailsReport::ProposedFileName(qint64 iJobCode, qint64 iJobRunSeq, const QString &sName)
{
    return "JOB-RPT-QV100-JOBID [" + QString::number(iJobCode) + "]-RSQ [" + QString::number(iJobRunSeq) +
           "]-TMP_NM [" + sName + "]-v1.0";
}

// Copies the cells as text, so the resulting table holds its own rows and no longer reads from the
// source grid.
TPrintGridTable TJobDetailsReport::Snapshot(TPrintGridSource &grid)
{
    std::vector<TPrintGridColumn> columns = grid.Columns();
    std::vector<QStringList> rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        QStringList row;
        // A column without a field still gets an empty cell; without it the later cells of the row
        // would slip one column to the left.
        for (const TPrintGridColumn &c : columns)
            row << (c.FieldName.isEmpty() ? QString() : grid.FieldText(r, c.FieldName));
        rows.push_back(row);
    }
    // The columns are moved only now because the loop above still reads their field names.
    return TPrintGridTable(std::move(columns), std::move(rows));
}

void TJobDetailsReport::append()
{
    // Writing comes before clearing; the other way round the section would be lost.
    report_->OutputToRtfSubsequent();
    report_->Clear();
}

void TJobDetailsReport::Build(DbConnection &db)
{
    startReport();
    try {
        printJobSection(db);
        printStatisticsSections(db);
    } catch (...) {
        // The report is released before the object is destroyed, and the original exception then
        // goes on to the caller. On both paths report_ ends up null, so the section methods may
        // run only inside Build().
        report_->ReleaseReport();
        report_.reset();
        throw;
    }
    report_->ReleaseReport();
    report_.reset();
}

void TJobDetailsReport::startReport()
{
    report_ = std::make_unique<TReport>(in_.definitionFile, QStringLiteral("RTF"));
    report_->DestFileName = in_.reportFile;
    report_->MaxDBGridRec = kRowsPerGrid;
    // The trailing \ql is the RTF control word for left alignment, as \qc further down centres a
    // line and \par ends a paragraph.
    report_->PrintHeader("Verantix Job ID: " + Number(in_.run.iJobCode) + ", Run Sequence: " +
                         Number(in_.run.iJobRunSeq) + "\\ql");
    report_->PrintHeader(QStringLiteral(" "));
    report_->FHeaderImageFile = in_.headerImage;
    // This first output follows the settings and header lines above. Later sections go out through
    // append(), which uses OutputToRtfSubsequent() instead.
    report_->OutputToRtf(true);
}

void TJobDetailsReport::printJobSection(DbConnection &db)
{
    // startReport() writes without clearing, so its content is dropped here before the first
    // section begins.
    report_->Clear();
    SqlStatement q(db);
    q.setSql(QStringLiteral("select * from Imp_Main where iMainCode =:iMainCode and iVerNum =:iVerNum"));
    // Code and version are both bound, so the name comes from the template version that belongs to
    // this run.
    q.setValue(u"iMainCode", qint64(in_.run.iMainCode));
    q.setValue(u"iVerNum", qint64(in_.run.iVerNum));
    q.exec();
    // A missing template row gives an empty heading and does not stop the report.
    const QString name = q.next() ? SqlValueText(q.value(QStringLiteral("sName"))) : QString();
    q.close();
    // Backslashes and braces are control characters in RTF, so text from the data is escaped. The
    // fixed strings with \qc must not be, or the control word would be printed as text.
    report_->PrintHeading1(RtfEscape(name));
    report_->PrintText("Template ID: [" + Number(in_.run.iMainCode) + "] Version [" + Number(in_.run.iVerNum) + "]\\qc");
    report_->PrintText("Job ID: [" + Number(in_.run.iJobCode) + "], Run Sequence [" + Number(in_.run.iJobRunSeq) +
                       "]\\qc");
    report_->PrintText(QStringLiteral("\\par"));
    // Each pair is a printed label and its key in in_.header; the lines appear in this order.
    const std::pair<const char *, const char *> lines[] = {
        {"Status: ", "SSTATUS"},       {"Processing Server: ", "SPROCSVR"}, {"Submitted by: ", "SSUBMITEDBY"},
        {"Linked Jobs: ", "SJOBSLIST"}, {"Submitted: ", "DTSUBMITED"},     {"Started: ", "DTPROCSTARTED"},
        {"Completed: ", "DTPROCCOMPLETED"}};
    for (const auto &[label, field] : lines)
        report_->PrintText(QString::fromLatin1(label) + RtfEscape(in_.header.value(QString::fromLatin1(field))));
    append();
}

void TJobDetailsReport::printStatisticsSections(DbConnection &db)
{
    report_->PrintHeading2(QStringLiteral("Source Statistics"));
    // The total under the grid is computed from the same table: rows with 10 and 5 in iSourceCnt
    // give "Processed [15]".
    report_->PrintDBGrid(in_.sourceCounts, "Total: Processed [" + Number(ColumnSum(in_.sourceCounts, "iSourceCnt")) +
                                               "], Rejected [" + Number(ColumnSum(in_.sourceCounts, "iRejcted")) + "]");
    append();
    printProcedureParameters(db, false);
    printQueryParameters(db);
    const TPrintGridTable &dst = in_.destinationCounts;
    report_->PrintHeading2(QStringLiteral("Destination Statistics"));
    report_->PrintDBGrid(in_.destinationCounts, "Total: Inserted [" + Number(ColumnSum(dst, "IINSERTED")) + "], " +
                                                    "Updated [" + Number(ColumnSum(dst, "iUpdated")) + "], " +
                                                    "Deleted [" + Number(ColumnSum(dst, "iDeleted")) + "], " +
                                                    "Rejected [" + Number(ColumnSum(dst, "iRejcted")) + "]");
    append();
    printProcedureParameters(db, true);
    // The comparison is exact, case included, so every other status text prints the resume grid.
    if (in_.sStatus != u"Completed") {
        report_->PrintDBGrid(in_.resumeInformation, QStringLiteral("Resume Information"));
        append();
    }
    printOutputFiles(db);
    printRejectionMatrix(db);
}

// Serves both sides: destination picks which pair of texts is printed. The values are read anew on
// each call.
void TJobDetailsReport::printProcedureParameters(DbConnection &db, bool destination)
{
    const TProcedureValues v = TRunParameters::ReadProcedureValues(db, qint64(in_.run.iJobCode));
    if (!v.found)
        return;
    const QString before = destination ? v.destBefore : v.srcBefore;
    const QString after = destination ? v.destAfter : v.srcAfter;
    // One filled text is enough for the section, which then shows only that line. With both empty,
    // not even the heading is printed.
    if (before.isEmpty() && after.isEmpty())
        return;
    report_->PrintHeading2(destination ? QStringLiteral("Destination DB Stored Procedure  Parameters")
                                       : QStringLiteral("Source DB Stored Procedure Parameters"));
    if (!before.isEmpty())
        report_->PrintText("Before Execution: " + RtfEscape(before));
    if (!after.isEmpty())
        report_->PrintText("After Execution: " + RtfEscape(after));
    append();
}

void TJobDetailsReport::printQueryParameters(DbConnection &db)
{
    report_->Clear();
    // The common heading waits for the first sequence that has parameters, so a job without any
    // gets no empty section.
    bool headed = false;
    for (const TSequenceParameters &s : TRunParameters::ReadSequences(db, qint64(in_.run.iMainCode),
                                                                      qint64(in_.run.iVerNum), qint64(in_.run.iJobCode))) {
        if (s.names.isEmpty())
            continue;
        if (!headed) {
            report_->PrintHeading2(QStringLiteral("Source Data SQL Query Parameters"));
            append();
            headed = true;
        }
        for (int i = 0; i < s.names.size(); ++i) {
            // The first parameter opens the sequence with a heading, which is blank for sequence
            // 0, and later ones are set apart by a blank line. Sequence 2 with two parameters
            // prints "Sequence #: 2", a name and value, a blank line, then the second name and
            // value.
            if (i == 0)
                report_->PrintHeading2(s.iCfgSeq == u"0" ? QStringLiteral(" ") : "Sequence #: " + RtfEscape(s.iCfgSeq));
            else
                report_->PrintText(QStringLiteral(" "));
            report_->PrintText("Parameter Name: " + RtfEscape(s.names[i]));
            // Names and values are matched by index, so values needs at least as many entries as
            // names.
            report_->PrintText("Parameter Value: " + RtfEscape(s.values[i]));
        }
        append();
    }
}

void TJobDetailsReport::printOutputFiles(DbConnection &db)
{
    TQueryDataSet files(db);
    TRunViews::Open(files, TRunView::OutputFiles, in_.run);
    // Leaves before the heading is printed, so a run without output files adds nothing to the
    // report.
    if (files.IsEmpty())
        return;
    report_->PrintHeading2(QStringLiteral("Destination Output Files"));
    for (files.First(); !files.Eof(); files.Next()) {
        report_->PrintHeading2("Sequence #: " + RtfEscape(files.Text(QStringLiteral("ICFGSEQ"))));
        report_->PrintText("Table Name: " + RtfEscape(files.Text(QStringLiteral("STBLNAME"))));
        report_->PrintText("File Name: " + RtfEscape(files.Text(QStringLiteral("SFILENAME"))));
        // Header and footer counts are printed only when above zero; a file without them shows
        // just its table and file name.
        if (files.Number(QStringLiteral("IHEADERRECCOUNT")) > 0)
            report_->PrintText("Header Record Count: " + files.Text(QStringLiteral("IHEADERRECCOUNT")));
        if (files.Number(QStringLiteral("IFOOTERRECCOUNT")) > 0)
            report_->PrintText("Footer Record Count: " + files.Text(QStringLiteral("IFOOTERRECCOUNT")));
    }
    append();
}

void TJobDetailsReport::printRejectionMatrix(DbConnection &db)
{
    // The journal is joined on the run as well as the job: a scheduled job has a journal row
    // per run, and joining on the job alone would count each rejection once per run.
    SqlStatement q(db);
    // Rows are grouped by side and rule as well as by error number, so one error number can fill
    // several rows. An iFrom other than 1, null included, is shown as Source.
    q.setSql(QStringLiteral(
        "select distinct B.iErrorNum,count(*) as totalerrors,\n"
        "case  A.iFrom when 1 then 'Destination' else 'Source' END  as Error_Source,\n"
        "D.sErrorMsg from Sys_Rejected A, Imp_Rules B,Sys_Jobs_Jnl C,\n"
        "Sys_Errors D where A.iJobCode=:JobCode \n"
        "and A.iJobRunSeq=:iJobRunSeq and  \n"
        "A.iJobCode=C.iJobCode and A.iJobRunSeq=C.iJobRunSeq and A.iRuleCode = B.iRuleCode \n"
        "and C.iVerNum  = B.iVerNum and B.iErrorNum = D.iErrorNum \n"
        "group by B.iErrorNum,A.iFrom,A.iRuleCode,D.sErrorMsg"));
    q.setValue(u"JobCode", qint64(in_.run.iJobCode));
    q.setValue(u"iJobRunSeq", qint64(in_.run.iJobRunSeq));
    q.exec();
    std::vector<QStringList> rows;
    double total = 0;
    while (q.next()) {
        // Cells are read by position and must keep the order of the grid columns below: number,
        // count, origin, message.
        rows.push_back({SqlValueText(q.value(0)), SqlValueText(q.value(1)), SqlValueText(q.value(2)),
                        SqlValueText(q.value(3))});
        // Summed while reading, since the rows keep the count only as text.
        total += q.value(1).toDouble();
    }
    q.close();
    // Without rejections the whole section is left out, heading included.
    if (rows.empty())
        return;
    const auto column = [](const char *title, const char *field, int width) {
        TPrintGridColumn c;
        c.Title = QString::fromLatin1(title);
        c.FieldName = QString::fromLatin1(field);
        c.Width = width;
        return c;
    };
    // Takes over the rows by move, so rows must not be read after this; the check for an empty
    // result and the total are both done before.
    TPrintGridTable grid({column("Exception #", "iErrorNum", 80), column("Exceptions Count", "totalerrors", 110),
                          column("Exception Originated From", "Error_Source", 170),
                          column("Exception Message", "sErrorMsg", 300)},
                         std::move(rows));
    report_->PrintHeading2(QStringLiteral("Rejection Matrix Summary"));
    report_->PrintDBGrid(grid, "Total Exceptions Count: " + Number(total));
    append();
}

} // namespace vx::client
