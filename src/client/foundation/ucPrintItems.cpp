/*
 * Turns texts, line lists and grids into items on the engine's list and writes each item as plain
 * text, CSV, HTML or RTF. The builders at the end create an item, load it and append it to Items;
 * the output methods then send it out line by line through LineToStream. A grid is read while it
 * is loaded, so output works from the stored cells and later changes to the grid have no effect on
 * it. Loading also sets the column widths that the RTF form uses, while the text form measures its
 * own.
 */
#include "ucPrintItems.h"

#include "ucRtfText.h"

#include <QCoreApplication>

namespace vx::client {

namespace {

// Fills the first "%s" of an item's format string.
QString Fill(const char *format, const QString &value)
{
    QString text = QString::fromLatin1(format);
    // Only the first mark is replaced and the inserted value is not scanned again, so a text that
    // itself contains %s keeps it. A format without the mark comes back as it is.
    const int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, value);
    return text;
}

// Restores the grid's state however a snapshot walk ends.
class GridWalk {
public:
    explicit GridWalk(TPrintGridSource &grid, bool keepPosition) : grid_(grid), keep_(keepPosition), row_(grid.CurrentRow())
    {
        grid_.DisableControls();
    }
    // The row goes back while the controls are still disabled, so attached views do not follow
    // that last move either. Without keep_ the grid stays where the walk left it.
    ~GridWalk()
    {
        if (keep_)
            grid_.SetCurrentRow(row_);
        grid_.EnableControls();
    }

private:
    TPrintGridSource &grid_;
    bool keep_;
    int row_;
};

// A field's text for a snapshot: rich text becomes its plain text on one line.
QString CellText(const TPrintGridSource &grid, int row, const TPrintGridColumn &column)
{
    QString text = grid.FieldText(row, column.FieldName);
    if (column.IsBlob) {
        text = RtfToPlainText(text);
        // Text stored on this system may end its lines with LF or CR alone.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        // The CR LF pairs are gone by now; replacing the single characters first would turn each
        // pair into two spaces.
        text.replace(u'\n', u' ');
        text.replace(u'\r', u' ');
    }
    return text;
}

// The title takes the alignment of its cells. The widths stay 0 here because Load and LoadBlock
// fill them from different measures.
TColData ColumnData(const TPrintGridColumn &column)
{
    TColData data;
    data.FTitle = column.Title;
    data.FTitleAlignment = column.Alignment;
    data.FAlignment = column.Alignment;
    return data;
}

} // namespace

// --- justification -----------------------------------------------------------------------------

QString JustifyLeft(const QString &text, int width)
{
    // The result is exactly width characters long, which keeps text columns in line: with width 5,
    // "abcdefg" becomes "abcde" and "ab" gets three spaces behind it.
    if (text.size() > width)
        return text.left(width);
    return text + QString(width - text.size(), u' ');
}

// A text that is too long loses its end, not its beginning, because it is cut by JustifyLeft.
QString JustifyRight(const QString &text, int width)
{
    if (text.size() <= width)
        return JustifyLeft(QString(width - text.size(), u' ') + text, width);
    return JustifyLeft(text, width);
}

QString JustifyCenter(const QString &text, int width)
{
    // An odd spare space goes to the right: "abc" in 8 gets (8 - 3) / 2 = 2 spaces in front, and
    // JustifyLeft adds the other 3 behind.
    if (text.size() <= width)
        return JustifyLeft(QString((width - text.size()) / 2, u' ') + text, width);
    return JustifyLeft(text, width);
}

QString JustifyText(const QString &text, int width, int alignment)
{
    switch (alignment) {
    case 0: return JustifyLeft(text, width);
    case 1: return JustifyRight(text, width);
    default: return JustifyCenter(text, width);
    }
}

QString CommasToSpaces(const QString &text)
{
    QString out = text;
    out.replace(u',', u' ');
    return out;
}

// A column without a field has no cell text to look up, and one with a width of 1 or less counts
// as hidden even if Visible is set. Both grid loaders rely on this test.
bool IsPrintableColumn(const TPrintGridColumn &column)
{
    return !column.FieldName.isEmpty() && column.Visible && column.Width > 1;
}

// --- text items --------------------------------------------------------------------------------

TPrintTextItem::TPrintTextItem(TPrintEngine *PrintReport, TPrintItemType kind) : TPrintItem(PrintReport), FKind(kind) {}

void TPrintTextItem::OutputToText()
{
    LineToStream(QString());
    LineToStream(FText);
}

void TPrintTextItem::OutputToCSV()
{
    LineToStream(QString());
    LineToStream(CsvField(CommasToSpaces(FText)));
}

