/*
 * Holds the rules behind editing one destination table: which names and key columns are offered,
 * what a chosen method or file type changes in the row, and what is checked before the row is
 * saved. Show comes first and notes how the row started; LoadDetails then fills TableNames and,
 * through LoadKeyColumnLists, KeyNames. ValidateAndSave checks the row and the key texts against
 * those two lists, and Save wraps it, flags the columns for generation and commits the edit
 * buffer. The free functions describe the methods and build the script that creates a method's
 * detail table.
 */
#include "ucDestTableEditor.h"

#include "ucDestTables.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/ucVisualLib.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucADOUtils.h"
#include "client/templates/ucConfigSession.h"
#include "client/templates/ucCreateTableScripts.h"
#include "client/templates/ucTemplateConnections.h"
#include "common/vxScriptNames.h"
#include "common/DLLInterface.h"
#include "common/ucDBRoutines.h"
#include "common/vxSqlDialect.h"
#include "platform/vxDynamicLibrary.h"

#include <QDir>
#include <QSqlRecord>

namespace vx::client {

namespace {

// FileTypeChosen both writes this text and recognises it again by exact comparison, so a stored
// row with an older wording would no longer be cleared.
const QString kBinaryPlaceholder = QStringLiteral("File_Name_Col | Binary_Data_Col");

// "SQL Azure" does not start with this prefix, which is why it is named separately wherever it is
// handled.
bool SqlServerFamily(const QString &kind) { return kind.startsWith(QLatin1String("SQL Server")); }

bool InList(const QStringList &list, const QString &text)
{
    // Whole texts are compared without regard to case but with their blanks, so "id" finds "ID"
    // while "id " does not.
    for (const QString &item : list)
        if (item.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first column of every row of a catalogue statement; `bind` sets its values.
QStringList ColumnOf(DbConnection &db, const QString &sql, const std::function<void(SqlStatement &)> &bind = {},
                     int column = 0)
{
    SqlStatement q(db);
    // The statement text has to be set before bind runs, since bind fills the placeholders of that
    // text, and the values have to be there before exec.
    q.setSql(sql);
    if (bind)
        bind(q);
    q.exec();
    QStringList out;
    while (q.next())
        out << TRowSet::VariantText(q.value(column));
    return out;
}

} // namespace

const QStringList &DestTableMethods()
{
    // The words are stored in the row as sMethod and compared letter by letter throughout this
    // code, so a changed spelling has to be changed in every comparison and would no longer match
    // stored rows.
    static const QStringList methods{"Insert",         "Update",      "Update/Insert", "Delete",
                                     "Copy",           "Plug-in",     "Q-Grams",       "Dictionary",
                                     "Classification", "Word Source", "Oracle RDF",    "BigQuery Table"};
    return methods;
}

TDestMethodRules DestMethodRules(const QString &method)
{
    TDestMethodRules r;
    // The two lists overlap. "Dictionary" is in both and gets purge, detail table and log set;
    // "Copy" is only a detail method, so its purge stays free; "Insert" is in neither and leaves
    // all four flags at their initial values.
    static const QStringList purgeLocked{"Update", "Update/Insert", "Dictionary", "Classification", "Plug-in",
                                         "BigQuery Table"};
    static const QStringList detail{"Dictionary", "Classification", "Q-Grams", "Word Source", "Oracle RDF", "Copy"};
    r.purgeLocked = purgeLocked.contains(method);
    r.detailTable = detail.contains(method);
    r.nameLocked = method == QLatin1String("BigQuery Table");
    // Follows from the two flags above it and so has to come last. "BigQuery Table" is no detail
    // method, but its log is locked through nameLocked.
    r.logLocked = r.detailTable || r.nameLocked;
    return r;
}

QStringList RequiredDetailColumns(const QString &method)
{
    // These names match the columns that DetailTableScript creates for the same method. The two
    // have to change together, or ValidateAndSave would refuse a table made by the script. Methods
    // without an entry need no particular columns.
    if (method == QLatin1String("Dictionary"))
        return {"SOURCE_TABLE", "SOURCE_FIELD", "WORD_VALUE", "WORD_COUNT"};
    if (method == QLatin1String("Word Source"))
        return {"SOURCE_TABLE", "SOURCE_FIELD", "WORD_VALUE", "WORD_POSITION", "SOURCE_KEY1", "SOURCE_KEY2", "SOURCE_KEY3"};
    if (method == QLatin1String("Q-Grams"))
        return {"TABLE_NAME", "COLUMN_NAME", "COLUMN_VALUE", "QGRAM_POSITION", "QGRAM_VALUE"};
    if (method == QLatin1String("Classification"))
        return {"SOURCE_ID", "ATTRIBUTE_NAME", "ATTRIBUTE_VALUE"};
    return {};
}

QString DetailColumnType(const QString &destKind, const QString &word, bool longText)
{
    // The word is compared exactly, and one that is none of the tested words falls through to
    // text. "INTEGER" gives " Numeric(19) " for Oracle, " DECIMAL(19) " for DB2 and, for a kind
    // without a row of its own, " VARCHAR(255)".
    const bool integer = word == QLatin1String("INTEGER");
    const bool date = word == QLatin1String("DATE_TIME") || word == QLatin1String("DATE") || word == QLatin1String("TIME");
    const bool floating = word == QLatin1String("FLOAT");
    const QString width = longText ? QStringLiteral("256") : QStringLiteral("255");
    struct Row {
        QString integer, date, floating, text;
    };
    // All four texts are built for the kind and one of them is picked at the end. The last branch
    // stores numbers and dates as text too, because VARCHAR is the only type used for a kind not
    // listed.
    Row r;
    if (destKind == QLatin1String("Oracle"))
        r = {" Numeric(19) ", " Date ", " Numeric(19,4) ", " VARCHAR2(" + width + ")"};
    else if (SqlServerFamily(destKind) || destKind == QLatin1String("SQL Azure"))
        r = {" Numeric(19) ", " datetime ", " Numeric(19,4) ", " VARCHAR(" + width + ")"};
    else if (destKind == QLatin1String("Microsoft Access"))
        r = {" Numeric(19) ", " datetime ", " Numeric(19,4) ", " Text(" + width + ")"};
    else if (destKind == QLatin1String("DB2"))
        r = {" DECIMAL(19) ", " DATE ", " DECIMAL(19,4) ", " VARCHAR(" + width + ")"};
    else
        r = {" VARCHAR(" + width + ")", " VARCHAR(" + width + ")", " VARCHAR(" + width + ")", " VARCHAR(" + width + ")"};
    return integer ? r.integer : date ? r.date : floating ? r.floating : r.text;
}

QString DetailTableScript(const QString &method, const QString &destKind, const QString &tableName,
                          const QString &copyScript, const SqlDialect *dialect)
{
    // The script starts by dropping the table, so running it on an existing table loses that
    // table's rows. For "Copy" the rest is the script handed in; for the other methods it is built
    // below.
    QStringList lines{QStringLiteral("DROP TABLE ") + tableName + QLatin1Char(';'), QString()};
    if (method == QLatin1String("Copy")) {
        // The name goes into the text unbound, so it is checked before the script is returned.
        CheckScriptTableName(tableName, dialect);
        return lines.join(u'\n') + QLatin1Char('\n') + copyScript;
    }
    struct Column {
        const char *name;
        const char *word;
        bool longText;
    };
    QList<Column> columns;
    QStringList indexes;
    if (method == QLatin1String("Dictionary")) {
        columns = {{"SOURCE_TABLE", "STRING", false}, {"SOURCE_FIELD", "STRING", false},
                   {"WORD_VALUE", "STRING", false}, {"WORD_COUNT", "INTEGER", false}};
        // An entry holds what follows the table name in CREATE INDEX, including the leading blank
        // and the closing semicolon; the number of entries is the number of indexes.
        indexes = {" (Source_Table,Source_Field,Word_Value);"};
    } else if (method == QLatin1String("Word Source")) {
        columns = {{"SOURCE_TABLE", "STRING", false}, {"SOURCE_FIELD", "STRING", false},
                   {"WORD_VALUE", "STRING", false},   {"WORD_POSITION", "INTEGER", false},
                   {"SOURCE_KEY1", "STRING", false},  {"SOURCE_KEY2", "STRING", false},
                   {"SOURCE_KEY3", "STRING", false}};
        indexes = {" (Source_Table,Source_Field,Word_Value);", " (SOURCE_KEY1,SOURCE_KEY2,SOURCE_KEY3);"};
    } else if (method == QLatin1String("Q-Grams")) {
        columns = {{"TABLE_NAME", "STRING", false},
                   {"COLUMN_NAME", "STRING", false},
                   {"COLUMN_VALUE", "STRING", false},
                   {"QGRAM_POSITION", "INTEGER", false},
                   {"QGRAM_VALUE", "STRING", false}};
        indexes = {" (TABLE_NAME,COLUMN_NAME);", " (COLUMN_VALUE);", " (QGRAM_VALUE);"};
    } else if (method == QLatin1String("Classification")) {
        // ATTRIBUTE_VALUE is the one column marked as long text, which widens it from 255 to 256
        // characters.
        columns = {{"SOURCE_ID", "STRING", false}, {"ATTRIBUTE_NAME", "STRING", false},
                   {"ATTRIBUTE_VALUE", "STRING", true}};
        // "Oracle RDF" passes this test with an empty column list and gets its columns further
        // down. A method without a detail table, such as "Insert", leaves with an empty script
        // before the name is checked.
        indexes = {" (Source_ID) ;", " (Attribute_Name) ;", " (Attribute_Value) ;"};
    } else if (method != QLatin1String("Oracle RDF")) {
        return {};
    }
    // The table is indexed after ON as well.
    CheckScriptTableName(tableName, dialect, ScriptTableUse::IndexedOn);
    lines << QStringLiteral("CREATE TABLE ") + tableName << QStringLiteral("(");
    // The triple column has an Oracle object type that DetailColumnType has no word for, so both
    // lines are written out here. The column list stays empty, and the two loops over it do
    // nothing.
    if (method == QLatin1String("Oracle RDF")) {
        lines << QStringLiteral("   RDF_TRIPLE_ID  Numeric(32),") << QStringLiteral("   TRIPLE   SDO_RDF_TRIPLE_S");
        indexes = {" (RDF_TRIPLE_ID);"};
    }
    for (const Column &column : columns)
        CheckScriptColumnName(QLatin1String(column.name), dialect);
    // A comma follows each column but the last: with the four columns of "Dictionary", k = 2 still
    // gets one and k = 3 does not, as a trailing comma would make the CREATE TABLE invalid.
    for (int k = 0; k < columns.size(); ++k)
        lines << QStringLiteral("   ") + QLatin1String(columns[k].name) + QStringLiteral("   ")
                     + DetailColumnType(destKind, QLatin1String(columns[k].word), columns[k].longText)
                     + (k + 1 < columns.size() ? QStringLiteral(" ,") : QString());
    lines << QStringLiteral(");") << QString();
    // Index names are numbered from 1: "Q-Grams" gets three, "Dictionary" one.
    for (int k = 0; k < indexes.size(); ++k)
        lines << QStringLiteral("CREATE INDEX ") + ScriptIndexName(tableName, k + 1) + QStringLiteral(" ON ") + tableName
                     + indexes[k];
    return lines.join(u'\n');
}

// Kind is taken from the window once and steers nearly every branch of this class. The connection
// is kept as a plain pointer and may be null, so each use of it is preceded by a test.
TDestTableEditor::TDestTableEditor(TDestTables &window, DbConnection *destination)
    : Kind(window.DestKind()), window_(window), destination_(destination)
{
    bFileDest = Kind == QLatin1String("File");
}

TQueryDataSet &TDestTableEditor::Row() const { return window_.Tables(); }

// The other methods ask this before they write to the row, so that looking at a row does not
// change it.
bool TDestTableEditor::Editing() const
{
    const TDataSetState s = Row().State();
    return s == TDataSetState::Edit || s == TDataSetState::Insert;
}

void TDestTableEditor::Show(bool readOnly)
{
    // The row's state is read here, so a new row must already be in insert state when this is
    // called.
    bScriptsExecuted = false;
    bnew = !readOnly && Row().State() == TDataSetState::Insert;
    // Save compares this name with the one stored at the end to see whether the table was renamed;
    // both sides are in upper case, so a change of letter case alone does not count. A new or
    // read-only row has no initial name.
    sInitialTableName = bnew || readOnly ? QString() : Row().Text(QStringLiteral("sTblName")).toUpper();
}

void TDestTableEditor::LoadDetails(bool listTargetTables, QStringList &cache)
{
    // The list is rebuilt on each call. With listTargetTables false it stays empty for the
    // database kinds, and ValidateAndSave then skips the check for required detail columns.
    TableNames.clear();
    if (Kind == QLatin1String("Plug-in")) {
        TConfigSession &session = window_.Session();
        // The folder is kept in a member because catalogueColumns needs it to find the library; it
        // therefore has to be set before LoadKeyColumnLists is called below.
        sFilePath = session.dm().GetClientDir(session.qry_IMP_DEST().Number(QStringLiteral("iDestDirCode")));
        if (!sFilePath.isEmpty())
            TableNames = QDir(sFilePath).entryList({QStringLiteral("*.dll"), QStringLiteral("*.so")}, QDir::Files);
    } else if (destination_ && listTargetTables) {
        DbConnection &db = *destination_;
        try {
            if (SqlServerFamily(Kind)) {
                // The default schema is dropped from the name and others are kept: "dbo.Orders" is
                // offered as "Orders", "sales.Orders" stays as it is.
                for (QString name : ColumnOf(db, QStringLiteral("SELECT SCHEMA_NAME(schema_id)+'.'+ name AS SchemaTable "
                                                                "FROM sys.tables order by schema_id")))
                    TableNames << name.remove(QStringLiteral("dbo."), Qt::CaseInsensitive);
            } else if (Kind == QLatin1String("Oracle")) {
                TableNames = ColumnOf(db, QStringLiteral("select TABLE_NAME from user_tables"));
            } else if (Kind == QLatin1String("DB2")) {
                // The creator is bound in upper case for the catalogue, but put in front of the
                // names as it is written in the destination row. catalogueColumns cuts it off
                // again before it looks up the columns.
                const QString creator = window_.Session().qry_IMP_DEST().Text(QStringLiteral("sDBConnStr"));
                for (const QString &name : ColumnOf(db,
                                                    QStringLiteral("select NAME from SYSIBM.SYSTABLES\n"
                                                                   "where creator =:creator and type =:type"),
                                                    [&](SqlStatement &q) {
                                                        q.setValue(u"creator", creator.toUpper());
                                                        q.setValue(u"type", QStringLiteral("T"));
                                                    }))
                    TableNames << creator + QLatin1Char('.') + name;
            } else if (Kind == QLatin1String("BigQuery")) {
                TableNames = ColumnOf(db, QStringLiteral("SELECT table_name FROM  INFORMATION_SCHEMA.TABLES"));
            } else if (Kind == QLatin1String("Microsoft Access") || Kind == QLatin1String("ODBC")
                       || Kind == QLatin1String("SQL Azure") || Kind == QLatin1String("OLE DB")) {
                // Trying to open every table is slow, so the outcome goes into the caller's list
                // and is reused while that list is not empty. Only tables that can be opened get
                // into it, and the caller has to empty it when the destination changes.
                if (cache.isEmpty()) {
                    QStringList all;
                    TADOUtils(db, Kind).GetTables(all, ttTable);
                    for (const QString &name : all)
                        if (CanOpenTable(db, name))
                            cache << name;
                }
                TableNames = cache;
            }
        } catch (...) {
            // A catalogue that cannot be read leaves the list as far as it got.
        }
    }
    // Sorting after the catch also puts a partly read list in order.
    TableNames.sort(Qt::CaseInsensitive);
    LoadKeyColumnLists(true, Row().Text(QStringLiteral("sTblName")));
    // The method is read only after LoadKeyColumnLists, because that call may have emptied it for
    // a new row or set it to "File" or "Plug-in".
    const TDestMethodRules rules = DestMethodRules(Row().Text(QStringLiteral("sMethod")));
    if (Editing())
        PutRowValue(Row(), QStringLiteral("sLog"), rules.detailTable ? QStringLiteral("No") : QStringLiteral("Yes"));
}

QStringList TDestTableEditor::catalogueColumns(const QString &nameText, bool *applies)
{
    // The result counts only when applies is set. Every early return leaves it false, so the
    // caller keeps the table's own columns; an empty list with applies set replaces them by
    // nothing.
    QStringList names;
    *applies = false;
    if (Kind == QLatin1String("Plug-in")) {
        if (nameText.trimmed().isEmpty())
            return names;
        // The library is opened just long enough to read its field definitions, which arrive as
        // one text separated by semicolons. GetFieldDef takes each apart, and only the name is
        // used here.
        TDLLInterface plugIn(platform::ResolveLibraryInFolder(sFilePath, nameText), false, 2000);
        plugIn.Open(QStringLiteral("Design-Mode"), 0);
        for (const QString &definition : plugIn.GetFieldsDef().split(u';', Qt::SkipEmptyParts)) {
            QString name, type;
            int length = 0, scale = 0;
            plugIn.GetFieldDef(definition, name, type, length, scale);
            names << name;
        }
        plugIn.Close();
        *applies = true;
        return names;
    }
    if (!destination_)
        return names;
    DbConnection &db = *destination_;
    if (SqlServerFamily(Kind)) {
        if (nameText.trimmed().isEmpty())
            return names;
        // The name is bound, never pasted into the statement.
        for (const QString &n : ColumnOf(db, QStringLiteral("select name,ID from syscolumns where id =object_id(:name)"),
                                         [&](SqlStatement &q) { q.setValue(u"name", nameText); }))
            names << n.toUpper();
        *applies = true;
    } else if (Kind == QLatin1String("Oracle")) {
        // The statement selects further columns, but ColumnOf returns just the first of each row,
        // so column_name has to stay in front.
        for (const QString &n : ColumnOf(db,
                                         QStringLiteral("SELECT column_name,data_type,data_length,data_precision,"
                                                        "data_scale  FROM user_tab_columns  WHERE table_name  = "
                                                        ":table_name"),
                                         [&](SqlStatement &q) { q.setValue(u"table_name", nameText); }))
            names << n.toUpper();
        *applies = true;
    } else if (Kind == QLatin1String("DB2")) {
        // SYSCOLUMNS holds the table name without its creator: "ABC.ORDERS" is looked up as
        // "ORDERS", and a name without a dot is used whole.
        const QString table = nameText.contains(u'.') ? nameText.section(u'.', 1) : nameText;
        for (const QString &n : ColumnOf(db,
                                         QStringLiteral("SELECT name,coltype,length,scale FROM SYSIBM.SYSCOLUMNS WHERE "
                                                        "tbname = :table_name"),
                                         [&](SqlStatement &q) { q.setValue(u"table_name", table); }))
            names << n.toUpper();
        *applies = true;
    } else if (Kind == QLatin1String("OLE DB") || Kind == QLatin1String("SQL Azure")) {
        // These kinds read the name stored in the row, not nameText, so a text that has not
        // reached the row yet has no effect. A table that cannot be opened leaves applies false.
        const QString stored = Row().Text(QStringLiteral("STBLNAME"));
        if (stored.trimmed().isEmpty() || !CanOpenTable(db, stored))
            return names;
        TQueryDataSet result(db);
        result.SetSQL(QStringLiteral("Select * from ") + stored + QStringLiteral(" where 1=2"));
        result.Open();
        for (int c = 0; c < result.FieldCount(); ++c)
            names << result.FieldDef(c).Name;
        *applies = true;
    } else if (Kind == QLatin1String("Microsoft Access") || Kind == QLatin1String("ODBC")) {
        // The name is tested before it is handed to the database driver.
        if (nameText.trimmed().isEmpty() || !IsSafeTableName(nameText))
            return names;
        // Qt returns the table's field names here without a query of our own, and an empty record
        // when there is no such table.
        const QSqlRecord record = db.database().record(nameText);
        for (int c = 0; c < record.count(); ++c)
            names << record.fieldName(c);
        *applies = true;
    } else {
        // Kinds such as "File" and "BigQuery" have no catalogue to ask here, so the destination
        // columns stay.
        return {};
    }
    return names;
}

void TDestTableEditor::LoadKeyColumnLists(bool showing, const QString &nameText, QStringList *keyTexts)
{
    // MethodChosen has put fixed key names into KeyNames for this method; reloading would replace
    // them.
    if (Row().Text(QStringLiteral("sMethod")) == QLatin1String("BigQuery Table"))
        return;
    KeyNames.clear();
    TQueryDataSet &fields = window_.Columns();
    // The table's own columns come first as the fallback, so that there is a list even when the
    // catalogue cannot be read or has nothing for this kind.
    if (fields.Active()) {
        fields.FetchAll();
        const int column = fields.FieldIndex(QStringLiteral("sFldName"));
        for (int row = 0; row < fields.RecordCount(); ++row)
            KeyNames << TRowSet::VariantText(fields.RowValue(row, column));
    }
    // The key texts are compared with the table's own columns at this point, before the catalogue
    // may replace the list.
    if (!showing && keyTexts) {
        for (QString &key : *keyTexts)
            if (!InList(KeyNames, key))
                key.clear();
    }
    try {
        // The catalogue's columns replace the table's own where the kind has a catalogue and the
        // name could be read; otherwise the destination columns stay.
        bool applies = false;
        const QStringList catalogue = catalogueColumns(nameText, &applies);
        if (applies)
            KeyNames = catalogue;
    } catch (...) {
        // The lists stay as far as they got.
    }
    // The lists are loaded now, also for a row shown before any change: leaving the name box
    // reloads them from here on.
    bNotOnShow = true;
    if (!Editing())
        return;
    // A change of table makes the chosen keys meaningless, so the row's three keys are emptied and
    // the texts handed in follow them.
    TQueryDataSet &row = Row();
    for (const char *key : {"sPrmyKey", "sKey2", "sKey3"})
        PutRowValue(row, QString::fromLatin1(key), QString());
    if (keyTexts)
        *keyTexts = {QString(), QString(), QString()};
    // A new row starts from these defaults. The method is emptied here and may be filled again
    // just below, so the two steps must stay in this order.
    if (row.State() == TDataSetState::Insert) {
        PutRowValue(row, QStringLiteral("sMethod"), QString());
        PutRowValue(row, QStringLiteral("sPurge"), QStringLiteral("No"));
        PutRowValue(row, QStringLiteral("sLog"), QStringLiteral("Yes"));
        if (!bFileDest)
            PutRowValue(row, QStringLiteral("sFooterSep"), QStringLiteral("OFF"));
    }
    // Here the destination kind leaves only one possible method, so it is set for the person.
    if (bFileDest)
        PutRowValue(row, QStringLiteral("sMethod"), QStringLiteral("File"));
    else if (Kind == QLatin1String("Plug-in"))
        PutRowValue(row, QStringLiteral("sMethod"), QStringLiteral("Plug-in"));
}

TDestMethodRules TDestTableEditor::MethodChosen(const QString &method)
{
    const TDestMethodRules rules = DestMethodRules(method);
    TQueryDataSet &row = Row();
    if (rules.nameLocked) {
        // The same three spellings are written as columns by the generator's BigQueryCandidates.
        KeyNames = {QStringLiteral("DataSet"), QStringLiteral("TableName"), QStringLiteral("BucketName")};
        // The table name and the three keys are set together, and only while the name is not yet
        // the fixed one, so choosing the method again keeps the keys of a row already set up.
        if (row.Text(QStringLiteral("sTblName")) != QLatin1String("BigQuery_DataSet")) {
            PutRowValue(row, QStringLiteral("sTblName"), QStringLiteral("BigQuery_DataSet"));
            PutRowValue(row, QStringLiteral("sPrmyKey"), QStringLiteral("DataSet"));
            PutRowValue(row, QStringLiteral("sKey2"), QStringLiteral("TableName"));
            PutRowValue(row, QStringLiteral("sKey3"), QStringLiteral("BucketName"));
        }
    }
    if (!Editing()) {
        // The person's choice changes the row as any data-aware list does: a row that is only
        // browsed (the detail table's script posts it) goes into editing, so the choice is saved.
        if (row.Text(QStringLiteral("sMethod")) == method)
            return rules;
        row.Edit();
    }
    PutRowValue(row, QStringLiteral("sMethod"), method);
    // Where the purge is locked the person cannot correct it, so a "Yes" left over from the former
    // method is reset.
    if (rules.purgeLocked)
        PutRowValue(row, QStringLiteral("sPurge"), QStringLiteral("No"));
    // The log follows the detail flag and not logLocked: "BigQuery Table" has its log locked and
    // still gets "Yes", while "Copy" gets "No".
    PutRowValue(row, QStringLiteral("sLog"), rules.detailTable ? QStringLiteral("No") : QStringLiteral("Yes"));
    return rules;
}

bool TDestTableEditor::FileTypeChosen(const QString &type)
{
    TQueryDataSet &row = Row();
    const bool editing = Editing();
    // The placeholder is removed before the new type is looked at, so it does not stay behind when
    // the type changes from "Binary" to another. For "Binary" itself it is put back further down.
    if (editing && row.Text(QStringLiteral("sSqlFileName")) == kBinaryPlaceholder)
        PutRowValue(row, QStringLiteral("sSqlFileName"), QString());
    static const QStringList other{"XML-ADO-RS", "JSON", "XML-RS", "Binary"};
    // True tells the caller that the type is none of the four in the list; for those four the
    // separators and quotes are not the person's choice and are set below.
    if (!other.contains(type))
        return true;
    // A row that is only browsed keeps its values, but the answer about the type is the same.
    if (editing) {
        for (const char *sep : {"sHeaderSep", "sBodySep", "sFooterSep"})
            PutRowValue(row, QString::fromLatin1(sep), QStringLiteral(","));
        for (const char *qt : {"sHeaderQt", "sBodyQt", "sFooterQt"})
            PutRowValue(row, QString::fromLatin1(qt), QStringLiteral("\""));
        PutRowValue(row, QStringLiteral("iDestFileRecLen"), 0);
        // Only an empty file name gets the placeholder, so a text the person has entered is kept.
        if (type == QLatin1String("Binary") && row.Text(QStringLiteral("sSqlFileName")).isEmpty())
            PutRowValue(row, QStringLiteral("sSqlFileName"), kBinaryPlaceholder);
    }
    return false;
}

// Runs the checks in a fixed order and returns the first refusal with the box to focus. Nothing is
// written before all of them have passed, so a refused row stays as it was and remains in editing.
// A row that is not being edited is checked but not posted.
TDestTableCheck TDestTableEditor::ValidateAndSave(const QStringList &keyTexts, const QString &folderText)
{
    Tdm_main &dm = window_.Session().dm();
    TQueryDataSet &row = Row();
    const QString name = row.Text(QStringLiteral("sTblName"));
    const QString method = row.Text(QStringLiteral("sMethod"));
    const auto refuse = [](TDestTableBox box, const QString &message) { return TDestTableCheck{box, message}; };
    if (name.trimmed().isEmpty())
        return refuse(TDestTableBox::Name, dm.Get_Message(bFileDest ? 11 : 6, QStringLiteral("Table Name")));
    if (Kind != QLatin1String("Plug-in")) {
        QString found;
        // Dots are taken out for the test, so a name with a schema such as "sales.Orders" passes.
        // A plug-in is left out because its table name is the name of a library.
        FindSpecialChars(QString(name).remove(u'.'), found);
        if (!found.isEmpty())
            return refuse(TDestTableBox::Name, dm.Get_Message(61, QStringLiteral("Table Name"), found));
    }
    if (method.trimmed().isEmpty())
        return refuse(TDestTableBox::Method, dm.Get_Message(6, QStringLiteral("Method")));
    if (row.Text(QStringLiteral("sPurge")).trimmed().isEmpty())
        return refuse(TDestTableBox::Purge, dm.Get_Message(6, QStringLiteral("Purge type")));
    const TDestTableBox keyBoxes[] = {TDestTableBox::Key1, TDestTableBox::Key2, TDestTableBox::Key3};
    // The list may hold fewer than three texts. An empty KeyNames means that no columns are known,
    // so a key cannot be refused for being absent from it.
    for (int k = 0; k < 3 && k < keyTexts.size(); ++k) {
        const QString key = keyTexts[k];
        // Keys are stored in upper case while a catalogue may give the names in lower case
        // (PostgreSQL through "OLE DB"): the list is searched without regard to case.
        if (!key.trimmed().isEmpty() && !KeyNames.isEmpty() && !InList(KeyNames, key))
            return refuse(keyBoxes[k], QLatin1Char('"') + key + QStringLiteral("\" does not exist"));
    }
    if (method.contains(QLatin1String("__")))
        return refuse(TDestTableBox::Method, QStringLiteral("Invalid Method"));
    // value() gives an empty text for an entry that is not there, so a short list is treated like
    // empty boxes.
    const QString key1 = keyTexts.value(0), key2 = keyTexts.value(1), key3 = keyTexts.value(2);
    // One filled key out of the three is enough for these two methods.
    if ((method == QLatin1String("Update") || method == QLatin1String("Update/Insert")) && key1.isEmpty()
        && key2.isEmpty() && key3.isEmpty())
        return refuse(TDestTableBox::Key1, dm.Get_Message(7));
    // Only a table that already exists in the destination can be missing a column. A name outside
    // the list may belong to a table that DetailScript has yet to create, so it is let through.
    if (InList(TableNames, name)) {
        for (const QString &column : RequiredDetailColumns(method))
            if (!InList(KeyNames, column))
                return refuse(TDestTableBox::Method, QLatin1Char('[') + column + QStringLiteral("] Column does not exist"));
    }
    if (bFileDest) {
        if (folderText.trimmed().isEmpty())
            return refuse(TDestTableBox::Folder, dm.Get_Message(6, QStringLiteral("Destination Directory")));
        if (row.Text(QStringLiteral("sDestFileType")).trimmed().isEmpty())
            return refuse(TDestTableBox::FileType, dm.Get_Message(6, QStringLiteral("Destination File Type")));
        if (row.Text(QStringLiteral("sSqlFileName")).trimmed().isEmpty())
            return refuse(TDestTableBox::FileName,
                          dm.Get_Message(11, QStringLiteral(" Fixed File Name / SQL File Name")));
    }
    if (Editing()) {
        // The row's sequence number tells its own entry in lstDupTables from that of another table
        // with the same name.
        const int own = int(row.Integer(QStringLiteral("iTblSeq")));
        for (const QString &entry : window_.lstDupTables) {
            // An entry is "name=number" and is split at the last "=", so a name containing one
            // stays whole: "A=B=7" gives "A=B" and 7.
            const QString entryName = entry.section(u'=', 0, -2);
            // Table names are compared as the databases compare them: without regard to case.
            if (entryName.compare(name, Qt::CaseInsensitive) == 0 && entry.section(u'=', -1).toInt() != own) {
                QString answer;
                AskWarningYesNo(dm.Get_Message(26), answer);
                // Only "No" refuses. With another answer the duplicate is accepted, and the break
                // keeps the person from being asked again for a further entry.
                if (answer == QLatin1String("No"))
                    return {TDestTableBox::Name, QStringLiteral("Duplicate table name!")};
                break;
            }
        }
        // Added after the search, so that the next table checked finds this name. Saving the same
        // row again adds a second entry, which its own number causes to be passed over.
        window_.lstDupTables << name + QLatin1Char('=') + QString::number(own);
        // The keys are taken from the texts handed in, not from the row, and have to be written
        // before Post.
        PutRowValue(row, QStringLiteral("sPrmyKey"), key1.toUpper());
        PutRowValue(row, QStringLiteral("sKey2"), key2.toUpper());
        PutRowValue(row, QStringLiteral("sKey3"), key3.toUpper());
        row.Post();
    }
    return {};
}

bool TDestTableEditor::Save(const QStringList &keyTexts, const QString &folderText, TDestTableCheck *failure)
{
    const TDestTableCheck check = ValidateAndSave(keyTexts, folderText);
    if (failure)
        *failure = check;
    if (!check.ok())
        return false;
    // A new table, or one whose name differs from the one noted by Show, needs its columns
    // generated again; the flag is left for the window to act on.
    if (bnew || Row().Text(QStringLiteral("sTblName")).toUpper() != sInitialTableName)
        window_.bGenerateFields = true;
    // The commit point: what was edited so far reaches the repository.
    TTemplateEditBuffer &buffer = window_.Session().Buffer();
    // The buffer is committed only when it is in use and holds changes. A refused check has
    // returned before this point, so it never leads to a commit.
    if (buffer.Editing() && buffer.HasChanges())
        buffer.Commit();
    return true;
}

QString TDestTableEditor::DetailScript(const std::function<QString(const QString &)> &createTableAsSource) const
{
    const QString method = Row().Text(QStringLiteral("sMethod"));
    const QString name = Row().Text(QStringLiteral("sTblName"));
    TConfigSession &session = window_.Session();
    // The open connection knows its dialect. Without one it is derived from the template's
    // connection settings and the password text in the window, so a script can be built while the
    // destination cannot be reached.
    const SqlDialect *dialect =
        destination_ ? &destination_->dialect()
                     : TemplateDatabaseDialect(session, TConnectionSide::Destination, session.Window().DestPasswordText());
    QString copy;
    if (method == QLatin1String("Copy") && createTableAsSource) {
        // Refused here, before the source columns' script shows a refusal box of its own.
        CheckScriptTableName(name, dialect);
        copy = createTableAsSource(name);
    }
    // For "Copy" without a createTableAsSource function the copy text is empty, and the script
    // then holds only the DROP statement.
    return DetailTableScript(method, Kind, name, copy, dialect);
}

QString TDestTableEditor::CheckFileName(DbConnection &repository, const QString &fileNameText,
                                        const std::function<void(SqlStatement &)> &bindVariables) const
{
    TConfigSession &session = window_.Session();
    const QString folder = session.dm().GetClientDir(Row().Number(QStringLiteral("iDestDirCode")));
    QString name = fileNameText;
    // The copy without leading blanks serves only to recognise a query; what is run or shown is
    // the text as it was entered.
    QString head = fileNameText;
    while (head.startsWith(u' '))
        head.remove(0, 1);
    // The blank behind SELECT is part of the test: "  select name from t" is run as a query, while
    // "Selected.csv" is taken as a plain file name.
    if (head.toUpper().startsWith(QLatin1String("SELECT "))) {
        SqlStatement query(repository);
        // The query's result takes the place of the name, and an error in it is passed on to the
        // caller.
        name = RunFileNameQuery(query, fileNameText, bindVariables);
    }
    return QStringLiteral("File Name : \"") + folder + name + QLatin1Char('"');
}

} // namespace vx::client
