// The start-up worker on real folders: the server list, the update flag and the notice reach the
// shared state on the main thread; newer data files are refreshed with the restart notice; a newer program or rights
// library is only reported with its folder; the two old libraries, an empty or a missing update
// folder change nothing.
#include "AgedFiles.h"
#include "TestSupport.h"
#include "client/shell/ucGetSQLServersThread.h"
#include "client/shell/ucMainState.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vx::client;
using shelltest::readAll;
using shelltest::writeAged;

namespace {


// What one run of the worker left behind. The thread flag starts true and a notice can only turn
// it false, so one delivery on the wrong thread is enough to fail, and a run without a notice
// leaves it true.
struct WorkerResult {
    TMainState state;
    QString notice;
    bool deliveredOnMainThread = true;
};

// Runs the worker with its results handed to a state on this (the main) thread.
void runWorker(TGetSQLServersThread &worker, WorkerResult &r)
{
    // The placeholder tells a replaced list from an untouched or extended one: after a successful
    // listing it must be gone, after a failed one it must still be there.
    r.state.lsOLEDBSQLServers = QStringList{"kept"};
    QObject receiver;
    // Connected before the worker starts, so that no result can be emitted while nobody listens.
    DeliverStartupResults(worker, r.state, &receiver, [&r](const QString &notice) {
        r.notice = notice;
        r.deliveredOnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    // Results cross over to this thread as queued events and need a running loop. The quit is
    // queued the same way, so results posted before the worker finished are handled before the
    // loop ends.
    QEventLoop loop;
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker.start();
    loop.exec();
}

} // namespace

TEST(StartupWorker, RefreshesDataFilesAndOnlyReportsPrograms)
{
    enum class Folder { Given, Empty, Missing };
    struct Case {
        const char *name;
        // These names lie directly in the update folder, even for a file the program keeps in a
        // subfolder: permgate.so there is matched with Lib/permgate.so and reported under that
        // path.
        QStringList newer;  // files of the update folder newer than the program folder's
        Folder folder;
        QStringList refreshed;
        bool notice;        // the restart notice
        QStringList reported;
    };
    const Case cases[] = {
        {"keywords", {"SQLKeywords.edt"}, Folder::Given, {"SQLKeywords.edt"}, true, {}},
        {"all data files", {"VerantixRepositories.dbx", "SQLKeywords.edt", "Color.scm", "QVKeywords.edt", "Color_QV.scm",
                            "Color_QVMap.scm"}, Folder::Given,
         {"VerantixRepositories.dbx", "SQLKeywords.edt", "Color.scm", "QVKeywords.edt", "Color_QV.scm",
          "Color_QVMap.scm"}, true, {}},
        {"programs", {"Verantix", "permgate.so"}, Folder::Given, {}, false, {"Verantix", "Lib/permgate.so"}},
        {"program and keywords", {"Verantix", "SQLKeywords.edt"}, Folder::Given, {"SQLKeywords.edt"}, true, {"Verantix"}},
        {"old libraries", {"libeay32.dll", "ssleay32.dll", "qv0099.dll"}, Folder::Given, {}, false, {}},
        {"no folder set", {"SQLKeywords.edt"}, Folder::Empty, {}, false, {}},
        {"folder missing", {"SQLKeywords.edt"}, Folder::Missing, {}, false, {}},
    };
    const QStringList programFiles{"Verantix", "Lib/permgate.so", "VerantixRepositories.dbx", "SQLKeywords.edt",
                                   "Color.scm", "QVKeywords.edt", "Color_QV.scm", "Color_QVMap.scm", "libeay32.dll",
                                   "ssleay32.dll"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::TempDir program, update;
        // Program files get the age 60 and update files the age 1, so each file in c.newer is the
        // newer of its pair.
        for (const QString &f : programFiles)
            writeAged(program.file(f), "old " + f.toUtf8(), 60);
        for (const QString &f : c.newer)
            writeAged(update.file(f), "new " + f.toUtf8(), 1);

        // The newer files are written in all cases. With Empty the worker gets no path, and with
        // Missing a path that was not created, so it must not find them.
        const QString folder = c.folder == Folder::Given ? update.path()
                               : c.folder == Folder::Missing ? update.file("gone") : QString();
        TGetSQLServersThread worker(program.file("Verantix"), folder);
        // A fixed list replaces the real search, which would depend on the network the test runs
        // in.
        worker.listServers = [](QStringList &list) { list << "SRV1" << "SRV2\\SQLEXPRESS"; };
        WorkerResult r;
        runWorker(worker, r);

        EXPECT_TRUE(r.deliveredOnMainThread);
        EXPECT_EQ(r.state.lsOLEDBSQLServers, (QStringList{"SRV1", "SRV2\\SQLEXPRESS"}));
        // Only a refreshed data file sets the flag. In the "programs" case something newer is
        // reported, but the flag stays false.
        EXPECT_EQ(r.state.bSoftwareUpdated, !c.refreshed.isEmpty());
        // All program files are read back, not just the expected ones. In "program and keywords"
        // SQLKeywords.edt must read "new SQLKeywords.edt", while Verantix still reads "old
        // Verantix" although a newer one is there.
        for (const QString &f : programFiles) {
            const bool refreshed = c.refreshed.contains(f);
            EXPECT_EQ(readAll(program.file(f)), (refreshed ? "new " : "old ") + f.toUtf8()) << f.toStdString();
        }
        // Tested with contains, because one notice can hold both the restart text and the report
        // of newer programs.
        EXPECT_EQ(r.notice.contains(kRestartNotice), c.notice) << r.notice.toStdString();
        for (const QString &f : c.reported)
            EXPECT_TRUE(r.notice.contains(f)) << r.notice.toStdString();
        EXPECT_EQ(r.notice.contains(update.path()), !c.reported.isEmpty()) << r.notice.toStdString();
        if (!c.notice && c.reported.isEmpty()) {
            EXPECT_EQ(r.notice, "");
        }
    }
}

TEST(StartupWorker, AServerListThatFailsLeavesTheListAndTheRefreshGoesOn)
{
    vxtest::TempDir program, update;
    writeAged(program.file("SQLKeywords.edt"), "old", 60);
    writeAged(update.file("SQLKeywords.edt"), "new", 1);
    TGetSQLServersThread worker(program.file("Verantix"), update.path());
    // The worker has to catch this itself, since an exception leaving a thread's run ends the
    // whole process.
    worker.listServers = [](QStringList &) { throw std::runtime_error("no enumerator"); };
    WorkerResult r;
    runWorker(worker, r);
    EXPECT_EQ(r.state.lsOLEDBSQLServers, QStringList{"kept"});
    EXPECT_TRUE(r.state.bSoftwareUpdated);
    // Compared exactly: no program file was put in the update folder, so nothing may be added to
    // the restart text.
    EXPECT_EQ(r.notice, kRestartNotice);
    EXPECT_EQ(readAll(program.file("SQLKeywords.edt")), "new");
}