void TPrintTextItem::OutputToHTML()
{
    LineToStream(QStringLiteral("<P>"));
    LineToStream(HtmlText(FText));
    LineToStream(QStringLiteral("</P>"));
}

// An empty text leaves no trace in the RTF, while the text, CSV and HTML forms still write their
// surrounding lines for it.
void TPrintTextItem::OutputToRtf()
{
    if (FText.isEmpty())
        return;
    LineToStream(Fill(RtfStyleFormat(), RtfFormat(FKind)));
    LineToStream(Fill(RtfTextFormat(), FText));
}

// In these formats \pard and \plain drop the paragraph and character formatting left by the item
// before, so each style starts afresh. Only this level is centred, by \qc, and it closes with two
// paragraph marks instead of one.
const char *TPrintHeading1::RtfStyleFormat() const { return "\\pard\\qc\\plain\\%s "; }
const char *TPrintHeading1::RtfTextFormat() const { return "%s\\par\\par"; }
const char *TPrintHeading2::RtfStyleFormat() const { return "\\pard\\plain\\%s\\par "; }
const char *TPrintHeading2::RtfTextFormat() const { return "%s\\par"; }
const char *TPrintHeading3::RtfStyleFormat() const { return "\\pard\\plain\\%s\\par "; }
const char *TPrintHeading3::RtfTextFormat() const { return "%s\\par"; }
const char *TPrintText::RtfStyleFormat() const { return "\\pard\\plain\\%s "; }
const char *TPrintText::RtfTextFormat() const { return "%s\\par"; }
// Wrapped text has no RTF output of its own: the inherited OutputToRtf writes it whole and leaves
// the line breaking to the reader, so Pieces plays no part there.
const char *TPrintWrappedText::RtfStyleFormat() const { return "\\pard\\plain\\%s\\par "; }
const char *TPrintWrappedText::RtfTextFormat() const { return "%s\\par"; }

QStringList TPrintWrappedText::Pieces(const QString &text)
{
    // Positions are 1-based as in the rule: a piece ends before the last space among positions
    // p + 61 to p + 80, is cut at 60 characters when that stretch has no space, and is the rest
    // of the text near its end.
    QStringList pieces;
    const int n = text.size();
    int p = 1;
    while (p <= n) {
        // e is one past the end of the piece. With 100 characters and p = 1 it starts at 81: if
        // the last space up to there is at 75, the piece is characters 1 to 74 and the next p is
        // 76; with no space from 62 to 81 the piece is characters 1 to 60 and the next p is 61.
        int e = p + 80;
        bool dropSpace = false;
        if (e < n) {
            int k = e;
            while (k >= p + 61 && text[k - 1] != u' ')
                --k;
            if (k >= p + 61) {
                e = k;
                dropSpace = true;
            } else {
                e = p + 60;
            }
        }
        pieces << text.mid(p - 1, e - p);
        // The space at the break belongs to neither piece. e is at least p + 60, so p grows on
        // each turn and the loop ends.
        p = e + (dropSpace ? 1 : 0);
    }
    return pieces;
}

void TPrintWrappedText::OutputToText()
{
    LineToStream(QString());
    for (const QString &piece : Pieces(FText))
        LineToStream(piece);
}

void TPrintWrappedText::OutputToCSV()
{
    LineToStream(QString());
    for (const QString &piece : Pieces(FText))
        LineToStream(CsvField(CommasToSpaces(piece)));
}

void TPrintWrappedText::OutputToHTML()
{
    LineToStream(QStringLiteral("<P>"));
    LineToStream(QString());
    for (const QString &piece : Pieces(FText))
        LineToStream(HtmlText(piece));
    LineToStream(QStringLiteral("</P>"));
}

// --- line lists --------------------------------------------------------------------------------

void TPrintStrings::OutputToText()
{
    LineToStream(QString());
    for (const QString &line : FStrings)
        LineToStream(line);
}

void TPrintStrings::OutputToCSV()
{
    LineToStream(QString());
    for (const QString &line : FStrings)
        LineToStream(CsvField(CommasToSpaces(line)));
}

void TPrintStrings::OutputToHTML()
{
    LineToStream(QStringLiteral("<P>"));
    for (const QString &line : FStrings)
        LineToStream(HtmlText(CommasToSpaces(line)) + QStringLiteral("<BR>"));
    LineToStream(QStringLiteral("</P>"));
}

