// The processing-sequence editor over a template open for editing (SQLite and the PostgreSQL
// test server), drawn off screen: Save's checks in order with their messages, keys stored in
// upper case and the run counter reset, both committed to the repository; Close; the text
// buttons' hand-over to the SQL and script editor, also in launcher mode, where no window of
// its own is shown; header and footer tests; the processed-records script. Pictures of the
// editor per source kind in <build>/test-output/sequence_editor.
#include "SequenceEditorTestSetup.h"
#include "client/common/widgets/fcbase.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/widgets/TemplateWindows.h"
#include "client/common/widgets/fcBoxFrame.h"
#include "client/templates/widgets/ClosePanel.h"
#include "client/templates/widgets/fcCfg.h"
#include "client/mapping/widgets/fcAcceptedTbl.h"
#include "client/common/widgets/CodeEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vx;
using namespace vx::client;
using namespace seqtest;

namespace {

// What a window opened by name was handed: its caption, its hand-over values, and the state of
// its caller (the sequence editor) while it was open.
struct Opened {
    QString className, caption;
    QVariantMap handOver;
    QString sDBFldName, sPrefix;
    int cfgOpenType = -1, openType = -1;
    bool bAddIncClause = false;
    bool editorVisible = false;
};

class SequenceEditorTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Stand-ins for the windows other parts of the client build, registered by their names.
        for (const char *name : {"Tfc_MemoEdit", "Tfc_SourceSQL", "Tfc_AcceptedTbl"}) {
            const QString className = QString::fromLatin1(name);
            TWindowRegistry::instance().registerWindow(className, [](const TShellContext &, QWidget *) {
                return static_cast<QWidget *>(new Tfc_base());
            });
        }
    }
    void TearDown() override
    {
        for (const char *name : {"Tfc_MemoEdit", "Tfc_SourceSQL", "Tfc_AcceptedTbl"})
            TWindowRegistry::instance().unregisterWindow(QString::fromLatin1(name));
        EditorFixture::TearDown();
    }
    // The template with two source columns on sequence 501 (ID integer, STAMP date-time) and the
    // sequence's texts as given.
    void openSequence(const QString &srcType, const QString &destType, const QString &sql = QString(),
                      const QString &description = QString(), const QString &srcConnStr = QString())
    {
        openTemplate(srcType, destType, [=](DbConnection &db) {
            if (!srcConnStr.isNull()) {
                SqlStatement c(db);
                c.setSql("update Imp_Src set sDBConnStr = :c");
                c.setValue(u"c", srcConnStr);
                c.exec();
            }
            db.exec("update Imp_Src_Fld set sFldName = 'ID', sFldType = 'INTEGER', iVertual = 0 where iFldCode = 11");
            db.exec("update Imp_Src_Fld set sFldName = 'STAMP', sFldType = 'DATE_TIME', iVertual = 0 where iFldCode = 12");
            SqlStatement q(db);
            q.setSql("update Imp_Cfg set sDescription = :d, sSrcSqlQry = :q, sAftLdRecScpts = null, sSqlHeader = null, "
                     "sSqlFooter = null, sSrcKey1 = null, sSrcKey2 = null, sSrcKey3 = null, sIncFieldName = null, "
                     "sIncFieldType = null, sIncFieldLastValue = null, sSrcAcceptedTbl = null, sSrcFileName = null, "
                     "iMinCounter = 0, iMaxCounter = 100000, iCurrentCounter = 77 where iCfgCode = 501");
            q.setValue(u"d", description.isNull() ? QVariant() : QVariant(description));
            q.setValue(u"q", sql.isNull() ? QVariant() : QVariant(sql));
            q.exec();
        });
        session->qry_Imp_Cfg().First();
        session->OpenSequenceDetails();
    }
    // Opens the editor by class name as the template window does; `act` runs while it is shown.
    void runEditor(const std::function<void(Tfc_Cfg *)> &act, int cfgOpenType = opNormal)
    {
        TWindowRegistry registry;
        RegisterTemplateWindows(registry);
        TShellContext context;
        context.dm = dm.get();
        context.state = &mainState;
        vxtest::AnswerNextModal([&](QWidget *w) {
            auto *editor = qobject_cast<Tfc_Cfg *>(w);
            ASSERT_NE(editor, nullptr);
            act(editor);
            if (editor->isVisible()) {
                ADD_FAILURE() << "the editor is still open";
                editor->done(0);
            }
        });
        ShowRegisteredWindow(registry, context, "Tfc_Cfg", QString(),
                             {{"Ofc_Config", QVariant::fromValue<QObject *>(window.get())}, {"CFG_OpenType", cfgOpenType}});
    }
    // Answers the next window opened by name: records it and closes it.
    void answerOpened(const QString &className)
    {
        // The wait form of a step before the window closes by itself and is passed over: answering
        // it would race its closing, and the window after it would be left waiting.
        const auto waitForm = [](QWidget *w) { return qobject_cast<Tfc_PleaseWait *>(w) != nullptr; };
        vxtest::AnswerNextModal([this, className](QWidget *w) {
            Opened o;
            o.className = className;
            o.caption = w->windowTitle();
            for (const QByteArray &name : w->dynamicPropertyNames())
                o.handOver[QString::fromLatin1(name)] = w->property(name);
            if (auto *base = qobject_cast<Tfc_base *>(w); base && base->OCaller) {
                QObject *caller = base->OCaller;
                o.sDBFldName = caller->property("sDBFldName").toString();
                o.sPrefix = caller->property("sPrefix").toString();
                o.cfgOpenType = caller->property("CFG_OpenType").toInt();
                o.openType = caller->property("Open_type").toInt();
                o.bAddIncClause = caller->property("bAddIncClause").toBool();
                o.editorVisible = caller->isWidgetType() && static_cast<QWidget *>(caller)->isVisible();
            }
            opened << o;
            w->close();
        }, waitForm);
    }
    QString saveMessage(Tfc_Cfg *e)
    {
        const size_t before = prompter.shown().size();
        e->btnSave->click();
        return prompter.shown().size() > before ? prompter.shown().back().text : QString();
    }
    static void choose(QComboBox *box, const QString &text)
    {
        box->setCurrentText(text);
        emit box->textActivated(text);
    }
    static void typeInto(QLineEdit *edit, const QString &text) { TypeOver(edit, text); }
    static void typeInto(QComboBox *box, const QString &text) { TypeOver(box->lineEdit(), text); }

    QList<Opened> opened;
    TMainState mainState;
};

