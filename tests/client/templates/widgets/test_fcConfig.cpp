// The template window over a client installation with the real rights library (SQLite and the
// PostgreSQL test server): opened by the main window's template commands through the window
// registry, drawn off screen; pictures go to <build>/test-output/template_window.
#include "FolderTestRows.h"
#include "TemplateWindowTestSetup.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/templates/widgets/fcAddEditXML.h"
#include "TemplateCommandsFixture.h"
#include "WidgetTestSupport.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/ClientControls.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/shell/widgets/fcMain.h"
#include "client/templates/widgets/TemplateWindows.h"
#include "client/templates/widgets/fcConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlDatabase>
#include <QStackedWidget>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>


using namespace vx::client;
using vxtest::Backend;
using templatewindowtest::TemplateWindowTest;

namespace {

// Chooses the box's entry with this text as a person does.
void choose(QComboBox *box, const QString &text)
{
    // findText gives -1 when no entry has this text. The ASSERT leaves just this helper, not the
    // calling test, so after a missing entry the test goes on with the old choice and the failure
    // is reported from here.
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    // setCurrentIndex sends the currentIndexChanged signals, and nothing at all when the entry is
    // already current. Qt sends the two activated signals for a user's action alone, so they
    // follow by hand; without them a handler connected to activated or textActivated would not
    // run.
    box->setCurrentIndex(index);
    // What a person's choice sends.
    emit box->activated(index);
    emit box->textActivated(text);
    // Gives events already posted a turn, so that work a handler has queued is done before the
    // caller looks at the window.
    QTest::qWait(0);
}

TEST_P(TemplateWindowTest, NewTemplateShowsItsPagesAndSaveStoresItWithItsDefaults)
{
    // QPointer turns null when the window object is destroyed. The tests here rely on that: a null
    // pointer after close or Save means the window is really gone, not just hidden.
    QPointer<Tfc_Config> window = openNew();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->windowTitle().endsWith("  ( New Template  ) ")) << window->windowTitle().toStdString();
    EXPECT_EQ(window->lblTitle->text(), "  " + window->windowTitle());
    EXPECT_TRUE(window->btnSave->isVisible() && window->btnFinalise->isVisible());
    EXPECT_FALSE(window->btnSubmit->isVisible() || window->btnExport->isVisible() || window->btnDBConfig->isVisible());
    EXPECT_EQ(window->edtDestDateFmt->text(), "dd/mm/yyyy");
    EXPECT_EQ(window->edtDestTimeFmt->text(), "hh:nn:ss");
    EXPECT_TRUE(window->chkLoadBalance->isChecked() && window->chkRulesTrgOn->isChecked());
    EXPECT_FALSE(window->chkWhatIf->isChecked());
    vxtest::SaveGrab(window, picture("new_details"));

    // Taken while the window lives: the session belongs to it and cannot be asked once Save has
    // closed the window, yet the stored rows are looked up by this code.
    const double code = window->Session().uc_Config().iMainCode;
    window->edtName->setFocus();
    QTest::keyClicks(window->edtName, "Customers");
    QTest::mouseClick(window->btnSave, Qt::LeftButton);
    // The window may go by a deferred delete; qWait runs pending events and deferred deletions
    // even with 0 milliseconds, so the pointer can be checked right after it.
    QTest::qWait(0);
    EXPECT_FALSE(window) << "Save closes the window";
    const QString where = QString(" from Imp_Main where iMainCode = %1 and iVerNum = 1").arg(code);
    EXPECT_EQ(text("select sName" + where), "Customers");
    EXPECT_EQ(text("select sStatus" + where), "Edit");
    EXPECT_EQ(text("select sWhatIf" + where), "No");
    // The column's name does not tell its content: it holds the two destination formats joined by
    // a bar. The texts seen above, "dd/mm/yyyy" and "hh:nn:ss", become "dd/mm/yyyy|hh:nn:ss".
    EXPECT_EQ(text("select sReviewers" + where), "dd/mm/yyyy|hh:nn:ss");
    EXPECT_EQ(text("select sCreatedBy" + where), state.sUserID);
    // One source row is stored with the header although the Source page was not visited.
    EXPECT_EQ(text("select count(*) from Imp_Src where iMainCode = " + QString::number(code)), "1");
    EXPECT_TRUE(state.lstList.isEmpty());
    EXPECT_FALSE(dm->bEditTransaction);
}

// One row of the table for the save question: how the window is closed, what is answered, and what
// the question and the stored template must then look like.
struct CloseCase {
    const char *name;
    // Copied to state.bMustClose for the time of the close. With it set the question has two
    // buttons instead of three.
    bool mainWindowClosing;
    int answer;
    int buttons;       // buttons of the save question
    const char *kept;  // the stored name afterwards
};


// The XML staging tables built while the window is open (the list's "Create Tables", or a text
// tested in the sequence editor) are dropped when it closes; the window is the caller the
// sequence editor and the XML table dialog are handed.
TEST_P(TemplateWindowTest, XmlStagingTablesGoWithTheWindow)
{
    QTemporaryDir folder;
    addXmlTemplate(90, folder.path(), {});
    QPointer<Tfc_Config> window = openExisting(90, 1, mytEdit);
    ASSERT_TRUE(window);
    // The route goes through QObject on purpose: the dynamic_cast then has to find the caller
    // interface at run time from a plain QObject pointer, instead of the compiler converting from
    // the known class.
    auto *caller = dynamic_cast<TSequenceEditorCaller *>(static_cast<QObject *>(window.data()));
    ASSERT_NE(caller, nullptr);
    caller->XmlTables().BindXmlTables(*dm->dbMain);
    // The staging table's name is made of the table's name, the template code and the version:
    // ORDERS, 90 and 1 give ORDERS_90_1. The count is 1 as the staged file holds one order row.
    EXPECT_EQ(text("select count(*) from ORDERS_90_1"), "1");
    window->close();
    QTest::qWait(0);
    EXPECT_FALSE(window);
    // The table is gone, so the select itself fails and text() throws; an emptied table would give
    // "0" and fail this check.
    EXPECT_THROW(text("select count(*) from ORDERS_90_1"), std::exception);
}

