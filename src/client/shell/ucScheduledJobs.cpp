/*
 * Carries out the commands of the scheduled jobs list over a dataset and a connection that the
 * data module owns. Lock and delete take the job from the dataset's current row, ask their
 * question, write with SQL statements of their own and then reopen the list through Refresh. Their
 * statements on the queue row test its status in the where clause, because the list may be older
 * than the table; when no row matches, a second query finds the text to show. Sort replaces the
 * dataset's statement, and Refresh reopens whatever statement is set.
 */
#include "ucScheduledJobs.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucExportToFile.h"
#include "ucTemplateList.h"
#include "common/vxSqlStatement.h"
#include "platform/vxFolders.h"

#include <QFileInfo>

namespace vx::client {

namespace {

const QString kStandby = QStringLiteral("Standby");

// Runs `work` in one short transaction on the repository connection; the caller's failure
// rolls it back and passes on.
template <typename F>
auto InShortTransaction(DbConnection &db, F work)
{
    return db.inOwnTransaction(work);
}

} // namespace

TScheduledJobs::TScheduledJobs(TMainState &state, Tdm_main &dm) : state_(state), dm_(dm) {}

TQueryDataSet &TScheduledJobs::DataSet() const
{
    return *dm_.qry_Sys_Jobs_Que;
}

bool TScheduledJobs::HasRows() const
{
    return Tdm_main::CanEditOrViewDataset(dm_.qry_Sys_Jobs_Que);
}

// Empty when the list has no current row, so callers can compare the result without a test of
// their own; currentNumber answers 0 in the same way. As 0 is also a real iLocked value,
// CommandStates tests the status beside it.
QString TScheduledJobs::currentText(const QString &field) const
{
    return HasRows() && !DataSet().Eof() ? DataSet().Text(field) : QString();
}

double TScheduledJobs::currentNumber(const QString &field) const
{
    return HasRows() && !DataSet().Eof() ? DataSet().Number(field) : 0;
}

void TScheduledJobs::Refresh()
{
    TQueryDataSet &ds = DataSet();
    // The job code is read before Close gives up the position. An empty list, or one past its last
    // row, has no job to return to, and the search is then left out.
    const bool hadRow = HasRows() && !ds.Eof();
    const double current = hadRow ? ds.Number(QStringLiteral("iJobCode")) : 0;
    ds.Close();
    ds.SetParam(QStringLiteral("iJobType"), qint64(1));
    ds.Open();
    // A job gone meanwhile leaves the list on its first row.
    if (hadRow)
        LocateJob(current);
}

bool TScheduledJobs::LocateJob(double iJobCode)
{
    // A job that is not listed (drawn from the journal, or hidden by the class filter) must not
    // change the job the list's commands act on.
    return LocateNumber(DataSet(), QStringLiteral("iJobCode"), iJobCode);
}

// Compares exact status texts, so a status not named here leaves only details and export enabled.
// Standby with iLocked 0 offers the lock, and Standby, Error or Suspended with iLocked 1 offers
// the unlock; Suspended with 0 gets neither.
TJobCommandStates TScheduledJobs::CommandStates() const
{
    TJobCommandStates s;
    s.details = s.exportList = HasRows();
    const QString status = currentText(QStringLiteral("sStatus"));
    const int locked = int(currentNumber(QStringLiteral("iLocked")));
    if (s.details && status == kStandby && locked == 0) {
        s.lock = s.remove = s.affinity = true;
        s.lockCaption = QStringLiteral("Lock Job");
        s.lockTag = 1;
        s.lockImage = 88;
    } else if (s.details && (status == kStandby || status == u"Error" || status == u"Suspended") && locked == 1) {
        s.lock = s.remove = s.affinity = true;
        s.lockCaption = QStringLiteral("Unlock");
        s.lockTag = 0;
        s.lockImage = 82;
    }
    // Delete does not depend on the lock here: Error with iLocked 0 matches neither branch above
    // and may still be removed, while its lock and affinity commands stay off.
    if (s.details && (status == u"Expired" || status == u"Error"))
        s.remove = true;
    return s;
}

bool TScheduledJobs::SetJobLock(int tag)
{
    if (!HasRows() || (tag != 0 && tag != 1))
        return false;
    const QString word = tag == 1 ? QStringLiteral("disabled") : QStringLiteral("enabled");
    // Asked before the transaction opens, so that no transaction stays open while the person
    // decides.
    if (ConfirmYesNo(dm_.Get_Message(36, word)) == mrNo)
        return false;
    // The listed status and lock become the condition of the update, so they must be read before
    // Refresh replaces the row.
    const double code = currentNumber(QStringLiteral("iJobCode"));
    const QString listedStatus = currentText(QStringLiteral("sStatus"));
    const int listedLock = int(currentNumber(QStringLiteral("iLocked")));
    DbConnection &db = *dm_.dbMain;
    QString refusal;
    InShortTransaction(db, [&] {
        // The list is up to a minute old: a server may have taken the job since, and its end of
        // run resets the lock, so the update holds only while the row is as the list showed it.
        SqlStatement q(db);
        q.setSql(QStringLiteral("Update Sys_Jobs_Que set iLocked =:iLocked where iJobCode =:iJobCode "
                                "and sStatus =:sStatus and iLocked =:iLockedWas"));
        q.setValue(u"iLocked", tag);
        q.setValue(u"iJobCode", code);
        q.setValue(u"sStatus", listedStatus);
        q.setValue(u"iLockedWas", listedLock);
        q.exec();
        // No row matched, and this second read finds out why. With Standby and 0 listed, a row now
        // In Progress gives "Job In Progress", a row still Standby with iLocked 1 gives "Job
        // already locked", and a missing row gives "Job no longer queued".
        if (q.rowsAffected() == 0) {
            SqlStatement now(db);
            now.setSql(QStringLiteral("select sStatus, iLocked from Sys_Jobs_Que where iJobCode = :iJobCode"));
            now.setValue(u"iJobCode", code);
            now.exec();
            if (!now.next())
                refusal = QStringLiteral("Job no longer queued");
            else if (now.value(0).toString() != listedStatus)
                refusal = "Job " + now.value(0).toString();
            else
                refusal = now.value(1).toInt() == 1 ? QStringLiteral("Job already locked")
                                                    : QStringLiteral("Job already unlocked");
            // Leaves only the lambda: the work ends normally with no log row, and the refusal is
            // shown further down.
            return;
        }
        // Logged inside the same work as the update, so an exception here rolls the lock back too.
        // The dataset still stands on the job, since Refresh comes later.
        dm_.InsertJobLog(int(currentNumber(QStringLiteral("iMainCode"))), int(currentNumber(QStringLiteral("iVerNum"))),
                         int(code), int(currentNumber(QStringLiteral("iJobRunSeq"))),
                         tag == 1 ? QStringLiteral("Disable") : QStringLiteral("Enable"));
    });
    // Runs after a refusal as well, so the list is already up to date when the message appears.
    Refresh();
    if (!refusal.isEmpty()) {
        DisplayErrorBox(refusal);
        return false;
    }
    return true;
}

QStringList TScheduledJobs::SplitJobsList(const QString &sJobsList)
{
    QStringList codes;
    // Parts are trimmed before the empty test, so "12> 13>>14" gives 12, 13 and 14. An empty text
    // gives an empty list, which DeleteJob treats as a lone job.
    for (const QString &part : sJobsList.split(u'>')) {
        const QString code = part.trimmed();
        if (!code.isEmpty())
            codes << code;
    }
    return codes;
}

// The conditional delete comes first and acts as the gate: the log row and the SYS_JOBS_QUE_PRL
// rows are touched only after it has removed the queue row.
QString TScheduledJobs::DeleteScheduledJob(double iJobCode, double iMainCode, double iVerNum, double iJobRunSeq)
{
    DbConnection &db = *dm_.dbMain;
    db.beginTransaction();
    try {
        // The status test is part of the delete: a server may have taken the job since the
        // list was read, and its queue row must then stay.
        SqlStatement del(db);
        del.setSql(QStringLiteral("delete from Sys_Jobs_Que where iJobCode = :iJobCode "
                                  "and (sStatus is null or sStatus not in ('In Progress', 'Waiting'))"));
        del.setValue(u"iJobCode", iJobCode);
        del.exec();
        if (del.rowsAffected() == 0) {
            // Ends the transaction before the status is queried. The answer is the status in the
            // table now, not the listed one, and "-" lets DeleteJob pass over a vanished job
            // without a message.
            db.rollback();
            SqlStatement q(db);
            q.setSql(QStringLiteral("select sStatus from Sys_Jobs_Que where iJobCode = :iJobCode"));
            q.setValue(u"iJobCode", iJobCode);
            q.exec();
            return q.next() ? q.value(0).toString() : QStringLiteral("-");
        }
        dm_.InsertJobLog(int(iMainCode), int(iVerNum), int(iJobCode), int(iJobRunSeq), QStringLiteral("Delete"));
        SqlStatement prl(db);
        prl.setSql(QStringLiteral("delete from SYS_JOBS_QUE_PRL where IPRLJOBCODE=:IPRLJOBCODE "));
        prl.setValue(u"IPRLJOBCODE", iJobCode);
        prl.exec();
        db.commit();
    } catch (...) {
        // An exception from the rollback is swallowed so that the caller receives the error that
        // led here.
        try {
            db.rollback();
        } catch (...) {
        }
        throw;
    }
    return QString();
}

bool TScheduledJobs::DeleteJob()
{
    if (dm_.InTransaction()) {
        DisplayErrorBox(dm_.Get_Message(70));
        return false;
    }
    if (!HasRows())
        return false;
    TQueryDataSet &ds = DataSet();
    // Read before the walk below moves the cursor off the row that names the chain.
    const QStringList codes = SplitJobsList(ds.Text(QStringLiteral("sJobsList")));
    bool deleted = false;
    // Deletes the job on the dataset's current row in a transaction of its own, so a refused job
    // in a chain does not undo those already deleted. One success is enough to set `deleted`.
    auto deleteRow = [&](bool chain) {
        const double code = ds.Number(QStringLiteral("iJobCode"));
        const QString status =
            DeleteScheduledJob(code, ds.Number(QStringLiteral("iMainCode")), ds.Number(QStringLiteral("iVerNum")),
                               ds.Number(QStringLiteral("iJobRunSeq")));
        if (status.isEmpty())
            deleted = true;
        else if (status != u"-")
            DisplayErrorBox(chain ? "Job [" + QString::number(qint64(code)) + "] " + status : "Job " + status);
    };
    if (codes.size() <= 1) {
        // A lone job, or a row whose job list is empty: the row alone.
        const QString status = ds.Text(QStringLiteral("sStatus"));
        // Spares the question for a job already listed as busy; DeleteScheduledJob tests the table
        // again for one taken since.
        if (status == u"In Progress" || status == u"Waiting") {
            DisplayErrorBox("Job " + status);
        } else if (ConfirmYesNo(dm_.Get_Message(36, QStringLiteral("deleted"))) != mrNo) {
            deleteRow(false);
        }
    } else if (ConfirmYesNo(dm_.Get_Message(84)) == mrYes) {
        ds.DisableControls();
        try {
            // The walk reaches listed rows only, so a chain member that the list does not show
            // stays queued. The numeric code is turned into whole-number text to match the split
            // list: 13.0 is looked up as "13".
            for (ds.First(); !ds.Eof(); ds.Next())
                if (codes.contains(QString::number(qint64(ds.Number(QStringLiteral("iJobCode"))))))
                    deleteRow(true);
        } catch (...) {
            ds.EnableControls();
            throw;
        }
        ds.EnableControls();
    }
    Refresh();
    return deleted;
}

QString TScheduledJobs::AffinityText(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.size() >= 32)
        return text.right(32);
    // Padding on the left keeps each digit at its place value: "101" becomes 29 zeros followed by
    // "101".
    return QString(32 - text.size(), u'0') + text;
}

