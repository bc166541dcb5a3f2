// The rule editor over a stored template's copy: a source column CustName with the test value
// "acme", its rule evaluated, written by OK and stored by the template's Save; a timed run; a
// new validation rule made through the rule dialog; the rule list; pictures of each window.
#include "ScriptedPrompter.h"
#include "TemplateStoreTestSetup.h"
#include "WidgetTestSupport.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/common/widgets/MyDBGrid.h"
#include "GridTitles.h"
#include "client/mapping/widgets/fcAllRejRules.h"
#include "client/mapping/widgets/fcMapping.h"
#include "client/mapping/widgets/fcMappingFunParam.h"
#include "client/mapping/widgets/fcRule.h"
#include "client/mapping/widgets/fcSrcFldTestVal.h"
#include "client/shell/ucMainState.h"
#include "client/templates/ucConfigSession.h"
#include "expr/ucUniCodeExpression.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vx::client;
using namespace tstest;

namespace {

class NoWindow : public TConfigSessionWindow {};

class MappingWindowTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        DbConnection &db = repo();
        SeedTemplate(db, {.status = QStringLiteral("Edit")});
        for (const char *sql : {"update Imp_Src_Fld set sFldName = 'CustName', sFldType = 'STRING', "
                                "sFldDefValue = 'acme', sFldMap = '' where iFldCode = 11",
                                "update Imp_Src_Fld set iVertual = 0", "update Imp_Cfg set sAftLdRecScpts = ''",
                                "update Imp_Main set sCustFld2 = '', sRulesTrgOn = '1'",
                                "update Imp_Src set sSrcDateFmt = 'dd/mm/yyyy', sSrcTimeFmt = 'hh:nn:ss'"}) {
            SqlStatement q(db);
            q.setSql(sql);
            q.exec();
        }
        selectInList(kCode, kVer);
        session = std::make_unique<TConfigSession>(*dm, window, mytEdit, QStringLiteral("EDITOR"));
        session->iMainCode = kCode;
        session->iVerNum = kVer;
        session->OpenTemplate();
        session->PrepareShow();
        context.dm = dm.get();
    }
    void TearDown() override
    {
        session.reset();
        StoreFixture::TearDown();
    }
    TMappingTarget sourceRule(const QString &rule = {})
    {
        TMappingTarget t;
        t.caller = TMappingCaller::SrcFld;
        t.sRule = rule;
        t.sFldType = "STRING";
        return t;
    }
    QString stored(const QString &sql) { return dmtest::Scalar(repo(), sql).toString(); }

    vxtest::ScriptedPrompter prompter;
    NoWindow window;
    std::unique_ptr<TConfigSession> session;
    TShellContext context;
};

TEST_P(MappingWindowTest, UpperOfCustNameValidatedWrittenAndSaved)
{
    Tfc_Mapping editor(context);
    editor.SetCaller(sourceRule(), session.get());
    editor.show();
    editor.txtEditor->SetText("Upper(CustName)");
    QString shown;
    vxtest::AnswerNextModal([&](QWidget *dialog) {
        shown = dialog->findChild<QPlainTextEdit *>("moResult")->toPlainText();
        vxtest::SaveGrab(dialog, "Tfc_MappResult_" + QString::fromStdString(vxtest::BackendName({GetParam(), 0})));
        EXPECT_FALSE(dialog->findChild<QPushButton *>("btnOk")->isVisible());
        dialog->findChild<QPushButton *>("btnCancel")->click();
    });
    editor.btnTest->click();
    EXPECT_EQ(shown, "ACME");
    EXPECT_TRUE(editor.Editor().bValidated);
    vxtest::SaveGrab(&editor, "Tfc_Mapping_" + QString::fromStdString(vxtest::BackendName({GetParam(), 0})));

    // OK after the validation writes at once; Save stores it in the repository.
    editor.btnOk->click();
    EXPECT_TRUE(editor.bAccepted);
    EXPECT_EQ(session->qry_Imp_Src_Fld().Text("SFLDMAP"), "Upper(CustName)");
    EXPECT_TRUE(session->Save());
    EXPECT_EQ(stored("select sFldMap from Imp_Src_Fld where iMainCode = 12 and iVerNum = 2 and iFldCode = 11"),
              "Upper(CustName)");
}

