// The SQL and script editor window on a sequence row of a real database, drawn off screen.
#include "DbTestBackends.h"
#include "MappingTestSetup.h"
#include "ScriptedPrompter.h"
#include "WidgetTestSupport.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/ucTextFileEncoding.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/mapping/widgets/NameDrag.h"
#include "client/mapping/widgets/fcMappingFunParam.h"
#include "client/templates/ucConfigSession.h"
#include "client/templates/widgets/SequenceEditorCaller.h"
#include "client/mapping/widgets/MappingWindows.h"
#include "client/mapping/widgets/fcMemoEdit.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "common/vxSqlStatement.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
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

// Runs the memo editor against a real SQLite table with one Imp_Cfg row and checks both the window
// and what reaches the database. Open builds the window through the registry and hands it the
// fixture's dataset and hooks, so a save goes from the editor into the dataset, through WriteRow
// to the table, and Stored reads it back with its own query. Answers for message boxes are queued
// on the prompter before the click that raises them. Closing deletes the window later, from the
// event loop, so tests hold a QPointer and wait until it turns null.
class MemoEditWindow : public testing::Test {
protected:
    // Declaration order matters: db comes from backend, and row and its WriteRow use db. Members
    // are destroyed in reverse, so the dataset goes before its connection.
    vxtest::DbBackend backend{vxtest::Backend::Sqlite};
    std::unique_ptr<vx::DbConnection> db = backend.open();
    std::unique_ptr<TQueryDataSet> row;
    vxtest::ScriptedPrompter prompter;
    QStringList tested;
    // Whether the main window's test flag was set while each test ran, and the error a test leaves.
    QList<bool> testedUnseen;
    // Empty lets a save go ahead. Other text makes the save fail and leaves the window open.
    QString testError;
    TMainState state;
    // Keeps the address of state, which is therefore declared first.
    TShellContext context{.state = &state};

