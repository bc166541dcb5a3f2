/*
 * Keeps the destination tables of a configuration and their columns in order, working directly on
 * the session's two datasets, whose current row is the selection shared by the methods. New rows
 * get their code from a database sequence and are left unposted, while deletions go through the
 * session's store, after which positions are renumbered without gaps and the datasets reopened.
 * The column datasets follow the current table, so after a table or column is deleted the columns
 * are reopened first, then the rules, then the duplicate-name list.
 */
#include "ucDestTables.h"

#include "client/foundation/dmMain.h"
#include "client/foundation/ucTemplateStore.h"
#include "client/templates/ucColumnMapping.h"
#include "client/templates/ucConfigSession.h"
#include "client/templates/ucSourceColumns.h"

#include <algorithm>

namespace vx::client {

// Writes one field and leaves the row unposted, so that several calls can fill the same row before
// a single Post.
void PutRowValue(TQueryDataSet &ds, const QString &field, const QVariant &value)
{
    // Only a browsing dataset is switched to edit. A row just inserted or already being edited
    // takes the value as it is, so its pending values stay together.
    if (ds.State() == TDataSetState::Browse)
        ds.Edit();
    ds.SetFieldValue(ds.FieldIndex(field), value);
}

namespace {

// The active check comes first, so a closed dataset is not asked about its rows.
bool HasRow(const TQueryDataSet &ds) { return ds.Active() && !ds.IsEmpty() && !ds.Eof(); }

// Builds "name=row" entries with rows counted from 1: a first row named ID gives "ID=1".
// Duplicates stay as separate entries, and a closed dataset gives an empty list.
QStringList NameList(TQueryDataSet &ds, const QString &field)
{
    QStringList names;
    if (!ds.Active())
        return names;
    ds.FetchAll();
    const int column = ds.FieldIndex(field);
    for (int row = 0; row < ds.RecordCount(); ++row)
        names << TRowSet::VariantText(ds.RowValue(row, column)) + QLatin1Char('=') + QString::number(row + 1);
    return names;
}

// Compares the whole text with case, so "Id" does not find "ID". The first match becomes the
// current row; without a match MoveTo is not called and the result is false.
bool LocateExact(TQueryDataSet &ds, const QString &field, const QString &name)
{
    if (!ds.Active())
        return false;
    ds.FetchAll();
    const int column = ds.FieldIndex(field);
    for (int row = 0; row < ds.RecordCount(); ++row) {
        if (TRowSet::VariantText(ds.RowValue(row, column)) == name) {
            ds.MoveTo(row);
            return true;
        }
    }
    return false;
}

} // namespace

TDestTables::TDestTables(TConfigSession &session)
    : session_(session), rules_(MakeColumnRules(session, session.qry_Imp_Dest_Fld(), 1))
{
}

TDestTables::~TDestTables() = default;

// Both datasets are looked up in the session at each call. Being const here does not protect them:
// a const method can still move the cursor or change rows.
TQueryDataSet &TDestTables::Tables() const { return session_.qry_Imp_Dest_Tbl(); }
TQueryDataSet &TDestTables::Columns() const { return session_.qry_Imp_Dest_Fld(); }

QString TDestTables::DestKind() const { return session_.qry_IMP_DEST().Text(QStringLiteral("sDBType")); }

bool TDestTables::ReadOnly() const { return session_.Open_type == mytView; }

void TDestTables::OpenRules() { OpenColumnRules(*rules_, Columns()); }

// Works out the buttons from the row counts and the two cursors, so it has to be called again
// after a move, insert or delete. A read-only session gets the default state, and without tables
// only the new-table button is switched on.
TDestTablesButtons TDestTables::Buttons() const
{
    TDestTablesButtons b;
    if (ReadOnly())
        return b;
    TQueryDataSet &tables = Tables();
    TQueryDataSet &fields = Columns();
    const int tableCount = tables.Active() ? tables.RecordCount() : 0;
    const int fieldCount = fields.Active() ? fields.RecordCount() : 0;
    b.tblNew = true;
    if (tableCount == 0)
        return b;
    b.tblEdit = b.tblDelete = true;
    // Row numbers count from 0. With three tables, row 0 allows only down, row 1 both ways and row
    // 2 only up.
    b.tblUp = tables.RecNo() > 0;
    b.tblDown = tables.RecNo() < tableCount - 1;
    // A table without columns can still get them by hand or by generation; the buttons that work
    // on existing columns need at least one.
    b.fldNew = b.generate = true;
    b.fldEdit = b.fldDelete = fieldCount > 0;
    b.fldUp = fieldCount > 0 && fields.RecNo() > 0;
    b.fldDown = fieldCount > 0 && fields.RecNo() < fieldCount - 1;
    b.rules = b.mapping = b.mapAll = b.testAll = fieldCount > 0;
    return b;
}

void TDestTables::BuildColumnNameList() { lstDuplicates = NameList(Columns(), QStringLiteral("sFldName")); }

void TDestTables::BuildTableNameList()
{
    TQueryDataSet &tables = Tables();
    // The position is read before the list is built, and the row is then located by it, so the
    // user's current table survives the rebuild. Without a current row nothing is located.
    const QVariant seq = HasRow(tables) ? tables.Value(QStringLiteral("iTblSeq")) : QVariant();
    lstDupTables = NameList(tables, QStringLiteral("sTblName"));
    if (!seq.isNull())
        LocateNumber(tables, QStringLiteral("iTblSeq"), seq.toDouble());
}

// Leaves the new row in insert state with its defaults filled in; the caller has to post or cancel
// it.
void TDestTables::NewTable(const QString &destDateFmt, const QString &destTimeFmt)
{
    TQueryDataSet &tables = Tables();
    const TQueryDataSet &cfg = session_.qry_Imp_Cfg();
    const int count = tables.RecordCount();
    tables.Last();
    // Stepping past the last row makes the insert land at the end; an empty list has no row to
    // step over.
    if (!tables.IsEmpty())
        tables.Next();
    tables.Insert();
    PutRowValue(tables, QStringLiteral("iTblCode"), qint64(session_.dm().get_sequence(QStringLiteral("SEQ_ImpTblCode"))));
    // The configuration's key values are copied to tie the table to its configuration.
    for (const char *key : {"iMainCode", "iVerNum", "iCfgCode"})
        PutRowValue(tables, QString::fromLatin1(key), cfg.Value(QString::fromLatin1(key)));
    PutRowValue(tables, QStringLiteral("iTblSeq"), count + 1);
    PutRowValue(tables, QStringLiteral("sLog"), QStringLiteral("Yes"));
    PutRowValue(tables, QStringLiteral("sDestDateFmt"), destDateFmt);
    PutRowValue(tables, QStringLiteral("sDestTimeFmt"), destTimeFmt);
    for (const char *sep : {"sHeaderSep", "sBodySep", "sFooterSep"})
        PutRowValue(tables, QString::fromLatin1(sep), QStringLiteral(","));
    for (const char *qt : {"sHeaderQt", "sBodyQt", "sFooterQt"})
        PutRowValue(tables, QString::fromLatin1(qt), QStringLiteral("\""));
}

void TDestTables::DeleteTable()
{
    TQueryDataSet &tables = Tables();
    if (!HasRow(tables))
        return;
    // The position and the keys come from the current row, so they are read before the reopening
    // replaces it.
    const int position = int(tables.Integer(QStringLiteral("iTblSeq")));
    Tuc_Config &store = session_.uc_Config();
    store.Delete_DBDestTabl(store.iMainCode, store.iVerNum_Current, tables.Integer(QStringLiteral("iCfgCode")),
                            tables.Integer(QStringLiteral("iTblCode")));
    tables.Close();
    tables.Open();
    int next = position;
    for (tables.First(); !tables.Eof(); tables.Next()) {
        // Closes the gap by moving later tables down: with 1, 2, 3, 4 and table 2 deleted, next
        // starts at 2, so 3 becomes 2 and 4 becomes 3. Each row is posted before the cursor moves
        // on.
        if (tables.Integer(QStringLiteral("iTblSeq")) > position) {
            PutRowValue(tables, QStringLiteral("iTblSeq"), next++);
            tables.Post();
        }
    }
    tables.Close();
    tables.Open();
    session_.Mapping().OpenDestFlds();
    OpenRules();
    BuildTableNameList();
}

bool TDestTables::MoveTable(bool up)
{
    TQueryDataSet &tables = Tables();
    if (!HasRow(tables))
        return false;
    Tuc_Config &store = session_.uc_Config();
    return up ? store.MoveRecUp(tables, QStringLiteral("iTblSeq")) : store.MoveRecDown(tables, QStringLiteral("iTblSeq"));
}

bool TDestTables::LocateTable(const QString &name) { return LocateExact(Tables(), QStringLiteral("sTblName"), name); }
bool TDestTables::LocateColumn(const QString &name) { return LocateExact(Columns(), QStringLiteral("sFldName"), name); }

// Like NewTable, leaves an unposted row at the end. Its position is one more than the columns
// fetched, so after four columns it gets 5, and its keys come from the current table, which
// therefore has to be the intended one.
void TDestTables::NewColumn()
{
    TQueryDataSet &fields = Columns();
    const TQueryDataSet &tables = Tables();
    fields.FetchAll();
    const int count = fields.RecordCount();
    fields.Last();
    if (!fields.IsEmpty())
        fields.Next();
    fields.Insert();
    PutRowValue(fields, QStringLiteral("iFldCode"), qint64(session_.dm().get_sequence(QStringLiteral("SEQ_ImpFldCode"))));
    PutRowValue(fields, QStringLiteral("sFldIsMand"), QStringLiteral("No"));
    PutRowValue(fields, QStringLiteral("sAppend"), QStringLiteral("No"));
    PutRowValue(fields, QStringLiteral("iFldPosInFile"), count + 1);
    for (const char *key : {"iTblCode", "iMainCode", "iVerNum", "iCfgCode"})
        PutRowValue(fields, QString::fromLatin1(key), tables.Value(QString::fromLatin1(key)));
}

// Takes row indexes from 0. Fewer than two means the current row, whatever index was passed; the
// list is a copy, so sorting it leaves the caller's selection alone.
void TDestTables::DeleteColumns(QList<int> rows)
{
    TQueryDataSet &fields = Columns();
    if (!HasRow(fields))
        return;
    fields.FetchAll();
    if (rows.size() < 2)
        rows = {fields.RecNo()};
    std::sort(rows.begin(), rows.end());
    const int current = fields.RecNo();
    Tuc_Config &store = session_.uc_Config();
    // From the last selected row to the first, so the rows not yet deleted keep their places.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        // The keys for the store are read from the current row, so the cursor must be on the row
        // to delete.
        fields.MoveTo(*it);
        store.Delete_DBDestFld(store.iMainCode, store.iVerNum_Current, fields.Integer(QStringLiteral("iCfgCode")),
                               fields.Integer(QStringLiteral("iTblCode")), fields.Integer(QStringLiteral("iFldCode")));
    }
    session_.Mapping().OpenDestFlds();
    // Renumbering needs the reopened dataset, where the deleted rows are gone; the second
    // reopening then shows the new positions.
    renumberColumns();
    session_.Mapping().OpenDestFlds();
    // After a single deletion the cursor goes to the row before the deleted one: from row 3 to row
    // 2, and from row 0 to row 0.
    if (rows.size() == 1 && fields.RecordCount() > 1)
        fields.MoveTo(qMax(current - 1, 0));
    OpenRules();
    BuildColumnNameList();
}

