// The string grid on the offscreen platform: header clicks and their triangles, a dragged
// column, the fixed-column overlay, the digits-only and list editors, Escape, Ctrl+Enter and
// the cell button. Pictures go to <build>/test-output/stringgrid_window.
#include "WidgetTestSupport.h"
#include "client/foundation/widgets/MyStringGrid.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// Drives a shown string grid with real mouse and key events and checks three things against each
// other: the model's cells, the callbacks the grid fires and the pixels it paints. The fixture
// builds a fresh grid of three columns and three rows for each test, and its helpers turn column
// and row numbers into header clicks, cell texts and open editors. Tests set a callback that
// captures local variables, act, then read those variables. Where the grid finishes its work
// through the event loop, processEvents has to run before the result is read.
const QColor kSilver{0xC0, 0xC0, 0xC0};

class StringGridWindow : public testing::Test {
protected:
    // The columns take 3 x 110 = 330 pixels of a 380 pixel window, so nothing scrolls sideways
    // until a test makes the grid narrower.
    void SetUp() override
    {
        grid = std::make_unique<TMyStringGrid>();
        for (const char *name : {"Name", "Count", "Note"}) {
            TKGridColumn *c = grid->Columns().Add();
            c->SetName(name);
            c->SetCaption(name);
            c->SetWidth(110);
        }
        const QStringList rows[] = {{"pear", "12", "ripe"}, {"Apple", "7", "green"}, {"fig", "30", "dry"}};
        for (const QStringList &r : rows) {
            TStringGridModel &m = grid->Model();
            m.AddRow();
            const int row = m.RowCount() - 1;
            // The integer type gives the Count cells their digits-only editor; their contents are
            // still handed over and read back as text.
            m.SetCellType(1, row, TValueType::vtInteger);
            for (int col = 0; col < 3; ++col)
                m.SetCell(col, row, r[col]);
        }
        grid->resize(380, 160);
        grid->show();
        // A fatal failure here keeps the test body from running, so no test measures or grabs a
        // grid that was never exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    QHeaderView *header() const { return grid->horizontalHeader(); }
    // The left edge of the triangle's box in header coordinates: 20 pixels left of the right edge.
    int markerLeft(int col) const
    {
        // For the first column, unscrolled and 110 wide, the result is 0 + 110 - 20 = 90.
        return header()->sectionViewportPosition(col) + header()->sectionSize(col) - 20;
    }
    void clickHeader(int col)
    {
        // Ten pixels in from the left edge keeps the click off the section border, where the
        // header would start a resize, and off the triangle at the right.
        const QPoint at(header()->sectionViewportPosition(col) + 10, header()->height() / 2);
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, at);
    }
    // Takes the position of a visible column, so once columns have moved or been hidden the same
    // number reads another column's cells.
    QStringList column(int col) const
    {
        QStringList out;
        for (int r = 0; r < grid->Model().RowCount(); ++r)
            out << grid->Model().GetCell(col, r);
        return out;
    }
    // Makes the cell current and opens its editor with F2.
    QWidget *openEditor(int col, int row)
    {
        // Row and column are set before the key is sent, because F2 acts on the current cell. The
        // result is null where the cell opens no editor, so callers check it before use.
        grid->setFocus();
        grid->SetRow(row);
        grid->SetCol(col);
        QTest::keyClick(grid.get(), Qt::Key_F2);
        return grid->InplaceEditor();
    }

    std::unique_ptr<TMyStringGrid> grid;
};

} // namespace