TEST_P(SequenceEditorTest, SaveChecksInOrderThenStoresUpperCaseKeysAndResetsTheCounter)
{
    openSequence("Oracle", "File");
    runEditor([&](Tfc_Cfg *e) {
        EXPECT_EQ(e->windowTitle(), "   Processing Sequence: 1");
        // The status line shows its whole text.
        EXPECT_FALSE(e->lblStatus->text().isEmpty());
        EXPECT_GE(e->lblStatus->width(), e->lblStatus->sizeHint().width());
        EXPECT_TRUE(e->btnFileHeader->isEnabled());
        EXPECT_FALSE(e->btnServerSide->isEnabled());
        EXPECT_TRUE(e->edtAcceptedTbl->isEnabled());
        EXPECT_EQ(e->cmbIncField->count(), 2);
        vxtest::SaveGrab(e, "Tfc_Cfg_database_source");
        EXPECT_EQ(saveMessage(e), "Processing Sequence Name must be entered!");
        EXPECT_TRUE(e->edtName->hasFocus());
        typeInto(e->edtName, "Orders");
        EXPECT_EQ(saveMessage(e), "At least one source \"Key\" must be selected to Identify the record !");
        typeInto(e->cmbKey1, "nope");
        EXPECT_EQ(saveMessage(e), "\"nope\" does not exist");
        typeInto(e->cmbKey1, "id");
        EXPECT_EQ(session->qry_Imp_Cfg().Text("sSrcKey1Type"), "INTEGER");
        EXPECT_TRUE(e->cmbKey2->isEnabled());
        choose(e->cmbIncField, "STAMP");
        EXPECT_EQ(e->edtIncType->text(), "DATE_TIME");
        // The moment in the template's source formats "yyyy-mm-dd" and "hh:nn:ss".
        EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(e->edtIncValue->text()).hasMatch())
            << e->edtIncValue->text().toStdString();
        choose(e->cmbIncField, "ID");
        EXPECT_EQ(e->edtIncValue->text(), "0");
        typeInto(e->edtIncValue, "");
        EXPECT_EQ(saveMessage(e), "Initial Value must be selected!");
        typeInto(e->edtIncValue, "10");
        TQueryDataSet &row = session->qry_Imp_Cfg();
        struct Counter {
            int min, max;
            const char *message;
        } const counters[] = {
            {-1, 100, "Run counter \"Min\" value  must be greater than -1"},
            {5, 0, "Run counter \"Max\" value  must be greater than 0"},
            {5, 5, "Run counter \"Max\" value  must be greater than \"Min\" value"},
        };
        for (const Counter &c : counters) {
            row.SetFieldValue(row.FieldIndex("iMinCounter"), c.min);
            row.SetFieldValue(row.FieldIndex("iMaxCounter"), c.max);
            EXPECT_EQ(saveMessage(e), c.message);
        }
        row.SetFieldValue(row.FieldIndex("iMinCounter"), 3);
        row.SetFieldValue(row.FieldIndex("iMaxCounter"), 10);
        EXPECT_EQ(saveMessage(e), "");
    });
    // Save is a commit point: the repository holds the sequence at once.
    EXPECT_EQ(scalar("select sSrcKey1 from Imp_Cfg where iCfgCode = 501").toString(), "ID");
    EXPECT_EQ(scalar("select sDescription from Imp_Cfg where iCfgCode = 501").toString(), "Orders");
    EXPECT_EQ(scalar("select iCurrentCounter from Imp_Cfg where iCfgCode = 501").toInt(), 3);
    EXPECT_EQ(window->mainPanel, QList<bool>({false, true}));
}

