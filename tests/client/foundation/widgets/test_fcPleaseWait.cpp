// The wait form off screen: work behind it moves bar and clock, a request while it shows runs
// nothing, errors of the work reach the caller once the form has closed (and, uncaught, the
// client's top-level handler), a query opens behind it or shows the database's message, and the
// display-only mode.
#include "WidgetTestSupport.h"
#include <DbTestBackends.h>
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/MyProgressBar.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "common/vxDbConnection.h"
#include "platform/vxError.h"

#include <QLabel>
#include <atomic>
#include <set>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <ScriptedPrompter.h>
#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;

namespace {

// Counts the showings of a window.
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// Records, with every message box, where the wait form's bar stood when the box came.
class BarRecordingPrompter : public vxtest::ScriptedPrompter {
public:
    explicit BarRecordingPrompter(Tfc_PleaseWait &form) : form_(form) {}
    std::vector<int> barAtBox;

protected:
    TMessageBoxClose showMessageBox(const TMessageBoxRequest &request) override
    {
        barAtBox.push_back(form_.LoadingProgBar->state().Position);
        return ScriptedPrompter::showMessageBox(request);
    }

private:
    Tfc_PleaseWait &form_;
};

class WaitForm : public testing::Test {
protected:
    WaitForm() : form(CreatePleaseWait()) { form.installEventFilter(&shows); }
    ~WaitForm() override { form.removeEventFilter(&shows); }
    // What a work sees of the form, from a step on the main thread.
    struct Seen {
        int bar = 0;
        QString clock;
        bool visible = false, modal = false;
    };
    Seen look(TWaitWorkContext &context)
    {
        Seen s;
        context.OnMainThread([&] {
            s = {form.LoadingProgBar->state().Position, form.lbTime->text(), form.isVisible(), form.isModal()};
        });
        return s;
    }
    Tfc_PleaseWait &form;
    QWidget caller;
    ShowCounter shows;
};

} // namespace

TEST_F(WaitForm, WorkMovesBarAndClockAndTheFormClosesAfterIt)
{
    EXPECT_EQ(form.size(), QSize(180, 50));
    std::set<int> bars;
    Seen moved;
    form.CallBack(&caller, [&](TWaitWorkContext &context) {
        // Half a second of work; then the work looks on until the bar has taken several
        // positions and the clock (which counts whole seconds) has moved.
        QThread::msleep(500);
        for (int i = 0; i < 1200; ++i) {
            moved = look(context);
            bars.insert(moved.bar);
            if (bars.size() >= 3 && moved.clock != "00:00:00")
                break;
            QThread::msleep(25);
        }
        context.OnMainThread([&] { vxtest::SaveGrab(&form, "wait_form"); });
    });
    EXPECT_GE(bars.size(), 3u);
    EXPECT_NE(moved.clock, "00:00:00");
    EXPECT_TRUE(moved.visible);
    EXPECT_TRUE(moved.modal);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.lbTime->text(), "00:00:00");
    EXPECT_EQ(form.LoadingProgBar->state().Position, 0);
}

TEST_F(WaitForm, EveryFormOfCallBackShowsAndClosesTheForm)
{
    const struct {
        const char *name;
        std::function<void(Tfc_PleaseWait &, QWidget *, TWaitWork)> call;
    } calls[] = {
        {"CallBack", [](Tfc_PleaseWait &f, QWidget *c, TWaitWork w) { f.CallBack(c, std::move(w)); }},
        {"queue", [](Tfc_PleaseWait &f, QWidget *c, TWaitWork w) { f.CallBackWithParams(c, std::move(w), true, false); }},
        {"sync", [](Tfc_PleaseWait &f, QWidget *c, TWaitWork w) { f.CallBackWithParams(c, std::move(w), false, true); }},
        {"both", [](Tfc_PleaseWait &f, QWidget *c, TWaitWork w) { f.CallBackWithParams(c, std::move(w), true, true); }},
    };
    for (const auto &c : calls) {
        shows.shows = 0;
        bool ran = false;
        // Work that ends at once still shows the form briefly.
        c.call(form, &caller, [&](TWaitWorkContext &) { ran = true; });
        EXPECT_TRUE(ran) << c.name;
        EXPECT_EQ(shows.shows, 1) << c.name;
        EXPECT_FALSE(form.isVisible()) << c.name;
        EXPECT_EQ(form.lbTime->text(), "00:00:00") << c.name;
        EXPECT_EQ(caller.cursor().shape(), Qt::ArrowCursor) << c.name;
    }
}

