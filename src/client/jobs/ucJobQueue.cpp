/*
 * Shows the queued immediate jobs and moves job chains from the queue to the journal. The list is
 * a snapshot held by a query shared through the data module, and Buttons decides from its current
 * row whether removal is offered. RemoveChain takes the codes from that row and calls RemoveJob
 * for them in turn. RemoveJob reads the status again under a lock, because a server may have taken
 * the job since the list was loaded.
 */
#include "ucJobQueue.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucExportToFile.h"
#include "common/ucJobRows.h"
#include "common/ucTextRoutines.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <QFileInfo>

namespace vx::client {

namespace {

const QString kJobCode = QStringLiteral("iJobCode");

// Statuses under which a server holds the job: it marks "Waiting" when its engine thread starts
// the job and "In Progress" once it runs.
bool ServerHolds(const QString &status)
{
    return status == u"In Progress" || status == u"Waiting";
}

} // namespace

std::vector<TGridColumnInfo> GridColumns(const std::vector<TJobQueueColumn> &columns)
{
    std::vector<TGridColumnInfo> out;
    // Titles are read as UTF-8 because the lock column's title is an arrow outside Latin-1; field
    // names are plain ASCII.
    for (const TJobQueueColumn &c : columns)
        out.push_back({QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, c.visible});
    return out;
}

TJobQueue::TJobQueue(Tdm_main &dm) : dm_(dm) {}

const std::vector<TJobQueueColumn> &TJobQueue::Columns()
{
    static const std::vector<TJobQueueColumn> columns{
        {"iLocked", "\u2192", 35, true},
        {"iJobCode", "Job ID", 80, true},
        {"iCallerJobCode", "Caller Job ID", 80, true},
        {"sName", "Template Name", 300, true},
        {"iMainCode", "Template ID", 75, true},
        {"iVerNum", "Version", 55, true},
        {"sStatus", "Status", 80, true},
        {"sProcSvr", "Processing Server", 130, true},
        {"sSrcDest", "Job Type", 130, true},
        {"sSubmitedBy", "Submitted By", 100, true},
        {"dtSubmited", "Date Submitted", 190, true},
        {"dtProcStarted", "Processing Started At", 190, true},
        {"dtProcCompleted", "Processing Completed At", 190, true},
        {"iPriority", "Job Priority", 80, true},
        {"iSrcRejCnt", "Source Rejected", 64, false},
        {"iSrcAccCnt", "Source Accepted", 64, false},
        {"iDestRejCnt", "Destination Rejected", 64, false},
        {"iDestAccCnt", "Destination Accepted", 64, false},
        {"STHREADSPRIORITY", "Processing Priority", 120, true},
        {"SJOBAFFINITY", "Affinity", 200, true},
    };
    return columns;
}

TQueryDataSet &TJobQueue::DataSet() const
{
    return *dm_.qry_Sys_Jobs_Que;
}

bool TJobQueue::HasRows() const
{
    return Tdm_main::CanEditOrViewDataset(dm_.qry_Sys_Jobs_Que);
}

void TJobQueue::Open()
{
    TQueryDataSet &ds = DataSet();
    ds.Close();
    // Set on every open, because the query is shared and its parameter may have been left at
    // another value.
    ds.SetParam(QStringLiteral("iJobType"), qint64(0));
    ds.Open();
}

bool TJobQueue::Refresh()
{
    TQueryDataSet &ds = DataSet();
    const bool hadRow = HasRows() && !ds.Eof();
    // The code is read before Open closes the query and loses the row. If there was no current row
    // there is nothing to find again, and the result is true.
    const qint64 current = hadRow ? ds.Integer(kJobCode) : 0;
    Open();
    return !hadRow || LocateJob(current);
}

bool TJobQueue::LocateJob(qint64 iJobCode)
{
    return LocateNumber(DataSet(), kJobCode, double(iJobCode));
}

bool TJobQueue::CanRemove(const QString &sStatus, qint64 iLocked, bool callerGone)
{
    if (iLocked == 0)
        return sStatus == u"Submitted";
    if (iLocked == 1 && callerGone)
        return sStatus == u"Submitted" || sStatus == u"Error" || sStatus == u"Suspended";
    return false;
}

bool TJobQueue::CallerGone(qint64 iCallerJobCode) const
{
    SqlStatement q(*dm_.dbMain);
    q.setSql(QStringLiteral("select * from SYS_JOBS_QUE where iJobCode=:iJobCode"));
    // A caller code may be stored negated, so both signs are looked up: for -120 the queue is
    // searched for -120 and then for 120. A caller code of 0 counts as gone unless a job with code
    // 0 is queued.
    for (const qint64 code : {iCallerJobCode, -iCallerJobCode}) {
        q.setValue(kJobCode, code);
        q.exec();
        const bool found = q.next();
        q.close();
        if (found)
            return false;
    }
    return true;
}

TJobQueueButtons TJobQueue::Buttons() const
{
    TJobQueueButtons b;
    b.view = b.exportList = HasRows();
    if (b.view && !DataSet().Eof()) {
        const TQueryDataSet &ds = DataSet();
        // CallerGone is evaluated before CanRemove looks at the lock, so each call with a current
        // row queries the database, even for an unlocked job. The status used here comes from the
        // list and may be out of date; RemoveJob makes the binding check.
        b.remove = CanRemove(ds.Text(QStringLiteral("sStatus")), ds.Integer(QStringLiteral("iLocked")),
                             CallerGone(ds.Integer(QStringLiteral("iCallerJobCode"))));
    }
    b.jobCount = "Job Count: " + QString::number(DataSet().Active() ? DataSet().RecordCount() : 0);
    return b;
}

TJobQueue::TRemoveResult TJobQueue::RemoveJob(qint64 iJobCode)
{
    DbConnection &db = *dm_.dbMain;
    return db.inOwnTransaction([&]() -> TRemoveResult {
        SqlStatement q(db);
        // The locking read keeps the status from changing between the check below and the delete.
        // A plain read would let a server start the job in that gap, and a running job would lose
        // its queue row.
        q.setSql(db.dialect().selectForUpdateSql(QStringLiteral("select * from Sys_Jobs_Que where iJobCode=:iJobCode")));
        q.setValue(kJobCode, iJobCode);
        q.exec();
        if (!q.next())
            return {TRemoval::Gone, QString()};
        const QString status = q.value(q.columnIndex(QStringLiteral("sStatus"))).toString();
        const auto whole = [&](const char *field) {
            return qint64(q.numberValue(QString::fromLatin1(field)));
        };
        // Taken out before the query closes, because the log entry needs them after the row has
        // been deleted.
        const qint64 mainCode = whole("iMainCode"), verNum = whole("iVerNum"), runSeq = whole("iJobRunSeq");
        q.close();
        if (ServerHolds(status))
            return {TRemoval::Refused, status};
        // The copy has to come before the delete, while the queue row still exists. Both share
        // this transaction, so an error in either leaves the job in the queue.
        CopyJobToJournal(db, iJobCode);
        SqlStatement del(db);
        del.setSql(QStringLiteral("delete from Sys_Jobs_Que where iJobCode=:iJobCode"));
        del.setValue(kJobCode, iJobCode);
        del.exec();
        // The "Remove" row records who moved the job: written also where DBLog keeps the
        // client's other logs in files only.
        dm_.InsertJobLog(int(mainCode), int(verNum), int(iJobCode), int(runSeq), QStringLiteral("Remove"), true);
        return {TRemoval::Moved, QString()};
    });
}

bool TJobQueue::RemoveChain()
{
    if (!HasRows() || DataSet().Eof())
        return false;
    const QString sJobsList = DataSet().Text(QStringLiteral("sJobsList"));
    QStringList codes;
    // A list such as "120>121>122" gives three codes, handled from left to right.
    SplitText(sJobsList, u'>', codes);
    QString answer;
    AskWarningYesNo(dm_.Get_Message(85, sJobsList), answer);
    if (answer != u"Yes")
        return false;
    // Each job has its own transaction, already finished when the error box opens, so no row lock
    // is held while the user reads it. A refused job does not stop the ones after it, and a job
    // that has already left the queue is passed over without a message.
    for (const QString &text : codes) {
        bool ok = false;
        const qint64 code = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw EVxError("'" + text + "' is not a valid integer value");
        const TRemoveResult r = RemoveJob(code);
        if (r.outcome == TRemoval::Refused)
            DisplayErrorBox("Job [" + QString::number(code) + "] " + r.status);
    }
    // Reached also when some jobs were refused, so the list shows what is really left in the
    // queue.
    Refresh();
    return true;
}

bool TJobQueue::ExportToFile(TExportGrid &grid, const QString &fileName)
{
    QString answer;
    // The question comes before the exporter is created, so a "No" leaves the existing file as it
    // was.
    if (QFileInfo::exists(fileName)) {
        AskConfirmYesNo(dm_.Get_Message(13, fileName), answer);
        if (answer != u"Yes")
            return false;
    }
    TExportToFile exporter(fileName);
    return exporter.WriteToFileDirect(grid, QStringLiteral(","), QStringLiteral("\""));
}

QString TJobQueue::DetailsCaption() const
{
    const TQueryDataSet &ds = DataSet();
    return "Job Details: [ job ID: " + ds.Text(kJobCode) + " ]  [ Template ID: " + ds.Text(QStringLiteral("iMainCode"))
        + "  Version #: " + ds.Text(QStringLiteral("iVerNum")) + " ]  [ Job Type: " + ds.Text(QStringLiteral("sSrcDest"))
        + " ]";
}

} // namespace vx::client
