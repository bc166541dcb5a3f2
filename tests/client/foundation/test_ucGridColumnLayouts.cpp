// Column layouts saved to a sectioned text and to the user's layout settings, read back with each
// load option into a string grid's columns.
#include "client/foundation/ucGridColumnLayouts.h"
#include "client/foundation/ucStringGridModel.h"
#include "common/ucIniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <memory>
#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// Three columns as a grid holds them: the second hidden, the third sorted descending and coloured.
const std::vector<TKColumnLayout> kThree = {
    {"Code", 1, "Job code", clNone, 1, true, 80},
    {"Status", 2, "Status", clNone, 0, false, 0},
    {"Name", 0, "Template name", 0x00FF00, 2, true, 150},
};

// A string grid's columns made from plain layouts and read back as such.
class GridColumns {
public:
    explicit GridColumns(const std::vector<TKColumnLayout> &columns = {})
    {
        grid_.BeginUpdate();
        for (const TKColumnLayout &l : columns) {
            TKGridColumn *c = grid_.Columns().Add();
            c->SetName(l.Name);
            c->SetGridIndex(l.Index);
            c->SetCaption(l.Caption);
            c->SetColor(LayoutColor(l.Color));
            c->SetSortOrder(TColumnSorting(l.SortOrder));
            c->SetVisible(l.Visible);
            c->SetWidth(l.Width);
        }
        grid_.EndUpdate();
    }
    std::vector<TKColumnLayout> Columns() const
    {
        std::vector<TKColumnLayout> out;
        for (int i = 0; i < grid_.Columns().Count(); ++i)
            out.push_back(grid_.Columns().ColumnLayout(i));
        return out;
    }
    void SaveToStrings(QStringList &strings) const { grid_.Columns().SaveToStrings(strings); }
    void LoadFromStrings(const QStringList &strings, TKColumnsLoadOptions o) { grid_.Columns().LoadFromStrings(strings, o); }
    void SaveToRegistry(const QString &key) const { grid_.Columns().SaveToRegistry(key); }
    void LoadFromRegistry(const QString &key, TKColumnsLoadOptions o) { grid_.Columns().LoadFromRegistry(key, o); }

private:
    mutable TStringGridModel grid_;
};

std::vector<TKColumnLayout> columnsOf(const GridColumns &list) { return list.Columns(); }

struct GridLayouts : testing::Test {
    vxtest::TempDir home;
    vxtest::ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
};

} // namespace

TEST_F(GridLayouts, TextLayoutHasTheColumnListAndOneSectionPerColumn)
{
    QStringList text{"old line"};
    GridColumns(kThree).SaveToStrings(text);
    EXPECT_EQ(text, QStringList({"[Columns]", "Code", "Status", "Name", "",
                                 "[Column:Code]", "Index=1", "Caption=Job code", "Color=536870911", "SortOrder=1", "Visible=1", "Width=80", "",
                                 "[Column:Status]", "Index=2", "Caption=Status", "Color=536870911", "SortOrder=0", "Visible=0", "Width=0", "",
                                 "[Column:Name]", "Index=0", "Caption=Template name", "Color=65280", "SortOrder=2", "Visible=1", "Width=150", ""}));
}

TEST_F(GridLayouts, EachLoadOptionFromTextAndFromTheSettings)
{
    // The collection the layout is loaded into: "status" matches a saved column in another
    // letter case, "Extra" is not in the layout.
    const std::vector<TKColumnLayout> before = {
        {"status", 0, "S", clNone, 0, true, 40},
        {"Extra", 1, "E", clNone, 0, true, 50},
    };
    // After the load the visible columns are numbered by their place.
    const TKColumnLayout statusLoaded{"Status", 2, "Status", clNone, 0, false, 0};
    const TKColumnLayout code{"Code", 1, "Job code", clNone, 1, true, 80};
    const TKColumnLayout name{"Name", 0, "Template name", 0x00FF00, 2, true, 150};
    struct Case {
        const char *what;
        std::vector<TKColumnLayout> start;
        TKColumnsLoadOptions options;
        std::vector<TKColumnLayout> expected;
    } cases[] = {
        {"renew into an empty collection", {}, loRenew, {code, statusLoaded, name}},
        {"renew drops the columns first", before, loRenew, {code, statusLoaded, name}},
        {"update changes only the columns there", before, loUpdate, {statusLoaded, {"Extra", 0, "E", clNone, 0, true, 50}}},
        {"add-update adds the missing ones", before, loAddUpdate,
         {statusLoaded, {"Extra", 1, "E", clNone, 0, true, 50}, {"Code", 2, "Job code", clNone, 1, true, 80}, name}},
    };
    GridColumns(kThree).SaveToRegistry("Software\\Verantix\\Layouts\\Jobs\\");
    for (const Case &c : cases) {
        QStringList text;
        GridColumns(kThree).SaveToStrings(text);
        GridColumns fromText(c.start);
        fromText.LoadFromStrings(text, c.options);
        EXPECT_EQ(columnsOf(fromText), c.expected) << c.what << " (text)";
        GridColumns fromSettings(c.start);
        fromSettings.LoadFromRegistry("Software\\Verantix\\Layouts\\Jobs", c.options);
        EXPECT_EQ(columnsOf(fromSettings), c.expected) << c.what << " (settings)";
    }
}

