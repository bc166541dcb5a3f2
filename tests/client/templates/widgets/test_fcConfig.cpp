// The template window over a client installation with the real rights library (SQLite and the
// PostgreSQL test server): opened by the main window's template commands through the window
// registry, drawn off screen; pictures of its pages go to <build>/test-output/template_window.
#include "TemplateCommandsFixture.h"
#include "WidgetTestSupport.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/widgets/TemplateWindows.h"
#include "client/templates/widgets/fcConfig.h"

#include <QPushButton>
#include <QTest>

using namespace vx::client;
using vxtest::Backend;

namespace {

class TemplateWindowTest : public shelltest::TemplateCommandsFixture {
protected:
    void SetUp() override
    {
        TemplateCommandsFixture::SetUp();
        RegisterTemplateWindows(registry);
        context.state = &state;
        context.dm = dm.get();
        context.mainWindow = &mainWindow;
        // The main window's open editors and commands, making real template windows.
        flows.reset();
        list.reset();
        editors = std::make_unique<TTemplateEditors>(
            state, [this]() -> QObject * { return registry.create(QStringLiteral("Tfc_Config"), context); });
        context.editors = editors.get();
        list = std::make_unique<TTemplateList>(state, *dm, *editors);
        list->RememberStatements();
        flows = std::make_unique<TTemplateFlows>(state, *dm, *security, *list, *editors);
    }

    Tfc_Config *openNew()
    {
        state.Open_type = mytNew;
        auto *window = qobject_cast<Tfc_Config *>(editors->Open(true, false, 0, 0, 0));
        if (window)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    QString picture(const QString &what) const
    {
        return what + (GetParam() == Backend::Sqlite ? "_sqlite" : "_postgres");
    }

    QWidget mainWindow;
    TWindowRegistry registry;
    TShellContext context;
};

TEST_P(TemplateWindowTest, NewTemplateShowsItsFourPages)
{
    Tfc_Config *window = openNew();
    ASSERT_NE(window, nullptr);
    const char *names[] = {"details", "source", "destination", "data_mapping"};
    for (int page = 0; page < 4; ++page) {
        window->ChangePage(page);
        vxtest::SaveGrab(window, picture(QString("new_%1").arg(names[page])));
    }
    window->close();
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateWindowTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