// Shown for editing, the window gives the rule editor's engine the template's source formats and
// global variables; shown for viewing it gives nothing.
TEST_P(TemplateWindowTest, EditedTemplateGivesTheRuleEngineItsFormatsAndGlobalVariables)
{
    addFullTemplate(95, 1, "Formats", "Edit");
    // These values are written before the window opens, as it takes them from the stored rows: the
    // formats come from Imp_Src, the global variables from sCustFld2 of Imp_Main.
    exec("update Imp_Src set sSrcDateFmt = 'yyyy-mm-dd', sSrcTimeFmt = 'hh:nn' where iMainCode = 95");
    exec("update Imp_Main set sCustFld2 = 'REGION=North' where iMainCode = 95");
    QPointer<Tfc_Config> window = openExisting(95, 1, mytEdit);
    ASSERT_TRUE(window);
    // A reference into the window's session, valid until the close below. The checks on the second
    // window therefore ask that window's session again.
    const TConfigSession::TExpressionObjects &given = window->Session().ExpressionObjects;
    EXPECT_TRUE(given.bGiven);
    EXPECT_EQ(given.sDateFormat, "yyyy-mm-dd");
    EXPECT_EQ(given.sTimeFormat, "hh:nn");
    EXPECT_EQ(given.sGlobalVar, "REGION=North");
    window->close();
    QTest::qWait(0);
    // The pointer is used again for the second window, so the test stops here if the first one is
    // still open. No answer is queued, since nothing was changed.
    ASSERT_FALSE(window);

    // The same version opened for viewing starts with bGiven false, which shows that the values
    // come from the way the window is opened and not from the template.
    window = openExisting(95, 1, mytView);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->Session().ExpressionObjects.bGiven);
    // Prepared for an export, a viewed template gives them too.
    window->PrepareExport();
    EXPECT_TRUE(window->Session().ExpressionObjects.bGiven);
    EXPECT_EQ(window->Session().ExpressionObjects.sDateFormat, "yyyy-mm-dd");
    EXPECT_EQ(window->Session().ExpressionObjects.sGlobalVar, "REGION=North");
    window->close();
    QTest::qWait(0);
    EXPECT_FALSE(window);
}

// The Source page's XML list: shown for the two XML source types (the element column and Edit
// only for "XML-RS"), New adds an entry through the dialog, "Create Tables" stages the list in
// the repository database, Delete drops the entry's table and removes the row.
TEST_P(TemplateWindowTest, SourcePageListsTheXmlTablesWithTheirCommands)
{
    QTemporaryDir folder;
    // The template starts with ORDERS in its list; items.xml is so far just a file in the folder,
    // which the dialog below adds as the second entry. Its two Item elements become the two rows
    // counted later.
    addXmlTemplate(92, folder.path(), {{"items.xml", "<Items><Item><I>1</I></Item><Item><I>2</I></Item></Items>"}});
    QPointer<Tfc_Config> window = openExisting(92, 1, mytEdit);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->ChangePage(Tfc_Config::pgSource));
    // The titles of the shown columns, left to right.
    const auto visibleTitles = [&] {
        QStringList titles;
        const QHeaderView *header = window->dbg_XML_List->horizontalHeader();
        // Runs over visual positions and maps each to its logical column, because isSectionHidden
        // and ColumnTitle take logical numbers. Columns that were moved would otherwise be named
        // in the wrong order.
        for (int v = 0; v < header->count(); ++v)
            if (!header->isSectionHidden(header->logicalIndex(v)))
                titles << window->dbg_XML_List->ColumnTitle(header->logicalIndex(v));
        return titles;
    };
    EXPECT_TRUE(window->pnlXmlList->isVisible());
    EXPECT_EQ(visibleTitles(), QStringList({"XML File", "XML Table Name", "XML Element"}));
    EXPECT_TRUE(window->btnEditXml->isEnabled());

    // Must be set up before the click on BitBtn3: the dialog is modal, so the click does not
    // return until the dialog is closed, and nothing after it could operate the dialog.
    vxtest::AnswerNextModal([&](QWidget *w) {
        auto *d = qobject_cast<Tfc_AddEditXML *>(w);
        // An ASSERT in a lambda leaves the lambda alone. The test itself goes on, and the record
        // count after the click then fails too.
        ASSERT_NE(d, nullptr);
        d->cmbXmlFile->setCurrentIndex(d->cmbXmlFile->findText("items.xml"));
        emit d->cmbXmlFile->textActivated("items.xml");
        d->cmbXmlElement->setCurrentIndex(d->cmbXmlElement->findText("Item"));
        emit d->cmbXmlElement->textActivated("Item");
        // If Save refuses the entry the dialog stays open and would hold the test in its modal
        // loop; closing it lets the click return, and the missing second record shows the failure.
        d->btnSave->click();
        if (d->isVisible())
            d->close();
    });
    window->BitBtn3->click();
    // This is the window's own data set, not a copy. Moving its cursor moves the current row of
    // the XML list, which the Delete step below makes use of.
    TQueryDataSet &list = window->XmlTables().List();
    EXPECT_EQ(list.RecordCount(), 2);
    vxtest::SaveGrab(window, picture("source_xml_list"));

    window->btnBindXmlTable->click();
    EXPECT_TRUE(window->XmlTables().bXML_Created);
    // Two rows, one for each Item element of items.xml; the name is again built from table, code
    // and version, here items, 92 and 1.
    EXPECT_EQ(text("select count(*) from items_92_1"), "2");
    EXPECT_EQ(text("select count(*) from ORDERS_92_1"), "1");
    // Delete works on the current record, so the cursor is first put on the ORDERS entry. The
    // checks below prove the right one went: ORDERS_92_1 is dropped and items_92_1 keeps its two
    // rows.
    for (list.First(); list.Text("sTableName") != "ORDERS_92_1";)
        list.Next();
    // The answer is queued before the click, because the question is asked and answered inside it.
    prompter.answerNextQuestion(mrYes);
    window->btnDeleteXMLTbl->click();
    EXPECT_EQ(prompter.shown().back().text, "Xml Table will be deleted, are you sure?");
    EXPECT_EQ(list.RecordCount(), 1);
    EXPECT_THROW(text("select count(*) from ORDERS_92_1"), std::exception);
    EXPECT_EQ(text("select count(*) from items_92_1"), "2");
    // Changes to the XML list count as unsaved work, although no field on the page was typed in.
    EXPECT_TRUE(window->Session().HasUnsavedWork());

    // The type decides whether the list shows, with which columns and whether Edit is offered.
    struct TypeCase {
        // The entry of the source type box that is chosen, followed by what the page must show for
        // it. The titles are checked for a hidden panel too, since a column's hidden state does
        // not depend on whether the panel shows.
        const char *type;
        bool panel, edit;
        QStringList titles;
    } const types[] = {
        {"XML-ADO-RS", true, false, {"XML File", "XML Table Name"}},
        {"Oracle", false, false, {"XML File", "XML Table Name"}},
        {"XML-RS", true, true, {"XML File", "XML Table Name", "XML Element"}},
    };
    // The cases share one window and their order matters. It starts as "XML-RS", so the first case
    // must hide the element column and the last must bring back the panel, the column and the Edit
    // button after "Oracle" hid them.
    for (const TypeCase &c : types) {
        SCOPED_TRACE(c.type);
        const int index = window->dbcmboSrcDBType->findText(c.type);
        window->dbcmboSrcDBType->setCurrentIndex(index);
        emit window->dbcmboSrcDBType->activated(index);
        emit window->dbcmboSrcDBType->textActivated(c.type);
        EXPECT_EQ(window->pnlXmlList->isVisible(), c.panel);
        EXPECT_EQ(window->btnEditXml->isEnabled(), c.edit);
        EXPECT_EQ(visibleTitles(), c.titles);
    }
}

