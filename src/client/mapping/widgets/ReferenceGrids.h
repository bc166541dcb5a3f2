#pragma once
// The reference-list grids of the rule and script editors: the data module's business groups,
// translation tables and regular-expression tables, each showing only its name.
#include <QString>

class QWidget;

namespace vx::client {

class TMyDBGrid;
class TQueryDataSet;

// A grid over the table (opened when closed) showing only sName under the title; an empty grid
// without a table.
TMyDBGrid *CreateReferenceGrid(QWidget *parent, const QString &objectName, const QString &title, TQueryDataSet *table);
// The name on the table's current row; empty without one.
QString CurrentName(TQueryDataSet *table);
// The name on a grid's row: a source column's SFLDNAME, a reference list's sName.
QString RowName(TMyDBGrid *grid, int row);

} // namespace vx::client