TEST_F(StringGridWindow, HeaderClicksSortAndDrawOneTrianglePerSortedColumn)
{
    // Two pixels into the triangle's box: 9 pixels down lies inside an upward triangle (base at
    // 10), 6 pixels down inside a downward one (base at 5); elsewhere the header's background.
    enum Marker { None, Up, Down };
    auto marker = [&](const QImage &shot, int col) {
        const bool low = shot.pixelColor(markerLeft(col) + 2, 9) == kSilver;
        const bool high = shot.pixelColor(markerLeft(col) + 2, 6) == kSilver;
        return low && !high ? Up : high && !low ? Down : !low && !high ? None : Marker(-1);
    };
    clickHeader(0);
    EXPECT_EQ(column(0), (QStringList{"Apple", "fig", "pear"}));
    QImage shot = header()->grab().toImage();
    vxtest::SaveGrab(grid.get(), "sorted_ascending");
    EXPECT_EQ(marker(shot, 0), Up);
    EXPECT_EQ(marker(shot, 1), None);
    EXPECT_EQ(shot.pixelColor(markerLeft(0) + 4, 5), QColor(Qt::black));  // the outlined tip

    int clicked = -1;
    grid->OnHeaderClick = [&](TMyStringGrid *, int col) { clicked = col; };
    // The second click on the same column turns the order round, and it does so with a handler
    // installed: the callback reports the click but does not replace the sort.
    clickHeader(0);
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(column(0), (QStringList{"pear", "fig", "Apple"}));
    EXPECT_EQ(marker(header()->grab().toImage(), 0), Down);

    // Another column clicked: the first loses its marker.
    clickHeader(1);
    // The integer type of the cells does not make the sort numeric; by number, 7 would come first.
    EXPECT_EQ(column(1), (QStringList{"12", "30", "7"}));  // text order
    shot = header()->grab().toImage();
    EXPECT_EQ(marker(shot, 0), None);
    EXPECT_EQ(marker(shot, 1), Up);

    // Sort orders set in code: every sorted column shows its marker at once.
    grid->Model().SetAutoSort(false);
    // Unlike a header click, an order set in code leaves the other columns' orders alone, so
    // column 1 keeps the ascending order from its click and both columns are marked.
    grid->Model().VisibleColumn(2)->SetSortOrder(TColumnSorting::csDsc);
    QApplication::processEvents();
    shot = header()->grab().toImage();
    vxtest::SaveGrab(grid.get(), "two_sorted_columns");
    EXPECT_EQ(marker(shot, 1), Up);
    EXPECT_EQ(marker(shot, 2), Down);
}

TEST_F(StringGridWindow, DraggedColumnMovesInTheModelAndTheHeaderKeepsItsOrder)
{
    std::pair<int, int> moved{-1, -1};
    grid->OnColumnMoved = [&](TMyStringGrid *, int from, int to) { moved = {from, to}; };
    header()->moveSection(0, 2);  // what a drag ends with
    EXPECT_EQ(moved, std::make_pair(0, 2));
    EXPECT_EQ(grid->Model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    EXPECT_EQ(grid->Model().Columns().ColumnByName("Name")->GridIndex(), 2);
    // The move is carried out in the model, and the header goes back to showing its sections in
    // their logical order. If the header kept its own reordering too, the move would show twice.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(header()->logicalIndex(i), i);
    EXPECT_EQ(column(2), (QStringList{"pear", "Apple", "fig"}));
    // A width dragged in the header goes back into its column.
    header()->resizeSection(0, 90);
    EXPECT_EQ(grid->Model().VisibleColumn(0)->Width(), 90);
}

TEST_F(StringGridWindow, FixedColumnsStayInTheOverlayAndAreNeverCurrent)
{
    // At 260 pixels the 330 pixels of columns no longer fit, which gives the scroll bar the range
    // needed further down.
    grid->resize(260, 160);
    grid->SetFixedCols(1);
    QApplication::processEvents();
    ASSERT_TRUE(grid->FrozenView()->isVisible());
    EXPECT_EQ(grid->FrozenView()->width(), 110);
    grid->SetRow(1);
    // Only a row was chosen, yet the column is 1: column 0 is fixed, so the first column after it
    // is taken.
    EXPECT_EQ(grid->Col(), 1);
    // A click on a fixed cell picks its row but leaves the current column as it was.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->Model().index(2, 0)).center());
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 1);
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0);
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    const QImage shot = grid->grab().toImage();
    vxtest::SaveGrab(grid.get(), "fixed_column");
    // The fixed column still shows its cells at the left, in the active fixed colour on the current row.
    const QPoint fixedCell = grid->FrozenView()->visualRect(grid->Model().index(2, 0)).topLeft() +
                             grid->FrozenView()->viewport()->mapTo(grid.get(), QPoint(1, 1));
    // The sampled point lies one pixel in from the cell's corner, where the background shows
    // instead of text.
    EXPECT_EQ(shot.pixelColor(fixedCell), grid->Look().ActiveFixedColor);
    // Row 0 is not the current row, so its fixed cell has to keep the ordinary fixed colour.
    const QPoint otherFixed = grid->FrozenView()->visualRect(grid->Model().index(0, 0)).topLeft() +
                              grid->FrozenView()->viewport()->mapTo(grid.get(), QPoint(1, 1));
    EXPECT_EQ(shot.pixelColor(otherFixed), grid->Look().FixedColor);
}