    void SetUp() override
    {
        db->exec("create table Imp_Cfg (iCfgCode int, sSrcSqlQry text, sAftLdRecScpts text, sSqlHeader text, "
                 "sParamListName varchar(512), sParamListType varchar(512))");
        db->exec("insert into Imp_Cfg values (1, 'select ID, CustName from A', '', '', '', '')");
        row = std::make_unique<TQueryDataSet>(*db);
        row->SetSQL("select * from Imp_Cfg where iCfgCode = 1");
        // Writes the five text columns back whichever of them changed. The key is fixed at 1,
        // which fits the single row SetUp inserts.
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
    // The hand-over is taken by value, so the keys added below don't reach the caller's map, and
    // they replace entries of the same name that a test passes in.
    QPointer<Tfc_MemoEdit> Open(QVariantMap handOver, const QString &caption)
    {
        TMemoEditHooks hooks;
        // The flag is recorded at the moment of the call, since the editor may change it again
        // before the click returns. testError is also read at call time, so a test sets it before
        // saving.
        hooks.testSql = [this](const QString &prefix, const QString &text) {
            tested << prefix + text;
            testedUnseen << state.bTestOnly;
            return testError;
        };
        // The third value of a column is its test value and the last its position in the source.
        // "acme" here is what a checked script sees as CustName.
        hooks.sourceColumns = [] {
            // The list's order is not the source's: CustName comes first there.
            QList<TScriptColumn> columns{{"ID", "INTEGER", "1", "", false, 2}, {"CustName", "STRING", "acme", "", false, 1}};
            // Positions 3 to 25 add 23 columns to the two above, 25 in all, enough for a generated
            // column list to run over several lines.
            for (int i = 3; i <= 25; ++i)
                columns.append({QString("C%1").arg(i), "STRING", "", "", false, i});
            return columns;
        };
        // Answers with a fixed count and changes no table. The change to the destination rows
        // themselves is checked in the sequence editor test at the end.
        hooks.destinationTriggersOff = [] { return 2; };
        hooks.destinationTable = "DEST";
        // Passed as a plain pointer: the fixture still owns the dataset, so it has to outlive the
        // window.
        handOver["ds_Imp_Cfg"] = QVariant::fromValue<QObject *>(row.get());
        handOver["sSourceQry"] = row->Text("sSrcSqlQry");
        handOver["MemoEditHooks"] = QVariant::fromValue(hooks);
        TWindowRegistry registry;
        RegisterMappingWindows(registry);
        auto *w = qobject_cast<Tfc_MemoEdit *>(registry.create("Tfc_MemoEdit", context, handOver));
        // Without this, close() would merely hide the window and the waits for a null QPointer
        // would time out.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(caption);
        w->show();
        // The tests ask isVisible() on child widgets right after opening, so the window has to be
        // on screen first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    // Reads the table and not the dataset, so an edit that was never written doesn't show. The
    // column name goes straight into the statement, and there is no where clause because the table
    // holds one row.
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
    // The field name is in capitals while the column is sSrcSqlQry; the lookup ignores case. The
    // condition and the ordering are both built from sIncFieldName, on lines of their own ended by
    // CR LF.
    QPointer<Tfc_MemoEdit> w = Open({{"sDBFldName", "SSRCSQLQRY"}, {"sPrefix", "B_"}, {"bAddIncClause", true},
                                     {"sIncFieldName", "ID"}}, "SQL Statement");
    EXPECT_EQ(w->txtEditor->Text(), "select ID, CustName from A\r\n WHERE (ID > :_INC_FLD_VAL)\r\n Order By ID");
    // A source SQL shows the parameter panel but neither the check button nor the run count. A
    // script shows the reverse.
    EXPECT_FALSE(w->btnValidate->isVisible());
    EXPECT_TRUE(w->pnlParams->isVisible());
    EXPECT_FALSE(w->cmbRunCount->isVisible());
    vxtest::SaveGrab(w, "source_sql");
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    // Drops whatever the first window left in the row, so the next one opens on the stored
    // statement without the incremental condition.
    row->Cancel();

    w = Open({{"sDBFldName", "SSRCSQLQRY"}, {"sPrefix", "B_"}}, "SQL Statement");
    w->txtEditor->SetText("select ID, CustName from A where ID = :p1 and N = 'A'");
    // Typed without the prefix: "P1" is stored as "B_" + "P1", which gives B_P1 below.
    w->edtParamName->setText("P1");
    w->cmbParamType->setCurrentText("INTEGER");
    w->btnAddParam->click();
    ASSERT_TRUE(w->btnSave->isVisible());
    w->btnSave->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    // One test comes from this save. The first window was closed without saving and ran none.
    EXPECT_EQ(tested.size(), 1);
    EXPECT_EQ(Stored("sParamListName"), "B_P1");
    EXPECT_EQ(Stored("sParamListType"), "INTEGER");

    // "A" to "Ł" in the text: saved although the checksum stays the same.
    w = Open({{"sDBFldName", "SSRCSQLQRY"}, {"sPrefix", "B_"}}, "SQL Statement");
    // "A" is U+0041 and "Ł" is U+0141. Both have the low byte 41, so a sum over low bytes can't
    // tell the texts apart and the editor has to notice the change in another way.
    w->txtEditor->SetText(u"select ID, CustName from A where ID = :p1 and N = '\u0141'"_qs);
    w->btnSave->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    EXPECT_EQ(Stored("sSrcSqlQry"), u"select ID, CustName from A where ID = :p1 and N = '\u0141'"_qs);
    // The second test shows that the edit was taken as a change, since an unchanged source SQL is
    // saved without a test.
    EXPECT_EQ(tested.size(), 2);
    EXPECT_TRUE(prompter.scriptDone());
}

// Save tests a changed source SQL with the main window's test flag set, and leaves the flag set
// for the sequence editor only when the text was saved.
TEST_F(MemoEditWindow, SavedSourceSqlLeavesTheTestFlagForTheSequenceEditor)
{
    // The order of the cases matters because they share one stored row. The first saves "A"; the
    // second fails on "B" and leaves "A" stored; the third therefore sets the text that is already
    // there, so no test runs and the flag stays down.
    struct Case {
        const char *text;
        const char *error;
        bool testedUnseen;
        bool saved;
    } cases[] = {{"select ID from A", "", true, true},
                 {"select ID from B", "no such table: 'B'", true, false},
                 {"select ID from A", "", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        state.bTestOnly = false;
        testError = c.error;
        testedUnseen.clear();
        QPointer<Tfc_MemoEdit> w = Open({{"sDBFldName", "SSRCSQLQRY"}, {"sPrefix", "B_"}}, "SQL Statement");
        w->txtEditor->SetText(c.text);
        w->btnSave->click();
        // The list holds one entry per test run, so {true} means exactly one test with the flag
        // up, and an empty list means none.
        EXPECT_EQ(testedUnseen, c.testedUnseen ? QList<bool>{true} : QList<bool>{});
        // Case by case this is true, false, false: the failed test of the second case has to take
        // the flag down again.
        EXPECT_EQ(state.bTestOnly, c.testedUnseen && c.saved);
        if (c.saved) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
            EXPECT_EQ(Stored("sSrcSqlQry"), c.text);
        } else {
            EXPECT_FALSE(w.isNull());
            // Deleting goes past the window's close handling, so there is no question about the
            // unsaved text to answer.
            delete w.data();
        }
        // Throws away the refused "B" so that the next case starts from the stored text.
        row->Cancel();
    }

    // An editor opened on a new sequence row leaves no flag behind.
    state.bTestOnly = true;
    // The flag was raised by hand just before, so finding it down afterwards shows that the editor
    // cleared it, not that it was never set.
    row->Insert();
    QPointer<Tfc_MemoEdit> w = Open({{"sDBFldName", "SAFTLDRECSCPTS"}, {"sPrefix", ""}}, "Before Record Processing Scripts");
    delete w.data();
    EXPECT_FALSE(state.bTestOnly);
    row->Cancel();
    EXPECT_TRUE(prompter.scriptDone());
}

// A row's name dropped on the script goes in at the drop point, in place of a selection,
// followed by ", " while Shift is held.
TEST_F(MemoEditWindow, NamesDroppedOnTheScript)
{
    QPointer<Tfc_MemoEdit> w = Open({{"sDBFldName", "SAFTLDRECSCPTS"}, {"sPrefix", ""}}, "Before Record Processing Scripts");
    QWidget *target = w->txtEditor->viewport();
    // Five pixels from the right edge on the first line, well past the short texts used here, so
    // the drop point resolves to the end of the line.
    const QPoint beyondTheLine(target->width() - 5, 5);
    // The first two cases differ in Shift alone, which adds ", " after the name. In the third the
    // whole text is selected, so the name replaces it instead of being added at the drop point.
    struct Case {
        const char *before;
        bool selectAll;
        Qt::KeyboardModifiers modifiers;
        const char *after;
    } cases[] = {{"x := Upper(", false, Qt::NoModifier, "x := Upper(CustName"},
                 {"x := Concat(", false, Qt::ShiftModifier, "x := Concat(CustName, "},
                 {"Trim(X)", true, Qt::NoModifier, "CustName"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        w->txtEditor->SetText(c.before);
        if (c.selectAll)
            w->txtEditor->selectAll();
        // Both events keep just a pointer to this data, so it has to live until the drop has been
        // handled.
        QMimeData mime;
        mime.setData(QString::fromLatin1(kNameMime), "CustName");
        mime.setText("CustName");
        // The drop reaches the editor the way a drag delivers it: entered first, then dropped.
        QDragEnterEvent enter(beyondTheLine, Qt::CopyAction, &mime, Qt::LeftButton, c.modifiers);
        // Sent to the viewport, because a scrolling editor receives its drag and drop events there
        // and not on the outer widget.
        QCoreApplication::sendEvent(target, &enter);
        // In a real drag, a widget that refuses the enter event gets no drop.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(beyondTheLine), Qt::CopyAction, &mime, Qt::LeftButton, c.modifiers);
        QCoreApplication::sendEvent(target, &drop);
        EXPECT_EQ(w->txtEditor->Text(), c.after);
    }
    delete w.data();
}

TEST_F(MemoEditWindow, ScriptIsCheckedWithTheTestValues)
{
    QPointer<Tfc_MemoEdit> w = Open({{"sDBFldName", "SAFTLDRECSCPTS"}, {"sPrefix", ""}}, "Before Record Processing Scripts");
    EXPECT_FALSE(w->pnlParams->isVisible());
    EXPECT_TRUE(w->cmbRunCount->isVisible());
    // One click leads to 1000 and four more come back to 1, so the button goes round the counts
    // instead of stopping at the last.
    w->btnRunCount->click();
    EXPECT_EQ(w->cmbRunCount->currentText(), "1000");
    for (int i = 0; i < 4; ++i)
        w->btnRunCount->click();
    EXPECT_EQ(w->cmbRunCount->currentText(), "1");

    w->txtEditor->SetText("x := Upper(CustName)\nEnd.");
    // Queued first because the message box opens inside click(), which doesn't return until the
    // box is closed.
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->btnValidate->click();
    EXPECT_EQ(prompter.shownTexts().last(), "Executed successfully");
    // The test value "acme" of CustName went through Upper, and the variable x is listed under its
    // name in capitals.
    EXPECT_TRUE(w->memVariables->toPlainText().contains("X = ACME")) << w->memVariables->toPlainText().toStdString();
    vxtest::SaveGrab(w, "script");

    // Without "End." saving is refused and the window stays.
    w->txtEditor->SetText("x := Upper(CustName)");
    prompter.closeNextMessage(TMessageBoxClose::Button);
    // Called directly, not through the button, to get the result: false means nothing was saved.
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
    // The prefix decides what this window is. The same field opened with another prefix is the
    // file header editor, which has no Insert Into.
    QPointer<Tfc_MemoEdit> w =
        Open({{"sDBFldName", "sSqlHeader"}, {"sPrefix", "Server-side Scripts"}}, "Database Server-Side Scripts ");
    EXPECT_EQ(w->btnValidate->text(), "Insert Into");
    // The click asks for the table name first and shows its message afterwards, and both happen
    // before it returns.
    prompter.answerNextInput(mrOk, "DEST");
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->btnValidate->click();
    const QString text = w->txtEditor->Text();
    // The columns follow their source positions, CustName 1 and ID 2, not the order of the hook's
    // list, where ID comes first.
    EXPECT_TRUE(text.startsWith("INSERT INTO DEST\r\n(\r\n  CustName, ID, C3")) << text.toStdString();
    // Lines of the column list begin with two blanks after the line break, so three matches mean
    // that the 25 columns were wrapped over three lines.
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
    // The reference grid keeps the hook's order, unlike the generated Insert Into: ID is row 0 and
    // CustName row 1.
    EXPECT_EQ(w->grdSrcFields->item(1, 0)->text(), "CustName");
    vxtest::SaveGrab(w, "script_reference_panel");

    // A double-clicked column into the empty editor, an operator, a statement and the end.
    emit w->grdSrcFields->cellDoubleClicked(1, 0);
    w->InsertOperator(" := ");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), " := ");
    w->InsertOperator("Upper(CustName)");
    w->StatementClick("If");
    w->StatementClick("End.");
    // The two blanks before ":=" come from two insertions, one after the column name and one at
    // the start of the operator. A statement begins on a new line if text stands before it, and
    // ends with a line break.
    EXPECT_EQ(w->txtEditor->Text(),
              "CustName  := Upper(CustName)\r\nif (%Var = %Var) then\r\n{ \r\n\r\n}\r\nEnd.\r\n");
    // Inserting text already puts the row into edit state, before any save.
    EXPECT_EQ(row->State(), TDataSetState::Edit);

    // Uppercase converts the selection only.
    w->txtEditor->SetText("x := upper(custname) End.");
    // Line and column of the start and the end, counted from 0 with the end left out: columns 5 to
    // 9 of "x := upper(" are "upper".
    w->txtEditor->setSelection(0, 5, 0, 10);
    w->ConvertSelection(true);
    EXPECT_EQ(w->txtEditor->Text(), "x := UPPER(custname) End.");

    // A timed run goes behind the wait form and tells its three times.
    w->txtEditor->SetText("x := Upper(CustName) End.");
    w->cmbRunCount->setCurrentText("1000");
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->btnValidate->click();
    const QStringList lines = prompter.shownTexts().last().split("\r\n");
    // A timed run reports on three lines, where a single run just says that it succeeded.
    ASSERT_EQ(lines.size(), 3) << prompter.shownTexts().last().toStdString();
    EXPECT_TRUE(lines[0].startsWith("Scripts execution time: "));
    EXPECT_TRUE(lines[2].startsWith("Reference data loading time: "));
    // An engine error of a timed run reaches the window, in a plain message box.
    w->txtEditor->SetText("x := NoSuchFunction(CustName) End.");
    // The run count is still 1000 from above, so this run is timed too.
    w->btnValidate->click();
    EXPECT_TRUE(prompter.shownTexts().last().contains("[ZIV-")) << prompter.shownTexts().last().toStdString();

    // Import: the text is cleared after the question; a missing file is told; a Windows-1252
    // file is read in the encoding chosen.
    const QString file = backend.tempFile("import.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A lone byte A3 is the pound sign in Windows-1252 but isn't valid UTF-8, so reading it back
    // as U+00A3 shows that the chosen encoding was used.
    f.write("x := \"\xA3\" End.");
    f.close();
    QString chosen = file + ".missing";
    // Returning true means a file was chosen. The name is held by reference, so setting "chosen"
    // below redirects the next import, and the window has to be gone before these locals are.
    w->ChooseImportFile = [&](QString &name, TTextEncoding &encoding) {
        name = chosen;
        encoding = TTextEncoding::Windows1252;
        return true;
    };
    prompter.answerNextQuestion(mrYes);
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->ImportClick();
    EXPECT_EQ(prompter.shownTexts().last(), "File does not exist.");
    // The text is gone although the import failed: clearing comes before the check that the file
    // exists.
    EXPECT_TRUE(w->txtEditor->Text().isEmpty());
    chosen = file;
    // The editor is empty now, so no answer is queued for this import. The one after it finds text
    // again, asks, and is told No.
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
    // The names go in as quoted literals, making a heading row, in the order of the hook's list:
    // ID before CustName.
    EXPECT_TRUE(w->txtEditor->Text().startsWith("SELECT 'ID', 'CustName', 'C3', ")) << w->txtEditor->Text().toStdString();
    EXPECT_TRUE(w->txtEditor->Text().endsWith(", 'C25'"));
    prompter.answerNextQuestion(mrNo);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));