QString TScheduledJobs::GetServerAffinity(DbConnection &db, const QString &)
{
    SqlStatement q(db);
    q.setSql(QStringLiteral("select * from Sys_Proc_Svr"));
    q.exec();
    QString best = QString(32, u'0');
    bool any = false;
    quint64 bestValue = 0;
    const int column = q.columnIndex(QStringLiteral("sProcessAffinity"));
    while (q.next()) {
        const QString mask = AffinityText(q.value(column).toString());
        quint64 value = 0;
        // Reads the mask as a binary number with the highest bit first, any character but "1"
        // counting as 0. Masks ending in 0011 and 0101, zeros before them, give 3 and 5, so the
        // first one wins.
        for (QChar c : mask)
            value = (value << 1) | (c == u'1' ? 1u : 0u);
        // `any` lets the first row in whatever its value; without it the starting bestValue of 0
        // would turn away every mask above zero.
        if (!any || value <= bestValue) {
            best = mask;
            bestValue = value;
            any = true;
        }
    }
    return best;
}

// Only the first call that finds a statement has an effect. Later ones must not overwrite it,
// because by then the dataset may hold a statement that Sort has built.
void TScheduledJobs::RememberStatement()
{
    if (sSQL.isEmpty())
        sSQL = DataSet().SQL();
}

