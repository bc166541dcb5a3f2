// The data grid and the grid services on a live grid: title-row clicks, the indicator column,
// the shared picture, the standard look, sorting, fitting, searching and printing.
#include "GridTestData.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/GridServices.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace vx::client;

class GridTest : public testing::Test {
protected:
    void SetUp() override
    {
        grid = std::make_unique<TMyDBGrid>();
        grid->SetDataSet(ds.get());
        grid->resize(500, 200);
        ApplyGridStyle(grid.get());
        grid->show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a grid
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }
    vxtest::OpenTemplates templates;
    // A reference into templates, not a data set of its own, so templates has to be declared
    // first. The grid comes last and is therefore destroyed before the data set it shows.
    std::unique_ptr<TQueryDataSet> &ds = templates.ds;
    std::unique_ptr<TMyDBGrid> grid;
};

TEST_F(GridTest, ClicksInTheTitleRowAreNotReportedButStillHandledByTheGrid)
{
    int reported = 0, lastY = -1;
    grid->OnMouseDown = [&](TMyDBGrid *, Qt::MouseButton, Qt::KeyboardModifiers, int, int y) {
        ++reported;
        lastY = y;
    };
    QSignalSpy titleClicks(grid.get(), &TMyDBGrid::TitleClick);
    QWidget *title = grid->TitleRow();
    // Takes y in the grid's coordinates and picks the widget that lies there, since QTest sends
    // the click to the widget it is given without looking at what is under the point.
    // QRect::bottom() is the last row inside, hence the + 1.
    auto clickAt = [&](int gridY) {
        const QRect titleRow(title->mapTo(grid.get(), QPoint(0, 0)), title->size());
        QWidget *target = gridY < titleRow.bottom() + 1 ? title : grid->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(grid.get(), QPoint(30, gridY)));
    };
    clickAt(15);
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(titleClicks.count(), 1);
    // y 21 still hits the title, as the second TitleClick shows, yet it is reported, and in the
    // grid's coordinates rather than the title's.
    clickAt(21);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(lastY, 21);
    EXPECT_EQ(titleClicks.count(), 2);
    clickAt(60);  // a data row: reported, and the dataset follows the grid
    EXPECT_EQ(reported, 2);
    // RecNo and rowAt are compared without an offset, so both count rows from 0. With a title 22
    // high and rows of 20, y 60 falls in row 1; a data set that had not followed would still stand
    // on row 0.
    EXPECT_EQ(ds->RecNo(), grid->rowAt(grid->viewport()->mapFrom(grid.get(), QPoint(30, 60)).y()));
}

TEST_F(GridTest, IndicatorColumnShowsTheGradientAndTheGlyphOnlyWhenGiven)
{
    grid->setShowGrid(false);  // no raised edges over the gradient's first band
    // The indicator column is the grid's vertical header. The first row's cell is mapped to the
    // grid's coordinates because the picture is taken of the whole grid.
    const QRect cell(grid->verticalHeader()->mapTo(grid.get(), QPoint(0, grid->rowViewportPosition(0))),
                     QSize(grid->verticalHeader()->width(), grid->rowHeight(0)));
    QImage shot = grid->grab().toImage();
    vxtest::SaveGrab(grid.get(), "grid");
    // Without glyphs: the title gradient's top colour at the top, and no glyph colour anywhere.
    EXPECT_EQ(shot.pixelColor(cell.left() + 3, cell.top()), grid->TopColor());
    // Finding no red before the glyph is set is what gives the red probe further down its meaning.
    bool red = false;
    for (int y = cell.top(); y < cell.bottom(); ++y)
        for (int x = cell.left(); x < cell.right(); ++x)
            red = red || shot.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_FALSE(red);

    QPixmap glyph(6, 6);
    glyph.fill(Qt::red);
    grid->SetIndicators({glyph});
    grid->verticalHeader()->viewport()->repaint();
    shot = grid->grab().toImage();
    // 2 pixels from the right edge, vertically centred.
    EXPECT_EQ(shot.pixelColor(cell.left() + cell.width() - 3, cell.top() + cell.height() / 2), QColor(Qt::red));
    EXPECT_EQ(grid->SelRow(), 1);
}

