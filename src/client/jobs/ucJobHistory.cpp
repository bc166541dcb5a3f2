/*
 * Lists the journal's runs of immediate or scheduled jobs through a query shared by way of the
 * data module. Open builds the filtered statement into sSQL, and SortBy appends an order to that
 * base and reopens, so Open has to come first. CurrentRun, CurrentKey and DetailsCaption read
 * whatever row the shared query stands on, so moving it changes their results. Close puts back the
 * statement that the first Open found.
 */
#include "ucJobHistory.h"

#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucRecordFilters.h"
#include "client/shell/ucMainState.h"
#include "client/shell/ucScheduledJobs.h"
#include "client/shell/ucTemplateList.h"
#include "client/shell/ucUserRights.h"

namespace vx::client {

namespace {

// The one-template statement: no template name, so that column stays empty.
const QString kOneTemplateSql = QStringLiteral(
    "select A.*, B.sSrcDest\n"
    "from Sys_Jobs_Jnl A, Imp_Main B\n"
    "where A.iJobType = :iJobType\n"
    "and A.iMainCode = :iMainCode\n"
    "and A.iVerNum   = :iVerNum\n"
    "and B.iMainCode = A.iMainCode\n"
    "and B.iVerNum = A.iVerNum\n"
    "and B.sRecord_Type =:sRecord_Type\n"
    "and B.iclass_level <= #_iclass_level\n"
    "and B.icaveat_id in #_icaveat_id");

qint64 Whole(const TQueryDataSet &ds, const char *field)
{
    return qint64(ds.Number(QString::fromLatin1(field)));
}

} // namespace

TJobHistory::TJobHistory(Tdm_main &dm, TMainState &state, THistoryKind kind) : dm_(dm), state_(state), kind_(kind) {}

QString TJobHistory::Caption() const
{
    return kind_ == THistoryKind::Immediate ? QStringLiteral("Job History") : QStringLiteral("Scheduled Job History");
}

QString TJobHistory::CallerName() const
{
    return QString::fromLatin1(kind_ == THistoryKind::Immediate ? kJobHistoryCaller : kScheduleHistoryCaller);
}

const std::vector<TJobQueueColumn> &TJobHistory::Columns(THistoryKind kind)
{
    static const std::vector<TJobQueueColumn> immediate{
        {"iJobCode", "Job ID", 80, true},
        {"iCallerJobCode", "Caller Job ID", 80, true},
        {"iMainCode", "Template ID", 75, true},
        {"iVerNum", "Version", 58, true},
        {"sname", "Template Name", 500, true},
        {"sStatus", "Status", 80, true},
        {"sSrcDest", "Job Type", 200, true},
        {"sSubmitedBy", "Submitted By", 120, true},
        {"dtSubmited", "Date Submitted", 170, true},
        {"dtProcStarted", "Processing Started At", 170, true},
        {"dtProcCompleted", "Processing Completed At", 170, true},
        {"sProcSvr", "Processing Server", 130, true},
        {"iPriority", "Job Priority", 70, true},
        {"iSrcAccCnt", "Source Accepted", 64, true},
        {"iSrcRejCnt", "Source Rejected", 64, true},
        {"iDestAccCnt", "Destination Accepted", 64, true},
        {"iDestRejCnt", "Destination Rejected", 64, true},
        {"STHREADSPRIORITY", "Processing Priority", 64, true},
        {"SJOBAFFINITY", "Affinity", 64, true},
    };
    // iJobRunSeq appears twice here, as "Run" and as "Run Sequence", so a field name does not
    // identify a single column in this list.
    static const std::vector<TJobQueueColumn> scheduled{
        {"iJobCode", "Job ID", 80, true},
        {"iJobRunSeq", "Run", 65, true},
        {"iCallerJobCode", "Caller Job ID", 85, true},
        {"iMainCode", "Template ID", 80, true},
        {"iVerNum", "Version", 55, true},
        {"sName", "Template Name", 500, true},
        {"sStatus", "Status", 80, true},
        {"sRunType", "Run Type", 100, true},
        {"sSrcDest", "Job Type", 150, true},
        {"dtProcCompleted", "Processing Completed at", 150, true},
        {"sSubmitedBy", "Submitted By", 100, true},
        {"dtSubmited", "Date Submitted", 150, true},
        {"dtProcStarted", "Processing Started at", 150, true},
        {"sProcSvr", "Processing Server", 130, true},
        {"iPriority", "Job Priority", 70, true},
        {"iSrcRejCnt", "Source Rejected", 120, true},
        {"iSrcAccCnt", "Source Accepted", 120, true},
        {"iDestRejCnt", "Destination Rejected", 120, true},
        {"iDestAccCnt", "Destination Accepted", 120, true},
        {"iJobRunSeq", "Run Sequence", 64, true},
        {"sJobsList", "Jobs List", 300, true},
        {"iRecurrence", "Recurrence", 64, true},
        {"dtActivateDate", "Activate Date", 150, true},
        {"dtTermDate", "Terminate Date", 150, true},
        {"dtNextRunAt", "Next Run At", 150, true},
        {"iRunMonthDay", "Month Day", 64, true},
        {"sRunWeekDay", "Week Day", 64, true},
        {"iRunHour", "Run Hour", 64, true},
        {"iRunMin", "Run Minute", 64, true},
        {"iRunEveryHr", "Every Hour", 64, true},
        {"iRunEveryMin", "Every Minute", 64, true},
        {"iJobType", "iJobType", 64, false},
        {"dtJnlEntry", "Journal Entry", 150, true},
        {"sRunMonth", "Run Month", 64, false},
        {"STHREADSPRIORITY", "Processing Priority", 64, true},
        {"SJOBAFFINITY", "Affinity", 64, true},
    };
    return kind == THistoryKind::Immediate ? immediate : scheduled;
}

TQueryDataSet &TJobHistory::DataSet() const
{
    return *dm_.qry_Sys_Jobs_Jnl;
}

bool TJobHistory::HasRows() const
{
    return Tdm_main::CanEditOrViewDataset(dm_.qry_Sys_Jobs_Jnl);
}

bool TJobHistory::OneTemplate() const
{
    return state_.iActive_MainCode > 0;
}

// Runs after SetSQL and before the query opens. The template and version are bound under the same
// OneTemplate test that picks the statement in Open, so that answer must not change between Open
// and a later SortBy.
void TJobHistory::setParams()
{
    TQueryDataSet &ds = DataSet();
    ds.SetParam(QStringLiteral("iJobType"), qint64(kind_ == THistoryKind::Immediate ? 0 : 1));
    ds.SetParam(QStringLiteral("sRecord_Type"), QStringLiteral("DPT"));
    if (OneTemplate()) {
        ds.SetParam(QStringLiteral("iMainCode"), qint64(state_.iActive_MainCode));
        ds.SetParam(QStringLiteral("iVerNum"), qint64(state_.i_Active_VerNum));
    }
}

void TJobHistory::Open()
{
    TQueryDataSet &ds = DataSet();
    // Saved once: a second Open keeps the first text, because by then the query may hold this
    // class's own filtered and sorted statement.
    if (savedSql_.isEmpty())
        savedSql_ = ds.SQL();
    ds.Close();
    // The user's class level and caveats go into the text here, so each later sort keeps the
    // filter. SortBy adds "order by" at the end of sSQL, so the base must not carry an order of
    // its own.
    sSQL = FillRecordFilters(OneTemplate() ? kOneTemplateSql : dm_.sOriginalJobJrnlSQL, state_.sMaxClassSubmitLevel,
                             state_.sCaveats);
    ds.SetSQL(sSQL);
    setParams();
    ds.Open();
    // With the order cleared, the first SortBy picks ASC and the second, finding ASC, picks DESC.
    // The list ends on DESC, so the user's first click on a heading gives ASC.
    sPreFldName.clear();
    sPreOrder.clear();
    // Twice: ascending, then descending, so the newest job comes first.
    SortBy(QStringLiteral("iJobCode"));
    SortBy(QStringLiteral("iJobCode"));
}

void TJobHistory::Refresh()
{
    TQueryDataSet &ds = DataSet();
    const bool hadRow = HasRows() && !ds.Eof();
    // The key has to be read before Close, while the old row is still current. Without a row the
    // empty key is never compared, as the method returns before the search.
    const TRunKey current = hadRow ? keyOfCurrent() : TRunKey{};
    ds.Close();
    ds.Open();
    if (!hadRow)
        return;
    ds.DisableControls();
    // Code and run are compared together because a scheduled job can list several runs under one
    // code: matching job 40 alone could stop at run 1 when run 3 was current.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const TRunKey k = keyOfCurrent();
        if (k.iJobCode == current.iJobCode && k.iJobRunSeq == current.iJobRunSeq)
            break;
    }
    if (ds.Eof())
        ds.First();
    ds.EnableControls();
}