// The test is "contains" and ignores case, so a longer name that includes one of the four is
// prefixed too. sStatus becomes A.sStatus, while iJobCode stays as it is.
QString TScheduledJobs::SortField(const QString &fieldName)
{
    const QString upper = fieldName.toUpper();
    for (const char *both : {"IMAINCODE", "IVERNUM", "SSTATUS", "ILOCKED"})
        if (upper.contains(QLatin1String(both)))
            return "A." + fieldName;
    return fieldName;
}

bool TScheduledJobs::Sort(const QString &fieldName, QString &sPreOrder, QString &sPreFldName)
{
    // The name goes into the text of the statement and not into a parameter, so any other name is
    // turned away before the dataset is closed.
    if (!IsPlainFieldName(fieldName))
        return false;
    RememberStatement();
    QString base = sSQL;
    // Cuts at the last "order by" only, which leaves an earlier one, such as in a subquery, in
    // place.
    const int orderBy = base.lastIndexOf(QStringLiteral("order by"), -1, Qt::CaseInsensitive);
    if (orderBy >= 0)
        base.truncate(orderBy);
    const QString order = sPreOrder == QLatin1String("ASC") ? QStringLiteral("DESC") : QStringLiteral("ASC");
    TQueryDataSet &ds = DataSet();
    ds.Close();
    ds.SetSQL(base.trimmed() + "\norder by " + SortField(fieldName) + " " + order);
    ds.SetParam(QStringLiteral("iJobType"), qint64(1));
    ds.SetParam(QStringLiteral("sRecord_Type"), QStringLiteral("DPT"));
    ds.Open();
    // Remembered only once Open has succeeded; if it throws, the next click tries the same
    // direction again.
    sPreOrder = order;
    sPreFldName = fieldName;
    return true;
}

