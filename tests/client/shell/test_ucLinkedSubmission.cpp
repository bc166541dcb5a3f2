// Linked submission on SQLite and PostgreSQL: the chain's job list and the parallel-wait rows as
// the processing server's own wait query reads them, written once however often editors close,
// and the next-template road with test editors (an open editor of the template closed first, an
// unlisted editor opened in view mode; a template no longer listed opens none).
#include "ServerTestRepo.h"
#include "TemplateCommandsFixture.h"

#include "client/shell/ucLinkedSubmission.h"
#include "platform/vxError.h"
#include "setup/ucSetupFields.h"

#include <QEventLoop>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// The wait form's road without the form: the work on a worker with its own connection.
void RunOnWorker(const DbConnection &base, TWaitWork work)
{
    // Finished is connected before Start, so a quick finish is not missed. The loop is entered
    // only while the worker still runs, because a quit that comes before exec has no effect and
    // exec would then wait for a signal already spent.
    TWaitWorker worker;
    QEventLoop loop;
    QObject::connect(&worker, &TWaitWorker::Finished, &loop, &QEventLoop::quit);
    worker.Start(&base, std::move(work));
    if (worker.Running())
        loop.exec();
    // The worker's exception is thrown again on the calling thread, so the chain meets a failed
    // work just as if it had run the work directly.
    if (std::exception_ptr error = worker.TakeError())
        std::rethrow_exception(error);
}

// The chain holds state, the data module and the editors by reference. A test therefore plays an
// editor's part by writing to state and then calls EditorClosed or the timer's handler.
class LinkedSubmissionTest : public TemplateCommandsFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the chain built below takes the data module, editors
        // and flows it makes.
        TemplateCommandsFixture::SetUp();
        TChainView view;
        view.freezeTemplateList = [this](bool frozen) { freezes << frozen; };
        view.selectRootFolder = [this] { ++rootSelections; };
        view.closeEditor = [this](QObject *editor) {
            closed << editor;
            editors->Remove(editor);
        };
        chain = std::make_unique<TLinkedSubmission>(
            state, *dm, *editors, *flows, [this](TWaitWork work) { RunOnWorker(*dm->dbMain, std::move(work)); }, view);
    }

    // The row is queued without a sJobsList, so until the chain is written jobLists() shows it
    // with nothing after the equals sign, such as "1200=".
    void queue(int job)
    {
        exec(QString("insert into Sys_Jobs_Que (iJobCode, iMainCode, iVerNum, sJobType, sSubmitedBy, sStatus, iLocked, "
                     "iJobType, iCallerJobCode) values (%1, 1, 1, 'Immediate', 'ADMIN', 'Submitted', 0, 0, 0)")
                 .arg(job));
    }
    QStringList jobLists()
    {
        QStringList out;
        TRowSet rows = row("select iJobCode, sJobsList from Sys_Jobs_Que order by iJobCode");
        for (rows.First(); !rows.Eof(); rows.Next())
            out << QString::number(rows.Integer("iJobCode")) + "=" + rows.Text("sJobsList");
        return out;
    }
    // Each row reads main job, invoked job, parallel job, wait flag, longest wait.
    // "600,600,601,1,45" is job 600 waiting for 601 for at most 45.
    QStringList waitRows()
    {
        QStringList out;
        TRowSet rows = row("select * from Sys_Jobs_Que_Prl order by iPrlJobCode");
        for (rows.First(); !rows.Eof(); rows.Next())
            out << QString("%1,%2,%3,%4,%5")
                       .arg(rows.Integer("iMainJobCode"))
                       .arg(rows.Integer("iInvokedJobCode"))
                       .arg(rows.Integer("iPrlJobCode"))
                       .arg(rows.Integer("iWaitforPrlJobs"))
                       .arg(rows.Integer("iMaxWaittime"));
        return out;
    }

    // Calls in order: true freezes the template list, false releases it.
    QList<bool> freezes;
    int rootSelections = 0;
    QList<QObject *> closed;
    // Declared last and so destroyed first, while the records its callbacks write to still exist.
    std::unique_ptr<TLinkedSubmission> chain;
};

} // namespace