void TPrintStrings::OutputToRtf()
{
    LineToStream(Fill("\\pard\\plain\\%s\\par ", RtfFormat(qvMemo)));
    // Each line is a group of its own that begins with its paragraph mark, so an empty line still
    // takes up a paragraph.
    for (const QString &line : FStrings)
        LineToStream(Fill("{\\par %s}", line));
    LineToStream(QStringLiteral("\\par"));
}

// --- grid snapshots ----------------------------------------------------------------------------

void TPrintDBGrid::Load(TPrintGridSource &DBGrid, const QString &Caption)
{
    FCaption = Caption;
    FColumns.clear();
    FLoadedByShare = true;
    const std::vector<TPrintGridColumn> columns = DBGrid.Columns();
    int visible = 0;
    for (const TPrintGridColumn &column : columns)
        visible += column.Visible ? 1 : 0;
    // The share counts every visible column, even one that IsPrintableColumn rejects below. With 4
    // visible columns, one of them without a field, the three printed ones get 250 each and add up
    // to 750. The 200 only avoids a division by zero, since without visible columns nothing is
    // printed.
    const int share = visible == 0 ? 200 : 1000 / visible;

    std::vector<const TPrintGridColumn *> printed;
    for (const TPrintGridColumn &column : columns) {
        if (!IsPrintableColumn(column))
            continue;
        TColData data = ColumnData(column);
        data.FGridWidth = share;
        // FColumns and printed grow together, so printed[c] is the source of FColumns[c] in the
        // walk below. The pointers lead into columns, which must stay unchanged until the cells
        // are read.
        FColumns.push_back(data);
        printed.push_back(&column);
    }

    GridWalk walk(DBGrid, true);
    const int rows = DBGrid.RowCount();
    for (int row = 0; row < rows; ++row) {
        DBGrid.SetCurrentRow(row);
        for (size_t c = 0; c < printed.size(); ++c)
            FColumns[c].FCells << CellText(DBGrid, row, *printed[c]);
    }
}

void TPrintDBGrid::LoadBlock(TPrintGridSource &DBGrid, const QString &Caption, const QString &KeyField)
{
    FCaption = Caption;
    FColumns.clear();
    FLoadedByShare = false;
    const std::vector<TPrintGridColumn> columns = DBGrid.Columns();
    std::vector<const TPrintGridColumn *> printed;
    for (const TPrintGridColumn &column : columns) {
        // The key has the same text in every row of the block, so it is not repeated as a column.
        // Its name is matched without regard to case.
        if (!IsPrintableColumn(column) || column.FieldName.compare(KeyField, Qt::CaseInsensitive) == 0)
            continue;
        TColData data = ColumnData(column);
        data.FGridWidth = column.Width;
        data.FGridStandardTextWidth = column.StandardTextWidth;
        FColumns.push_back(data);
        printed.push_back(&column);
    }

    // The data set is left on the first row of the next block, so the next call takes that block.
    GridWalk walk(DBGrid, false);
    const int rows = DBGrid.RowCount();
    int row = DBGrid.CurrentRow();
    // When the grid already stands past its last row, neither loop runs and the item has columns
    // but no cells.
    const QString key = row < rows ? DBGrid.FieldText(row, KeyField) : QString();
    // Key texts must match exactly, including case and spaces. The grid moves on only after the
    // row's cells are read, and after the last row it stands at RowCount().
    while (row < rows && DBGrid.FieldText(row, KeyField) == key) {
        for (size_t c = 0; c < printed.size(); ++c)
            FColumns[c].FCells << CellText(DBGrid, row, *printed[c]);
        DBGrid.SetCurrentRow(++row);
    }
    // Rows with a blank key between blocks are skipped and loaded nowhere. With the keys A, A,
    // blank, B and a start at row 0, rows 0 and 1 are loaded, row 2 is passed over and the grid is
    // left on row 3.
    while (row < rows && DBGrid.FieldText(row, KeyField).trimmed().isEmpty())
        DBGrid.SetCurrentRow(++row);
}

// The caption goes out even when there are no columns; the false result then stops the caller
// before the headings.
bool TPrintDBGrid::WriteTextStart(bool csv)
{
    LineToStream(QString());
    if (!FCaption.isEmpty()) {
        LineToStream(csv ? CsvField(FCaption) : FCaption);
        LineToStream(QString());
    }
    return !FColumns.empty();
}