TEST_F(StringGridWindow, WholeNumberEditorTakesDigitsOnly)
{
    QString setText;
    grid->OnSetEditText = [&](TMyStringGrid *, int, int, QString &value) { setText = value; };
    auto *editor = qobject_cast<QLineEdit *>(openEditor(1, 0));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "12");
    // The editor opens with its text selected, so the 4 replaces "12"; the letters, the minus and
    // the space are dropped and the 5 is appended, giving "45".
    QTest::keyClicks(editor, "4a-5 x");
    EXPECT_EQ(editor->text(), "45");
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the item view commits after the editor has seen the key
    EXPECT_EQ(setText, "4");
    EXPECT_EQ(grid->Model().GetCell(1, 0), "4");
}

TEST_F(StringGridWindow, EscapeRestoresTheCellAndReportsItsValue)
{
    bool set = false;
    QString cancelled;
    grid->OnSetEditText = [&](TMyStringGrid *, int, int, QString &) { set = true; };
    grid->OnCancelEdit = [&](TMyStringGrid *, int col, int row, const QString &value) {
        cancelled = QStringLiteral("%1,%2:%3").arg(col).arg(row).arg(value);
    };
    int selChanges = 0;
    grid->OnSelChange = [&](TMyStringGrid *) { ++selChanges; };
    QWidget *editor = openEditor(2, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(selChanges, 1);  // all of "green" selected
    QTest::keyClicks(editor, "changed");
    EXPECT_EQ(selChanges, 2);  // typing replaced it: nothing selected
    QTest::keyClick(editor, Qt::Key_Escape);
    // The callback receives the value the cell still holds, not the "changed" that was typed.
    EXPECT_EQ(cancelled, "2,1:green");
    EXPECT_FALSE(set);
    EXPECT_EQ(grid->Model().GetCell(2, 1), "green");
    // Cancelling removes the editor at once, with no pass through the event loop as the commit by
    // Enter needs.
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    // The text handed to the editor may be changed on its way.
    grid->OnGetEditText = [](TMyStringGrid *, int, int, QString &value) { value = value.toUpper(); };
    editor = openEditor(2, 1);
    EXPECT_EQ(qobject_cast<QLineEdit *>(editor)->text(), "GREEN");
}

TEST_F(StringGridWindow, CtrlEnterTurnsTheCellIntoAListCellEditedOverOneHundredPixels)
{
    QString set;
    grid->OnSetEditText = [&](TMyStringGrid *, int, int, QString &value) { set = value; };
    // The new rows are 3 to 5, and the last of them lies low enough for an editor 100 pixels high
    // to run past the bottom of the viewport.
    grid->Model().AddRows(3);
    grid->resize(380, 200);
    grid->setFocus();
    grid->SetRow(5);
    grid->SetCol(2);
    QTest::keyClick(grid.get(), Qt::Key_Return, Qt::ControlModifier);
    // The key does two things: it adds the list option to the cell in the model and opens the
    // multi-line editor that goes with it.
    EXPECT_TRUE(grid->Model().GetCellOptions(2, 5) & voList);
    auto *memo = qobject_cast<QPlainTextEdit *>(grid->InplaceEditor());
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->height(), 100);
    // Passing the grid's bottom, it moves up by its growth.
    const QRect cell = grid->visualRect(grid->Model().index(5, 2));
    // These two conditions make the position check meaningful: the editor must overflow at the
    // bottom and must still fit when moved up. A cell 20 high at y 110 would need 110 + 100 = 210,
    // so the editor moves up by 100 - 20 = 80 to y 30, and its bottom edge meets the cell's.
    ASSERT_GT(cell.top() + 100, grid->viewport()->height());
    ASSERT_GE(cell.top() - (100 - cell.height()), 0);
    EXPECT_EQ(memo->y(), cell.top() - (100 - cell.height()));
    vxtest::SaveGrab(grid.get(), "list_editor");
    QTest::keyClicks(memo, "one");
    QTest::keyClick(memo, Qt::Key_Return);  // a line break
    QTest::keyClicks(memo, "two");
    // Plain Enter belongs to the text here, so finishing the edit takes the same key combination
    // that began it.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);  // done
    EXPECT_EQ(set, "one\r\ntwo");
    EXPECT_EQ(grid->Model().GetCell(2, 5), "one\r\ntwo");
    // The cell stores its lines with CR LF between them, while the display text joins them with
    // commas to fit on one row.
    EXPECT_EQ(grid->Model().data(grid->Model().index(5, 2), Qt::DisplayRole).toString(), "one,two");
    EXPECT_EQ(grid->InplaceEditor(), nullptr);

    // In a grid too low for it, it stays at the top of the rows, its first line in view.
    grid->resize(380, 80);
    // Moving up by the full growth would put the editor above the viewport: for a row 20 high at y
    // 20, 20 - 80 = -60, which is held at 0.
    grid->SetRow(1);
    QTest::keyClick(grid.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->InplaceEditor()->y(), 0);
}

