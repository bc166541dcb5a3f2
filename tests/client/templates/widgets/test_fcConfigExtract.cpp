// The template window's " Extract all Source and Destination scripts " with the real script
// window, over client installations (SQLite and the PostgreSQL test server).
#include "ConfigCommandsTestSetup.h"

#include <QToolButton>
#include "client/common/widgets/CodeEditor.h"

using namespace vx::client;
using configcommandstest::ExportReportTest;
using vxtest::Backend;

namespace {

// " Extract all Source and Destination scripts ": a sequence without SQL gives its heading and
// ";"; a file destination's header SQL is extracted only while the template is viewed.
class ExtractTest : public ExportReportTest {};

TEST_P(ExtractTest, FileDestinationInEditAndViewMode)
{
    addFullTemplate(92, 1, "Shop", "Edit");
    exec("update Imp_Dest set sDBType = 'File' where iMainCode = 92");
    exec("update Imp_Cfg set sSqlHeader = 'select ''H'' as header' where iMainCode = 92");
    exec("insert into Imp_Cfg (iMainCode, iVerNum, iCfgCode, iCfgSeq, sDescription) values (92, 1, 9202, 2, 'Empty')");
    const QString start = "-- Template Name: [ Shop ]\n-- Sequence # 1: [Load customers ]\n-- Source SQL Statements --  "
                          "\n\nselect * from customers;\n";
    const QString second = "-- Sequence # 2: [Empty ]\n-- Source SQL Statements --  \n\n;\n";
    const struct {
        TMyOpenType mode;
        QString expected;
    } cases[] = {
        {mytEdit, start + second},
        {mytView, start + "-- Destination Server-Side Scripts --  \n\nselect 'H' as header\n" + second},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.mode));
        QPointer<Tfc_Config> window = openExisting(92, 1, c.mode);
        ASSERT_TRUE(window);
        window->ChangePage(Tfc_Config::pgDataMapping);
        window->Session().qry_Imp_Cfg().Last();
        prompter.answerNextQuestion(mrYes);
        TScriptWindowSeen seen;
        answerScriptWindow(seen);
        QTest::mouseClick(window->btnExportSQL, Qt::LeftButton);
        EXPECT_EQ(prompter.shown().back().text, "  Extract all SQL Statements?");
        EXPECT_EQ(seen.caption, "Extract Source SQL Statements");
        EXPECT_FALSE(seen.executeShown);
        EXPECT_EQ(seen.script, c.expected);
        EXPECT_EQ(window->Session().qry_Imp_Cfg().RecNo(), 0) << "back on the first sequence";
        // Nothing is kept of the open window.
        if (window->Session().HasUnsavedWork())
            prompter.answerNextQuestion(mrNo);
        window->close();
        QTest::qWait(0);
    }
    // "No" extracts nothing.
    QPointer<Tfc_Config> window = openExisting(92, 1, mytView);
    prompter.answerNextQuestion(mrNo);
    window->btnExportSQLClick();
    EXPECT_TRUE(prompter.scriptDone());
}

INSTANTIATE_TEST_SUITE_P(Backends, ExtractTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