TEST_F(GridTest, TitleCellsGetTheLightFrameAndTheStandardLookIsAppliedOnce)
{
    EXPECT_EQ(grid->DefaultRowHeight(), 20);
    EXPECT_EQ(grid->TitleRowHeight(), 22);
    EXPECT_EQ(grid->FixedColor(), palette::DarkGrey);
    const QImage shot = grid->grab().toImage();
    const QPoint titleTopLeft = grid->TitleRow()->mapTo(grid.get(), QPoint(0, 0));
    // The last pixel of column 0, where the title cell's frame runs.
    const int right = titleTopLeft.x() + grid->columnWidth(0) - 1;
    EXPECT_EQ(shot.pixelColor(right, titleTopLeft.y() + 10), palette::TitleFrame);

    // Rows already 20 high: nothing changes, fonts included.
    QFont odd("Courier", 14);
    // The odd font and the green serve as witnesses: had ApplyGridStyle restyled a grid that
    // already has its row height, both would be gone.
    grid->SetTitleFont(odd);
    grid->SetFixedColor(Qt::green);
    ApplyGridStyle(grid.get());
    EXPECT_EQ(grid->TitleFont(), odd);
    EXPECT_EQ(grid->FixedColor(), QColor(Qt::green));
    // The first number is the height of the data rows, the second that of the title row.
    ApplyGridStyleEx(grid.get(), 18, 30);
    EXPECT_EQ(grid->DefaultRowHeight(), 18);
    EXPECT_EQ(grid->TitleRowHeight(), 30);
    // The rows are now 18 high and not 20, so this call styles the grid again and the odd font
    // gives way to the standard one.
    ApplyGridStyle(grid.get());  // another height: restyled
    EXPECT_EQ(grid->DefaultRowHeight(), 20);
    EXPECT_EQ(grid->TitleFont().family(), TitleFont().family());
}

TEST_F(GridTest, SortFitAndSearchWorkOnTheGridsColumns)
{
    QString query, order;
    int column = -1;
    SortGridByColumn(vxtest::kTemplatesSql, "Name", "", query, column, grid.get(), order);
    // The first sort on a column is ascending. The call fills in the new statement, puts the
    // marker into the column's title and changes column from -1 (none yet) to 2, the index of
    // Name.
    EXPECT_EQ(query, vxtest::kTemplatesSql + " order by Name ASC");
    EXPECT_EQ(grid->ColumnTitle(2), "Name  \u25B2");
    EXPECT_EQ(column, 2);

    grid->setColumnWidth(0, 64);
    grid->setColumnWidth(1, 200);
    grid->setColumnWidth(2, 80);
    grid->setColumnHidden(3, true);
    FitGridColumnWidths(grid.get(), 120);
    // 120 works both ways: 64 is raised to it and 200 is cut to it. The last visible column comes
    // out wider, 500 - 320 + 120 = 300 in a grid 500 wide; column 3 is hidden during the call.
    EXPECT_EQ(grid->columnWidth(0), 120);
    EXPECT_EQ(grid->columnWidth(1), 120);
    EXPECT_EQ(grid->columnWidth(2), 500 - 320 + 120);
    grid->setColumnHidden(3, false);

    QComboBox combo;
    const int width = FillGridColumnsCombo(grid.get(), &combo);
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(2), "Name");  // without the marker
    // 185 on top of the widths of all four columns; the 300 is what the fitting above gave Name.
    EXPECT_EQ(width, 185 + 120 + 120 + 300 + grid->columnWidth(3));
    combo.setCurrentIndex(2);
    QStringList told;
    SearchGridColumn(grid.get(), &combo, "stock", false, [&](const QString &m) { told << m; });
    // The hit moves the data set and the grid's current row together: the record with ID 5 is in
    // row 4, counted from 0. The callback gets no message when something is found.
    EXPECT_EQ(ds->Text("ID"), "5");
    EXPECT_EQ(grid->currentIndex().row(), 4);
    EXPECT_TRUE(told.isEmpty());
}

