/*
 * Reads a CSV file line by line and inserts its lines into the reference table of the chosen list
 * kind. Run opens the file and picks the loader, which passes each insert through TRowBatches and
 * learns whether the row was stored. Translation items, business groups and countries stop at the
 * first refused row; patterns, localities and streets skip it and go on. The address lists delete
 * their old rows first, while the other lists are added to.
 */
#include "ucCsvListImport.h"

#include "ucAddressLists.h"
#include "ucCsvListFile.h"
#include "ucPatternStore.h"
#include "ucRowBatches.h"

#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <array>

namespace vx::client {

namespace {

struct TKindInfo {
    TCsvListKind kind;
    const char *name;
    const char *format;
    const char *action;
    TReferenceList list;
};

// A new kind needs a row here, with the array size raised, and a case in Run. Without the row,
// info() falls back to the texts of the first entry.
const std::array<TKindInfo, 6> kKinds{{
    {TCsvListKind::TransItems, "TransItems", "From, To", "Import Translation Tables", TReferenceList::TransTables},
    {TCsvListKind::GroupItems, "GroupItems", "Item, Description", "Import Business Groups", TReferenceList::BusGroups},
    {TCsvListKind::Patterns, "Patterns",
     "Sequence #, Pattern, Replace Value, Case Sensitive, Break, Description, Input Test Value, Expected Test Result, "
     "Test Result",
     "Import Regular Expressions", TReferenceList::PatternGroups},
    {TCsvListKind::Countries, "Countries", "Country Name, Country Code", "Import Countries", TReferenceList::ParseAddress},
    {TCsvListKind::Localities, "Localities", "Postcode, Locality_Name, State_Name, State_Code", "Import Localities",
     TReferenceList::ParseAddress},
    {TCsvListKind::Streets, "Streets", "Street Name, Locality, Street Type", "Import Streets",
     TReferenceList::ParseAddress},
}};

const TKindInfo &info(TCsvListKind kind)
{
    for (const TKindInfo &k : kKinds)
        if (k.kind == kind)
            return k;
    return kKinds[0];
}

// A number column read from a file: empty counts as 0.
QVariant FlagValue(const QString &text)
{
    // Just the empty case is replaced: an empty field gives "0", " 1 " gives "1", and other text
    // passes through trimmed.
    return text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed();
}

} // namespace

TCsvListKind CsvListKindByName(const QString &name)
{
    for (const TKindInfo &k : kKinds)
        if (name == QLatin1String(k.name))
            return k.kind;
    // An unknown name raises here instead of falling back as info() does, so a wrong name cannot
    // load a file into another list.
    throw EVxError("Unknown reference list: " + name);
}

QString CsvListKindName(TCsvListKind kind) { return QString::fromLatin1(info(kind).name); }
QString CsvFormatText(TCsvListKind kind) { return QString::fromLatin1(info(kind).format); }
QString CsvActionType(TCsvListKind kind) { return QString::fromLatin1(info(kind).action); }
TReferenceList CsvReferenceList(TCsvListKind kind) { return info(kind).list; }

QString DecodePatternFieldValue(const QString &value)
{
    QString v = value;
    // For example "a%32%%34%b" becomes a, a blank, a double quote and b.
    v.replace(QStringLiteral("%32%"), QStringLiteral(" "), Qt::CaseInsensitive);
    v.replace(QStringLiteral("%34%"), QStringLiteral("\""), Qt::CaseInsensitive);
    return v;
}

TCsvListImport::TCsvListImport(DbConnection &db, TCsvListKind kind, const TCsvListTarget &target)
    : db_(db), kind_(kind), target_(target)
{
}

void TCsvListImport::counted()
{
    // Counts the lines read, not the rows stored, so a refused line counts too.
    ++iRecordCount;
    if (ShowRecordCount)
        ShowRecordCount(iRecordCount);
}

TRefOutcome TCsvListImport::Run(const QString &path, bool hasHeader)
{
    iRecordCount = 0;
    // The file is opened before a loader runs, so one that cannot be opened raises before old rows
    // are deleted.
    TCsvListFile file(path, hasHeader);
    switch (kind_) {
    case TCsvListKind::TransItems: return loadTransItems(file, false);
    case TCsvListKind::GroupItems: return loadTransItems(file, true);
    case TCsvListKind::Patterns: return loadPatterns(file);
    case TCsvListKind::Countries: return loadCountries(file);
    case TCsvListKind::Localities: return loadLocalities(file);
    case TCsvListKind::Streets: return loadStreets(file);
    }
    return {};
}

TRefOutcome TCsvListImport::loadTransItems(TCsvListFile &file, bool groups)
{
    // With fewer than two columns nothing is inserted, and the outcome is still done.
    if (file.ColumnCount() < 2)
        return {};
    SqlStatement q(db_);
    q.setSql(groups ? "insert into Sys_Grp_Det (iGrpHdrCode, sValue, sDesc) values (:code, :a, :b)"
                    : "insert into Sys_Dic_Det (iDicCode, sSrcValue, sDestValue) values (:code, :a, :b)");
    // The list code is bound once and holds for all lines; the loop sets only :a and :b.
    q.setValue(u"code", target_.listCode);
    TRowBatches batches(db_);
    while (file.Next()) {
        counted();
        q.setValue(u"a", file.Value(0));
        q.setValue(u"b", file.Value(1));
        // The first row that cannot be stored (a repeated value) ends the load; the rows
        // before it stay.
        if (!batches.Row([&] { q.exec(); })) {
            batches.Commit();
            // A business group reports the error of the refused row; a translation table ends with
            // a plain done outcome.
            return groups ? TRefOutcome::Text(batches.LastError()) : TRefOutcome();
        }
    }
    batches.Commit();
    return {};
}

void LoadPatternRows(DbConnection &db, TCsvListFile &file, double patternCode, const std::function<void()> &rowRead)
{
    // Two columns are enough. Value() gives an empty text for the missing ones, so the flags
    // become "0" and the other texts stay empty.
    if (file.ColumnCount() < 2)
        return;
    SqlStatement max(db);
    max.setSql("select Max(iSeqNo) as Max_iSeqNo from Sys_Pattrn_Det where iPattrnCode = :iPattrnCode");
    max.setValue(u"iPattrnCode", patternCode);
    max.exec();
    // New rows go on from the highest position in the table; the file's own Sequence # in column 0
    // is not read.
    double seq = max.next() ? max.numberValue(0) : 0;
    SqlStatement q(db);
    q.setSql("insert into Sys_Pattrn_Det (iSeqNo, iPattrnCode, sPattrnValue, sReplaceValue, iCaseSensitive, "
             "iTerminate, sDesc, sInputVal, sZivValue, sOutputValue) values (:iSeqNo, :iPattrnCode, :p, :r, :cs, "
             ":t, :d, :i, :z, :o)");
    q.setValue(u"iPattrnCode", patternCode);
    TRowBatches batches(db);
    while (file.Next()) {
        // Called before the expression is checked, so dropped lines are counted as well.
        if (rowRead)
            rowRead();
        // Decoded first, so the compile check below sees the expression exactly as it will be
        // stored.
        const QString pattern = DecodePatternFieldValue(file.Value(1));
        const QVariant caseSensitive = FlagValue(file.Value(3));
        // An expression the library cannot compile would fail every job that loads the table:
        // it is dropped like a repeated one.
        if (!PatternCompileError(pattern, caseSensitive.toInt()).isEmpty())
            continue;
        q.setValue(u"iSeqNo", seq + 1);
        q.setValue(u"p", pattern);
        q.setValue(u"r", DecodePatternFieldValue(file.Value(2)));
        q.setValue(u"cs", caseSensitive);
        q.setValue(u"t", FlagValue(DecodePatternFieldValue(file.Value(4))));
        q.setValue(u"d", DecodePatternFieldValue(file.Value(5)));
        q.setValue(u"i", DecodePatternFieldValue(file.Value(6)));
        q.setValue(u"z", DecodePatternFieldValue(file.Value(7)));
        q.setValue(u"o", DecodePatternFieldValue(file.Value(8)));
        // The position moves on only after a stored row, so dropped lines leave no gap. With a
        // highest position of 7 and three lines, the second of them invalid, the first gets 8 and
        // the third 9.
        if (batches.Row([&] { q.exec(); }))
            ++seq;
    }
    batches.Commit();
}

TRefOutcome TCsvListImport::loadPatterns(TCsvListFile &file)
{
    LoadPatternRows(db_, file, target_.listCode, [this] { counted(); });
    return {};
}

TRefOutcome TCsvListImport::loadCountries(TCsvListFile &file)
{
    // The columns are checked before the old list goes: a file of one column leaves it.
    if (file.ColumnCount() < 2)
        return {};
    // The whole country table goes, since the file replaces the complete list.
    RunAddressStatement(db_, "delete from Sys_ISO_Country");
    SqlStatement q(db_);
    q.setSql("insert into Sys_ISO_Country (sName, sCountryCode) values (:n, :c)");
    TRowBatches batches(db_);
    while (file.Next()) {
        counted();
        const QString name = file.Value(0).toUpper(), code = file.Value(1).toUpper();
        q.setValue(u"n", name);
        q.setValue(u"c", code);
        if (!batches.Row([&] { q.exec(); })) {
            batches.Commit();
            // Names the refused row as it was bound: the line "France,fr" shows as "[FRANCE,FR] ".
            // The countries before it stay.
            return {kMsgDuplicateEntry, {}, "[" + name + "," + code + "] "};
        }
    }
    batches.Commit();
    return {};
}

// The insert must have the placeholders :v0 up to :v(columns - 1), and the caller must have bound
// the fixed ones. With 3 columns the loop sets :v0, :v1 and :v2 on every line.
void TCsvListImport::insertUpperRows(TCsvListFile &file, SqlStatement &insert, int columns)
{
    TRowBatches batches(db_);
    while (file.Next()) {
        counted();
        for (int i = 0; i < columns; ++i)
            insert.setValue(QStringLiteral("v%1").arg(i), file.Value(i).toUpper());
        // A line that cannot be stored is dropped; the next one follows.
        batches.Row([&] { insert.exec(); });
    }
    batches.Commit();
}

TRefOutcome TCsvListImport::loadLocalities(TCsvListFile &file)
{
    if (file.ColumnCount() < 2)
        return {};
    const QString country = target_.sCountryCode;
    // States and postcodes are emptied along with the localities because both are rebuilt from the
    // new rows below. Other countries keep theirs.
    for (const char *table : {"Sys_Localities", "Sys_State", "Sys_PCode"})
        RunAddressStatement(db_, QString("delete from %1 where sCountryCode=:sCountryCode").arg(table), country);
    SqlStatement q(db_);
    // The file's order is postcode, locality, state name, state code, so the state name goes into
    // Comments and the state code into State.
    q.setSql("insert into Sys_Localities (sCountryCode, Pcode, Locality, Comments, State, Category) "
             "values (:c, :v0, :v1, :v2, :v3, 'Delivery Area')");
    q.setValue(u"c", country);
    // Must finish before the reads below, which take states and postcodes from the stored
    // localities; a dropped line adds neither.
    insertUpperRows(file, q, 4);
    // The country's states and postcodes are the ones its localities name.
    TRowBatches batches(db_);
    SqlStatement read(db_);
    SqlStatement write(db_);
    // The first pass fills the states, the second the postcodes. The grouping yields each value
    // once for the country.
    for (const bool states : {true, false}) {
        read.setSql(states ? "select State from Sys_Localities where sCountryCode=:sCountryCode group by State"
                           : "select Pcode from Sys_Localities where sCountryCode=:sCountryCode group by Pcode");
        read.setValue(u"sCountryCode", country);
        read.exec();
        write.setSql(states ? "insert into Sys_State (sCountryCode, State) values (:c, :v)"
                            : "insert into Sys_PCode (sCountryCode, PCode) values (:c, :v)");
        write.setValue(u"c", country);
        while (read.next()) {
            const QString v = read.value(0).toString();
            write.setValue(u"v", states ? v.toUpper() : v);
            // A value the table refuses is skipped and the rest still go in.
            batches.Row([&] { write.exec(); });
        }
    }
    batches.Commit();
    return {};
}

TRefOutcome TCsvListImport::loadStreets(TCsvListFile &file)
{
    if (file.ColumnCount() < 2)
        return {};
    // Only the streets of this country and state are replaced; the other states of the country
    // keep theirs.
    RunAddressStatement(db_, "delete from Sys_Street where sCountryCode=:sCountryCode and State=:State",
                        target_.sCountryCode, target_.sState);
    SqlStatement q(db_);
    q.setSql("insert into Sys_Street (sCountryCode, State, Street, Locality, sStreet_Type) "
             "values (:c, :s, :v0, :v1, :v2)");
    q.setValue(u"c", target_.sCountryCode.toUpper());
    q.setValue(u"s", target_.sState.toUpper());
    // Street name, locality and street type become :v0 to :v2; in a file of two columns the type
    // is an empty text.
    insertUpperRows(file, q, 3);
    return {};
}

} // namespace vx::client
