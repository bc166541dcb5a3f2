// The string grid's data without a display: cell values and types, comma text, options, rows and
// row data, column placement, sorting, header-click sort orders and the binary search.
#include "client/foundation/ucStringGridModel.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// A grid with the given columns (names = captions) and rows of texts.
struct Grid {
    TStringGridModel m;
    // The columns must exist before the rows are filled. A row with fewer texts than columns
    // leaves the other cells empty; one with more would raise a wrong column index.
    explicit Grid(const QStringList &names, const std::vector<QStringList> &rows = {})
    {
        for (const QString &n : names) {
            TKGridColumn *c = m.Columns().Add();
            c->SetName(n);
            c->SetCaption(n);
        }
        for (const QStringList &r : rows) {
            m.AddRow();
            for (int col = 0; col < r.size(); ++col)
                m.SetCell(col, m.RowCount() - 1, r[col]);
        }
    }
    QStringList column(int col) const
    {
        QStringList out;
        for (int r = 0; r < m.RowCount(); ++r)
            out << m.GetCell(col, r);
        return out;
    }
};

// Runs the call and returns the message of the EVxError it raised, or an empty string if it raised
// nothing. Exceptions of other types pass through and fail the test.
template <class F> QString errorOf(F &&f)
{
    try {
        f();
    } catch (const vx::EVxError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(StringGridModel, RowsAppearAndDisappearWithTheirRowData)
{
    Grid g({"A"});
    EXPECT_EQ(g.m.RowCount(), 0);
    g.m.AddRow();
    EXPECT_EQ(g.m.RowCount(), 1);
    EXPECT_EQ(g.m.rowCount(), 1);

    // Moving row 0 to 2 of four leaves the row and its data at 2.
    Grid four({"A"}, {{"r0"}, {"r1"}, {"r2"}, {"r3"}});
    // Only the addresses are used, as marks that identify the rows; the numbers themselves are not
    // read.
    int data[4];
    for (int i = 0; i < 4; ++i)
        four.m.SetRowData(i, &data[i]);
    // The second argument is the row's final position: r1 and r2 move up by one, and r0 lands at 2
    // together with its data pointer.
    four.m.MoveRow(0, 2);
    EXPECT_EQ(four.column(0), (QStringList{"r1", "r2", "r0", "r3"}));
    EXPECT_EQ(four.m.GetRowData(2), &data[0]);
    EXPECT_EQ(four.m.IndexOfRowData(&data[0]), 2);
    four.m.ExchangeRows(0, 3);
    EXPECT_EQ(four.column(0), (QStringList{"r3", "r2", "r0", "r1"}));
    EXPECT_EQ(four.m.GetRowData(0), &data[3]);
    four.m.InsertRow(1);
    EXPECT_EQ(four.column(0), (QStringList{"r3", "", "r2", "r0", "r1"}));
    // An inserted row starts without row data; the pointers of the rows below move down with their
    // rows.
    EXPECT_EQ(four.m.GetRowData(1), nullptr);

    // A hidden column keeps its cells in step with the rows.
    TKGridColumn *hidden = four.m.Columns().Add();
    // A hidden column has no place in the visible order, so its cells are reached through the
    // column object and not through GetCell.
    hidden->SetVisible(false);
    four.m.AddRow();
    EXPECT_EQ(four.m.columnCount(), 1);
    hidden->SetValue(5, "h");
    // Both bounds are included: of the six rows, 0 to 4 go, and the hidden column's value from row
    // 5 must now be found in row 0.
    four.m.DeleteRows(0, 4);
    EXPECT_EQ(hidden->GetValue(0), "h");

    four.m.DeleteRows(0, four.m.RowCount() - 1);
    EXPECT_EQ(four.m.RowCount(), 0);
    // The row that carried this pointer was among the deleted ones, so the search finds nothing
    // and answers -1.
    EXPECT_EQ(four.m.IndexOfRowData(&data[0]), -1);
    four.m.SetRowCount(3);
    four.m.ClearAll();
    EXPECT_EQ(four.m.RowCount(), 0);
}

TEST(StringGridModel, WholeNumberCellsStoreTheLeadingNumber)
{
    // A text that is a number as a whole keeps its minus sign, as "-7" does. Otherwise the leading
    // digits are taken: "12ab" gives 12, while "-12ab" starts with no digit and gives 0. Leading
    // zeros go, and the last case has more digits than a 64-bit integer can hold, yet none is
    // lost.
    const struct {
        QString in, stored;
    } cases[] = {
        {"12ab", "12"}, {"ab", "0"},     {"", "0"},     {" 42 ", "42"},   {"-7", "-7"},
        {"+5", "5"},    {"007x", "7"},   {"-12ab", "0"}, {"000", "0"},  {"98765432109876543210z", "98765432109876543210"},
    };
    Grid g({"N"}, {{""}});
    g.m.SetCellType(0, 0, TValueType::vtInteger);
    for (const auto &c : cases) {
        g.m.SetCell(0, 0, c.in);
        EXPECT_EQ(g.m.GetCell(0, 0), c.stored) << c.in.toStdString();
    }
    // Switching a text cell to whole numbers converts its value (not the quoted comma text).
    g.m.AddRow();
    // The stored form of this text is quoted because of the space. Converting that form would meet
    // the quote first and give 0 instead of 31.
    g.m.SetCell(0, 1, "31 days");
    g.m.SetCellType(0, 1, TValueType::vtInteger);
    EXPECT_EQ(g.m.GetCell(0, 1), "31");
}

TEST(StringGridModel, TextCellsKeepMultiLineValuesInCommaText)
{
    // A value with a line break is stored as one comma text item per line and marked voList. On
    // reading, the items are joined with CR LF, so a lone LF or CR comes back as CR LF. A space
    // alone causes quoting but no list, and a break at the end is kept as an empty last item.
    const struct {
        QString value, stored, readBack;
        bool list;
    } cases[] = {
        {"plain", "plain", "plain", false},
        {"a b", "\"a b\"", "a b", false},
        {"two\r\nlines", "two,lines", "two\r\nlines", true},
        {"lf\nonly", "lf,only", "lf\r\nonly", true},
        {"cr\ronly", "cr,only", "cr\r\nonly", true},
        {"say \"hi\"\r\nx,y", "\"say \"\"hi\"\"\",\"x,y\"", "say \"hi\"\r\nx,y", true},
        {"ends\r\n", "ends,", "ends\r\n", true},
        {"a\r\n\r\nb", "a,,b", "a\r\n\r\nb", true},
        {" lead", "\" lead\"", " lead", false},
        {"", "", "", false},
    };
    for (const auto &c : cases) {
        Grid g({"T"}, {{""}});
        g.m.SetCell(0, 0, c.value);
        const QModelIndex idx = g.m.index(0, 0);
        // StoredTextRole gives the comma text as it is held, while GetCell gives the value decoded
        // from it.
        EXPECT_EQ(g.m.data(idx, TStringGridModel::StoredTextRole).toString(), c.stored) << c.value.toStdString();
        EXPECT_EQ(g.m.GetCell(0, 0), c.readBack) << c.value.toStdString();
        EXPECT_EQ(bool(g.m.GetCellOptions(0, 0) & voList), c.list) << c.value.toStdString();
        // A list cell shows its comma text; others their value.
        EXPECT_EQ(g.m.data(idx, Qt::DisplayRole).toString(), c.list ? c.stored : c.readBack);
    }
}

TEST(StringGridModel, OptionsFollowTheCellTypeAndDecideEditing)
{
    Grid g({"T"}, {{"one\r\ntwo"}, {"5"}, {"x"}});
    // Setting the options replaces them, but voList follows from the value: this cell has two
    // lines, so the flag comes back beside voReadOnly.
    g.m.SetCellOptions(0, 0, voReadOnly);  // several lines: voList stays
    EXPECT_EQ(g.m.GetCellOptions(0, 0), unsigned(voList | voReadOnly));
    g.m.SetCellType(0, 1, TValueType::vtInteger);
    // A whole number cell takes neither a list nor a button, so of the three flags only voReadOnly
    // remains.
    g.m.SetCellOptions(0, 1, voList | voButton | voReadOnly);
    EXPECT_EQ(g.m.GetCellOptions(0, 1), unsigned(voReadOnly));
    // The bits of 0xF0 are not kept; reading the options back gives voButton alone.
    g.m.SetCellOptions(0, 2, voButton | 0xF0);
    EXPECT_EQ(g.m.GetCellOptions(0, 2), unsigned(voButton));
    EXPECT_TRUE(g.m.IsButtonCell(0, 2));
    EXPECT_FALSE(g.m.CanEdit(0, 2));
    EXPECT_FALSE(g.m.CanEdit(0, 0));
    // Read-only takes precedence over the button: with both flags set the cell no longer counts as
    // a button cell.
    g.m.SetCellOptions(0, 2, voButton | voReadOnly);
    EXPECT_FALSE(g.m.IsButtonCell(0, 2));
    g.m.SetCellOptions(0, 2, 0);
    // Qt's index() takes the row first, while the grid's own methods take the column first; this
    // is the same cell as (0, 2) above.
    EXPECT_TRUE(g.m.flags(g.m.index(2, 0)) & Qt::ItemIsEditable);
    // A read-only column makes its cells uneditable even when the cell's own options are 0.
    g.m.VisibleColumn(0)->SetReadOnly(true);
    EXPECT_FALSE(g.m.flags(g.m.index(2, 0)) & Qt::ItemIsEditable);
}

TEST(StringGridModel, WrongIndexesAndDuplicateNamesRaise)
{
    Grid g({"A", "B"}, {{"1", "2"}});
    // The calls are stored as functions so that each runs inside errorOf. The name case leaves an
    // extra column behind in g; its name "a" is refused because names are compared without regard
    // to case and "A" exists.
    const struct {
        const char *what;
        std::function<void()> call;
        QString message;
    } cases[] = {
        {"column -1", [&] { g.m.GetCell(-1, 0); }, "Wrong column index"},
        {"column 2", [&] { g.m.SetCell(2, 0, "x"); }, "Wrong column index"},
        {"row 1", [&] { g.m.GetCell(0, 1); }, "Wrong row index"},
        {"row data", [&] { g.m.SetRowData(-1, nullptr); }, "Wrong row index"},
        {"options", [&] { g.m.SetCellOptions(0, 5, 0); }, "Wrong row index"},
        {"grid index", [&] { g.m.VisibleColumn(0)->SetGridIndex(-1); }, "Wrong column index"},
        {"name", [&] { g.m.Columns().Add()->SetName("a"); }, "Column name \"a\" already exists"},
        {"insert", [&] { g.m.InsertRow(3); }, "Wrong row index"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(c.call), c.message) << c.what;
    // Asking an empty grid, or one without columns, for options and type answers plainly.
    Grid empty({"A"});
    // A grid without rows answers with no options and the string type, whereas the same question
    // about a wrong row in a filled grid raises, as the options case above shows.
    EXPECT_EQ(empty.m.GetCellOptions(3, 3), 0u);
    EXPECT_EQ(empty.m.GetCellType(0, 0), TValueType::vtString);
    EXPECT_EQ(g.m.Columns().ColumnByName("B"), g.m.VisibleColumn(1));
    EXPECT_EQ(g.m.Columns().ColumnByName("none"), nullptr);
}

TEST(StringGridModel, ColumnsArePlacedByGridIndexAndFixedColumnsStayBelowTheCount)
{
    Grid g({"A", "B", "C"}, {{"a", "b", "c"}});
    // Reads the captions in visible order, so hidden columns are left out.
    auto captions = [&] {
        QStringList out;
        for (int i = 0; i < g.m.columnCount(); ++i)
            out << g.m.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    };
    g.m.MoveColumn(0, 2);
    EXPECT_EQ(captions(), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(g.m.GetCell(2, 0), "a");
    EXPECT_EQ(g.m.Columns().ColumnByName("A")->GridIndex(), 2);
    // C takes index 0 and B moves up to 1; A keeps 2.
    g.m.Columns().ColumnByName("C")->SetGridIndex(0);
    EXPECT_EQ(captions(), (QStringList{"C", "B", "A"}));

    // Hidden and shown again: back at its grid index.
    g.m.Columns().ColumnByName("B")->SetVisible(false);
    EXPECT_EQ(captions(), (QStringList{"C", "A"}));
    // Shown again: placed by the grid index it kept, after the others were renumbered.
    g.m.Columns().ColumnByName("B")->SetVisible(true);
    // Hiding B renumbered A to 1, the index B had kept. On the tie A goes first, because it comes
    // first in the collection.
    EXPECT_EQ(captions(), (QStringList{"C", "A", "B"}));

    // At least one visible column stays unfixed: a count of 5 takes effect as 2 with three
    // columns, and as 1 once two are left.
    g.m.SetFixedCols(5);
    EXPECT_EQ(g.m.EffectiveFixedCols(), 2);
    EXPECT_TRUE(g.m.IsFixedColumn(g.m.Columns().ColumnByName("A")));
    EXPECT_FALSE(g.m.IsFixedColumn(g.m.Columns().ColumnByName("B")));
    // Delete counts in the collection's order, where A is first, although A is now in the middle
    // of the display.
    g.m.Columns().Delete(0);
    EXPECT_EQ(captions(), (QStringList{"C", "B"}));
    EXPECT_EQ(g.m.EffectiveFixedCols(), 1);
    // A layout being loaded stores grid indexes and places the columns once at its end.
    g.m.BeginUpdate();
    // Between BeginUpdate and EndUpdate the new indexes are stored without moving anything; the
    // captions change order only at EndUpdate.
    g.m.Columns().ColumnByName("B")->SetGridIndex(0);
    g.m.Columns().ColumnByName("C")->SetGridIndex(1);
    EXPECT_EQ(captions(), (QStringList{"C", "B"}));
    g.m.EndUpdate();
    EXPECT_EQ(captions(), (QStringList{"B", "C"}));

    // Columns follow the grid's fonts until given their own.
    const TGridFont big{QFont("Arial", 14), Qt::red};
    // Giving a column its own font ends its link to the grid's font, so the later SetFont on the
    // grid passes it by.
    g.m.Columns().ColumnByName("B")->SetFont({QFont("Courier", 9), Qt::blue});
    g.m.SetFont(big);
    g.m.SetHeaderFont(big);
    EXPECT_EQ(g.m.Columns().ColumnByName("C")->Font(), big);
    EXPECT_EQ(g.m.Columns().ColumnByName("C")->HeaderFont(), big);
    EXPECT_FALSE(g.m.Columns().ColumnByName("B")->ParentFont());
    EXPECT_EQ(g.m.Columns().ColumnByName("B")->Font().Color, QColor(Qt::blue));
    EXPECT_EQ(g.m.Columns().Add()->Font(), big);
    // Turning the link on again drops the column's own font at once in favour of the grid's.
    g.m.Columns().ColumnByName("B")->SetParentFont(true);
    EXPECT_EQ(g.m.Columns().ColumnByName("B")->Font(), big);
}

TEST(StringGridModel, SortingComparesTextIgnoringAsciiCase)
{
    Grid g({"K", "L"}, {{"10", "r0"}, {"9", "r1"}, {"b", "r2"}, {"A", "r3"}});
    int data[4];
    for (int i = 0; i < 4; ++i)
        g.m.SetRowData(i, &data[i]);
    g.m.VisibleColumn(0)->SetSortOrder(TColumnSorting::csAsc);  // AutoSort: sorts at once
    // Numbers are compared as text here: "10" comes before "9" because "1" is less than "9".
    EXPECT_EQ(g.column(0), (QStringList{"10", "9", "A", "b"}));
    EXPECT_EQ(g.column(1), (QStringList{"r0", "r1", "r3", "r2"}));
    // Sorting moves whole rows, so the pointer of the original row 3 is now found beside "A" in
    // row 2.
    EXPECT_EQ(g.m.GetRowData(2), &data[3]);
    g.m.VisibleColumn(0)->SetSortOrder(TColumnSorting::csDsc);
    EXPECT_EQ(g.column(0), (QStringList{"b", "A", "9", "10"}));

    // Ties go to the next sorted column; the compare handler has the last word.
    Grid t({"K", "L"}, {{"x", "2"}, {"X", "3"}, {"a", "9"}, {"x", "1"}});
    t.m.SetAutoSort(false);
    t.m.VisibleColumn(0)->SetSortOrder(TColumnSorting::csAsc);
    t.m.VisibleColumn(1)->SetSortOrder(TColumnSorting::csDsc);
    EXPECT_EQ(t.column(0), (QStringList{"x", "X", "a", "x"}));  // AutoSort off: nothing moved
    t.m.Sort();
    // "a" comes first by K. The three rows with x or X are equal when case is ignored, so L
    // decides between them in descending order: 3, 2, 1.
    EXPECT_EQ(t.column(1), (QStringList{"9", "3", "2", "1"}));
    // The handler receives the sorted columns and two row indexes valid for GetCell, and what it
    // leaves in result decides the order. Negating the comparison of L gives the same sequence as
    // before.
    t.m.OnCompareRows = [&](const std::vector<TKGridColumn *> &cols, int a, int b, int &result) {
        EXPECT_EQ(cols.size(), 2u);
        result = -CompareGridText(t.m.GetCell(1, a), t.m.GetCell(1, b));
    };
    t.m.Sort();
    EXPECT_EQ(t.column(1), (QStringList{"9", "3", "2", "1"}));
    // Without the negation the rows are ordered by L ascending, although K is still marked as
    // sorted first.
    t.m.OnCompareRows = [&](const std::vector<TKGridColumn *> &, int a, int b, int &result) {
        result = CompareGridText(t.m.GetCell(1, a), t.m.GetCell(1, b));
    };
    t.m.Sort();
    EXPECT_EQ(t.column(1), (QStringList{"1", "2", "3", "9"}));
}

TEST(StringGridModel, HeaderClicksSortAscendingThenDescendingAndClearOtherMarkers)
{
    Grid g({"A", "B"}, {{"2", "x"}, {"1", "z"}, {"3", "y"}});
    g.m.ToggleSortOrder(1);
    EXPECT_EQ(g.m.VisibleColumn(1)->SortOrder(), TColumnSorting::csAsc);
    EXPECT_EQ(g.column(1), (QStringList{"x", "y", "z"}));
    // Toggling another column takes the marker from column 1 and starts that column at ascending;
    // a second toggle turns it to descending.
    g.m.ToggleSortOrder(0);
    EXPECT_EQ(g.m.VisibleColumn(1)->SortOrder(), TColumnSorting::csNone);
    EXPECT_EQ(g.column(0), (QStringList{"1", "2", "3"}));
    g.m.ToggleSortOrder(0);
    EXPECT_EQ(g.m.VisibleColumn(0)->SortOrder(), TColumnSorting::csDsc);
    EXPECT_EQ(g.column(0), (QStringList{"3", "2", "1"}));
    // With AutoSort off, a header click leaves the column's sort marker unchanged.
    g.m.SetAutoSort(false);
    g.m.ToggleSortOrder(1);
    EXPECT_EQ(g.m.VisibleColumn(1)->SortOrder(), TColumnSorting::csNone);
}

TEST(StringGridModel, BinarySearchFindsTheFirstMatchingRowOfTheSortedKey)
{
    // Keys are the sorted columns' values joined: "Ab1", "ab2", "b3", "bc4", "c5", "d6", "d7".
    Grid asc({"K", "N"}, {{"d", "7"}, {"Ab", "1"}, {"bc", "4"}, {"c", "5"}, {"ab", "2"}, {"b", "3"}, {"d", "6"}});
    asc.m.VisibleColumn(0)->SetSortOrder(TColumnSorting::csAsc);
    asc.m.VisibleColumn(1)->SetSortOrder(TColumnSorting::csAsc);
    // The expected row numbers below rest on this order, so the test stops if the sort gives
    // another.
    ASSERT_EQ(asc.column(1), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    Grid dsc({"K"}, {{"a"}, {"b"}, {"bb"}, {"c"}, {"d"}});
    dsc.m.VisibleColumn(0)->SetSortOrder(TColumnSorting::csDsc);
    ASSERT_EQ(dsc.column(0), (QStringList{"d", "c", "bb", "b", "a"}));
    Grid none({"K"}, {{"a"}});

    // The text is matched against the joined key, so "d7" spans both columns. Without soExactly a
    // prefix is enough, and the empty text matches the first row. With soCaseSensitive, "ab"
    // passes over "Ab1" and finds "ab2" in row 1. The current row counts only with soFromCurrent;
    // the other cases pass -1.
    const struct {
        TStringGridModel *m;
        QString text;
        TKGridSearchOptions options;
        int current, found;
    } cases[] = {
        {&asc.m, "ab", 0, -1, 0},                   // prefix, case ignored: the first of two
        {&asc.m, "ab2", soExactly, -1, 1},
        {&asc.m, "AB2", soExactly, -1, 1},
        {&asc.m, "AB2", soExactly | soCaseSensitive, -1, -1},
        {&asc.m, "ab", soCaseSensitive, -1, 1},
        {&asc.m, "b", 0, -1, 2},
        {&asc.m, "bc", 0, -1, 3},
        {&asc.m, "d", 0, -1, 5},
        {&asc.m, "d7", soExactly, -1, 6},
        {&asc.m, "e", 0, -1, -1},
        {&asc.m, "", 0, -1, 0},
        {&asc.m, "d", soFromCurrent, 6, 6},         // from the current row down
        {&asc.m, "ab", soFromCurrent, 2, -1},
        {&dsc.m, "b", 0, -1, 3},                    // descending: the later of "bb" and "b" first
        {&dsc.m, "b", soExactly, -1, 3},
        {&dsc.m, "d", 0, -1, 0},
        {&dsc.m, "a", 0, -1, 4},
        {&dsc.m, "a", soFromCurrent, 3, -1},        // descending: row 0 to the current row
        {&dsc.m, "c", soFromCurrent, 3, 1},
        {&none.m, "a", 0, -1, -1},                  // no sorted column
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.m->BinarySearch(c.text, c.options, c.current), c.found)
            << c.text.toStdString() << " options " << c.options;
}

namespace {

// Three columns: the second hidden, the third coloured, sorted descending and moved to the front.
struct ThreeColumns : Grid {
    // The columns are looked up by name, which stays the same when the caption changes. Status is
    // hidden before Name moves to the front, so it keeps grid index 1, the same index that Code
    // ends up with.
    ThreeColumns() : Grid({"Code", "Status", "Name"}, {{"b", "s1", "x"}, {"a", "s2", "y"}})
    {
        TKGridColumns &cols = m.Columns();
        cols.ColumnByName("Code")->SetCaption("Job code");
        cols.ColumnByName("Code")->SetWidth(80);
        cols.ColumnByName("Code")->SetSortOrder(TColumnSorting::csAsc);
        cols.ColumnByName("Status")->SetWidth(40);
        cols.ColumnByName("Status")->SetVisible(false);
        cols.ColumnByName("Name")->SetCaption("Template name");
        cols.ColumnByName("Name")->SetColor(QColor(0, 0xFF, 0));
        cols.ColumnByName("Name")->SetWidth(150);
        cols.ColumnByName("Name")->SetSortOrder(TColumnSorting::csDsc);
        cols.ColumnByName("Name")->SetGridIndex(0);
    }
};

QStringList textOf(TStringGridModel &m)
{
    QStringList text;
    m.Columns().SaveToStrings(text);
    return text;
}

// Lists the visible columns in display order, while namesOf lists the whole collection in its own
// order, hidden columns included.
QStringList captionsOf(const TStringGridModel &m)
{
    QStringList out;
    for (int i = 0; i < m.columnCount(); ++i)
        out << m.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

QStringList namesOf(TStringGridModel &m)
{
    QStringList out;
    for (int i = 0; i < m.Columns().Count(); ++i)
        out << m.Columns().GetColumn(i)->Name();
    return out;
}

// Settings are looked up under XDG_CONFIG_HOME, so pointing it at a temporary folder keeps the
// tests away from the user's own settings. The folder must be declared first, because the variable
// is set from its path.
struct StringGridColumnLayouts : testing::Test {
    vxtest::TempDir home;
    vxtest::ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
};

} // namespace

TEST_F(StringGridColumnLayouts, ThreeColumnsSavedToTextComeBackIntoAnEmptyCollection)
{
    ThreeColumns three;
    const QStringList text = textOf(three.m);
    // The name list ends with an empty line, and a section for each column follows. SortOrder is 0
    // for none, 1 for ascending and 2 for descending. A column without a colour is written as
    // 536870911, and loading that number gives an invalid colour again.
    EXPECT_EQ(text, QStringList({"[Columns]", "Code", "Status", "Name", "",
                                 "[Column:Code]", "Index=1", "Caption=Job code", "Color=536870911", "SortOrder=1", "Visible=1", "Width=80", "",
                                 "[Column:Status]", "Index=1", "Caption=Status", "Color=536870911", "SortOrder=0", "Visible=0", "Width=40", "",
                                 "[Column:Name]", "Index=0", "Caption=Template name", "Color=65280", "SortOrder=2", "Visible=1", "Width=150", ""}));

    Grid loaded({});
    loaded.m.Columns().LoadFromStrings(text, loRenew);
    EXPECT_EQ(namesOf(loaded.m), (QStringList{"Code", "Status", "Name"}));
    EXPECT_EQ(captionsOf(loaded.m), (QStringList{"Template name", "Job code"}));
    const TKGridColumn *name = loaded.m.Columns().ColumnByName("Name");
    EXPECT_EQ(name->Color(), QColor(0, 0xFF, 0));
    EXPECT_EQ(name->SortOrder(), TColumnSorting::csDsc);
    EXPECT_EQ(name->Width(), 150);
    EXPECT_FALSE(loaded.m.Columns().ColumnByName("Status")->Visible());
    EXPECT_FALSE(loaded.m.Columns().ColumnByName("Code")->Color().isValid());
    EXPECT_EQ(textOf(loaded.m), text);

    // Renewing a collection with rows: its columns go, the layout's come without cells.
    ThreeColumns again;
    again.m.Columns().LoadFromStrings(text, loRenew);
    EXPECT_EQ(textOf(again.m), text);
    // The rows themselves remain after renewing: row 1 can still be read, but its cell in the new
    // column is empty.
    EXPECT_EQ(again.m.GetCell(0, 1), "");
}

TEST_F(StringGridColumnLayouts, UpdateChangesOnlyTheColumnsThereAndSortsAtOnce)
{
    ThreeColumns three;
    QStringList text = textOf(three.m);
    Grid g({"code", "Extra"}, {{"b", "1"}, {"c", "2"}, {"a", "3"}});
    // "code" is matched to the layout's "Code" without regard to case and takes over that
    // spelling. Status and Name are not in the grid, and loUpdate does not create them.
    g.m.Columns().LoadFromStrings(text, loUpdate);
    EXPECT_EQ(namesOf(g.m), (QStringList{"Code", "Extra"}));
    // Both at grid index 1: the one first in the collection goes first.
    EXPECT_EQ(captionsOf(g.m), (QStringList{"Job code", "Extra"}));
    EXPECT_EQ(g.m.Columns().ColumnByName("Code")->Width(), 80);
    EXPECT_EQ(g.column(0), (QStringList{"a", "b", "c"}));  // sorted ascending by the code
    EXPECT_EQ(g.column(1), (QStringList{"3", "1", "2"}));

    // Adding: the missing columns come, in the layout's places.
    g.m.Columns().LoadFromStrings(text, loAddUpdate);
    EXPECT_EQ(namesOf(g.m), (QStringList{"Code", "Extra", "Status", "Name"}));
    EXPECT_EQ(captionsOf(g.m), (QStringList{"Template name", "Job code", "Extra"}));
    // Name now stands in front, so visible column 1 is Code; its cells are still in the sorted
    // order a, b, c.
    EXPECT_EQ(g.m.GetCell(1, 2), "c");

    // A number that is not one ends the loading; what was read stays and the columns are placed.
    text.replaceInStrings("Width=80", "Width=wide");
    text.replaceInStrings("Caption=Job code", "Caption=Code of the job");
    EXPECT_THROW(g.m.Columns().LoadFromStrings(text, loUpdate), vx::EConvertError);
    EXPECT_EQ(captionsOf(g.m), (QStringList{"Template name", "Code of the job", "Extra"}));
    // Hiding a column takes effect at once, which shows that the failed loading did not leave the
    // model in its update state.
    g.m.Columns().ColumnByName("Extra")->SetVisible(false);
    EXPECT_EQ(g.m.columnCount(), 2);
}

TEST_F(StringGridColumnLayouts, TextWithoutAColumnListChangesNothingButRenewStillEmpties)
{
    // The columns to load are taken from the [Columns] list, so a section without that list is not
    // applied. loRenew removes the existing columns all the same.
    const QStringList noList{"[Column:Code]", "Index=0", "Caption=X", "Width=10", ""};
    ThreeColumns three;
    const QStringList before = textOf(three.m);
    three.m.Columns().LoadFromStrings(noList, loAddUpdate);
    EXPECT_EQ(textOf(three.m), before);
    three.m.Columns().LoadFromStrings(noList, loRenew);
    EXPECT_EQ(three.m.Columns().Count(), 0);
    EXPECT_EQ(three.m.columnCount(), 0);
}

TEST_F(StringGridColumnLayouts, SavingToTheSettingsReplacesTheKeysColumns)
{
    ThreeColumns three;
    three.m.Columns().SaveToRegistry("Software\\Verantix\\Schedule\\");
    // The second column of the collection is Status, the hidden one. Its section from the first
    // save must be gone after the second.
    three.m.Columns().Delete(1);
    // The key is written with and without a final backslash, and read below in lower case; all
    // three spellings mean the same key.
    three.m.Columns().SaveToRegistry("Software\\Verantix\\Schedule");

    Grid loaded({});
    loaded.m.Columns().LoadFromRegistry("software\\verantix\\schedule", loRenew);
    EXPECT_EQ(namesOf(loaded.m), (QStringList{"Code", "Name"}));
    EXPECT_EQ(textOf(loaded.m), textOf(three.m));
    // A key that is not there changes nothing.
    loaded.m.Columns().LoadFromRegistry("Software\\Verantix\\Other", loUpdate);
    EXPECT_EQ(textOf(loaded.m), textOf(three.m));
}