void TPrintDBGrid::OutputToText()
{
    if (!WriteTextStart())
        return;
    // The width is that of the longest text in the column, title included, so JustifyText only
    // pads here and never cuts.
    for (TColData &column : FColumns) {
        column.FCharsWidth = column.FTitle.size();
        for (const QString &cell : column.FCells)
            column.FCharsWidth = std::max(column.FCharsWidth, int(cell.size()));
    }
    QString heading;
    for (const TColData &column : FColumns)
        heading += JustifyText(column.FTitle, column.FCharsWidth, column.FTitleAlignment) + u' ';
    LineToStream(heading);
    LineToStream(QString());
    for (int row = 0; row < RowCount(); ++row) {
        QString line;
        for (const TColData &column : FColumns)
            line += JustifyText(column.FCells.value(row), column.FCharsWidth, column.FAlignment) + u' ';
        LineToStream(line);
    }
}

void TPrintDBGrid::OutputToCSV()
{
    if (!WriteTextStart(true))
        return;
    QStringList titles;
    for (const TColData &column : FColumns)
        titles << CsvField(CommasToSpaces(column.FTitle));
    LineToStream(titles.join(u','));
    LineToStream(QString());
    for (int row = 0; row < RowCount(); ++row) {
        QStringList cells;
        for (const TColData &column : FColumns)
            cells << CsvField(CommasToSpaces(column.FCells.value(row)));
        LineToStream(cells.join(u','));
    }
}

void TPrintDBGrid::OutputToHTML()
{
    // Unlike the text and CSV forms, this one writes the table frame even when there are no
    // columns.
    LineToStream(QStringLiteral("<P>"));
    LineToStream(QStringLiteral("<TABLE BORDER>"));
    if (!FCaption.isEmpty()) {
        LineToStream(QStringLiteral("<CAPTION>"));
        LineToStream(HtmlText(FCaption));
        LineToStream(QStringLiteral("</CAPTION>"));
    }
    LineToStream(QStringLiteral("<TR>"));
    for (const TColData &column : FColumns)
        LineToStream(QStringLiteral("<TH>") + HtmlText(column.FTitle) + QStringLiteral("</TH>"));
    LineToStream(QStringLiteral("</TR>"));
    for (int row = 0; row < RowCount(); ++row) {
        LineToStream(QStringLiteral("<TR>"));
        for (const TColData &column : FColumns) {
            switch (column.FAlignment) {
            case 0: LineToStream(QStringLiteral("<TD ALIGN=\"LEFT\">")); break;
            case 1: LineToStream(QStringLiteral("<TD ALIGN=\"RIGHT\">")); break;
            default: LineToStream(QStringLiteral("<TD ALIGN=\"CENTER\">")); break;
            }
            LineToStream(QStringLiteral("<SAMP>"));
            // A cell of spaces alone counts as empty and gets a non-breaking space, so that the
            // table cell has some content.
            const QString cell = column.FCells.value(row).trimmed();
            LineToStream(cell.isEmpty() ? QStringLiteral(" &nbsp ") : HtmlText(cell));
            LineToStream(QStringLiteral("</SAMP></TD>"));
        }
        LineToStream(QStringLiteral("</TR>"));
    }
    LineToStream(QStringLiteral("</TABLE>"));
    LineToStream(QStringLiteral("</P>"));
}

QString TPrintDBGrid::RtfCellText(const QString &cell)
{
    // Cells are data, not RTF: backslashes and braces are escaped so a value cannot end the
    // table or the document.
    QString text = cell.isEmpty() ? QStringLiteral(".") : RtfEscape(cell);
    // A line break of any kind is a paragraph: readers skip a bare LF or CR in RTF, which would
    // run the lines of a value stored on this system together.
    text.replace(QLatin1String("\r\n"), QLatin1String("\\par "));
    // These marks go in after RtfEscape, which would otherwise escape their backslashes too. CR LF
    // was replaced first, so a pair gives one paragraph and not two.
    text.replace(u'\n', QLatin1String("\\par "));
    text.replace(u'\r', QLatin1String("\\par "));
    text.replace(QChar(0x2013), u'-');
    return text;
}

