// The web service's sessions and job operations on a real repository (SQLite file and a schema
// on the PostgreSQL test server), with a stand-in for the rights library so that levels,
// caveats and refusals can be set per case.
#include "BrokerTestRepo.h"
#include "jobmanager/ucWsSessions.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::jobmanager;
using vxtest::Backend;

namespace {

// The tests drive Tdm_WebService through its public calls and then read the database directly to
// see what was written. FakeRights stands behind the service's log-ons: it answers from a table
// keyed by system name, which a test fills or changes before logging in. The fixtures below give
// the service a repository, this gate and a clock that moves when the test moves it, so idle times
// come out exact. WsSessions runs on both back ends; WsClone adds a second SQLite database for
// copied jobs; the last test works without the fake and opens its repository from settings.
class FakeRights : public TRightsGate {
public:
    // The password is checked before the table is read, so a wrong one gives LogonFailed whatever
    // the test has set up for the system. The user and domain play no part in the answer.
    TRightsAnswer logOn(const QString &system, const QString &recordType, const QString &user,
                        const QString &password, const QString &domain) override
    {
        calls << system + "/" + recordType;
        if (password != "secret") {
            TRightsAnswer refused;
            refused.status = TRightsAnswer::LogonFailed;
            return refused;
        }
        return answers.value(system);  // a system not set up: InitFailed
    }
    QMap<QString, TRightsAnswer> answers;
    QStringList calls;
};

// Builds a successful answer. In Allowed(30, 20, {5, 7}) the user sees templates up to level 30,
// submits up to level 20 and holds caveats 5 and 7; without a third argument the user holds none.
TRightsAnswer Allowed(int view, int submit, QList<qint64> caveats = {})
{
    TRightsAnswer a;
    a.status = TRightsAnswer::Ok;
    a.rights.viewLevel = view;
    a.rights.submitLevel = submit;
    a.rights.caveats = caveats;
    return a;
}

// Gives each test its own repository and service. The service is declared after repo and is
// therefore destroyed before it, so it is gone when the database it works on is taken down.
class WsSessions : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        repo = std::make_unique<vxtest::BrokerRepo>(GetParam());
        dm = std::make_unique<Tdm_WebService>(TWebServiceSettings{});
        dm->setRepository(repo->backend.open());
        auto gate = std::make_unique<FakeRights>();
        // The raw pointer has to be taken before the move below, which leaves gate empty. It lets
        // a test change the answers after the service has taken the gate over.
        rights = gate.get();
        rights->answers["OMNIVELA"] = Allowed(30, 20, {5, 7});
        rights->answers["PATHMERE"] = Allowed(10, 0);
        dm->setRightsGate(std::move(gate));
        // The lambda reads the member at the time of the call, so adding to clock in a test is
        // enough for the service to see a later time.
        dm->setClock([this] { return clock; });
        dm->setEventSink([this](const QString &m) { events << m; });
    }
    // Logs in with the password the fake accepts and cuts the number out of "PASS [ 123 ]". If the
    // answer has another form the test is marked as failed but goes on with an empty id.
    QString session()
    {
        const QString answer = dm->login("alice", "secret", "DEFAULT_DOMIAN");
        const auto m = QRegularExpression("^PASS \\[ (\\d+) \\]$").match(answer);
        EXPECT_TRUE(m.hasMatch()) << answer.toStdString();
        return m.captured(1);
    }
    // Inserts version 1 of a template. Level, status, caveat and the deleted flag are the columns
    // that decide whether a submission is accepted; caveat 0 asks for none, as template 100 shows
    // further down.
    void addTemplate(qint64 code, int level, const QString &status, qint64 caveat = 0, int deleted = 0)
    {
        repo->exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, iclass_level, "
                   "icaveat_id, iDeleted) values (:c, 1, 'T', 'u', 1, :s, :l, :cv, :d)",
                   {{"c", code}, {"s", status}, {"l", level}, {"cv", caveat}, {"d", deleted}});
    }
    // Reads one number. Besides row counts it also fetches the current value of a sequence.
    qint64 count(const QString &sql, const QVariantMap &values = {})
    {
        return repo->scalar(sql, values).toLongLong();
    }

    std::unique_ptr<vxtest::BrokerRepo> repo;
    std::unique_ptr<Tdm_WebService> dm;
    // Not owned here: the object belongs to the service once SetUp has handed it over, so the
    // pointer must not be used after dm is gone.
    FakeRights *rights = nullptr;
    // Noon on 2 March 2026. The unit is a day, so the tests add seconds as n / 86400.
    TDateTime clock = EncodeDate(2026, 3, 2) + 0.5;
    QStringList events;
};

} // namespace

