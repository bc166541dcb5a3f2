// The script window: its look, running on the destination database from the window, the view
// without the run button, and saving the script.
#include "DbTestBackends.h"
#include "ScriptedPrompter.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/mapping/widgets/MappingWindows.h"
#include "client/mapping/widgets/fcAcceptedTbl.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "platform/vxFolders.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// Creates the window through the registry, with the hand-over values a caller would pass, and
// returns once it is on screen. The window deletes itself after closing, so callers get a
// QPointer, which turns null instead of dangling.
QPointer<Tfc_AcceptedTbl> Open(const QVariantMap &handOver)
{
    TWindowRegistry registry;
    RegisterMappingWindows(registry);
    TShellContext context;
    // Gives null if the registry made some other kind of window, and the next line would then
    // fail.
    auto *w = qobject_cast<Tfc_AcceptedTbl *>(registry.create("Tfc_AcceptedTbl", context, handOver));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(" Table \"ACC_T\" Create Scripts");
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return w;
}

} // namespace

// The window is clicked twice, first refused and then accepted, and the callback counter shows
// which click really ran the script.
TEST(Tfc_AcceptedTbl, RunsOnTheDestinationAndMarksTheScriptsExecuted)
{
    vxtest::DbBackend backend(vxtest::Backend::Sqlite);
    vxtest::ScriptedPrompter prompter;
    int logged = 0;
    TScriptTarget target;
    target.kind = TScriptTarget::DestinationDatabase;
    // The callbacks refer to local variables, so backend and logged must live as long as the
    // window can run scripts.
    target.openConnection = [&] { return backend.open(); };
    target.addCreateTableLog = [&](bool) { ++logged; };
    const QString script = "DROP TABLE ACC_T;\nCREATE TABLE ACC_T (ID INT, NAME VARCHAR(20));\nCREATE INDEX ACC_I ON ACC_T (ID);\n";
    // The target, callbacks included, travels to the window inside a QVariant.
    QPointer<Tfc_AcceptedTbl> w = Open({{"qry_AcceptedTable", script}, {"ScriptTarget", QVariant::fromValue(target)}});
    EXPECT_EQ(w->txtEditor->Text(), script);
    EXPECT_TRUE(w->btnCreateTable->isVisible());
    EXPECT_FALSE(w->btnCopyToClipboard->isVisible());
    vxtest::SaveGrab(w, "script_window");

    // "No": nothing runs and the button stays enabled.
    prompter.answerNextQuestion(mrNo);
    w->btnCreateTable->click();
    EXPECT_TRUE(w->btnCreateTable->isEnabled());
    EXPECT_EQ(logged, 0);

    prompter.answerNextQuestion(mrYes);
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->btnCreateTable->click();
    // Read back before the closed window is freed.
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->property("bScriptsExecuted").toBool());
    // A successful run closes the window by itself. Deletion is put off until events are
    // processed, so its members can still be read here.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(prompter.shownTexts().last(), "Scripts executed successfully");
    auto db = backend.open();
    EXPECT_TRUE(db->tryGuarded([&] { db->exec("select ID, NAME from ACC_T"); }));
    // Frees the window while the locals its callbacks refer to still exist, instead of waiting for
    // the delayed deletion.
    delete w.data();
}

TEST(Tfc_AcceptedTbl, ShowsExtractedSqlWithoutRunningAndSavesIt)
{
    vxtest::ScriptedPrompter prompter;
    vxtest::TempDir dir;
    QPointer<Tfc_AcceptedTbl> w = Open({{"qry_AcceptedTable", "SELECT 'Łódź' AS A;"}, {"bExecuteScripts", false}});
    EXPECT_FALSE(w->btnCreateTable->isVisible());
    vxtest::SaveGrab(w, "script_window_view");

    const QString file = dir.file("extract.sql");
    // No answer is queued, because a file that does not exist yet must be written without a
    // question.
    EXPECT_TRUE(w->SaveToFile(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares the whole content, so an added line ending would fail too.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "SELECT 'Łódź' AS A;");
    f.close();

    // The file exists now: "No" writes nothing.
    w->txtEditor->SetText("SELECT 2;");
    // Queued before the call, which asks and waits for the answer before it returns.
    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(w->SaveToFile(file));
    // Opening the file again reads it from the start, so an overwritten or emptied file would be
    // noticed.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "SELECT 'Łódź' AS A;");
    EXPECT_EQ(prompter.shownTexts().last(),
              QString("The file %1 already exists. Do you want to replace the existing file?").arg(file));
    w->close();
}

// "Save to File..." asks in the person's documents folder, not in the folder the program was
// started from.
TEST(Tfc_AcceptedTbl, SaveToFileAsksInTheDocumentsFolder)
{
    vxtest::TempDir started;
    const QString before = QDir::currentPath();
    // Moves to a temporary folder first, so that a dialog that simply opens in the current folder
    // cannot pass for one that opens in the documents folder.
    QDir::setCurrent(started.path());
    QPointer<Tfc_AcceptedTbl> w = Open({{"qry_AcceptedTable", "SELECT 1;"}, {"bExecuteScripts", false}});
    QString folder;
    // Must be set up before the menu action is triggered, since the trigger does not return while
    // the modal dialog is open.
    vxtest::AnswerNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_TRUE(dialog);
        folder = dialog->directory().absolutePath();
        // Cancels after noting the folder, so nothing is saved.
        dialog->reject();
    });
    for (QAction *a : w->popupMenu->actions())
        if (a->text() == "Save to File...")
            a->trigger();
    // The current folder belongs to the whole process, so it is put back for the tests that follow
    // and before the temporary folder goes.
    QDir::setCurrent(before);
    EXPECT_EQ(folder, QDir(vx::platform::SpecialFolder(vx::platform::kUserDocuments)).absolutePath());
    w->close();
}