void TPrintDBGrid::OutputToRtf()
{
    if (!FCaption.isEmpty()) {
        LineToStream(Fill("\\pard\\plain\\%s\\par", RtfFormat(qvDataGridCaption)));
        LineToStream(Fill("%s\\par", FCaption));
        LineToStream(Fill("\\pard\\plain\\%s\\par ", RtfFormat(qvDataGrid)));
    }
    // The entry before the first semicolon is colour 0, the default. Colour 1 is the white behind
    // the data rows, 2 the grey-blue behind the heading row and 3 the white of the heading text.
    LineToStream(QStringLiteral("{\\colortbl ;\\red255\\green255\\blue255;\\red86\\green112\\blue139;\\red255\\green255\\blue255;}"));

    const auto rowDefinition = [this](const QString &cellFormat) {
        QString line = QStringLiteral("\\trowd ");
        int right = 0;
        for (const TColData &column : FColumns) {
            // \cellx takes the right edge of a cell, not its width, hence the running sum, in
            // twips (1440 to the inch). At 96 pixels per inch two columns of 64 pixels end at 960
            // and 1920. Multiplying before dividing keeps the fraction lost to integer division
            // below one twip per column.
            right += column.FGridWidth * 1440 / FReport->PixelsPerInch;
            line += cellFormat + QString::number(right);
        }
        return line;
    };
    LineToStream(rowDefinition(QStringLiteral("\\clcbpat2\\clvertalt\\trrh300\\cellx")));
    LineToStream(Fill("\\pard\\plain\\%s\\intbl", RtfFormat(qvDataGridHeader)));
    for (const TColData &column : FColumns)
        LineToStream(QStringLiteral("\\cf3\\intabl ") +
                     (column.FTitle.isEmpty() ? QStringLiteral("\\~") : RtfEscape(column.FTitle)) +
                     QStringLiteral("\\cell"));
    LineToStream(QStringLiteral("\\row"));

    // This definition is written once for all data rows: a row without a \trowd of its own takes
    // over the settings of the row before. It has to follow the heading's \row, or the heading
    // would get the data background.
    LineToStream(rowDefinition(QStringLiteral("\\clcbpat1\\clvertalt\\trrh300\\cellx")));
    for (int row = 0; row < RowCount(); ++row) {
        // A negative FMaxDBGridRec means no limit. With a limit of 5 and 8 rows, rows 0 to 4 are
        // written in full, row 5 shows dots in each cell and the loop ends; with exactly 5 rows no
        // dots appear.
        const bool ellipsis = FMaxDBGridRec >= 0 && row >= FMaxDBGridRec;
        LineToStream(Fill("\\trrh300\\pard\\plain\\%s\\intbl ", RtfFormat(qvDataGrid)));
        for (const TColData &column : FColumns)
            LineToStream((ellipsis ? QStringLiteral(" ... ") : RtfCellText(column.FCells.value(row))) +
                         QStringLiteral("\\cell"));
        LineToStream(QStringLiteral("\\row"));
        if (ellipsis)
            break;
    }
}

// --- the engine's builders ----------------------------------------------------------------------
// They live beside the items they make, so that the engine itself needs only the item interface.

template <class Item>
static void AddTextItem(TPrintEngine &engine, const QString &text)
{
    // The item is filled before it joins the list, so an exception during loading leaves Items as
    // it was. The list then owns the item, which keeps a pointer to the engine.
    auto item = std::make_unique<Item>(&engine);
    item->Load(text);
    engine.Items.push_back(std::move(item));
}

void TPrintEngine::PrintHeading1(const QString &Text) { AddTextItem<TPrintHeading1>(*this, Text); }
void TPrintEngine::PrintHeading2(const QString &Text) { AddTextItem<TPrintHeading2>(*this, Text); }
void TPrintEngine::PrintHeading3(const QString &Text) { AddTextItem<TPrintHeading3>(*this, Text); }

void TPrintEngine::PrintText(const QString &Text)
{
    QString text = Text;
    text.replace(QLatin1String("\r\n"), QLatin1String(" \\par "));
    AddTextItem<TPrintText>(*this, text);
}

void TPrintEngine::PrintWrappedText(const QString &Text) { AddTextItem<TPrintWrappedText>(*this, Text); }

void TPrintEngine::PrintStrings(const QStringList &strings)
{
    auto item = std::make_unique<TPrintStrings>(this);
    item->Load(strings);
    Items.push_back(std::move(item));
}

void TPrintEngine::PrintDBGrid(TPrintGridSource &DBGrid, const QString &Caption)
{
    auto item = std::make_unique<TPrintDBGrid>(this);
    item->Load(DBGrid, Caption);
    Items.push_back(std::move(item));
    // Pending events are handled here, so other code of the program may run before this call
    // returns. The item is complete and in the list by then.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void TPrintEngine::PrintDBGridBlock(TPrintGridSource &DBGrid, const QString &Caption, const QString &KeyField)
{
    // Each call adds one block as its own table. A caller that repeats it until CurrentRow()
    // reaches RowCount() gets the remaining blocks in turn; one call more would add a table
    // without rows.
    auto item = std::make_unique<TPrintDBGrid>(this);
    item->LoadBlock(DBGrid, Caption, KeyField);
    Items.push_back(std::move(item));
}

} // namespace vx::client
