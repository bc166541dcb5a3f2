// Pixel probes of the client's drawing routines on a QImage.
#include "WidgetTestSupport.h"
#include "client/common/widgets/ClientControls.h"
#include "client/common/widgets/ClientLook.h"
#include "client/common/widgets/GridDrawing.h"

#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// The probes compare with this colour to tell a pixel that was never painted from one painted
// white, black or grey.
const QColor kUntouched(255, 0, 255);

QImage Canvas(int w, int h)
{
    // A new QImage holds uninitialised pixels, so the fill is needed before any probe means
    // something. RGB32 has no transparency, so the colours read back are opaque and compare equal
    // to plain QColor values.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kUntouched);
    return img;
}

QColor At(const QImage &img, int x, int y)
{
    return img.pixelColor(x, y);
}

} // namespace

TEST(GridDrawing, GradientOfTwentyTwoPixelsUsesOnePixelBandsAndStaysInside)
{
    QImage img = Canvas(10, 40);
    {
        // The inner block ends the painter before the image is read; the other drawing tests here
        // do the same.
        QPainter p(&img);
        GradientFill(p, QRect(0, 5, 10, 22), QColor(0, 0, 0), 50, 0, QColor(210, 0, 0));
    }
    // 50 bands do not fit into 22 pixels, so each row is a band of its own: row i is 210 * i / 21
    // = 10 * i, from 0 at y 5 to 210 at y 26.
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(At(img, 3, 5 + i), QColor(10 * i, 0, 0)) << i;
    // The rectangle covers y 5 to 26, so 4 and 27 are the nearest rows outside it.
    EXPECT_EQ(At(img, 3, 4), kUntouched);
    EXPECT_EQ(At(img, 3, 27), kUntouched);
}

TEST(GridDrawing, GradientOfAHundredAndFivePixelsEndsInFivePixelsOfTheEndColour)
{
    QImage img = Canvas(4, 105);
    {
        QPainter p(&img);
        GradientFill(p, QRect(0, 0, 4, 105), QColor(0, 0, 0), 50, 0, QColor(245, 0, 0));
    }
    struct Probe {
        int y, red;
    };
    // 50 bands of 2 pixels, band i = 245 * i / 49 = 5 * i; the last 5 pixels the end colour.
    const Probe probes[] = {{0, 0}, {1, 0}, {2, 5}, {3, 5}, {97, 240}, {98, 245}, {99, 245}, {100, 245}, {104, 245}};
    // The probes sit on the band edges: y 97 is the second row of band 48 (5 * 48 = 240), y 98
    // opens band 49 (245), and y 100 is the first row after the 50 bands.
    for (const Probe &pr : probes)
        EXPECT_EQ(At(img, 1, pr.y).red(), pr.red) << pr.y;
}

TEST(GridDrawing, GradientDirectionsAndDegenerateCases)
{
    QImage img = Canvas(20, 4);
    {
        QPainter p(&img);
        GradientFill(p, QRect(0, 0, 10, 4), Qt::black, 10, 3, QColor(90, 0, 0));  // left to right, reversed
        GradientFill(p, QRect(10, 0, 10, 4), QColor(0, 0, 200), 1, 2, Qt::black);  // one band: begin colour
        GradientFill(p, QRect(5, 5, 0, 0), Qt::white, 10, 0, Qt::white);           // empty: nothing
    }
    // Reversed, the end colour stands at the left and the begin colour at the right: ten bands
    // over ten pixels put 90 at x 0 and black at x 9.
    EXPECT_EQ(At(img, 0, 0), QColor(90, 0, 0));
    EXPECT_EQ(At(img, 9, 0), QColor(0, 0, 0));
    EXPECT_EQ(At(img, 15, 2), QColor(0, 0, 200));
}

TEST(GridDrawing, DataCellBackgroundsByState)
{
    struct Case {
        const char *name;
        TCellState state;
        bool nullAware;
        QColor expected;
    };
    // The flags in the table below read in this order: current, focused, selected, null.
    auto state = [](bool current, bool focused, bool selected, bool null) {
        TCellState s;
        s.CurrentRow = current;
        s.Focused = focused;
        s.Selected = selected;
        s.Null = null;
        return s;
    };
    // The background handed to DrawDBGridCellNull. It differs from white, so the "plain keeps"
    // case can show that the caller's colour survives.
    const QColor keep(250, 240, 230);
    // In the null-aware cases null wins over the row's state: a null cell gets the same
    // NullSelectedGrey whether it is focused or only in the current row, while without null these
    // two give FocusBlue and RowBlue.
    const Case cases[] = {
        {"plain", state(false, false, false, false), false, Qt::white},
        {"current", state(true, false, false, false), false, palette::RowBlue},
        {"selected", state(false, false, true, false), false, palette::RowBlue},
        {"null plain", state(false, false, false, true), true, palette::NullGrey},
        {"plain keeps", state(false, false, false, false), true, keep},
        {"focused", state(true, true, false, false), true, palette::FocusBlue},
        {"focused null", state(true, true, false, true), true, palette::NullSelectedGrey},
        {"current null", state(true, false, false, true), true, palette::NullSelectedGrey},
        {"current", state(true, false, false, false), true, palette::RowBlue},
    };
    for (const Case &c : cases) {
        QImage img = Canvas(80, 20);
        {
            QPainter p(&img);
            if (c.nullAware)
                DrawDBGridCellNull(p, QRect(0, 0, 80, 20), "", c.state, keep);
            else
                DrawDBGridCell(p, QRect(0, 0, 80, 20), "", c.state);
        }
        // The cells are drawn with empty text, so the centre pixel shows nothing but the
        // background.
        EXPECT_EQ(At(img, 40, 10), c.expected) << c.name;
    }
}

