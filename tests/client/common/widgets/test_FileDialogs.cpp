// A file dialog shown on the folder of an SQLite database this process holds open leaves the
// process's locks on it alone: another program opening and closing the database afterwards
// must not take it over and drop the write-ahead log the process still writes to.
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/FileDialogs.h"
#include "common/vxDbConnection.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;

namespace {

// What the sqlite3 program, a process of its own, reads from the database.
QString otherProgramReads(const QString &file, const QString &sql)
{
    QProcess p;
    p.start("sqlite3", {file, sql});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return "sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(FileDialogs, ADialogOnTheRepositoryFolderKeepsTheProcesssLocksOnTheDatabase)
{
    vxtest::TempDir dir;
    const QString file = dir.path() + "/repository.db";
    auto db = DbConnection::openSqliteFile(file);
    db->exec("create table T (N integer)");
    db->exec("insert into T values (1)");

    QFileDialog dialog(nullptr, "Open", dir.path(), "All files (*)");
    NameOnlyFileTypes(dialog);
    dialog.show();
    auto *model = dialog.findChild<QFileSystemModel *>();
    ASSERT_NE(model, nullptr);
    // The listing and the types of the database and its two companion files.
    ASSERT_TRUE(vxtest::waitUntil([&] {
        QCoreApplication::processEvents();
        const QModelIndex root = model->index(dir.path());
        if (model->rowCount(root) < 3)
            return false;
        for (int row = 0; row < model->rowCount(root); ++row)
            if (model->type(model->index(row, 0, root)).isEmpty())
                return false;
        return true;
    }, 30));
    QTest::qWait(300);
    EXPECT_EQ(model->type(model->index(file)), QMimeDatabase().mimeTypeForName("application/octet-stream").comment())
        << "a database file's type is told by its name, which says nothing";
    vxtest::SaveGrab(&dialog, "FileDialog_RepositoryFolder");

    // The other program's close finds this process still holding the database and leaves the
    // write-ahead log in place, so what this process writes next is there for everybody.
    EXPECT_EQ(otherProgramReads(file, "select count(*) from T"), "1");
    db->exec("insert into T values (2)");
    EXPECT_EQ(otherProgramReads(file, "select count(*) from T"), "2");
    dialog.close();
}

TEST(FileDialogs, TheStaticFormsAnswerWhatThePersonPicked)
{
    vxtest::TempDir dir;
    vxtest::writeFile(dir.path() + "/names.csv", "A,B\r\n");
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->selectFile(dir.path() + "/names.csv");
        static_cast<QDialog *>(dialog)->accept();
    });
    EXPECT_EQ(OpenFileName(nullptr, QString(), dir.path(), "CSV files (*.csv)"), dir.path() + "/names.csv");

    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        dialog->selectFile(dir.path() + "/out.csv");
        static_cast<QDialog *>(dialog)->accept();
    });
    EXPECT_EQ(SaveFileName(nullptr, QString(), dir.path(), QString(), QFileDialog::DontConfirmOverwrite),
              dir.path() + "/out.csv");

    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    EXPECT_EQ(ExistingDirectory(nullptr, QString(), dir.path()), QString());
}

} // namespace
