// The shared job rows on a real repository (SQLite file and a schema on the PostgreSQL test
// server): a submission's queue and journal rows, all or none; the journal copy of a queue row;
// a suspension request by a named user.
#include "DbTestBackends.h"
#include "common/ucDBRoutines.h"
#include "common/ucJobRows.h"
#include "setup/ucRepositoryCreator.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace vx;
using vxtest::Backend;

namespace {

const QString kNever = QStringLiteral("1800-01-01 00:00:00.000");

class JobRows : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        backend = std::make_unique<vxtest::DbBackend>(GetParam());
        db = backend->open();
        setup::TRepositoryCreator(*db).create();
    }
    std::unique_ptr<SqlStatement> run(const QString &sql, const QVariantMap &values)
    {
        auto q = std::make_unique<SqlStatement>(*db);
        q->setSql(sql);
        for (auto it = values.begin(); it != values.end(); ++it)
            q->setValue(it.key(), it.value());
        q->exec();
        return q;
    }
    void exec(const QString &sql, const QVariantMap &values = {}) { run(sql, values); }
    // Rows as "a|b|c" lines; date-times as wall-clock texts, NULL as an empty text.
    QStringList rows(const QString &sql, const QVariantMap &values = {})
    {
        const auto statement = run(sql, values);
        SqlStatement &q = *statement;
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.record().fieldName(i).startsWith("dt", Qt::CaseInsensitive)
                              ? WallClockText(q.wallClockValue(i))
                              : SqlValueText(q.value(i)));
            out << cells.join('|');
        }
        return out;
    }
    qint64 nextJobCode()
    {
        return rows("select sequence_id from Sequences where SEQUENCE_NAME = 'SEQ_JobCode'").value(0).toLongLong() + 1;
    }
    void addCfgRows(qint64 mainCode, int count)
    {
        // Stored against their order of sequence: the journal follows the sequence.
        for (int seq = 1; seq <= count; ++seq)
            exec("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq, iCurrentCounter, sIncFieldLastValue) "
                 "values (:c, :m, 1, :s, :n, :v)",
                 {{"c", mainCode * 10 + seq}, {"m", mainCode}, {"s", count + 1 - seq}, {"n", seq * 10},
                  {"v", QString("last%1").arg(seq)}});
    }

    std::unique_ptr<vxtest::DbBackend> backend;
    std::unique_ptr<DbConnection> db;
};

const char *kQueueColumns =
    "iJobCode, iJobRunSeq, iMainCode, iVerNum, iRegionCode, sJobType, sJobCat, sSubmitedBy, sProcSvr, sLastProcSvr, "
    "iPriority, dtProcStarted, dtProcCompleted, iSrcRejCnt, iSrcAccCnt, iDestRejCnt, iDestAccCnt, sStatus, "
    "iCallerJobCode, iOrigJobCode, iLocked, sJobsList, iRecurrence, dtActivateDate, dtTermDate, dtNextRunAt, "
    "iCalculated, sRunType, sRunMonth, iRunMonthDay, sRunWeekDay, iRunHour, iRunMin, iRunEveryHr, iRunEveryMin, "
    "sJobAffinity, sThreadsPriority, iJobType, iStage";

} // namespace

// Every column of the queue row and of the journal rows: first a submission as the web service
// makes it, then one with every value of the queue row set.
TEST_P(JobRows, SubmissionWritesTheQueueRowAndOneJournalRowPerSequence)
{
    TJobSubmission webService;
    webService.iMainCode = 100;
    webService.iVerNum = 1;
    webService.sJobType = "Web Service";
    webService.sSubmitedBy = "alice";

    TJobSubmission scheduled = webService;
    scheduled.iMainCode = 200;
    scheduled.sJobType = "Scheduled";
    scheduled.iJobType = 1;
    scheduled.iPriority = 2;
    scheduled.sSubmitedBy = "bob";
    scheduled.dtActivateDate = {QDate(2026, 1, 2), QTime(3, 4, 5)};
    scheduled.dtTermDate = {QDate(2027, 6, 7), QTime(8, 9, 10)};
    scheduled.dtNextRunAt = {QDate(2026, 1, 3), QTime(0, 30)};
    scheduled.sJobAffinity = QString(30, '0') + "11";
    scheduled.sThreadsPriority = "Higher";
    scheduled.sRunType = "Daily";
    scheduled.iLocked = 1;
    scheduled.sStatus = "Standby";

    // The columns after iJobCode, with "#" for the job code.
    const auto queueRow = [](const QStringList &head, const QString &status, const QString &locked,
                             const QStringList &dates, const QString &runType, const QStringList &tail) {
        return (head + QStringList{"", "", "", "", "", "", status, "0", "0", locked, "#", "1"} + dates
                + QStringList{"0", runType, "", "", "", "", "", "", ""} + tail)
            .join('|');
    };
    struct Case {
        TJobSubmission job;
        QString queue;
    } cases[] = {
        {webService, queueRow({"0", "100", "1", "1", "Web Service", "ETL", "alice", "", "", "5"}, "Submitted", "0",
                              {kNever, kNever, kNever}, "Once", {QString(32, '0'), "Normal", "0", "1"})},
        {scheduled, queueRow({"0", "200", "1", "1", "Scheduled", "ETL", "bob", "", "", "2"}, "Standby", "1",
                             {"2026-01-02 03:04:05.000", "2027-06-07 08:09:10.000", "2026-01-03 00:30:00.000"},
                             "Daily", {QString(30, '0') + "11", "Higher", "1", "1"})},
    };
    addCfgRows(100, 3);
    addCfgRows(200, 1);
    addCfgRows(300, 2);  // another template: not journalled
    for (const Case &c : cases) {
        SCOPED_TRACE(c.job.sJobType.toStdString());
        const qint64 expected = nextJobCode();
        const qint64 code = SubmitJob(*db, c.job);
        EXPECT_EQ(code, expected);
        const QString id = QString::number(code);
        EXPECT_EQ(rows(QString("select %1 from Sys_Jobs_Que where iMainCode = :m").arg(kQueueColumns),
                       {{"m", c.job.iMainCode}}),
                  QStringList{id + "|" + QString(c.queue).replace("#", id)});
        EXPECT_EQ(rows("select count(*) from Sys_Jobs_Que where iJobCode = :c and dtSubmited is not null",
                       {{"c", code}}),
                  QStringList{"1"});

        QStringList journal;
        const int sequences = c.job.iMainCode == 100 ? 3 : 1;
        for (int seq = 1; seq <= sequences; ++seq)
            journal << QString("%1|%2|%3|1|last%4||last%4|").arg(id).arg(c.job.iMainCode * 10 + seq).arg(seq * 10).arg(seq);
        EXPECT_EQ(rows("select iJobCode, iCfgCode, iCurrentCounter, iIncFldVisable, sIncFieldLastValue, "
                       "sParamListValue, sMinIncFieldValue, sMaxIncFieldValue from Sys_Cfg_Jnl where iJobCode = :c "
                       "order by iCfgCode",
                       {{"c", code}}),
                  journal);
    }
    EXPECT_EQ(rows("select count(*) from Sys_Cfg_Jnl"), QStringList{"4"});
}

