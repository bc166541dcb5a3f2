// The desktop client as a person meets it, on a real X server, against the installed daemons:
// log on, build a template from the demo's customer file into an SQLite warehouse, finalise,
// submit and watch the job, schedule it, read its results and reports, and carry the template
// to a second repository, all through the program's own windows. Each window on the road leaves
// a picture in the test-output folder.
#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "RoadJobs.h"
#include "RoadNewUser.h"
#include "RoadReferenceData.h"
#include "RoadReports.h"
#include "RoadTemplate.h"
#include "RoadTransfer.h"
#include "WindowStacking.h"
#include "WidgetTestSupport.h"
#include "client/foundation/widgets/ClientApplication.h"
#include "client/common/widgets/ClientControls.h"
#include "client/refdata/widgets/fcDir.h"
#include "client/refdata/widgets/fcDirDet.h"
#include "client/shell/widgets/CommandStrip.h"
#include "client/shell/widgets/ImageButton.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/fcMain.h"
#include "common/vxSqlStatement.h"
#include "platform/vxCryptoLibrary.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/mapping/widgets/fcMemoEdit.h"
#include "client/templates/widgets/fcCfg.h"
#include "client/templates/widgets/fcConfig.h"

#include <QCheckBox>
#include <QMainWindow>
#include <QDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace e2eclient;
using vx::client::Tfc_Config;
using vx::client::Tfc_main;