// Closing: an unchanged sequence without texts closes without a question; one with a source SQL
// but no name is refused; a changed one asks, and "No" drops the change made since the show.
TEST_P(SequenceEditorTest, CloseAsksOnlyWhatItMust)
{
    openSequence("Oracle", "Oracle");
    runEditor([&](Tfc_Cfg *e) { e->pbtnCloseBase->click(); });
    EXPECT_TRUE(prompter.shown().empty());

    TearDown();
    SetUp();
    openSequence("Oracle", "Oracle", "select * from T");
    // The editor's show is a commit point: what the template window changed before is stored.
    TQueryDataSet &main = session->qry_IMP_MAIN();
    main.Edit();
    main.SetFieldValue(main.FieldIndex("sName"), "Before the editor");
    main.Post();
    runEditor([&](Tfc_Cfg *e) {
        EXPECT_EQ(scalar("select sName from Imp_Main where iMainCode = 12").toString(), "Before the editor");
        e->pbtnCloseBase->click();
        ASSERT_TRUE(e->isVisible());
        EXPECT_EQ(prompter.shown().back().text, "Processing Sequence Name must be entered!");
        typeInto(e->edtName, "Changed");
        prompter.answerNextQuestion(mrNo);
        e->pbtnCloseBase->click();
        EXPECT_EQ(prompter.shown().back().text.toStdString(), "Do you want to save the changes made to the Template?");
    });
    EXPECT_TRUE(session->qry_Imp_Cfg().Text("sDescription").isEmpty());
    EXPECT_TRUE(scalar("select sDescription from Imp_Cfg where iCfgCode = 501").isNull());
}

