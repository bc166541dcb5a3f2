// Find and replace in the SQL texts of every processing sequence, on a session's edit buffer
// (SQLite and the PostgreSQL test server), and its dialog drawn off screen; pictures go to
// <build>/test-output/find_replace_sql.
#include "SessionTestSetup.h"
#include "WidgetTestSupport.h"
#include "client/foundation/ucTemplateRows.h"
#include "common/ucAppConstants.h"
#include "client/templates/ucFindReplaceInSql.h"
#include "client/templates/widgets/fcFindReplaceinSQL.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace sessiontest;

namespace {

class FindReplaceTest : public SessionFixture {
protected:

    // Two sequences; the second's source query names the table in small letters.
    void openTemplate(const QString &destType)
    {
        SeedTemplate(repo(), {.status = QStringLiteral("Edit")});
        repo().exec("update Imp_Dest set sDBType = '" + destType + "' where iMainCode = 12");
        repo().exec("update Imp_Cfg set sSrcSqlQry = 'select * from orders_12_2 join Orders_12_2 o' "
                    "where iCfgCode = 502");
        session = open(mytEdit);
    }
    QStringList texts(const char *field) { return column(session->qry_Imp_Cfg(), field); }
};

// The items and columns by destination type; the first item changes every source query whatever
// the letter case and leaves the other texts.
TEST_P(FindReplaceTest, ItemsColumnsAndCase)
{
    struct Case {
        const char *dest;
        int item;
        bool source, header, footer;
    };
    const Case cases[] = {
        {"File", 0, true, false, false},   {"File", 1, false, true, false}, {"File", 2, false, false, true},
        {"File", 3, true, true, true},     {"Oracle", 0, true, false, false}, {"Oracle", 1, false, true, false},
        {"Oracle", 2, true, true, false},
    };
    EXPECT_EQ(TFindReplaceInSql::TargetItems("File").size(), 4);
    EXPECT_EQ(TFindReplaceInSql::TargetItems("Oracle"),
              QStringList({" All \"Source SQL Scripts\"", " All Destination \"Server-Side Scripts\" ", " All Scripts "}));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dest << " item " << c.item);
        removeTemplate();
        openTemplate(c.dest);
        const QStringList sources = texts("sSrcSqlQry"), headers = texts("sSqlHeader"), footers = texts("sSqlFooter");
        EXPECT_EQ(TFindReplaceInSql::Replace(session->qry_Imp_Cfg(), TFindReplaceInSql::TargetColumns(c.dest, c.item),
                                             "ORDERS_12_2", "SALES_ALL"),
                  c.source || c.footer ? 2 : 0);
        const auto replaced = [](QStringList list) {
            for (QString &t : list)
                t = ReplaceAllOccurrences(t, "ORDERS_12_2", "SALES_ALL", false);
            return list;
        };
        EXPECT_EQ(texts("sSrcSqlQry"), c.source ? replaced(sources) : sources);
        EXPECT_EQ(texts("sSqlHeader"), c.header ? replaced(headers) : headers);
        EXPECT_EQ(texts("sSqlFooter"), c.footer ? replaced(footers) : footers);
        EXPECT_EQ(session->qry_Imp_Cfg().RecNo(), 0);
    }
    EXPECT_EQ(texts("sSrcSqlQry").value(1), "select * from SALES_ALL join SALES_ALL o");
}

// The change belongs to the unsaved work: Close "No" leaves the repository as it was.
TEST_P(FindReplaceTest, CloseWithoutSavingKeepsTheRepository)
{
    openTemplate("Oracle");
    const QString before = stored("select sSrcSqlQry from Imp_Cfg where iCfgCode = 501");
    TFindReplaceInSql::Replace(session->qry_Imp_Cfg(), {"sSrcSqlQry"}, "orders", "X");
    EXPECT_TRUE(session->HasUnsavedWork());
    prompter.answerNextQuestion(mrNo);
    EXPECT_EQ(session->CloseQuery(false), TCloseDecision::Discarded);
    session->CloseTemplate();
    EXPECT_EQ(stored("select sSrcSqlQry from Imp_Cfg where iCfgCode = 501"), before);
    EXPECT_TRUE(prompter.scriptDone());
}

// The dialog: the button waits for both texts; it replaces with the chosen item and closes. A
// template without sequences closes without change.
TEST_P(FindReplaceTest, Dialog)
{
    openTemplate("File");
    {
        Tfc_FindReplaceinSQL dialog(session->qry_Imp_Cfg(), "File");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), "Find & Replace ");
        EXPECT_EQ(dialog.targets->buttons().size(), 4);
        EXPECT_EQ(dialog.targets->checkedId(), 0);
        EXPECT_FALSE(dialog.btnOk->isEnabled());
        QTest::keyClicks(dialog.editFind, "orders_12_2");
        EXPECT_FALSE(dialog.btnOk->isEnabled());
        QTest::keyClicks(dialog.editReplace, "SALES");
        EXPECT_TRUE(dialog.btnOk->isEnabled());
        dialog.targets->button(2)->setChecked(true);
        vxtest::SaveGrab(&dialog, GetParam() == Backend::Sqlite ? "dialog_sqlite" : "dialog_postgres");
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(texts("sSqlFooter"), QStringList({"-- SALES", "-- SALES"}));
        EXPECT_EQ(texts("sSrcSqlQry").value(1), "select * from orders_12_2 join Orders_12_2 o");
    }
    session->qry_Imp_Cfg().First();
    // Without sequences nothing is changed.
    TTemplateRows(session->EditBuffer()).Delete_DBConfiguration(kCode, kVer, -1);
    session->qry_Imp_Cfg().Close();
    session->qry_Imp_Cfg().Open();
    EXPECT_EQ(TFindReplaceInSql::Replace(session->qry_Imp_Cfg(), {"sSrcSqlQry"}, "a", "b"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, FindReplaceTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