// Each serial job gets the whole chain joined with ">". Wait rows need parallel jobs, the wait
// flag and a next template together; the last two cases each lack one of these.
TEST_P(LinkedSubmissionTest, WritesTheJobListAndTheWaitRowsOnce)
{
    struct Case {
        const char *name;
        QString jobs, parallel;
        bool wait, hasNext;
        QStringList lists, waits;
    };
    const Case cases[] = {
        {"serial chain", "501,502,503", "", false, true, {"501=501>502>503", "502=501>502>503", "503=501>502>503"}, {}},
        {"waits for two parallel jobs",
         "600,603",
         "601,602",
         true,
         true,
         {"600=600>603", "603=600>603"},
         {"600,600,601,1,45", "600,600,602,1,45"}},
        {"no next template: no wait rows", "700", "701", true, false, {"700=700"}, {}},
        {"not ticked: no wait rows", "800", "801", false, true, {"800=800"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from Sys_Jobs_Que");
        exec("delete from Sys_Jobs_Que_Prl");
        // Skipping empty parts matters for the serial chain: "501,502,503," would otherwise queue
        // a job with code 0.
        for (const QString &job : (c.jobs + "," + c.parallel).split(',', Qt::SkipEmptyParts))
            queue(job.toInt());
        state.sJobsList = c.jobs;
        state.sParellelJobList = c.parallel;
        state.bWaitForParellelJobs = c.wait;
        state.bHasNextJob = c.hasNext;
        state.iMainJobCode = c.jobs.section(',', 0, 0).toDouble();
        state.iMaxWaitTimeForNextJob = 45;
        // With no next template the close writes the chain at once; a code here would start the
        // timer instead.
        state.iNextMainCode = 0;

        chain->EditorClosed(false, false);
        QStringList lists = jobLists();
        // Jobs 601 and 602 are queued too but belong to no chain list, so they read "601=" and
        // "602=" and are dropped before comparing.
        lists.removeIf([](const QString &l) { return l.endsWith('='); });  // the parallel jobs' rows
        EXPECT_EQ(lists, c.lists);
        EXPECT_EQ(waitRows(), c.waits);
        // Both lists are emptied after the write, which leaves the second close below nothing to
        // write.
        EXPECT_TRUE(state.sJobsList.isEmpty() && state.sParellelJobList.isEmpty());

        // A second editor closing writes nothing again.
        exec("update Sys_Jobs_Que set sJobsList = 'kept'");
        chain->EditorClosed(false, false);
        EXPECT_EQ(waitRows(), c.waits);
        // Every row was marked 'kept' before the second close, so a rewritten list would be
        // counted here.
        EXPECT_EQ(row("select count(*) as n from Sys_Jobs_Que where sJobsList <> 'kept'").Integer("n"), 0);
    }
}

TEST_P(LinkedSubmissionTest, TheServersWaitQueryFindsTheWaitRows)
{
    for (int job : {900, 901, 902})
        queue(job);
    state.sJobsList = "900";
    state.sParellelJobList = "901,902";
    state.bWaitForParellelJobs = state.bHasNextJob = true;
    state.iMainJobCode = 900;
    state.iMaxWaitTimeForNextJob = 0;  // no time left: the server stops waiting at once
    // Called directly, without an editor closing, as only the stored wait rows matter here.
    chain->UpdateJobsList();

    vx::server::Tdm_Main server(inst.repo.fields().iDBType, vx::setup::ConnectStringFor(inst.repo.fields()));
    vxtest::JobRun run(server, 900);
    // The result reads opposite to the name: false means the job must still wait, true that it may
    // go on.
    EXPECT_FALSE(run.app.CheckIFHastoWait(900));  // armed: it has to wait for 901 and 902
    EXPECT_TRUE(run.app.CheckIFHastoWait(901));   // a parallel job itself waits for nothing
    // Both parallel jobs have to be cleared before job 900 is let through.
    run.app.UpdateJobHastoWaitToZero(901);
    run.app.UpdateJobHastoWaitToZero(902);
    EXPECT_TRUE(run.app.CheckIFHastoWait(900));
}

TEST_P(LinkedSubmissionTest, NextTemplateRoadClosesItsOpenEditorAndOpensAnUnlistedOne)
{
    addTemplate(20, 1, "next");
    addTemplate(21, 1, "other");
    list->Refresh();
    state.Open_type = mytEdit;
    // Two editors are open, one on the next template and one on another, to show that only the
    // first is closed.
    QObject *sameTemplate = editors->Open(true, false, 20, 1, 0);
    QObject *otherTemplate = editors->Open(true, false, 21, 1, 0);

    // The editor closes with a next template named: the timer will run the road.
    queue(1000);
    state.sJobsList = "1000";
    state.iNextMainCode = 20;
    state.iNextVersion = 1;
    state.bSubmit = true;
    chain->EditorClosed(false, false);
    EXPECT_TRUE(chain->SubmitNextTimer.isActive());
    EXPECT_EQ(chain->SubmitNextTimer.interval(), 200);
    EXPECT_EQ(state.sJobsList, "1000");  // the chain is written when its last editor closes
    // The timer is stopped and its handler called by hand, so the road runs exactly once and
    // without waiting.
    chain->SubmitNextTimer.stop();

    chain->SubmitNextTimerTimer();
    EXPECT_TRUE(state.bFound);
    EXPECT_EQ(rootSelections, 1);
    EXPECT_EQ(closed, QList<QObject *>({sameTemplate}));
    EXPECT_EQ(state.lstList, QList<QObject *>({otherTemplate}));
    // Two editors opened above plus the one the road opens. The assertion stops the test before
    // the last one is used if none was made.
    ASSERT_EQ(made.size(), 3u);
    TestEditor *next = made.back().get();
    // The new editor is in view mode although Open_type was set to edit.
    EXPECT_EQ(next->openType(), mytView);
    EXPECT_EQ(next->iMainCode(), 20);
    EXPECT_TRUE(next->submitNext);
    EXPECT_EQ(next->shows, 1);
    EXPECT_TRUE(state.bSubmitNext);
    EXPECT_FALSE(state.bSubmit);
    EXPECT_EQ(freezes, QList<bool>({true}));
    EXPECT_EQ(dm->qry_Imp_Main->Number("iMainCode"), 20);

    // The next editor has submitted its job and closes: the whole chain is written, the list
    // released.
    queue(1001);
    // The test does what the second editor would: it adds its job to the chain and names no
    // further template, so this close is the last.
    state.sJobsList = "1000,1001";
    state.iNextMainCode = 0;
    chain->EditorClosed(false, true);
    EXPECT_EQ(jobLists(), QStringList({"1000=1000>1001", "1001=1000>1001"}));
    EXPECT_EQ(freezes, QList<bool>({true, false}));
    EXPECT_FALSE(state.bSubmitNext);
}

TEST_P(LinkedSubmissionTest, ANextTemplateNoLongerListedOpensNoEditorAndEndsTheChain)
{
    addTemplate(30, 1, "gone");
    // Marking the template deleted takes it out of the list while the chain still names it.
    exec("update Imp_Main set iDeleted = 1 where iMainCode = 30");
    queue(1100);
    state.sJobsList = "1100";
    state.iNextMainCode = 30;
    state.iNextVersion = 1;
    chain->SubmitNextTimerTimer();
    EXPECT_FALSE(state.bFound);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(freezes, QList<bool>({true, false}));
    EXPECT_FALSE(state.bSubmitNext);
    // No editor will close to end this chain, so the handler itself clears the next code, writes
    // the list and releases the freeze.
    EXPECT_EQ(state.iNextMainCode, 0);
    EXPECT_EQ(jobLists(), QStringList({"1100=1100"}));
}

TEST_P(LinkedSubmissionTest, AWaitFormAlreadyShowingStillFindsTheNextTemplate)
{
    addTemplate(40, 1, "next");
    list->Refresh();
    // The wait form runs nothing while it shows already.
    TLinkedSubmission busy(state, *dm, *editors, *flows, [](TWaitWork) {});
    state.iNextMainCode = 40;
    state.iNextVersion = 1;
    busy.SubmitNextTimerTimer();
    // The runner dropped its work, so the template has to be found without anything that work
    // would have done.
    EXPECT_TRUE(state.bFound);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.back()->iMainCode(), 40);
    EXPECT_EQ(dm->qry_Imp_Main->Number("iMainCode"), 40);
}

// In both cases the error ends in one message box instead of leaving the timer's handler, and the
// freeze is undone. Only the second case still gets its job list written.
TEST_P(LinkedSubmissionTest, AFailedNextTemplateRoadIsShownAndReleasesTheList)
{
    struct Case {
        const char *name;
        bool readFails;      // else an open editor of the next template fails to close
        QStringList lists;   // the chain's rows afterwards
    };
    const Case cases[] = {
        {"the rows cannot be read", true, {"1200="}},
        {"an open editor does not close", false, {"1200=1200"}},
    };
    addTemplate(41, 1, "next");
    list->Refresh();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from Sys_Jobs_Que");
        freezes.clear();
        // The prompter keeps its boxes from one case to the next, so the new box is counted from
        // here.
        const size_t boxes = prompter.shown().size();
        TChainView view;
        view.freezeTemplateList = [this](bool frozen) { freezes << frozen; };
        view.closeEditor = [](QObject *) { throw EVxError("The editor did not close"); };
        TLinkedSubmission failing(state, *dm, *editors, *flows, [&](TWaitWork work) {
            if (c.readFails)
                throw EVxError("The database connection is closed");
            RunOnWorker(*dm->dbMain, std::move(work));
        }, view);
        state.Open_type = mytEdit;
        editors->Open(true, false, 41, 1, 0);
        // Counted after opening the editor that refuses to close, so any increase would be the
        // next template's editor.
        const size_t editorsMade = made.size();
        queue(1200);
        state.sJobsList = "1200";
        state.iNextMainCode = 41;
        state.iNextVersion = 1;
        failing.EditorClosed(false, false);
        // The road runs from the timer, through the event loop.
        QEventLoop loop;
        // The queued quit is handled only after the timeout's direct slots have returned, so the
        // road is finished when the loop ends.
        QObject::connect(&failing.SubmitNextTimer, &QTimer::timeout, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
        ASSERT_EQ(prompter.shown().size(), boxes + 1);
        EXPECT_EQ(prompter.shown().back().text,
                  c.readFails ? "The database connection is closed" : "The editor did not close");
        EXPECT_EQ(freezes, QList<bool>({true, false}));
        EXPECT_FALSE(state.bSubmitNext);
        EXPECT_EQ(made.size(), editorsMade);  // no next editor
        EXPECT_EQ(jobLists(), c.lists);
    }
}

TEST_P(LinkedSubmissionTest, AFailedJobListWriteStillReleasesTheList)
{
    state.bSubmitNext = true;
    state.bSubmit = true;
    // "x" is no job number, which makes the write throw.
    state.sJobsList = "1300,x";
    EXPECT_THROW(chain->EditorClosed(false, true), EVxError);
    // Nothing was frozen in this test, so the single false is the release made while the exception
    // passes. Unlike on the timer's road, the exception reaches the caller.
    EXPECT_EQ(freezes, QList<bool>({false}));
    EXPECT_FALSE(state.bSubmitNext);
    EXPECT_FALSE(state.bSubmit);
}

INSTANTIATE_TEST_SUITE_P(Backends, LinkedSubmissionTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
