/*
 * Keeps three dependent lists in step: the current sequence decides the source columns and
 * destination tables, and the current table decides the destination columns. Scroll handlers on
 * the table and column datasets carry a move downwards, while opening_ and bLocatField hold them
 * back when code moves the cursors itself. Nothing here listens to the sequence dataset, so after
 * a move there FollowSequence must be called before the lists are used. The mapping, header and
 * mass operations walk these datasets and post row by row, so rows posted before an error stay
 * posted.
 */
#include "ucColumnMapping.h"
#include "ucRowValues.h"

#include "client/foundation/ucTemplateStore.h"
#include "platform/vxError.h"
#include "common/ucNumberBase.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

namespace {

// The Eof test matters for loops and moves: a cursor behind the last row has no current row to
// read, even though the dataset is not empty.
bool HasRow(const TQueryDataSet &ds) { return ds.Active() && !ds.IsEmpty() && !ds.Eof(); }

const QString kFldName = QStringLiteral("sFldName");
const QString kFldType = QStringLiteral("sFldType");

} // namespace

TColumnMapping::TColumnMapping(TTemplateEditorLink &link, Tuc_Config &store, DbConnection &repository)
    : link_(link), store_(store), repository_(repository)
{
    // The columns follow the current destination table; a move among them finds the source column
    // of the same name.
    link_.qry_Imp_Dest_Tbl().AfterScroll = [this](TQueryDataSet &) {
        // While opening_ is set, a scroll caused by reopening the tables is ignored;
        // OpenDestTblSrcFlds opens the columns itself afterwards, once.
        if (!opening_)
            OpenDestFlds();
    };
    link_.qry_Imp_Dest_Fld().AfterScroll = [this](TQueryDataSet &) {
        if (bLocatField && !opening_)
            LocateSourceColumn();
    };
}

TColumnMapping::~TColumnMapping()
{
    // The datasets are only referenced here and do not end with this object, so handlers that
    // captured it must be removed.
    link_.qry_Imp_Dest_Tbl().AfterScroll = nullptr;
    link_.qry_Imp_Dest_Fld().AfterScroll = nullptr;
}

// ---- opening and ordering -------------------------------------------------------------------

void TColumnMapping::reopen(TQueryDataSet &ds, const QString &orderBy)
{
    TQueryDataSet &cfg = link_.qry_Imp_Cfg();
    TQueryDataSet &tables = link_.qry_Imp_Dest_Tbl();
    QString sql = ds.SQL();
    // The last "order by" is taken, so an earlier one in a subquery survives, and everything from
    // there to the end is replaced. In "select a from t order by iFldPosInFile" it starts at 16,
    // so left(16) keeps "select a from t " and the new clause follows. A statement without the
    // clause, or an empty orderBy, leaves the text alone.
    const int order = sql.lastIndexOf(QLatin1String("order by"), -1, Qt::CaseInsensitive);
    if (!orderBy.isEmpty() && order >= 0 && sql.mid(order) != orderBy) {
        sql = sql.left(order) + orderBy;
        ds.SetSQL(sql);
    }
    ds.Close();
    ds.SetParam(QStringLiteral("IMAINCODE"), store_.iMainCode);
    ds.SetParam(QStringLiteral("IVERNUM"), store_.iVerNum_Current);
    // Without a current sequence the code is null, which an SQL equality test never matches.
    ds.SetParam(QStringLiteral("iCfgCode"), HasRow(cfg) ? cfg.Value(QStringLiteral("iCfgCode")) : QVariant());
    // Only a statement that has this parameter gets it, which lets one method serve all three
    // lists.
    if (ds.Statement().hasParam(u"iTblCode"))
        ds.SetParam(QStringLiteral("iTblCode"),
                    HasRow(tables) ? tables.Value(QStringLiteral("iTblCode")) : QVariant());
    ds.Open();
}

void TColumnMapping::OrderSrcFldBySeq(bool pi_UseCurrentSort)
{
    // The flag starts as true, so the first call with false sorts by position and the second by
    // name again.
    if (!pi_UseCurrentSort)
        bSortSrcByName = !bSortSrcByName;
    reopen(link_.qry_Imp_Src_Fld(),
           bSortSrcByName ? QStringLiteral("order by SFLDNAME") : QStringLiteral("order by iFldPosInFile"));
}

