#pragma once
// TDestTables: the destination tables window's work without widgets, on the template window's
// session: the sequence's tables and the current table's columns (the session's datasets on the
// edit buffer), the current column's validation rules, the name lists the dialogs check
// against, the button rules, new rows with their defaults, deletes that close the position
// gaps, moves, Map All and the rule list's statement.
#include "client/common/ucQueryDataSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace vx::client {

class TConfigSession;

// A value of the current row; the row goes into edit state first when it is only browsed.
void PutRowValue(TQueryDataSet &ds, const QString &field, const QVariant &value);

// The window's buttons after RefreshRulesAndButtons.
struct TDestTablesButtons {
    bool tblEdit = false, tblNew = false, tblDelete = false, tblUp = false, tblDown = false;
    bool fldEdit = false, fldNew = false, fldDelete = false, fldUp = false, fldDown = false;
    bool generate = false, rules = false, mapping = false, mapAll = false, testAll = false;
};

class TDestTables {
public:
    explicit TDestTables(TConfigSession &session);
    ~TDestTables();

    TConfigSession &Session() const { return session_; }
    TQueryDataSet &Tables() const;   // the template window's qry_Imp_Dest_Tbl
    TQueryDataSet &Columns() const;  // the template window's qry_Imp_Dest_Fld
    TQueryDataSet &qry_IMP_RULES() const { return *rules_; }  // the current column's rules
    // The destination's stored type text (IMP_DEST.sDBType).
    QString DestKind() const;
    bool ReadOnly() const;

    // Reopens the rules of the current column.
    void OpenRules();
    TDestTablesButtons Buttons() const;

    // Names with their 1-based place in the list ("NAME=k").
    QStringList lstDuplicates, lstDupTables;
    void BuildColumnNameList();
    void BuildTableNameList();

    bool bGenerateFields = false;  // the table dialog saved a new table or a new name
    bool bInsertDestCol = false;   // the column dialog edits a new column

    // ---- tables ----
    // Appends a table row with its defaults (insert state, not posted) for the table dialog.
    void NewTable(const QString &destDateFmt, const QString &destTimeFmt);
    // Deletes the current table, its columns and their rules; the following tables move up.
    void DeleteTable();
    bool MoveTable(bool up);
    // Exact name; false (nothing moved) when no table or column has it.
    bool LocateTable(const QString &name);
    bool LocateColumn(const QString &name);

    // ---- columns ----
    // Appends a column row with its defaults (insert state, not posted) to the current table.
    void NewColumn();
    // Deletes the columns at the given rows (list rows; none or one: the current column) with
    // their rules, and numbers the remaining columns 1, 2, ... in their position order.
    void DeleteColumns(QList<int> rows);
    bool MoveColumn(bool up);
    // Every column's rule becomes its own name.
    void MapAll();

    // ---- texts ----
    QString Caption() const;
    QString MappingCaption() const;

private:
    void renumberColumns();

    TConfigSession &session_;
    std::unique_ptr<TQueryDataSet> rules_;
};

} // namespace vx::client
