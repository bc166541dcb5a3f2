// The template window's own source test against the PostgreSQL test server: an "OLE DB" string
// reaching PostgreSQL connects from the Source page and from the settings dialog; a wrong
// password is told with "Source: " and the server's error, never the password.
#include "PgTestRole.h"
#include "TemplateWindowTestSetup.h"
#include "client/templates/widgets/ConfigDialogs.h"
#include "client/templates/widgets/fcDBConfig.h"
#include "common/ucConnector.h"

#include <QApplication>
#include <QTabBar>
#include <QTimer>

using namespace vx::client;
using templatewindowtest::TemplateWindowTest;
using vxtest::Backend;

namespace {

class ConfigConnectionsLiveTest : public TemplateWindowTest {
protected:
    QString oleDb(const QString &user, const QString &password) const
    {
        return "Provider=QPSQL;Password=" + vx::ConnValue(password) + ";User ID=" + user
            + ";Data Source=" + vxtest::PgRole::server() + ";Initial Catalog=" + vxtest::PgRole::database();
    }
    void setSourceString(Tfc_Config *window, const QString &connStr)
    {
        TQueryDataSet &src = window->Session().qry_IMP_SRC();
        src.Edit();
        src.SetFieldValue(src.FieldIndex("sDBConnStr"), connStr);
        src.Post();
        window->ResetSourceConnection();
    }
    // The settings dialog's "Test Connection" of the source, clicked once the dialog shows;
    // the dialog is closed afterwards.
    void testFromSettings(Tfc_Config *window)
    {
        QTimer::singleShot(0, window, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<Tfc_DBConfig *>(w); dialog && dialog->isVisible()) {
                    dialog->src.btnTest->click();
                    vxtest::SaveGrab(dialog, "Tfc_DBConfig_live_oledb");
                    dialog->reject();
                }
        });
        ShowTemplateSettings(*window);
    }
};

TEST_P(ConfigConnectionsLiveTest, AnOleDbStringConnectsFromThePageAndTheSettingsDialog)
{
    const QString password = "p;Mode=x";
    vxtest::PgRole role(password);
    addFullTemplate(70, 1, "Live source", "Edit");
    QPointer<Tfc_Config> window = openExisting(70, 1, mytEdit);
    ASSERT_TRUE(window);
    setSourceString(window, oleDb(role.name(), password));

    EXPECT_TRUE(window->TestConnection(true));
    EXPECT_EQ(window->PageControl->tabData(Tfc_Config::pgSource).toInt(), 2);
    EXPECT_TRUE(prompter.shown().empty()) << prompter.shownTexts().join(" | ").toStdString();

    // The dialog tests again through the window, after the string changed.
    window->ResetSourceConnection();
    testFromSettings(window);
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_EQ(prompter.shownTexts().last(), "Connected Successfully");

    // A wrong password: "Source: " and the server's error, from the page and from the dialog.
    setSourceString(window, oleDb(role.name(), "wrong;secret"));
    EXPECT_FALSE(window->TestConnection(true));
    ASSERT_FALSE(prompter.shown().empty());
    const QString pageError = prompter.shownTexts().last();
    EXPECT_TRUE(pageError.startsWith("Source: ")) << pageError.toStdString();
    EXPECT_TRUE(pageError.contains(role.name()) || pageError.contains("password", Qt::CaseInsensitive))
        << pageError.toStdString();
    EXPECT_FALSE(pageError.contains("wrong;secret")) << pageError.toStdString();
    EXPECT_EQ(window->PageControl->tabData(Tfc_Config::pgSource).toInt(), 1);
    const size_t before = prompter.shown().size();
    testFromSettings(window);
    ASSERT_GT(prompter.shown().size(), before);
    EXPECT_TRUE(prompter.shown()[before].text.startsWith("Source: ")) << prompter.shown()[before].text.toStdString();
    EXPECT_NE(prompter.shownTexts().last(), "Connected Successfully");
    vxtest::SaveGrab(window, "template_window_live_source");
}

// The repository's kind does not matter here: the source is the PostgreSQL test server.
INSTANTIATE_TEST_SUITE_P(Backends, ConfigConnectionsLiveTest, testing::Values(Backend::Sqlite), vxtest::BackendName);

// The kinds that read the repository's own connection ("Text", "Plug-in" ...) reach the
// repository chosen at log-on, also when the configured string names another database.
class RepositorySourceTest : public TemplateWindowTest {};

TEST_P(RepositorySourceTest, RepositoryKindsReadTheRepositoryChosenAtLogOn)
{
    addFullTemplate(71, 1, "Repository source", "Edit");
    // The configured environment: another database, which the registration chosen replaced.
    QTemporaryDir other;
    vx::DbConnection::openSqliteFile(other.path() + "/configured.db")->exec("create table Other (a int)");
    dm->sADOString = "Provider=QSQLITE;Data Source=" + other.path() + "/configured.db";
    dm->iDBType = 6;
    QPointer<Tfc_Config> window = openExisting(71, 1, mytEdit);
    ASSERT_TRUE(window);
    for (const QString type : {"Text", "Plug-in"}) {
        SCOPED_TRACE(type.toStdString());
        TQueryDataSet &src = window->Session().qry_IMP_SRC();
        src.Edit();
        src.SetFieldValue(src.FieldIndex("sDBType"), type);
        src.Post();
        window->ResetSourceConnection();
        EXPECT_TRUE(window->TestConnection(true)) << prompter.shownTexts().join(" | ").toStdString();
        const TTestConnection test = window->OpenSourceConnection();
        ASSERT_TRUE(test.ok) << test.error.toStdString();
        ASSERT_TRUE(test.db);
        vx::SqlStatement q(*test.db);
        q.setSql("select count(*) from Imp_Main where iMainCode = 71");
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RepositorySourceTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