TEST_P(MappingWindowTest, OkWithoutValidationClosesTheResultItself)
{
    Tfc_Mapping editor(context);
    editor.SetCaller(sourceRule("Trim(CustName) || \"!\""), session.get());
    editor.show();
    editor.btnOk->click();
    EXPECT_TRUE(editor.bAccepted);
    EXPECT_EQ(editor.sColumn_1, "Trim(CustName) || \"!\"");
    EXPECT_EQ(session->qry_Imp_Src_Fld().Text("SFLDMAP"), "Trim(CustName) || \"!\"");
}

TEST_P(MappingWindowTest, HundredThousandRuns)
{
    Tfc_Mapping editor(context);
    editor.SetCaller(sourceRule("Upper(CustName)"), session.get());
    editor.show();
    editor.cmbExecCount->setCurrentIndex(editor.cmbExecCount->findData(100000));
    EXPECT_EQ(editor.cmbExecCount->toolTip(), "Execute 100000 Times");
    editor.btnTest->click();
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_TRUE(prompter.shown()[0].text.startsWith("Validation Count: 100000\r\n\r\nExecution time: "));
}

TEST_P(MappingWindowTest, CatalogueEntriesInsertedAtTheCaret)
{
    Tfc_Mapping editor(context);
    editor.SetCaller(sourceRule(), session.get());
    editor.show();
    editor.dbgSrcFld->DataSet()->First();
    ASSERT_EQ(editor.dbgSrcFld->DataSet()->Text("SFLDNAME"), "CustName");
    editor.InsertCatalogueEntry(" Trim(var%Field)");
    EXPECT_EQ(editor.txtEditor->Text(), "Trim(CustName)");
    vxtest::AnswerNextModal([](QWidget *dialog) {
        auto *param = static_cast<Tfc_MappingFunParam *>(dialog);
        EXPECT_EQ(param->fields[0]->currentText(), "CustName");
        param->fields[1]->setEditText("2");
        param->fields[2]->setEditText("3");
        vxtest::SaveGrab(dialog, "Tfc_MappingFunParam");
        dialog->findChild<QPushButton *>("btnSave")->click();
    });
    editor.InsertCatalogueEntry(" || Substr(var%Field,i%From,i%Length)");
    EXPECT_EQ(editor.txtEditor->Text(), "Trim(CustName) || Substr(CustName,2,3)");
}

TEST_P(MappingWindowTest, RuleDialogMakesARule)
{
    TQueryDataSet &rules = session->qry_IMP_RULES();
    rules.Close();
    rules.SetParam("ICFGCODE", kCfg1);
    rules.SetParam("IRULETYPE", 0);
    rules.SetParam("IVERNUM", kVer);
    rules.Open();
    // The source columns window's before-post: the rule's own keys.
    rules.BeforePost = [this](TQueryDataSet &ds) {
        if (ds.Value("iRuleCode").isNull())
            ds.SetFieldValue(ds.FieldIndex("iRuleCode"), dm->get_sequence("SEQ_ImpRulCode"));
        ds.SetFieldValue(ds.FieldIndex("iCfgCode"), kCfg1);
        ds.SetFieldValue(ds.FieldIndex("iFldCode"), 11);
    };
    rules.Insert();
    Tfc_Rule dialog(context);
    dialog.SetRule(&rules, session.get(), "CustName", "STRING", 0);
    dialog.show();
    EXPECT_FALSE(dialog.spbtn_RuleExpression->isEnabled());
    dialog.ChooseRule("7", QString(120, 'n'));
    EXPECT_EQ(dialog.edtName->text(), QString(100, 'n'));
    EXPECT_TRUE(dialog.spbtn_RuleExpression->isEnabled());
    vxtest::AnswerNextModal([](QWidget *w) {
        auto *editor = static_cast<Tfc_Mapping *>(w);
        EXPECT_EQ(editor->windowTitle(), "Validation Rule");
        EXPECT_EQ(editor->lblRule->text(), "Source column ( CustName - STRING )");
        editor->txtEditor->SetText("Length(CustName) = 4");
        vxtest::SaveGrab(w, "Tfc_Mapping_validation");
        editor->btnOk->click();
    });
    dialog.spbtn_RuleExpression->click();
    EXPECT_EQ(dialog.edtExpression->text(), "Length(CustName) = 4");
    vxtest::SaveGrab(&dialog, "Tfc_Rule");
    dialog.btnSave->click();
    SqlStatement q(session->EditBuffer());
    q.setSql("select sRulZiv, iRuleType, iErrorNum, iMainCode from Imp_Rules where iCfgCode = 501 and iFldCode = 11 "
             "and sRulZiv is not null and sRuleName = :n");
    q.setValue(u"n", QString(100, 'n'));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Length(CustName) = 4");
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_EQ(q.value(2).toInt(), 7);
    EXPECT_EQ(q.value(3).toInt(), kCode);
}