// The remaining columns numbered 1, 2, ... in the order of their positions (also while the list
// is sorted by name, so the columns keep their order in the file).
void TDestTables::renumberColumns()
{
    TQueryDataSet &fields = Columns();
    fields.FetchAll();
    const int column = fields.FieldIndex(QStringLiteral("iFldPosInFile"));
    std::vector<std::pair<int, int>> order;  // position, row
    for (int row = 0; row < fields.RecordCount(); ++row)
        order.emplace_back(fields.RowValue(row, column).toInt(), row);
    // Pairs compare by position and then by row, so equal positions keep their row order. A null
    // position reads as 0 and goes ahead of 1.
    std::stable_sort(order.begin(), order.end());
    for (size_t k = 0; k < order.size(); ++k) {
        // Columns already in place are not written: positions 1, 3, 4 cause two posts, 3 to 2 and
        // 4 to 3.
        if (order[k].first == int(k) + 1)
            continue;
        fields.MoveTo(order[k].second);
        PutRowValue(fields, QStringLiteral("iFldPosInFile"), int(k) + 1);
        fields.Post();
    }
}

bool TDestTables::MoveColumn(bool up)
{
    TQueryDataSet &fields = Columns();
    if (!HasRow(fields))
        return false;
    Tuc_Config &store = session_.uc_Config();
    return up ? store.MoveRecUp(fields, QStringLiteral("iFldPosInFile"))
              : store.MoveRecDown(fields, QStringLiteral("iFldPosInFile"));
}

