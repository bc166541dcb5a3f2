// The SQL and script editor window on a sequence row of a real database, drawn off screen.
#include "DbTestBackends.h"
#include "ScriptedPrompter.h"
#include "WidgetTestSupport.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/ucTextFileEncoding.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/mapping/widgets/MappingWindows.h"
#include "client/mapping/widgets/fcMemoEdit.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "common/vxSqlStatement.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QTableWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

class MemoEditWindow : public testing::Test {
protected:
    vxtest::DbBackend backend{vxtest::Backend::Sqlite};
    std::unique_ptr<vx::DbConnection> db = backend.open();
    std::unique_ptr<TQueryDataSet> row;
    vxtest::ScriptedPrompter prompter;
    QStringList tested;

    void SetUp() override
    {
        db->exec("create table Imp_Cfg (iCfgCode int, sSrcSqlQry text, sAftLdRecScpts text, sSqlHeader text, "
                 "sParamListName varchar(512), sParamListType varchar(512))");
        db->exec("insert into Imp_Cfg values (1, 'select ID, CustName from A', '', '', '', '')");
        row = std::make_unique<TQueryDataSet>(*db);
        row->SetSQL("select * from Imp_Cfg where iCfgCode = 1");
        row->WriteRow = [this](TQueryDataSet &ds, const QVariantList &) {
            vx::SqlStatement s(*db);
            s.setSql("update Imp_Cfg set sSrcSqlQry = :q, sAftLdRecScpts = :a, sSqlHeader = :h, "
                     "sParamListName = :n, sParamListType = :t where iCfgCode = 1");
            s.setValue(u"q", ds.Value("sSrcSqlQry"));
            s.setValue(u"a", ds.Value("sAftLdRecScpts"));
            s.setValue(u"h", ds.Value("sSqlHeader"));
            s.setValue(u"n", ds.Value("sParamListName"));
            s.setValue(u"t", ds.Value("sParamListType"));
            s.exec();
        };
        row->Open();
    }
    QPointer<Tfc_MemoEdit> Open(QVariantMap handOver, const QString &caption)
    {
        TMemoEditHooks hooks;
        hooks.testSql = [this](const QString &prefix, const QString &text) {
            tested << prefix + text;
            return QString();
        };
        hooks.sourceColumns = [] {
            QList<TScriptColumn> columns{{"ID", "INTEGER", "1"}, {"CustName", "STRING", "acme"}};
            for (int i = 3; i <= 25; ++i)
                columns.append({QString("C%1").arg(i), "STRING", ""});
            return columns;
        };
        hooks.destinationTriggersOff = [] { return 2; };
        hooks.destinationTable = "DEST";
        handOver["ds_Imp_Cfg"] = QVariant::fromValue<QObject *>(row.get());
        handOver["sSourceQry"] = row->Text("sSrcSqlQry");
        handOver["MemoEditHooks"] = QVariant::fromValue(hooks);
        TWindowRegistry registry;
        RegisterMappingWindows(registry);
        auto *w = qobject_cast<Tfc_MemoEdit *>(registry.create("Tfc_MemoEdit", TShellContext{}, handOver));
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(caption);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    QString Stored(const QString &column)
    {
        QSqlQuery q(db->database());
        EXPECT_TRUE(q.exec("select " + column + " from Imp_Cfg"));
        EXPECT_TRUE(q.next());
        return q.value(0).toString();
    }
};

} // namespace

