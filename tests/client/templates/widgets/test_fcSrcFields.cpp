// The source columns windows drawn off screen over a template window (SQLite and the PostgreSQL
// test server): generation from a real SQLite source, a virtual column added in the column editor
// and kept by the next generation, the buttons by row and mode, the direct mode of the Data
// Mapping page; pictures in <build>/test-output/source_columns_windows.
#include "GridTitles.h"
#include "TemplateWindowTestSetup.h"
#include "client/common/widgets/fcFindRecord.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/templates/widgets/fcSrcFields.h"
#include "client/templates/widgets/fcSrcFld.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

using namespace vx::client;
using templatewindowtest::TemplateWindowTest;
using vxtest::Backend;

namespace {

class SourceColumnsWindowTest : public TemplateWindowTest {
protected:
    // A database-to-database template whose source is an SQLite file with a customers table;
    // its sequence has the source columns ID and NAME.
    Tfc_Config *openTemplate(TMyOpenType mode)
    {
        const QString file = sourceDir.path() + "/source.db";
        {
            auto db = QSqlDatabase::addDatabase("QSQLITE", "srcfields_source");
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec("create table customers (customer_id integer, amount numeric(12,2), born date)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("srcfields_source");
        addFullTemplate(90, 1, "Shop load", "Edit");
        exec("update Imp_Src set sDBConnStr = 'Provider=QSQLITE;Data Source=" + file +
             "', sSrcDateFmt = 'dd/mm/yyyy', sSrcTimeFmt = 'hh:nn:ss' where iMainCode = 90");
        exec("insert into Imp_Src_Fld (iMainCode, iVerNum, iCfgCode, iFldCode, iFldPosInFile, sFldName, sFldType, "
             "iFldLen, iVertual, sFldMap) values (90, 1, 9001, 1, 1, 'ID', 'STRING', 10, 0, 'ID')");
        exec("insert into Imp_Src_Fld (iMainCode, iVerNum, iCfgCode, iFldCode, iFldPosInFile, sFldName, sFldType, "
             "iFldLen, iVertual, sFldMap) values (90, 1, 9001, 2, 2, 'NAME', 'STRING', 40, 0, 'NAME')");
        Tfc_Config *window = openExisting(90, 1, mode);
        if (window)
            window->registry = &registry;
        return window;
    }
    Tfc_SrcFields *columnsWindow(Tfc_Config *config)
    {
        auto *w = qobject_cast<Tfc_SrcFields *>(registry.create("Tfc_SrcFields", context));
        w->Ofc_Config = config;
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    QStringList stored(Tfc_Config *config)
    {
        vx::SqlStatement q(config->Session().EditBuffer());
        q.setSql("select sFldName, sFldType, iFldLen, iFldPosInFile, iVertual from Imp_Src_Fld "
                 "where iCfgCode = 9001 order by iFldPosInFile");
        vx::TRowSet rows;
        rows.Open(q);
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next())
            out << QString("%1 %2 %3 %4 %5")
                       .arg(rows.Text("sFldName"), rows.Text("sFldType"), rows.Text("iFldLen"),
                            rows.Text("iFldPosInFile"), rows.Text("iVertual"));
        return out;
    }
    QTemporaryDir sourceDir;
};

TEST_P(SourceColumnsWindowTest, GenerateAddAVirtualColumnAndGenerateAgain)
{
    Tfc_Config *config = openTemplate(mytEdit);
    ASSERT_TRUE(config);
    std::unique_ptr<Tfc_SrcFields> w(columnsWindow(config));
    // A generated column is neither deleted nor moved in a database template.
    EXPECT_TRUE(w->btnGenerate->isEnabled());
    EXPECT_FALSE(w->btnDelete->isEnabled());
    EXPECT_FALSE(w->btnMvUp->isEnabled());
    EXPECT_FALSE(w->btnMvDown->isEnabled());

    prompter.answerNextQuestion(mrYes);
    w->Generate();
    EXPECT_EQ(stored(config),
              QStringList({"CUSTOMER_ID INTEGER 10 1 0", "AMOUNT FLOAT 12 2 0", "BORN DATE 0 3 0"}));

    // New: the editor on a virtual column; "Ok" refuses a blank name, then saves.
    vxtest::AnswerNextModal([&](QWidget *modal) {
        auto *editor = qobject_cast<Tfc_SrcFld *>(modal);
        ASSERT_TRUE(editor);
        EXPECT_FALSE(editor->dbeTestvalue->isVisible());
        EXPECT_FALSE(editor->dbedtname->isReadOnly());
        EXPECT_EQ(editor->dbcmbType->findText("BYTE"), -1);
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(prompter.shown().back().text, "Name must be entered!");
        QTest::keyClicks(editor->dbedtname, "TOTAL PRICE");
        editor->dbcmbType->setCurrentIndex(editor->dbcmbType->findText("CURRENCY"));
        emit editor->dbcmbType->textActivated("CURRENCY");
        EXPECT_EQ(editor->dbedtScale->text(), "2");
        EXPECT_FALSE(editor->dbedtScale->isEnabled());
        editor->dbedtLength->selectAll();
        QTest::keyClicks(editor->dbedtLength, "12");
        emit editor->dbedtname->editingFinished();
        EXPECT_EQ(editor->dbedtname->text(), "TOTALPRICE");
        TQueryDataSet &row = config->Session().qry_Imp_Src_Fld();
        row.SetFieldValue(row.FieldIndex("sFldMap"), "AMOUNT * 2");
        editor->dbcmbType->setFocus();
        vxtest::SaveGrab(editor, picture("column_editor_virtual"));
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
    });
    w->New();
    EXPECT_EQ(stored(config).value(3), "TOTALPRICE CURRENCY 12 4 1");
    // The template window's list of the columns, reopened beneath, keeps its captions.
    EXPECT_EQ(vxtest::ShownColumnTitles(config->dbgSrcFields),
              QStringList({"#", "Source Column Name", "Data Type", "Length", "Mapping Rule", "Test Value", "Decimal"}));
    EXPECT_EQ(w->sCurrentFieldName, "TOTALPRICE");
    // The virtual column in the last row: it may be deleted; it stays below the generated ones.
    EXPECT_EQ(config->Session().qry_Imp_Src_Fld().Text("sFldName"), "TOTALPRICE");
    EXPECT_TRUE(w->btnDelete->isEnabled());
    EXPECT_FALSE(w->btnMvUp->isEnabled());
    vxtest::SaveGrab(w.get(), picture("columns_window"));

    // Generating again and keeping the virtual column: it follows the generated ones.
    config->Session().Buffer().Connection().exec(
        "update Imp_Src_Fld set iFldPosInFile = 9 where sFldName = 'TOTALPRICE'");
    prompter.answerNextQuestion(mrYes);
    prompter.answerNextQuestion(mrNo);
    w->Generate();
    EXPECT_EQ(stored(config), QStringList({"CUSTOMER_ID INTEGER 10 1 0", "AMOUNT FLOAT 12 2 0", "BORN DATE 0 3 0",
                                           "TOTALPRICE CURRENCY 12 4 1"}));

    // The generated column's editor: only the test value is edited; a wrong one is emptied.
    ASSERT_TRUE(w->Columns().Locate("CUSTOMER_ID"));
    w->RefreshColumnState();
    vxtest::AnswerNextModal([&](QWidget *modal) {
        auto *editor = qobject_cast<Tfc_SrcFld *>(modal);
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->dbedtname->isReadOnly());
        EXPECT_FALSE(editor->dbcmbType->isEnabled());
        EXPECT_FALSE(editor->btnMapping->isEnabled());
        EXPECT_EQ(editor->dbeTestvalue->text(), "1234567890");
        editor->dbeTestvalue->setText("12x");
        TQueryDataSet &row = config->Session().qry_Imp_Src_Fld();
        row.Edit();
        editor->CheckTestValue();
        EXPECT_EQ(prompter.shown().back().text, "'12x' is not a valid integer value");
        EXPECT_EQ(editor->dbeTestvalue->text(), "");
        vxtest::SaveGrab(editor, picture("column_editor_generated"));
        prompter.answerNextQuestion(mrNo);
        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
    });
    w->Edit();
    EXPECT_EQ(config->Session().qry_Imp_Src_Fld().Text("sFldDefValue"), "1234567890");
    w->close();
}

TEST_P(SourceColumnsWindowTest, AViewedTemplateChangesNothing)
{
    Tfc_Config *config = openTemplate(mytView);
    ASSERT_TRUE(config);
    std::unique_ptr<Tfc_SrcFields> w(columnsWindow(config));
    for (QPushButton *b : {w->btnNew, w->btnEdit, w->btnDelete, w->btnGenerate, w->btnMvUp, w->btnMvDown})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    w->close();
}

// The column grid's popup "Find..." opens the find dialog on the column names, labelled
// "Source Column"; a find moves the list to the column; closing the window lays the template
// window's grids out again.
TEST_P(SourceColumnsWindowTest, FindMovesToTheColumnByName)
{
    Tfc_Config *config = openTemplate(mytEdit);
    ASSERT_TRUE(config);
    std::unique_ptr<Tfc_SrcFields> w(columnsWindow(config));
    QStringList items;
    for (QAction *a : w->popupMenu->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Find...", "Show Column Name...", "Show Mapping Rule...", "Show Test Value..."}));
    w->popupMenu->actions().first()->trigger();
    Tfc_FindRecord *find = w->FindDialog();
    ASSERT_TRUE(find);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->lblFldName->text(), "Source Column");
    EXPECT_EQ(find->DBField, "SFLDNAME");
    TQueryDataSet &columns = config->Session().qry_Imp_Src_Fld();
    columns.First();
    find->Searchtext->setText("am");
    EXPECT_TRUE(find->FindFirst());
    EXPECT_EQ(columns.Text("sFldName"), "NAME");
    vxtest::SaveGrab(find, picture("columns_find"));
    find->close();
    // The destination became a file meanwhile: the template window's grids show it once this
    // window has closed.
    TQueryDataSet &dest = config->Session().qry_IMP_DEST();
    dest.Edit();
    dest.SetFieldValue(dest.FieldIndex("sDBType"), "File");
    const auto fileNameShown = [config] {
        for (const TGridColumnInfo &c : config->dbgDestTables->Columns())
            if (c.FieldName.compare("sSqlFileName", Qt::CaseInsensitive) == 0)
                return c.Visible;
        return false;
    };
    EXPECT_FALSE(fileNameShown());
    w->close();
    EXPECT_TRUE(fileNameShown());
    dest.Cancel();
}

// The column editor's rule "New" opens the rule dialog (a plain dialog, not a base form) on the
// column's new rule row; closing it unconfirmed leaves no rule behind.
TEST_P(SourceColumnsWindowTest, RuleNewOpensTheRuleDialog)
{
    Tfc_Config *config = openTemplate(mytEdit);
    ASSERT_TRUE(config);
    QVariantMap handedOver;
    bool inserting = false;
    registry.registerWindow("Tfc_Rule", [&](const TShellContext &, QWidget *parent) -> QWidget * {
        auto *dialog = new QDialog(parent);
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, &handedOver] {
            for (const char *name : {"sColumnName", "sColumnType", "iRuleType"})
                handedOver.insert(name, dialog->property(name));
        });
        return dialog;
    });
    std::unique_ptr<Tfc_SrcFields> w(columnsWindow(config));
    ASSERT_TRUE(w->Columns().Locate("NAME"));
    w->RefreshColumnState();
    vxtest::AnswerNextModal([&](QWidget *modal) {
        auto *editor = qobject_cast<Tfc_SrcFld *>(modal);
        ASSERT_TRUE(editor);
        vxtest::AnswerNextModal([&](QWidget *rule) {
            inserting = w->Columns().qry_IMP_RULES().State() == TDataSetState::Insert;
            qobject_cast<QDialog *>(rule)->reject();
        });
        const int rulesBefore = w->Columns().qry_IMP_RULES().RecordCount();
        EXPECT_NO_THROW(editor->RuleNew());
        EXPECT_EQ(w->Columns().qry_IMP_RULES().RecordCount(), rulesBefore) << "the unconfirmed rule row is gone";
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
    });
    w->Edit();
    EXPECT_EQ(handedOver, QVariantMap({{"sColumnName", "NAME"}, {"sColumnType", "STRING"}, {"iRuleType", 0}}));
    EXPECT_TRUE(inserting);
    w->close();
}