void TColumnMapping::OrderDestFldByName()
{
    bDsetFldOrderedByName = true;
    OpenDestFlds();
}

void TColumnMapping::OrderDestFldBySeq()
{
    bDsetFldOrderedByName = false;
    OpenDestFlds();
}

void TColumnMapping::OpenDestFlds()
{
    // The earlier value is kept and put back, so a call made while another opening is under way
    // does not end that one's protection.
    const bool wasOpening = opening_;
    opening_ = true;
    try {
        reopen(link_.qry_Imp_Dest_Fld(), bDsetFldOrderedByName ? QStringLiteral("order by SFLDNAME")
                                                               : QStringLiteral("order by iFldPosInFile"));
    } catch (...) {
        opening_ = wasOpening;
        throw;
    }
    opening_ = wasOpening;
    // Comes after opening_ is restored, so the scroll it causes can locate the source column that
    // belongs to the first destination column.
    link_.qry_Imp_Dest_Fld().First();
}

void TColumnMapping::loadSrcFildsList()
{
    TQueryDataSet &src = link_.qry_Imp_Src_Fld();
    lstSrcFields.clear();
    if (!src.Active())
        return;
    // All rows are fetched first, so the names cover the whole list. Their order must stay that of
    // the dataset, because LocateSourceColumn uses an index in lstSrcFields as a row number.
    src.FetchAll();
    const int column = src.FieldIndex(kFldName);
    for (int row = 0; row < src.RecordCount(); ++row)
        lstSrcFields << TRowSet::VariantText(src.RowValue(row, column));
    src.First();
}

void TColumnMapping::OpenDestTblSrcFlds(bool pi_UseCurrentSort)
{
    // The source columns and their names come first, because OpenDestFlds ends with a scroll that
    // looks a name up in them.
    OrderSrcFldBySeq(pi_UseCurrentSort);
    loadSrcFildsList();
    opening_ = true;
    try {
        reopen(link_.qry_Imp_Dest_Tbl(), QString());
    } catch (...) {
        opening_ = false;
        throw;
    }
    opening_ = false;
    OpenDestFlds();
    TQueryDataSet &cfg = link_.qry_Imp_Cfg();
    // Recorded only when everything has opened, so after a failure FollowSequence still sees a
    // difference and tries again. It uses the same -1 for no sequence.
    iCurrentCFGCode = HasRow(cfg) ? cfg.Number(QStringLiteral("iCfgCode")) : -1;
}

void TColumnMapping::FollowSequence()
{
    TQueryDataSet &cfg = link_.qry_Imp_Cfg();
    const double code = HasRow(cfg) ? cfg.Number(QStringLiteral("iCfgCode")) : -1;
    if (code != iCurrentCFGCode)
        OpenDestTblSrcFlds(true);
}

void TColumnMapping::LocateSourceColumn()
{
    TQueryDataSet &dest = link_.qry_Imp_Dest_Fld();
    TQueryDataSet &src = link_.qry_Imp_Src_Fld();
    if (!HasRow(dest) || !src.Active())
        return;
    const QString name = dest.Text(kFldName);
    // The search respects letter case and gives the first of several equal names; with no match
    // the source cursor stays where it is.
    const int row = int(lstSrcFields.indexOf(name));
    if (row >= 0 && row != src.RecNo())
        src.MoveTo(row);
}

// ---- mapping --------------------------------------------------------------------------------

bool TColumnMapping::assign(const QString &sourceName, const QString &sourceType)
{
    TQueryDataSet &dest = link_.qry_Imp_Dest_Fld();
    // The types are compared before anything is written, so a conflict leaves the destination row
    // unchanged.
    if (dest.Text(kFldType) != sourceType)
        throw EVxError(QStringLiteral("Conflicting data type!"));
    PutValue(dest, QStringLiteral("sFldMap"), sourceName);
    dest.Post();
    return true;
}

// Moving on depends on the fetched rows: with 3 fetched and RecNo 2, 2 + 1 is not below 3, so
// FetchMore decides whether there is a next row.
bool TColumnMapping::MapColumn()
{
    TQueryDataSet &src = link_.qry_Imp_Src_Fld();
    TQueryDataSet &dest = link_.qry_Imp_Dest_Fld();
    if (!HasRow(src) || !HasRow(dest))
        return false;
    assign(src.Text(kFldName), src.Text(kFldType));
    // The next destination column; the last one keeps the cursor.
    if (dest.RecNo() + 1 < dest.RecordCount() || dest.FetchMore())
        dest.Next();
    return true;
}

