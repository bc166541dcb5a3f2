// The two action-log views on SQLite and the PostgreSQL test server with the real rights
// library: newest first with the marked title, sorting by clicked columns, the purge of 500
// entries with its security-log note, the template log's two rights, and the query's plain text
// back after closing.
#include "MaintenanceFixture.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/ucSecurity.h"
#include "client/repository/ucActionLogView.h"
#include "client/shell/ucUserRights.h"

using namespace vx;
using namespace vx::client;
using namespace maintest;

namespace {

// The two views share this fixture's database, so fill writes the same users and times into both
// log tables and one expectation serves either kind. The tests then drive a view through Show,
// SortBy or Purge, and Close. What a purge records is read back by securityNotes from the separate
// security database.
class ActionLogViewTest : public MaintenanceFixture {
protected:
    // `n` entries of both logs, one a minute from 2026-01-01 08:00, users "U1".."Un".
    void fill(int n)
    {
        DbConnection &db = *dm->dbMain;
        db.inOwnTransaction([&] {
            SqlStatement a(db), t(db);
            a.setSql("insert into Sys_Act_Log (dtAction, sUserID, sAction, sActionType) values (:d, :u, :a, 'T')");
            t.setSql("insert into Sys_Temp_Act_Log (dtAction, sUserID, sActionType, iMainCode, iVerNum) "
                     "values (:d, :u, 'T', :c, 1)");
            for (int i = 0; i < n; ++i) {
                // Entry i lies i minutes after 08:00, so the 500th is at 16:19 on the same day.
                // QTime wraps at midnight while the date stays fixed: from i = 960 the newest
                // entries would sort as the oldest.
                const QDateTime when(QDate(2026, 1, 1), QTime(8, 0).addSecs(60 * i));
                // Both inserts name the time d and the user u, so one loop binds them. The
                // remaining values differ per table and are bound below.
                for (SqlStatement *q : {&a, &t}) {
                    q->setWallClock(u"d", WallClock{when.date(), when.time()});
                    // Padding to three digits makes text order equal number order, U002 before
                    // U010, which the user sort relies on up to 999 entries.
                    q->setValue(u"u", QString("U%1").arg(i + 1, 3, 10, QChar('0')));
                }
                a.setValue(u"a", QString("entry %1").arg(i + 1));
                // The code falls while the time rises, so the newest template entry has the lowest
                // code and an order by code cannot pass for one by date.
                t.setValue(u"c", 1000 - i);
                a.exec();
                t.exec();
            }
        });
    }
    // Reads the row the query stands on, so it means the first row just after Show or SortBy.
    QString firstUser(TActionLogView &v) { return v.Query().Text("sUserID"); }
    QStringList titles(const TActionLogView &v)
    {
        QStringList out;
        for (const TGridColumnInfo &c : v.Columns)
            out << c.Title;
        return out;
    }
    QStringList securityNotes()
    {
        auto sec = inst.sec.open();
        SqlStatement q(*sec);
        q.setSql("select action, note from sec_log where note like 'Purge%'");
        q.exec();
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + ": " + q.value(1).toString();
        return out;
    }
};

} // namespace

TEST_P(ActionLogViewTest, OpensNewestFirstAndSortsByTheClickedColumnInTurn)
{
    fill(3);
    for (TLogKind kind : {TLogKind::System, TLogKind::Template}) {
        SCOPED_TRACE(kind == TLogKind::System ? "system log" : "template log");
        TActionLogView view(*dm, state, *security, kind);
        // Taken before Show, so it is the text without sorting that Close has to bring back.
        const QString plain = view.Query().SQL();
        view.Show();
        EXPECT_EQ(firstUser(view), "U003");
        EXPECT_TRUE(titles(view).contains("Action Date Time  \u25BC"));
        EXPECT_TRUE(view.HasEntries());
        struct Click {
            const char *field;
            const char *first;
            const char *title;
        };
        // The clicks build on one another in one view: a new column starts ascending, a second
        // click on it turns to descending, and going back to dtAction starts ascending although
        // the view opened with it descending.
        const Click clicks[] = {{"sUserID", "U001", "Action By  \u25B2"},
                                {"sUserID", "U003", "Action By  \u25BC"},
                                {"dtAction", "U001", "Action Date Time  \u25B2"}};
        for (const Click &c : clicks) {
            view.SortBy(c.field);
            EXPECT_EQ(firstUser(view), c.first) << c.field;
            EXPECT_TRUE(titles(view).contains(c.title)) << titles(view).join(',').toStdString();
            // Counts the titles with either arrow, so a mark left on the previously sorted column
            // fails here.
            EXPECT_EQ(titles(view).filter(QRegularExpression("[\u25B2\u25BC]")).size(), 1);
        }
        view.Close();
        EXPECT_EQ(view.Query().SQL(), plain);
        EXPECT_FALSE(view.Query().SQL().contains("order by"));
    }
}

