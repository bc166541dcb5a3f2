// Finalising a template open in its session (SQLite and the PostgreSQL test server): the
// questions in their order, the status and cursor settings stored with the buffer, and the links
// of the version it was made from moved on "Yes" only.
#include "SessionTestSetup.h"
#include "client/templates/ucTemplateFinalisation.h"

#include <gtest/gtest.h>

using namespace sessiontest;
using namespace vx::client;

namespace {

// Finalises template 7 version 2 with scripted answers and reads the stored rows back. The seed
// method writes the template and the callers of version 1, open loads it into the session, and
// finalise runs the code under test with a real save and a chosen page-check result. Seeding has
// to come before opening, and the answers have to be queued before finalise runs. The links method
// then shows which version the callers point to.
class TemplateFinaliseTest : public SessionFixture {
protected:
    // Template 7 version 2 made from version 1; two templates call 7:1 serially, one in parallel.
    void seed(const QString &srcType)
    {
        SeedTemplate(repo(), {.code = 7, .ver = 2, .status = QStringLiteral("Edit"), .srcType = srcType});
        repo().exec("update Imp_Main set iOrigVerNum = 1 where iMainCode = 7");
        // Starts above zero so that both outcomes show: cleared to 0 for SQL Server, kept at 500
        // for Oracle.
        repo().exec("update Imp_Src set ICLIENTMAXREC = 500 where iMainCode = 7");
        // Codes 20 and 21 are the serial callers and 22 below is the parallel one, so links(1)
        // starts at 2 * 10 + 1 = 21.
        for (int code : {20, 21})
            InsertFilled(repo(), "Imp_Main",
                         {{"iMainCode", code}, {"iVerNum", 1}, {"iNextiImpCode", 7}, {"iNextVerNum", 1},
                          {"iDeleted", 0}, {"sRecord_Type", "DPT"}});
        repo().exec("insert into IMP_MAIN_PRL (iMainCode, iVerNum, iMainCode_Prl, iVerNum_Prl) values (22, 1, 7, 1)");
    }
    int links(int ver)
    {
        // Packs two counts into one number, serial in the tens and parallel in the units, which
        // stays readable while there are fewer than ten parallel links.
        return CountRows(repo(), "Imp_Main", "iNextiImpCode = 7 and iNextVerNum = :v", 0, ver) * 10 +
               CountRows(repo(), "IMP_MAIN_PRL", "iMainCode_Prl = 7 and iVerNum_Prl = :v and iMainCode = 22", 0, ver);
    }
    bool finalise(bool pagesPass = true)
    {
        // The save hook writes through the session, while the page check is just the fixed answer
        // passed in.
        TTemplateFinalisation f(*session);
        return f.Finalise({[this] { return session->SaveTemplate(); }, [pagesPass] { return pagesPass; }});
    }
};

TEST_P(TemplateFinaliseTest, MovesLinksOnYesOnly)
{
    struct Case {
        const char *name;
        // A 0 in the serial or parallel answer means that the question is not expected, so nothing
        // is queued for it.
        int answerFinalise, answerSerial, answerParallel;
        bool pagesPass;
        bool finalised;
        int linksTo1, linksTo2;  // serial * 10 + parallel
    };
    // In "serial only" the two serial links move and the parallel one stays: version 1 keeps 0 *
    // 10 + 1 = 1 and version 2 gets 2 * 10 + 0 = 20.
    const Case cases[] = {
        {"yes to both", mrYes, mrYes, mrYes, true, true, 0, 21},
        {"no to both", mrYes, mrNo, mrNo, true, true, 21, 0},
        {"serial only", mrYes, mrYes, mrNo, true, true, 1, 20},
        {"not finalised", mrNo, 0, 0, true, false, 21, 0},
        {"pages fail", mrYes, 0, 0, false, false, 21, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one repository, so the rows of the previous case must go before seed
        // inserts the same codes again.
        for (const QString &table : kVersionTables)
            repo().exec("delete from " + table + " where iMainCode in (7, 20, 21, 22)");
        repo().exec("delete from IMP_MAIN_PRL");
        seed(QStringLiteral("SQL Server"));
        session = open(mytEdit, 7, 2);
        // The prompter keeps its texts from case to case; this marks where the new ones begin.
        const size_t before = prompter.shown().size();
        prompter.answerNextQuestion(c.answerFinalise);
        if (c.answerSerial)
            prompter.answerNextQuestion(c.answerSerial);
        if (c.answerParallel)
            prompter.answerNextQuestion(c.answerParallel);
        EXPECT_EQ(finalise(c.pagesPass), c.finalised);
        // Shows that each queued answer was used. In "pages fail" the first question is therefore
        // still asked, and the template stays unfinalised despite the "Yes".
        EXPECT_TRUE(prompter.scriptDone());
        QStringList texts = prompter.shownTexts().mid(int(before));
        ASSERT_GE(texts.size(), 1);
        EXPECT_TRUE(texts[0].startsWith("\"Finalise\" will set template to read only"));
        if (c.answerSerial) {
            ASSERT_EQ(texts.size(), 3);
            EXPECT_EQ(texts[1], "Replace ( 2 ) serial links of the original template [ 7:1 ]");
            EXPECT_EQ(texts[2], "Replace ( 1 ) parallel links of the original template [ 7:1 ]     ");
        }
        EXPECT_EQ(links(1), c.linksTo1);
        EXPECT_EQ(links(2), c.linksTo2);
        const TRowSet stored = Rows(repo(), "select m.sStatus, m.sStatusChgBy, s.sCursorLocation, s.ICLIENTMAXREC "
                                            "from Imp_Main m join Imp_Src s on s.iMainCode = m.iMainCode and "
                                            "s.iVerNum = m.iVerNum where m.iMainCode = 7 and m.iVerNum = 2");
        EXPECT_EQ(stored.Text("sStatus"), c.finalised ? "Ready" : "Edit");
        if (c.finalised) {
            EXPECT_EQ(stored.Text("sStatusChgBy"), "EDITOR");
            EXPECT_EQ(stored.Text("sCursorLocation"), "Server");
            EXPECT_EQ(stored.Integer("ICLIENTMAXREC"), 0);
        }
        // Ends the session before the next case deletes and reseeds the rows it was opened on.
        session.reset();
    }
}

TEST_P(TemplateFinaliseTest, OracleSourceAndNoOriginalVersion)
{
    seed(QStringLiteral("Oracle"));
    // Overrides the original version 1 that seed has just set.
    repo().exec("update Imp_Main set iOrigVerNum = 0 where iMainCode = 7");
    // Starts at "Client" so that the "Server" read back below must have been written by
    // finalising.
    repo().exec("update Imp_Src set sCursorLocation = 'Client' where iMainCode = 7");
    session = open(mytEdit, 7, 2);
    prompter.answerNextQuestion(mrYes);
    // No link names version 0: no link question.
    EXPECT_TRUE(finalise());
    EXPECT_TRUE(prompter.scriptDone());
    const TRowSet stored = Rows(repo(), "select * from Imp_Src where iMainCode = 7 and iVerNum = 2");
    EXPECT_EQ(stored.Text("sCursorLocation"), "Server");
    EXPECT_EQ(stored.Text("sCursorType"), "Keyset");
    EXPECT_EQ(stored.Integer("ICLIENTMAXREC"), 500);
    // Still the seeded 21: neither the serial nor the parallel links moved.
    EXPECT_EQ(links(1), 21);
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateFinaliseTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