// A window lays out its grid once; the layout holds however the data set reopens, and gives way
// only to a statement with other columns.
TEST_F(GridTest, ReopeningTheDataSetKeepsTheColumnLayout)
{
    struct Case {
        const char *how;
        std::function<void()> reopen;
    };
    const Case cases[] = {
        {"close and open", [&] { ds->Close(); ds->Open(); }},
        {"same text again", [&] { ds->SetSQL(ds->SQL()); ds->Open(); }},
        {"reopened with controls disabled", [&] { ds->DisableControls(); ds->Close(); ds->Open(); ds->EnableControls(); }},
    };
    QHeaderView *header = grid->horizontalHeader();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // The titles differ from the field names, so a grid that rebuilt its columns on reopening
        // would give itself away.
        grid->SetColumnTitle(0, "Template ID");
        grid->SetColumnTitle(2, "Template Name");
        grid->setColumnHidden(1, true);
        grid->setColumnWidth(2, 177);
        grid->SetColumnAlignment(0, Qt::AlignRight);
        // moveSection takes visual positions, so the place of column 2 is looked up first. Titles,
        // widths and hidden flags go on using the column's own index after the move.
        header->moveSection(header->visualIndex(2), 0);
        c.reopen();
        EXPECT_EQ(grid->ColumnTitle(0), "Template ID");
        EXPECT_EQ(grid->ColumnTitle(2), "Template Name");
        EXPECT_EQ(grid->ColumnTitle(3), "Description");
        EXPECT_TRUE(grid->isColumnHidden(1));
        EXPECT_FALSE(grid->isColumnHidden(3));
        EXPECT_EQ(grid->columnWidth(2), 177);
        EXPECT_EQ(grid->ColumnAlignment(0), int(Qt::AlignRight));
        EXPECT_EQ(header->visualIndex(2), 0);
        EXPECT_EQ(grid->model()->rowCount(), 5);
        // Puts the column back, so that the next case has a real move to make and to keep.
        header->moveSection(header->visualIndex(2), 2);
    }
    vxtest::SaveGrab(grid.get(), "grid_reopened");

    // Other columns: the grid starts afresh from the field names.
    ds->SetSQL("select iMainCode as ID, sName as Name from imp_main");
    ds->Open();
    EXPECT_EQ(grid->ColumnTitle(0), "ID");
    EXPECT_EQ(grid->ColumnTitle(1), "Name");
    EXPECT_FALSE(grid->isColumnHidden(1));
}

TEST_F(GridTest, FieldsMenuHasAnItemPerFieldAndIsDisabledWithoutFields)
{
    QMenu menu;
    int clicked = -1;
    QList<int> images;
    // The first callback gets the index of the field clicked. The second is asked for a picture by
    // image number, once per field; an empty pixmap is enough here.
    FillFieldsMenu(*ds, &menu, "SQL Server", [&](int field) { clicked = field; }, [&](int image) {
        images << image;
        return QPixmap();
    });
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_TRUE(menu.isEnabled());
    EXPECT_EQ(menu.actions()[3]->text(), "Description");
    EXPECT_EQ(images.size(), 4);
    EXPECT_EQ(images[2], 10);  // a text field
    menu.actions()[2]->trigger();
    EXPECT_EQ(clicked, 2);
    // A closed data set has no fields. Filling the menu again must also remove the four items from
    // the first call.
    ds->Close();
    FillFieldsMenu(*ds, &menu, "SQL Server", {});
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_FALSE(menu.isEnabled());
}

