// The template shortcuts on SQLite and the PostgreSQL test server: the folder paths of a
// shortcut five levels deep, in a top-level folder and beyond ten levels, two shortcuts of one
// version, a shortcut whose folder row is missing, and the double click's steps in the main
// window (a folder the tree does not hold does nothing).
#include "MaintenanceFixture.h"
#include "client/repository/ucMainWindowTemplates.h"
#include "client/repository/ucTemplateShortcuts.h"

#include <algorithm>

using namespace vx;
using namespace vx::client;
using namespace maintest;

namespace {

class TemplateShortcutsTest : public MaintenanceFixture {
protected:
    QStringList paths(int code)
    {
        QStringList out;
        for (const TTemplateShortcut &s : ReadTemplateShortcuts(*dm->dbMain, code, 1))
            out << QString::number(s.iTempGrpCode) + "=" + s.sPath;
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The main window's two steps, recorded; it holds the folders given.
class RecordingMain : public TMainWindowTemplates {
public:
    QList<double> folders;
    QStringList steps;
    TQueryDataSet &TemplateList() override { throw std::logic_error("not used"); }
    void ReopenTemplateList() override {}
    void RefreshBusFolders(bool) override {}
    bool SelectFolder(double code) override
    {
        steps << "folder " + QString::number(code);
        return folders.contains(code);
    }
    bool LocateTemplate(double code, double ver) override
    {
        steps << QString("template %1:%2").arg(code).arg(ver);
        return true;
    }
};

} // namespace

TEST_P(TemplateShortcutsTest, PathsFromTheTopDownToTheFolder)
{
    // A chain of twelve folders: 1 at the top, each next one below the one before.
    for (int level = 1; level <= 12; ++level)
        shelltest::InsertFolderRow(*dm->dbMain, level, QString("L%1").arg(level), level - 1, std::min(level, 99));
    shelltest::InsertFolderRow(*dm->dbMain, 50, "Other", 0, 1);
    struct Case {
        const char *name;
        QList<int> folders;
        QStringList expected;
    };
    const Case cases[] = {
        {"a top-level folder", {1}, {"1=L1"}},
        {"five levels deep", {5}, {"5=L1 | L2 | L3 | L4 | L5"}},
        {"two shortcuts in two folders", {2, 50}, {"2=L1 | L2", "50=Other"}},
        {"beyond ten ancestors the top ones are not shown", {12}, {"12=L2 | L3 | L4 | L5 | L6 | L7 | L8 | L9 | L10 | L11 | L12"}},
        {"a missing folder row is not listed", {77}, {}},
        {"no shortcuts", {}, {}},
    };
    int code = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++code;
        addTemplate(code, 1, "T");
        for (int folder : c.folders)
            addShortcut(folder, code, 1);
        EXPECT_EQ(paths(code), c.expected);
    }
}

TEST(TemplateShortcutSteps, DoubleClickSelectsTheFolderThenLocatesTheVersion)
{
    RecordingMain main;
    main.folders = {7};
    EXPECT_TRUE(GoToShortcut(main, 7, 12, 3));
    EXPECT_EQ(main.steps, QStringList({"folder 7", "template 12:3"}));
    main.steps.clear();
    EXPECT_FALSE(GoToShortcut(main, 8, 12, 3));
    EXPECT_EQ(main.steps, QStringList({"folder 8"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateShortcutsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
