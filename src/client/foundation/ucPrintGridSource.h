#pragma once
// The neutral description of a data grid that the print engine snapshots: its columns in grid
// order and the texts of its data set's fields, row by row, with the data set's current row. The
// client's data grid is read through a thin adapter (widgets library); anything else that wants a
// table printed can describe it through TPrintGridTable.
#include <QString>
#include <QStringList>
#include <vector>

namespace vx::client {

struct TPrintGridColumn {
    QString Title;                // title caption
    int Alignment = 0;            // 0 left, 1 right, 2 centre
    QString FieldName;            // empty: the column has no field
    bool Visible = true;
    int Width = 64;               // grid pixels
    bool IsBlob = false;          // the field holds rich text (RTF)
    // Width of the reference text in the column's font on the grid's surface; 0 when unknown.
    int StandardTextWidth = 0;
};

class TPrintGridSource {
public:
    virtual ~TPrintGridSource() = default;
    virtual std::vector<TPrintGridColumn> Columns() const = 0;
    virtual int RowCount() const = 0;
    // The display text of a field at a row; any field of the data set, shown or not.
    virtual QString FieldText(int row, const QString &fieldName) const = 0;
    // The data set's current row (0-based; RowCount() past the end).
    virtual int CurrentRow() const = 0;
    virtual void SetCurrentRow(int row) = 0;
    // Bracket a walk over the rows so that attached views do not follow every move.
    virtual void DisableControls() {}
    virtual void EnableControls() {}
};

// An in-memory grid: columns, field names and rows of texts.
class TPrintGridTable : public TPrintGridSource {
public:
    TPrintGridTable() = default;
    TPrintGridTable(std::vector<TPrintGridColumn> columns, std::vector<QStringList> rows);

    std::vector<TPrintGridColumn> Columns() const override { return FColumns; }
    int RowCount() const override { return int(FRows.size()); }
    QString FieldText(int row, const QString &fieldName) const override;
    int CurrentRow() const override { return FCurrentRow; }
    void SetCurrentRow(int row) override { FCurrentRow = row; }

    // The field names: by default those of the columns, in column order; rows hold one text per
    // field name.
    QStringList FieldNames;
    std::vector<TPrintGridColumn> FColumns;
    std::vector<QStringList> FRows;
    int FCurrentRow = 0;
};

} // namespace vx::client
