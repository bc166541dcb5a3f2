// The repository-file window and the generation window drawn off screen over a client
// installation with real template windows (SQLite and the PostgreSQL test server): Import and
// Delete in the repository window with their questions and log entries, the export of an open
// template window's version with its unsaved change, and a generation run from a profile database
// into the template window's buffer. Pictures go to <build>/test-output/repofile_windows.
#include "ProfileTestSetup.h"
#include "TemplateStoreTestSetup.h"
#include "TemplateWindowTestSetup.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/repository/ucMainWindowTemplates.h"
#include "client/repository/ucRepositoryFile.h"
#include "client/repository/ucTemplateExport.h"
#include "client/repository/widgets/RepositoryWindows.h"
#include "client/repository/widgets/fcCopyProfFunctions.h"
#include "client/repository/widgets/fcZivImp.h"

#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>

using namespace vx::client;
using templatewindowtest::TemplateWindowTest;
using vxtest::Backend;

namespace {

class RepositoryFileWindowTest : public TemplateWindowTest {
protected:
    void SetUp() override
    {
        TemplateWindowTest::SetUp();
        RegisterRepositoryWindows(registry);
    }
    QString newFile(const QString &name)
    {
        const QString path = files.path() + "/" + name;
        CreateRepositoryFile(path);
        return path;
    }
    Tfc_ZivImp *repositoryWindow(const QString &path, QWidget *caller = nullptr)
    {
        auto *w = qobject_cast<Tfc_ZivImp *>(registry.create("Tfc_ZivImp", context, {{"sDBFilePath", path}}));
        EXPECT_NE(w, nullptr);
        w->OCaller = caller;
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    int fileCount(const QString &path, const QString &sql)
    {
        auto file = vx::DbConnection::openSqliteFile(path, vx::SqliteOpenMode::ExistingOnly);
        vx::SqlStatement q(*file);
        q.setSql(sql);
        q.exec();
        return q.next() ? int(q.numberValue(0)) : -1;
    }
    QStringList templateLog(const QString &where)
    {
        vx::TRowSet rows = row("select sActionType, iMainCode, iVerNum from Sys_Temp_Act_Log where " + where +
                               " order by iMainCode");
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.Text("sActionType") + " " + rows.Text("iMainCode") + ":" + rows.Text("iVerNum");
        return out;
    }
    // The visible columns of the window's list by title, "centred" added where they are.
    static QStringList listColumns(Tfc_ZivImp *w)
    {
        QStringList shown;
        for (int c = 0; c < int(w->dbgTemplates->Columns().size()); ++c)
            if (!w->dbgTemplates->isColumnHidden(c))
                shown << w->dbgTemplates->ColumnTitle(c) +
                             ((w->dbgTemplates->ColumnAlignment(c) & Qt::AlignHCenter) ? " centred" : "");
        return shown;
    }
    const QStringList kListColumns = {"Template ID centred", "Version # centred", "Template Name"};
    // The template window opens the generation window from this registry, over a profile
    // database whose registrations are of the template's source type (all but one).
    void connectProfile(Tfc_Config *config)
    {
        config->registry = &registry;
        dm->dbPathmere = rftest::MakeProfileDatabase(files.path() + "/pathmere.db");
        dm->dbPathmere->exec("update Pth_SourceDB set sDBType = 'OLE DB' where iSourceDBCode <> 5");
        state.bPathmere = true;
        state.sMaxClassViewLevel = "5";
        state.sCaveats = "(0)";
    }
    QTemporaryDir files;
};

TEST_P(RepositoryFileWindowTest, ImportThenDeleteEachTemplateUntilTheCommandsAreDisabled)
{
    addFullTemplate(40, 1, "Customers", "Ready");
    addFullTemplate(41, 1, "Orders", "Ready");
    const QString path = newFile("library.dat");
    for (int code : {40, 41})
        TTemplateExport(*dm->dbMain, path).Export(*dm->dbMain, code, 1);

    Tfc_ZivImp *w = repositoryWindow(path);
    ASSERT_EQ(w->List()->RecordCount(), 2);
    EXPECT_EQ(w->windowTitle(), "External Repository:  ");
    // The list's three visible columns, the code and the version centred; the same whenever the
    // list is reopened.
    EXPECT_EQ(listColumns(w), kListColumns);
    // The name column takes the width the list leaves it, so that the list needs no sideways scrolling.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->dbgTemplates->horizontalScrollBar()->isVisible());
    vxtest::SaveGrab(w, picture("repository_window"));

    // Import of the first template: the question, the wait form, the message, the log entry.
    w->List()->First();
    const int before = int(row("select count(*) as n from Imp_Main").Integer("n"));
    prompter.answerNextQuestion(mrYes);
    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    w->btnImport->click();
    EXPECT_EQ(errorTexts().mid(errorTexts().size() - 2),
              QStringList({"Import template from local repository, are you sure ?", "Template was imported successfully"}));
    EXPECT_EQ(int(row("select count(*) as n from Imp_Main").Integer("n")), before + 1);
    const vx::TRowSet imported = row("select iMainCode, iVerNum, sStatus, iImpMainCode, iImpVerNum, sName "
                                     "from Imp_Main where iImpMainCode = 40");
    ASSERT_FALSE(imported.Eof());
    EXPECT_EQ(imported.Text("sStatus"), "Edit");
    EXPECT_EQ(imported.Integer("iVerNum"), 1);
    EXPECT_EQ(imported.Text("sName"), "Customers");
    const qint64 newCode = imported.Integer("iMainCode");
    EXPECT_NE(newCode, 40);
    EXPECT_EQ(templateLog(QString("iMainCode = %1").arg(newCode)), QStringList({QString("Local Import %1:1").arg(newCode)}));
    EXPECT_EQ(int(row(QString("select count(*) as n from Imp_Cfg where iMainCode = %1").arg(newCode)).Integer("n")), 1);
    // The window stays open on the same file, which is unchanged.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->List()->RecordCount(), 2);
    EXPECT_EQ(listColumns(w), kListColumns);

    // A deletion answered No changes nothing; Yes removes the template and logs it.
    w->List()->First();
    prompter.answerNextQuestion(mrNo);
    w->btnDelete->click();
    EXPECT_EQ(errorTexts().last(), "Template ID 40, version number 1 will be deleted, are you sure?");
    EXPECT_EQ(w->List()->RecordCount(), 2);
    prompter.answerNextQuestion(mrYes);
    w->btnDelete->click();
    EXPECT_EQ(w->List()->RecordCount(), 1);
    EXPECT_EQ(fileCount(path, "select count(*) from IMP_CFG where IMAINCODE = 40"), 0);
    EXPECT_EQ(templateLog("sActionType = 'Local Delete'"), QStringList({"Local Delete 40:1"}));
    EXPECT_TRUE(w->btnImport->isEnabled());
    EXPECT_EQ(listColumns(w), kListColumns);

    // The last one: the list is empty and the four commands are disabled.
    prompter.answerNextQuestion(mrYes);
    w->btnDelete->click();
    EXPECT_EQ(w->List()->RecordCount(), 0);
    for (QPushButton *b : {w->btnImport, w->btnImportAll, w->btnDelete, w->btnDeleteAll})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    vxtest::SaveGrab(w, picture("repository_window_emptied"));
    EXPECT_TRUE(prompter.scriptDone());
    w->close();
}

// The main window's template panes as Import All reaches them: each imported template's
// shortcut, with the boxes shown by then.
class ShortcutRecorder : public TMainWindowTemplates {
public:
    explicit ShortcutRecorder(vxtest::ScriptedPrompter &prompter) : prompter_(prompter) {}
    TQueryDataSet &TemplateList() override { throw vx::EVxError("no list here"); }
    void ReopenTemplateList() override {}
    void RefreshBusFolders(bool) override {}
    bool SelectFolder(double) override { return false; }
    bool LocateTemplate(double, double) override { return false; }
    bool AddImportedTemplate(double code, double ver, const QString &name, const QString &status) override
    {
        added << QString("%1:%2 %3 %4 after %5 boxes").arg(code).arg(ver).arg(name, status).arg(prompter_.shownTexts().size());
        return true;
    }
    QStringList added;

private:
    vxtest::ScriptedPrompter &prompter_;
};

// A relinking that fails after the templates were imported: each still gets its shortcut, and
// the error is shown after them.
TEST_P(RepositoryFileWindowTest, ImportAllKeepsTheImportedTemplatesWhenRelinkingFails)
{
    addFullTemplate(40, 1, "Customers", "Ready");
    addFullTemplate(41, 1, "Orders", "Ready");
    const QString path = newFile("linked.dat");
    for (int code : {40, 41})
        TTemplateExport(*dm->dbMain, path).Export(*dm->dbMain, code, 1);
    {
        auto file = vx::DbConnection::openSqliteFile(path, vx::SqliteOpenMode::ExistingOnly);
        file->exec("delete from IMP_MAIN_PRL");
        file->exec("insert into IMP_MAIN_PRL values (40, 1, 41, 1)");
    }
    tstest::FailOn(*dm->dbMain, "insert", "IMP_MAIN_PRL");

    ShortcutRecorder main(prompter);
    auto *w = new Tfc_ZivImp(context, nullptr, &main);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->sDBFilePath = path;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_EQ(w->List()->RecordCount(), 2);
    QPointer<Tfc_ZivImp> alive(w);
    prompter.answerNextQuestion(mrYes);
    w->btnImportAll->click();

    const qint64 customers = row("select iMainCode from Imp_Main where iImpMainCode = 40").Integer("iMainCode");
    const qint64 orders = row("select iMainCode from Imp_Main where iImpMainCode = 41").Integer("iMainCode");
    EXPECT_EQ(main.added, QStringList({QString("%1:1 Customers Edit after 1 boxes").arg(customers),
                                       QString("%1:1 Orders Edit after 1 boxes").arg(orders)}));
    const QStringList shown = errorTexts();
    ASSERT_EQ(shown.size(), 3) << shown.join(" | ").toStdString();
    EXPECT_EQ(shown[0], "Import all templates from local repository, are you sure ?");
    EXPECT_TRUE(shown[1].contains("injected failure")) << shown[1].toStdString();
    EXPECT_EQ(shown[2], "All imported templates must be finalised before processing!");
    EXPECT_EQ(templateLog("sActionType = 'Local Import'").size(), 2);
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
}

TEST_P(RepositoryFileWindowTest, OpenedByATemplateWindowExportsItsBufferOnceAndRefusesTheSecondTime)
{
    addFullTemplate(42, 1, "Shop load", "Edit");
    Tfc_Config *config = openExisting(42, 1, mytEdit);
    ASSERT_NE(config, nullptr);
    // A change the template window has not saved: only its buffer holds it.
    config->Session().EditBuffer().exec("update Imp_Cfg set sDescription = 'changed, not saved'");
    const QString path = newFile("export.dat");

    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    Tfc_ZivImp *w = repositoryWindow(path, config);
    EXPECT_EQ(errorTexts().last(), "Template was exported successfully");
    EXPECT_EQ(w->List()->RecordCount(), 1);
    EXPECT_EQ(fileCount(path, "select count(*) from IMP_CFG where SDESCRIPTION = 'changed, not saved'"), 1);
    EXPECT_EQ(listColumns(w), kListColumns);
    EXPECT_EQ(fileCount(path, "select iOrigVerNum from Imp_Main"), -1);
    vxtest::SaveGrab(w, picture("repository_window_exported"));
    w->close();

    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    Tfc_ZivImp *again = repositoryWindow(path, config);
    EXPECT_EQ(errorTexts().last(), "Duplicate Template ID and Version Number: [ 42:1 ]");
    EXPECT_EQ(fileCount(path, "select count(*) from IMP_CFG"), 1);
    again->close();

    // A path that does not exist: the error once, no file made, the window closes itself.
    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    QPointer<Tfc_ZivImp> missing =
        qobject_cast<Tfc_ZivImp *>(registry.create("Tfc_ZivImp", context, {{"sDBFilePath", files.path() + "/missing.dat"}}));
    missing->show();
    EXPECT_TRUE(missing.isNull() || missing->bExit);
    for (int i = 0; i < 100 && !missing.isNull() && missing->isVisible(); ++i)
        QTest::qWait(20);
    EXPECT_TRUE(missing.isNull() || !missing->isVisible());
    EXPECT_FALSE(QFile::exists(files.path() + "/missing.dat"));
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_P(RepositoryFileWindowTest, GenerationRunWritesTheChosenTablesIntoTheTemplateWindowsBuffer)
{
    addFullTemplate(43, 1, "Migration", "Edit");
    Tfc_Config *config = openExisting(43, 1, mytEdit);
    ASSERT_NE(config, nullptr);
    connectProfile(config);

    ASSERT_TRUE(config->btnPathmere->isEnabled());
    bool answered = false;
    vxtest::AnswerNextModal([&](QWidget *window) {
        auto *g = qobject_cast<Tfc_CopyProfFunctions *>(window);
        ASSERT_NE(g, nullptr);
        answered = true;
        // Registrations of the source type, live, within the level, newest first.
        TQueryDataSet *profiles = g->dbgTemplates->DataSet();
        ASSERT_EQ(profiles->RecordCount(), 2);
        EXPECT_EQ(profiles->Integer("iSourceDBCode"), 1);
        EXPECT_EQ(g->AvailableTables(),
                  QStringList({"A", "b", "c", "Clients", "dbo.Customer", "Orders", "sales.orders"}));
        for (const QString &name : {"b", "A", "sales.orders"})
            g->SrcList->findItems(name, Qt::MatchExactly).first()->setSelected(true);
        g->IncludeBtnClick();
        EXPECT_EQ(g->ChosenTables(), QStringList({"A", "b", "sales.orders"}));
        g->DstList->findItems("sales.orders", Qt::MatchExactly).first()->setSelected(true);
        g->ExcludeBtnClick();
        EXPECT_TRUE(g->btnGenerate->isEnabled());
        g->edtWhere->setText("1 = 1");
        vxtest::SaveGrab(g, picture("generation_window"));
        g->askStatement = [] { return QString("SELECT * FROM _TableName_"); };
        g->btnGenerateClick();
    });
    config->btnPathmere->click();
    ASSERT_TRUE(answered);

    vx::SqlStatement q(config->Session().EditBuffer());
    q.setSql("select c.iCfgSeq, c.sDescription, c.sSrcSqlQry, count(f.iFldCode) from Imp_Cfg c left join Imp_Src_Fld f "
             "on f.iCfgCode = c.iCfgCode where c.iMainCode = 43 group by c.iCfgSeq, c.sDescription, c.sSrcSqlQry "
             "order by c.iCfgSeq");
    q.exec();
    QStringList sequences;
    while (q.next())
        sequences << q.value(0).toString() + " " + q.value(1).toString() + " " + q.value(2).toString() + " " +
                         q.value(3).toString();
    EXPECT_EQ(sequences, QStringList({"1 Load customers select * from customers 0",
                                      "2 A SELECT * FROM A\r\nWhere 1 = 1 2", "3 b SELECT * FROM b\r\nWhere 1 = 1 5"}));
    // The template window lists them, and knows they are not saved yet.
    EXPECT_EQ(config->Session().qry_Imp_Cfg().RecordCount(), 3);
    EXPECT_TRUE(config->Session().HasUnsavedWork());
    // The Data Mapping page shown for the picture only (its entering checks would test the
    // connections).
    config->pages->setCurrentIndex(Tfc_Config::pgDataMapping);
    vxtest::SaveGrab(config, picture("template_window_generated"));
}

TEST_P(RepositoryFileWindowTest, AnEmptyFileOpensWithEveryCommandDisabledAndItsMapsEmptied)
{
    const QString path = newFile("empty.dat");
    Tfc_ZivImp *first = repositoryWindow(path);
    ASSERT_EQ(first->List()->RecordCount(), 0);
    for (QPushButton *b : {first->btnImport, first->btnImportAll, first->btnDelete, first->btnDeleteAll})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    vxtest::SaveGrab(first, picture("repository_window_empty"));
    first->close();
    // Rows a former opening left in the maps are gone when the file is opened again.
    {
        auto file = vx::DbConnection::openSqliteFile(path, vx::SqliteOpenMode::ExistingOnly);
        file->exec("insert into IMP_MAP values (1, 1, 2, 1)");
        file->exec("insert into IMP_MAP_2 values (1, 1, 2, 1)");
    }
    Tfc_ZivImp *second = repositoryWindow(path);
    EXPECT_EQ(fileCount(path, "select count(*) from IMP_MAP"), 0);
    EXPECT_EQ(fileCount(path, "select count(*) from IMP_MAP_2"), 0);
    second->close();
}

TEST_P(RepositoryFileWindowTest, MaskingRunWritesOneSequencePerMaskedTablePrefixAndKeyList)
{
    addFullTemplate(44, 1, "Masking", "Edit");
    Tfc_Config *config = openExisting(44, 1, mytEdit);
    ASSERT_NE(config, nullptr);
    connectProfile(config);

    bool answered = false;
    QPointer<Tfc_CopyProfFunctions> window;
    vxtest::AnswerNextModal([&](QWidget *w) {
        auto *g = qobject_cast<Tfc_CopyProfFunctions *>(w);
        ASSERT_NE(g, nullptr);
        answered = true;
        window = g;
        // " Data Masking" swaps the lists and their Import for the masking rows and theirs.
        g->rbMasking->setChecked(true);
        EXPECT_TRUE(g->grMasking->isVisible());
        EXPECT_TRUE(g->btnDataMasking->isVisible());
        for (QWidget *hidden : {static_cast<QWidget *>(g->brpbxSrcTables), static_cast<QWidget *>(g->grSelectedTables),
                                static_cast<QWidget *>(g->btnGenerate), static_cast<QWidget *>(g->gpxWhere)})
            EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
        ASSERT_NE(g->dbgMasking->DataSet(), nullptr);
        EXPECT_EQ(g->dbgMasking->DataSet()->RecordCount(), 5);
        vxtest::SaveGrab(g, picture("generation_window_masking"));
        g->btnDataMaskingClick();
    });
    config->btnPathmere->click();
    ASSERT_TRUE(answered);
    // A successful run closes the window.
    EXPECT_TRUE(window.isNull() || !window->isVisible());

    vx::SqlStatement q(config->Session().EditBuffer());
    q.setSql("select c.sDescription, t.sTblName, t.sMethod, count(f.iFldCode) from Imp_Cfg c join Imp_Dest_Tbl t on "
             "t.iCfgCode = c.iCfgCode left join Imp_Dest_Fld f on f.iTblCode = t.iTblCode where c.iMainCode = 44 "
             "and c.iCfgSeq > 1 group by c.sDescription, t.sTblName, t.sMethod order by 1, 2");
    q.exec();
    QStringList sequences;
    while (q.next())
        sequences << q.value(0).toString() + " " + q.value(1).toString() + " " + q.value(2).toString() + " " +
                         q.value(3).toString();
    // The table the profile lacks ("Ghost") is skipped; Orders has two key lists, two sequences.
    EXPECT_EQ(sequences, QStringList({"Clients --> M_Clients M_Clients Update 1", "Orders --> M_Orders M_Orders Update 3",
                                      "Orders --> X_Orders X_Orders Update 3"}));
    EXPECT_EQ(config->Session().qry_Imp_Cfg().RecordCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, RepositoryFileWindowTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