TEST_P(TemplateWindowTest, EditedTemplateClosesAfterTheSaveQuestionAndReleasesItsLock)
{
    // "No" keeps the stored name and "Yes" stores the typed one. The three cases also tell the
    // plain close, with three buttons, from the close forced by the main window, with two.
    const CloseCase cases[] = {
        {"No", false, mrNo, 3, "Orders"},
        {"No while the main window closes", true, mrNo, 2, "Orders"},
        {"Yes while the main window closes", true, mrYes, 2, "Orders today"},
    };
    int code = 70;
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a template of its own, 71 to 73, so the name and the lock that one case
        // leaves behind cannot make the next one pass.
        ++code;
        addFullTemplate(code, 1, "Orders", "Edit");
        QPointer<Tfc_Config> window = openExisting(code, 1, mytEdit);
        ASSERT_TRUE(window);
        // Opening for editing sets the lock in the database at once, before anything is changed or
        // saved.
        EXPECT_EQ(text(QString("select iLocked from Imp_Main where iMainCode = %1").arg(code)), "1");
        EXPECT_TRUE(window->windowTitle().contains(" - Orders  ( Edit Mode ) "));
        window->edtName->setFocus();
        // Puts the cursor behind the text and drops a selection that focus may have made. The keys
        // then append, giving "Orders today", instead of replacing the name.
        window->edtName->end(false);
        QTest::keyClicks(window->edtName, " today");
        state.bMustClose = c.mainWindowClosing;
        // The prompter keeps the questions of the earlier cases as well, so the new one is found
        // by position: with one already shown, before is 1 and the new question is shown()[1].
        const size_t before = prompter.shown().size();
        prompter.answerNextQuestion(c.answer);
        window->close();
        QTest::qWait(0);
        // The flag lies in the state shared by the whole test. It is reset after the close has
        // been worked off, or the next case would open and close its window as if the program were
        // ending.
        state.bMustClose = false;
        EXPECT_FALSE(window);
        ASSERT_EQ(prompter.shown().size(), before + 1);
        const auto &question = prompter.shown()[before];
        EXPECT_EQ(question.text, dm->Get_Message(4));
        EXPECT_EQ(question.buttons.size(), c.buttons);
        EXPECT_EQ(text(QString("select sName from Imp_Main where iMainCode = %1").arg(code)), c.kept);
        // The lock must be released after either answer, so this is checked apart from the stored
        // name.
        EXPECT_EQ(text(QString("select iLocked from Imp_Main where iMainCode = %1").arg(code)), "0");
        EXPECT_FALSE(dm->bEditTransaction);
    }
}