// The editor has no border of its own: its title bar shows two blanks and the caption, its close
// panel turns red with white text under the mouse and grey with black text after, and a click on
// it closes the window as its Close button does.
TEST_P(SequenceEditorTest, OwnTitleBarShowsTheCaptionAndClosesTheWindow)
{
    openSequence("Oracle", "Oracle");
    runEditor([&](Tfc_Cfg *e) {
        EXPECT_TRUE(e->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(e->titlePanel->text(), "   Processing Sequence: 1");
        // The caption stands in the title bar only, not a second time above the boxes.
        for (QLabel *label : e->findChildren<QLabel *>())
            if (label->isVisible() && !e->titlePanel->isAncestorOf(label)) {
                EXPECT_FALSE(label->text().contains("Processing Sequence")) << label->objectName().toStdString();
            }
        QLabel *close = e->pnlClose;
        const auto colours = [close] {
            return std::make_pair(close->palette().color(QPalette::Window), close->palette().color(QPalette::WindowText));
        };
        EXPECT_EQ(colours(), std::make_pair(QColor(100, 100, 100), QColor(Qt::black)));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), close->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(close, &enter);
        EXPECT_EQ(colours(), std::make_pair(QColor(196, 0, 0), QColor(Qt::white)));
        vxtest::SaveGrab(e, "Tfc_Cfg_title_bar");
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(close, &leave);
        EXPECT_EQ(colours(), std::make_pair(QColor(100, 100, 100), QColor(Qt::black)));
        QTest::mouseClick(close, Qt::LeftButton);
    });
    EXPECT_TRUE(prompter.shown().empty());
}

// The text buttons hand the column and section to the SQL and script editor; as a launcher the
// sequence editor opens the editor without showing itself.
TEST_P(SequenceEditorTest, TextButtonsAndTheLauncherHandOverColumnAndSection)
{
    openSequence("Plug-in", "File", "select 1 :_INC_FLD_VAL", "Seq");
    struct Case {
        TCFG_OpenType type;
        const char *caption, *column, *prefix;
    } const cases[] = {
        {opSourceQry, "SQL Statement", "SSRCSQLQRY", "B_"},
        {opFileHeader, "File Header Scripts", "sSqlHeader", "H_"},
        {opFileFooter, "File Footer Scripts", "sSqlFooter", "F_"},
        {opServerSideScrpts, "Database Server-Side Scripts ", "sSqlHeader", "Server-side Scripts"},
        {opEventProcess, "Before Record Processing Scripts", "SAFTLDRECSCPTS", ""},
    };
    TShellContext context;
    context.dm = dm.get();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        opened.clear();
        answerOpened("Tfc_MemoEdit");
        Tfc_Cfg::RunLauncher(context, window.get(), c.type);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].caption, c.caption);
        EXPECT_EQ(opened[0].sDBFldName, c.column);
        EXPECT_EQ(opened[0].sPrefix, c.prefix);
        EXPECT_EQ(opened[0].cfgOpenType, int(c.type));
        EXPECT_EQ(opened[0].openType, int(mytEdit));
        EXPECT_FALSE(opened[0].editorVisible);
    }
    // Normal mode: a plug-in source keeps "SQL Statement" and offers the folder's plug-ins in
    // either form; the add-condition button sets the flag while the editor is open.
    writeFile("reader.so", "x");
    writeFile("READER2.DLL", "x");
    writeFile("notes.txt", "x");
    opened.clear();
    runEditor([&](Tfc_Cfg *e) {
        EXPECT_TRUE(e->btnSqlStatement->isEnabled());
        EXPECT_TRUE(e->pnlFileName->isVisible());
        EXPECT_GE(e->cmbFileName->findText("reader.so"), 0);
        EXPECT_GE(e->cmbFileName->findText("READER2.DLL"), 0);
        EXPECT_LT(e->cmbFileName->findText("notes.txt"), 0);
        vxtest::SaveGrab(e, "Tfc_Cfg_plugin_source");
        choose(e->cmbIncField, "ID");
        EXPECT_TRUE(e->btnAddCondition->isEnabled());
        answerOpened("Tfc_MemoEdit");
        e->btnAddCondition->click();
        EXPECT_FALSE(e->btnAddCondition->isEnabled());
        EXPECT_FALSE(e->bAddIncClause);
        prompter.answerNextQuestion(mrNo);
        e->pbtnCloseBase->click();
    });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].bAddIncClause);
    EXPECT_TRUE(opened[0].editorVisible);
}