TEST_P(WsSessions, LoginNeedsBothProductsAndLeavesNoSessionOnRefusal)
{
    struct Case {
        const char *what;
        QString password;
        // An empty value leaves that system's log-on allowed, so a case names just the system that
        // refuses.
        std::optional<TRightsAnswer::Status> omnivela, pathmere;
        QString answer;
        QString event;
    };
    // The texts are compared to the last character, including the space in front of " FAIL [ lost
    // link ]". The cause of a failed initialisation goes to the event sink, while the caller reads
    // the same "Invalid login" as for a wrong password.
    const Case cases[] = {
        {"wrong password", "wrong", {}, {}, "FAIL [ Invalid login ]", {}},
        {"unknown to Pathmere", "secret", {}, TRightsAnswer::LogonFailed, "FAIL [ Invalid login ]", {}},
        {"Pathmere not set up", "secret", {}, TRightsAnswer::InitFailed, "FAIL [ Invalid login ]",
         "Could not initialise the Pathmere security system !"},
        {"product not set up", "secret", TRightsAnswer::InitFailed, {}, "FAIL [ Invalid login ]",
         "Could not initialise the Verantix security system !"},
        {"rights unreadable", "secret", TRightsAnswer::RightsFailed, {}, " FAIL [ lost link ]", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both answers are set afresh because a changed status stays in the map. Otherwise the
        // refusal from "Pathmere not set up" would still be there in the two cases that follow it.
        rights->answers["OMNIVELA"] = Allowed(30, 20);
        rights->answers["PATHMERE"] = Allowed(10, 0);
        if (c.omnivela) {
            rights->answers["OMNIVELA"].status = *c.omnivela;
            // The message is set for InitFailed as well, where the expected answer is still
            // "Invalid login". The two cases together show that the text reaches the caller when
            // the rights cannot be read, not when the system fails to start.
            rights->answers["OMNIVELA"].message = "lost link";
        }
        if (c.pathmere)
            rights->answers["PATHMERE"].status = *c.pathmere;
        events.clear();
        EXPECT_EQ(dm->login("alice", c.password, "DEFAULT_DOMIAN"), c.answer);
        EXPECT_EQ(dm->sessionCount(), 0);
        // A case without an event expects an empty list, so an unexpected message fails the test
        // too.
        EXPECT_EQ(events, c.event.isEmpty() ? QStringList() : QStringList{c.event});
    }

    // Session ids: 15 random digits, never the same twice, unrelated to the log-on time.
    rights->answers["OMNIVELA"] = Allowed(30, 20);
    rights->answers["PATHMERE"] = Allowed(10, 0);
    QSet<QString> ids;
    // The same user logs in fifty times while the clock stands still, so neither the name nor the
    // time can be what tells the ids apart.
    for (int i = 0; i < 50; ++i) {
        const QString id = session();
        EXPECT_EQ(id.size(), 15) << id.toStdString();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 50);
    // A new log-in does not replace an earlier one of the same user: the fifty sessions exist side
    // by side.
    EXPECT_EQ(dm->sessionCount(), 50);
}

TEST_P(WsSessions, SubmitNeedsAVisibleReadyTemplateWithinTheSubmitLevel)
{
    // The user sees levels up to 30 with caveats 5 and 7, and may submit up to level 20.
    addTemplate(100, 20, "Ready");
    addTemplate(101, 40, "Ready");        // above the view level
    addTemplate(102, 10, "Edit");         // not finalised
    addTemplate(103, 10, "Ready", 9);     // a caveat the user lacks
    addTemplate(104, 20, "Ready", 5);     // a caveat the user holds
    addTemplate(105, 30, "Ready");        // visible, above the submit level
    addTemplate(106, 10, "Ready", 0, 1);  // deleted
    // For seq 1 this writes iCfgCode 501 with iCfgSeq 3, counter 10 and "last1"; for seq 3 it
    // writes 503 with iCfgSeq 1, counter 30 and "last3". The journal rows checked below must carry
    // these values.
    for (int seq = 1; seq <= 3; ++seq)
        repo->exec("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq, iCurrentCounter, sIncFieldLastValue) "
                   "values (:c, 100, 1, :s, :n, :v)",
                   {{"c", 500 + seq}, {"s", 4 - seq}, {"n", seq * 10}, {"v", QString("last%1").arg(seq)}});
    // The sequence row holds the last code given out, so the next job gets that value plus one.
    const qint64 firstCode = count("select sequence_id from Sequences where SEQUENCE_NAME = 'SEQ_JobCode'") + 1;
    const QString id = session();

    struct Case {
        qint64 code;
        bool accepted;
    };
    // Both limits are inclusive: 104 lies exactly at submit level 20 and passes, while 105 at
    // level 30 can still be seen but not submitted. The refusal text is the same for every reason,
    // so it does not tell the caller that a hidden template exists.
    const Case cases[] = {{100, true}, {101, false}, {102, false}, {103, false}, {104, true}, {105, false}, {106, false}};
    qint64 expected = firstCode;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const QString answer = dm->SubmitVerantixJob(id, c.code, 1);
        // The expected code moves on after an accepted job and not after a refusal. Template 104
        // must get firstCode + 1 although three refusals came before it, so a refused call may not
        // use up a number.
        if (c.accepted)
            EXPECT_EQ(answer, QString::number(expected++));
        else
            EXPECT_EQ(answer, QString(" FAIL [ %1:1 Invalid template ID and version number ]").arg(c.code));
    }
    EXPECT_EQ(count("select count(*) from Sys_Jobs_Que"), 2);

    // The queue row and one journal row per sequence, all with the new code.
    vx::SqlStatement q(*repo->db);
    q.setSql("select iMainCode, sJobType, iJobType, iPriority, sSubmitedBy, sJobAffinity, sThreadsPriority, sRunType, "
             "iLocked, sStatus, sJobsList, sProcSvr from Sys_Jobs_Que where iJobCode = :c");
    q.setValue(u"c", firstCode);
    q.exec();
    ASSERT_TRUE(q.next());
    QStringList row;
    for (int i = 0; i < 12; ++i)
        row << q.value(i).toString();
    // The submit call takes no user name, so "alice" can only come from the session. A job
    // submitted alone lists its own code in sJobsList.
    EXPECT_EQ(row, QStringList({"100", "Web Service", "0", "5", "alice", QString(32, '0'), "Normal", "Once", "0",
                                "Submitted", QString::number(firstCode), ""}));
    EXPECT_EQ(repo->dateTime("Sys_Jobs_Que", "dtNextRunAt", firstCode), EncodeDate(1800, 1, 1));
    q.setSql("select iCfgCode, iCurrentCounter, iIncFldVisable, sIncFieldLastValue, sMinIncFieldValue, "
             "sMaxIncFieldValue, sParamListValue from Sys_Cfg_Jnl where iJobCode = :c order by iCfgCode");
    // The parameter c is not set again: the new statement uses the same name and relies on
    // firstCode still being bound from the query above.
    q.exec();
    QStringList jnl;
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < 7; ++i)
            r << q.value(i).toString();
        jnl << r.join('|');
    }
    // The stored last value also becomes the minimum for the run, while the maximum and the
    // parameter values stay empty. Sequence 502 gives "502|20|1|last2|last2||".
    EXPECT_EQ(jnl, QStringList({"501|10|1|last1|last1||", "502|20|1|last2|last2||", "503|30|1|last3|last3||"}));

    // The first job for template 100 is still in the queue, so a second is refused. The number in
    // the text is 1 because the queued job of template 104 does not count.
    EXPECT_EQ(dm->SubmitVerantixJob(id, 100, 1),
              "FAIL [ 1  Job(s) already submitted with the same template ID and version number ]");
    // This call repeats the queued template as well, and the answer names the session: the session
    // is checked before the template.
    EXPECT_EQ(dm->SubmitVerantixJob("42", 100, 1), "FAIL [ Invalid Session ID ]");
}