TEST_P(ActionLogViewTest, PurgeOf500EntriesLeavesNoneAndNotesTheCount)
{
    // Filled once for both kinds: the second purge can note 500 only if the first left the other
    // table alone.
    fill(500);
    struct Case {
        TLogKind kind;
        QString table, note;
    };
    const Case cases[] = {{TLogKind::System, "Sys_Act_Log", "Purge: Purge System Log, Record Count: 500"},
                          {TLogKind::Template, "Sys_Temp_Act_Log", "Purge: Purge Templates Log, Record Count: 500"}};
    QStringList notes;
    for (const Case &c : cases) {
        TActionLogView view(*dm, state, *security, c.kind);
        view.Show();
        // The answer has to be queued before Purge, which asks its question while it runs.
        prompter.answerNextQuestion(mrYes);
        EXPECT_TRUE(view.Purge());
        EXPECT_EQ(count(c.table), 0);
        EXPECT_FALSE(view.HasEntries());
        notes << c.note;
        EXPECT_EQ(securityNotes(), notes);
        view.Close();
    }
    // One question per purge, system log first, and no further message after success.
    EXPECT_EQ(prompter.shownTexts(), QStringList({dm->Get_Message(80), dm->Get_Message(78)}));
}

TEST_P(ActionLogViewTest, PurgeRefusals)
{
    fill(2);
    // Both views outlive the cases, so a right taken away later must take effect without building
    // a new view.
    TActionLogView system(*dm, state, *security, TLogKind::System);
    TActionLogView templates(*dm, state, *security, TLogKind::Template);
    struct Case {
        const char *name;
        std::vector<int> denied;
        TActionLogView *view;
        bool edit;
        QString message;
    };
    const Case cases[] = {
        {"PRG_TEMP_LOG without CONFIG", {frConfig}, &templates, false, "Access Denied!"},
        {"no PRG_TEMP_LOG", {frPurgeTempLog}, &templates, false, security->get_message(3)},
        {"no PRG_SYS_LOG", {frPurgeSysLog}, &system, false, security->get_message(3)},
        {"a template in edit mode", {}, &system, true, dm->Get_Message(70)},
    };
    // The untouched rights are copied back at the start of each case, so one case's denial does
    // not leak into the next.
    const auto rights = state.ASecFunctions;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state.ASecFunctions = rights;
        for (int r : c.denied)
            state.ASecFunctions[r] = false;
        dm->bEditTransaction = c.edit;
        const size_t before = prompter.shown().size();
        c.view->Show();
        EXPECT_FALSE(c.view->Purge());
        // Exactly one new message shows that a refusal does not ask the purge question first. It
        // is an ASSERT because the next line reads the last message.
        ASSERT_EQ(prompter.shown().size(), before + 1);
        EXPECT_EQ(prompter.shown().back().text, c.message);
        EXPECT_EQ(count("Sys_Act_Log"), 2);
        EXPECT_EQ(count("Sys_Temp_Act_Log"), 2);
    }
    // Edit mode is left over from the last case and would refuse the purge below.
    dm->bEditTransaction = false;
    // The system-log purge needs PRG_SYS_LOG alone.
    state.ASecFunctions = rights;
    state.ASecFunctions[frConfig] = false;
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(system.Purge());
    // A single note also shows that the four refusals wrote none.
    EXPECT_EQ(securityNotes(), QStringList({"Purge: Purge System Log, Record Count: 2"}));
    system.Close();
    templates.Close();
}

INSTANTIATE_TEST_SUITE_P(Backends, ActionLogViewTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