TEST(ControlHints, OnlyButtonsPanelsAndImagesGetThePaddedHint)
{
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    auto image = std::make_unique<QLabel>();
    image->setPixmap(picture);
    struct Case {
        std::unique_ptr<QWidget> control;
        bool padded;
    };
    // QLabel and QTableWidget are both derived from QFrame, so being a QFrame cannot decide it
    // alone. A label counts as an image only when it carries a pixmap.
    Case cases[] = {{std::make_unique<QToolButton>(), true},  {std::make_unique<QFrame>(), true},
                    {std::move(image), true},                  {std::make_unique<QLabel>("Name"), false},
                    {std::make_unique<QTableWidget>(), false}, {std::make_unique<QLineEdit>(), false}};
    for (Case &c : cases) {
        c.control->setToolTip(" Search ");
        PadControlHint(c.control.get());
        // The padding goes around the hint as it stands, its own blanks included: " \r" and two
        // blanks before " Search ", two blanks and "\r" after it.
        EXPECT_EQ(c.control->toolTip(), c.padded ? " \r   Search   \r" : " Search ")
            << c.control->metaObject()->className();
    }
}

TEST(GridLifetime, TheLastGridDestroyedFreesTheSharedPicture)
{
    // This holds only if no other grid is alive in the process; GridTest's grids go with their
    // fixture at the end of each test.
    EXPECT_FALSE(TMyDBGrid::SharedBitmapExists());
    auto first = std::make_unique<TMyDBGrid>();
    // Created without a parent, the grid has no owner but this pointer.
    std::unique_ptr<TMyDBGrid> second(TMyDBGrid::CreateRunTime(nullptr));
    EXPECT_EQ(second->TopColor(), QColor(0x6F, 0x6F, 0x6F));
    EXPECT_EQ(first->TopColor(), QColor(0xBE, 0x3E, 0x0F));
    EXPECT_TRUE(TMyDBGrid::SharedBitmapExists());
    first.reset();
    // The picture belongs to the grids together: it outlives the one created first and goes with
    // the last.
    EXPECT_TRUE(TMyDBGrid::SharedBitmapExists());
    second.reset();
    EXPECT_FALSE(TMyDBGrid::SharedBitmapExists());
}

TEST(StringGridPrint, ThePictureIsDrawnAtTheGivenCornerWithTheFittedSize)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::red);
    struct Case {
        QSize page;
        QPoint corner;
        QSize printed;
    };
    // The picture is 4 to 3. On 1000 x 2000 the width limits it, giving 1000 x 750; on 1000 x 600
    // the height does, giving 600 * 4 / 3 = 800 wide.
    const Case cases[] = {{{1000, 2000}, {10, 20}, {1000, 750}}, {{1000, 600}, {0, 0}, {800, 600}}};
    for (const Case &c : cases) {
        // The canvas is larger than the page so that the corner's offset and the pixel just past
        // the picture still fit: in the first case that pixel is (1010, 770), beyond a canvas only
        // 1000 wide.
        QImage page(c.page + QSize(20, 40), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            DrawPictureOnPage(p, picture, c.corner.x(), c.corner.y(), c.page);
        }
        const QPoint last = c.corner + QPoint(c.printed.width() - 1, c.printed.height() - 1);
        EXPECT_EQ(page.pixelColor(c.corner), QColor(Qt::red));
        EXPECT_EQ(page.pixelColor(last), QColor(Qt::red));
        EXPECT_EQ(page.pixelColor(last + QPoint(1, 1)), QColor(Qt::white));
    }

    QTableWidget table(3, 2);
    table.setItem(0, 0, new QTableWidgetItem("Monday"));
    table.resize(240, 140);
    const QImage shot = StringGridToBitmap(&table);
    // The table is never shown; the picture has the size of the whole widget, not only of its
    // filled cells.
    EXPECT_EQ(shot.size(), table.size());
    vxtest::TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // Writing to a PDF file lets the test run without a printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file("grid.pdf"));
    PrintStringGrid(&table, 0, 0, printer);
    // The size shows only that a document was written, not what is on the page; the placing is
    // covered by the cases above.
    EXPECT_GT(QFileInfo(dir.file("grid.pdf")).size(), 1000);
}