// A file source: "SQL Statement" and the incremental column are off; the file name is asked.
TEST_P(SequenceEditorTest, FileSourceAsksForTheFileName)
{
    openSequence("Text", "Oracle", QString(), "Seq");
    writeFile("in.txt", "x");
    runEditor([&](Tfc_Cfg *e) {
        EXPECT_FALSE(e->btnSqlStatement->isEnabled());
        EXPECT_FALSE(e->cmbIncField->isEnabled());
        EXPECT_GE(e->cmbFileName->findText("in.txt"), 0);
        vxtest::SaveGrab(e, "Tfc_Cfg_file_source");
        typeInto(e->cmbKey1, "ID");
        EXPECT_EQ(saveMessage(e), "Source File Name must be entered!");
        choose(e->cmbFileName, "in.txt");
        EXPECT_EQ(saveMessage(e), "");
    });
    EXPECT_EQ(scalar("select sSrcFileName from Imp_Cfg where iCfgCode = 501").toString(), "in.txt");
}

// Testing texts: a header that is a query runs in the Source SQL window, a literal header row is
// only shown, a footer always runs.
TEST_P(SequenceEditorTest, HeaderQueriesRunAndHeaderRowsAreOnlyShown)
{
    openSequence("Oracle", "File", "select * from T", "Seq");
    runEditor([&](Tfc_Cfg *e) {
        TQueryDataSet &row = session->qry_Imp_Cfg();
        row.Edit();
        row.SetFieldValue(row.FieldIndex("sSqlHeader"), " \r\n select 'H' from T");
        row.SetFieldValue(row.FieldIndex("sSqlFooter"), "ID,NAME");
        answerOpened("Tfc_SourceSQL");
        e->btnExecHdrClick();
        answerOpened("Tfc_SourceSQL");
        e->btnExecFtrClick();
        row.SetFieldValue(row.FieldIndex("sSqlHeader"), "ID,NAME");
        e->btnExecHdrClick();
        prompter.answerNextQuestion(mrNo);
        e->pbtnCloseBase->click();
    });
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].caption, "File Header SQL Query Result");
    EXPECT_EQ(opened[0].handOver.value("sSection").toString(), "H_");
    EXPECT_EQ(opened[0].handOver.value("sSQL").toString(), " \r\n select 'H' from T");
    EXPECT_EQ(opened[1].caption, "File Footer SQL Query Result");
    EXPECT_EQ(opened[1].handOver.value("sSQL").toString(), "ID,NAME");
    const auto &shown = prompter.shown();
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "ID,NAME");
    EXPECT_EQ(shown[0].caption, "File Header Row");
}

// The processed-records table script from the keys as entered, for the template's source type.
TEST_P(SequenceEditorTest, ProcessedRecordsScriptGoesToTheScriptWindow)
{
    openSequence("DB2", "Oracle", QString(), "Seq");
    runEditor([&](Tfc_Cfg *e) {
        EXPECT_FALSE(e->btnCreateScript->isEnabled());
        typeInto(e->edtAcceptedTbl, "ACC");
        EXPECT_TRUE(e->btnCreateScript->isEnabled());
        EXPECT_TRUE(e->chkPurge->isEnabled());
        typeInto(e->cmbKey1, "id");
        typeInto(e->cmbKey2, "STAMP");
        answerOpened("Tfc_AcceptedTbl");
        e->btnCreateScript->click();
        EXPECT_EQ(saveMessage(e), "");
    });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].caption, " Table \"ACC\" Create Scripts");
    EXPECT_EQ(opened[0].handOver.value("qry_AcceptedTable").toString(),
              "create table ACC\n(\nJobID DECIMAL(19) ,\nid DECIMAL(19) ,\nSTAMP DATE \n);\n\n"
              "CREATE INDEX IDX1_ACC ON ACC (JobID);");
}