TEST_P(TemplateWindowTest, NewTemplateGetsItsFolderShortcutOnlyWhenStored)
{
    // The folder has to exist before the window opens in it; 900 is its code and comes back as
    // iTempGrpCode in the count below.
    shelltest::InsertFolderRow(*dm->dbMain, 900, "Sales", 0, 1);
    const struct {
        const char *name;
        int answer;
        const char *shortcuts;
    } cases[] = {{"No", mrNo, "0"}, {"Yes", mrYes, "1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The window is told the folder when it opens. The shortcut row in Sys_Temp_Grps_Det may
        // be written just when the template itself is stored, so answering "No" must leave none.
        QPointer<Tfc_Config> window = openNew(900);
        ASSERT_TRUE(window);
        const double code = window->Session().uc_Config().iMainCode;
        window->edtName->setFocus();
        QTest::keyClicks(window->edtName, "Invoices");
        prompter.answerNextQuestion(c.answer);
        window->close();
        QTest::qWait(0);
        EXPECT_FALSE(window);
        // Counted by folder and template code together, so a row for another template in folder
        // 900 would not be taken for this one.
        EXPECT_EQ(text(QString("select count(*) from Sys_Temp_Grps_Det where iTempGrpCode = 900 and iMainCode = %1")
                           .arg(code)),
                  c.shortcuts);
    }
}

TEST_P(TemplateWindowTest, FinalisedTemplateLinksAndClearsItsProcessingServer)
{
    // A stored status of "Ready" is what the window shows as finalised, and with it Submit and
    // Export take the place of Save and Finalise.
    addFullTemplate(80, 2, "Shipments", "Ready");
    exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr) values (1, 'SRV1')");
    QPointer<Tfc_Config> window = openExisting(80, 2, mytView);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->windowTitle().contains("( Finalised - Read only )"));
    EXPECT_TRUE(window->btnSubmit->isVisible() && window->btnExport->isVisible());
    EXPECT_FALSE(window->btnSave->isVisible() || window->btnFinalise->isVisible());
    ASSERT_TRUE(window->btnProcSvr->isVisible()) << "the administrator may edit the level";
    EXPECT_TRUE(window->btnDBConfig->isVisible());
    vxtest::SaveGrab(window, picture("finalised_read_only"));
    // Notes, Variables and Configuration open their dialogs on this window's rows.
    const struct {
        QPushButton *button;
        const char *dialog;
    } commands[] = {{window->btnNotes, "Tfc_TemplateNotes"},
                    {window->btnGlobalVar, "Tfc_GlobalVar"},
                    {window->btnDBConfig, "Tfc_DBConfig"}};
    for (const auto &c : commands) {
        QString opened;
        // The callback runs while the click below is still inside the modal dialog, so opened is
        // filled by the time the click returns. If no dialog appears it stays empty and the
        // comparison fails.
        vxtest::AnswerNextModal([&](QWidget *dialog) {
            opened = dialog->metaObject()->className();
            // The meta object's class name includes the namespaces; the last part after "::" is
            // kept, so "vx::client::Tfc_DBConfig" becomes "Tfc_DBConfig".
            opened = opened.section("::", -1);
            vxtest::SaveGrab(dialog, picture(QString("from_window_%1").arg(c.dialog)));
            // Queued, not called directly: reject then runs from the dialog's own event loop after
            // this callback has returned, and ends the dialog in the ordinary way.
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
        c.button->click();
        EXPECT_EQ(opened, c.dialog);
    }

    const QString where = " from Imp_Main where iMainCode = 80 and iVerNum = 2";
    // The steps build on one another. "SRV1" links the server and turns load balancing off, an
    // empty choice leaves that link as it is, and "0" removes the server and sets iCustFld3 back
    // to 1.
    const struct {
        const char *chosen;
        const char *server;
        const char *balance;
        bool balanceEnabled;
    } steps[] = {{"SRV1", "SRV1", "0", false}, {"", "SRV1", "0", false}, {"0", "", "1", false}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.chosen);
        int width = 0;
        // The window asks for a server through this replaceable function, so a fixed answer stands
        // in for the dialog. It is set anew in every step because it refers to that step's width
        // and choice.
        window->selectProcessingServer = [&](int w) {
            width = w;
            return QString(s.chosen);
        };
        QTest::mouseClick(window->btnProcSvr, Qt::LeftButton);
        EXPECT_EQ(width, 310);
        const QString stored = text("select sCustFld3" + where);
        EXPECT_EQ(stored == "<none>" ? QString() : stored, s.server);
        EXPECT_EQ(text("select iCustFld3" + where), s.balance);
        EXPECT_EQ(window->edtProcSvr->text(), s.server);
    }
    window->close();
}