TEST_F(WaitForm, ARequestWhileShowingRunsNothing)
{
    bool innerFromStep = false, innerFromWorker = false, outer = false;
    form.CallBack(&caller, [&](TWaitWorkContext &context) {
        context.OnMainThread([&] { EXPECT_EQ(caller.cursor().shape(), Qt::WaitCursor); });
        context.OnMainThread([&] { form.CallBack(&caller, [&](TWaitWorkContext &) { innerFromStep = true; }); });
        form.CallBack(&caller, [&](TWaitWorkContext &) { innerFromWorker = true; });
        outer = look(context).visible;
    });
    EXPECT_TRUE(outer);
    EXPECT_FALSE(innerFromStep);
    EXPECT_FALSE(innerFromWorker);
    EXPECT_EQ(shows.shows, 1);
}

TEST_F(WaitForm, AnErrorOfTheWorkReachesTheCallerAfterTheFormClosed)
{
    const struct {
        const char *name;
        TWaitWork work;
    } failing[] = {
        {"worker", [](TWaitWorkContext &) { throw EVxError("Cannot copy the version"); }},
        {"main-thread step",
         [](TWaitWorkContext &c) { c.OnMainThread([] { throw EVxError("Cannot copy the version"); }); }},
    };
    for (const auto &c : failing) {
        bool caught = false;
        try {
            form.CallBack(&caller, c.work);
        } catch (const EVxError &e) {
            caught = true;
            EXPECT_EQ(e.message(), "Cannot copy the version") << c.name;
            EXPECT_FALSE(form.isVisible()) << c.name;
            EXPECT_EQ(form.lbTime->text(), "00:00:00") << c.name;
        }
        EXPECT_TRUE(caught) << c.name;
    }
    // The form serves the next caller.
    bool ran = false;
    form.CallBack(&caller, [&](TWaitWorkContext &) { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(WaitForm, CallBackReturnsOnlyOnceTheWorkHasEnded)
{
    // A quit asked for while the work runs (as a lost connection does) ends every event loop,
    // the form's too; the work still has its steps served and ends, and its error still
    // reaches the caller, before CallBack returns.
    std::atomic<bool> ended{false};
    bool endedAtReturn = false, caught = false;
    try {
        form.CallBack(&caller, [&](TWaitWorkContext &context) {
            context.OnMainThread([] { QCoreApplication::exit(0); });
            context.OnMainThread([] {});
            ended = true;
            throw EVxError("Cannot import the template");
        });
    } catch (const EVxError &e) {
        caught = e.message() == "Cannot import the template";
    }
    endedAtReturn = ended;
    // Let a work left running end, then clear the quit so that later loops run again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.load() && !form.isVisible(); }, 30000));
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_TRUE(endedAtReturn);
    EXPECT_TRUE(caught);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(caller.cursor().shape(), Qt::ArrowCursor);
    // The form serves the next caller.
    bool ran = false;
    form.CallBack(&caller, [&](TWaitWorkContext &) { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(WaitForm, AnUncaughtErrorReachesTheTopLevelHandler)
{
    vxtest::ScriptedPrompter prompter;
    prompter.closeNextMessage(TMessageBoxClose::Button);
    bool afterCall = false;
    // A button's command that does not catch what the work raised.
    QTimer::singleShot(0, &caller, [&] {
        form.CallBack(&caller, [](TWaitWorkContext &) { throw EVxError("The export failed"); });
        afterCall = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.shown().empty(); }, 30000));
    EXPECT_EQ(prompter.shown().front().text, "The export failed");
    EXPECT_EQ(prompter.shown().front().image, TBoxImage::Error);
    EXPECT_FALSE(afterCall);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(WaitForm, AQueryOpensBehindTheFormOrShowsTheDatabasesMessage)
{
    vxtest::TempDir dir;
    auto db = DbConnection::openSqliteFile(dir.file("rows.db"));
    db->exec("create table people (code integer, name varchar(20))");
    db->exec("insert into people values (1, 'Ada'), (2, 'Grace'), (3, 'Edsger')");
    db->exec("create table jet (x integer)");
    db->exec("create trigger jet_fails before insert on jet begin "
             "select raise(abort, 'The Microsoft Jet database engine cannot find the input table'); end");

    TQueryDataSet good(*db);
    good.SetSQL("select code, name from people where code >= :from order by code");
    good.SetParam("from", 2);
    {
        vxtest::ScriptedPrompter prompter;
        EXPECT_TRUE(form.CallBackQuery(good, &caller));
        EXPECT_TRUE(prompter.shown().empty());
    }
    ASSERT_EQ(good.State(), TDataSetState::Browse);
    ASSERT_EQ(good.TotalRecordCount(), 2);
    EXPECT_EQ(good.RecNo(), 0);
    EXPECT_EQ(good.Text("name"), "Grace");
    EXPECT_EQ(good.FieldDef(0).Name, "code");
    EXPECT_EQ(shows.shows, 1);

    const struct {
        const char *sql;
        const char *message;
    } bad[] = {
        {"select * from no_such_table", "no such table: no_such_table"},
        {"insert into jet values (1)", "The database engine cannot find the input table"},
    };
    for (const auto &c : bad) {
        BarRecordingPrompter prompter(form);
        prompter.closeNextMessage(TMessageBoxClose::Button);
        TQueryDataSet query(*db);
        query.SetSQL(c.sql);
        EXPECT_FALSE(form.CallBackQuery(query, &caller)) << c.sql;
        ASSERT_EQ(prompter.shown().size(), 1u) << c.sql;
        EXPECT_TRUE(prompter.shown()[0].text.contains(c.message)) << prompter.shown()[0].text.toStdString();
        EXPECT_FALSE(prompter.shown()[0].text.contains("Jet")) << c.sql;
        EXPECT_EQ(prompter.barAtBox, std::vector<int>{100}) << c.sql;
        EXPECT_FALSE(form.isVisible()) << c.sql;
        EXPECT_EQ(query.State(), TDataSetState::Inactive) << c.sql;
    }
}

TEST_F(WaitForm, AQueryThatFailsToReopenIsLeftClosed)
{
    // The query is closed and opened again: when the opening fails, the rows it showed before
    // are gone, not shown as if they were its answer.
    vxtest::TempDir dir;
    auto db = DbConnection::openSqliteFile(dir.file("rows.db"));
    db->exec("create table people (code integer, name varchar(20))");
    db->exec("insert into people values (1, 'Ada'), (2, 'Grace')");
    TQueryDataSet query(*db);
    query.SetSQL("select code, name from people order by code");
    ASSERT_TRUE(form.CallBackQuery(query, &caller));
    ASSERT_EQ(query.TotalRecordCount(), 2);

    db->exec("drop table people");
    vxtest::ScriptedPrompter prompter;
    prompter.closeNextMessage(TMessageBoxClose::Button);
    EXPECT_FALSE(form.CallBackQuery(query, &caller));
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_TRUE(prompter.shown()[0].text.contains("no such table")) << prompter.shown()[0].text.toStdString();
    EXPECT_EQ(query.State(), TDataSetState::Inactive);
    EXPECT_EQ(query.RecordCount(), 0);
}

TEST_F(WaitForm, AQueryInsideAnOpenTransactionSeesItsRows)
{
    // Rows the caller's connection has written and not yet committed are part of the answer, as
    // they are when the query opens without the form; a query that fails there leaves the
    // transaction usable (PostgreSQL spoils a transaction at its first failed statement).
    for (vxtest::Backend kind : {vxtest::Backend::Sqlite, vxtest::Backend::Postgres}) {
        const char *name = kind == vxtest::Backend::Sqlite ? "SQLite" : "PostgreSQL";
        vxtest::DbBackend backend(kind);
        auto db = backend.open();
        db->exec("create table people (code integer, name varchar(20))");
        db->exec("insert into people values (1, 'Ada')");
        db->beginTransaction();
        db->exec("insert into people values (2, 'Grace')");
        TQueryDataSet query(*db);
        query.SetSQL("select code, name from people order by code");
        EXPECT_TRUE(form.CallBackQuery(query, &caller)) << name;
        EXPECT_EQ(query.TotalRecordCount(), 2) << name;

        vxtest::ScriptedPrompter prompter;
        prompter.closeNextMessage(TMessageBoxClose::Button);
        TQueryDataSet bad(*db);
        bad.SetSQL("select * from no_such_table");
        EXPECT_FALSE(form.CallBackQuery(bad, &caller)) << name;
        EXPECT_EQ(prompter.shown().size(), 1u) << name;
        db->exec("insert into people values (3, 'Edsger')");
        db->commit();
        EXPECT_TRUE(form.CallBackQuery(query, &caller)) << name;
        EXPECT_EQ(query.TotalRecordCount(), 3) << name;
    }
}

TEST_F(WaitForm, AQueryAskedForWhileTheFormShowsIsLeftAsItWas)
{
    vxtest::TempDir dir;
    auto db = DbConnection::openSqliteFile(dir.file("rows.db"));
    db->exec("create table people (code integer, name varchar(20))");
    db->exec("insert into people values (1, 'Ada'), (2, 'Grace')");
    const struct {
        const char *name;
        std::function<bool(TQueryDataSet &)> ask;
    } whileShowing[] = {
        {"display-only",
         [&](TQueryDataSet &q) {
             form.StartShow();
             const bool opened = form.CallBackQuery(q, &caller);
             form.StopShow();
             return opened;
         }},
        {"from a step of running work",
         [&](TQueryDataSet &q) {
             bool opened = true;
             form.CallBack(&caller, [&](TWaitWorkContext &context) {
                 context.OnMainThread([&] { opened = form.CallBackQuery(q, &caller); });
             });
             return opened;
         }},
    };
    for (const auto &c : whileShowing) {
        TQueryDataSet query(*db);
        query.SetSQL("select code, name from people order by code");
        ASSERT_TRUE(form.CallBackQuery(query, &caller)) << c.name;
        query.Next();
        db->exec("insert into people values (3, 'Edsger')");
        EXPECT_FALSE(c.ask(query)) << c.name;
        ASSERT_EQ(query.State(), TDataSetState::Browse) << c.name;
        EXPECT_EQ(query.FieldCount(), 2) << c.name;
        EXPECT_EQ(query.TotalRecordCount(), 2) << c.name;
        EXPECT_EQ(query.Text("name"), "Grace") << c.name;
        db->exec("delete from people where code = 3");
    }
}

TEST_F(WaitForm, DisplayOnlyMode)
{
    // StopShow without StartShow does nothing.
    form.StopShow();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(shows.shows, 0);

    form.StartShow();
    ASSERT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    EXPECT_TRUE(form.ShowOnlyTimer->isActive());
    EXPECT_EQ(form.ShowOnlyTimer->interval(), 200);
    form.StartShow();  // already showing
    EXPECT_EQ(shows.shows, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.LoadingProgBar->state().Position > 0; }, 30000));
    vxtest::SaveGrab(&form, "wait_form_display_only");
    // A CallBack while the display-only form shows runs nothing.
    bool ran = false;
    form.CallBack(&caller, [&](TWaitWorkContext &) { ran = true; });
    EXPECT_FALSE(ran);

    form.StopShow();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.ShowOnlyTimer->isActive());
    EXPECT_EQ(form.lbTime->text(), "00:00:00");
    form.ResetTime();
    EXPECT_EQ(form.lbTime->text(), "00:00:00");
}