    w = Open({{"sDBFldName", "SAFTLDRECSCPTS"}, {"sPrefix", ""}, {"bViewMode", true}}, "Before Record Processing Scripts");
    EXPECT_FALSE(w->pnlReference->isVisible());
    EXPECT_EQ(w->txtEditor->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(w->btnSave->isVisible());
    // In view mode the statement buttons leave the text alone, so it stays the empty script that
    // is stored.
    w->StatementClick("End.");
    EXPECT_EQ(w->txtEditor->Text(), "");
    vxtest::SaveGrab(w, "script_view_mode");
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_F(MemoEditWindow, OpensOverTheTemplateWindowWithTheMainWindowsFontAndZooms)
{
    // A stand-in for the template window the editor is opened for.
    // Wider than the editor's least width, as the template window is.
    QWidget templateWindow;
    // The placing below is worked out from these numbers. The window needs a geometry but doesn't
    // have to be shown.
    templateWindow.setGeometry(100, 50, 1400, 800);
    // Held without the percent sign and set before Open, since the editor takes its first zoom
    // when it is created.
    state.sZoom = "125";
    QPointer<Tfc_MemoEdit> w = Open({{"sDBFldName", "SSRCSQLQRY"}, {"sPrefix", "B_"},
                                     {"Ofc_Config", QVariant::fromValue<QObject *>(&templateWindow)}},
                                    "SQL Statement");
    // Without the catalogue: three quarters of the width, 20 lower, 10 below the top, centred.
    EXPECT_EQ(w->geometry(), QRect(275, 60, 1050, 780));
    // The sizes fit a base of 10 with halves rounded to the even number: 125% is 12.5 and gives
    // 12, 75% is 7.5 and gives 8, 200% gives 20.
    EXPECT_EQ(w->txtEditor->FontSize(), 12);
    EXPECT_EQ(w->cmbZoom->currentText(), "125%");
    w->cmbZoom->setCurrentText("75%");
    EXPECT_EQ(w->txtEditor->FontSize(), 8);
    w->cmbZoom->setCurrentText("200%");
    EXPECT_EQ(w->txtEditor->FontSize(), 20);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));