TEST_P(WsSessions, SubmitRefusesATemplateWhoseParametersNeedValues)
{
    // Submit carries no values: a sequence or stored procedure that declares parameters would
    // fail at the job's start or run without its arguments.
    struct Case {
        qint64 code;
        const char *paramList;     // of the sequence
        const char *procedure;     // the source's before-procedure
        const char *procParams;    // its parameters
        QString refusedFor;        // the names in the refusal; empty: accepted
    };
    // Template 112 calls a procedure without parameters, so nothing is missing. Template 113 lists
    // a parameter but names no procedure to receive it, so it is accepted too.
    const Case cases[] = {
        {110, "B_LOW,B_HIGH", "", "", "B_LOW,B_HIGH"},
        {111, "", "PREPARE", "P_DAY", "P_DAY"},
        {112, "", "PREPARE", "", ""},
        {113, "", "", "P_UNUSED", ""},
    };
    const QString id = session();
    int accepted = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // Level 10 and "Ready" pass the other checks, and each case has its own code, so a refusal
        // here can only come from the parameters.
        addTemplate(c.code, 10, "Ready");
        // The type list is filled even where the name list is empty: it is the names that make a
        // template need values.
        repo->exec("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq, sParamListName, sParamListType) "
                   "values (:c, :c, 1, 1, :n, 'INTEGER,INTEGER')",
                   {{"c", c.code}, {"n", QString(c.paramList)}});
        repo->exec("insert into Imp_Src (iMainCode, iVerNum, sBeforeProc, sBeforeParamName, sBeforeParamType) "
                   "values (:c, 1, :p, :n, 'INTEGER')",
                   {{"c", c.code}, {"p", QString(c.procedure)}, {"n", QString(c.procParams)}});
        const QString answer = dm->SubmitVerantixJob(id, c.code, 1);
        const qint64 queued = count("select count(*) from Sys_Jobs_Que where iMainCode = :c", {{"c", c.code}});
        if (c.refusedFor.isEmpty()) {
            EXPECT_FALSE(answer.contains("FAIL")) << answer.toStdString();
            EXPECT_EQ(queued, 1);
            ++accepted;
        } else {
            EXPECT_EQ(answer, QString("FAIL [ Template %1:1 has parameters that need values: %2 ]")
                                  .arg(c.code)
                                  .arg(c.refusedFor));
            EXPECT_EQ(queued, 0);
        }
    }
    // Each template has one sequence, so the two accepted jobs leave two journal rows and the
    // refused ones leave none.
    EXPECT_EQ(count("select count(*) from Sys_Cfg_Jnl"), accepted);
}