TEST_F(StringGridWindow, ButtonCellsShowTheButtonAndClickIt)
{
    int clicks = 0;
    grid->OnButtonClick = [&](TMyStringGrid *g) {
        ++clicks;
        // The options are cleared while the click is still being handled, so the grid has to
        // notice after the callback that its current cell no longer has a button.
        g->Model().SetCellOptions(0, 1, 0);  // the handler ends the button cell
    };
    grid->Model().SetCellOptions(0, 1, voButton);
    grid->Model().SetCellOptions(0, 2, voButton);
    grid->setFocus();
    grid->SetRow(1);
    grid->SetCol(0);
    QToolButton *button = grid->CellButton();
    ASSERT_TRUE(button->isVisible());
    // Moving to the cell leaves exactly one index selected, the current one.
    EXPECT_EQ(grid->selectionModel()->selectedIndexes(), QModelIndexList{grid->currentIndex()});
    EXPECT_EQ(button->text(), QStringLiteral("\u00B7\u00B7\u00B7"));
    const QRect cell = grid->visualRect(grid->Model().index(1, 0));
    // The button is a square two pixels lower than the cell, set against its right edge.
    // QRect::right() is the last pixel inside, hence the + 1: with right() at 109 and a height of
    // 20, x is 110 - 18 = 92 and the size 18 x 18.
    EXPECT_EQ(button->geometry(), QRect(cell.right() + 1 - (cell.height() - 2), cell.top() + 1, cell.height() - 2,
                                        cell.height() - 2));
    vxtest::SaveGrab(grid.get(), "cell_button");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isVisible());

    // Enter on a button cell clicks; the editor never opens there, and not on a read-only cell.
    grid->SetRow(2);
    EXPECT_TRUE(button->isVisible());
    // The handler clears the options of row 1 only, so row 2 remains a button cell and the key
    // raises the count from 1 to 2.
    QTest::keyClick(grid.get(), Qt::Key_Return);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    grid->Model().SetCellOptions(0, 0, voReadOnly);
    grid->SetRow(0);
    EXPECT_FALSE(button->isVisible());
    QTest::keyClick(grid.get(), Qt::Key_Return);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
}