// The processed-records table made by the script window the sequence editor opens, on the
// template's source database (an "OLE DB" source reaching an SQLite file or a PostgreSQL
// database of its own), with the template log entry.
TEST_P(SequenceEditorTest, ProcessedRecordsTableIsCreatedInTheSourceDatabase)
{
    TWindowRegistry::instance().registerWindow("Tfc_AcceptedTbl", [](const TShellContext &context, QWidget *parent) {
        return static_cast<QWidget *>(new Tfc_AcceptedTbl(context.dm, parent));
    });
    const dmtest::TestDatabase source(GetParam(), "source", inst->root.path());
    const bool sqlite = GetParam() == vxtest::Backend::Sqlite;
    auto sourceDb = source.open();
    sourceDb->exec("create table OTHER (A int)");
    const QString kind = sqlite ? "sqlite" : "postgres";
    openSequence("OLE DB", "Oracle", QString(), "Seq",
                 sqlite ? "Provider=QSQLITE;Data Source=" + source.name : "Provider=QPSQL;" + source.connectString());
    QString scriptText;
    runEditor([&](Tfc_Cfg *e) {
        typeInto(e->edtAcceptedTbl, "ACC");
        typeInto(e->cmbKey1, "id");
        vxtest::SaveGrab(e, "Tfc_Cfg_processed_records_" + kind);
        vxtest::AnswerNextModal([&](QWidget *w) {
            auto *script = qobject_cast<Tfc_AcceptedTbl *>(w);
            ASSERT_NE(script, nullptr);
            EXPECT_TRUE(script->btnCreateTable->isVisible());
            scriptText = script->txtEditor->Text();
            vxtest::SaveGrab(script, "Tfc_AcceptedTbl_processed_records_" + kind);
            prompter.answerNextQuestion(mrYes);
            QTest::mouseClick(script->btnCreateTable, Qt::LeftButton);
            if (script->isVisible()) {
                ADD_FAILURE() << "the script window is still open: " << prompter.shownTexts().join(" / ").toStdString();
                script->close();
            }
        });
        QTest::mouseClick(e->btnCreateScript, Qt::LeftButton);
        EXPECT_EQ(saveMessage(e), "");
    });
    EXPECT_EQ(scriptText, "create table ACC\n(\nJobID\tNumeric(19),\nid VARCHAR(50)\n);\n\n"
                          "CREATE INDEX IDX1_ACC ON ACC (JobID);");
    EXPECT_TRUE(prompter.shownTexts().contains("The scripts will be executed on the source database, Are you sure?"));
    EXPECT_TRUE(prompter.shownTexts().contains("Scripts executed successfully"));
    sourceDb->exec("insert into ACC (JobID, id) values (7, 'k')");
    EXPECT_EQ(dmtest::Scalar(*sourceDb, "select count(*) from ACC where JobID = 7").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from Sys_Temp_Act_Log where sActionType = 'Create table in source DB'").toInt(), 1);
}

// An XML source: the staging tables are built before the first text is tested, and not again
// while the template window keeps them.
TEST_P(SequenceEditorTest, XmlSourceStagesItsTablesOnceBeforeTheFirstTest)
{
    openSequence("XML-RS", "File", "select * from ORDERS_12_2", "Orders");
    writeFile("orders.xml", "<Orders><Order><N>1</N></Order></Orders>");
    runEditor([&](Tfc_Cfg *e) {
        vxtest::SaveGrab(e, "Tfc_Cfg_xml_source");
        answerOpened("Tfc_SourceSQL");
        e->btnTestSqlClick();
        EXPECT_TRUE(window->XmlTables().bXML_Created);
        EXPECT_EQ(scalar("select count(*) from ORDERS_12_2").toInt(), 1);
        repo().exec("drop table ORDERS_12_2");
        answerOpened("Tfc_SourceSQL");
        e->btnTestSqlClick();
        EXPECT_FALSE(tableExists("ORDERS_12_2"));
        e->pbtnCloseBase->click();
    });
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].caption, "Data Source SQL");
    EXPECT_EQ(opened[1].handOver.value("sSection").toString(), "B_");
    EXPECT_EQ(opened[1].handOver.value("sSQL").toString(), "select * from ORDERS_12_2");
    EXPECT_TRUE(prompter.shown().empty());
}