namespace {

// The road runs once with repository A (and its security database) on SQLite and once on the
// PostgreSQL test server; ctest runs the two as e2e_client and e2e_client_pg.
class ClientRoad : public testing::TestWithParam<RepositoryKind> {
protected:
    void SetUp() override
    {
        SetPicturePrefix(GetParam() == RepositoryKind::PostgreSQL ? QStringLiteral("pg_") : QString());
        inst.installAll();
        ASSERT_FALSE(HasFailure()) << "the installation failed";
        inst.installRepositoryB();
        ASSERT_FALSE(HasFailure()) << "repository B was not created";
    }
    ClientRoadInstallation inst{GetParam()};
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Repository, ClientRoad,
                         testing::Values(RepositoryKind::SQLite, RepositoryKind::PostgreSQL),
                         [](const testing::TestParamInfo<RepositoryKind> &info) {
                             return info.param == RepositoryKind::SQLite ? "SQLite" : "PostgreSQL";
                         });

TEST_P(ClientRoad, Road)
{
    inst.startDaemons();
    bool reached = false;
    QString immediate, scheduled, file;
    int exitCode = RunClientSession({}, kAdmin, inst.adminPassword(), [&](Tfc_main *main) {
        reached = true;
        // 1. The main window after the log-on names the repository it is connected to.
        Picture(main, QStringLiteral("01_main_window"));
        EXPECT_EQ(main->lblConnectedTo->text().trimmed(), "Connected to:");
        EXPECT_EQ(main->lblRepository->text().trimmed(), "Default Repository");
        EXPECT_EQ(main->lblUserID->text(), " User ID: ADMIN");

        // 2. File Folders registers the data folder for this machine's processing server.
        WithModal([&] { ClickCommand(main, QStringLiteral("button:File Folders")); },
                  [&](QWidget *w) {
                      auto *folders = qobject_cast<vx::client::Tfc_Dir *>(w);
                      ASSERT_TRUE(folders) << w->metaObject()->className();
                      WithModal([&] { folders->btnNew->click(); },
                                [&](QWidget *d) {
                                    auto *folder = qobject_cast<vx::client::Tfc_DirDet *>(d);
                                    ASSERT_TRUE(folder) << d->metaObject()->className();
                                    QTest::keyClicks(folder->dbeDirname, QStringLiteral("CUSTOMER_DATA"));
                                    QTest::keyClicks(folder->dbeServerPath, inst.dataFolder());
                                    QTest::keyClicks(folder->dbeClientPath, inst.dataFolder());
                                    QTest::keyClicks(folder->DBEdit4, QStringLiteral("The customer files"));
                                    Choose(folder->dbProcSvr, kMachine);
                                    Picture(folder, QStringLiteral("02_file_folder"));
                                    folder->btnSave->click();
                                });
                      Picture(folders, QStringLiteral("02_file_folders"));
                      folders->close();
                  });
        // 2. The demo's country names imported from a CSV file into a new translation table.
        ImportCountryNames(main, inst);

        // 3 to 5. The demo's customer template built, finalised and filed in a folder.
        BuildCustomerTemplate(main, inst, kTemplateName);
        if (HasFatalFailure())
            return;
        // 6 and 7. Submitted and watched, then scheduled once and watched.
        immediate = SubmitAndWatch(main, inst, kTemplateName);
        scheduled = ScheduleOnceAndWatch(main, inst, kTemplateName);
        // 8. The job's two reports.
        PrintJobReports(main, inst, kTemplateName, immediate);
        // 9. The template exported into a file; A and B registered as environments.
        file = ExportAndRegisterEnvironments(main, inst, kTemplateName);
    });
    EXPECT_TRUE(reached) << "the main window was not reached";
    EXPECT_EQ(exitCode, 0);

    // What the windows stored for steps 2 to 5.
    ExpectCustomerTemplateStored(inst, kTemplateName);
    auto repo = inst.openRepository();
    const auto value = [](vx::DbConnection &db, const QString &sql) {
        vx::SqlStatement q(db);
        q.setSql(sql);
        q.exec();
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString();
        return rows.isEmpty() ? QStringLiteral("(no row)") : rows.join(u'\n');
    };
    EXPECT_EQ(value(*repo, "select sPath || '|' || sClientPath || '|' || sProcSvr from Sys_Dir where sDirName = 'CUSTOMER_DATA'"),
              inst.dataFolder() + "|" + inst.dataFolder() + "|" + kMachine);
    // 6 and 7. Both runs in the journal, one immediate and one scheduled, and nothing left queued.
    ASSERT_FALSE(immediate.isEmpty()) << "the job was not submitted";
    ASSERT_FALSE(scheduled.isEmpty()) << "the job was not scheduled";
    EXPECT_EQ(value(*repo, "select iJobCode || '|' || iJobType || '|' || sStatus from Sys_Jobs_Jnl order by iJobCode"),
              immediate + "|0|Completed\n" + scheduled + "|1|Completed");
    EXPECT_EQ(value(*repo, "select count(*) from Sys_Jobs_Que"), "0");

    // 9. A second session on B, picked at start-up, imports the template from the file.
    ASSERT_FALSE(file.isEmpty());
    bool reachedB = false;
    exitCode = RunClientSession(
        {}, kAdmin, inst.adminPassword(),
        [&](Tfc_main *main) {
            reachedB = true;
            EXPECT_EQ(main->lblRepository->text().trimmed(), "B");
            ImportTemplate(main, file, kTemplateName);
        },
        PickEnvironmentAtStart(QStringLiteral("B"), kAdmin, inst.adminPassword()));
    EXPECT_TRUE(reachedB) << "the main window on B was not reached";
    EXPECT_EQ(exitCode, 0);
    inst.stopDaemons();
    ExpectSameTemplateInB(inst, kTemplateName);

    // 10. After closing, no template stays locked in either repository.
    EXPECT_EQ(value(*repo, "select count(*) from IMP_MAIN where iLocked = 1"), "0");
    auto repoB = inst.openRepositoryB();
    EXPECT_EQ(value(*repoB, "select count(*) from IMP_MAIN where iLocked = 1"), "0");
}

// The program gives the focus back to the window a closed box came from, and asks again if the
// window manager leaves no window active; a person who clicks another program in that moment
// keeps the focus there.
TEST(NewUserRoad, AnotherProgramKeepsTheFocusThePersonGaveIt)
{
    WindowManager windowManager;
    ASSERT_TRUE(windowManager.Running());
    QProcess other;
    other.start(QStringLiteral("xmessage"),
                {QStringLiteral("-geometry"), QStringLiteral("300x100+900+600"), QStringLiteral("another program")});
    ASSERT_TRUE(other.waitForStarted(10000)) << "xmessage (x11-utils) is not installed";
    // Waits for the programs, not for a time: the deadline only keeps a broken run finite.
    ASSERT_TRUE(QTest::qWaitFor([] { return ActiveWindowId() != 0; }, 30000))
        << "the window manager gave the other program no focus; xmessage "
        << (other.state() == QProcess::Running ? "runs" : "ended") << ": "
        << QString::fromLocal8Bit(other.readAllStandardError()).toStdString();
    const quint64 otherId = ActiveWindowId();
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Verantix"));
    main.setGeometry(50, 50, 500, 400);
    main.show();
    main.activateWindow();
    ExpectInFront(&main, QStringLiteral("f01_main_in_front"));
    for (const int delayMs : {150, 500}) {
        QDialog box(&main);
        box.setWindowTitle(QStringLiteral("Box"));
        box.resize(200, 100);
        box.show();
        box.activateWindow();
        ExpectInFront(&box, QStringLiteral("f02_box_in_front"));
        box.hide();
        QTest::qWait(delayMs);
        PersonClicksAt(1000, 650);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ActiveWindowId() == otherId; }, 5000)) << delayMs;
        QTest::qWait(1500);
        EXPECT_EQ(ActiveWindowId(), otherId) << "the program took the focus back " << delayMs << " ms after the box closed";
        main.activateWindow();
        ExpectInFront(&main, QStringLiteral("f03_main_again_in_front"));
    }
    other.kill();
    other.waitForFinished();
}

