/*
 * Turns the profile of a source database into template sequences, one for each chosen table that
 * the profile holds. The profile is read from pathmere_, new codes are drawn through counters_,
 * and the rows go into buffer_ under one template version. GenerateConfiguration picks a variant
 * by destination type, and GenerateMaskingConfiguration builds update sequences from masking
 * definitions. Each variant looks the table up, then inserts the sequence, its source fields, the
 * destination table and its fields, because later rows carry the codes of earlier ones.
 * iSourceDBCode_ must be set before any lookup.
 */
#include "client/repository/ucProfileGeneration.h"

#include "client/foundation/ucKeyCounter.h"
#include "client/foundation/ucRecordFilters.h"
#include "client/foundation/ucTemplateStore.h"
#include "client/repository/ucRepositoryFile.h"
#include "common/ucTextRoutines.h"
#include "platform/vxError.h"

#include <QRegularExpression>
#include <algorithm>

namespace vx::client {

namespace {

const QString kQuote = QStringLiteral("\"");
const QString kSeparator = QStringLiteral(",");

// A destination column whose definition does not depend on the profile. The map is stored as it
// stands in sFldMap, so a text constant has to bring its own quotes: FileFormat maps to "CSV" with
// the quotes included, while DataSet maps to the bare name BQ_DATASET.
struct TFixedColumn {
    const char *name, *type;
    int len;
    const char *map;
};
// The BigQuery method's destination columns, in position order.
const TFixedColumn kGoogleColumns[] = {
    {"DataSet", "VARCHAR", 256, "BQ_DATASET"},
    {"TableName", "VARCHAR", 256, "BQ_TABLENAME"},
    {"FileName", "VARCHAR", 256, "FileName"},
    {"FileFormat", "VARCHAR", 256, "\"CSV\""},
    {"BucketName", "VARCHAR", 256, "GS_BUCKETNAME"},
    {"SkipRows", "INTEGER", 5, "1"},
    {"OtherParams", "VARCHAR", 512, "\", allow_quoted_newlines = True\""},
};
const char *const kPowerShellColumns[] = {"CommandLine", "LogFileName"};

const TFixedColumn &GoogleColumn(int index)
{
    // The table has seven entries, so 0 to 6 pass; any other index throws instead of reading
    // outside the array.
    if (index < 0 || index >= int(std::size(kGoogleColumns)))
        throw EVxError(QStringLiteral("No BigQuery column %1").arg(index));
    return kGoogleColumns[index];
}

} // namespace

// One profiled table: its Pth_Tables row's code and its columns (all, and the key columns), each
// as the Pth_Fields row gives it.
struct TProfileGeneration::TProfiledTable {
    struct Column {
        QString sName, STYPE, SNULLABLE;
        QVariant ILENGTH, IDECIMALS, IFLDPOSINFILE;
    };
    QVariant iTablesCode;
    QList<Column> columns, keys;
};

// The three connections are kept by reference and must outlive this object. The two numbers name
// the template version that each inserted row belongs to.
TProfileGeneration::TProfileGeneration(DbConnection &pathmere, DbConnection &buffer, DbConnection &counters,
                                       qint64 iMainCode, qint64 iVerNum)
    : pathmere_(pathmere), buffer_(buffer), counters_(counters), iMainCode_(iMainCode), iVerNum_(iVerNum)
{
}

// ---- pure helpers ---------------------------------------------------------------------------

TGenerationRunType TProfileGeneration::RunTypeOf(const QString &destType)
{
    if (destType == u"BigQuery")
        return TGenerationRunType::BigQuery;
    if (destType == u"Plug-in")
        return TGenerationRunType::PlugIn;
    // "File" ends up here like any other destination type; AddConfiguration tells the file case
    // apart later by looking at sDestType again.
    return TGenerationRunType::Migration;
}

QString TProfileGeneration::ProfileListSql(const QString &maxClassViewLevel, const QString &caveats)
{
    // The two #_ placeholders are for FillRecordFilters, which gets the class level and the
    // caveats. The :sRecord_Type and :sDBType parameters stay in the text, to be bound when the
    // statement is run.
    return FillRecordFilters(QStringLiteral("Select A.* from Pth_SourceDB A where A.ideleted =0 \n"
                                            "and A.sRecord_Type =:sRecord_Type\n"
                                            "and A.sDBType=:sDBType\n"
                                            "and A.iclass_level <= #_iclass_level\n"
                                            "and A.icaveat_id in #_icaveat_id\n"
                                            "order by A.dtCreated DESC"),
                             maxClassViewLevel, caveats);
}

QStringList TProfileGeneration::SortedTables(QStringList tables)
{
    // The comparison ignores case, so "emp" and "EMP" count as equal; the stable sort then keeps
    // them in the order they were given.
    std::stable_sort(tables.begin(), tables.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return tables;
}

QStringList TProfileGeneration::TablesInRange(const QStringList &available, const QString &from, const QString &to)
{
    // Positions count from 1 and both ends are included. With five tables, "2" and "4" give the
    // second to the fourth; blank ends stand for the first and the last table. "0" and "9" are
    // drawn in to 1 and 5, while text that is not a number, a start past the end or a start after
    // the stop gives an empty list.
    bool okFrom = true, okTo = true;
    const qsizetype first = from.isEmpty() ? 1 : from.toLongLong(&okFrom);
    const qsizetype last = to.isEmpty() ? available.size() : to.toLongLong(&okTo);
    if (!okFrom || !okTo || first > available.size())
        return {};
    QStringList moved;
    // Position p is index p - 1, and the two bounds keep that index inside the list.
    for (qsizetype p = std::max<qsizetype>(first, 1); p <= std::min(last, available.size()); ++p)
        moved << available.at(p - 1);
    return moved;
}

QString TProfileGeneration::WithTableName(const QString &statement, const QString &tableName)
{
    // Works on a copy, since replace changes its string in place. The placeholder is found in any
    // case and at each occurrence: "select * from _tablename_" with HR.EMP becomes "select * from
    // HR.EMP".
    QString result = statement;
    return result.replace(QStringLiteral("_TableName_"), tableName, Qt::CaseInsensitive);
}

QString TProfileGeneration::GetGoogleColName(int index) { return QString::fromLatin1(GoogleColumn(index).name); }
QString TProfileGeneration::GetGoogleColType(int index) { return QString::fromLatin1(GoogleColumn(index).type); }
int TProfileGeneration::GetGoogleColLen(int index) { return GoogleColumn(index).len; }
QString TProfileGeneration::GetGoogleColMap(int index) { return QString::fromLatin1(GoogleColumn(index).map); }

QString TProfileGeneration::GetPowerShellMap(int index)
{
    // The same two names serve as source and destination columns of a plug-in sequence, so only 0
    // and 1 are accepted.
    if (index < 0 || index > 1)
        throw EVxError(QStringLiteral("No plug-in column %1").arg(index));
    return QString::fromLatin1(kPowerShellColumns[index]);
}

namespace {

// The texts come from the profile database and become rule text: each is admitted only as what
// it stands for there, so none can add to the rule.
QString MaskingKey(const QString &key)
{
    // Blanks around the number are dropped and the rest must fit 32 bits: " -7 " becomes "(-7)"
    // and "42" stays "42", while an empty key, "4x" or "3000000000" throws.
    bool ok = false;
    const qint32 value = key.trimmed().toInt(&ok);
    if (!ok)
        throw EVxError("The masking key \"" + key + "\" is not a whole number");
    // The rule language takes a negative number as an argument only in parentheses.
    return value < 0 ? "(" + QString::number(value) + ")" : QString::number(value);
}

QString MaskingColumn(const QString &column)
{
    // The names the rule language reads as a column's variable without delimiters.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    // A dot is accepted after the first character, so HR.CITY passes; "1ST" and "MY COL" throw,
    // because they would not be read as one variable.
    if (!name.match(column).hasMatch())
        throw EVxError("The masked column name \"" + column + "\" cannot be named in a rule");
    return column;
}

QString RuleText(const QString &text)
{
    // An inner quote is doubled so that it does not end the literal early: a"b becomes "a""b",
    // outer quotes included.
    return kQuote + QString(text).replace(kQuote, kQuote + kQuote) + kQuote;
}

} // namespace

QString TProfileGeneration::MaskingMap(const QString &maskingType, const QString &column, const QString &list,
                                       const QString &key)
{
    // Each part passes through its helper before it is joined to the rule: "Shuffle" on CITY with
    // key -7 gives shuffle(CITY,(-7)). The random variant uses neither column nor key, so a bad
    // key does not stop it. A type that is not listed gives an empty map and no error.
    if (maskingType == u"Masked Group Item")
        return "GetMaskedGroupItem(" + MaskingColumn(column) + "," + RuleText(list) + "," + MaskingKey(key) + ")";
    if (maskingType == u"Random Group Item")
        return "GetRandGroupItem(" + RuleText(list) + ")";
    if (maskingType == u"Shuffle")
        return "shuffle(" + MaskingColumn(column) + "," + MaskingKey(key) + ")";
    return {};
}

// ---- the profile ----------------------------------------------------------------------------

QStringList TProfileGeneration::ProfileTables(DbConnection &pathmere, double iSourceDBCode)
{
    // The names come in the database's own sort order; GenerateConfiguration sorts its tables
    // again without regard to case.
    auto q = RunStatement(pathmere, "Select * from Pth_Tables\nwhere \niSourceDBCode=:iSourceDBCode\norder by sName",
                          {{"iSourceDBCode", iSourceDBCode}});
    QStringList names;
    while (q->next())
        names << q->value(QStringLiteral("sName")).toString();
    return names;
}

bool TProfileGeneration::findTable(const QString &tableName, TProfiledTable &table)
{
    {
        auto q = RunStatement(pathmere_,
                              "Select * from Pth_Tables\nwhere \niSourceDBCode=:iSourceDBCode\nand sName =:sName",
                              {{"iSourceDBCode", iSourceDBCode_}, {"sName", tableName}});
        // A table that the profile does not hold is reported as false and is no error; the Add
        // methods then return without inserting anything.
        if (!q->next())
            return false;
        table.iTablesCode = q->value(QStringLiteral("iTablesCode"));
    }
    // Both reads share the table's code and the column layout, and differ only in the statement
    // and the list they fill.
    const auto read = [&](const QString &sql, QList<TProfiledTable::Column> &into) {
        auto q = RunStatement(pathmere_, sql, {{"iTablesCode", table.iTablesCode}});
        while (q->next())
            into.append({q->value(QStringLiteral("sName")).toString(), q->value(QStringLiteral("STYPE")).toString(),
                         q->value(QStringLiteral("SNULLABLE")).toString(), q->value(QStringLiteral("ILENGTH")),
                         q->value(QStringLiteral("IDECIMALS")), q->value(QStringLiteral("IFLDPOSINFILE"))});
    };
    read("Select * from Pth_Fields\nwhere \niTablesCode=:iTablesCode\norder by IFLDPOSINFILE", table.columns);
    // Keys are the fields with IPKEY 4, in file order. They are in table.columns as well, because
    // the first read has no such condition.
    read("Select * from Pth_Fields\nwhere \niTablesCode=:iTablesCode\nand IPKEY = 4\norder by IFLDPOSINFILE",
         table.keys);
    return true;
}

QList<std::pair<QString, QString>> TProfileGeneration::keysOf(const TProfiledTable &table)
{
    QList<std::pair<QString, QString>> keys;
    // A sequence has room for three source keys, so a fourth key column is left out.
    for (const auto &k : table.keys.mid(0, 3))
        keys.append({k.sName, k.STYPE});
    // Without a key the first column stands in, with a null type that makes addSequence leave the
    // type column out. A table without columns gives an empty name.
    if (keys.isEmpty())
        keys.append({table.columns.isEmpty() ? QString() : table.columns.first().sName, QString()});
    return keys;
}

// ---- rows into the buffer -------------------------------------------------------------------

qint64 TProfileGeneration::draw(const QString &counter) { return TKeyCounter::Next(counters_, counter); }

qint64 TProfileGeneration::nextCfgSeq() { return NextCfgSeq(buffer_, iMainCode_, iVerNum_); }

qint64 TProfileGeneration::nextTblSeq(qint64 cfgCode)
{
    // Counts the destination tables the sequence already has: with none the new one gets 1, with
    // two it gets 3. It has to run before the insert of the row that it numbers.
    auto q = RunStatement(buffer_,
                          "select count(*) from Imp_Dest_Tbl where iCfgCode = :iCfgCode and iMainCode = :iMainCode "
                          "and iVerNum = :iVerNum",
                          {{"iCfgCode", cfgCode}, {"iMainCode", iMainCode_}, {"iVerNum", iVerNum_}});
    return (q->next() ? qint64(q->numberValue(0)) : 0) + 1;
}

qint64 TProfileGeneration::addSequence(const QString &description, const QString &sql, const QString &header,
                                       const QList<std::pair<QString, QString>> &keys)
{
    // Drawn before the row is built and returned at the end, because the source fields, the
    // destination table and its fields all store this code.
    const qint64 cfgCode = draw(QStringLiteral("SEQ_ImpCfgCode"));
    TRowValues row = {{"iCfgCode", cfgCode},          {"iMainCode", iMainCode_},   {"iVerNum", iVerNum_},
                      {"iMinCounter", qint64(0)},     {"iMaxCounter", qint64(100000)},
                      {"iTruncateAccTbl", qint64(0)}, {"iCurrentCounter", qint64(0)},
                      {"iCfgSeq", nextCfgSeq()},      {"sDescription", description},
                      {"sSrcSqlQry", sql}};
    // The test is for null, not for empty: a null header leaves sSqlHeader out of the insert,
    // whereas an empty but non-null one would be written.
    if (!header.isNull())
        row.emplace_back("sSqlHeader", header);
    // The keys become sSrcKey1 to sSrcKey3, each with its own Type column when a type is known. A
    // second key ID of type INTEGER fills sSrcKey2 and sSrcKey2Type.
    for (int i = 0; i < keys.size() && i < 3; ++i) {
        const QString n = QString::number(i + 1);
        row.emplace_back("sSrcKey" + n, keys[i].first);
        if (!keys[i].second.isNull())
            row.emplace_back("sSrcKey" + n + "Type", keys[i].second);
    }
    // The column list is derived from the finished row, so the optional columns added above appear
    // in both or in neither.
    QStringList columns;
    for (const auto &[c, v] : row)
        columns << c;
    TypedRowWriter(buffer_, QStringLiteral("Imp_Cfg"), columns).insert(row);
    return cfgCode;
}

void TProfileGeneration::addSrcField(qint64 cfgCode, const QString &name, const QString &type, const QVariant &len,
                                     const QVariant &decimals, const QVariant &position, const QString &map)
{
    // Source and destination fields draw their iFldCode from the same counter, so the two tables
    // share one range of codes.
    const TRowValues row = {{"iFldCode", draw(QStringLiteral("SEQ_ImpFldCode"))},
                            {"iCfgCode", cfgCode},
                            {"iMainCode", iMainCode_},
                            {"iVerNum", iVerNum_},
                            {"sFldName", name},
                            {"sFldType", type},
                            {"sFldMap", map},
                            {"iFldPosInFile", position},
                            {"iVertual", qint64(0)},
                            {"iFldLen", len},
                            {"iDecimals", decimals},
                            {"iFldStratPos", qint64(1)}};
    QStringList columns;
    for (const auto &[c, v] : row)
        columns << c;
    TypedRowWriter(buffer_, QStringLiteral("Imp_Src_Fld"), columns).insert(row);
}

qint64 TProfileGeneration::addDestTable(qint64 cfgCode, const QString &name, const QString &method,
                                        const TProfiledTable &table, const QString &dateFmt, const QString &timeFmt,
                                        bool file)
{
    // Returned to the caller, which needs it as iTblCode in each destination field.
    const qint64 tblCode = draw(QStringLiteral("SEQ_ImpTblCode"));
    TRowValues row = {{"iTblCode", tblCode},        {"iMainCode", iMainCode_},   {"iVerNum", iVerNum_},
                      {"iCfgCode", cfgCode},        {"iTblSeq", nextTblSeq(cfgCode)},
                      {"sTblName", name},           {"sPurge", QStringLiteral("No")},
                      {"sLog", QStringLiteral("Yes")}, {"sDestDateFmt", dateFmt},
                      {"sDestTimeFmt", timeFmt},    {"sHeaderSep", kSeparator},  {"sBodySep", kSeparator},
                      {"sFooterSep", kSeparator},   {"sHeaderQt", kQuote},       {"sBodyQt", kQuote},
                      {"sFooterQt", kQuote},        {"sMethod", method}};
    if (file) {
        // Dots in the table name would read as file extensions, so HR.EMP becomes HR_EMP.csv.
        row.emplace_back("sSqlFileName", QString(name).replace(u'.', u'_') + ".csv");
        row.emplace_back("sDestFileType", QStringLiteral("Text"));
        // A blank folder code leaves iDestDirCode out of the insert; any other text must be a
        // whole number, or the method throws before this row is written.
        if (!options_.sFolderCode.isEmpty()) {
            bool ok = false;
            const qint64 folder = options_.sFolderCode.toLongLong(&ok);
            if (!ok)
                throw EVxError("'" + options_.sFolderCode + "' is not a valid integer value");
            row.emplace_back("iDestDirCode", folder);
        }
    }
    const char *const keyColumns[] = {"sPrmyKey", "sKey2", "sKey3"};
    // Mirrors keysOf on the destination side: without key columns the first column serves as
    // primary key. The loop below then has nothing to do, so sPrmyKey is not added twice.
    if (table.keys.isEmpty())
        row.emplace_back("sPrmyKey", table.columns.isEmpty() ? QString() : table.columns.first().sName);
    for (int i = 0; i < table.keys.size() && i < 3; ++i)
        row.emplace_back(keyColumns[i], table.keys[i].sName);
    QStringList columns;
    for (const auto &[c, v] : row)
        columns << c;
    TypedRowWriter(buffer_, QStringLiteral("Imp_Dest_Tbl"), columns).insert(row);
    return tblCode;
}

void TProfileGeneration::addDestField(qint64 cfgCode, qint64 tblCode, const QString &name, const QString &type,
                                      const QVariant &len, const QVariant &decimals, const QVariant &position,
                                      const QString &map, const QString &mandatory)
{
    // iTblCode ties the field to its destination table and iCfgCode to the sequence, so both rows
    // have to be inserted first.
    const TRowValues row = {{"iFldCode", draw(QStringLiteral("SEQ_ImpFldCode"))},
                            {"iCfgCode", cfgCode},
                            {"iMainCode", iMainCode_},
                            {"iVerNum", iVerNum_},
                            {"iTblCode", tblCode},
                            {"sFldName", name},
                            {"sFldType", type},
                            {"iFldLen", len},
                            {"iDecimals", decimals},
                            {"iFldPosInFile", position},
                            {"sFldMap", map},
                            {"sFldIsMand", mandatory},
                            {"sAppend", QStringLiteral("No")}};
    QStringList columns;
    for (const auto &[c, v] : row)
        columns << c;
    TypedRowWriter(buffer_, QStringLiteral("Imp_Dest_Fld"), columns).insert(row);
}

// ---- the variants ---------------------------------------------------------------------------

int TProfileGeneration::GenerateConfiguration(double iSourceDBCode, const QStringList &tables,
                                              const TGenerationOptions &options)
{
    // Both members have to be set before the loop: findTable looks the tables up by
    // iSourceDBCode_, and the Add methods take their statement, formats and folder from options_.
    iSourceDBCode_ = iSourceDBCode;
    options_ = options;
    const TGenerationRunType runType = RunTypeOf(options.sDestType);
    // The result is the distance between the next free sequence number before and after: 4 before
    // and 7 after means three sequences were added. Tables missing from the profile do not move
    // the number and so are not counted.
    const int before = int(NextCfgSeq(buffer_, iMainCode_, iVerNum_));
    // The sorted order decides the sequence numbers, since each Add method takes the next free
    // one.
    for (const QString &table : SortedTables(tables)) {
        switch (runType) {
        case TGenerationRunType::Migration:
            AddConfiguration(table);
            break;
        case TGenerationRunType::BigQuery:
            AddConfigurationBQ(table);
            break;
        case TGenerationRunType::PlugIn:
            AddConfigurationPS(table);
            break;
        }
    }
    return int(NextCfgSeq(buffer_, iMainCode_, iVerNum_)) - before;
}

void TProfileGeneration::AddConfiguration(const QString &tableName)
{
    TProfiledTable table;
    if (!findTable(tableName, table))
        return;
    const bool file = options_.sDestType == u"File";
    // The table name is put into the statement and the scripts only. The where text is appended as
    // entered, so a _TableName_ in it stays as it is.
    QString sql = WithTableName(options_.sStatement, tableName);
    if (!options_.sWhere.trimmed().isEmpty())
        sql += "\r\nWhere " + options_.sWhere;
    // Scripts of nothing but blanks give a null header, which addSequence leaves out of the row.
    const QString header =
        options_.sScripts.trimmed().isEmpty() ? QString() : WithTableName(options_.sScripts, tableName);
    const qint64 cfg = addSequence(tableName, sql, header, keysOf(table));
    for (const auto &c : table.columns)
        addSrcField(cfg, c.sName, c.STYPE, c.ILENGTH, c.IDECIMALS, c.IFLDPOSINFILE, c.sName);
    // A file destination takes precedence over bCopy, which only chooses between Copy and Insert
    // for database tables.
    const QString method = file ? QStringLiteral("File") : options_.bCopy ? QStringLiteral("Copy") : QStringLiteral("Insert");
    const qint64 tbl =
        addDestTable(cfg, tableName, method, table, options_.sDestDateFmt, options_.sDestTimeFmt, file);
    // A column is optional only if the profile says "Yes" to nulls; "No", a blank or any other
    // text makes it mandatory.
    for (const auto &c : table.columns)
        addDestField(cfg, tbl, c.sName, c.STYPE, c.ILENGTH, c.IDECIMALS, c.IFLDPOSINFILE, c.sName,
                     c.SNULLABLE == u"Yes" ? QStringLiteral("No") : QStringLiteral("Yes"));
}

void TProfileGeneration::AddConfigurationBQ(const QString &tableName)
{
    TProfiledTable table;
    if (!findTable(tableName, table))
        return;
    // This variant uses the statement alone: sWhere and sScripts are not read, and the null header
    // keeps sSqlHeader out of the row.
    const qint64 cfg = addSequence(tableName, WithTableName(options_.sStatement, tableName), QString(), keysOf(table));
    for (const auto &c : table.columns)
        addSrcField(cfg, c.sName, c.STYPE, c.ILENGTH, c.IDECIMALS, c.IFLDPOSINFILE, c.sName);
    const qint64 tbl = addDestTable(cfg, QStringLiteral("BigQuery_DataSet"), QStringLiteral("BigQuery Table"), table,
                                    options_.sDestDateFmt, options_.sDestTimeFmt, false);
    // The profiled columns appear on the source side only; the destination gets the seven fixed
    // columns. Positions start at 1, so DataSet is 1 and OtherParams is 7.
    for (int i = 0; i < int(std::size(kGoogleColumns)); ++i)
        addDestField(cfg, tbl, GetGoogleColName(i), GetGoogleColType(i), qint64(GetGoogleColLen(i)), qint64(0),
                     qint64(i + 1), GetGoogleColMap(i), QStringLiteral("Yes"));
}

void TProfileGeneration::AddConfigurationPS(const QString &tableName)
{
    TProfiledTable table;
    if (!findTable(tableName, table))
        return;
    // Dots become underscores in the name put into the statement, so HR.EMP appears there as
    // HR_EMP. The profile lookup above needs the name as it was given.
    const QString sql = WithTableName(options_.sStatement, QString(tableName).replace(u'.', u'_'));
    // The first fixed column is the only source key and has no type. The profiled columns are not
    // copied; the profile only confirms the table and supplies the destination keys.
    const qint64 cfg = addSequence(tableName, sql, QString(), {{GetPowerShellMap(0), QString()}});
    for (int i = 0; i < 2; ++i)
        addSrcField(cfg, GetPowerShellMap(i), QStringLiteral("STRING"), qint64(512), qint64(0), qint64(i + 1),
                    GetPowerShellMap(i));
    const qint64 tbl = addDestTable(cfg, options_.sPlugInName, QStringLiteral("Plug-in"), table,
                                    options_.sDestDateFmt, options_.sDestTimeFmt, false);
    // Both sides have the same names, types, lengths and positions, so each destination column
    // maps to the source column of its own name.
    for (int i = 0; i < 2; ++i)
        addDestField(cfg, tbl, GetPowerShellMap(i), QStringLiteral("STRING"), qint64(512), qint64(0), qint64(i + 1),
                     GetPowerShellMap(i), QStringLiteral("Yes"));
}

int TProfileGeneration::GenerateMaskingConfiguration(double iSourceDBCode)
{
    iSourceDBCode_ = iSourceDBCode;
    struct Entry {
        QString table, prefix, keys;
    };
    // One entry for each distinct combination of table, prefix and key text, so a table masked in
    // several columns still gives one sequence as long as these three agree. They are read in full
    // before the loop starts further queries on the same connection.
    std::vector<Entry> entries;
    {
        auto q = RunStatement(pathmere_,
                              "select distinct sTablesName,sTablesPrifix,sCustomFld2 from Pth_Masking\n"
                              "where iSourceDBCode=:iSourceDBCode\n"
                              "group by sTablesName,sTablesPrifix,sCustomFld2",
                              {{"iSourceDBCode", iSourceDBCode}});
        while (q->next())
            entries.push_back({q->value(QStringLiteral("sTablesName")).toString(),
                               q->value(QStringLiteral("sTablesPrifix")).toString(),
                               q->value(QStringLiteral("sCustomFld2")).toString()});
    }
    const int before = int(NextCfgSeq(buffer_, iMainCode_, iVerNum_));
    lstTemp.clear();
    lstKeys.clear();
    for (const Entry &e : entries) {
        // The key text holds column names separated by bars. lstTemp serves as the filter for
        // source fields and lstKeys as the fallback for keys, so both must be filled before
        // AddMaskingConfiguration reads them.
        SplitText(e.keys, u'|', lstTemp);
        SplitText(e.keys, u'|', lstKeys);
        AddMaskingConfiguration(e.prefix, e.table);
    }
    return int(NextCfgSeq(buffer_, iMainCode_, iVerNum_)) - before;
}

void TProfileGeneration::AddMaskingConfiguration(const QString &prefix, const QString &tableName)
{
    TProfiledTable table;
    if (!findTable(tableName, table))
        return;
    struct Masked {
        QString field, type, maskingType, key, list;
        QVariant len, decimals;
    };
    QList<Masked> masked;
    {
        auto q = RunStatement(pathmere_,
                              "select * from Pth_Masking\nwhere iSourceDBCode=:iSourceDBCode\nand sTablesName =:sTablesName",
                              {{"iSourceDBCode", iSourceDBCode_}, {"sTablesName", tableName}});
        while (q->next()) {
            masked.append({q->value(QStringLiteral("sFieldName")).toString(),
                           q->value(QStringLiteral("sFieldType")).toString(),
                           q->value(QStringLiteral("sMaskingType")).toString(),
                           q->value(QStringLiteral("sEncKey")).toString(),
                           q->value(QStringLiteral("sCustomFld1")).toString(), q->value(QStringLiteral("ILENGTH")),
                           q->value(QStringLiteral("IDECIMALS"))});
            // Masked fields join the key names in lstTemp; without this the source field loop
            // below would leave out the columns that the rules read.
            lstTemp << masked.last().field;
        }
    }
    QList<std::pair<QString, QString>> keys;
    for (const auto &k : table.keys.mid(0, 3))
        keys.append({k.sName, k.STYPE});
    // Keys from the profile win. Only when it has none are the names listed with the masking
    // definition used, and those are typed STRING because no type comes with them.
    if (keys.isEmpty())
        for (const QString &k : lstKeys.mid(0, 3))
            keys.append({k, QStringLiteral("STRING")});
    // The rows are read from the plain table and written to the prefixed one: prefix "T_" and
    // table EMP give the description "EMP --> T_EMP" and the statement "SELECT * FROM EMP".
    const qint64 cfg = addSequence(tableName + " --> " + prefix + tableName, "SELECT * FROM " + tableName, QString(), keys);
    // Only keys and masked columns become source fields, compared without regard to case, although
    // the statement selects every column.
    for (const auto &c : table.columns)
        if (lstTemp.contains(c.sName, Qt::CaseInsensitive))
            addSrcField(cfg, c.sName, c.STYPE, c.ILENGTH, c.IDECIMALS, c.IFLDPOSINFILE, c.sName);
    // The date and time formats are fixed here, since a masking run takes no options of its own.
    const qint64 tbl = addDestTable(cfg, prefix + tableName, QStringLiteral("Update"), table,
                                    QStringLiteral("dd/mm/yyyy"), QStringLiteral("hh:nn:ss"), false);
    // Masked fields are numbered 1, 2, 3 in the order they were read, not by their position in the
    // profile.
    qint64 position = 0;
    // MaskingMap throws on a key or column name that it cannot admit, which ends the run with the
    // rows inserted so far already sent to the buffer.
    for (const Masked &m : masked)
        addDestField(cfg, tbl, m.field, m.type, m.len, m.decimals, ++position,
                     MaskingMap(m.maskingType, m.field, m.list, m.key), QStringLiteral("Yes"));
}

} // namespace vx::client
