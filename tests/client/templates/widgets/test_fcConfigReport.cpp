// The template window's Export, "Generate DDL Scripts", Report and the import from Corvane over
// client installations with the real rights library (SQLite and the PostgreSQL test server),
// drawn off screen; the windows other parts build stand in by their class names. Pictures go to
// <build>/test-output/template_export_window.
#include "ConfigCommandsTestSetup.h"
#include "CorvaneModel.h"
#include "client/common/ucSecurity.h"
#include "client/common/widgets/fcbase.h"
#include "client/shell/ucUserRights.h"
#include "platform/vxFolders.h"
#include "client/templates/widgets/fcGenMDM.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/common/widgets/fcFindRecord.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRadioButton>
#include <QToolButton>

using namespace vx::client;
using configcommandstest::ExportReportTest;
using vxtest::Backend;

namespace {

// The right is read at the click, not when the window opens: the button is visible and enabled
// throughout, and only the entry in ASecFunctions changes between the two clicks.
TEST_P(ExportReportTest, ExportNeedsTheRightAndHandsTheFileToTheRepositoryWindow)
{
    QPointer<Tfc_Config> window = openShop(mytView, QStringLiteral("Ready"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->btnExport->isVisible() && window->btnExport->isEnabled());
    bool asked = false;
    // Answers in place of a file dialog, and the flag shows whether the click came as far as
    // asking for a name.
    window->chooseExportFile = [&asked] {
        asked = true;
        return QStringLiteral("/tmp/Templates.DAT");
    };
    state.ASecFunctions[frExportTemp] = false;
    QTest::mouseClick(window->btnExport, Qt::LeftButton);
    EXPECT_FALSE(asked) << "no file dialog without the right";
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_EQ(prompter.shown().back().text, state.OSecurity->get_message(3));
    // A refused click leaves no log row, so the single row counted at the end belongs to the
    // second click alone.
    EXPECT_EQ(exportLogRows(), 0);

    state.ASecFunctions[frExportTemp] = true;
    QString file;
    QWidget *caller = nullptr;
    // Set up before the click, because a modal window holds the click until it is closed.
    vxtest::AnswerNextModal([&](QWidget *dialog) {
        file = dialog->property("sDBFilePath").toString();
        // OCaller is known only to Tfc_base. For any other widget the pointer stays null and the
        // comparison with the template window fails.
        if (auto *base = qobject_cast<Tfc_base *>(dialog))
            caller = base->OCaller;
        // Queued, so that the window closes after this handler has returned and not in the middle
        // of it. The slot is called by name because the dialog is known here only as a QWidget.
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    QTest::mouseClick(window->btnExport, Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_EQ(file, "/tmp/Templates.DAT");
    EXPECT_EQ(caller, window.data());
    EXPECT_EQ(exportLogRows(), 1);
}

// The table name is asked for first and its blanks become underscores: "My Table" is typed, and
// My_Table appears in both the caption and the statement.
TEST_P(ExportReportTest, DdlScriptsShowInTheScriptWindowWithoutItsExecuteButton)
{
    QPointer<Tfc_Config> window = openShop();
    ASSERT_TRUE(window);
    window->ChangePage(Tfc_Config::pgDataMapping);
    // A mouse click on a disabled button does nothing, so without this check a wrong state would
    // only show up later as an unused answer.
    ASSERT_TRUE(window->GenerateCreateTableDDL12->isEnabled());
    prompter.answerNextInput(mrOk, "My Table");
    TScriptWindowSeen seen;
    answerScriptWindow(seen, picture("ddl_scripts"));
    QTest::mouseClick(window->GenerateCreateTableDDL12, Qt::LeftButton);
    EXPECT_EQ(prompter.shown().back().text, "Table Name");
    EXPECT_EQ(seen.caption, "Table \"My_Table\" DDL Scripts");
    EXPECT_FALSE(seen.executeShown);
    EXPECT_TRUE(seen.script.startsWith("CREATE TABLE My_Table\n(\n\tID\t\t Numeric(6) , \n\tNAME\t\t VARCHAR(40) \n);"))
        << seen.script.toStdString();
    // Called directly, the same statement comes back with \r\n line ends and a blank line after
    // it, whereas the text read from the script window above has plain \n.
    EXPECT_EQ(window->CreateTableAsSource("Copy Of"), "CREATE TABLE Copy_Of\r\n(\r\n\tID\t\t Numeric(6) , \r\n"
                                                      "\tNAME\t\t VARCHAR(40) \r\n);\r\n\r\n");
}

// The destination table dialog asks for the script by name through the meta-object system, and
// the log entry is reachable the same way.
TEST_P(ExportReportTest, CreateTableScriptCommandsAnswerByName)
{
    QPointer<Tfc_Config> window = openShop();
    ASSERT_TRUE(window);
    QString script;
    // A call by name is not checked by the compiler: invokeMethod returns false at run time when
    // the name, the argument types or the return type no longer fit, so a renamed method is
    // noticed here.
    ASSERT_TRUE(QMetaObject::invokeMethod(window.data(), "CreateTableAsSource", Q_RETURN_ARG(QString, script),
                                          Q_ARG(QString, QStringLiteral("Copy Of"))));
    EXPECT_EQ(script, "CREATE TABLE Copy_Of\r\n(\r\n\tID\t\t Numeric(6) , \r\n\tNAME\t\t VARCHAR(40) \r\n);\r\n\r\n");
    ASSERT_TRUE(QMetaObject::invokeMethod(window.data(), "AddCreateTableLog", Q_ARG(bool, false),
                                          Q_ARG(QString, QStringLiteral("Copy_Of"))));
    EXPECT_EQ(text("select count(*) from Sys_Temp_Act_Log where sActionType = 'Create table in destination DB' "
                   "and iMainCode = 90 and iVerNum = 1")
                  .toInt(),
              1);
}

// "Find..." on the source and destination column grids: the menu item and the speed button open
// the shared find dialog on that grid's column names, and a match moves the grid's row.
TEST_P(ExportReportTest, FindOpensOnEitherColumnGrid)
{
    QPointer<Tfc_Config> window = openShop();
    ASSERT_TRUE(window);
    window->ChangePage(Tfc_Config::pgDataMapping);
    // value(0) gives null for an empty menu, so a missing item fails the comparison instead of
    // reading past the end.
    EXPECT_EQ(window->pumSrcFields->actions().value(0), window->Find1);
    EXPECT_EQ(window->pumDestFields->actions().value(0), window->Find2);
    EXPECT_EQ(window->Find12->toolTip(), " Find ");
    // The find dialog is not modal: trigger() returns while it is open, and the test goes on
    // working with it directly.
    window->Find1->trigger();
    Tfc_FindRecord *find = window->ColumnFindDialog();
    ASSERT_TRUE(find);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->lblFldName->text(), "Source Column");
    EXPECT_EQ(find->DBField, "SFLDNAME");
    TQueryDataSet &source = window->Session().qry_Imp_Src_Fld();
    // Puts the grid on a known row before the search. "NAM" is only part of "NAME", so a partial
    // text is enough for a match.
    source.First();
    find->Searchtext->setText("NAM");
    EXPECT_TRUE(find->FindFirst());
    EXPECT_EQ(source.Text("sFldName"), "NAME");
    find->close();
    // The same dialog object serves both grids. Closing it only hides it, so the pointer taken
    // above stays valid and now shows the destination's caption and dataset.
    QTest::mouseClick(window->Find22, Qt::LeftButton);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->lblFldName->text(), "Destination Column");
    EXPECT_EQ(find->DBTable, &window->Session().qry_Imp_Dest_Fld());
    find->close();
}

TEST_P(ExportReportTest, ReportEndsWithItsSuccessText)
{
    QPointer<Tfc_Config> window = openShop();
    ASSERT_TRUE(window);
    // The report definition and picture installed beside the client.
    const QString reports = QDir(dm->sPath).filePath("Reports");
    QDir().mkpath(reports);
    // QFile::copy neither creates folders nor replaces an existing file, hence the mkpath before
    // it and the check on each copy.
    for (const char *name : {"VerantixTempReport.rep", "quorvale.jpg"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VX_REPORTS_DIR "/") + name, reports + "/" + name));
    const QString file = inst.root.path() + "/shop.rtf";
    QString proposed;
    // Keeps the name the report suggests but returns a path of the test's own, so the suggestion
    // and the written file are checked separately.
    window->chooseReportFile = [&](const QString &name) {
        proposed = name;
        return file;
    };
    // Starts on another page, so that the check after the click shows the report itself switching
    // to pgDetails.
    window->ChangePage(Tfc_Config::pgDataMapping);
    QTest::mouseClick(window->btnReport, Qt::LeftButton);
    EXPECT_EQ(window->ActivePage(), int(Tfc_Config::pgDetails));
    // The name is put together from the template: Shop, code 90 and version 1 fill the three pairs
    // of brackets. The extension is not part of it at this point.
    EXPECT_EQ(proposed, "VRT-RPT-QV101-TMP_NM [Shop]-TMP_ID [90]-TMP_VR [1]-v1.0");
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_EQ(prompter.shown().back().text, "Report was generated successfully");
    QFile rtf(file);
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rtf.readAll().contains("Load customers"));
    rtf.close();

    // An existing file: "No" to the question writes nothing.
    QFile::resize(file, 0);
    prompter.answerNextQuestion(mrNo);
    const size_t boxes = prompter.shown().size();
    QTest::mouseClick(window->btnReport, Qt::LeftButton);
    // Exactly one more box: the question appears, and no success text follows it.
    ASSERT_EQ(prompter.shown().size(), boxes + 1);
    EXPECT_EQ(prompter.shown().back().text, dm->Get_Message(13, file));
    // The file was cut to zero bytes beforehand, so anything written after "No" would show in its
    // size. An empty file still counts as existing and brings up the question.
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_TRUE(prompter.scriptDone());
}

// The report's save dialog opens in the person's documents folder with the proposed name.
TEST_P(ExportReportTest, ReportFileIsAskedForInTheDocumentsFolder)
{
    // chooseReportFile is left alone here, so the click opens the real file dialog, which the
    // handler below must close for the click to return.
    QPointer<Tfc_Config> window = openShop();
    ASSERT_TRUE(window);
    QString folder, name;
    vxtest::AnswerNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_TRUE(dialog);
        folder = dialog->directory().absolutePath();
        name = dialog->selectedFiles().value(0);
        vxtest::SaveGrab(dialog, picture("report_save_dialog"));
        dialog->reject();
    });
    QTest::mouseClick(window->btnReport, Qt::LeftButton);
    EXPECT_EQ(folder, QDir(vx::platform::SpecialFolder(vx::platform::kUserDocuments)).absolutePath());
    EXPECT_EQ(QFileInfo(name).fileName(), "VRT-RPT-QV101-TMP_NM [Shop]-TMP_ID [90]-TMP_VR [1]-v1.0.rtf");
    EXPECT_EQ(QFileInfo(name).absolutePath(), folder);
}

