// The processing log on SQLite and PostgreSQL client installations with the real rights
// library: run mode with the run's messages, the log mode's sorting in turn, the purge's two
// refusals and its note in the security log, and the row colours.
#include "ScheduleFixture.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/ucSecurity.h"
#include "client/jobs/ucProcessingLog.h"
#include "client/shell/ucUserRights.h"

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

class ProcessingLogTest : public ScheduleFixture {
protected:
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        addTemplate(1, 1, "Load customers", "Ready");
    }
    void TearDown() override
    {
        // The log was built on the fixture's data module, state and security object, so it has to
        // go before the base class takes those down.
        log.reset();
        ScheduleFixture::TearDown();
    }
    // Everything is written on one fixed day and differs by time alone. The tests rely on this for
    // the newest-first order and for matching an activity to a message of the same time.
    void activity(int job, int seq, const QString &user, const QString &action, const QTime &at, int mainCode = 1)
    {
        SqlStatement q(*dm->dbMain);
        q.setSql("insert into Sys_Imp_Log (iMainCode, iVerNum, iJobCode, iJobRunSeq, sUser, dtDateTime, sProcSvr, "
                 "sActivity) values (:m, 1, :j, :s, :u, :d, 'SRV', :a)");
        q.setValue(u"m", mainCode);
        q.setValue(u"j", job);
        q.setValue(u"s", seq);
        q.setValue(u"u", user);
        q.setWallClock(u"d", WallClock{QDate(2026, 3, 1), at});
        q.setValue(u"a", action);
        q.exec();
    }
    void message(int job, int seq, const QTime &at, const QString &text)
    {
        SqlStatement q(*dm->dbMain);
        q.setSql("insert into Sys_Log (dtDateTime, iJobCode, iJobRunSeq, sUser, sProcSvr, sMsgType, sMsg) "
                 "values (:d, :j, :s, 'SVC', 'SRV', 'I', :m)");
        q.setWallClock(u"d", WallClock{QDate(2026, 3, 1), at});
        q.setValue(u"j", job);
        q.setValue(u"s", seq);
        q.setValue(u"m", text);
        q.exec();
    }
    // Without a job the log opens in log mode over all jobs. For a run, SetRun has to come before
    // Open. Each call replaces the previous log, so references taken from an earlier one must not
    // be used afterwards.
    TProcessingLog &open(qint64 job = 0, qint64 seq = 0)
    {
        log = std::make_unique<TProcessingLog>(*dm, state, *security);
        if (job)
            log->SetRun(job, seq);
        log->Open();
        return *log;
    }
    // Gives the order of the rows as the user would see them, then returns to the first row;
    // checks made right after it, such as the template name, read that row.
    QStringList users()
    {
        QStringList out;
        TQueryDataSet &ds = log->Activity();
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.Text("sUser");
        ds.First();
        return out;
    }
    // The notes are kept in the security database, not in the one holding the job tables, so a
    // connection of its own is opened for them.
    QStringList securityNotes()
    {
        auto sec = inst.sec.open();
        SqlStatement q(*sec);
        q.setSql("select action, note from sec_log where note like 'Purge Job%'");
        q.exec();
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + ": " + q.value(1).toString();
        return out;
    }
    std::unique_ptr<TProcessingLog> log;
};

} // namespace

// The rows of run 2 and of job 6 are there to be left out: run mode must filter by job and by run
// sequence, and the messages likewise.
TEST_P(ProcessingLogTest, RunModeListsTheRunWithItsMessages)
{
    activity(5, 1, "A", "Started", QTime(8, 0));
    activity(5, 1, "B", "Completed", QTime(8, 5));
    activity(5, 2, "C", "Started", QTime(9, 0));
    activity(6, 1, "D", "Started", QTime(7, 0), 99);  // a template that no longer exists
    message(5, 1, QTime(8, 0), "first");
    message(5, 1, QTime(8, 3), "last");
    open(5, 1);
    EXPECT_EQ(users(), (QStringList{"B", "A"}));
    EXPECT_EQ(log->Activity().Text("sName"), "Load customers");
    EXPECT_EQ(log->LastMessage(), "last");
    EXPECT_TRUE(log->HasMessages());
    EXPECT_FALSE(log->SortBy("sUser")) << "run mode does not sort";
    EXPECT_EQ(users(), (QStringList{"B", "A"}));

    // Following the activity row: a time with a message, a time without one.
    log->Activity().MoveTo(1);
    log->FollowActivity();
    // Row 1 is user A at 8:00, the same time as the message "first".
    EXPECT_EQ(log->Messages().Text("sMsg"), "first");
    // Row 0 is user B at 8:05. The messages are from 8:00 and 8:03, and a near one is not taken
    // instead: the message list ends up past its last row.
    log->Activity().MoveTo(0);
    log->FollowActivity();
    EXPECT_TRUE(log->Messages().Eof());

    open(5, 2);
    EXPECT_FALSE(log->HasMessages());
    EXPECT_TRUE(log->LastMessage().isEmpty());

    // Log mode lists all four rows, newest first: 9:00, 8:05, 8:00 and 7:00.
    open();
    EXPECT_EQ(users(), (QStringList{"C", "B", "A", "D"}));
    log->Activity().MoveTo(3);
    EXPECT_TRUE(log->Activity().Text("sName").isEmpty()) << "left join keeps a row without template";
}