TEST_P(WsSessions, SubmitFailureWritesNeitherJournalNorQueueRow)
{
    addTemplate(100, 20, "Ready");
    repo->exec("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq) values (1, 100, 1, 1)");
    const QString id = session();
    // The next job code is taken already: the queue insert fails after the journal insert.
    const qint64 next = count("select sequence_id from Sequences where SEQUENCE_NAME = 'SEQ_JobCode'") + 1;
    // The blocking job belongs to another template. Were it one of template 100's, the call would
    // stop at the duplicate check and never reach the inserts.
    repo->addJob(vxtest::Job(next, 5, {}, 999));
    const QString answer = dm->SubmitVerantixJob(id, 100, 1);
    EXPECT_TRUE(answer.startsWith("FAIL [ ")) << answer.toStdString();
    EXPECT_EQ(count("select count(*) from Sys_Cfg_Jnl"), 0);
    // The filter is needed because the blocking job itself remains in the queue.
    EXPECT_EQ(count("select count(*) from Sys_Jobs_Que where iMainCode = 100"), 0);
}

TEST_P(WsSessions, JobStatusFromTheQueueOrTheLatestJournalRun)
{
    repo->addJob(vxtest::Job(7, 5, {}, 1000, "In Progress"));
    // Run 3 is inserted before run 2, so "Completed" can only be found by the highest iJobRunSeq,
    // not by taking the row written last.
    for (auto [run, status] : {std::pair{1, "Error"}, {3, "Completed"}, {2, "Suspended"}})
        repo->exec("insert into Sys_Jobs_Jnl (iJobCode, iJobRunSeq, iMainCode, iVerNum, sJobType, sSubmitedBy, "
                   "sStatus) values (8, :r, 1000, 1, 'ETL', 'u', :s)",
                   {{"r", run}, {"s", QString(status)}});
    const QString id = session();
    EXPECT_EQ(dm->GetJobStatus(id, 7), "In Progress");
    EXPECT_EQ(dm->GetJobStatus(id, 8), "Completed");
    // Job 9 is in neither the queue nor the journal.
    EXPECT_EQ(dm->GetJobStatus(id, 9), "FAIL [ Invalid Jod ID ]");
    EXPECT_EQ(dm->GetJobStatus("nope", 7), "FAIL [ Invalid Session ID ]");
}