TEST_P(ExportReportTest, CorvaneWindowImportsIntoTheTemplateWindow)
{
    corvanetest::Model model(GetParam(), inst.root.path(), *dm->dbMain);
    ASSERT_TRUE(dm->SetMDMConnection());
    addFullTemplate(91, 1, "Master", "Edit");
    // Removes the sequences that came with the template before the window loads it, so that the
    // counts below come from the import alone.
    exec("delete from Imp_Cfg where iMainCode = 91");
    QPointer<Tfc_Config> window = openExisting(91, 1, mytEdit);
    ASSERT_TRUE(window);
    // Builds the import window by class name through the registry, handing over the template
    // window and the database type as properties. It is used twice, because a successful import
    // closes the window.
    const auto openImport = [&] {
        QPointer<Tfc_GenMDM> import = qobject_cast<Tfc_GenMDM *>(registry.create(
            QStringLiteral("Tfc_GenMDM"), context,
            {{QStringLiteral("Ofc_Config"), QVariant::fromValue<QObject *>(window.data())},
             {QStringLiteral("SDBTYPE"), QStringLiteral("File")}}));
        import->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(import));
        return import;
    };
    QPointer<Tfc_GenMDM> import = openImport();
    ASSERT_TRUE(import);
    EXPECT_EQ(import->windowTitle(), " Import from Corvane ");
    EXPECT_EQ(import->dbgrdSystems->DataSet()->RecordCount(), 1);
    EXPECT_FALSE(import->chCreateTable->isVisible());
    vxtest::SaveGrab(import, picture("corvane"));
    import->SetImportIndex(1);
    // The check box belongs to the relationship import: hidden at first, it appears with index 1.
    EXPECT_TRUE(import->chCreateTable->isVisible());
    EXPECT_EQ(import->chCreateTable->text(), " Create Relationship Table ");
    vxtest::SaveGrab(import, picture("corvane_relationships"));

    // A failure half-way: the error is shown, the window comes back at its size, the rows
    // written before stay.
    window->Session().EditBuffer().exec("create trigger fail_product before insert on Imp_Dest_Tbl "
                                        "when new.sTblName = 'PRODUCT' begin select raise(abort, 'injected failure'); end");
    import->SetImportIndex(0);
    const QSize size = import->size();
    import->btnGenerateClick();
    // The QPointer turns null if the window is deleted, so this shows that the window outlives the
    // failure.
    ASSERT_TRUE(import);
    EXPECT_TRUE(prompter.shown().back().text.contains("injected failure")) << prompter.shown().back().text.toStdString();
    EXPECT_EQ(import->size(), size);
    EXPECT_TRUE(import->isEnabled() && import->btnGenerate->isEnabled());
    // SQLite's abort undoes only the statement that failed, so the two sequences inserted before
    // the PRODUCT table remain in the edit buffer.
    EXPECT_EQ(window->Session().qry_Imp_Cfg().RecordCount(), 2);
    import->close();

    // After the failure is gone, a new import adds its sequences and closes the window.
    window->Session().EditBuffer().exec("drop trigger fail_product");
    // Clears the two sequences left by the failed run; otherwise the new import would bring the
    // count to 4 instead of 2.
    window->Session().EditBuffer().exec("delete from Imp_Cfg");
    import = openImport();
    import->btnGenerateClick();
    QTest::qWait(0);
    // Holds both for a window that is already deleted and for one that is only hidden.
    EXPECT_FALSE(import && import->isVisible());
    TQueryDataSet &cfg = window->Session().qry_Imp_Cfg();
    EXPECT_EQ(cfg.RecordCount(), 2);
    // RecNo counts from 0, so the import leaves the template window on the first of its new
    // sequences.
    EXPECT_EQ(cfg.RecNo(), 0);
    EXPECT_EQ(cfg.Text("sDescription"), "Load Party ( Customer )");
}

// Runs each test above once per backend. The Corvane test also passes this value on to its model
// through GetParam().
INSTANTIATE_TEST_SUITE_P(Backends, ExportReportTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
