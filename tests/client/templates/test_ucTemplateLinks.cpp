// The serial and parallel links of a template open in its session (SQLite and the PostgreSQL
// test server): the choice list's filter, the refusals, the buffer commit of an added parallel
// link and the removals after their question.
#include "SessionTestSetup.h"
#include "client/templates/ucTemplateLinks.h"

#include <gtest/gtest.h>

using namespace sessiontest;
using namespace vx::client;

namespace {

class TemplateLinksTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        SeedTemplate(repo(), {.status = QStringLiteral("Edit")});
        repo().exec("update Imp_Main set iNextiImpCode = 0, iNextVerNum = 0");
        session = open(mytEdit);
    }
    TTemplateLinks links() { return TTemplateLinks(*session, "20", "(0,3)"); }
    int storedParallel(qint64 code, qint64 ver)
    {
        return CountRows(repo(), "IMP_MAIN_PRL", "iMainCode = 12 and iVerNum = 2 and iMainCode_Prl = :c and iVerNum_Prl = :v",
                         code, ver);
    }
};

TEST_P(TemplateLinksTest, ChoiceListFilterTakesIntegersOnly)
{
    EXPECT_TRUE(links().ChoiceSql().contains("A.iclass_level <= 20\nand A.icaveat_id in (0,3)"));
    for (const auto &[level, caveats] : std::vector<std::pair<QString, QString>>{
             {"20 or 1=1", "(0)"}, {"20", "(0) or 1=1"}, {"", "(0)"}}) {
        TTemplateLinks bad(*session, level, caveats);
        EXPECT_THROW(bad.ChoiceSql(), std::exception) << level.toStdString() << caveats.toStdString();
    }
    // The list runs on the repository and holds this template too.
    SqlStatement q(repo());
    q.setSql(links().ChoiceSql());
    q.setValue(u"sRecord_Type", QStringLiteral("DPT"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(qint64(q.numberValue(0)), 12);
}

TEST_P(TemplateLinksTest, SerialLinkSetClearedAndRemoved)
{
    TQueryDataSet &m = session->qry_IMP_MAIN();
    links().SetSerialLink("", "");  // closed without a choice
    EXPECT_EQ(m.Integer("INEXTIIMPCODE"), 0);
    links().SetSerialLink("30", "1");
    EXPECT_EQ(m.Integer("INEXTIIMPCODE"), 30);
    EXPECT_EQ(m.Integer("INEXTVERNUM"), 1);
    EXPECT_FALSE(session->bSaved);
    // Saved with the template only.
    EXPECT_EQ(CountRows(repo(), "Imp_Main", "iMainCode = 12 and iNextiImpCode = 30", 0, 0), 0);

    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(links().RemoveSerialLink());
    EXPECT_EQ(prompter.shownTexts().last(), "30:1 Serial template link will be deleted, are you sure?");
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(links().RemoveSerialLink());
    EXPECT_EQ(m.Integer("INEXTIIMPCODE"), 0);
    EXPECT_EQ(m.Integer("INEXTVERNUM"), 0);
    // No link: nothing asked.
    const size_t shown = prompter.shown().size();
    EXPECT_FALSE(links().RemoveSerialLink());
    EXPECT_EQ(prompter.shown().size(), shown);

    links().SetSerialLink("0", "0");  // Clear
    EXPECT_EQ(m.Integer("INEXTIIMPCODE"), 0);
}

TEST_P(TemplateLinksTest, ParallelLinksAddedAtOnceAndDeletedWithTheTemplate)
{
    links().SetSerialLink("50", "1");
    struct Case {
        QString code, ver;
        bool added;
        QString message;
    };
    const Case cases[] = {
        {"", "", false, ""},
        {"0", "0", false, ""},
        {"50", "1", false, "[50:1] Template already linked in \"After Completion Invoke Template\"."},
        {"30", "1", false, "[30:1] Template link already exists."},
        {"12", "2", true, ""},  // its own parallel template
        {"31", "4", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const size_t shown = prompter.shown().size();
        EXPECT_EQ(links().AddParallelLink(c.code, c.ver), c.added);
        const QStringList texts = prompter.shownTexts().mid(int(shown));
        EXPECT_EQ(texts.join("\n"), c.message);
        if (c.added)
            EXPECT_EQ(storedParallel(c.code.toLongLong(), c.ver.toLongLong()), 1);
    }
    // Added links are stored at once, with the serial link the buffer held.
    EXPECT_EQ(CountRows(repo(), "Imp_Main", "iMainCode = 12 and iNextiImpCode = 50", 0, 0), 1);
    TQueryDataSet &grid = session->Qry_ParellelTemplates();
    EXPECT_EQ(grid.RecordCount(), 3);
    EXPECT_EQ(grid.Integer("iMainCode_Prl"), 31);  // on the last row

    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(links().DeleteParallelLink());
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(links().DeleteParallelLink());
    EXPECT_EQ(prompter.shownTexts().last(), "31:4 Parallel template link will be deleted, are you sure?");
    EXPECT_EQ(grid.RecordCount(), 2);
    if (dm->bDBLog)
        EXPECT_EQ(Rows(repo(), "select sActionType from Sys_Temp_Act_Log where iMainCode = 12 order by dtAction desc")
                      .Text("sActionType"),
                  "Delete Parallel Template 31:4");
    // The removal goes with the template's save.
    EXPECT_EQ(storedParallel(31, 4), 1);
    session->Buffer().Commit();
    EXPECT_EQ(storedParallel(31, 4), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateLinksTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