TEST_P(WsSessions, SessionsCountUpAndEndAfterFifteenIdleMinutes)
{
    const QString early = session();
    clock += 300.0 / 86400;
    const QString late = session();
    // The call answers with the seconds since the session was last used, counting up from 0.
    EXPECT_EQ(dm->GetSessionRemaingTime(late), "0");
    clock += 600.0 / 86400;  // early: 900 s idle, late: 600 s
    dm->TimeoutLogout();
    // At exactly 900 seconds the session survives the sweep; one second more ends it. Asking for
    // the time does not renew a session, or early would still be alive at the next sweep.
    EXPECT_EQ(dm->GetSessionRemaingTime(early), "900");
    clock += 1.0 / 86400;
    dm->TimeoutLogout();
    EXPECT_EQ(dm->GetSessionRemaingTime(early), "FAIL [ Invalid Session ID ]");
    EXPECT_EQ(dm->GetSessionRemaingTime(late), "601");
    EXPECT_EQ(dm->logout(late), "PASS [ successfully logged out ]");
    // The first logout removed the session, so its id is now as unknown as one that was never
    // given out.
    EXPECT_EQ(dm->logout(late), "FAIL [ Invalid Session ID ]");
    EXPECT_EQ(dm->sessionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, WsSessions, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

// ---- copies of Pathmere jobs (the exploration product's database: an SQLite file) ----

namespace {

// Works with two SQLite files: the repository and the Pathmere database. The pth connection
// belongs to the test, for filling and inspecting; the service gets its own connection to the same
// file from the test, since one test needs the state before that.
class WsClone : public testing::Test {
protected:
    void SetUp() override
    {
        repo = std::make_unique<vxtest::BrokerRepo>(Backend::Sqlite);
        pth = DbConnection::openSqliteFile(repo->backend.tempFile("pathmere.db"));
        // The numbers are chosen for the checks below: the job sequence stands at 50, so a copy
        // becomes 51. Source 3 has level 10, exactly the user's Pathmere view level; source 4 at
        // level 40 is above it, which closes job 8.
        for (const char *sql : {
                 "create table Pth_sequences (SEQUENCE_NAME varchar(100) primary key, sequence_id numeric(19))",
                 "create table Pth_SourceDB (ISOURCEDBCODE numeric(19), ideleted numeric(1), sRecord_Type varchar(30), "
                 "iclass_level numeric(3), icaveat_id numeric(12))",
                 "create table PTH_JOBS_QUE (IPTHJOBCODE numeric(19) primary key, ISOURCEDBCODE numeric(19), "
                 "SDESCRIPTION varchar(100), SSUBMITEDBY varchar(30), DTSUBMITED timestamp, "
                 "SPROCSVR varchar(50), SSTATUS varchar(20), IBASELINENO numeric(19), SRUNTYPE varchar(50))",
                 "create table PTH_JOBSTABLES (IPTHJOBCODE numeric(19), ITABLESCODE numeric(19), "
                 "ISOURCEDBCODE numeric(19), SNAME varchar(100))",
                 "insert into Pth_sequences values ('PTH_PthJobCode', 50)",
                 "insert into Pth_sequences values ('Pth_BaseLineNo', 9)",
                 "insert into Pth_SourceDB values (3, 0, 'DB_REG', 10, 0)",
                 "insert into Pth_SourceDB values (4, 0, 'DB_REG', 40, 0)",
                 "insert into PTH_JOBS_QUE (IPTHJOBCODE, ISOURCEDBCODE, SDESCRIPTION, SPROCSVR, SSTATUS) "
                 "values (7, 3, 'nightly', 'PSV1', 'Completed')",
                 "insert into PTH_JOBSTABLES values (7, 71, 3, 'CUSTOMERS')",
                 "insert into PTH_JOBSTABLES values (7, 72, 3, 'ORDERS')",
                 "insert into PTH_JOBS_QUE (IPTHJOBCODE, ISOURCEDBCODE, SDESCRIPTION) values (8, 4, 'secret')",
             })
            pth->exec(sql);
        dm = std::make_unique<Tdm_WebService>(TWebServiceSettings{});
        dm->setRepository(repo->backend.open());
        auto gate = std::make_unique<FakeRights>();
        gate->answers["OMNIVELA"] = Allowed(30, 20);
        gate->answers["PATHMERE"] = Allowed(10, 0);
        dm->setRightsGate(std::move(gate));
        dm->setClock([this] { return clock; });
    }
    // Returns one string per row with the columns joined by '|', and a null column as empty text.
    // The query needs an order by when more than one row is expected.
    QStringList rows(const QString &sql)
    {
        vx::SqlStatement q(*pth);
        q.setSql(sql);
        q.exec();
        QStringList out;
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i).toString();
            out << r.join('|');
        }
        return out;
    }

    std::unique_ptr<vxtest::BrokerRepo> repo;
    std::unique_ptr<DbConnection> pth;
    std::unique_ptr<Tdm_WebService> dm;
    TDateTime clock = EncodeDate(2026, 3, 2) + 0.5;
};

} // namespace