TEST_F(GridLayouts, TextWithoutAColumnListChangesNothingButRenewStillEmpties)
{
    const QStringList noList{"[Column:Code]", "Index=0", "Caption=X", "Width=10", ""};
    GridColumns update(kThree);
    update.LoadFromStrings(noList, loAddUpdate);
    EXPECT_EQ(columnsOf(update), kThree);
    GridColumns renew(kThree);
    renew.LoadFromStrings(noList, loRenew);
    EXPECT_TRUE(columnsOf(renew).empty());
}

TEST_F(GridLayouts, TextIsReadLeniently)
{
    // The list ends at the next "[" line; names are taken as written, sections and keys are found
    // in any letter case; a missing or empty number counts as 0, a missing caption is empty.
    const QStringList text{"x", "  [columns]  ", "A", "  ", "B", "[Column:a]", "width=33", "VISIBLE=1",
                           "Caption=First=1", "Index=", "[Column:B]", "Visible=7", "[Columns]", "C"};
    GridColumns list;
    list.LoadFromStrings(text, loAddUpdate);
    EXPECT_EQ(columnsOf(list), (std::vector<TKColumnLayout>{{"A", 0, "First=1", 0, 0, true, 33},
                                                             {"B", 1, "", 0, 0, true, 0}}));
}

TEST_F(GridLayouts, ABadNumberStopsTheLoadAfterTheColumnsBeforeIt)
{
    const QStringList text{"[Columns]", "A", "B", "C", "", "[Column:A]", "Width=20", "Visible=1",
                           "[Column:B]", "Caption=Bee", "Width=2x", "[Column:C]", "Width=5"};
    GridColumns list({{"A", 0, "A", clNone, 0, true, 64}, {"B", 1, "B", clNone, 0, true, 64},
                             {"C", 2, "C", clNone, 0, true, 64}});
    try {
        list.LoadFromStrings(text, loUpdate);
        FAIL() << "no conversion error";
    } catch (const vx::EConvertError &e) {
        EXPECT_EQ(e.message(), "'2x' is not a valid integer value");
    }
    // A took its values, B those before the bad width; C is untouched; the places are rebuilt.
    EXPECT_EQ(columnsOf(list), (std::vector<TKColumnLayout>{{"A", 0, "", 0, 0, true, 20},
                                                             {"B", 0, "Bee", 0, 0, false, 64},
                                                             {"C", 1, "C", clNone, 0, true, 64}}));
}

TEST_F(GridLayouts, SavingToTheSettingsReplacesTheWholeKey)
{
    const QString file = ColumnLayoutsFileName();
    EXPECT_EQ(file, home.path() + "/Quorvale/Verantix/GridLayouts.ini");
    GridColumns(kThree).SaveToRegistry("Grids\\Jobs");
    GridColumns(kThree).SaveToRegistry("Grids\\Jobs2"); // a neighbour that merely shares the prefix
    GridColumns({kThree[2]}).SaveToRegistry("GRIDS\\jobs");
    vx::Tuc_IniFile ini(file);
    EXPECT_EQ(ini.ReadSections(), QStringList({"Grids/Jobs2/Code", "Grids/Jobs2/Status", "Grids/Jobs2/Name",
                                               "GRIDS/jobs/Name"}));
    EXPECT_EQ(ini.ReadSection("Grids/Jobs/Name"),
              QStringList({"Index", "Caption", "Color", "SortOrder", "Visible", "Width"}));
    GridColumns loaded;
    loaded.LoadFromRegistry("grids\\JOBS", loAddUpdate);
    EXPECT_EQ(columnsOf(loaded), (std::vector<TKColumnLayout>{kThree[2]}));

    // A key that is not there is no error and changes nothing; an empty key names no layout.
    GridColumns untouched(kThree);
    untouched.LoadFromRegistry("Grids\\Missing", loAddUpdate);
    EXPECT_EQ(columnsOf(untouched), kThree);
    EXPECT_THROW(GridColumns(kThree).SaveToRegistry("\\"), EKGridColumnsError);
    EXPECT_EQ(vx::Tuc_IniFile(file).ReadSections().size(), 4);
}