// The queue insert fails after the journal rows are written: neither stays, and the
// connection takes the next submission.
TEST_P(JobRows, FailedSubmissionLeavesNoRow)
{
    addCfgRows(100, 2);
    const qint64 taken = nextJobCode();
    exec("insert into Sys_Jobs_Que (iJobCode, iMainCode, iVerNum, sJobType, sSubmitedBy) values (:c, 999, 1, 'x', 'u')",
         {{"c", taken}});
    TJobSubmission job;
    job.iMainCode = 100;
    job.iVerNum = 1;
    job.sJobType = "Web Service";
    job.sSubmitedBy = "alice";
    EXPECT_ANY_THROW(SubmitJob(*db, job));
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(rows("select count(*) from Sys_Cfg_Jnl"), QStringList{"0"});
    EXPECT_EQ(rows("select count(*) from Sys_Jobs_Que where iMainCode = 100"), QStringList{"0"});

    const qint64 code = SubmitJob(*db, job);
    EXPECT_EQ(code, taken + 1);
    EXPECT_EQ(rows("select count(*) from Sys_Cfg_Jnl where iJobCode = :c", {{"c", code}}), QStringList{"2"});
}

// Codes beyond 32 bits travel whole; a NULL date-time is written as 30 December 1899.
TEST_P(JobRows, JournalCopyOfAQueueRow)
{
    const qint64 big = 5000000001LL;
    exec("insert into Sys_Jobs_Que (iJobCode, iJobRunSeq, iMainCode, iVerNum, sJobType, sSubmitedBy, sStatus, "
         "iOrigJobCode, dtProcCompleted) values (:c, 3, 100, 2, 'Web Service', 'alice', 'Completed', :o, :d)",
         {{"c", big}, {"o", 4000000002LL}, {"d", "2026-05-06 07:08:09.000"}});
    CopyJobToJournal(*db, big);
    CopyJobToJournal(*db, 42);  // no such job: nothing
    EXPECT_EQ(rows("select iJobCode, iJobRunSeq, iMainCode, iVerNum, sJobType, sSubmitedBy, sStatus, iOrigJobCode, "
                   "dtProcStarted, dtProcCompleted from Sys_Jobs_Jnl"),
              QStringList{"5000000001|3|100|2|Web Service|alice|Completed|4000000002|1899-12-30 00:00:00.000|"
                          "2026-05-06 07:08:09.000"});

    // A job code a double cannot hold exactly (above 2^53) is copied digit for digit.
    const qint64 huge = 9007199254740993LL;
    exec("insert into Sys_Jobs_Que (iJobCode, iMainCode, iVerNum, sJobType, sSubmitedBy) "
         "values (:c, 100, 2, 'Web Service', 'alice')",
         {{"c", huge}});
    CopyJobToJournal(*db, huge);
    EXPECT_EQ(rows("select count(*) from Sys_Jobs_Jnl where iJobCode = :c", {{"c", huge}}), QStringList{"1"});
}

// A request stays while the server has not carried it out; a carried-out one is renewed by the
// next requester.
TEST_P(JobRows, SuspensionRequestsNameTheRequester)
{
    const WallClock first{QDate(2026, 3, 1), QTime(10, 0)}, second{QDate(2026, 3, 2), QTime(11, 0)};
    const QString sql = "select sSubmitedBy, dtSubmited, iExecuted from Sys_Suspend_Job where iJobCode = 7";
    RequestJobSuspension(*db, 7, "bob", first);
    EXPECT_EQ(rows(sql), QStringList{"bob|2026-03-01 10:00:00.000|0"});
    RequestJobSuspension(*db, 7, "carol", second);
    EXPECT_EQ(rows(sql), QStringList{"bob|2026-03-01 10:00:00.000|0"});
    exec("update Sys_Suspend_Job set iExecuted = 1 where iJobCode = 7");
    RequestJobSuspension(*db, 7, "carol", second);
    EXPECT_EQ(rows(sql), QStringList{"carol|2026-03-02 11:00:00.000|0"});
}

INSTANTIATE_TEST_SUITE_P(Backends, JobRows, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