TEST_P(TemplateWindowTest, FinalisedTemplateListsItsCallersAndOffersItsLinksToAnEditor)
{
    addFullTemplate(85, 2, "Stock", "Ready");
    addFullTemplate(86, 1, "Orders", "Edit");
    addTemplate(87, 1, "Nightly");
    // Template 87 names 85:2 as its next one. On 85 this shows as a caller, "[ 87:1 ] Nightly", in
    // the list of those that call it next.
    exec("update Imp_Main set iNextiImpCode = 85, iNextVerNum = 2 where iMainCode = 87");
    addTemplate(88, 4, "Weekly");
    // In this table iMainCode and iVerNum are the calling version, and the pair ending in _Prl is
    // the called one. This row makes 88:4 a caller of 85:2; the next row runs the other way round
    // and gives 85:2 its own parallel link to 87:1.
    exec("insert into IMP_MAIN_PRL (iMainCode, iVerNum, iMainCode_Prl, iVerNum_Prl) values (88, 4, 85, 2)");
    exec("insert into IMP_MAIN_PRL (iMainCode, iVerNum, iMainCode_Prl, iVerNum_Prl) values (85, 2, 87, 1)");
    // 85:2 is finalised and has one entry of each kind; 86:1 is still in "Edit", has no links or
    // callers, and must show empty lists and no floating buttons.
    const struct {
        int code, ver;
        const char *calledNext, *calledParallel, *parallel;
        bool floating;
    } cases[] = {{85, 2, "[ 87:1 ] Nightly", "[ 88:4 ] Weekly", "87:1", true}, {86, 1, "", "", "", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        QPointer<Tfc_Config> window = openExisting(c.code, c.ver, mytView);
        ASSERT_TRUE(window);
        // Joins the entries with a bar, so one comparison covers number, order and text. An empty
        // list gives an empty string, which matches the "" of the second case.
        const auto lines = [](QListWidget *list) {
            QStringList out;
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
            return out.join('|');
        };
        EXPECT_EQ(lines(window->lstCalledNextBy), c.calledNext);
        EXPECT_EQ(lines(window->lstCalledParallelBy), c.calledParallel);
        // The version's own parallel links are in their grid as soon as the window shows.
        TQueryDataSet &parallel = window->Session().Qry_ParellelTemplates();
        QStringList links;
        // The query need not be open for a version without parallel links, so the walk is skipped
        // when it is closed and links stays empty.
        if (parallel.Active())
            for (parallel.First(); !parallel.Eof(); parallel.Next())
                links << parallel.Text("iMainCode_Prl") + ":" + parallel.Text("iVerNum_Prl");
        EXPECT_EQ(links.join('|'), c.parallel);
        // A grid without a model counts as 0 rows. The grid must show as many rows as the data set
        // has, so a filled query with an unconnected grid would fail here.
        EXPECT_EQ(window->dbgParallel->model() ? window->dbgParallel->model()->rowCount() : 0, links.size());
        // The floating link buttons stand in front of the page's disabled ones, on Details only.
        for (QPushButton *b : {window->btnNextTemplate, window->btnRemoveSerial, window->btnParallelTemp,
                               window->btnDelParallelTemplate}) {
            EXPECT_EQ(b->isVisible(), c.floating) << b->objectName().toStdString();
            // Holds for the hidden buttons as well: they are switched by visibility and are not
            // disabled.
            EXPECT_TRUE(b->isEnabled());
        }
        // This button goes the opposite way to the floating ones, so the two are not shown
        // together.
        EXPECT_EQ(window->btnAddSerial->isVisible(), !c.floating);
        if (c.floating) {
            vxtest::SaveGrab(window, picture("finalised_callers"));
            EXPECT_TRUE(window->ChangePage(Tfc_Config::pgSource));
            EXPECT_FALSE(window->btnNextTemplate->isVisible());
            EXPECT_TRUE(window->ChangePage(Tfc_Config::pgDetails));
            EXPECT_TRUE(window->btnNextTemplate->isVisible());
        }
        window->close();
        QTest::qWait(0);
    }
}

TEST_P(TemplateWindowTest, TwoOpenWindowsNameTheirDropDownEntriesAndTheLastActiveOne)
{
    addFullTemplate(90, 1, "Alpha", "Ready");
    addFullTemplate(91, 1, "Beta", "Edit");
    // Beta is opened first although its variable is called second. The drop-down keeps the order
    // of opening, hence index 0 is Beta and index 1 is Alpha in the checks below.
    QPointer<Tfc_Config> second = openExisting(91, 1, mytEdit);
    QPointer<Tfc_Config> first = openExisting(90, 1, mytView);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(editors->TemplatesDropDown().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const TEditorEntry &entry = editors->TemplatesDropDown()[i];
        auto *window = qobject_cast<Tfc_Config *>(entry.editor);
        ASSERT_TRUE(window);
        EXPECT_EQ(entry.caption, window->windowTitle());
    }
    EXPECT_TRUE(editors->TemplatesDropDown()[0].caption.contains(" - Beta  ( Edit Mode ) "));
    EXPECT_TRUE(editors->TemplatesDropDown()[1].caption.contains(" - Alpha  ( Finalised - Read only ) "));
    // A name changed in the window reaches its entry when the box is left.
    second->edtName->setFocus();
    second->edtName->end(false);
    QTest::keyClicks(second->edtName, " two");
    first->edtName->setFocus();
    // Sent by hand, so the check does not hang on whether focus really moves between two windows
    // that are drawn off screen.
    emit second->edtName->editingFinished();
    EXPECT_TRUE(editors->TemplatesDropDown()[0].caption.contains(" - Beta two  ( Edit Mode ) "));
    // The renamed window's entry is the selected one, although Alpha was opened after it.
    EXPECT_EQ(editors->DropDownIndex(), 0);
    // The window the person activates is the one the main window brings back first.
    for (Tfc_Config *window : {second.data(), first.data()}) {
        window->activateWindow();
        // Activation comes from the window system and arrives later, so it is waited for; reading
        // the state straight after activateWindow could still give the previous window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(state.iLastActiveConfigForm, window->tag());
    }
    // One answer is enough for two windows: Beta has an unsaved name and asks, while Alpha is open
    // for viewing and closes without a question.
    prompter.answerNextQuestion(mrNo);
    second->close();
    first->close();
    QTest::qWait(0);
    EXPECT_TRUE(state.lstList.isEmpty());
}

TEST_P(TemplateWindowTest, ClosingAnEditedTemplateKeepsTheMainListOnItsFolderAndRow)
{
    shelltest::InsertFolderRow(*dm->dbMain, 910, "Sales", 0, 1);
    // Three templates in the folder, so that coming back to the right row is more than coming back
    // to the only row.
    for (int code : {95, 96, 97}) {
        addFullTemplate(code, 1, QString("Sales %1").arg(code), "Edit");
        exec(QString("insert into Sys_Temp_Grps_Det (iTempGrpCode, iMainCode, iVerNum) values (910, %1, 1)")
                 .arg(code));
    }
    // Lies outside folder 910. If the list came back unfiltered after the close, this template
    // would be in it too.
    addFullTemplate(98, 1, "Elsewhere", "Edit");
    // The program's own main window, its list showing the folder.
    Tfc_main main(state, registry);
    // The main window shares the fixture's state and registry, which is why the editor it opens
    // can be picked up from state.lstList below.
    main.SetDataModule(*dm);
    main.resize(1200, 700);
    main.show();
    TTemplateListPane *pane = main.templateListPane();
    ASSERT_TRUE(pane);
    main.ShowFolderTemplates(910.0);
    pane->RefreshButtonsStatus();
    pane->EditTemplate();
    ASSERT_EQ(state.lstList.size(), 1);
    QPointer<Tfc_Config> window = shown(state.lstList.last());
    ASSERT_TRUE(window);
    // Position and name are noted while the editor is open, to be compared after the close. The
    // name is needed as well, because the same position in a reloaded list could hold another
    // template.
    const int row = pane->List().CurrentDataSet().RecNo();
    const QString chosen = pane->List().CurrentDataSet().Text("sName");
    EXPECT_TRUE(window->windowTitle().contains(" - " + chosen + "  ( Edit Mode ) "));
    EXPECT_EQ(main.cmbTemplates->currentText(), window->windowTitle());
    vxtest::SaveGrab(&main, picture("main_window_with_editor"));
    window->close();
    QTest::qWait(0);
    EXPECT_FALSE(window);
    EXPECT_EQ(pane->List().SelectedFolder(), std::optional<double>(910.0));
    // Asked for again after the close instead of using a reference from before it, so the check
    // looks at the data set the pane shows now.
    TQueryDataSet &after = pane->List().CurrentDataSet();
    EXPECT_EQ(after.RecNo(), row);
    EXPECT_EQ(after.Text("sName"), chosen);
    EXPECT_EQ(main.cmbTemplates->count(), 0);
}

TEST_P(TemplateWindowTest, ChosenCaveatIsRegisteredOnTheTemplateObject)
{
    // A caveat of the suite's system, offered to the user as the start-up lists it.
    ASSERT_GT(state.OSecurity->add_record_caveat("OMNIVELA", "SECRET"), 0);
    // The caveat ids the security database holds for a condition.
    const auto caveats = [this](const QString &sql) {
        // Opens the security database anew for every call, so the answer comes from what is stored
        // there and not from anything the window holds.
        auto db = inst.sec.open();
        vx::SqlStatement q(*db);
        q.setSql(sql);
        vx::TRowSet rows;
        rows.Open(q);
        QStringList ids;
        for (; !rows.Eof(); rows.Next())
            ids << rows.Text("caveat_id");
        return ids;
    };
    // value(0) gives an empty string when the query found no row; the check after it turns that
    // into a clear stop instead of a later comparison with an empty id.
    const QString caveatId =
        caveats("select caveat_id from sec_record_caveat where description = 'SECRET'").value(0);
    ASSERT_FALSE(caveatId.isEmpty());
    // Two parallel lists: the entry at one index of the descriptions belongs to the id at the same
    // index. They are filled before the window opens, so that its box can offer them; box index 0
    // then stands for lstCaveatId[0].
    state.lstCaveatDesc = QStringList{"SECRET"};
    state.lstCaveatId = QStringList{caveatId};
    addFullTemplate(60, 3, "Payroll", "Edit");
    QPointer<Tfc_Config> window = openExisting(60, 3, mytEdit);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->btnremoveCavt->isEnabled());
    // The change of index alone enables the remove button; no activated signal is needed here,
    // unlike the type boxes.
    window->cmbCaveat->setCurrentIndex(0);
    EXPECT_TRUE(window->btnremoveCavt->isEnabled());
    ASSERT_TRUE(window->Save());
    QTest::qWait(0);
    // The security object of a template version is named by code and version with a colon, so code
    // 60 in version 3 is "60:3".
    EXPECT_EQ(caveats("select caveat_id from sec_object where object_id = '60:3'"), QStringList{caveatId});
    EXPECT_EQ(text("select icaveat_id from Imp_Main where iMainCode = 60 and iVerNum = 3"), state.lstCaveatId[0]);

    // A version whose box holds no choice: Save stores 0 and leaves no caveat on its object.
    ASSERT_TRUE(state.OSecurity->register_object("61:3", caveatId, 0));
    // Object "61:3" already carries the caveat at this point while the template row has none, so
    // Save has something to take away.
    addFullTemplate(61, 3, "Payroll copy", "Edit");
    window = openExisting(61, 3, mytEdit);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->cmbCaveat->currentIndex(), -1);
    ASSERT_TRUE(window->Save());
    QTest::qWait(0);
    // The list is empty when no row for "61:3" is left. A row that stayed with a blank caveat
    // would give a list with one empty string and fail.
    EXPECT_TRUE(caveats("select caveat_id from sec_object where object_id = '61:3'").isEmpty());
    EXPECT_EQ(text("select icaveat_id from Imp_Main where iMainCode = 61 and iVerNum = 3"), "0");
}