// Maps each column to its own name, overwriting an existing mapping, and posts row by row. The
// cursor ends on the first column, not where it was.
void TDestTables::MapAll()
{
    TQueryDataSet &fields = Columns();
    if (!fields.Active())
        return;
    fields.FetchAll();
    for (int row = 0; row < fields.RecordCount(); ++row) {
        fields.MoveTo(row);
        PutRowValue(fields, QStringLiteral("sFldMap"), fields.Value(QStringLiteral("sFldName")));
        fields.Post();
    }
    fields.First();
}

QString TDestTables::Caption() const
{
    const TQueryDataSet &cfg = session_.qry_Imp_Cfg();
    return QStringLiteral(" Destination [ Sequences # ") + cfg.Text(QStringLiteral("ICFGSEQ")) + QStringLiteral(" ] ")
         + cfg.Text(QStringLiteral("SDESCRIPTION"));
}

// Describes the current column by name, type and length, for example "Destination Column: [ CITY :
// VARCHAR : 30 ]".
QString TDestTables::MappingCaption() const
{
    const TQueryDataSet &f = Columns();
    return QStringLiteral("Destination Column: [ ") + f.Text(QStringLiteral("sFldName")) + QStringLiteral(" : ")
         + f.Text(QStringLiteral("sFldType")) + QStringLiteral(" : ") + f.Text(QStringLiteral("iFldLen"))
         + QStringLiteral(" ]");
}

} // namespace vx::client