bool TColumnMapping::MapDroppedColumn(int destinationRow)
{
    TQueryDataSet &src = link_.qry_Imp_Src_Fld();
    TQueryDataSet &dest = link_.qry_Imp_Dest_Fld();
    if (!HasRow(src) || !dest.Active() || destinationRow < 0)
        return false;
    const bool locate = bLocatField;
    // With locating on, the move would pull the source cursor to the column named like the target
    // row, and that one would be mapped instead of the dragged one.
    bLocatField = false;
    dest.MoveTo(destinationRow);
    bLocatField = locate;
    // A row number past the end leaves no current row to assign to.
    if (dest.Eof())
        return false;
    return assign(src.Text(kFldName), src.Text(kFldType));
}

int TColumnMapping::MapAllFields()
{
    TQueryDataSet &src = link_.qry_Imp_Src_Fld();
    TQueryDataSet &dest = link_.qry_Imp_Dest_Fld();
    if (!HasRow(src) || !HasRow(dest))
        return 0;
    int mapped = 0;
    bLocatField = false;
    try {
        src.FetchAll();
        dest.FetchAll();
        const int srcName = src.FieldIndex(kFldName), srcType = src.FieldIndex(kFldType);
        const int destName = dest.FieldIndex(kFldName), destType = dest.FieldIndex(kFldType);
        for (int s = 0; s < src.RecordCount(); ++s) {
            const QString name = TRowSet::VariantText(src.RowValue(s, srcName));
            const QString type = TRowSet::VariantText(src.RowValue(s, srcType));
            // The loop does not stop at a match, and the result counts posts: one source column
            // that matches two destination rows adds 2.
            for (int d = 0; d < dest.RecordCount(); ++d) {
                // Names compare with their letter case.
                if (TRowSet::VariantText(dest.RowValue(d, destName)) != name ||
                    TRowSet::VariantText(dest.RowValue(d, destType)) != type)
                    continue;
                dest.MoveTo(d);
                PutValue(dest, QStringLiteral("sFldMap"), name);
                dest.Post();
                ++mapped;
            }
            progress();
        }
    } catch (...) {
        // Drops only the row being edited when the error came.
        if (dest.State() != TDataSetState::Browse)
            dest.Cancel();
        bLocatField = true;
        throw;
    }
    // Both cursors return to the top while locating is still off, so the destination move does not
    // shift the source cursor.
    src.First();
    dest.First();
    bLocatField = true;
    return mapped;
}

// ---- file header rows -----------------------------------------------------------------------

bool TColumnMapping::HasDestinationColumns() { return HasRow(link_.qry_Imp_Dest_Fld()); }

// With the qualifier ' and the separator ; the columns ID and NAME give 'ID';'NAME'. Without a
// current table or open columns the result is empty.
QString TColumnMapping::HeaderRow()
{
    TQueryDataSet &tables = link_.qry_Imp_Dest_Tbl();
    TQueryDataSet &dest = link_.qry_Imp_Dest_Fld();
    if (!HasRow(tables) || !dest.Active())
        return {};
    const QString qualifier = tables.Text(QStringLiteral("sHeaderQt"));
    const QString separator = tables.Text(QStringLiteral("sHeaderSep"));
    dest.FetchAll();
    const int name = dest.FieldIndex(kFldName);
    QStringList names;
    for (int row = 0; row < dest.RecordCount(); ++row)
        names << qualifier + TRowSet::VariantText(dest.RowValue(row, name)) + qualifier;
    return names.join(separator);
}

void TColumnMapping::WriteHeaderRow()
{
    TQueryDataSet &cfg = link_.qry_Imp_Cfg();
    if (!HasRow(cfg))
        return;
    const QString row = HeaderRow();
    PutValue(cfg, QStringLiteral("sSqlHeader"), row);
    cfg.Post();
    link_.qry_Imp_Dest_Fld().First();
}

void TColumnMapping::progress() const
{
    if (Progress)
        Progress();
}

