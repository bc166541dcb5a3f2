// The destination tables window and its table and column dialogs drawn off screen over a
// template window (SQLite and the PostgreSQL test server repositories; the destination is an
// SQLite database reached through "OLE DB"): a new table saved and its columns generated, Map
// All, Test All, a column and a rule edited, a "Dictionary" detail table created from the
// script window. Pictures in <build>/test-output/map_destination_windows.
#include "TemplateWindowTestSetup.h"
#include "GridTitles.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/mapping/widgets/MappingWindows.h"
#include "client/mapping/widgets/fcAcceptedTbl.h"
#include "client/mapping/widgets/fcDestFld.h"
#include "client/mapping/widgets/fcDestTables.h"
#include "client/mapping/widgets/fcDestTbl.h"
#include "client/mapping/widgets/fcRule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

using namespace vx::client;
using templatewindowtest::TemplateWindowTest;
using vxtest::Backend;

namespace {

// Uses two databases: the template repository on the backend under test, and an SQLite file that
// plays the destination. A test calls openTemplate(), then destWindow() on the result, and checks
// the session's rows through columnsOf() and the real destination through destObjects(). Rows a
// test needs in the repository go in before openTemplate().
class DestTablesWindowTest : public TemplateWindowTest {
protected:
    void SetUp() override
    {
        // The base class goes first; the mapping windows are then added to the registry that the
        // fixture uses to create them.
        TemplateWindowTest::SetUp();
        RegisterMappingWindows(registry);
        destFile = destDir.path() + "/dest.db";
        // A named connection kept for the test's own use. It is closed after the set-up but stays
        // registered, so destObjects() can open it again by name.
        auto db = QSqlDatabase::addDatabase("QSQLITE", "dest_tables_dest");
        db.setDatabaseName(destFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The three columns differ on purpose: generation must later find CODE mandatory and
        // AMOUNT with 2 decimals.
        ASSERT_TRUE(q.exec("create table DEST_CUST (CODE varchar(30) not null, NAME varchar(50), "
                           "AMOUNT numeric(10,2))"));
        db.close();
    }
    void TearDown() override
    {
        // Takes the name out again, as the next test registers the same one.
        QSqlDatabase::removeDatabase("dest_tables_dest");
        TemplateWindowTest::TearDown();
    }
    // Stores template 91, version 1, points its destination at the SQLite file, adds two source
    // columns and opens it for editing. Returns null if it could not be opened, which callers
    // check.
    Tfc_Config *openTemplate()
    {
        addFullTemplate(91, 1, "Customers out", "Edit");
        // Has to name the same file that SetUp created, as the window reaches it through this
        // connection text alone.
        exec("update Imp_Dest set sDBConnStr = 'Provider=QSQLITE;Data Source=" + destFile + "' where iMainCode = 91");
        exec("update Imp_Src set sSrcDateFmt = 'dd/mm/yyyy', sSrcTimeFmt = 'hh:nn:ss' where iMainCode = 91");
        // Each row is a name, a default value and a number used both as field code and as
        // position. The default values are what Test All later shows as results, "C-17" for CODE
        // and "Ann" for NAME.
        const char *columns[][3] = {{"CODE", "C-17", "1"}, {"NAME", "Ann", "2"}};
        for (const auto &c : columns)
            exec(QString("insert into Imp_Src_Fld (iMainCode, iVerNum, iCfgCode, iFldCode, iFldPosInFile, sFldName, "
                         "sFldType, iFldLen, iVertual, sFldDefValue) values (91, 1, 9101, %1, %1, '%2', 'STRING', 20, "
                         "0, '%3')")
                     .arg(c[2], c[0], c[1]));
        // Opened after the rows are stored, so that the editing session finds them.
        Tfc_Config *window = openExisting(91, 1, mytEdit);
        if (window)
            window->registry = &registry;
        return window;
    }
    // Hands ownership to the caller. A test that closes the window must release the pointer first,
    // because the window frees itself on closing and would otherwise be deleted twice.
    std::unique_ptr<Tfc_DestTables> destWindow(Tfc_Config *config)
    {
        std::unique_ptr<Tfc_DestTables> w(qobject_cast<Tfc_DestTables *>(registry.create("Tfc_DestTables", context)));
        // The template window has to be set before show(), since the window takes its rows from
        // that template's session.
        w->Ofc_Config = config;
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Returns one field of the destination columns as text, in row order. It reads the session's
    // data set, so changes not yet saved to the repository are included.
    QStringList columnsOf(Tfc_Config *config, const char *field)
    {
        TQueryDataSet &f = config->Session().qry_Imp_Dest_Fld();
        QStringList out;
        // Fetches the remaining rows first, so that the count in the loop covers them all.
        f.FetchAll();
        for (int row = 0; row < f.RecordCount(); ++row)
            out << vx::TRowSet::VariantText(f.RowValue(row, f.FieldIndex(field)));
        return out;
    }
    // The destination's objects of a type ("table", "index").
    QStringList destObjects(const QString &type)
    {
        // Opens the registered connection again, because SetUp and earlier calls closed it.
        auto db = QSqlDatabase::database("dest_tables_dest");
        QSqlQuery q(db);
        q.exec("select name from sqlite_master where type = '" + type + "' order by name");
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        // Closed after each look, so that the test's own connection does not stay open on the file
        // while the window works with it.
        db.close();
        return out;
    }
    // Removes the folder and the database file in it when the test object goes.
    QTemporaryDir destDir;
    QString destFile;
};

// One long run through the window in which each step builds on the one before: the generated
// columns are mapped, the mapped ones tested, one is edited, and a second table follows. Moving a
// step changes what the later checks see.
TEST_P(DestTablesWindowTest, NewTableGenerateMapTestEditAndDetailTable)
{
    Tfc_Config *config = openTemplate();
    ASSERT_TRUE(config);
    std::unique_ptr<Tfc_DestTables> w = destWindow(config);
    int closeButtons = 0;
    // Counts the visible buttons captioned "Close", so that a second one would be noticed as well
    // as a missing one.
    for (const QPushButton *b : w->findChildren<QPushButton *>())
        closeButtons += b->isVisible() && b->text() == "Close";
    EXPECT_EQ(closeButtons, 1);
    // With no table yet there is nothing to edit or map, so just the button for a new table is
    // enabled.
    EXPECT_TRUE(w->btnTblNew->isEnabled());
    EXPECT_FALSE(w->btnTblEdit->isEnabled());
    EXPECT_FALSE(w->btnMapAll->isEnabled());

    // A new table: name and method, Save, then the generation offered and accepted.
    vxtest::AnswerNextModal([&](QWidget *modal) {
        // Runs while NewTable() below is waiting in the modal dialog, which is why the handler is
        // set up before that call.
        auto *dialog = qobject_cast<Tfc_DestTbl *>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->Editor().bnew);
        EXPECT_TRUE(dialog->Editor().TableNames.contains("DEST_CUST"));
        EXPECT_FALSE(dialog->pnlFile->isVisible());
        dialog->dbcbTblName->setFocus();
        dialog->dbcbTblName->setEditText("DEST_CUST");
        // Setting the text from code does not make Qt send textEdited, so the test sends the
        // signal that typing would.
        emit dialog->dbcbTblName->lineEdit()->textEdited("DEST_CUST");
        // Leaving the name box reads the table's key columns (and resets a new row's method).
        emit dialog->dbcbTblName->lineEdit()->editingFinished();
        dialog->dbcbMethod->setFocus();
        // CODE comes from the table in the destination file, so this also shows that the
        // connection text works.
        EXPECT_TRUE(dialog->Editor().KeyNames.contains("CODE"));
        dialog->dbcbMethod->setCurrentIndex(dialog->dbcbMethod->findText("Insert"));
        // As with the name, choosing an entry from code does not send textActivated.
        emit dialog->dbcbMethod->textActivated("Insert");
        vxtest::SaveGrab(dialog, picture("table_dialog"));
        QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << prompter.shownTexts().join(" / ").toStdString();
        // If saving was refused the dialog is still open and NewTable() would not return.
        // Rejecting it lets the test go on and report the failure.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    // Queued before NewTable(), which asks this once the dialog has been saved and does not return
    // until it is answered.
    prompter.answerNextQuestion(mrYes);  // "Generate Destination Columns?"
    w->NewTable();
    EXPECT_EQ(columnsOf(config, "sFldName"), QStringList({"CODE", "NAME", "AMOUNT"}));
    // Follows from the table made in SetUp: CODE is the one column declared not null.
    EXPECT_EQ(columnsOf(config, "sFldIsMand"), QStringList({"Yes", "No", "No"}));
    // The 2 is the scale of AMOUNT numeric(10,2); the two text columns get 0.
    EXPECT_EQ(columnsOf(config, "iDecimals"), QStringList({"0", "0", "2"}));
    EXPECT_TRUE(w->btnMapAll->isEnabled());

    // Map All and Test All.
    prompter.answerNextQuestion(mrYes);
    w->MapAll();
    // Each column is mapped to its own name, AMOUNT too, although the template has no source
    // column called that.
    EXPECT_EQ(columnsOf(config, "sFldMap"), QStringList({"CODE", "NAME", "AMOUNT"}));
    prompter.answerNextQuestion(mrYes);
    w->TestAll();
    const QStringList results = columnsOf(config, "sMapResult");
    // value() gives an empty text when the list is too short, so a missing row fails the
    // comparison instead of crashing the test.
    EXPECT_EQ(results.value(0), "C-17");
    EXPECT_EQ(results.value(1), "Ann");
    // AMOUNT's rule names a source column that does not exist, so its test gives an error text in
    // place of a value.
    EXPECT_TRUE(results.value(2).startsWith("< Error > ")) << results.value(2).toStdString();
    vxtest::SaveGrab(w.get(), picture("dest_tables_window"));

    // A column edited: a default value, then a rule added through the rule dialog.
    config->Session().qry_Imp_Dest_Fld().MoveTo(1);
    // The current row was just moved to index 1, so the dialog that opens must show NAME, the
    // second column.
    vxtest::AnswerNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<Tfc_DestFld *>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->dbedtname->currentText(), "NAME");
        EXPECT_EQ(dialog->cmbType->currentText(), "STRING");
        EXPECT_TRUE(dialog->dbedtname->findText("AMOUNT") >= 0);
        EXPECT_EQ(dialog->dbeDefVal->maxLength(), 50);
        dialog->dbeDefVal->setText("nobody");
        emit dialog->dbeDefVal->textEdited("nobody");
        // The handler for the rule dialog is set up inside the one for the column dialog, right
        // before the click that opens it, so that each handler meets its own dialog.
        vxtest::AnswerNextModal([&](QWidget *ruleModal) {
            auto *rule = qobject_cast<Tfc_Rule *>(ruleModal);
            ASSERT_TRUE(rule);
            rule->edtErrNum->setText("7");
            emit rule->edtErrNum->textEdited("7");
            rule->edtName->setText("Name given");
            emit rule->edtName->textEdited("Name given");
            // The number and the name are written to the rule's row as well as to the boxes, so
            // both hold the same values when Save is clicked.
            TQueryDataSet &row = w->Logic().qry_IMP_RULES();
            row.SetFieldValue(row.FieldIndex("iErrorNum"), 7);
            row.SetFieldValue(row.FieldIndex("sRuleName"), "Name given");
            // The database and the dialog see the expression as NAME <> "", with an empty text in
            // double quotes.
            rule->SetExpression("NAME <> \"\"");
            vxtest::SaveGrab(rule, picture("rule_dialog"));
            QTest::mouseClick(rule->btnSave, Qt::LeftButton);
        });
        QTest::mouseClick(dialog->btnRuleNew, Qt::LeftButton);
        vxtest::SaveGrab(dialog, picture("column_dialog"));
        // Saves the column after the rule dialog has closed, so the default value typed earlier
        // has to survive the adding of a rule.
        QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << prompter.shownTexts().join(" / ").toStdString();
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    w->EditColumn();
    // Index 1 is again NAME, the row that was edited.
    EXPECT_EQ(columnsOf(config, "sFldDefValue").value(1), "nobody");
    // The grids reopened by the rule and the column keep their captions.
    EXPECT_EQ(vxtest::ShownColumnTitles(w->dbgrdValRules), QStringList({"Rule ID", "Message", "Validation Rule"}));
    EXPECT_EQ(vxtest::ShownColumnTitles(config->dbgDestFields),
              QStringList({"#", "Destination Column Name", "Data Type", "Length", "Decimal", "Mapping Rule",
                           "Default Value", "Mandatory", "Test Result"}));
    vxtest::SaveGrab(w.get(), picture("dest_tables_window_rule_added"));
    EXPECT_EQ(text("select count(*) from Imp_Rules where iMainCode = 91"), "0");  // still in the buffer
    vx::TRowSet rules = vx::TRowSet();
    {
        // The rule is looked up in the session's edit buffer, where it must be although the
        // repository has none yet. The block ends the statement as soon as the rows are copied
        // into rules.
        vx::SqlStatement q(config->Session().EditBuffer());
        q.setSql("select sRuleName, iRuleType from Imp_Rules where iCfgCode = 9101");
        rules.Open(q);
    }
    // ASSERT, because the two checks after it read the row.
    ASSERT_EQ(rules.RecordCount(), 1) << prompter.shownTexts().join(" / ").toStdString();
    EXPECT_EQ(rules.Text("sRuleName"), "Name given");
    EXPECT_EQ(rules.Text("iRuleType"), "1");

    // A "Dictionary" detail table created on the destination from the script window.
    vxtest::AnswerNextModal([&](QWidget *modal) {
        // The same steps as for the first table, but WORDS does not exist on the destination yet,
        // so its columns can be read just after the script has run.
        auto *dialog = qobject_cast<Tfc_DestTbl *>(modal);
        ASSERT_TRUE(dialog);
        dialog->dbcbTblName->setFocus();
        dialog->dbcbTblName->setEditText("WORDS");
        emit dialog->dbcbTblName->lineEdit()->textEdited("WORDS");
        emit dialog->dbcbTblName->lineEdit()->editingFinished();
        dialog->dbcbMethod->setFocus();
        dialog->dbcbMethod->setCurrentIndex(dialog->dbcbMethod->findText("Dictionary"));
        emit dialog->dbcbMethod->textActivated("Dictionary");
        // Choosing "Dictionary" is what switches these two: the create button on, the log box off.
        EXPECT_TRUE(dialog->btnCreateDetailTable->isEnabled());
        EXPECT_FALSE(dialog->chkLog->isEnabled());
        // Set up before the button is clicked, since that click returns only when the script
        // window has closed.
        vxtest::AnswerNextModal([&](QWidget *scriptModal) {
            auto *script = qobject_cast<Tfc_AcceptedTbl *>(scriptModal);
            ASSERT_TRUE(script);
            // The index name is built from the table name. The same index is looked for in the
            // destination file further down.
            EXPECT_TRUE(script->qry_AcceptedTable.contains("CREATE INDEX IDX1_WORDS ON WORDS"));
            vxtest::SaveGrab(script, picture("script_window"));
            prompter.answerNextQuestion(mrYes);  // run on the destination
            QTest::mouseClick(script->btnCreateTable, Qt::LeftButton);
        });
        QTest::mouseClick(dialog->btnCreateDetailTable, Qt::LeftButton);
        // The dialog has read the table again after the script ran, as WORD_COUNT is a column that
        // the script created. The comparison ignores case because the script decides how the name
        // is written.
        EXPECT_TRUE(dialog->Editor().KeyNames.contains("WORD_COUNT", Qt::CaseInsensitive));
        QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << prompter.shownTexts().join(" / ").toStdString();
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    prompter.answerNextQuestion(mrYes);  // "Generate Destination Columns?"
    w->NewTable();
    // Asks the destination file itself, so the script must really have run there and not just have
    // been shown.
    EXPECT_TRUE(destObjects("table").contains("WORDS"));
    EXPECT_TRUE(destObjects("index").contains("IDX1_WORDS"));
    EXPECT_EQ(columnsOf(config, "sFldMap").value(3), "1");  // WORD_COUNT's placeholder rule
    vxtest::SaveGrab(w.get(), picture("dest_tables_window_words"));
    EXPECT_TRUE(prompter.scriptDone());
    // The "List Target Tables" box keeps its state from one opening to the next.
    // The window frees itself when closed, so the test hands it over before closing it.
    w->ListAllAvailableTables->setChecked(false);
    // The QPointer turns null if the window frees itself, and the deletion at the end is then
    // skipped.
    QPointer<Tfc_DestTables> first = w.release();
    first->close();
    // Lets pending events run, the delayed deletion of the closed window among them, before the
    // next one is opened.
    QTest::qWait(0);
    std::unique_ptr<Tfc_DestTables> again = destWindow(config);
    EXPECT_FALSE(again->ListAllAvailableTables->isChecked());
    QPointer<Tfc_DestTables> second = again.release();
    second->close();
    QTest::qWait(0);
    if (first)
        delete first.data();
    if (second)
        delete second.data();
}

// A sequence with one destination table DEST_CUST, its columns CODE and NAME and a rule on CODE.
void addTableWithColumns(const std::function<void(const QString &)> &exec)
{
    // The codes tie the rows together: table 9201 belongs to sequence 9101 of template 91, the one
    // openTemplate() stores. Callers run this before openTemplate(), so the session loads these
    // rows when it opens.
    exec("insert into Imp_Dest_Tbl (iTblCode, iCfgCode, iMainCode, iVerNum, iTblSeq, sTblName, sMethod, sLog, sPurge) "
         "values (9201, 9101, 91, 1, 1, 'DEST_CUST', 'Insert', 'Yes', 'No')");
    const char *columns[][2] = {{"1", "CODE"}, {"2", "NAME"}};
    // The number %1 is used three ways: for CODE it is 1, which gives field code 9201 and position
    // 1, and for NAME it gives 9202 and 2. Each column is mapped to its own name.
    for (const auto &c : columns)
        exec(QString("insert into Imp_Dest_Fld (iFldCode, iTblCode, iCfgCode, iMainCode, iVerNum, iFldPosInFile, "
                     "sFldName, sFldType, iFldLen, sFldMap) values (920%1, 9201, 9101, 91, 1, %1, '%2', 'STRING', 20, "
                     "'%2')")
                 .arg(c[0], c[1]));
    // Field code 9201 is the column CODE. It happens to equal the table's code, but the two are
    // different keys.
    exec("insert into Imp_Rules (iRuleCode, iCfgCode, iMainCode, iVerNum, iFldCode, iRuleType, iErrorNum, sRuleName) "
         "values (9301, 9101, 91, 1, 9201, 1, 1, 'Code given')");
}

// Enter and Delete on the three grids run each grid's own command: Enter edits the table on the
// table grid and the column on the column and rule grids; Delete removes the table or columns.
TEST_P(DestTablesWindowTest, KeysOnTheGridsRunTheirOwnCommands)
{
    addTableWithColumns([this](const QString &sql) { exec(sql); });
    Tfc_Config *config = openTemplate();
    ASSERT_TRUE(config);
    std::unique_ptr<Tfc_DestTables> w = destWindow(config);
    QStringList opened;
    // Both dialogs are replaced by functions that note their name, so a key press can be checked
    // without a modal window opening.
    w->ShowTableDialog = [&](Tfc_DestTables &) { opened << "table"; };
    w->ShowColumnDialog = [&](Tfc_DestTables &) { opened << "column"; };
    // One key press on one grid with what must follow from it. Each case fills either the dialog
    // or the question and leaves the other empty.
    struct Case {
        const char *grid;
        Qt::Key key;
        const char *opens;     // the dialog shown, or empty
        const char *question;  // the delete question asked (answered "No"), or empty
    };
    const Case cases[] = {
        {"tables", Qt::Key_Return, "table", ""},
        {"tables", Qt::Key_Enter, "table", ""},
        {"columns", Qt::Key_Return, "column", ""},
        {"rules", Qt::Key_Return, "column", ""},
        {"tables", Qt::Key_Delete, "", "Table configuration will be deleted, are you sure?"},
        {"columns", Qt::Key_Delete, "", "Destination Column will be deleted, are you sure?"},
    };
    // Built after the window exists, so that the cases can name a grid by a plain word.
    const std::map<std::string, QWidget *> grids = {
        {"tables", w->dbg_Imp_Dest_Tbl}, {"columns", w->dbg_Imp_Dest_Fld}, {"rules", w->dbgrdValRules}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " " + std::to_string(c.key));
        opened.clear();
        // The prompter keeps what earlier cases showed, so each case compares with the count taken
        // just before its key press.
        const size_t before = prompter.shown().size();
        // An answer is queued just for the cases that ask, so none is left over for a later
        // question.
        if (*c.question)
            prompter.answerNextQuestion(mrNo);
        QTest::keyClick(grids.at(c.grid), c.key);
        EXPECT_EQ(opened, *c.opens ? QStringList{c.opens} : QStringList{});
        if (*c.question) {
            ASSERT_EQ(prompter.shown().size(), before + 1);
            EXPECT_EQ(prompter.shownTexts().last(), c.question);
        } else {
            // Enter must open its dialog without asking anything.
            EXPECT_EQ(prompter.shown().size(), before);
        }
    }
    // The question for the table and the one for the column were both answered "No", so both
    // columns must still be there.
    EXPECT_EQ(columnsOf(config, "sFldName"), QStringList({"CODE", "NAME"}));
    // Answered "Yes", Delete on the column grid removes the column.
    prompter.answerNextQuestion(mrYes);
    QTest::keyClick(w->dbg_Imp_Dest_Fld, Qt::Key_Delete);
    EXPECT_EQ(columnsOf(config, "sFldName").size(), 1);
    vxtest::SaveGrab(w.get(), picture("dest_tables_keys"));
    EXPECT_TRUE(prompter.scriptDone());
    QPointer<Tfc_DestTables> window = w.release();
    window->close();
    QTest::qWait(0);
    if (window)
        delete window.data();
}

// An existing table shown before any change: leaving the renamed name box reloads the key lists
// from the table now named.
TEST_P(DestTablesWindowTest, LeavingTheRenamedNameBoxOfAnExistingTableReloadsTheKeys)
{
    {
        // The second table is made straight in the destination file, before the window opens and
        // reads the tables.
        auto db = QSqlDatabase::database("dest_tables_dest");
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table OTHER_T (OID integer, LABEL varchar(20))"));
        db.close();
    }
    addTableWithColumns([this](const QString &sql) { exec(sql); });
    Tfc_Config *config = openTemplate();
    ASSERT_TRUE(config);
    std::unique_ptr<Tfc_DestTables> w = destWindow(config);
    vxtest::AnswerNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<Tfc_DestTbl *>(modal);
        ASSERT_TRUE(dialog);
        // An existing row, so the key names must be loaded from DEST_CUST as soon as the dialog
        // opens.
        EXPECT_FALSE(dialog->Editor().bnew);
        EXPECT_TRUE(dialog->Editor().KeyNames.contains("CODE"));
        dialog->dbcbTblName->setFocus();
        dialog->dbcbTblName->setEditText("OTHER_T");
        emit dialog->dbcbTblName->lineEdit()->textEdited("OTHER_T");
        // Sent by hand, as the box has to behave as if it had been left. This is the moment the
        // keys are read again.
        emit dialog->dbcbTblName->lineEdit()->editingFinished();
        EXPECT_TRUE(dialog->Editor().KeyNames.contains("OID", Qt::CaseInsensitive))
            << dialog->Editor().KeyNames.join(",").toStdString();
        // The new names must replace the old ones and not be added to them.
        EXPECT_FALSE(dialog->Editor().KeyNames.contains("CODE"));
        vxtest::SaveGrab(dialog, picture("table_dialog_renamed"));
        // The new name may have put the row into editing. The change is cancelled before the
        // dialog closes, so that nothing half done stays behind in the session.
        if (dialog->Editor().Editing())
            dialog->Editor().Row().Cancel();
        dialog->done(QDialog::Rejected);
    });
    w->EditTable();
    QPointer<Tfc_DestTables> window = w.release();
    window->close();
    QTest::qWait(0);
    if (window)
        delete window.data();
}

// A fresh repository's message set is empty: the rule dialog says so, and where messages are
// made, instead of opening an empty picker; its boxes that only buttons fill look read-only.
TEST_P(DestTablesWindowTest, RuleDialogSaysWhyThereIsNoRuleToChoose)
{
    addTableWithColumns([this](const QString &sql) { exec(sql); });
    // Emptied before the template is opened, so that the rule dialog finds no messages at all.
    exec("delete from Sys_Errors");
    Tfc_Config *config = openTemplate();
    ASSERT_TRUE(config);
    std::unique_ptr<Tfc_DestTables> w = destWindow(config);
    // An empty picker is a modal window of its own: noted and closed.
    QStringList pickers;
    // A timer also fires inside the loop of a modal dialog. If an empty picker did open, the click
    // that opened it would otherwise not return and the test would hang.
    QTimer guard;
    guard.setInterval(50);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        // Looks at the title, so that the column and rule dialogs, which are modal too, are left
        // alone.
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->windowTitle() == "Select Business Rule") {
            pickers << modal->windowTitle();
            modal->close();
        }
    });
    guard.start();
    QString told;
    vxtest::AnswerNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<Tfc_DestFld *>(modal);
        ASSERT_TRUE(dialog);
        vxtest::AnswerNextModal([&](QWidget *ruleModal) {
            auto *rule = qobject_cast<Tfc_Rule *>(ruleModal);
            ASSERT_TRUE(rule);
            // Both boxes are filled by buttons. Looking read-only here means that their background
            // has the same colour as the window around them.
            for (QLineEdit *box : {rule->edtErrNum, rule->edtExpression})
                EXPECT_EQ(box->palette().color(QPalette::Base), box->palette().color(QPalette::Window))
                    << box->objectName().toStdString();
            const size_t before = prompter.shown().size();
            prompter.closeNextMessage(TMessageBoxClose::Button);
            rule->spbtn_ErrorNum->click();
            // If nothing was shown, told stays empty and the checks at the end fail, instead of an
            // older message being taken for this one.
            if (prompter.shown().size() > before)
                told = prompter.shown().back().text;
            vxtest::SaveGrab(rule, picture("rule_dialog_empty_set"));
            // The answer is for a question that the next click may ask on leaving the dialog.
            prompter.answerNextQuestion(mrNo);
            rule->BitBtn3->click();
            if (rule->isVisible())
                rule->done(QDialog::Rejected);
        });
        QTest::mouseClick(dialog->btnRuleNew, Qt::LeftButton);
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    w->EditColumn();
    guard.stop();
    // The title is noted before a picker is closed, so one that the timer shut within 50 ms still
    // counts.
    EXPECT_TRUE(pickers.isEmpty());
    // The message must name the empty set and the place where messages are made.
    EXPECT_TRUE(told.contains("\"Default\"")) << told.toStdString();
    EXPECT_TRUE(told.contains("Validation Rules")) << told.toStdString();
    QPointer<Tfc_DestTables> window = w.release();
    window->close();
    QTest::qWait(0);
    if (window)
        delete window.data();
}