TEST_F(GridLayouts, ASettingsFileThatCannotBeWrittenRaisesTheKeyError)
{
    // The layout folder's place is taken by a file, so nothing can be written there.
    QFile blocker(home.path() + "/Quorvale");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        GridColumns(kThree).SaveToRegistry("Grids\\Jobs");
        FAIL() << "no error";
    } catch (const EKGridColumnsError &e) {
        EXPECT_EQ(e.message(), "Can not open registry key \"Grids\\Jobs\"");
    }
    GridColumns list(kThree);
    list.LoadFromRegistry("Grids\\Jobs", loRenew);
    EXPECT_TRUE(columnsOf(list).empty());
}

TEST_F(GridLayouts, NamesAndCaptionsComeBackFromTheSettingsAsTheyWere)
{
    // Names and captions that the settings file's own syntax would otherwise change: a separator
    // or a section's closing bracket in a name, blanks at either end, quotes around a caption, an
    // escape character and text beyond ASCII.
    const std::vector<TKColumnLayout> awkward = {
        {"Qty/Unit", 0, "Qty per unit", clNone, 0, true, 40},
        {"Amount [EUR]", 1, "  Total  ", clNone, 0, true, 50},
        {" Padded ", 2, "\"quoted\"", clNone, 0, true, 60},
        {"100%2F", 3, "'single'", clNone, 0, true, 70},
        {"Straße", 4, "Größe", clNone, 1, true, 80},
        {"Plain", 5, "", clNone, 0, true, 90},
    };
    GridColumns(awkward).SaveToRegistry("Grids\\Awkward");
    // Loaded afresh, and into the same columns holding other captions and widths.
    std::vector<TKColumnLayout> others = awkward;
    for (TKColumnLayout &c : others) {
        c.Caption = "x";
        c.Width = 1;
    }
    for (const auto &[options, start] : {std::pair{loRenew, std::vector<TKColumnLayout>{}}, std::pair{loUpdate, others}}) {
        GridColumns loaded(start);
        loaded.LoadFromRegistry("Grids\\Awkward", options);
        EXPECT_EQ(columnsOf(loaded), awkward) << options;
    }
}

namespace {
const char *const kWorkerEnv = "VX_GRID_LAYOUT_WORKER";
}

// Not a test of its own: the race below starts the test binary again with this case selected
// and its orders in the environment ("key prefix|number of grids"): it saves that many grids'
// layouts, one after the other, into the user's one layout file.
TEST(GridLayoutWorker, Saves)
{
    const QString orders = qEnvironmentVariable(kWorkerEnv);
    if (orders.isEmpty())
        GTEST_SKIP() << "runs only as a worker process";
    const QStringList parts = orders.split('|');
    ASSERT_EQ(parts.size(), 2);
    for (int grid = 0; grid < parts[1].toInt(); ++grid)
        GridColumns(kThree).SaveToRegistry(QString("%1\\Grid%2").arg(parts[0]).arg(grid));
}

TEST_F(GridLayouts, TwoProgramsSavingOtherGridsAtOnceKeepEveryLayout)
{
    constexpr int kGrids = 40;
    const QStringList prefixes{"Main", "Editor"};
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const QString &prefix : prefixes) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kWorkerEnv, QString("%1|%2").arg(prefix).arg(kGrids));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=GridLayoutWorker.Saves"});
        workers.push_back(std::move(p));
    }
    for (auto &p : workers) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    int lost = 0;
    for (const QString &prefix : prefixes)
        for (int grid = 0; grid < kGrids; ++grid) {
            GridColumns loaded;
            loaded.LoadFromRegistry(QString("%1\\Grid%2").arg(prefix).arg(grid), loRenew);
            lost += columnsOf(loaded) == kThree ? 0 : 1;
        }
    EXPECT_EQ(lost, 0) << "layouts lost or damaged of " << 2 * kGrids;
    EXPECT_FALSE(QFile::exists(ColumnLayoutsFileName() + ".lock"));
}