void TColumnMapping::GenerateAllHeaderRows()
{
    TQueryDataSet &cfg = link_.qry_Imp_Cfg();
    if (!cfg.Active())
        return;
    bGenerateDestFileHeader = true;
    try {
        for (cfg.First(); !cfg.Eof(); cfg.Next()) {
            // Moving to another sequence does not reopen the lists by itself; without this call
            // the header would come from the previous sequence's table.
            FollowSequence();
            // The first destination table of the sequence gives the row.
            link_.qry_Imp_Dest_Tbl().First();
            const QString row = HeaderRow();
            PutValue(cfg, QStringLiteral("sSqlHeader"), row);
            cfg.Post();
            progress();
        }
    } catch (...) {
        if (cfg.State() != TDataSetState::Browse)
            cfg.Cancel();
        // Lowered on the error path as well as on success, so the flag is true only during the
        // run.
        bGenerateDestFileHeader = false;
        throw;
    }
    bGenerateDestFileHeader = false;
    cfg.First();
    FollowSequence();
}

// ---- every destination file of the template -------------------------------------------------

void TColumnMapping::setAllTables(const std::vector<std::pair<QString, QVariant>> &values)
{
    TQueryDataSet &cfg = link_.qry_Imp_Cfg();
    TQueryDataSet &tables = link_.qry_Imp_Dest_Tbl();
    if (!cfg.Active())
        return;
    try {
        // Two sequences with 3 and 1 tables make four posts and two progress calls.
        for (cfg.First(); !cfg.Eof(); cfg.Next()) {
            FollowSequence();
            for (tables.First(); !tables.Eof(); tables.Next()) {
                // All values go into the row before its single post.
                for (const auto &[field, value] : values)
                    PutValue(tables, field, value);
                tables.Post();
            }
            progress();
        }
    } catch (...) {
        if (tables.State() != TDataSetState::Browse)
            tables.Cancel();
        throw;
    }
    // Back on the first sequence, the lists still show the last one until FollowSequence reopens
    // them.
    cfg.First();
    FollowSequence();
    tables.First();
}

void TColumnMapping::SetAllDelimiters(const QString &delimiter)
{
    setAllTables({{QStringLiteral("sBodySep"), delimiter},
                  {QStringLiteral("sHeaderSep"), delimiter},
                  {QStringLiteral("sFooterSep"), delimiter}});
}

void TColumnMapping::SetAllQualifiers(const QString &qualifier)
{
    setAllTables({{QStringLiteral("sBodyQt"), qualifier},
                  {QStringLiteral("sHeaderQt"), qualifier},
                  {QStringLiteral("sFooterQt"), qualifier}});
}

void TColumnMapping::SetAllFolders(const QString &answer)
{
    // A folder code is a whole number: a fraction, an exponent, "inf" or "nan" would be stored as
    // a code that names no folder.
    int32_t code = 0;
    // Parsed before any table is touched. Blanks around the number are dropped, so " 12 " gives
    // 12, while the error quotes the answer as typed.
    if (!TryParseIntText(answer.trimmed(), code))
        throw EVxError(answer + " is invalid folder code");
    setAllTables({{QStringLiteral("iDestDirCode"), code}});
}

QString TColumnMapping::FilePathText()
{
    TQueryDataSet &tables = link_.qry_Imp_Dest_Tbl();
    if (!HasRow(tables))
        return {};
    SqlStatement q(repository_);
    q.setSql(QStringLiteral("Select * from Sys_Dir\nwhere iDirCode =:iDirCode"));
    q.setValue(u"iDirCode", tables.Value(QStringLiteral("iDestDirCode")));
    q.exec();
    if (!q.next())
        return {};
    const auto text = [&q](const char *field) { return q.value(QString::fromLatin1(field)).toString(); };
    // Built before the second next(), which moves the query off this row.
    const QString found = "[Folder Name]: " + text("sDirName") + "\r\n\r\n[Processing Server]: " + text("sProcSvr") +
                          "\r\n\r\n[Design File Path]: " + text("sClientPath") + "\r\n\r\n[Execution File Path]: " +
                          text("sPath");
    // A second row means that the code is ambiguous, so no folder text is returned.
    return q.next() ? QString() : found;
}

} // namespace vx::client