QString TScheduledJobs::ExportStartFolder()
{
    return platform::SpecialFolder(platform::kUserDocuments);
}

bool TScheduledJobs::ExportToFile(TExportGrid &grid, const QString &fileName)
{
    return ExportGridAsCsv(grid, fileName, dm_.Get_Message(13, fileName));
}

const std::vector<TScheduledJobs::TDetailField> &TScheduledJobs::DetailFields()
{
    static const std::vector<TDetailField> fields{
        {"sRunType", "Run Type:"},       {"dtActivateDate", "Activate Date:"}, {"dtTermDate", "Terminate Date:"},
        {"iJobRunSeq", "Run Counter:"},  {"iCallerJobCode", "Caller Job ID:"}, {"iRecurrence", "Recurrence:"},
        {"iRunMonthDay", "Month Day:"},  {"sRunWeekDay", "Week Day:"},         {"iRunHour", "Run Hour:"},
        {"iRunMin", "Run Minute:"},      {"iRunEveryHr", "Every Hour:"},       {"iRunEveryMin", "Every Minute:"},
    };
    return fields;
}

QStringList TScheduledJobs::CurrentDetails() const
{
    const bool onRow = HasRows() && !DataSet().Eof();
    QStringList texts;
    for (const TDetailField &f : DetailFields()) {
        // A column the dataset lacks yields an empty text instead of being skipped, so the result
        // keeps the same length and positions as DetailFields.
        const int column = onRow ? DataSet().FieldIndex(QString::fromLatin1(f.field)) : -1;
        texts << (column < 0 ? QString() : DataSet().DisplayText(column));
    }
    return texts;
}

} // namespace vx::client