// An SQLite database file with one table, as a template's source or destination.
void makeSqliteFile(const QString &path)
{
    {
        // A named connection of its own, kept inside the inner block: Qt wants every QSqlDatabase
        // and QSqlQuery using it destroyed before removeDatabase, and warns that the connection is
        // still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "template_window_side");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("create table customers (id integer, name text)");
        db.close();
    }
    QSqlDatabase::removeDatabase("template_window_side");
}

TEST_P(TemplateWindowTest, LeavingDetailsNeedsItsCheck)
{
    QPointer<Tfc_Config> window = openNew();
    ASSERT_TRUE(window);
    QTest::keyClicks(window->edtName, "Receipts");
    // With the name typed, the missing choice of validation rules is the one thing put wrong here,
    // and the message checked below names that field.
    window->cmbErrorSet->setCurrentIndex(-1);
    EXPECT_FALSE(window->ChangePage(Tfc_Config::pgSource));
    EXPECT_EQ(window->ActivePage(), Tfc_Config::pgDetails);
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_EQ(prompter.shown().back().text, dm->Get_Message(6, "Validation Rules"));
    window->cmbErrorSet->setCurrentIndex(0);
    EXPECT_TRUE(window->ChangePage(Tfc_Config::pgSource));
    EXPECT_EQ(window->ActivePage(), Tfc_Config::pgSource);
    // The typed name is unsaved, so the close asks; without a queued answer the question would
    // have none.
    prompter.answerNextQuestion(mrNo);
    window->close();
}

TEST_P(TemplateWindowTest, DataMappingPageNeedsBothConnections)
{
    QTemporaryDir files;
    const QString source = files.filePath("source.db"), destination = files.filePath("dest.db");
    // Just the source file is made here. The destination file appears in the second case and
    // stays, which is why the case with the missing destination has to run first.
    makeSqliteFile(source);
    const struct {
        const char *name;
        bool destinationExists;
        // The page the window must end on. It also gives ChangePage's expected result: true when
        // it is the data mapping page that was asked for, false when the window stopped elsewhere.
        int page;
    } cases[] = {{"destination missing", false, Tfc_Config::pgDestination},
                 {"both there", true, Tfc_Config::pgDataMapping}};
    int code = 50;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++code;
        if (c.destinationExists)
            makeSqliteFile(destination);
        addSqliteTemplate(code, source, destination);
        QPointer<Tfc_Config> window = openExisting(code, 1, mytEdit);
        ASSERT_TRUE(window);
        const size_t before = prompter.shown().size();
        // Asked for straight from Details, without a visit to Source or Destination. A connection
        // that does not open brings the window to its own page, here Destination, with one
        // message.
        EXPECT_EQ(window->ChangePage(Tfc_Config::pgDataMapping), c.page == Tfc_Config::pgDataMapping);
        EXPECT_EQ(window->ActivePage(), c.page);
        if (c.page == Tfc_Config::pgDestination) {
            ASSERT_EQ(prompter.shown().size(), before + 1);
            const QString error = prompter.shown().back().text;
            EXPECT_TRUE(error.startsWith("Destination: ")) << error.toStdString();
            EXPECT_FALSE(error.contains("Provider=")) << "no connection string in the message";
            vxtest::SaveGrab(window, picture("back_to_destination"));
        } else {
            EXPECT_EQ(prompter.shown().size(), before);
            // The four pages of a template whose connections open.
            const char *names[] = {"details", "source", "destination", "data_mapping"};
            // The numbers are page indexes and pick the picture names too: 3 is data_mapping and 0
            // is details. Going backwards starts from the page already shown and ends on Details.
            for (int page : {3, 2, 1, 0}) {
                EXPECT_TRUE(window->ChangePage(page));
                vxtest::SaveGrab(window, picture(QString("page_%1").arg(names[page])));
            }
            EXPECT_EQ(prompter.shown().size(), before);
        }
        // Entering the pages posted the header: closing asks.
        prompter.answerNextQuestion(mrNo);
        window->close();
        QTest::qWait(0);
        EXPECT_FALSE(window);
    }
}

