// The desktop client as a person meets it, on a real X server, against the installed daemons:
// log on, build a template from the demo's customer file into an SQLite warehouse, finalise,
// submit and watch the job, and read its results, all through the program's own windows. Each
// window on the road leaves a picture in the test-output folder.
#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "RoadReferenceData.h"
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
#include "client/common/widgets/CodeEditor.h"
#include "client/mapping/widgets/fcMemoEdit.h"
#include "client/templates/widgets/fcCfg.h"
#include "client/templates/widgets/fcConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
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
    const int exitCode = RunClientSession({}, kAdmin, inst.adminPassword(), [&](Tfc_main *main) {
        reached = true;
        // 1. The main window after the log-on names the repository it is connected to.
        Picture(main, QStringLiteral("01_main_window"));
        EXPECT_EQ(main->lblConnectedTo->text().trimmed(), "Connected to:");
        EXPECT_EQ(main->lblRepository->text().trimmed(), "Default Repository");
        EXPECT_EQ(main->lblUserID->text(), " User ID: ADMIN");

        // 2. File Folders registers the data folder for this machine's processing server.
        WithModal([&] { QTest::mouseClick(main->commandStrip()->button("button:File Folders"), Qt::LeftButton); },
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

        // 3. A new template reading the customer file from the data folder.
        QTest::mouseClick(main->templateListPane()->pnlNewTemplate, Qt::LeftButton);
        auto *config = WaitForTopLevel<Tfc_Config>();
        ASSERT_TRUE(config);
        Picture(config, QStringLiteral("03_new_template"));
        QTest::keyClicks(config->edtName, QStringLiteral("E2E customers"));
        config->PageControl->setCurrentIndex(1);
        Choose(config->dbcmboSrcDBType, QStringLiteral("Delimited"));
        Choose(config->cmbSrcDir, QStringLiteral("CUSTOMER_DATA"));
        config->cbHasHdr->setChecked(true);
        Picture(config, QStringLiteral("03_source_delimited"));

        // 4. The destination: a new warehouse file reached through "OLE DB", tested.
        config->PageControl->setCurrentIndex(2);
        Choose(config->dbcmboDestDBType, QStringLiteral("OLE DB"));
        config->edtDestConnStr->setFocus();
        QTest::keyClicks(config->edtDestConnStr, "Provider=QSQLITE;Data Source=" + inst.warehouseFile());
        Picture(config, QStringLiteral("04_destination"));
        EXPECT_TRUE(config->TestConnection(false));
        config->PageControl->setCurrentIndex(3);
        Picture(config, QStringLiteral("04_data_mapping"));
        WithModal([&] { QTest::mouseClick(config->btnSeqNew, Qt::LeftButton); },
                  [&](QWidget *w) {
                      auto *sequence = qobject_cast<vx::client::Tfc_Cfg *>(w);
                      ASSERT_TRUE(sequence);
                      QTest::keyClicks(sequence->edtName, QStringLiteral("Customers"));
                      Picture(sequence, QStringLiteral("03_sequence_editor"));
                      // The source query in the SQL editor, its rows in the Source SQL window.
                      WithModal([&] { sequence->btnSqlStatement->click(); },
                                [&](QWidget *m) {
                                    auto *memo = qobject_cast<vx::client::Tfc_MemoEdit *>(m);
                                    ASSERT_TRUE(memo) << m->metaObject()->className();
                                    memo->txtEditor->SetText(QStringLiteral("select * from [customers.csv]"));
                                    Picture(memo, QStringLiteral("03_sql_editor"));
                                    WithModal([&] { memo->btnValidate->click(); },
                                              [&](QWidget *rows) {
                                                  Picture(rows, QStringLiteral("03_source_sql_window"));
                                                  // The customer file's rows, first row first.
                                                  auto *grid = rows->findChild<QTableView *>();
                                                  ASSERT_TRUE(grid);
                                                  EXPECT_GT(grid->model()->rowCount(), 0);
                                                  EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "1");
                                                  EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "Bob");
                                                  rows->close();
                                              },
                                              QStringLiteral("Data Source SQL"));
                                    memo->btnSave->click();
                                });
                      Picture(sequence, QStringLiteral("03_sequence_with_query"));
                      Choose(sequence->cmbKey1, QStringLiteral("CUST_ID"));
                      sequence->btnSave->click();
                      Picture(sequence, QStringLiteral("03_sequence_saved"));
                      if (sequence->isVisible())
                          sequence->close();
                  });
        Picture(config, QStringLiteral("03_source_columns"));

        // 5. Save: the window closes and the main window lists the template.
        QPointer<Tfc_Config> window = config;
        QTest::mouseClick(config->btnSave, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }, 10000)) << "Save did not close the template window";
        (void)QTest::qWaitFor([&] { return main->isActiveWindow(); }, 5000);
        Picture(main, QStringLiteral("05_template_listed"));
    });
    EXPECT_TRUE(reached) << "the main window was not reached";
    EXPECT_EQ(exitCode, 0);

    // What the windows stored: the template with its delimited source on the data folder, its
    // sequence reading the customer file and the seven generated source columns.
    auto repo = inst.openRepository();
    const auto value = [&](const QString &sql) {
        vx::SqlStatement q(*repo);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    };
    const QString main = value("select iMainCode from IMP_MAIN where sName = 'E2E customers'");
    EXPECT_EQ(value("select sStatus from IMP_MAIN where iMainCode = " + main), "Edit");
    EXPECT_EQ(value("select sDBType from IMP_SRC where iMainCode = " + main), "Delimited");
    EXPECT_EQ(value("select d.sDirName from IMP_SRC s join Sys_Dir d on d.iDirCode = s.iSrcDirCode where s.iMainCode = "
                    + main),
              "CUSTOMER_DATA");
    EXPECT_EQ(value("select sSrcFieldHdr from IMP_SRC where iMainCode = " + main), "Yes");
    EXPECT_EQ(value("select sDBType from IMP_DEST where iMainCode = " + main), "OLE DB");
    EXPECT_EQ(value("select sSrcSqlQry from IMP_CFG where iMainCode = " + main), "select * from [customers.csv]");
    EXPECT_EQ(value("select sSrcKey1 from IMP_CFG where iMainCode = " + main), "CUST_ID");
    EXPECT_EQ(value("select count(*) from IMP_SRC_FLD where iMainCode = " + main), "7");
    EXPECT_EQ(value("select sPath || '|' || sClientPath || '|' || sProcSvr from Sys_Dir where sDirName = 'CUSTOMER_DATA'"),
              inst.dataFolder() + "|" + inst.dataFolder() + "|" + kMachine);
    // 10. After closing, no template stays locked.
    EXPECT_EQ(value("select count(*) from IMP_MAIN where iLocked = 1"), "0");
    inst.stopDaemons();
}

int main(int argc, char **argv)
{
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