TEST_F(StringGridWindow, CurrentCellFollowsRowsAndColumns)
{
    TMyStringGrid empty;
    EXPECT_EQ(empty.Col(), -1);
    EXPECT_EQ(empty.Row(), -1);
    try {
        empty.SetCol(0);
        // Reached only when SetCol returns normally; choosing a column in a grid that has none
        // must throw.
        ADD_FAILURE() << "no error";
    } catch (const EKGridError &e) {
        EXPECT_EQ(e.message(), "Column list is empty");
    }
    std::vector<std::pair<TKGridColumn *, TKGridColumn *>> changes;
    empty.OnActiveColChanged = [&](TMyStringGrid *, TKGridColumn *o, TKGridColumn *n) { changes.emplace_back(o, n); };
    TKGridColumn *first = empty.Columns().Add();
    // The first column added becomes current by itself and is reported with null as the old
    // column. The row stays -1, since there are no rows yet.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair((TKGridColumn *)nullptr, first));
    EXPECT_EQ(empty.Col(), 0);
    EXPECT_EQ(empty.Row(), -1);
    empty.Model().AddRow();
    EXPECT_EQ(empty.Model().RowCount(), 1);
    empty.SetRow(0);
    EXPECT_EQ(empty.Row(), 0);
    TKGridColumn *second = empty.Columns().Add();
    empty.SetCol(1);
    EXPECT_EQ(changes.back(), std::make_pair(first, second));

    // A refused selection keeps the current cell.
    grid->SetRow(0);
    grid->SetCol(0);
    // Only column 2 is refused, so the first attempt leaves the column at 0 and the next one, to
    // column 1, goes through.
    grid->OnSelectCell = [](TMyStringGrid *, int col, int, bool &can) { can = col != 2; };
    grid->SetCol(2);
    EXPECT_EQ(grid->Col(), 0);
    grid->SetCol(1);
    EXPECT_EQ(grid->Col(), 1);
    // A selected range of rows goes at once.
    grid->selectionModel()->select(QItemSelection(grid->Model().index(0, 1), grid->Model().index(1, 1)),
                                   QItemSelectionModel::ClearAndSelect);
    // Selecting cells of one column is enough to mark their rows: rows 0 and 1 go, and the third
    // row is left.
    grid->DeleteSelectedRows();
    EXPECT_EQ(column(0), QStringList{"fig"});
    // Both ends of the range are included, so with one row left the call is DeleteRows(0, 0). With
    // no rows the current row falls back to -1.
    grid->Model().DeleteRows(0, grid->Model().RowCount() - 1);
    EXPECT_EQ(grid->Model().RowCount(), 0);
    EXPECT_EQ(grid->Row(), -1);
}

TEST_F(StringGridWindow, ClickOnThePartlyHiddenLastHeaderScrollsItIntoView)
{
    grid->resize(300, 160);
    QApplication::processEvents();
    // The test needs the last column cut off at the right: 330 pixels of columns do not fit in a
    // grid 300 wide.
    ASSERT_GT(grid->columnViewportPosition(2) + grid->columnWidth(2), grid->viewport()->width());
    clickHeader(2);
    // The grid scrolls just far enough to line the column's right edge up with the viewport's, and
    // the same click must still sort the column.
    EXPECT_EQ(grid->columnViewportPosition(2) + grid->columnWidth(2), grid->viewport()->width());
    EXPECT_EQ(grid->Model().VisibleColumn(2)->SortOrder(), TColumnSorting::csAsc);
}

TEST_F(StringGridWindow, ContextPopupGetsTheMouseOrTheCurrentCellsCorner)
{
    QPoint got;
    grid->OnContextPopup = [&](TMyStringGrid *, int x, int y) { got = QPoint(x, y); };
    grid->SetRow(1);
    grid->SetCol(2);
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(40, 30), grid->viewport()->mapToGlobal(QPoint(40, 30)));
    QApplication::sendEvent(grid->viewport(), &byMouse);
    // For the mouse the handler gets the point relative to the grid, not to its viewport, so the
    // header's size is included.
    EXPECT_EQ(got, grid->viewport()->mapTo(grid.get(), QPoint(40, 30)));
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(1, 1), grid->viewport()->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(grid->viewport(), &byKey);
    // For the keyboard the event's own point (1, 1) is ignored; the handler gets the top left
    // corner of the current cell, in screen coordinates.
    EXPECT_EQ(got, grid->viewport()->mapToGlobal(grid->visualRect(grid->currentIndex()).topLeft()));
}

TEST_F(StringGridWindow, CtrlEnterOnAButtonCellClicksItAndTabLeavesAWholeNumberCell)
{
    int clicks = 0;
    grid->OnButtonClick = [&](TMyStringGrid *) { ++clicks; };
    grid->Model().SetCellOptions(0, 1, voButton);
    grid->setFocus();
    grid->SetRow(1);
    grid->SetCol(0);
    QTest::keyClick(grid.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    // The options have to equal the button flag exactly, which shows that Ctrl+Enter did not add
    // the list option on its way.
    EXPECT_EQ(grid->Model().GetCellOptions(0, 1), unsigned(voButton));
    EXPECT_EQ(grid->InplaceEditor(), nullptr);

    // Tab is no character typed into the number: it stores the cell and goes on to the next.
    auto *editor = qobject_cast<QLineEdit *>(openEditor(1, 0));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "9");
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(grid->Model().GetCell(1, 0), "9");
    EXPECT_EQ(grid->Col(), 2);
}