TEST(GridDrawing, CellTextIsDrawnOnePixelLowerInTheCellsTextColour)
{
    // The text's first inked row lies one pixel lower than the same text drawn without the move.
    auto firstInkRow = [](const QImage &img, const QColor &background) {
        // Rows are scanned from the top, so the first differing pixel gives the highest inked row.
        // A blank image gives -1; if both were blank, -1 would be compared with 0 and the test
        // would fail.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) != background)
                    return y;
        return -1;
    };
    QImage cell = Canvas(80, 20), plain = Canvas(80, 20);
    {
        QPainter p(&cell);
        DrawDBGridCell(p, QRect(0, 0, 80, 20), "HIT", TCellState{});
        QPainter q(&plain);
        // The reference text needs the white ground of a plain cell, since firstInkRow would take
        // the canvas colour for ink. Measuring against a second drawing in the same font keeps the
        // test independent of the font's metrics.
        q.fillRect(plain.rect(), Qt::white);
        q.setFont(CellFont());
        q.setPen(palette::TextGrey);
        q.drawText(QRect(2, 2, 75, 18), Qt::AlignLeft | Qt::AlignTop, "HIT");
    }
    EXPECT_EQ(firstInkRow(cell, Qt::white), firstInkRow(plain, Qt::white) + 1);
}

TEST(GridDrawing, ImageCellsStringCellsArrowHeadsMenusAndTabs)
{
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    QImage img = Canvas(40, 20);
    {
        QPainter p(&img);
        DrawDBGridImageCell(p, QRect(0, 0, 40, 20), 0, 2, blue, red, "Ready", "Ready", "", TCellState{});
    }
    // Of the two pictures handed over the red one is expected. It starts at x (40 - 16) / 2 = 12
    // and y 0 + 2 + 1 = 3; the next two probes lie one pixel to the left of that corner and one
    // above it.
    EXPECT_EQ(At(img, 12, 3), QColor(Qt::red));  // centred for 16 pixels, at top + offset + 1
    EXPECT_EQ(At(img, 11, 3), QColor(Qt::white));
    EXPECT_EQ(At(img, 12, 2), QColor(Qt::white));

    QImage grid = Canvas(60, 20);
    {
        QPainter p(&grid);
        DrawStringGridCell(p, QRect(0, 0, 30, 20), "A", true, false);
        DrawStringGridCell(p, QRect(30, 0, 30, 20), "B", false, true);
    }
    // The two cells are drawn with opposite flags: true, false gives DarkGrey and false, true
    // gives RowBlue.
    EXPECT_EQ(At(grid, 1, 1), palette::DarkGrey);
    EXPECT_EQ(At(grid, 31, 1), palette::RowBlue);

    QImage arrows = Canvas(100, 40);
    {
        QPainter p(&arrows);
        p.setPen(Qt::black);
        DrawArrowHead(p, QPoint(40, 20), 12, 0, 0);  // base points (30, 14) and (30, 26)
        DrawArrowHead(p, QPoint(90, 20), 12, 1, 0);
    }
    EXPECT_EQ(At(arrows, 34, 20), QColor(Qt::black));  // inside the filled head
    // Both probes lie 6 pixels behind their tip (40 - 6 and 90 - 6), so the same spot is black in
    // the filled head and bare in the open one.
    EXPECT_EQ(At(arrows, 84, 20), kUntouched);         // two lines only
    EXPECT_EQ(At(arrows, 39, 20), QColor(Qt::black));
    // Halfway along that line, x 85 gives y (14 + 20) / 2 = 17.
    EXPECT_EQ(At(arrows, 85, 17), QColor(Qt::black));  // on the line from (80, 14) to the tip

    QImage menu = Canvas(200, 50);
    {
        QPainter p(&menu);
        // The text "-" makes a separator. The items are stacked at y 0 to 24 and 25 to 49, so the
        // second one's image starts at y 25 + 2 = 27.
        DrawMenuItem(p, QRect(0, 0, 200, 25), "-", {}, false, true);
        DrawMenuItem(p, QRect(0, 25, 200, 25), "Find ...", blue, true, true);
    }
    EXPECT_EQ(At(menu, 5, 10), QColor(Qt::white));
    EXPECT_EQ(At(menu, 15, 3), palette::SeparatorGrey);
    EXPECT_EQ(At(menu, 150, 22), palette::SeparatorGrey);
    EXPECT_EQ(At(menu, 190, 30), palette::MenuHighlight);
    EXPECT_EQ(At(menu, 7, 27), QColor(Qt::blue));  // the image at (left + 7, top + 2)
    EXPECT_EQ(MeasureMenuItem(120), QSize(200, 25));

    QImage tabs = Canvas(200, 30);
    {
        QPainter p(&tabs);
        DrawPageTab(p, QRect(0, 0, 100, 30), "Source", true, false, QFont("Segoe UI", 9));
        DrawPageTab(p, QRect(100, 0, 100, 30), "Target", false, false, QFont("Segoe UI", 9));
    }
    EXPECT_EQ(At(tabs, 50, 26), palette::TabOrange);  // ends 2 pixels above the tab's bottom
    EXPECT_EQ(At(tabs, 50, 28), palette::DarkGrey);
    // The same height as the orange probe, in the tab that is not active: no stripe there.
    EXPECT_EQ(At(tabs, 150, 26), palette::DarkGrey);
}

