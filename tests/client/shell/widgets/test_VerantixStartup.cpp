// The Verantix start-up road with the program's own windows on a real X server: on an
// installation made by the repository set-up (SQLite files and the PostgreSQL test server, the
// real rights library), the log-on window is filled in and the main window is reached and shown.
// Its first showing refreshes a newer editor keyword file from the software update folder with
// the restart notice in the status line, and only reports a newer program.
#include "AgedFiles.h"
#include "ScriptedPrompter.h"
#include "ShellTestInstallation.h"
#include "WidgetTestSupport.h"
#include "client/shell/ucGetSQLServersThread.h"
#include "client/shell/widgets/ClientStartupWindows.h"
#include "client/shell/widgets/CommandStrip.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/shell/widgets/fcMain.h"
#include "common/vxSqlStatement.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// The program's windows; the message loop waits for the start-up worker's notice, takes the
// main window's picture and ends.
class WindowsUnderTest : public TClientStartupWindows {
public:
    using TClientStartupWindows::TClientStartupWindows;
    QString picture;
    bool noticeShown = false;

    int runMessageLoop() override
    {
        Tfc_main *main = mainWindow();
        main->showMaximized();
        noticeShown = QTest::qWaitFor([main] { return main->lblNotice->isVisible(); }, 60000);
        QTest::qWaitFor([main] { return main->isActiveWindow(); }, 5000);
        vxtest::SaveGrab(main, picture);
        return 0;
    }
};

} // namespace

class VerantixStartup : public testing::TestWithParam<Backend> {};

TEST_P(VerantixStartup, LogsOnAndShowsTheMainWindowWithTheUpdateNotice)
{
    ShellInstallation inst(GetParam());
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    vxtest::TempDir update;
    writeAged(inst.programDir + "/SQLKeywords.edt", "old keywords", 60);
    writeAged(update.path() + "/SQLKeywords.edt", "new keywords", 1);
    writeAged(inst.programDir + "/" + program, "installed program", 60);
    writeAged(update.path() + "/" + program, "newer program", 1);
    {
        auto repo = inst.repo.open();
        repo->exec("delete from SYS_PARAMS where SPARAM_NAME = 'SW_UPDATE_PATH'");
        SqlStatement q(*repo);
        q.setSql("insert into SYS_PARAMS (SPARAM_NAME, ISEQ, SPARAM_CAT, SPARAM_VAL) "
                 "values ('SW_UPDATE_PATH', 1, 'SW_UPDATE_CAT', :path)");
        q.setValue(u"path", update.path());
        q.exec();
    }

    const QString backend = vxtest::BackendName({GetParam(), 0}).c_str();
    vxtest::ScriptedPrompter prompter;
    vxtest::AnswerNextModal([backend](QWidget *w) {
        auto *user = w->findChild<QLineEdit *>("edUser");
        auto *password = w->findChild<QLineEdit *>("edPassword");
        auto *buttons = w->findChild<QDialogButtonBox *>();
        ASSERT_TRUE(user && password && buttons);
        user->setText("ADMIN");
        password->setText(kAdminPassword);
        vxtest::SaveGrab(w, "logon_" + backend);
        buttons->button(QDialogButtonBox::Ok)->click();
    });

    TMainState state;
    TWindowRegistry registry;
    WindowsUnderTest windows(state, registry);
    windows.picture = "main_window_" + backend;
    TClientStartup startup(windows, state, {});
    EXPECT_EQ(startup.Run(), 0);
    EXPECT_EQ(startup.outcome(), TStartupOutcome::Running);
    for (const auto &box : prompter.shown())
        ADD_FAILURE() << box.text.toStdString();

    Tfc_main *main = windows.mainWindow();
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->bLoaded);
    EXPECT_GE(main->width(), 1200);
    EXPECT_GE(main->height(), 700);
    EXPECT_FALSE(windows.splashExists());
    EXPECT_EQ(main->lblUserID->text(), " User ID: ADMIN");
    EXPECT_EQ(main->lblRepository->text(), " Default Repository   ");
    EXPECT_TRUE(main->lblComputerName->text().startsWith(" Computer Name: "));
    EXPECT_TRUE(main->btnSecurityGuide->isVisibleTo(main));  // ADMIN is an administrator
    // The command strip and the template list pane are in place.
    ASSERT_TRUE(main->commandStrip() && main->templateListPane());
    EXPECT_TRUE(main->commandStrip()->isVisible());
    EXPECT_TRUE(main->templateListPane()->isVisible());

    // The data file is refreshed with the restart notice; the program is only reported.
    ASSERT_TRUE(windows.noticeShown);
    // The whole notice is the label's hint; the label ends it in "..." where the bar is too short.
    const QString notice = main->lblNotice->toolTip();
    EXPECT_TRUE(notice.startsWith(kRestartNotice)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(program)) << notice.toStdString();
    EXPECT_LE(main->lblNotice->fontMetrics().horizontalAdvance(main->lblNotice->text()), main->lblNotice->width());
    EXPECT_TRUE(state.bSoftwareUpdated);
    EXPECT_EQ(readAll(inst.programDir + "/SQLKeywords.edt"), "new keywords");
    EXPECT_EQ(readAll(inst.programDir + "/" + program), "installed program");

    EXPECT_TRUE(main->close());
    EXPECT_FALSE(state.OSecurity);  // the rights client is freed when the main window closes
}

INSTANTIATE_TEST_SUITE_P(Backends, VerantixStartup, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
