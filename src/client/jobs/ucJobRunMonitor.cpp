/*
 * Follows one job run by reading its queue or journal row by key and deriving from that row which
 * commands the window offers. Open must come first: it completes the reference, sets the database
 * type flags that later refreshes rely on, and ends in RefreshDetails, which each poll then
 * repeats. The queries take their keys from run_, whose run number can move from 0 to 1 on the
 * way. Edits to the two connection rows stay in memory until SaveConnectionRows writes them, while
 * Suspend and Resume write at once, each in one transaction with its log row.
 */
#include "ucJobRunMonitor.h"

#include "client/foundation/ucTableRowWriter.h"
#include "common/ucJobRows.h"
#include "platform/vxError.h"

#include <QStringList>
#include <cmath>

namespace vx::client {

namespace {

const QString kQueueRunSql =
    QStringLiteral("select * from Sys_Jobs_Que where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
const QString kJournalRunSql =
    QStringLiteral("select * from Sys_Jobs_Jnl where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");

// The count statements differ between the modes only in the table of the run (B).
QString SourceCountsSql(bool journal)
{
    // B is matched by job, template and version but not by run, so a job with three journal runs
    // would give each count row three times; "distinct" folds them into one. With no row of the
    // job in B the result is empty, whatever the count table holds.
    return QStringLiteral("select distinct A.*, B.ijobcode,C.ICFGCODE,C.ICFGSEQ,C.SDESCRIPTION  from Sys_Jobs_SrcCnt A,\n")
           + (journal ? "Sys_jobs_Jnl" : "Sys_jobs_Que")
           + QStringLiteral(" B,Imp_cfg C where\nC.iVerNum=:iVerNum and\nB.iMainCode = C.iMainCode and\n"
                            "B.iVerNum = C.iVerNum and\nA.ijobcode = B.ijobcode and\nA.ijobcode=:ijobcode and\n"
                            "A.iJobRunSeq = :iJobRunSeq and\nA.ICFGCODE = C.ICFGCODE\norder by C.ICFGSEQ");
}

QString DestinationCountsSql(bool journal)
{
    // The journal form also sorts by table name, so destination rows that share a sequence keep a
    // fixed order; in the queue form their order among themselves is up to the database.
    return QStringLiteral("select distinct A.*, B.ijobcode,C.ICFGCODE,C.ICFGSEQ  from Sys_Jobs_DstCnt A,\n")
           + (journal ? "Sys_jobs_Jnl" : "Sys_jobs_Que")
           + QStringLiteral(" B,Imp_cfg C where\nC.iVerNum=:iVerNum and\nB.iMainCode = C.iMainCode and\n"
                            "B.iVerNum = C.iVerNum and\nA.ijobcode = B.ijobcode and\nA.ijobcode=:ijobcode and\n"
                            "A.iJobRunSeq = :iJobRunSeq and\nA.ICFGCODE = C.ICFGCODE\n")
           + (journal ? "order by C.ICFGSEQ,A.STBLNAME" : "order by C.ICFGSEQ");
}

const QString kResumeSql = QStringLiteral(
    "select distinct A.* from SYS_RESUME_JOBS  A\nwhere\nA.ijobcode=:ijobcode and \nA.iJobRunSeq = :iJobRunSeq");

// Codes are held as doubles. Rounding gives the whole key to bind or compare: 41.9999999 becomes
// 42, where a plain cast would cut it to 41.
qint64 Whole(double value) { return std::llround(value); }

WallClock ToWallClock(const QDateTime &t) { return {t.date(), t.time()}; }

} // namespace

// Prepares the five datasets without opening them. The count statements are chosen here from the
// run's mode, so the mode must not change during the object's life.
TJobRunMonitor::TJobRunMonitor(DbConnection &db, const TJobRunReference &run, const QString &userId,
                               const QString &machineName)
    : db_(db), run_(run), userId_(userId), machineName_(machineName),
      srcCnt_(std::make_unique<TQueryDataSet>(db)), dstCnt_(std::make_unique<TQueryDataSet>(db)),
      resume_(std::make_unique<TQueryDataSet>(db)), impSrc_(std::make_unique<TQueryDataSet>(db)),
      impDest_(std::make_unique<TQueryDataSet>(db))
{
    // Posts from the settings dialog are held back and written together by SaveConnectionRows.
    auto hold = [](TQueryDataSet &ds, const QString &table, TPendingRow &pending) {
        ds.SetSQL("Select * from " + table + "\nwhere \n   IMAINCODE  = :IMAINCODE\nand\n   IVERNUM  = :IVERNUM");
        BindTableRowWriter(ds, table);
        // The real writer is picked up after the binding and before WriteRow is replaced. Taken
        // any later it would be the holding function itself, and saving would only mark the row as
        // posted again.
        pending.write = ds.WriteRow;
        ds.WriteRow = [&pending](TQueryDataSet &, const QVariantList &before) {
            // Posts from A to B and then from B to C must keep A, the values the table still
            // holds, because this row is what the writer is given later.
            if (!pending.posted)
                pending.before = before;
            pending.posted = true;
        };
    };
    hold(*impSrc_, QStringLiteral("IMP_SRC"), pendingSrc_);
    hold(*impDest_, QStringLiteral("IMP_DEST"), pendingDest_);
    srcCnt_->SetSQL(SourceCountsSql(run.IsJournal()));
    dstCnt_->SetSQL(DestinationCountsSql(run.IsJournal()));
    resume_->SetSQL(kResumeSql);
}

TJobRunMonitor::~TJobRunMonitor() = default;

// The comparison is exact and case-sensitive. The delimited, fixed-length and XML kinds count here
// but not for destinations, and an empty type is in neither list.
bool TJobRunMonitor::IsSourceWithSettings(const QString &dbType)
{
    static const QStringList kinds{"Oracle",  "SQL Server", "SQL Server Native", "Microsoft Access",
                                   "Delimited", "Fixed-Length", "XML-ADO-RS",      "XML-RS",
                                   "DB2",     "OLE DB",     "ODBC"};
    return kinds.contains(dbType);
}

bool TJobRunMonitor::IsDestinationWithSettings(const QString &dbType)
{
    static const QStringList kinds{"Oracle", "SQL Server", "SQL Server Native", "Microsoft Access",
                                   "DB2",    "OLE DB",     "ODBC"};
    return kinds.contains(dbType);
}

// The emptiness test comes first, so a run without a row hides nothing.
bool TJobRunMonitor::HidesActivePeriod() const
{
    return !row_.IsEmpty() && row_.Integer(QStringLiteral("iJobType")) == 0;
}

// Completes a reference that has no template code and leaves any other untouched. It must run
// before readRun, which needs the run number as part of the key.
void TJobRunMonitor::resolveReference()
{
    // The main window's "Details..." knows the job only: its queue row names the rest.
    if (run_.iMainCode != 0)
        return;
    SqlStatement q(db_);
    // The highest run comes first and only that row is read: with runs 1, 2 and 3 the window shows
    // run 3.
    q.setSql(QStringLiteral("select * from %1 where iJobCode=:iJobCode order by iJobRunSeq desc")
                 .arg(run_.IsJournal() ? "Sys_Jobs_Jnl" : "Sys_Jobs_Que"));
    q.setValue(u"iJobCode", Whole(run_.iJobCode));
    q.exec();
    if (!q.next())
        throw EVxError(QStringLiteral("Job [%1] was not found").arg(Whole(run_.iJobCode)));
    run_.iJobRunSeq = q.numberValue(QStringLiteral("iJobRunSeq"));
    run_.iMainCode = q.numberValue(QStringLiteral("iMainCode"));
    run_.iVerNum = q.numberValue(QStringLiteral("iVerNum"));
}

// Replaces row_ with the run's current row. A result of false leaves row_ empty, so callers must
// check it before they read fields.
bool TJobRunMonitor::readRun()
{
    SqlStatement q(db_);
    q.setSql(run_.IsJournal() ? kJournalRunSql : kQueueRunSql);
    q.setValue(u"iJobCode", Whole(run_.iJobCode));
    q.setValue(u"iJobRunSeq", Whole(run_.iJobRunSeq));
    row_.Open(q);
    return !row_.IsEmpty();
}

// Reads the type from the first connection row on each side and leaves both datasets open for the
// configuration dialog. A side without a row gives an empty type and so a flag of false; without a
// destination row "Output Files" therefore stays on.
void TJobRunMonitor::setDBFlags()
{
    auto firstType = [this](TQueryDataSet &ds) {
        ds.Close();
        ds.SetParam(QStringLiteral("IMAINCODE"), run_.iMainCode);
        ds.SetParam(QStringLiteral("IVERNUM"), run_.iVerNum);
        ds.Open();
        return ds.IsEmpty() ? QString() : ds.Text(QStringLiteral("sDBType"));
    };
    bDBSrc_ = IsSourceWithSettings(firstType(*impSrc_));
    bDBDest_ = IsDestinationWithSettings(firstType(*impDest_));
    commands_.outputFiles = !bDBDest_;
    commands_.configuration = bDBSrc_ || bDBDest_;
}

// The connection flags are read in queue mode only and stay false for a journal run. sStatus_ is
// set here alone and keeps the opening status, while sJobStatus_ moves on with each refresh that
// finds the row.
TJobRunMonitor::TRefresh TJobRunMonitor::Open()
{
    resolveReference();
    commands_ = {};
    readRun();
    sStatus_ = row_.Text(QStringLiteral("sStatus"));
    if (!run_.IsJournal())
        setDBFlags();

    // -1 stands for a missing row, so neither the test for 1 nor the one for 0 matches it.
    const qint64 locked = row_.IsEmpty() ? -1 : row_.Integer(QStringLiteral("iLocked"));
    if (locked == 1 && (sStatus_ == QLatin1String("Error") || sStatus_ == QLatin1String("Suspended"))) {
        commands_.resume = true;
        commands_.suspend = false;
        commands_.configuration = !run_.IsJournal() && (bDBSrc_ || bDBDest_);
    } else {
        commands_.resume = false;
    }
    SqlStatement pending(db_);
    pending.setSql(QStringLiteral("select * from Sys_Suspend_Job where iJobCode=:iJobCode  \nand iExecuted=0 "));
    pending.setValue(u"iJobCode", Whole(run_.iJobCode));
    pending.exec();
    if (pending.next())
        commands_.suspend = false;
    pending.close();
    if (locked == 0 && sStatus_ == QLatin1String("In Progress"))
        commands_.suspend = true;
    else if (sStatus_ == QLatin1String("Submitted"))
        commands_.suspend = false;

    // The refresh reads the row again and may change the commands just set, for example when run 0
    // has meanwhile become run 1.
    const TRefresh result = RefreshDetails();
    // This has to follow the refresh, which is what opens srcCnt_.
    if (result == TRefresh::Shown && srcCnt_->IsEmpty()) {
        commands_.runMenus = false;
        commands_.outputFiles = false;
    }
    return result;
}

// Closes and reopens both datasets because the run number in run_ may have changed since the last
// poll, and new parameters need a new execution.
void TJobRunMonitor::openCounts()
{
    for (TQueryDataSet *ds : {srcCnt_.get(), dstCnt_.get()}) {
        ds->Close();
        ds->SetParam(QStringLiteral("ijobcode"), Whole(run_.iJobCode));
        ds->SetParam(QStringLiteral("iJobRunSeq"), Whole(run_.iJobRunSeq));
        ds->SetParam(QStringLiteral("iVerNum"), run_.iVerNum);
        ds->Open();
    }
}

// Searches from the top and stops at the first row whose sequence has the same text. If none
// matches, the other dataset stays where it is.
void TJobRunMonitor::followSequence(TQueryDataSet &from, TQueryDataSet &to)
{
    if (linking_ || from.State() == TDataSetState::Inactive || from.IsEmpty() || from.Eof()
        || to.State() == TDataSetState::Inactive)
        return;
    const QString seq = from.Text(QStringLiteral("ICFGSEQ"));
    const int column = to.FieldIndex(QStringLiteral("ICFGSEQ"));
    if (column < 0)
        return;
    // Moving the other dataset can call back into the opposite link. With destination sequences
    // 10, 20, 20 and the third row chosen, the source goes to 20; without this flag that move
    // would send the destination back to its second row.
    linking_ = true;
    for (int r = 0; r < to.TotalRecordCount(); ++r) {
        if (TRowSet::VariantText(to.RowValue(r, column)) == seq) {
            to.MoveTo(r);
            break;
        }
    }
    linking_ = false;
}

void TJobRunMonitor::FollowSourceSequence() { followSequence(*srcCnt_, *dstCnt_); }

void TJobRunMonitor::FollowDestinationSequence() { followSequence(*dstCnt_, *srcCnt_); }

void TJobRunMonitor::MoveQueueList(TQueryDataSet &list) const
{
    if (run_.IsJournal() || list.State() == TDataSetState::Inactive)
        return;
    // The list's grids see the reopened list once, on this run.
    list.DisableControls();
    // The destructor enables the controls again when the function ends, also when reopening raises
    // an error; otherwise the list's grids would stay frozen.
    struct TEnable {
        TQueryDataSet &ds;
        ~TEnable() { ds.EnableControls(); }
    } enable{list};
    list.Close();
    list.Open();
    for (list.First(); !list.Eof(); list.Next())
        if (Whole(list.Number(QStringLiteral("iJobCode"))) == Whole(run_.iJobCode)
            && Whole(list.Number(QStringLiteral("iJobRunSeq"))) == Whole(run_.iJobRunSeq))
            break;
}

// Needs a row that was found and sJobStatus_ taken from that same row. A combination not named
// here, such as "In Progress" with iLocked 0, leaves the commands as Open or an earlier poll set
// them.
void TJobRunMonitor::setCommandsFromRun()
{
    const qint64 locked = row_.Integer(QStringLiteral("iLocked"));
    const bool settings = bDBSrc_ || bDBDest_;
    if (locked == 1 && (sJobStatus_ == QLatin1String("Error") || sJobStatus_ == QLatin1String("Suspended"))) {
        commands_.resume = true;
        commands_.suspend = false;
        commands_.configuration = settings;
    } else if (locked == 1 && sJobStatus_ == QLatin1String("In Progress")) {
        commands_.suspend = true;
        commands_.configuration = false;
    } else if (sJobStatus_ == QLatin1String("Submitted")) {
        commands_.suspend = false;
        commands_.configuration = settings;
    }
}

// A run missing from the journal and one with a blank status get the same text. A status of
// "Error" for job 7 gives: Job [7] has left the job queue with the status "Error".
void TJobRunMonitor::readLeftQueueText()
{
    // The queue row also goes when another user removes the job: only a run the journal keeps
    // as "Completed" was completed.
    SqlStatement q(db_);
    q.setSql(QStringLiteral("select sStatus from Sys_Jobs_Jnl where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq"));
    q.setValue(u"iJobCode", Whole(run_.iJobCode));
    q.setValue(u"iJobRunSeq", Whole(run_.iJobRunSeq));
    q.exec();
    const QString status = q.next() ? q.value(0).toString().trimmed() : QString();
    if (status == QLatin1String("Completed"))
        leftQueueText_ = QStringLiteral("Job was completed successfully");
    else if (status.isEmpty())
        leftQueueText_ = QStringLiteral("Job [%1] has left the job queue").arg(Whole(run_.iJobCode));
    else
        leftQueueText_ = QStringLiteral("Job [%1] has left the job queue with the status \"%2\"")
                             .arg(Whole(run_.iJobCode))
                             .arg(status);
}

TJobRunMonitor::TRefresh TJobRunMonitor::RefreshDetails()
{
    // Order matters below: the run number is settled first, then the status is taken, and only
    // then are the counts opened with that number.
    bool found = readRun();
    // The change to run 1 is kept in run_ for later polls. If run 1 is not there either, the
    // number is now above 0 and the run is reported as having left the queue.
    if (!run_.IsJournal() && !found && Whole(run_.iJobRunSeq) == 0) {
        // A job still waiting as run 0 is followed into its first run.
        run_.iJobRunSeq = 1;
        found = readRun();
    }
    // When the row has gone, the last status read stays in place.
    if (found)
        sJobStatus_ = row_.Text(QStringLiteral("sStatus"));
    openCounts();
    if (!run_.IsJournal()) {
        if (!found && Whole(run_.iJobRunSeq) > 0) {
            readLeftQueueText();
            return TRefresh::LeftQueue;
        }
        if (found)
            setCommandsFromRun();
    }
    resume_->Close();
    resume_->SetParam(QStringLiteral("ijobcode"), Whole(run_.iJobCode));
    resume_->SetParam(QStringLiteral("iJobRunSeq"), Whole(run_.iJobRunSeq));
    resume_->Open();
    // Open can set resume from a journal row as well; for the job history window it is withdrawn
    // here.
    if (run_.sCaller == QLatin1String(kJobHistoryCaller))
        commands_.resume = false;
    return TRefresh::Shown;
}

void TJobRunMonitor::insertJobLog(const QString &activity, bool withRunSeq)
{
    SqlStatement q(db_);
    // The "UnLock" row names no run: its iJobRunSeq takes the table default.
    if (withRunSeq)
        q.setSql("Insert into Sys_Imp_Log (iMainCode,iVerNum,iJobCode,iJobRunSeq,sUser,sProcSvr,sActivity) \n"
                 "Values(:iMainCode,:iVerNum,:iJobCode,:iJobRunSeq,:sUser,:sProcSvr,:sActivity) ");
    else
        q.setSql("Insert into Sys_Imp_Log (iMainCode,iVerNum,iJobCode,sUser,sProcSvr,sActivity) \n"
                 "Values(:iMainCode,:iVerNum,:iJobCode,:sUser,:sProcSvr,:sActivity) ");
    q.setValue(u"iMainCode", run_.iMainCode);
    q.setValue(u"iVerNum", run_.iVerNum);
    q.setValue(u"iJobCode", Whole(run_.iJobCode));
    // This condition must match the choice of statement above, since only the longer one has the
    // :iJobRunSeq parameter.
    if (withRunSeq)
        q.setValue(u"iJobRunSeq", Whole(run_.iJobRunSeq));
    q.setValue(u"sUser", userId_);
    q.setValue(u"sProcSvr", machineName_);
    q.setValue(u"sActivity", activity);
    q.exec();
}

void TJobRunMonitor::Suspend(const QDateTime &now)
{
    // Cleared before the write, so it is off even if the transaction fails. A later refresh that
    // finds the run locked and "In Progress" sets it again.
    commands_.suspend = false;
    // The request and its log row are written together or not at all.
    db_.inOwnTransaction([&] {
        RequestJobSuspension(db_, Whole(run_.iJobCode), userId_, ToWallClock(now));
        insertJobLog(QStringLiteral("Suspend"), true);
    });
}

void TJobRunMonitor::Resume()
{
    db_.inOwnTransaction([&] {
        SqlStatement q(db_);
        // The update names the job only, so it applies to whichever runs of the job are in the
        // queue.
        q.setSql(QStringLiteral("Update Sys_Jobs_Que set iLocked = 0 where iJobCode = :iJobCode"));
        q.setValue(u"iJobCode", Whole(run_.iJobCode));
        q.exec();
        insertJobLog(QStringLiteral("UnLock"), false);
    });
    // Reached only after the transaction has succeeded; after an error the command stays available
    // for another try.
    commands_.resume = false;
}

void TJobRunMonitor::SaveConnectionRows()
{
    if (!pendingSrc_.posted && !pendingDest_.posted)
        return;
    db_.inOwnTransaction([&] {
        for (auto [ds, pending] : {std::pair{impSrc_.get(), &pendingSrc_}, std::pair{impDest_.get(), &pendingDest_}}) {
            if (!pending->posted)
                continue;
            // The writer works on the dataset's current row, so the dataset is put on its first
            // row, the one setDBFlags took the type from.
            ds->First();
            pending->write(*ds, pending->before);
        }
    });
    // Cleared only after the transaction: if it raises an error, both rows stay pending with their
    // earlier values and can be saved again. The writers are carried over because later posts need
    // them.
    pendingSrc_ = {false, {}, pendingSrc_.write};
    pendingDest_ = {false, {}, pendingDest_.write};
}

QString TJobRunMonitor::ElapsedTimeText(const QDateTime &started, const QDateTime &completed)
{
    // Clock times as they are stored: no time zone, so a change of summer time adds nothing.
    const QDateTime from(started.date(), started.time(), Qt::UTC), to(completed.date(), completed.time(), Qt::UTC);
    // An end before the start counts as zero, so no negative parts are shown.
    const qint64 s = std::max<qint64>(0, from.secsTo(to));
    // Each part is cut from the total: 90061 seconds give 1 day, then 3661 / 3600 = 1 hour, 61 /
    // 60 = 1 minute and 1 second.
    return QStringLiteral(" Days: %1  |  Hours: %2  |  Minutes: %3  |  Seconds: %4")
        .arg(s / 86400)
        .arg(s % 86400 / 3600)
        .arg(s % 3600 / 60)
        .arg(s % 60);
}

// Both stored times must be readable, even for a run in progress, whose stored completion is then
// replaced by the current time.
QString TJobRunMonitor::ElapsedTime(const QDateTime &now) const
{
    if (row_.IsEmpty())
        return {};
    QDateTime started, completed;
    if (!ReadDateTime(row_.Value(QStringLiteral("dtProcStarted")), started)
        || !ReadDateTime(row_.Value(QStringLiteral("dtProcCompleted")), completed))
        return {};
    const QDateTime end = sJobStatus_ == QLatin1String("In Progress") ? now : completed;
    return ElapsedTimeText(started, end);
}

} // namespace vx::client