// What Validate checked is no longer what OK writes once the text is edited: a text left blank
// is refused with message 11, any other is evaluated again; neither reaches the rule row.
TEST_P(MappingWindowTest, RuleTextEditedAfterValidateIsCheckedAgain)
{
    TQueryDataSet &rules = session->qry_IMP_RULES();
    rules.Close();
    rules.SetParam("ICFGCODE", kCfg1);
    rules.SetParam("IRULETYPE", 0);
    rules.SetParam("IVERNUM", kVer);
    rules.Open();
    struct Case {
        const char *edited;
        const char *message;     // shown in the message box
        const char *resultError; // shown by the result dialog of OK's evaluation
    } cases[] = {{"  ", "Rule must be entered!", nullptr},
                 {"", "Rule must be entered!", nullptr},
                 {"Upper(CustName)", nullptr, "Validation rule result must be Boolean [True , False] only"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edited);
        rules.Insert();
        Tfc_Rule dialog(context);
        dialog.SetRule(&rules, session.get(), "CustName", "STRING", 0);
        dialog.show();
        dialog.ChooseRule("7", "Name too short");
        QString resultError;
        bool stayedOpen = false;
        vxtest::AnswerNextModal([&](QWidget *w) {
            auto *editor = static_cast<Tfc_Mapping *>(w);
            editor->txtEditor->SetText("Length(CustName) = 4");
            vxtest::AnswerNextModal([](QWidget *result) { result->findChild<QPushButton *>("btnCancel")->click(); });
            editor->btnTest->click();
            EXPECT_TRUE(editor->Editor().bValidated);
            editor->txtEditor->SetText(c.edited);
            EXPECT_FALSE(editor->Editor().bValidated);
            if (c.resultError) {
                vxtest::AnswerNextModal([&](QWidget *result) {
                    resultError = result->findChild<QPlainTextEdit *>("lblException")->toPlainText();
                    vxtest::SaveGrab(result, "Tfc_MappResult_not_boolean");
                    result->findChild<QPushButton *>("btnCancel")->click();
                });
            }
            const size_t before = prompter.shown().size();
            editor->btnOk->click();
            stayedOpen = editor->isVisible();
            if (!c.resultError)
                vxtest::SaveGrab(editor, "Tfc_Mapping_blank_rule");
            if (c.message) {
                ASSERT_GT(prompter.shown().size(), before);
                EXPECT_EQ(prompter.shown().back().text, c.message);
            }
            editor->reject();
        });
        dialog.spbtn_RuleExpression->click();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(resultError, c.resultError ? c.resultError : "");
        EXPECT_EQ(dialog.edtExpression->text(), "");
        rules.Cancel();
    }
    SqlStatement q(session->EditBuffer());
    q.setSql("select count(*) from Imp_Rules where sRuleName = 'Name too short'");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

TEST_P(MappingWindowTest, RuleListPicksAColumn)
{
    Tfc_AllRejRules list(context);
    list.OpenList(session->EditBuffer(), kCfg1, kVer, kCode);
    list.show();
    ASSERT_EQ(list.qry_IMP_RULES().TotalRecordCount(), 1);
    vxtest::SaveGrab(&list, "Tfc_AllRejRules");
    EXPECT_EQ(vxtest::ShownColumnTitles(list.dbgrdRules), QStringList({"Column Name", "Rule ID", "Message", "Validation Rule"}));
    list.qry_IMP_RULES().First();
    emit list.dbgrdRules->doubleClicked(list.dbgrdRules->model()->index(0, 0));
    EXPECT_EQ(list.sSrcDestColumnName, "CustName");
}

// The source grid's popup: a test value typed and saved reaches the rule's variable, the
// template's copy and the template window's own list; one typed and closed is dropped; a
// virtual column's value comes from its rule and cannot be edited.
TEST_P(MappingWindowTest, TestValueEditedFromTheSourceGrid)
{
    {
        SqlStatement q(session->EditBuffer());
        q.setSql("update Imp_Src_Fld set sFldName = 'Shout', sFldType = 'STRING', iVertual = 1, "
                 "sFldMap = 'Upper(CustName) || \"!\"' where iFldCode = 12");
        q.exec();
    }
    Tfc_Mapping editor(context);
    editor.SetCaller(sourceRule(), session.get());
    editor.show();
    TQueryDataSet &grid = *editor.dbgSrcFld->DataSet();
    grid.First();
    ASSERT_EQ(grid.Text("SFLDNAME"), "CustName");
    const auto editTo = [&](const QString &value, const char *button) {
        vxtest::AnswerNextModal([value, button](QWidget *dialog) {
            auto *testValue = static_cast<Tfc_SrcFldTestVal *>(dialog);
            EXPECT_EQ(testValue->windowTitle(), "Source Field: [ CustName ]");
            testValue->dbmMemo->setPlainText(value);
            vxtest::SaveGrab(dialog, "Tfc_SrcFldTestVal");
            dialog->findChild<QPushButton *>(button)->click();
        });
        QMenu *popup = editor.SourceGridPopup();
        QAction *edit = popup->findChild<QAction *>("mnuEditTestValue");
        ASSERT_TRUE(edit && edit->isEnabled());
        edit->trigger();
    };
    const auto evaluated = [&](const QString &rule) {
        editor.Editor().Engine().LoadLists(rule);
        return editor.Editor().Engine().Evaluate(rule).sResult;
    };
    EXPECT_EQ(evaluated("Shout"), "ACME!");
    editTo("globex", "btnOk");
    EXPECT_EQ(grid.Text("SFLDDEFVALUE"), "globex");
    EXPECT_EQ(evaluated("Upper(CustName)"), "GLOBEX");
    // The virtual column is evaluated again from the new value.
    EXPECT_EQ(evaluated("Shout"), "GLOBEX!");
    editTo("typed then closed", "btnClose");
    EXPECT_EQ(grid.Text("SFLDDEFVALUE"), "globex");
    EXPECT_EQ(evaluated("CustName"), "globex");
    // Sorting is the template window's affair while a source column's rule is edited.
    EXPECT_FALSE(editor.SourceGridPopup()->findChild<QAction *>("mnuSortByPosition")->isEnabled());
    // The virtual column's test value cannot be edited.
    for (grid.First(); !grid.Eof() && grid.Text("SFLDNAME") != "Shout"; grid.Next()) {
    }
    ASSERT_FALSE(grid.Eof());
    EXPECT_FALSE(editor.SourceGridPopup()->findChild<QAction *>("mnuEditTestValue")->isEnabled());
    vxtest::SaveGrab(&editor, "Tfc_Mapping_virtual_" + QString::fromStdString(vxtest::BackendName({GetParam(), 0})));
    editor.reject();
    EXPECT_EQ(dmtest::Scalar(session->EditBuffer(), "select sFldDefValue from Imp_Src_Fld where iFldCode = 11")
                  .toString(),
              "globex");
    // The template window's list reads the saved value once the editor has closed.
    TQueryDataSet &columns = session->qry_Imp_Src_Fld();
    for (columns.First(); !columns.Eof() && columns.Text("SFLDNAME") != "CustName"; columns.Next()) {
    }
    ASSERT_FALSE(columns.Eof());
    EXPECT_EQ(columns.Text("SFLDDEFVALUE"), "globex");
}

// A grid row dropped on the editor: at the end with Ctrl or beyond the text, followed by ", "
// with Shift, in place of a selection; leading blanks of the text dropped.
TEST_P(MappingWindowTest, NamesDroppedOnTheEditor)
{
    Tfc_Mapping editor(context);
    editor.SetCaller(sourceRule(), session.get());
    editor.show();
    const QPoint beyond(2000, 5);
    struct Case {
        const char *before;
        bool selectAll;
        Qt::KeyboardModifiers modifiers;
        const char *after;
    } cases[] = {{"Upper(", false, Qt::ControlModifier, "Upper(CustName"},
                 {"  Concat(", false, Qt::NoModifier, "Concat(CustName"},
                 {"Concat(", false, Qt::ShiftModifier, "Concat(CustName, "},
                 {"Trim(X)", true, Qt::NoModifier, "CustName"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        editor.txtEditor->SetText(c.before);
        if (c.selectAll)
            editor.txtEditor->selectAll();
        editor.DropOnEditor("CustName", beyond, c.modifiers);
        EXPECT_EQ(editor.txtEditor->Text(), c.after);
    }
}

// "Max Buffered Items": its label selects the next value and wraps to the first.
TEST_P(MappingWindowTest, MaxBufferedItemsLabelCycles)
{
    Tfc_Mapping editor(context);
    editor.SetCaller(sourceRule(), session.get());
    editor.show();
    EXPECT_EQ(editor.cmbMaxItems->currentText(), "1000");
    const char *expected[] = {"2000", "5000", "10000", "20000", "50000", "100", "1000"};
    for (const char *value : expected) {
        editor.NextMaxItems();
        EXPECT_EQ(editor.cmbMaxItems->currentText(), value);
        EXPECT_EQ(editor.Editor().Engine().iMaxItemsToLoad, QString(value).toInt());
    }
    EXPECT_TRUE(prompter.shown().empty());
    // "Refresh Items" of a reference grid loads its family of lists behind the wait form.
    // (the translation-table window clears the flag after a change)
    editor.Editor().Engine().bLoadedTransTable = false;
    QAction *refresh = editor.dbgrdDictionary->findChild<QAction *>("mnuRefreshItems");
    ASSERT_TRUE(refresh);
    refresh->trigger();
    EXPECT_TRUE(editor.Editor().Engine().bLoadedTransTable);
    EXPECT_TRUE(prompter.shown().empty());
}

// A reference-list window's change clears the loaded flag of that family only, so the editor
// loads those lists again before the next rule that uses them.
TEST_P(MappingWindowTest, ReferenceListChangeClearsThatFamilysFlag)
{
    Tfc_Mapping editor(context);
    TMappingEngine &engine = editor.Editor().Engine();
    bool *const flags[] = {&engine.bLoadedTransTable, &engine.bLoadedBusGroups, &engine.bLoadedPatternGrps,
                           &engine.bLoadedParseAddress};
    const TReferenceList lists[] = {TReferenceList::TransTables, TReferenceList::BusGroups,
                                    TReferenceList::PatternGroups, TReferenceList::ParseAddress};
    for (int changed = 0; changed < 4; ++changed) {
        for (bool *flag : flags)
            *flag = true;
        emit dm->ReferenceListChanged(lists[changed]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(*flags[i], i != changed) << "changed " << changed << ", flag " << i;
    }
}

// A template opened for viewing shows the rule read-only, and Close closes without asking.
TEST_P(MappingWindowTest, RuleDialogOfAViewedTemplateIsReadOnly)
{
    session.reset();
    session = std::make_unique<TConfigSession>(*dm, window, mytView, QStringLiteral("EDITOR"));
    session->iMainCode = kCode;
    session->iVerNum = kVer;
    session->OpenTemplate();
    session->PrepareShow();
    TQueryDataSet &rules = session->qry_IMP_RULES();
    rules.Close();
    rules.SetParam("ICFGCODE", kCfg1);
    rules.SetParam("IRULETYPE",
                   dmtest::Scalar(session->EditBuffer(), "select min(iRuleType) from Imp_Rules where iCfgCode = 501"));
    rules.SetParam("IVERNUM", kVer);
    rules.Open();
    ASSERT_FALSE(rules.Eof());
    Tfc_Rule dialog(context);
    dialog.SetRule(&rules, session.get(), "CustName", "STRING", 0);
    dialog.show();
    EXPECT_FALSE(dialog.pnlFields->isEnabled());
    EXPECT_FALSE(dialog.btnSave->isEnabled());
    EXPECT_FALSE(dialog.spbtn_RuleExpression->isEnabled());
    EXPECT_FALSE(dialog.edtErrNum->text().isEmpty());
    vxtest::SaveGrab(&dialog, "Tfc_Rule_view");
    dialog.BitBtn3->click();
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
}

// Opened over the template window: its size and place follow that window's, the font the main
// window's choice, whose zoom entry is ticked; the zoom entries set the font.
TEST_P(MappingWindowTest, OpensOverTheTemplateWindowAndZooms)
{
    // Wider than the editor's least width, as the template window is.
    QWidget templateWindow;
    templateWindow.setGeometry(100, 50, 1400, 800);
    TMainState state;
    state.sZoom = "150";
    context.state = &state;
    Tfc_Mapping editor(context);
    editor.SetCaller(sourceRule(), session.get());
    editor.SetTemplateWindow(&templateWindow);
    editor.show();
    EXPECT_EQ(editor.geometry(), QRect(110, 70, 1380, 760));
    EXPECT_EQ(editor.txtEditor->FontSize(), 14);
    ASSERT_EQ(editor.zoomActions.size(), 8);
    EXPECT_TRUE(editor.zoomActions[3]->isChecked());
    EXPECT_EQ(editor.zoomActions[7]->text(), "250%");
    editor.zoomActions[7]->trigger();
    EXPECT_EQ(editor.txtEditor->FontSize(), 25);
    EXPECT_FALSE(editor.zoomActions[3]->isChecked());
    editor.zoomActions[0]->trigger();
    EXPECT_EQ(editor.txtEditor->FontSize(), 7);

    // The "Clear" button beside the editor opens the editor's popup, whose "Clear" empties the text.
    editor.txtEditor->SetText("Upper(CustName)");
    editor.btnClear->click();
    ASSERT_TRUE(editor.editorPopup->isVisible());
    vxtest::SaveGrab(&editor, "Tfc_Mapping_clear_button");
    QAction *clear = editor.editorPopup->actions().value(0);
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->text(), "Clear");
    editor.editorPopup->hide();
    clear->trigger();
    EXPECT_EQ(editor.txtEditor->Text(), "");
    context.state = nullptr;
}

// The engine as the template window set it up on showing: a rule opened from the rule dialog,
// which passes no global variables, still sees the template's.
TEST_P(MappingWindowTest, EngineTakesWhatTheTemplateWindowGave)
{
    session->ExpressionObjects = {"dd/mm/yyyy", "hh:nn:ss", "REGION=North", true};
    Tfc_Mapping editor(context);
    TMappingTarget rule;
    rule.caller = TMappingCaller::Rule;
    editor.SetCaller(rule, session.get());
    editor.show();
    bool isNull = false;
    EXPECT_EQ(editor.Editor().Engine().Expression().ExecExpression("REGION", isNull), "North");
}

INSTANTIATE_TEST_SUITE_P(Backends, MappingWindowTest,
                         ::testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres), vxtest::BackendName);

} // namespace