    // The scripts show the catalogue and take the rule editor's place.
    w = Open({{"sDBFldName", "SAFTLDRECSCPTS"}, {"sPrefix", ""},
              {"Ofc_Config", QVariant::fromValue<QObject *>(&templateWindow)}},
             "Before Record Processing Scripts");
    EXPECT_TRUE(w->pnlCatalogue->isVisible());
    // With the catalogue the editor is 10 in from the left and right edges and 20 in from the top
    // and bottom: 1400 - 20 = 1380 and 800 - 40 = 760.
    EXPECT_EQ(w->geometry(), QRect(110, 70, 1380, 760));
    vxtest::SaveGrab(w, "script_over_template_window");
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    EXPECT_TRUE(prompter.scriptDone());
}

namespace {

// The scripts' catalogue and reference grids over a data module (SQLite and the PostgreSQL test
// server) with two business groups, a translation table and a regular-expression table.
class MemoEditCatalogue : public tstest::StoreFixture {
protected:
    void SetUp() override
    {
        // Comes first, because the connection and the data module used below are the base
        // fixture's.
        StoreFixture::SetUp();
        vx::DbConnection &db = repo();
        tstest::SeedTemplate(db);
        maptest::Insert(db, "Sys_Dic_Hdr", {{"iDicCode", 1}, {"sName", "Codes"}});
        maptest::Insert(db, "Sys_Grp_Hdr", {{"iGrpHdrCode", 1}, {"sName", "FRUIT"}});
        maptest::Insert(db, "Sys_Grp_Hdr", {{"iGrpHdrCode", 2}, {"sName", "VEG"}});
        maptest::Insert(db, "Sys_Pattrn_Grp", {{"iPattrnCode", 1}, {"sName", "Digits"}});
        // A lookup table that is already open would still hold the rows from before the inserts.
        // Closed, it is read afresh when the window needs it.
        for (TQueryDataSet *table : {dm->tb_Sys_Dic_Hdr, dm->tb_Sys_Grp_Hdr, dm->tb_Sys_Pattrn_Grp}) {
            if (table->Active())
                table->Close();
        }
        row = std::make_unique<TQueryDataSet>(db);
        row->SetSQL("select * from Imp_Cfg");
        row->Open();
        context.dm = dm.get();
    }
    void TearDown() override
    {
        // The window goes first, as it points to the row dataset and the data module. The QPointer
        // is null if a test has already deleted it.
        if (window)
            delete window.data();
        row.reset();
        StoreFixture::TearDown();
    }
    void OpenScripts()
    {
        TMemoEditHooks hooks;
        hooks.sourceColumns = [] {
            return QList<TScriptColumn>{{"ID", "INTEGER", "1"}, {"CustName", "STRING", "acme"}};
        };
        TWindowRegistry registry;
        RegisterMappingWindows(registry);
        // Kept in the fixture and not in the test, so TearDown can remove the window even when an
        // ASSERT ends the test early.
        window = qobject_cast<Tfc_MemoEdit *>(registry.create(
            "Tfc_MemoEdit", context,
            {{"sDBFldName", "SAFTLDRECSCPTS"}, {"sPrefix", ""}, {"ds_Imp_Cfg", QVariant::fromValue<QObject *>(row.get())},
             {"MemoEditHooks", QVariant::fromValue(hooks)}}));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    vxtest::ScriptedPrompter prompter;
    std::unique_ptr<TQueryDataSet> row;
    TShellContext context;
    QPointer<Tfc_MemoEdit> window;
};

TEST_P(MemoEditCatalogue, EntriesAndReferenceNamesGoIntoTheScript)
{
    OpenScripts();
    Tfc_MemoEdit &w = *window;
    ASSERT_TRUE(w.pnlCatalogue->isVisible());
    ASSERT_EQ(w.catalogueLists.size(), 9u);
    EXPECT_EQ(w.dbgGrps->DataSet()->RecordCount(), 2);
    EXPECT_EQ(w.dbgrdDictionary->DataSet()->RecordCount(), 1);
    EXPECT_EQ(w.dbgPatnGrps->DataSet()->RecordCount(), 1);
    // The backend's name is part of the picture's name, so the two runs don't overwrite each
    // other's file.
    vxtest::SaveGrab(&w, "script_catalogue_" + QString::fromStdString(vxtest::BackendName({GetParam(), 0})));

    // The current source column goes into a one-column entry; the statement is ended.
    w.txtEditor->SetText("");
    w.grdSrcFields->setCurrentCell(1, 0);
    // The entry's placeholder var%Field becomes the current column: " Trim(var%Field)" turns into
    // "Trim(CustName) ;", losing its leading blank because the text was empty.
    w.InsertCatalogueEntry(" Trim(var%Field)");
    EXPECT_EQ(w.txtEditor->Text(), "Trim(CustName) ;");
    // From the list itself: the current regular-expression table fills its placeholder.
    QComboBox *regex = w.catalogueLists[5];
    // The list is picked by position, so its name is checked in case the order of the lists
    // changes.
    ASSERT_EQ(regex->objectName(), "cmboMiscFunctions");
    const int item = regex->findText(" Regexp_ReplaceTbl(var%PatternGrp,var%Field,b%CaseSensitive)");
    ASSERT_GE(item, 0);
    // Changing the current index from code doesn't emit activated, so the signal is sent by hand
    // as if the user had picked the entry.
    emit regex->activated(item);
    // The table name goes in as a quoted string, the column bare and the flag as _FALSE. The
    // leading blank stays this time, because it separates the entry from the text before it.
    EXPECT_EQ(w.txtEditor->Text(), "Trim(CustName) ; Regexp_ReplaceTbl(\"Digits\",CustName,_FALSE) ;");
    EXPECT_EQ(regex->currentIndex(), -1);

    // The parameter dialog's answer, with the leading blank of the whole text dropped.
    w.txtEditor->SetText("");
    // Has to be set up before the entry is inserted: the dialog runs inside that call, which waits
    // until it is closed.
    vxtest::AnswerNextModal([](QWidget *dialog) {
        auto *param = static_cast<Tfc_MappingFunParam *>(dialog);
        // The dialog opens with the current source column already filled in, so just the two
        // numbers need typing.
        EXPECT_EQ(param->fields[0]->currentText(), "CustName");
        param->fields[1]->setEditText("2");
        param->fields[2]->setEditText("3");
        dialog->findChild<QPushButton *>("btnSave")->click();
    });
    w.InsertCatalogueEntry(" Substr(var%Field,i%From,i%Length)");
    EXPECT_EQ(w.txtEditor->Text(), "Substr(CustName,2,3) ;");

    // A double-clicked reference name, followed by a blank in an empty text.
    w.txtEditor->SetText("");
    emit w.dbgrdDictionary->doubleClicked(w.dbgrdDictionary->model()->index(0, 0));
    EXPECT_EQ(w.txtEditor->Text(), "Codes ");
    // Without a current source column nothing goes in.
    w.grdSrcFields->setRowCount(0);
    // With no rows there is no current cell, and the entry is dropped whole rather than inserted
    // with its placeholder unfilled.
    w.InsertCatalogueEntry(" Trim(var%Field)");
    EXPECT_EQ(w.txtEditor->Text(), "Codes ");
}

// The template window as the sequence editor knows it: its session and type.
class TemplateWindowStandIn : public QWidget, public TSequenceEditorCaller {
public:
    // Keeps references to the session and builds its tables on the session's datasets, so both
    // arguments have to outlive this window.
    TemplateWindowStandIn(TConfigSession &session, Tdm_main &dm)
        : session_(session), xml_(dm, session.qry_xml_List(), session.qry_IMP_MAIN(), session.qry_IMP_SRC())
    {
    }
    TConfigSession &Session() override { return session_; }
    TXmlTables &XmlTables() override { return xml_; }
    vx::TMyTemplateType TemplateType() const override { return vx::myTtDB_DB; }
    QWidget *Window() override { return this; }

private:
    TConfigSession &session_;
    TXmlTables xml_;
};

// Gives the session the window object it requires and leaves every reaction at the base class's
// default.
class NoSessionWindow : public TConfigSessionWindow {};

// The sequence editor's hand-over: its properties, its source SQL and its test buttons.
class SequenceEditorStandIn : public QObject {
    Q_OBJECT
public:
    // The editor receives its caller as a plain QObject, so it can reach this by name through the
    // meta-object, which is why it is marked invokable.
    Q_INVOKABLE QString GetSourceQry() { return QStringLiteral("select * from customers"); }
    Q_INVOKABLE void btnTestSqlClick() { ++sqlTests; }
    int sqlTests = 0;
};

// Opened by the sequence editor (only "OCaller" handed over), the editor works on the template
// window's sequence row, source columns (in their order in the source) and destination tables.
TEST_P(MemoEditCatalogue, OpenedByTheSequenceEditorTakesItsHandOver)
{
    vx::DbConnection &db = repo();
    db.exec("update Imp_Main set sStatus = 'Edit'");
    // Field 11 gets position 2 and field 12 position 1, so the order of the codes is the reverse
    // of the order in the source and the two can't be confused in the result.
    db.exec("update Imp_Src_Fld set sFldName = 'CustName', sFldType = 'STRING', iFldPosInFile = 2, iVertual = 0 "
            "where iFldCode = 11");
    db.exec("update Imp_Src_Fld set sFldName = 'ID', sFldType = 'INTEGER', iFldPosInFile = 1, iVertual = 0 "
            "where iFldCode = 12");
    selectInList(tstest::kCode, tstest::kVer);
    NoSessionWindow sessionWindow;
    TConfigSession session(*dm, sessionWindow, mytEdit, QStringLiteral("EDITOR"));
    // The session is told which template and version to use before OpenTemplate loads them, and
    // PrepareShow follows once they are loaded.
    session.iMainCode = tstest::kCode;
    session.iVerNum = tstest::kVer;
    session.OpenTemplate();
    session.PrepareShow();
    TemplateWindowStandIn templateWindow(session, *dm);
    SequenceEditorStandIn sequenceEditor;
    // These names aren't declared in the class, so Qt stores them as dynamic properties, which the
    // editor can read by name like declared ones.
    sequenceEditor.setProperty("Ofc_Config", QVariant::fromValue<QObject *>(&templateWindow));
    sequenceEditor.setProperty("sDBFldName", "sSqlHeader");
    sequenceEditor.setProperty("sPrefix", "Server-side Scripts");
    sequenceEditor.setProperty("Open_type", int(mytEdit));

    TWindowRegistry registry;
    RegisterMappingWindows(registry);
    window = qobject_cast<Tfc_MemoEdit *>(
        registry.create("Tfc_MemoEdit", context, {{"OCaller", QVariant::fromValue<QObject *>(&sequenceEditor)}}));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->btnValidate->text(), "Insert Into");
    // No dataset was handed over, so the window must have reached this one through the caller's
    // template window.
    EXPECT_EQ(window->ds_Imp_Cfg, &session.qry_Imp_Cfg());

    prompter.answerNextInput(mrOk, "DEST");
    prompter.closeNextMessage(TMessageBoxClose::Button);
    window->btnValidate->click();
    // The table name comes from the answered input, the columns from the session in source order,
    // and the inner select from the caller's GetSourceQry.
    EXPECT_EQ(window->txtEditor->Text(),
              "INSERT INTO DEST\r\n(\r\n  ID, CustName\r\n)\r\n(\r\nselect * from customers\r\n)\r\n");
    EXPECT_EQ(prompter.shownTexts().last(), "The destination table \"Processing Rule\" was to _FALSE");
    TQueryDataSet &tables = session.qry_Imp_Dest_Tbl();
    ASSERT_EQ(tables.RecordCount(), 2);
    // Both destination rows must have changed, not just the current one.
    for (tables.First(); !tables.Eof(); tables.Next())
        EXPECT_EQ(tables.Text("sActionTrg"), "_FALSE");
    // Deleted here and not left to TearDown, because the session and the template window it works
    // on are locals that end with this test.
    delete window.data();
}

// Runs each catalogue test once per database, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, MemoEditCatalogue,
                         ::testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres), vxtest::BackendName);

} // namespace

#include "test_fcMemoEdit.moc"