TEST_F(WsClone, CopiesAJobWithItsTablesInOneTransaction)
{
    // Drops the seven characters of "PASS [ " and the two of " ]", which leaves the session id.
    const QString id = dm->login("bob", "secret", "D").mid(7).chopped(2);
    EXPECT_EQ(dm->ClonePathmereJob(id, 7), "The Pathmere database is not registered or not connected");
    dm->setPathmere(DbConnection::openSqliteFile(repo->backend.tempFile("pathmere.db")));

    EXPECT_EQ(dm->ClonePathmereJob(id, 99), "FAIL [ Invalid Job ID ]");
    EXPECT_EQ(dm->ClonePathmereJob(id, 8), "FAIL [ Not enough privilege ]");  // source above level 10

    // Two minutes pass before the copy, so the "0" expected afterwards proves a renewal; without
    // one it would be "120".
    clock += 120.0 / 86400;
    // The two refused calls took no number from the sequence, which still stood at 50.
    EXPECT_EQ(dm->ClonePathmereJob(id, 7), "PASS [ New Job ID : 51 ]");
    EXPECT_EQ(dm->GetSessionRemaingTime(id), "0");  // a copy renews the session
    // Description, source and server come from job 7. The copy starts as "Submitted" under the
    // session's user, takes the baseline number as the sequence holds it, and names its origin in
    // the run type.
    EXPECT_EQ(rows("select IPTHJOBCODE, ISOURCEDBCODE, SDESCRIPTION, SSUBMITEDBY, SPROCSVR, SSTATUS, IBASELINENO, "
                   "SRUNTYPE from PTH_JOBS_QUE where IPTHJOBCODE = 51"),
              QStringList({"51|3|nightly|bob|PSV1|Submitted|9|WS Clone:7"}));
    EXPECT_EQ(rows("select IPTHJOBCODE, ITABLESCODE, ISOURCEDBCODE, SNAME from PTH_JOBSTABLES where IPTHJOBCODE = 51 "
                   "order by ITABLESCODE"),
              QStringList({"51|71|3|CUSTOMERS", "51|72|3|ORDERS"}));
}