// The Data Mapping page's "Edit Source Column": the editor opens on the named column, the window
// closes by itself.
TEST_P(SourceColumnsWindowTest, DirectModeEditsTheNamedColumn)
{
    Tfc_Config *config = openTemplate(mytEdit);
    ASSERT_TRUE(config);
    QString edited;
    const auto answerEditor = [&](QWidget *modal) {
        auto *editor = qobject_cast<Tfc_SrcFld *>(modal);
        ASSERT_TRUE(editor);
        edited = editor->dbedtname->text();
        QTest::mouseClick(editor->btnOk, Qt::LeftButton);
    };
    // The columns window is modal too, unseen, until its editor opens.
    vxtest::AnswerNextModal([&](QWidget *modal) {
        if (qobject_cast<Tfc_SrcFld *>(modal))
            answerEditor(modal);
        else
            vxtest::AnswerNextModal(answerEditor);
    });
    ShowRegisteredWindow(registry, context, "Tfc_SrcFields", QString(),
                         {{"Ofc_Config", QVariant::fromValue<QObject *>(config)},
                          {"sCurrentFieldName", "NAME"},
                          {"bEditAdd", true}},
                         config);
    EXPECT_EQ(edited, "NAME");
}

// The Source page's server box fills as it drops down, for the SQL Server kinds only; the list
// goes with a change of type and a filled database list with a change of server.
TEST_P(SourceColumnsWindowTest, ServerListFillsOnDropDown)
{
    Tfc_Config *config = openTemplate(mytEdit);
    ASSERT_TRUE(config);
    state.lsOLEDBSQLServers = QStringList({"DBHOST1", "DBHOST2"});
    const auto dropDown = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(config->dbeSrcDBServer, &press);
        QApplication::processEvents();
        config->dbeSrcDBServer->hidePopup();
    };
    dropDown();
    EXPECT_EQ(config->dbeSrcDBServer->count(), 0) << "an \"OLE DB\" source has no server list";
    config->dbcmboSrcDBType->setCurrentText("SQL Server");
    config->ApplyTypeLayout(true, false);
    dropDown();
    ASSERT_EQ(config->dbeSrcDBServer->count(), 2);
    EXPECT_EQ(config->dbeSrcDBServer->itemText(1), "DBHOST2");
    config->cmbSrcSchema->addItems({"sales", "stock"});
    config->dbeSrcDBServer->setEditText("OTHERHOST");
    EXPECT_EQ(config->cmbSrcSchema->count(), 0);
    config->dbcmboSrcDBType->setCurrentText("SQL Azure");
    config->ApplyTypeLayout(true, false);
    EXPECT_EQ(config->dbeSrcDBServer->count(), 0);
    dropDown();
    EXPECT_EQ(config->dbeSrcDBServer->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, SourceColumnsWindowTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