bool TJobHistory::SortBy(const QString &fieldName)
{
    // The name is joined into the SQL text, where it cannot be a bound parameter, so it is checked
    // before the open list is touched.
    if (!IsPlainFieldName(fieldName))
        return false;
    // The direction follows the last order alone, not the column: after a sort by template name
    // ASC, a click on the status column sorts by status DESC.
    const QString order = sPreOrder == QLatin1String("ASC") ? QStringLiteral("DESC") : QStringLiteral("ASC");
    TQueryDataSet &ds = DataSet();
    ds.Close();
    ds.SetSQL(sSQL + "\norder by " + TScheduledJobs::SortField(fieldName) + " " + order);
    setParams();
    ds.Open();
    // Recorded after the query has opened, so a failed sort leaves the remembered column and
    // direction as they were.
    sPreOrder = order;
    sPreFldName = fieldName;
    return true;
}

void TJobHistory::Close()
{
    TQueryDataSet &ds = DataSet();
    ds.Close();
    // Empty means that Open has stored nothing, and the query then keeps its own statement.
    if (!savedSql_.isEmpty())
        ds.SetSQL(savedSql_);
}

THistoryButtons TJobHistory::Buttons() const
{
    THistoryButtons b;
    const bool rows = HasRows();
    const bool process = state_.ASecFunctions[frProcess];
    b.view = b.exportList = rows;
    // The PROCESS right decides whether a delete button is shown, and rows decide whether it is
    // enabled: with the right and an empty list it is visible but disabled.
    b.deleteShown = process;
    b.deleteEnabled = process && rows;
    b.deleteAllShown = kind_ == THistoryKind::Immediate && OneTemplate() && process;
    b.deleteAllEnabled = b.deleteAllShown && rows;
    b.jobCount = "Job Count: " + QString::number(DataSet().Active() ? DataSet().TotalRecordCount() : 0);
    return b;
}