// A text test that stops before the Source SQL window (the XML staging failed) leaves its error
// in sError, which the SQL and script editor reads to refuse the text.
TEST_P(SequenceEditorTest, FailedStagingIsReportedToTheTextTest)
{
    openSequence("XML-RS", "File", "select * from ORDERS_12_2", "Orders");
    repo().exec("delete from Sys_Dir where iDirCode = 77");
    runEditor([&](Tfc_Cfg *e) {
        e->btnTestSqlClick();
        e->pbtnCloseBase->click();
    });
    EXPECT_EQ(mainState.sError, "Invalid source directory!");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(window->XmlTables().bXML_Created);
}

// The clear buttons empty the keys from theirs on and switch the key controls; the add-condition
// button is off while the source SQL already holds the incremental condition.
TEST_P(SequenceEditorTest, KeyClearButtonsAndTheAddConditionButton)
{
    struct Case {
        const char *sql;
        bool addCondition;
    } const cases[] = {
        {"select * from T where ID > :_INC_FLD_VAL", false},
        {"select * from T", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        TearDown();
        SetUp();
        openSequence("Oracle", "Oracle", c.sql, "Seq");
        TQueryDataSet &row = session->qry_Imp_Cfg();
        row.Edit();
        for (const auto &[field, value] : {std::pair{"sSrcKey1", "ID"}, std::pair{"sSrcKey2", "STAMP"},
                                           std::pair{"sSrcKey3", "ID"}, std::pair{"sIncFieldName", "ID"},
                                           std::pair{"sIncFieldType", "INTEGER"}, std::pair{"sIncFieldLastValue", "5"}})
            row.SetFieldValue(row.FieldIndex(field), QString::fromLatin1(value));
        row.Post();
        runEditor([&](Tfc_Cfg *e) {
            EXPECT_EQ(e->btnAddCondition->isEnabled(), c.addCondition);
            EXPECT_TRUE(e->btnClearKey2->isEnabled() && e->btnClearKey3->isEnabled() && e->cmbKey3->isEnabled());
            e->btnClearKey3->click();
            EXPECT_TRUE(row.Text("sSrcKey3").isEmpty());
            EXPECT_EQ(row.Text("sSrcKey2"), "STAMP");
            EXPECT_FALSE(e->btnClearKey3->isEnabled());
            EXPECT_TRUE(e->btnClearKey2->isEnabled() && e->cmbKey3->isEnabled());
            e->btnClearKey2->click();
            EXPECT_TRUE(row.Text("sSrcKey2").isEmpty());
            EXPECT_FALSE(e->btnClearKey2->isEnabled() || e->cmbKey3->isEnabled());
            EXPECT_TRUE(e->cmbKey2->isEnabled());
            EXPECT_EQ(saveMessage(e), "");
        });
        EXPECT_EQ(scalar("select sSrcKey1 from Imp_Cfg where iCfgCode = 501").toString(), "ID");
        EXPECT_TRUE(scalar("select sSrcKey2 from Imp_Cfg where iCfgCode = 501").isNull());
    }
}

// A template opened for viewing: nothing can be changed or saved.
TEST_P(SequenceEditorTest, ViewModeOffersNoEditing)
{
    mode = mytView;
    openSequence("Oracle", "Oracle", "select * from T", "Seq");
    runEditor([&](Tfc_Cfg *e) {
        EXPECT_FALSE(e->btnSave->isVisible());
        EXPECT_TRUE(e->edtName->isReadOnly());
        EXPECT_FALSE(e->gbKeys->isEnabled());
        EXPECT_FALSE(e->gbIncremental->isEnabled());
        EXPECT_FALSE(e->gbProcessed->isEnabled());
        vxtest::SaveGrab(e, "Tfc_Cfg_view");
        e->pbtnCloseBase->click();
    });
    EXPECT_TRUE(prompter.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, SequenceEditorTest,
                         testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres), vxtest::BackendName);

} // namespace