// Looking at the destination side changes nothing: the template closes without the save
// question and stays as stored.
TEST_P(DestTablesWindowTest, LookingAtTheDestinationLeavesNothingToSave)
{
    addTableWithColumns([this](const QString &sql) { exec(sql); });
    // A QPointer, because the template window may free itself when it is closed further down.
    QPointer<Tfc_Config> config = openTemplate();
    ASSERT_TRUE(config);
    QPointer<Tfc_DestTables> w = destWindow(config).release();
    vxtest::SaveGrab(w.data(), picture("dest_tables_looked_at"));
    // The destination window goes first and its events are processed, so what it leaves in the
    // session would be seen when the template closes.
    w->close();
    QTest::qWait(0);
    if (w)
        delete w.data();
    // Counted just before closing, so a question asked by the template window shows up as a
    // difference. No answer is queued, as none may be needed.
    const size_t before = prompter.shown().size();
    config->close();
    QTest::qWait(0);
    EXPECT_EQ(prompter.shown().size(), before) << prompter.shownTexts().join(" / ").toStdString();
    // Closed counts in either form, already freed or just hidden.
    EXPECT_TRUE(!config || !config->isVisible());
    // The repository must not keep the template marked as locked once its window is closed.
    EXPECT_EQ(text("select iLocked from Imp_Main where iMainCode = 91"), "0");
}

// The repository changes between SQLite and PostgreSQL, while the destination stays an SQLite file
// in both runs of the five tests.
INSTANTIATE_TEST_SUITE_P(Backends, DestTablesWindowTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