QString TJobHistory::DetailsCaption() const
{
    const TQueryDataSet &ds = DataSet();
    if (kind_ == THistoryKind::Scheduled)
        return "Job Details: job ID [" + ds.Text(QStringLiteral("iJobCode")) + "]" + "Run # [" +
               ds.Text(QStringLiteral("iJobRunSeq")) + "]";
    return "Job Details: [ job #: " + ds.Text(QStringLiteral("iJobCode")) + " ]  [ Template ID: " +
           ds.Text(QStringLiteral("iMainCode")) + "  Version #: " + ds.Text(QStringLiteral("iVerNum")) +
           " ]  [ Job Type: " + ds.Text(QStringLiteral("sSrcDest")) + " ]";
}

TRunKey TJobHistory::keyOfCurrent() const
{
    const TQueryDataSet &ds = DataSet();
    // The braces fill TRunKey by position, so this order must match the order of its fields.
    return {Whole(ds, "iMainCode"), Whole(ds, "iVerNum"), Whole(ds, "iJobCode"), Whole(ds, "iJobRunSeq")};
}

TRunKey TJobHistory::CurrentKey() const
{
    return keyOfCurrent();
}

TJobRunReference TJobHistory::CurrentRun() const
{
    const TRunKey k = keyOfCurrent();
    return TJobRunReference::ForCaller(CallerName(), double(k.iJobCode), double(k.iJobRunSeq), double(k.iMainCode),
                                       double(k.iVerNum));
}

std::vector<TRunKey> TJobHistory::SelectedRuns(const std::vector<int> &selectionOrder)
{
    TQueryDataSet &ds = DataSet();
    // With fewer than two rows the row number passed in is ignored: {7} returns the current row
    // even if that is row 2. The caller must therefore keep the current row on the selection.
    if (selectionOrder.size() < 2)
        return {keyOfCurrent()};
    std::vector<TRunKey> runs;
    const int current = ds.RecNo();
    ds.DisableControls();
    // A selection of {3, 7, 5} gives the runs of rows 5, 7 and 3. The numbers are positions in the
    // open list, so it must not be reopened or sorted between selecting and this call.
    for (auto it = selectionOrder.rbegin(); it != selectionOrder.rend(); ++it) {
        ds.MoveTo(*it);
        runs.push_back(keyOfCurrent());
    }
    ds.MoveTo(current);
    ds.EnableControls();
    return runs;
}

std::vector<TRunKey> TJobHistory::AllRuns()
{
    TQueryDataSet &ds = DataSet();
    std::vector<TRunKey> runs;
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next())
        runs.push_back(keyOfCurrent());
    // Unlike SelectedRuns, this leaves the list on its first row and not on the one that was
    // current.
    ds.First();
    ds.EnableControls();
    return runs;
}

QString TJobHistory::DeleteQuestion(int selectedCount) const
{
    // Uses the same limit of two as SelectedRuns, so for 0 or 1 the question names the current
    // row, the very run that method returns.
    if (selectedCount >= 2)
        return QStringLiteral("Delete selected jobs?");
    return dm_.Get_Message(14, "Job ID [" + DataSet().Text(QStringLiteral("IJOBCODE")) + "]");
}

QString TJobHistory::StatusColour(const QString &sStatus) const
{
    if (sStatus == u"Error")
        return kind_ == THistoryKind::Immediate ? QStringLiteral("#FF2D2D") : QStringLiteral("#FF5B5B");
    if (sStatus == u"In Progress")
        return QStringLiteral("#008000");
    if (sStatus == u"Waiting")
        return QStringLiteral("#954A00");
    return QStringLiteral("#000000");
}

int TJobHistory::LinkImage(qint64 iCallerJobCode)
{
    // The sign carries the kind of link: 0 gives 31, 120 gives 32 and -120 gives 33.
    return iCallerJobCode == 0 ? 31 : (iCallerJobCode > 0 ? 32 : 33);
}

} // namespace vx::client
