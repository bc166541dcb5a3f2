/*
 * Replaces the columns of the current destination table with a freshly found set and then fills in
 * placeholder rules. Generate picks one generator by destination kind and method; the generator
 * asks where needed, deletes the old rows through ClearTable, collects the columns and writes them
 * as new rows through AppendColumn, mostly by way of TDestCandidate and WriteCandidates. The
 * generators share the window's Columns and Tables datasets, so the current row of Tables decides
 * which table is changed. finish reopens the lists afterwards, and WriteDefaultRules runs last
 * because it looks up the new rows by name.
 */
#include "ucDestColumnGenerator.h"

#include "ucDestTables.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucVisualLib.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucADOUtils.h"
#include "client/foundation/ucTemplateStore.h"
#include "client/foundation/ucWaitWork.h"
#include "client/templates/ucColumnMapping.h"
#include "client/templates/ucConfigSession.h"
#include "client/templates/ucSourceColumnsGenerator.h"
#include "common/vxSqlStatement.h"
#include "platform/vxDynamicLibrary.h"
#include "platform/vxError.h"

namespace vx::client {

namespace {

// The order of the select list is a contract with ReadOracleColumns, which reads the values by
// index. Sorting by column_name makes the generated positions alphabetical instead of following
// the table's own column order.
const QString kOracleColumnsSql = QStringLiteral(
    "SELECT column_name,data_type,data_length,data_precision,data_scale,nullable  FROM user_tab_columns  WHERE "
    "table_name = :table_name order by column_name");

// A result column's length when the driver reports no precision for a whole number.
int IntegerDigits(TFieldType type)
{
    // The digits cover the largest value of each type: 32767 has 5, 9223372036854775807 has 19,
    // and the 32-bit 2147483647 has 10, which also serves for whatever else reaches the default.
    switch (type) {
    case ftSmallint: return 5;
    case ftLargeint: return 19;
    default: return 10;
    }
}

} // namespace

// The destination kind is read once here, so a later change of the kind is not noticed by this
// object. The connection is kept as a plain pointer and not deleted here, so it must outlive the
// generator.
TDestColumnGenerator::TDestColumnGenerator(TDestTables &window, DbConnection *destination)
    : window_(window), destination_(destination), kind_(window.DestKind())
{
}

QString TDestColumnGenerator::CandidateType(const QString &typeText, const QString &destKind)
{
    // Only the part before the first "=" is the type word: "nvarchar2=256" is normalised as
    // "nvarchar2".
    const QString type = NormaliseDBTypeName(typeText.section(u'=', 0, 0), false);
    // An Oracle DATE also holds a time of day, so it becomes DATE_TIME, while the same word from
    // another database stays a plain date. The test comes after normalising and therefore sees the
    // normalised spelling.
    if (destKind == QLatin1String("Oracle") && type == QLatin1String("DATE"))
        return QStringLiteral("DATE_TIME");
    return type;
}

// Takes the text after the first "=", so "nvarchar2=4000" gives 4000. A text without "=", or with
// something other than a whole number behind it, gives 0 because toInt yields 0 on failure.
int TDestColumnGenerator::CandidateLength(const QString &typeText) { return typeText.section(u'=', 1).toInt(); }

QList<TDestCandidate> TDestColumnGenerator::OracleCandidates(const QList<TOracleColumnRow> &rows, bool rdf)
{
    QList<TDestCandidate> out;
    for (const TOracleColumnRow &r : rows) {
        // The TRIPLE column gives way to four text columns that the catalogue does not list, and
        // the continue keeps the object column itself out of the result. Without rdf a column
        // called TRIPLE is taken like the others.
        if (rdf && r.column_name.toUpper() == QLatin1String("TRIPLE")) {
            out.append({QStringLiteral("RDF_MODEL"), QStringLiteral("nvarchar2=256"), 0, QStringLiteral("Yes"), {}});
            for (const char *name : {"RDF_SUBJECT", "RDF_PREDICATE", "RDF_OBJECT"})
                out.append({QString::fromLatin1(name), QStringLiteral("nvarchar2=4000"), 0, QStringLiteral("Yes"), {}});
            continue;
        }
        // Oracle leaves data_scale null for types such as VARCHAR2; a blank text counts as 0
        // decimals.
        const QString scale = r.data_scale.trimmed();
        // Type and length are joined into the text that CandidateType and CandidateLength take
        // apart again: a VARCHAR2 column of length 40 becomes "VARCHAR2=40". Oracle's nullable "N"
        // means NOT NULL, hence the reversed answer: "N" gives mandatory "Yes".
        out.append({r.column_name, r.data_type + QLatin1Char('=') + r.data_length, scale.isEmpty() ? 0 : scale.toInt(),
                    r.nullable == QLatin1String("N") ? QStringLiteral("Yes") : QStringLiteral("No"), {}});
    }
    return out;
}

QList<TOracleColumnRow> TDestColumnGenerator::ReadOracleColumns(DbConnection &destination, const QString &table)
{
    SqlStatement q(destination);
    q.setSql(kOracleColumnsSql);
    q.setValue(u"table_name", table);
    q.exec();
    QList<TOracleColumnRow> rows;
    const auto text = [&q](int c) { return TRowSet::VariantText(q.value(c)); };
    // Index 3, data_precision, is passed over: a row holds name, type, length, scale and nullable,
    // so the indexes jump from 2 to 4.
    while (q.next())
        rows.append({text(0), text(1), text(2), text(4), text(5)});
    return rows;
}

QList<TDestCandidate> TDestColumnGenerator::BigQueryCandidates()
{
    const QString yes = QStringLiteral("Yes");
    // The mixed-case names survive because generateBigQuery writes them with keepNames set. The
    // table editor's MethodChosen offers DataSet, TableName and BucketName as keys in the same
    // spelling, so a change here has to be made there too. The escaped quotes belong to the stored
    // rule: FileFormat gets "CSV" with its quotes, SkipRows a bare 1.
    return {{QStringLiteral("DataSet"), QStringLiteral("VARCHAR=256"), 0, yes, QStringLiteral("BQ_DATASET")},
            {QStringLiteral("TableName"), QStringLiteral("nvarchar2=256"), 0, yes, QStringLiteral("BQ_TABLENAME")},
            {QStringLiteral("FileName"), QStringLiteral("VARCHAR=256"), 0, yes, QStringLiteral("FileName")},
            {QStringLiteral("FileFormat"), QStringLiteral("VARCHAR=256"), 0, yes, QStringLiteral("\"CSV\"")},
            {QStringLiteral("BucketName"), QStringLiteral("VARCHAR=256"), 0, yes, QStringLiteral("GS_BUCKETNAME")},
            {QStringLiteral("SkipRows"), QStringLiteral("INTEGER=5"), 0, yes, QStringLiteral("1")},
            {QStringLiteral("OtherParams"), QStringLiteral("VARCHAR=512"), 0, yes,
             QStringLiteral("\", allow_quoted_newlines = True\"")}};
}

QList<TDestCandidate> TDestColumnGenerator::CatalogueCandidates(DbConnection &destination, const QString &destKind,
                                                                const QString &table, bool *missing)
{
    QList<TDestCandidate> out;
    // The flag is cleared first, so a blank table name returns an empty list without being
    // reported as a missing table.
    if (missing)
        *missing = false;
    if (table.trimmed().isEmpty())
        return out;
    // Only a name that is an identifier reaches the statement (CanOpenTable checks it).
    if (!CanOpenTable(destination, table)) {
        if (missing)
            *missing = true;
        return out;
    }
    TQueryDataSet result(destination);
    // The condition 1=2 is never true, so no rows are transferred while the result still describes
    // its columns.
    result.SetSQL(QStringLiteral("Select * from ") + table + QStringLiteral(" where 1=2"));
    result.Open();
    TADOUtils utils(destination, destKind);
    for (int c = 0; c < result.FieldCount(); ++c) {
        const TFieldDef &f = result.FieldDef(c);
        TDestCandidate candidate;
        candidate.name = f.Name;
        candidate.mandatory = utils.IsFieldRequired(table, f.Name) ? QStringLiteral("Yes") : QStringLiteral("No");
        const QString t = FieldTypeToTypeName(f.DataType, destKind, f.Size);
        // For these three types the number behind "=" is a precision in digits and the scale is
        // kept as decimals. For the others it is the field size, and decimals stay 0.
        if (t == QLatin1String("INTEGER") || t == QLatin1String("FLOAT") || t == QLatin1String("CURRENCY")) {
            int precision = f.Precision;
            // Without this a whole number of unknown precision would be written with length 0; a
            // plain ftInteger becomes "INTEGER=10" instead. A FLOAT or CURRENCY precision of 0 is
            // kept as reported.
            if (precision == 0 && t == QLatin1String("INTEGER"))
                precision = IntegerDigits(f.DataType);
            candidate.typeText = t + QLatin1Char('=') + QString::number(precision);
            candidate.decimals = f.Scale;
        } else {
            candidate.typeText = t + QLatin1Char('=') + QString::number(f.Size);
        }
        out.append(candidate);
    }
    return out;
}

QList<QPair<QString, QString>> TDestColumnGenerator::DefaultRules(const QString &method)
{
    // The column names in these lists have to be in upper case, because WriteDefaultRules
    // upper-cases the row's name before comparing. A method that is not named here returns an
    // empty list, which the caller takes as nothing to do.
    const QString table = QStringLiteral("\"Source Table Name\" (Replace with Table Name)");
    const QString column = QStringLiteral("\"Source Column Name\" (Replace with Column Name)");
    const QString value = QStringLiteral("Source Column Value (Replace with Column Value)");
    if (method == QLatin1String("Dictionary"))
        return {{"SOURCE_TABLE", table}, {"SOURCE_FIELD", column}, {"WORD_VALUE", value}, {"WORD_COUNT", "1"}};
    if (method == QLatin1String("Word Source"))
        return {{"SOURCE_TABLE", table},
                {"SOURCE_FIELD", column},
                {"WORD_VALUE", value},
                {"WORD_POSITION", "1 (Ignore generated by method)"},
                {"SOURCE_KEY1", "Source Record Key1 (Replace with Key1 Value)"},
                {"SOURCE_KEY2", "Source Record Key2 (Replace with Key2 Value If available, else replace with blank string)"},
                {"SOURCE_KEY3", "Source Record Key3 (Replace with Key3 Value If available, else replace with blank string)"}};
    if (method == QLatin1String("Q-Grams"))
        return {{"SOURCE_ID", "Source Record ID (Replace with Record ID Value)"},
                {"TABLE_NAME", table},
                {"COLUMN_NAME", column},
                {"COLUMN_VALUE", value},
                {"QGRAM_POSITION", "2 (QGram size)"},
                {"QGRAM_VALUE", "\"^~\" (QGram prefix and suffix)"}};
    if (method == QLatin1String("Classification"))
        return {{"SOURCE_ID", "Source Record Unique Identifier"},
                {"ATTRIBUTE_NAME", "\"Business Group Classifiers\""},
                {"ATTRIBUTE_VALUE", "ClassifyString(Source_Column_Name,\"Business Group Classifiers\")"}};
    return {};
}

bool TDestColumnGenerator::tableHasColumns() const
{
    // The dataset is tested for being open before its rows are counted, so a closed list counts as
    // having no columns and the question is left out.
    TQueryDataSet &fields = window_.Columns();
    return fields.Active() && fields.RecordCount() > 0;
}

bool TDestColumnGenerator::askGenerate()
{
    QString answer;
    AskWarningYesNo(window_.Session().dm().Get_Message(15, QStringLiteral("Destination Columns")), answer);
    // An answer other than "Yes", an empty one included, counts as a refusal.
    return answer == QLatin1String("Yes");
}

void TDestColumnGenerator::ClearTable()
{
    // The rules have to go first: they are found through the column codes in the open Columns
    // dataset, and OpenDestFlds at the end reloads that dataset without the deleted rows.
    TConfigSession &session = window_.Session();
    const TQueryDataSet &table = window_.Tables();
    const Tuc_Config &store = session.uc_Config();
    const QVariant cfg = table.Value(QStringLiteral("iCfgCode"));
    const QVariant tbl = table.Value(QStringLiteral("iTblCode"));
    DbConnection &db = session.EditBuffer();
    // A cloned sequence keeps its column codes: the rules are deleted for this sequence only,
    // so its twin keeps its own.
    SqlStatement rules(db);
    rules.setSql(QStringLiteral("Delete from Imp_Rules where iRuleType = 1 and  iFldCode = :iFldCode\n"
                                "and iVerNum = :iVerNum and iCfgCode = :iCfgCode and iMainCode = :iMainCode"));
    TQueryDataSet &fields = window_.Columns();
    // The loop runs only to RecordCount, so rows not fetched yet would leave their rules behind.
    fields.FetchAll();
    const int code = fields.FieldIndex(QStringLiteral("iFldCode"));
    for (int row = 0; row < fields.RecordCount(); ++row) {
        rules.setValue(u"iFldCode", fields.RowValue(row, code));
        rules.setValue(u"iVerNum", store.iVerNum_Current);
        rules.setValue(u"iCfgCode", cfg);
        rules.setValue(u"iMainCode", store.iMainCode);
        rules.exec();
    }
    SqlStatement columns(db);
    // One statement removes the columns of the whole table by its code, limited to the current
    // version and main code, so other tables of the same configuration keep theirs.
    columns.setSql(QStringLiteral("Delete from Imp_Dest_Fld where iCfgCode = :iCfgCode \n"
                                  "and iTblCode = :iTblCode and iVerNum = :iVerNum and iMainCode = :iMainCode"));
    columns.setValue(u"iCfgCode", cfg);
    columns.setValue(u"iTblCode", tbl);
    columns.setValue(u"iVerNum", store.iVerNum_Current);
    columns.setValue(u"iMainCode", store.iMainCode);
    columns.exec();
    session.Mapping().OpenDestFlds();
}

namespace {

// Adds one row to the column list and posts it. The keys come from the current Tables row and the
// session's configuration, the position from the caller. Errors are passed on, so a failing post
// ends the caller's loop with the earlier rows already posted.
void AppendColumn(TDestTables &window, const QString &name, const QString &type, int len, int decimals,
                  const QString &mandatory, const QString &rule, int position)
{
    TConfigSession &session = window.Session();
    const Tuc_Config &store = session.uc_Config();
    TQueryDataSet &fields = window.Columns();
    const TQueryDataSet &table = window.Tables();
    // Steps past the last row so that Insert adds the new one at the end; an empty list has no row
    // to step over.
    fields.Last();
    if (!fields.IsEmpty())
        fields.Next();
    fields.Insert();
    // Each row gets a fresh code from the sequence. Rules are tied to a column by this code, as
    // the delete in ClearTable shows.
    PutRowValue(fields, QStringLiteral("iFldCode"), qint64(session.dm().get_sequence(QStringLiteral("SEQ_ImpFldCode"))));
    PutRowValue(fields, QStringLiteral("iCfgCode"), table.Value(QStringLiteral("iCfgCode")));
    PutRowValue(fields, QStringLiteral("iMainCode"), store.iMainCode);
    PutRowValue(fields, QStringLiteral("iVerNum"), store.iVerNum_Current);
    PutRowValue(fields, QStringLiteral("iTblCode"), table.Value(QStringLiteral("iTblCode")));
    PutRowValue(fields, QStringLiteral("sFldName"), name);
    PutRowValue(fields, QStringLiteral("sFldType"), type);
    PutRowValue(fields, QStringLiteral("iFldLen"), len);
    PutRowValue(fields, QStringLiteral("iDecimals"), decimals);
    PutRowValue(fields, QStringLiteral("iFldPosInFile"), position);
    PutRowValue(fields, QStringLiteral("sFldIsMand"), mandatory);
    PutRowValue(fields, QStringLiteral("sAppend"), QStringLiteral("No"));
    // Without a rule sFldMap is left unset rather than filled with an empty text.
    if (!rule.isEmpty())
        PutRowValue(fields, QStringLiteral("sFldMap"), rule);
    fields.Post();
}

} // namespace

void TDestColumnGenerator::WriteCandidates(const QList<TDestCandidate> &candidates, bool keepNames)
{
    // The counter is raised before it is passed on, so it must start at 0. With keepNames false a
    // name such as "Order_Id" is stored as "ORDER_ID".
    int position = 0;
    for (const TDestCandidate &c : candidates)
        AppendColumn(window_, keepNames ? c.name : c.name.toUpper(), CandidateType(c.typeText, kind_),
                     CandidateLength(c.typeText), c.decimals, c.mandatory, c.rule, ++position);
}

void TDestColumnGenerator::WriteDefaultRules()
{
    const QList<QPair<QString, QString>> rules = DefaultRules(window_.Tables().Text(QStringLiteral("sMethod")));
    if (rules.isEmpty())
        return;
    TQueryDataSet &fields = window_.Columns();
    fields.FetchAll();
    for (int row = 0; row < fields.RecordCount(); ++row) {
        fields.MoveTo(row);
        const QString name = fields.Text(QStringLiteral("sFldName")).toUpper();
        // A column takes at most one rule: after a match the row is posted and the search stops.
        // The rule replaces whatever sFldMap held, and columns without a match are left untouched.
        // For "Dictionary" a column word_count gets the text 1.
        for (const auto &[column, rule] : rules) {
            if (name == column) {
                PutRowValue(fields, QStringLiteral("sFldMap"), rule);
                fields.Post();
                break;
            }
        }
    }
    // The loop has moved the current row, so the list is put back on its first one.
    fields.First();
}

void TDestColumnGenerator::finish()
{
    // The columns are reopened before the other two steps, so the name list and the rules are
    // rebuilt when the new rows are already in place.
    window_.Session().Mapping().OpenDestFlds();
    window_.BuildColumnNameList();
    window_.OpenRules();
}

void TDestColumnGenerator::Generate()
{
    const QString method = window_.Tables().Text(QStringLiteral("sMethod"));
    try {
        // The kind is tested before the method: a "Plug-in" destination uses its own generator
        // whatever the method says. The last branch serves ordinary tables and "File" destinations
        // alike.
        if (kind_ == QLatin1String("Plug-in"))
            generatePlugIn();
        else if (method == QLatin1String("Oracle RDF"))
            generateOracleRdf();
        else if (method == QLatin1String("BigQuery Table"))
            generateBigQuery();
        else
            generateFromCatalogue();
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
    // A block of its own: an error already reported by the generator does not keep the placeholder
    // rules from being written to the columns that are there.
    try {
        WriteDefaultRules();
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
}

void TDestColumnGenerator::generatePlugIn()
{
    // Unlike the other generators, this one asks even when the table has no columns yet.
    if (!askGenerate())
        return;
    TConfigSession &session = window_.Session();
    try {
        ClearTable();
        const QString folder = session.dm().GetClientDir(session.qry_IMP_DEST().Number(QStringLiteral("iDestDirCode")));
        // For a plug-in the table name is the name of the library, looked up in the client
        // directory that the destination row points to.
        const QString file = platform::ResolveLibraryInFolder(folder, window_.Tables().Text(QStringLiteral("sTblName")));
        const QList<TGeneratedColumn> columns = TSourceColumnsGenerator::ReadPlugInColumns(file, false);
        int position = 0;
        // Type and length already come apart here, so the rows bypass WriteCandidates and its
        // splitting. The columns are all marked mandatory, keep the spelling of their names and
        // start without a rule.
        for (const TGeneratedColumn &c : columns)
            AppendColumn(window_, c.name, c.type, c.len, c.decimals, QStringLiteral("Yes"), {}, ++position);
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
        // The lists are reopened after a failure too, so the window shows what ClearTable and the
        // rows posted so far have left.
        finish();
        return;
    }
    finish();
}

void TDestColumnGenerator::generateOracleRdf()
{
    if (tableHasColumns() && !askGenerate())
        return;
    // The check stands before ClearTable, so a wrong destination kind keeps the existing columns.
    if (kind_ != QLatin1String("Oracle")) {
        DisplayErrorBox(QStringLiteral("To use the Oracle RDF, your destination database must be Oracle"));
        return;
    }
    try {
        ClearTable();
        // A missing connection is turned into an exception so that it ends in the same message as
        // a failed read of the catalogue.
        if (!destination_)
            throw EVxError(window_.Session().dm().Get_Message(24));
        WriteCandidates(OracleCandidates(ReadOracleColumns(*destination_, window_.Tables().Text(QStringLiteral("STBLNAME"))),
                                         true),
                        false);
    } catch (...) {
        DisplayErrorBox(window_.Session().dm().Get_Message(24));
        return;
    }
    finish();
}

void TDestColumnGenerator::generateBigQuery()
{
    if (tableHasColumns() && !askGenerate())
        return;
    try {
        ClearTable();
        WriteCandidates(BigQueryCandidates(), true);
    } catch (...) {
        DisplayErrorBox(window_.Session().dm().Get_Message(24));
        return;
    }
    finish();
}

void TDestColumnGenerator::generateFromCatalogue()
{
    if (tableHasColumns()) {
        QString answer;
        AskWarningYesNo(QStringLiteral("Destination Columns will be recreated, and all columns mapping will be cleared.\n\n"
                                       "Are you sure?"),
                        answer);
        // On "No" the rows stay as they are, and the lists are still reopened.
        if (answer == QLatin1String("No")) {
            finish();
            return;
        }
    }
    // A "File" destination has no database table to describe, so this branch leaves before the
    // connection is looked at.
    if (kind_ == QLatin1String("File")) {
        generateFromSource();
        finish();
        return;
    }
    try {
        ClearTable();
        const QString table = window_.Tables().Text(QStringLiteral("STBLNAME"));
        QList<TDestCandidate> candidates;
        // For Oracle an unknown table simply yields no catalogue rows; the message about a missing
        // table belongs to the other branch alone.
        if (kind_ == QLatin1String("Oracle")) {
            if (destination_)
                candidates = OracleCandidates(ReadOracleColumns(*destination_, table), false);
        } else if (!table.trimmed().isEmpty()) {
            // Without a connection the table counts as missing, so the person gets the same
            // message as for a table that cannot be opened.
            bool missing = !destination_;
            if (destination_)
                candidates = CatalogueCandidates(*destination_, kind_, table, &missing);
            if (missing)
                DisplayErrorBox(QStringLiteral(" Table \"") + table + QStringLiteral("\" does not exist!"));
        }
        // An empty list writes nothing, and since ClearTable has already run the table is then
        // left without columns.
        WriteCandidates(candidates, false);
    } catch (...) {
        DisplayErrorBox(window_.Session().dm().Get_Message(24));
    }
    finish();
}

void TDestColumnGenerator::generateFromSource()
{
    try {
        ClearTable();
        TQueryDataSet &source = window_.Session().qry_Imp_Src_Fld();
        source.FetchAll();
        const auto at = [&](int row, const char *name) {
            return source.RowValue(row, source.FieldIndex(QString::fromLatin1(name)));
        };
        for (int row = 0; row < source.RecordCount(); ++row) {
            const QString name = TRowSet::VariantText(at(row, "sFldName"));
            // The source name is used twice, as the column's name and as its rule, so each new
            // column starts out mapped to the source column of the same name. The position is
            // taken over from the source instead of being counted, and the letter case of the name
            // is kept.
            AppendColumn(window_, name, TRowSet::VariantText(at(row, "sFldType")), at(row, "iFldLen").toInt(),
                         at(row, "iDecimals").toInt(), QStringLiteral("No"), name, at(row, "iFldPosInFile").toInt());
        }
    } catch (...) {
        // The error ends here, so generateFromCatalogue still goes on to finish.
        DisplayErrorBox(window_.Session().dm().Get_Message(24));
    }
}

} // namespace vx::client
