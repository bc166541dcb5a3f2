/*
 * Builds the name-only grids over reference lists and reads names from them: CurrentName goes by
 * the data set's current row, RowName by a row number in the grid.
 */
#include "ReferenceGrids.h"

#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/MyDBGrid.h"

namespace vx::client {

TMyDBGrid *CreateReferenceGrid(QWidget *parent, const QString &objectName, const QString &title, TQueryDataSet *table)
{
    auto *grid = new TMyDBGrid(parent);
    grid->setObjectName(objectName);
    if (!table)
        return grid;
    if (!table->Active())
        table->Open();
    grid->SetDataSet(table);
    for (int c = 0; c < table->FieldCount(); ++c) {
        const bool name = table->FieldDef(c).Name.compare(QLatin1String("sName"), Qt::CaseInsensitive) == 0;
        // The other columns are hidden, not removed, so grid and data set column numbers still
        // match.
        grid->setColumnHidden(c, !name);
        if (name)
            grid->SetColumnTitle(c, title);
    }
    return grid;
}

QString CurrentName(TQueryDataSet *table)
{
    return table && table->Active() && !table->Eof() ? table->Text(QStringLiteral("sName")) : QString();
}

QString RowName(TMyDBGrid *grid, int row)
{
    TQueryDataSet *ds = grid->DataSet();
    if (!ds)
        return {};
    int column = ds->FieldIndex(QStringLiteral("SFLDNAME"));
    if (column < 0)
        column = ds->FieldIndex(QStringLiteral("sName"));
    // A row outside 0 to RecordCount() - 1 gives an empty name, which MakeNameDragSource takes as
    // no drag.
    return column < 0 || row < 0 || row >= ds->RecordCount() ? QString() : ds->RowValue(row, column).toString();
}

} // namespace vx::client