// A new user's road on a desktop with a window manager: the releases of ubuntu.csv (from
// distro-info-data, copied as it is) into a table on the PostgreSQL test server, through the
// client's own preset, names and script; each window in front while it is used.
TEST(NewUserRoad, UbuntuReleasesIntoPostgreSQL)
{
    const QString file = QStringLiteral("/usr/share/distro-info/ubuntu.csv");
    ASSERT_TRUE(QFile::exists(file)) << "distro-info-data is not installed";
    WindowManager windowManager;
    ASSERT_TRUE(windowManager.Running());
    ClientRoadInstallation inst;
    inst.installAll();
    ASSERT_FALSE(HasFailure()) << "the installation failed";
    const QString database = QStringLiteral("vxroad_releases_%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(inst.createPgDatabases({database}));
    const vxtest::PgServer &pg = inst.pgServer();
    const QString folder = inst.path(QStringLiteral("distro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(file, folder + QStringLiteral("/ubuntu.csv")));

    inst.startDaemons();
    QString job;
    QStringList rejections;
    const int exitCode = RunClientSession({}, kAdmin, inst.adminPassword(), [&](Tfc_main *main) {
        job = LoadUbuntuReleases(main, inst, folder, {pg.host, pg.port, database, pg.user, pg.password},
                                 QStringLiteral("Ubuntu releases"), &rejections);
    });
    inst.stopDaemons();
    EXPECT_EQ(exitCode, 0);
    ASSERT_FALSE(job.isEmpty()) << "the job was not submitted";

    // The file's rows: those with a server end of life loaded, the others rejected.
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts).mid(1);
    QStringList loaded, rejected;
    for (const QString &line : lines) {
        QStringList fields = line.split(u',');
        while (fields.size() < 9)
            fields << QString();
        if (fields[6].isEmpty())
            rejected << fields[0] + QStringLiteral("|Release without server end of life");
        else
            loaded << fields.join(u'|');
    }
    ASSERT_EQ(lines.size(), 44);
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), pg.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(pg.port));
    env.insert(QStringLiteral("PGUSER"), pg.user);
    env.insert(QStringLiteral("PGPASSWORD"), pg.password);
    psql.setProcessEnvironment(env);
    psql.start(QStringLiteral("psql"), {QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-qAt"),
                                        QStringLiteral("-d"), database, QStringLiteral("-c"),
                                        QStringLiteral("select version, codename, series, created, release, eol, eol_server, eol_esm, eol_legacy "
                                                       "from ubuntu_releases")});
    ASSERT_TRUE(psql.waitForFinished(60000));
    EXPECT_EQ(psql.exitCode(), 0) << psql.readAllStandardError().toStdString();
    QStringList rows = QString::fromUtf8(psql.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    rows.sort();
    loaded.sort();
    EXPECT_EQ(rows, loaded);
    rejections.sort();
    rejected.sort();
    EXPECT_EQ(rejections, rejected);
}

int main(int argc, char **argv)
{
    vx::platform::KeepCryptoLibraryUntilExit();  // as the program's own start-up does
    // The person's home and desktop folders lie in a temp folder, set before the application
    // reads them.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char *xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(xdg, (home.path() + "/" + QString::fromLatin1(xdg).section('_', 1, 1).toLower()).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    vx::client::TClientApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