// A template saved as it stands closes without the save question after a person has looked
// through its pages and the dialogs that only show things; a change typed on a page asks.
TEST_P(TemplateWindowTest, ClosingAsksOnlyAfterAChange)
{
    QTemporaryDir files;
    const QString source = files.filePath("source.db"), destination = files.filePath("dest.db");
    makeSqliteFile(source);
    makeSqliteFile(destination);
    // Visits the other three pages and ends on Details, so the window is left where it opened.
    const auto lookAtPages = [](Tfc_Config *w) {
        for (int page : {1, 2, 3, 0})
            EXPECT_TRUE(w->ChangePage(page));
    };
    // Serves one dialog, the next to open. It is therefore called again before each click that
    // opens one.
    const auto closeNextDialog = [] { vxtest::AnswerNextModal([](QWidget *modal) { modal->close(); }); };
    const struct {
        const char *name;
        std::function<void(Tfc_Config *)> act;
        bool asks;
    } cases[] = {
        {"pages looked at", [&](Tfc_Config *w) { lookAtPages(w); }, false},
        {"notes and variables looked at",
         [&](Tfc_Config *w) {
             closeNextDialog();
             w->btnNotes->click();
             closeNextDialog();
             w->btnGlobalVar->click();
         },
         false},
        {"source date format typed",
         [](Tfc_Config *w) {
             EXPECT_TRUE(w->ChangePage(Tfc_Config::pgSource));
             QTest::keyClicks(w->edtSrcDateFmt, "yyyy");
         },
         true},
        {"destination date format typed",
         [](Tfc_Config *w) {
             EXPECT_TRUE(w->ChangePage(Tfc_Config::pgDestination));
             QTest::keyClicks(w->edtDestDateFmt, "yyyy");
         },
         true},
    };
    int code = 300;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++code;
        addSqliteTemplate(code, source, destination);
        // Saved once through the window, as every template a person made was.
        QPointer<Tfc_Config> window = openExisting(code, 1, mytEdit);
        ASSERT_TRUE(window);
        // Looking through the pages posts rows, which would make a template set up directly in the
        // database count as changed. This first round and the Save store that, so the second
        // opening starts from a template the window itself has written.
        lookAtPages(window);
        window->btnSave->click();
        QTest::qWait(0);
        ASSERT_FALSE(window) << prompter.shownTexts().join(" / ").toStdString();

        window = openExisting(code, 1, mytEdit);
        ASSERT_TRUE(window);
        c.act(window);
        const size_t before = prompter.shown().size();
        // An answer is queued for the cases that should ask and for no others; one left over in a
        // case without a question could answer some later one.
        if (c.asks)
            prompter.answerNextQuestion(mrNo);
        window->close();
        QTest::qWait(0);
        EXPECT_FALSE(window);
        EXPECT_EQ(prompter.shown().size(), before + (c.asks ? 1 : 0)) << prompter.shownTexts().join(" / ").toStdString();
        if (window) {  // left open by an unexpected question
            prompter.answerNextQuestion(mrNo);
            window->close();
            QTest::qWait(0);
        }
    }
}

// A change of type lays each connection page out for the type and presets the new rows.
TEST_P(TemplateWindowTest, ConnectionPagesFollowTheirDatabaseType)
{
    QPointer<Tfc_Config> window = openNew();
    ASSERT_TRUE(window);
    // Asks whether the control would show if its page did, so the result depends on the layout for
    // the type and not on the window being visible on screen.
    const auto shown = [](QWidget *page, QWidget *w) { return w->isVisibleTo(page); };
    struct Case {
        bool source;
        const char *type;
        // Whether each control must show for the type, in the order of the checks in the loop:
        // server, schema, user name, connection text, folder box, preset buttons and encoding.
        bool server, schema, user, connStr, folder, presets, encoding;
    };
    // The rows run in one window, one after another, so a layout must also undo the one before it:
    // "OLE DB" shows the connection text and the presets, and "Delimited" right after it has to
    // hide both.
    const Case cases[] = {
        {true, "SQL Server", true, true, true, false, false, false, false},
        {true, "Oracle", false, true, true, false, false, false, false},
        {true, "DB2", true, true, true, true, false, false, false},
        {true, "OLE DB", false, false, false, true, false, true, false},
        {true, "Delimited", false, false, false, false, true, false, false},
        {true, "Plug-in", false, false, false, false, true, false, false},
        {false, "ODBC", false, true, true, false, false, false, false},
        {false, "OLE DB", false, false, false, true, false, true, false},
        {false, "File", false, false, false, false, false, false, true},
        {false, "Plug-in", false, false, false, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source ? "source " : "destination ") + c.type);
        QWidget *page = c.source ? window->tabshtSource : window->TabSheet3;
        // Sets the page directly instead of through ChangePage, whose checks would refuse to leave
        // Details of a template without a name or connections.
        window->pages->setCurrentWidget(page);
        choose(c.source ? window->dbcmboSrcDBType : window->dbcmboDestDBType, c.type);
        EXPECT_EQ(shown(page, c.source ? window->dbeSrcDBServer : window->cmbDestDBServer), c.server);
        EXPECT_EQ(shown(page, c.source ? window->cmbSrcSchema : window->cmbDestSchema), c.schema);
        EXPECT_EQ(shown(page, c.source ? window->edtSrcUserName : window->edtDestUserName), c.user);
        EXPECT_EQ(shown(page, c.source ? window->edtSrcConnStr : window->edtDestConnStr), c.connStr);
        EXPECT_EQ(shown(page, c.source ? window->cmbSrcDir : window->cmbDestDir), c.folder);
        EXPECT_EQ(shown(page, c.source ? window->pnlSrcAdoPresets : window->pnlDestAdoPresets), c.presets);
        if (!c.source)
            EXPECT_EQ(shown(page, window->dbDestEncoding), c.encoding);
        vxtest::SaveGrab(window, picture(QString("%1_%2").arg(c.source ? "source" : "destination", c.type)
                                             .replace(' ', '_')));
    }
    // The new source row took the delimited presets; a DB2 choice emptied the connection text.
    window->pages->setCurrentWidget(window->tabshtSource);
    choose(window->dbcmboSrcDBType, "Delimited");
    EXPECT_EQ(window->dbedtSep->text(), ",");
    EXPECT_FALSE(window->cbHasHdr->isChecked());
    TQueryDataSet &src = window->Session().qry_IMP_SRC();
    EXPECT_TRUE(src.Text("sDBServer").isEmpty());  // Oracle's driver choice did not stay as a host
    // Plants a text in the row first, so that the empty field after choosing "DB2" proves it was
    // cleared and had not simply been empty all along.
    src.SetFieldValue(src.FieldIndex("sDBConnStr"), "leftover");
    choose(window->dbcmboSrcDBType, "DB2");
    EXPECT_TRUE(src.Text("sDBConnStr").isEmpty());
    // "OLE DB" presets: each button writes its string for the person to complete; "ODBC" is
    // kept hidden, and so is every product without a driver on this machine (here only the
    // PostgreSQL driver is installed).
    choose(window->dbcmboSrcDBType, "OLE DB");
    QStringList captions;
    QPushButton *postgres = nullptr;
    // Keeps the last visible button. The ASSERT on the captions demands exactly one, so after it
    // postgres is set and is the PostgreSQL button.
    for (QPushButton *b : window->srcPresetButtons)
        if (b->isVisibleTo(window->tabshtSource)) {
            captions << b->text();
            postgres = b;
        }
    ASSERT_EQ(captions, QStringList({"PostgreSQL"}));
    postgres->click();
    const QString postgresString = "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=localhost;Port=5432;"
                                   "Database=myDataBase;Uid=myUsername;Pwd=myLoginKey;";
    // The button must write to the row as well as to the box: a text standing in the box alone
    // would not be part of what is saved.
    EXPECT_EQ(src.Text("sDBConnStr"), postgresString);
    EXPECT_EQ(window->edtSrcConnStr->text(), postgresString);
    vxtest::SaveGrab(window, picture("source_OLE_DB_preset"));
    // A "File" destination's encoding is stored with the row.
    window->pages->setCurrentWidget(window->TabSheet3);
    choose(window->dbcmboDestDBType, "File");
    choose(window->dbDestEncoding, "UTF8_BOM");
    EXPECT_EQ(window->Session().qry_IMP_DEST().Text("sEncoding"), "UTF8_BOM");
    vxtest::SaveGrab(window, picture("destination_File_encoding"));
    prompter.answerNextQuestion(mrNo);
    window->close();
    QTest::qWait(0);
}