TEST_F(StringGridWindow, RowsDraggedByTheirFixedCellMoveWithTheirDataAndReportWhereTheyWereInserted)
{
    TStringGridModel &m = grid->Model();
    m.AddRow();
    m.SetCell(0, 3, "kiwi");
    // Only the addresses of these elements are used, as markers to tell whether a row's data
    // pointer travels with its cells.
    int data[4];
    for (int i = 0; i < 4; ++i)
        m.SetRowData(i, &data[i]);
    // The extra height keeps all four rows in view, since the drags aim at the centres of their
    // cells; rows are dragged by fixed cells, so one fixed column is needed as well.
    grid->resize(380, 200);
    grid->SetFixedCols(1);
    QApplication::processEvents();
    std::vector<std::pair<int, int>> moves;
    grid->OnRowMoved = [&](TMyStringGrid *, int from, int to) { moves.emplace_back(from, to); };
    auto fixedCell = [&](int row) { return grid->visualRect(m.index(row, 0)).center(); };
    auto drag = [&](int from, int to) {
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, fixedCell(from));
        QTest::mouseMove(grid->viewport(), fixedCell(to));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, fixedCell(to));
    };
    drag(0, 2);  // row moving is off by default
    EXPECT_EQ(column(0), (QStringList{"pear", "Apple", "fig", "kiwi"}));

    grid->SetRowMoving(true);
    grid->SetRow(0);
    drag(0, 2);  // down: reported as inserted before the old row 3
    EXPECT_EQ(column(0), (QStringList{"Apple", "fig", "pear", "kiwi"}));
    EXPECT_EQ(column(1), (QStringList{"7", "30", "12", ""}));
    EXPECT_EQ(m.GetRowData(2), &data[0]);
    EXPECT_EQ(grid->Row(), 2);  // the current cell stays on its row
    drag(3, 1);  // up
    EXPECT_EQ(column(0), (QStringList{"Apple", "kiwi", "fig", "pear"}));
    EXPECT_EQ(m.GetRowData(1), &data[3]);
    // The row dropped in at 1 pushes the current row, "pear", from 2 to 3, and the current cell
    // follows it.
    EXPECT_EQ(grid->Row(), 3);
    drag(1, 1);  // dropped where it was
    // The target is counted before the row is taken out: from 0 down to 2 reports 3, from 3 up to
    // 1 reports 1. The drag made while moving was off and the drop on its own row report nothing.
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 3}, {3, 1}}));
    vxtest::SaveGrab(grid.get(), "rows_moved");

    // A press on an ordinary cell still selects it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m.index(2, 2)).center());
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 2);
}

TEST_F(StringGridWindow, DoubleClickOnAFixedCellOpensNoEditorUnderTheOverlay)
{
    grid->SetFixedCols(1);
    QApplication::processEvents();
    grid->setFocus();
    // The grid's own cell lies beneath the overlay at this point, and the events go straight to
    // the grid's viewport, so the grid itself must refuse to edit there.
    const QPoint fixedCell = grid->visualRect(grid->Model().index(1, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, fixedCell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, fixedCell);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
}

TEST_F(StringGridWindow, TheCurrentCellIsDrawnAsSelectedWhileTheGridHasNoFocus)
{
    // A widget has keyboard focus only while its window is active, so activation comes before
    // setFocus.
    grid->activateWindow();
    grid->setFocus();
    grid->SetRow(1);
    grid->SetCol(1);
    QApplication::processEvents();
    ASSERT_TRUE(grid->hasFocus());
    // Thirty pixels right of the centre is still inside a column 110 wide (55 + 30 = 85) and away
    // from the cell's middle, so the fill colour is sampled.
    const QPoint inside = grid->viewport()->mapTo(grid.get(), grid->visualRect(grid->currentIndex()).center() + QPoint(30, 0));
    EXPECT_EQ(grid->grab().toImage().pixelColor(inside), grid->Look().ActiveRowColor);
    grid->clearFocus();
    QApplication::processEvents();
    ASSERT_FALSE(grid->hasFocus());
    vxtest::SaveGrab(grid.get(), "current_cell_without_focus");
    EXPECT_EQ(grid->grab().toImage().pixelColor(inside), grid->Look().SelectedColor);
    // With the option to draw the focused cell as selected, it is so drawn with the focus too.
    TStringGridLook look = grid->Look();
    // Changing a copy of the current look and setting it back keeps the other colours and options
    // as they were.
    look.DrawFocusSelected = true;
    grid->SetLook(look);
    grid->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->grab().toImage().pixelColor(inside), grid->Look().SelectedColor);
}

