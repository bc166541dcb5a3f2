/*
 * Feeds the print engine from the grid and its data set: columns are described from the grid,
 * while rows and texts are read from the data set. Each access goes through DataSet(), which
 * raises when the grid has none, so the callers need no null check of their own.
 */
#include "MyDBGridPrintSource.h"

#include "client/foundation/ucPrintItems.h"
#include "platform/vxError.h"

#include <QFontMetrics>

namespace vx::client {

namespace {

bool IsBlobType(TFieldType type)
{
    return type == ftBlob || type == ftMemo || type == ftFmtMemo || type == ftWideMemo || type == ftOraBlob;
}

} // namespace

TQueryDataSet &TMyDBGridPrintSource::DataSet() const
{
    TQueryDataSet *dataSet = FGrid.DataSet();
    if (!dataSet)
        throw EVxError(QStringLiteral("The grid has no data set"));
    return *dataSet;
}

std::vector<TPrintGridColumn> TMyDBGridPrintSource::Columns() const
{
    TQueryDataSet &dataSet = DataSet();
    // Measured once in the grid's font and given to every column, so that a column's pixel width
    // can be related to the width of a known text.
    const int referenceWidth = QFontMetrics(FGrid.font()).horizontalAdvance(QLatin1String(kStandardText));
    std::vector<TPrintGridColumn> columns;
    const std::vector<TGridColumnInfo> infos = FGrid.Columns();
    for (int i = 0; i < int(infos.size()); ++i) {
        const TGridColumnInfo &info = infos[size_t(i)];
        TPrintGridColumn column;
        column.Title = FGrid.ColumnTitle(i);
        const int alignment = FGrid.ColumnAlignment(i);
        // Right alignment gives 1, horizontal centring 2 and the rest 0.
        column.Alignment = (alignment & Qt::AlignRight) ? 1 : (alignment & Qt::AlignHCenter) ? 2 : 0;
        column.FieldName = info.FieldName;
        column.Visible = info.Visible;
        column.Width = info.Width;
        // A column whose field the data set lacks is still listed, just not as a blob; FieldText
        // raises for such a name.
        const int field = dataSet.FieldIndex(info.FieldName);
        column.IsBlob = field >= 0 && IsBlobType(dataSet.FieldDef(field).DataType);
        column.StandardTextWidth = referenceWidth;
        columns.push_back(column);
    }
    return columns;
}

int TMyDBGridPrintSource::RowCount() const
{
    TQueryDataSet &dataSet = DataSet();
    // RecordCount is read only after all rows are fetched, so that rows not yet loaded are counted
    // too.
    dataSet.FetchAll();
    return dataSet.RecordCount();
}

QString TMyDBGridPrintSource::FieldText(int row, const QString &fieldName) const
{
    TQueryDataSet &dataSet = DataSet();
    const int field = dataSet.FieldIndex(fieldName);
    if (field < 0)
        throw EVxError(QStringLiteral("Field '%1' not found").arg(fieldName));
    // Rich text is read whole, as stored, for the snapshot to take its plain text.
    if (IsBlobType(dataSet.FieldDef(field).DataType))
        return QString::fromUtf8(dataSet.RowValue(row, field).toByteArray());
    return dataSet.RowDisplayText(row, field);
}

int TMyDBGridPrintSource::CurrentRow() const { return DataSet().RecNo(); }
void TMyDBGridPrintSource::SetCurrentRow(int row) { DataSet().MoveTo(row); }
void TMyDBGridPrintSource::DisableControls() { DataSet().DisableControls(); }
void TMyDBGridPrintSource::EnableControls() { DataSet().EnableControls(); }

} // namespace vx::client