TEST(GridDrawing, PageTabsWithImages)
{
    QPixmap image(16, 16);
    image.fill(Qt::blue);
    QImage img = Canvas(300, 60);
    {
        QPainter p(&img);
        // The control's top at 0, tabs 30 high from 20 to 49.
        DrawPageTabWithImage(p, QRect(10, 20, 120, 30), 0, 30, "Source", image, true, QFont("Segoe UI", 9));
        DrawPageTabWithImage(p, QRect(150, 20, 120, 30), 0, 30, "Target", image, false, QFont("Segoe UI", 9));
    }
    EXPECT_EQ(At(img, 20, 10), palette::TabOrange);     // the band above the active tab
    EXPECT_EQ(At(img, 12, 48), QColor(Qt::white));      // white down to the tab's bottom
    // The inactive tab was given x from 150 and y up to 49, so (149, 52) is one pixel outside on
    // the left and on the third row below.
    EXPECT_EQ(At(img, 149, 52), palette::LightPanel);   // two wider and three taller
    // The band above the tab is drawn for the active one only.
    EXPECT_EQ(At(img, 150, 10), kUntouched);
}

TEST(GridDrawing, TheTabBarAndItemListsDrawTheClientsWay)
{
    TClientTabBar tabs;
    tabs.addTab("Details");
    tabs.addTab("Source");
    tabs.setTabData(1, 1);
    tabs.resize(300, 30);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    vxtest::SaveGrab(&tabs, "tab_bar");
    const QImage shot = tabs.grab().toImage();
    const QRect first = tabs.tabRect(0);
    EXPECT_EQ(shot.pixelColor(first.left() + 1, first.top() + 1), palette::DarkGrey);
    bool underline = false;
    // The stripe's horizontal extent is left open, so one orange pixel anywhere in this row is
    // enough. The first tab added to a QTabBar becomes the current one, which is why it is tab 0
    // that carries the stripe.
    for (int x = first.left(); x <= first.right(); ++x)
        underline = underline || shot.pixelColor(x, first.bottom() - 3) == palette::TabOrange;
    EXPECT_TRUE(underline);

    QListWidget list;
    list.addItems({"Daily", "Weekly", "Monthly"});
    // setItemDelegate does not take ownership; the list deletes the delegate because it is its
    // parent.
    list.setItemDelegate(new TItemDelegate(TItemDelegate::Look::List, &list));
    list.setCurrentRow(1);
    list.resize(150, 80);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    vxtest::SaveGrab(&list, "list_items");
    // visualItemRect answers in viewport coordinates, so the viewport is grabbed and not the list
    // with its frame.
    const QImage items = list.viewport()->grab().toImage();
    const QRect selected = list.visualItemRect(list.item(1));
    EXPECT_EQ(items.pixelColor(selected.right() - 2, selected.center().y()), palette::SelectionBlue);
    const QRect other = list.visualItemRect(list.item(2));
    EXPECT_EQ(items.pixelColor(other.right() - 2, other.center().y()), QColor(Qt::white));
}

TEST(GridDrawing, MenusShowTheDefaultImageOnlyForACheckedItemWithoutItsOwn)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // setStyle does not take ownership either. The style is declared before the menu so that it
    // outlives it.
    TMenuStyle style(red);
    QMenu menu;
    menu.setStyle(&style);
    QAction *plain = menu.addAction("Columns");
    QAction *checked = menu.addAction("Sorted");
    checked->setCheckable(true);
    checked->setChecked(true);
    // popup returns at once, while exec would block the test until the menu closes.
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    vxtest::SaveGrab(&menu, "menu_default_image");
    const QImage shot = menu.grab().toImage();
    auto imageSpot = [&](QAction *a) {
        const QRect r = menu.actionGeometry(a);
        // The image starts at (left + 7, top + 2), as in DrawMenuItem; 8 more each way lands in
        // the middle of its 16 pixels.
        return shot.pixelColor(r.left() + 7 + 8, r.top() + 2 + 8);
    };
    EXPECT_EQ(imageSpot(checked), QColor(Qt::red));
    EXPECT_EQ(imageSpot(plain), QColor(Qt::white));
    menu.close();
}