TEST_P(ProcessingLogTest, SortsAscendingDescendingAscendingAcrossColumns)
{
    activity(1, 1, "B", "Started", QTime(8, 0));
    activity(2, 1, "A", "Started", QTime(8, 1));
    activity(3, 1, "C", "Started", QTime(8, 2));
    open();
    EXPECT_EQ(users(), (QStringList{"C", "A", "B"}));
    struct Click {
        const char *field;
        QStringList expected;
        const char *order;
    };
    // The direction alternates from click to click for the whole list, not for each column. The
    // fourth click is the first on iJobCode, yet it sorts descending because the click before it
    // was ascending: jobs 3, 2, 1, which are users C, A, B.
    const Click clicks[] = {{"sUser", {"A", "B", "C"}, "ASC"},
                            {"sUser", {"C", "B", "A"}, "DESC"},
                            {"sUser", {"A", "B", "C"}, "ASC"},
                            {"iJobCode", {"C", "A", "B"}, "DESC"}};
    for (const Click &c : clicks) {
        ASSERT_TRUE(log->SortBy(c.field));
        EXPECT_EQ(users(), c.expected) << c.field;
        EXPECT_EQ(log->sPreOrder, c.order);
    }
}

TEST_P(ProcessingLogTest, PurgeRefusalsAndTheCountShown)
{
    for (int i = 0; i < 3; ++i)
        activity(i + 1, 1, "U", "Started", QTime(8, i));
    message(1, 1, QTime(8, 0), "kept");
    // Kept so that the full set of rights is back in place before the purge that is meant to
    // succeed.
    const auto rights = state.ASecFunctions;
    open();
    struct Refusal {
        bool right;
        bool edit;
        QString message;
    };
    // The first case lacks the right and gets the security library's message. The second has the
    // right but an edit is open, so it gets the data module's message.
    const Refusal refusals[] = {{false, false, security->get_message(3)}, {true, true, dm->Get_Message(70)}};
    for (const Refusal &r : refusals) {
        state.ASecFunctions[frPurgeJobLog] = r.right;
        dm->bEditTransaction = r.edit;
        // Comparing the number of prompts shows that a refusal gives exactly one message and does
        // not go on to ask for confirmation.
        const size_t before = prompter.shown().size();
        EXPECT_FALSE(log->Purge());
        ASSERT_EQ(prompter.shown().size(), before + 1);
        EXPECT_EQ(prompter.shown().back().text, r.message);
        EXPECT_EQ(count("select count(*) from Sys_Imp_Log"), 3);
    }
    dm->bEditTransaction = false;
    state.ASecFunctions = rights;
    state.ASecFunctions[frPurgeJobLog] = true;
    // Answering No counts as not purged: Purge returns false and the three rows stay.
    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(log->Purge());
    EXPECT_EQ(count("select count(*) from Sys_Imp_Log"), 3);

    // A row written after the list was read is purged too, but the note gives what was shown.
    activity(9, 1, "Late", "Started", QTime(9, 0));
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(log->Purge());
    EXPECT_EQ(count("select count(*) from Sys_Imp_Log"), 0);
    // The purge empties the activity table only; the run message in Sys_Log stays.
    EXPECT_EQ(count("select count(*) from Sys_Log"), 1);
    EXPECT_FALSE(log->HasActivity());
    // Four rows were deleted, but the note says 3, the number in the list when the user confirmed.
    EXPECT_EQ(securityNotes(), QStringList{"Purge: Purge Job Log, Record Count: 3"});
}

TEST(ProcessingLogColours, ByActivityAndSelection)
{
    // Error keeps its red in a highlighted row, whereas Disable loses its dark red there and turns
    // black. Activities without a colour of their own, such as Started, are black.
    struct Case {
        const char *activity;
        bool highlighted;
        const char *colour;
    };
    const Case cases[] = {{"Error", false, "#FF2D2D"},  {"Error", true, "#FF2D2D"},  {"Enable", false, "#800000"},
                          {"Disable", false, "#800000"}, {"Disable", true, "#000000"}, {"Started", false, "#000000"}};
    for (const Case &c : cases)
        EXPECT_EQ(TProcessingLog::ActivityTextColour(c.activity, c.highlighted), c.colour) << c.activity;
    // When both arguments are true the first one decides the colour; the second shows only when
    // the first is false, and with neither the row is white.
    EXPECT_EQ(TProcessingLog::ActivityBackground(true, true), "#D2E9FF");
    EXPECT_EQ(TProcessingLog::ActivityBackground(false, true), "#DDEDFF");
    EXPECT_EQ(TProcessingLog::ActivityBackground(false, false), "#FFFFFF");
}

INSTANTIATE_TEST_SUITE_P(Backends, ProcessingLogTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