// The folder boxes of the Source and Destination pages list the registered data folders by name;
// the chosen folder is stored by its code and shown again when the template is reopened.
TEST_P(TemplateWindowTest, FolderBoxesListTheRegisteredFoldersAndKeepTheChoice)
{
    // Inserted before the window opens, as the boxes are filled from this table. ORDERS_IN has the
    // lower code and goes in first, so the order ARCHIVE, ORDERS_IN found below can come from
    // sorting by name alone.
    exec("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr) values (71, 'ORDERS_IN', '/in', "
         "'/in', 'X')");
    exec("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr) values (72, 'ARCHIVE', '/arch', "
         "'/arch', 'X')");
    QPointer<Tfc_Config> window = openNew();
    ASSERT_TRUE(window);
    for (QComboBox *box : {window->cmbSrcDir, window->cmbDestDir}) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, QStringList({"ARCHIVE", "ORDERS_IN"}));
        EXPECT_EQ(box->currentIndex(), -1);
    }
    window->pages->setCurrentWidget(window->tabshtSource);
    // The type is chosen before the folder: "Delimited" for the source and "Plug-in" for the
    // destination are types whose page shows the folder box.
    choose(window->dbcmboSrcDBType, "Delimited");
    choose(window->cmbSrcDir, "ORDERS_IN");
    // The row holds the folder's code, not its name: ORDERS_IN is 71 and ARCHIVE, chosen for the
    // destination below, is 72.
    EXPECT_EQ(window->Session().qry_IMP_SRC().Number("iSrcDirCode"), 71);
    window->pages->setCurrentWidget(window->TabSheet3);
    choose(window->dbcmboDestDBType, "Plug-in");
    choose(window->cmbDestDir, "ARCHIVE");
    EXPECT_EQ(window->Session().qry_IMP_DEST().Number("iDestDirCode"), 72);
    vxtest::SaveGrab(window, picture("source_folder_chosen"));

    // Read before Save destroys the window and its session; the code is needed for the two selects
    // and for opening the template again.
    const double code = window->Session().uc_Config().iMainCode;
    // The name box and its focus belong to the Details page, so that page is brought to the front
    // before typing.
    window->pages->setCurrentWidget(window->tabshtDetails);
    window->edtName->setFocus();
    QTest::keyClicks(window->edtName, "Orders");
    QTest::mouseClick(window->btnSave, Qt::LeftButton);
    QTest::qWait(0);
    ASSERT_FALSE(window) << "Save closes the window";
    EXPECT_EQ(text(QString("select iSrcDirCode from Imp_Src where iMainCode = %1").arg(code)).toDouble(), 71);
    EXPECT_EQ(text(QString("select iDestDirCode from Imp_Dest where iMainCode = %1").arg(code)).toDouble(), 72);

    // The stored codes 71 and 72 must be turned back into names here, by a window that did not see
    // the choice being made.
    QPointer<Tfc_Config> again = openExisting(int(code), 1, mytEdit);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->cmbSrcDir->currentText(), "ORDERS_IN");
    EXPECT_EQ(again->cmbDestDir->currentText(), "ARCHIVE");
    prompter.answerNextQuestion(mrNo);
    again->close();
    QTest::qWait(0);
}

// Runs every TEST_P of this suite once with SQLite and once with PostgreSQL, so SQL written in
// these tests has to be valid for both. BackendName forms the part of the test name that tells the
// two runs apart.
INSTANTIATE_TEST_SUITE_P(Backends, TemplateWindowTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