TEST_F(WsClone, FailedCopyLeavesNothingBehind)
{
    // The Pathmere database refuses the queue row after the table rows went in.
    pth->exec("create trigger refuse_copy before insert on PTH_JOBS_QUE when new.SRUNTYPE like 'WS Clone:%' "
              "begin select raise(abort, 'queue refused'); end");
    // The trigger is stored in the file, so it also applies to this second connection.
    dm->setPathmere(DbConnection::openSqliteFile(repo->backend.tempFile("pathmere.db")));
    const QString id = dm->login("bob", "secret", "D").mid(7).chopped(2);
    const QString answer = dm->ClonePathmereJob(id, 7);
    // The answer is the database's message alone.
    EXPECT_TRUE(answer.contains("queue refused")) << answer.toStdString();
    EXPECT_FALSE(answer.startsWith("FAIL [")) << answer.toStdString();
    EXPECT_EQ(rows("select count(*) from PTH_JOBSTABLES where IPTHJOBCODE <> 7"), QStringList({"0"}));
    // The two rows are the jobs 7 and 8 that SetUp inserted.
    EXPECT_EQ(rows("select count(*) from PTH_JOBS_QUE"), QStringList({"2"}));
}

TEST(WsWorkerConnections, AWorkerReopensARepositoryConnectionTheServerEnded)
{
    vxtest::DbBackend backend(Backend::Postgres);
    TWebServiceSettings settings;
    settings.iDBType = backend.dbType();
    settings.sADOString = backend.connectString();
    Tdm_WebService dm(settings);
    // The process number identifies the server side of a connection, so a different number means a
    // new connection. EXPECT is used because the lambda returns a value, which an ASSERT does not
    // allow.
    const auto backendPid = [&] {
        SqlStatement q(dm.repository());
        q.setSql("select pg_backend_pid()");
        q.exec();
        EXPECT_TRUE(q.next());
        return q.value(0).toLongLong();
    };
    // This thread serves as a worker.
    ASSERT_TRUE(dm.attachWorker());
    const qint64 first = backendPid();
    // A connection of its own is needed, since ending a link from within would also lose the
    // answer.
    auto killer = backend.open(false);
    SqlStatement terminate(*killer);
    // The second argument is a time limit in milliseconds: the call waits for the process to be
    // gone, so the next query cannot still find it running.
    terminate.setSql("select pg_terminate_backend(:pid, 10000)");
    terminate.setValue(u"pid", first);
    terminate.exec();
    ASSERT_TRUE(terminate.next());
    // The call that finds the link broken fails; the worker's next call has a new connection.
    EXPECT_THROW(backendPid(), EDbError);
    ASSERT_TRUE(dm.attachWorker());
    EXPECT_NE(backendPid(), first);
    dm.detachWorker();
}