TEST_F(MemoEditWindow, SourceSqlWithIncrementalConditionParameterAndHighByteEdit)
{
    QPointer<Tfc_MemoEdit> w = Open({{"sDBFldName", "SSRCSQLQRY"}, {"sPrefix", "B_"}, {"bAddIncClause", true},
                                     {"sIncFieldName", "ID"}}, "SQL Statement");
    EXPECT_EQ(w->txtEditor->Text(), "select ID, CustName from A\r\n WHERE (ID > :_INC_FLD_VAL)\r\n Order By ID");
    EXPECT_FALSE(w->btnValidate->isVisible());
    EXPECT_TRUE(w->pnlParams->isVisible());
    EXPECT_FALSE(w->cmbRunCount->isVisible());
    vxtest::SaveGrab(w, "source_sql");
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    row->Cancel();

    w = Open({{"sDBFldName", "SSRCSQLQRY"}, {"sPrefix", "B_"}}, "SQL Statement");
    w->txtEditor->SetText("select ID, CustName from A where ID = :p1 and N = 'A'");
    w->edtParamName->setText("P1");
    w->cmbParamType->setCurrentText("INTEGER");
    w->btnAddParam->click();
    ASSERT_TRUE(w->btnSave->isVisible());
    w->btnSave->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    EXPECT_EQ(tested.size(), 1);
    EXPECT_EQ(Stored("sParamListName"), "B_P1");
    EXPECT_EQ(Stored("sParamListType"), "INTEGER");

    // "A" to "Ł" in the text: saved although the checksum stays the same.
    w = Open({{"sDBFldName", "SSRCSQLQRY"}, {"sPrefix", "B_"}}, "SQL Statement");
    w->txtEditor->SetText(u"select ID, CustName from A where ID = :p1 and N = '\u0141'"_qs);
    w->btnSave->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    EXPECT_EQ(Stored("sSrcSqlQry"), u"select ID, CustName from A where ID = :p1 and N = '\u0141'"_qs);
    EXPECT_EQ(tested.size(), 2);
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_F(MemoEditWindow, ScriptIsCheckedWithTheTestValues)
{
    QPointer<Tfc_MemoEdit> w = Open({{"sDBFldName", "SAFTLDRECSCPTS"}, {"sPrefix", ""}}, "Before Record Processing Scripts");
    EXPECT_FALSE(w->pnlParams->isVisible());
    EXPECT_TRUE(w->cmbRunCount->isVisible());
    w->btnRunCount->click();
    EXPECT_EQ(w->cmbRunCount->currentText(), "1000");
    for (int i = 0; i < 4; ++i)
        w->btnRunCount->click();
    EXPECT_EQ(w->cmbRunCount->currentText(), "1");

    w->txtEditor->SetText("x := Upper(CustName)\nEnd.");
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->btnValidate->click();
    EXPECT_EQ(prompter.shownTexts().last(), "Executed successfully");
    EXPECT_TRUE(w->memVariables->toPlainText().contains("X = ACME")) << w->memVariables->toPlainText().toStdString();
    vxtest::SaveGrab(w, "script");

    // Without "End." saving is refused and the window stays.
    w->txtEditor->SetText("x := Upper(CustName)");
    prompter.closeNextMessage(TMessageBoxClose::Button);
    EXPECT_FALSE(w->SaveClick());
    EXPECT_TRUE(prompter.shownTexts().last().startsWith(u"Scripts terminator \u201C End. \u201D is missing"_qs));
    EXPECT_TRUE(w->isVisible());
    // Closing without saving puts the text shown back.
    prompter.answerNextQuestion(mrNo);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_F(MemoEditWindow, ServerSideScriptsGenerateInsertInto)
{
    QPointer<Tfc_MemoEdit> w =
        Open({{"sDBFldName", "sSqlHeader"}, {"sPrefix", "Server-side Scripts"}}, "Database Server-Side Scripts ");
    EXPECT_EQ(w->btnValidate->text(), "Insert Into");
    prompter.answerNextInput(mrOk, "DEST");
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->btnValidate->click();
    const QString text = w->txtEditor->Text();
    EXPECT_TRUE(text.startsWith("INSERT INTO DEST\r\n(\r\n  ID, CustName, C3")) << text.toStdString();
    EXPECT_EQ(text.count("\r\n  "), 3);
    EXPECT_EQ(prompter.shownTexts().last(), "The destination table \"Processing Rule\" was to _FALSE");
    vxtest::SaveGrab(w, "server_side_scripts");
    prompter.answerNextQuestion(mrNo);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
}

TEST_F(MemoEditWindow, ScriptEditingAidsAndTimedRunBehindTheWaitForm)
{
    QPointer<Tfc_MemoEdit> w = Open({{"sDBFldName", "SAFTLDRECSCPTS"}, {"sPrefix", ""}}, "Before Record Processing Scripts");
    ASSERT_TRUE(w->pnlReference->isVisible());
    ASSERT_EQ(w->grdSrcFields->rowCount(), 25);
    EXPECT_EQ(w->grdSrcFields->item(1, 0)->text(), "CustName");
    vxtest::SaveGrab(w, "script_reference_panel");

    // A double-clicked column into the empty editor, an operator, a statement and the end.
    emit w->grdSrcFields->cellDoubleClicked(1, 0);
    w->InsertOperator(" := ");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), " := ");
    w->InsertOperator("Upper(CustName)");
    w->StatementClick("If");
    w->StatementClick("End.");
    EXPECT_EQ(w->txtEditor->Text(),
              "CustName  := Upper(CustName)\r\nif (%Var = %Var) then\r\n{ \r\n\r\n}\r\nEnd.\r\n");
    EXPECT_EQ(row->State(), TDataSetState::Edit);

    // Uppercase converts the selection only.
    w->txtEditor->SetText("x := upper(custname) End.");
    w->txtEditor->setSelection(0, 5, 0, 10);
    w->ConvertSelection(true);
    EXPECT_EQ(w->txtEditor->Text(), "x := UPPER(custname) End.");

    // A timed run goes behind the wait form and tells its three times.
    w->txtEditor->SetText("x := Upper(CustName) End.");
    w->cmbRunCount->setCurrentText("1000");
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->btnValidate->click();
    const QStringList lines = prompter.shownTexts().last().split("\r\n");
    ASSERT_EQ(lines.size(), 3) << prompter.shownTexts().last().toStdString();
    EXPECT_TRUE(lines[0].startsWith("Scripts execution time: "));
    EXPECT_TRUE(lines[2].startsWith("Reference data loading time: "));
    // An engine error of a timed run reaches the window, in a plain message box.
    w->txtEditor->SetText("x := NoSuchFunction(CustName) End.");
    w->btnValidate->click();
    EXPECT_TRUE(prompter.shownTexts().last().contains("[ZIV-")) << prompter.shownTexts().last().toStdString();

    // Import: the text is cleared after the question; a missing file is told; a Windows-1252
    // file is read in the encoding chosen.
    const QString file = backend.tempFile("import.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x := \"\xA3\" End.");
    f.close();
    QString chosen = file + ".missing";
    w->ChooseImportFile = [&](QString &name, TTextEncoding &encoding) {
        name = chosen;
        encoding = TTextEncoding::Windows1252;
        return true;
    };
    prompter.answerNextQuestion(mrYes);
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->ImportClick();
    EXPECT_EQ(prompter.shownTexts().last(), "File does not exist.");
    EXPECT_TRUE(w->txtEditor->Text().isEmpty());
    chosen = file;
    w->ImportClick();
    EXPECT_EQ(w->txtEditor->Text(), u"x := \"\u00A3\" End."_qs);
    prompter.answerNextQuestion(mrNo);
    w->ImportClick();
    EXPECT_EQ(w->txtEditor->Text(), u"x := \"\u00A3\" End."_qs);

    prompter.answerNextQuestion(mrNo);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_F(MemoEditWindow, HeaderSourceColumnsAndViewMode)
{
    QPointer<Tfc_MemoEdit> w = Open({{"sDBFldName", "sSqlHeader"}, {"sPrefix", "H_"}}, "File Header Scripts");
    EXPECT_FALSE(w->pnlReference->isVisible());
    ASSERT_TRUE(w->actSourceColumns->isVisible());
    w->actSourceColumns->trigger();
    EXPECT_TRUE(w->txtEditor->Text().startsWith("SELECT 'ID', 'CustName', 'C3', ")) << w->txtEditor->Text().toStdString();
    EXPECT_TRUE(w->txtEditor->Text().endsWith(", 'C25'"));
    prompter.answerNextQuestion(mrNo);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));

    w = Open({{"sDBFldName", "SAFTLDRECSCPTS"}, {"sPrefix", ""}, {"bViewMode", true}}, "Before Record Processing Scripts");
    EXPECT_FALSE(w->pnlReference->isVisible());
    EXPECT_EQ(w->txtEditor->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(w->btnSave->isVisible());
    w->StatementClick("End.");
    EXPECT_EQ(w->txtEditor->Text(), "");
    vxtest::SaveGrab(w, "script_view_mode");
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    EXPECT_TRUE(prompter.scriptDone());
}