TEST_F(StringGridWindow, ALayoutLoadedIntoTheShownGridPlacesItsColumnsAndWidths)
{
    TKGridColumns &cols = grid->Columns();
    cols.ColumnByName("Note")->SetGridIndex(0);
    cols.ColumnByName("Note")->SetWidth(70);
    cols.ColumnByName("Count")->SetVisible(false);
    QStringList layout;
    // The saved layout holds Note first and 70 wide, then Name at 110, with Count hidden.
    cols.SaveToStrings(layout);

    // Visibility, order and width are all changed again, so each check after loading can pass only
    // if the layout restored that property.
    cols.ColumnByName("Count")->SetVisible(true);
    cols.ColumnByName("Name")->SetGridIndex(0);
    cols.ColumnByName("Note")->SetWidth(200);
    // An update changes the existing columns in place, so their cells keep their texts.
    cols.LoadFromStrings(layout, loUpdate);
    QApplication::processEvents();
    ASSERT_EQ(grid->Model().columnCount(), 2);
    EXPECT_EQ(grid->Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Note");
    EXPECT_EQ(grid->columnWidth(0), 70);
    EXPECT_EQ(grid->columnWidth(1), 110);
    EXPECT_EQ(column(0), (QStringList{"ripe", "green", "dry"}));
    vxtest::SaveGrab(grid.get(), "layout_loaded");

    // Renewed from the same layout: the columns come back empty in the rows that stay.
    cols.LoadFromStrings(layout, loRenew);
    QApplication::processEvents();
    EXPECT_EQ(grid->Model().columnCount(), 2);
    EXPECT_EQ(column(0), (QStringList{"", "", ""}));
    EXPECT_EQ(grid->columnWidth(0), 70);
}

TEST_F(StringGridWindow, TheCurrentCellGoesWithADraggedColumn)
{
    int changes = 0;
    grid->OnActiveColChanged = [&](TMyStringGrid *, TKGridColumn *, TKGridColumn *) { ++changes; };
    TKGridColumn *name = grid->Columns().ColumnByName("Name");
    TKGridColumn *count = grid->Columns().ColumnByName("Count");
    grid->SetRow(1);
    grid->SetCol(0);
    // Setting the row and column above may already have reported a change, so counting starts
    // afresh.
    changes = 0;
    header()->moveSection(0, 2);  // the current column dragged to the end
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->ActiveColumn(), name);
    // After the drag the order is Count, Note, Name, so position 0 now means Count.
    grid->SetCol(0);
    EXPECT_EQ(grid->ActiveColumn(), count);
    changes = 0;
    header()->moveSection(1, 0);  // another column dragged before it
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->ActiveColumn(), count);
    // Count moved from position 0 to 1 but is still the active column. The callback tells of a
    // different column, not of a new position, so it stays silent.
    EXPECT_EQ(changes, 0);
}

TEST_F(StringGridWindow, RowsAreSortedUnderTheHourglass)
{
    QList<Qt::CursorShape> shapes;
    grid->Model().OnCompareRows = [&](const std::vector<TKGridColumn *> &, int, int, int &) {
        // The arrow stands for having no override cursor, so one comparison made without the
        // hourglass is enough to make the counts below differ.
        shapes << (QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor);
    };
    grid->Model().VisibleColumn(2)->SetSortOrder(TColumnSorting::csAsc);  // set in code
    clickHeader(0);
    ASSERT_FALSE(shapes.isEmpty());
    EXPECT_EQ(shapes.count(Qt::WaitCursor), shapes.size());
    // Override cursors form a stack, so the sort must take off each one it sets or the hourglass
    // would stay on after it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
