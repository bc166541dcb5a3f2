/*
 * Describes sample import templates in memory and stores them as linked repository rows.
 * DemoTemplate and BenchTemplate only fill a TemplateSpec and touch no database. LoadTemplate
 * takes such a spec, draws a code for each row that others refer to, inserts the rows in one
 * transaction through insert, and then creates the destination table in the warehouse. The lists
 * in a spec are ordered: a column's place becomes its position in the file, and the first source
 * column serves as the key.
 */
#include "DemoTemplates.h"

#include "common/vxSqlStatement.h"
#include "platform/vxPrivateFile.h"
#include "setup/ucRegistration.h"

#include <QStringList>

namespace vx::demo {

// The map's keys serve both as column names and as parameter names: {"iVerNum", 1} becomes
// "(iVerNum) values (:iVerNum)". Table and keys go into the SQL text unquoted, so they must be
// plain identifiers chosen by the code; only the values are bound. The map needs at least one
// entry to form a valid statement.
void insert(DbConnection &db, const QString &table, const QVariantMap &values)
{
    QStringList cols, params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        params << QLatin1Char(':') + it.key();
    }
    SqlStatement q(db);
    q.setSql(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, cols.join(QLatin1Char(',')),
                                                                   params.join(QLatin1Char(','))));
    for (auto it = values.begin(); it != values.end(); ++it)
        q.setValue(it.key(), it.value());
    q.exec();
}

// A query without rows gives an invalid QVariant. An aggregate such as min() still returns one row
// over an empty table, holding a null.
QVariant scalar(DbConnection &db, const QString &sql, const QVariantMap &params)
{
    SqlStatement q(db);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setValue(it.key(), it.value());
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

std::unique_ptr<DbConnection> Warehouse::open() const
{
    // A connection string takes precedence when both members are set, just as in connectString(),
    // so the table is created in the same database the template names. For SQLite the file has to
    // exist with its private permissions before it is opened, as SQLite would otherwise create it
    // with the default ones.
    if (pgConnect.isEmpty()) {
        platform::CreatePrivateFile(sqliteFile);
        return DbConnection::openSqliteFile(sqliteFile);
    }
    return std::make_unique<DbConnection>(5, pgConnect);
}

// "Demo customers": the customer file into table CUSTOMER, committing every 1000 rows. Mapping
// rules put the names in proper and upper case, name the country through the translation table
// "COUNTRY_NAMES" and write the compact sign-up date as yyyy-mm-dd; two validation rules reject
// rows with an e-mail address without "@" or a negative limit.
TemplateSpec DemoTemplate()
{
    TemplateSpec t;
    t.name = QStringLiteral("Demo customers");
    t.file = QStringLiteral("customers.csv");
    t.table = QStringLiteral("CUSTOMER");
    t.createTable = QStringLiteral("create table CUSTOMER (CUST_ID integer primary key, FULL_NAME varchar(81), "
                                   "EMAIL varchar(80), COUNTRY varchar(2), COUNTRY_NAME varchar(40), "
                                   "CREDIT_LIMIT numeric(12,2), SIGNUP_DATE varchar(10))");
    // The source columns carry no mapping. Their names are what the mapping rules below refer to,
    // and their order gives the positions 1 to 7 in the file.
    t.source = {{"CUST_ID", "INTEGER", {}},      {"FIRST_NAME", "STRING", {}}, {"LAST_NAME", "STRING", {}},
                {"EMAIL", "STRING", {}},         {"COUNTRY", "STRING", {}},    {"CREDIT_LIMIT", "FLOAT", {}},
                {"SIGNUP_DATE", "STRING", {}}};
    // The third entry is the mapping rule. First name " ann" and last name "smith " give "Ann
    // SMITH", a limit of 100 becomes 150, and "20240131" becomes "2024-01-31".
    t.dest = {{"CUST_ID", "INTEGER", "CUST_ID"},
              {"FULL_NAME", "STRING", "tittlecase(trim(FIRST_NAME)) | \" \" | upper(trim(LAST_NAME))"},
              {"EMAIL", "STRING", "EMAIL"},
              {"COUNTRY", "STRING", "COUNTRY"},
              {"COUNTRY_NAME", "STRING", "trans(\"COUNTRY_NAMES\", COUNTRY, \"1\")"},
              {"CREDIT_LIMIT", "FLOAT", "CREDIT_LIMIT * 1.5"},
              {"SIGNUP_DATE", "STRING", "formatdatetime(strtodatetime(SIGNUP_DATE, \"yyyymmdd\"), \"yyyy-mm-dd\")"}};
    // An expression describes the bad row, not the good one: a limit of -5 makes the second one
    // true. The first entry must equal a destination column's name, since LoadTemplate attaches
    // the rule by that name.
    t.rules = {{"EMAIL", "not(EMAIL like \"%@%\")", "E-mail address without @"},
               {"CREDIT_LIMIT", "CREDIT_LIMIT < 0", "Negative credit limit"}};
    // The name must match the first argument of trans( in the COUNTRY_NAME mapping.
    t.dictionaries = {{"COUNTRY_NAMES",
                       {{"GB", "United Kingdom"}, {"DE", "Germany"}, {"FR", "France"}, {"IT", "Italy"},
                        {"ES", "Spain"}, {"NL", "Netherlands"}, {"PL", "Poland"}, {"SE", "Sweden"},
                        {"PT", "Portugal"}, {"IE", "Ireland"}}}};
    return t;
}

// The load benchmark's template: ten columns C1..C10 of rows.csv into table BENCH, each column
// mapped by a rule, two validation rules, a commit every 10,000 rows. Straight: each rule only
// names its column and there are no validation rules (what the pipeline itself costs).
TemplateSpec BenchTemplate(bool straight)
{
    TemplateSpec t;
    t.name = straight ? QStringLiteral("Load benchmark (straight)") : QStringLiteral("Load benchmark");
    t.file = QStringLiteral("rows.csv");
    // The two variants use different tables, so both can be loaded into one warehouse.
    t.table = straight ? QStringLiteral("BENCH0") : QStringLiteral("BENCH");
    t.commitEvery = 10000;
    QStringList cols;
    for (int i = 1; i <= 10; ++i) {
        const QString c = QStringLiteral("C%1").arg(i);
        // C1 is an integer, C2 to C4 are floats and C5 to C10 are strings; the table's column
        // types below follow the same split.
        const QString type = i == 1 ? QStringLiteral("INTEGER") : i <= 4 ? QStringLiteral("FLOAT") : QStringLiteral("STRING");
        // The mapped variant applies an operator that keeps the value, such as C3 * 1 or C7 | "",
        // so that the rules do some work while the data stays comparable. C1, the key, is only
        // named in both variants.
        const QString map = straight || i == 1 ? c : i <= 4 ? c + QStringLiteral(" * 1") : c + QStringLiteral(" | \"\"");
        t.source << Column{c, type, {}};
        t.dest << Column{c, type, map};
        cols << c + (i == 1 ? QStringLiteral(" integer") : i <= 4 ? QStringLiteral(" real") : QStringLiteral(" text"));
    }
    t.createTable = QStringLiteral("create table %1 (%2)").arg(t.table, cols.join(QStringLiteral(", ")));
    if (!straight)
        t.rules = {{"C2", "C2 < 0", "Negative amount"}, {"C5", "not(C5 like \"%@%\")", "E-mail address without @"}};
    return t;
}

// The spec needs at least one source column, because names.first() is used as the key. That name
// is also written as the destination table's key, so a destination column must bear it too, as
// CUST_ID and C1 do.
qint64 LoadTemplate(DbConnection &repo, const TemplateSpec &t, const QString &machine, const QString &dataFolder,
                    const Warehouse &warehouse)
{
    using setup::GetNextSequenceValue;
    const qint64 main = GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpMainCode"));
    const qint64 cfg = GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpCfgCode"));
    const qint64 tbl = GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpTblCode"));
    const qint64 dir = GetNextSequenceValue(repo, QStringLiteral("SEQ_DirCode"));
    // These lists run parallel to the spec's: srcCodes[i] belongs to t.source[i], ruleCodes[r] to
    // t.rules[r]. Source and destination fields draw from the same sequence.
    QList<qint64> srcCodes, destCodes, ruleCodes;
    for (int i = 0; i < t.source.size(); ++i)
        srcCodes << GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpFldCode"));
    for (int i = 0; i < t.dest.size(); ++i)
        destCodes << GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpFldCode"));
    for (int i = 0; i < t.rules.size(); ++i)
        ruleCodes << GetNextSequenceValue(repo, QStringLiteral("SEQ_ImpRulCode"));
    // Each rule's message gets its number in the rule set, as one made in the client does.
    QList<qint64> messageNumbers;
    for (int i = 0; i < t.rules.size(); ++i)
        messageNumbers << GetNextSequenceValue(repo, QStringLiteral("SEQ_ErrorCode"));
    QList<qint64> dicCodes;
    for (int i = 0; i < t.dictionaries.size(); ++i)
        dicCodes << GetNextSequenceValue(repo, QStringLiteral("SEQ_DicCode"));
    // Messages go into the existing rule set with the lowest code, and the template is linked to
    // that same set. Without any set the value is null.
    const QVariant errorSet = scalar(repo, QStringLiteral("select min(iErrorSetCode) from Sys_ErrorsSet"));
    QStringList names;
    for (const Column &c : t.source)
        names << c.name;

    // The rows go in as one transaction, each parent ahead of the rows that carry its code:
    // dictionary header before items, template before configuration, table before fields, field
    // before its rules.
    repo.inOwnTransaction([&] {
        // Translation tables are the repository's, not the template's: every job's engine loads them.
        for (int i = 0; i < t.dictionaries.size(); ++i) {
            insert(repo, QStringLiteral("Sys_Dic_Hdr"),
                   {{"iDicCode", dicCodes[i]}, {"sName", t.dictionaries[i].name}, {"sDesc", "Demo lookup"}});
            for (const auto &[item, value] : t.dictionaries[i].items)
                insert(repo, QStringLiteral("Sys_Dic_Det"),
                       {{"iDicCode", dicCodes[i]}, {"sSrcValue", item}, {"sDestValue", value}});
        }
        for (int r = 0; r < t.rules.size(); ++r)
            insert(repo, QStringLiteral("Sys_Errors"),
                   {{"iErrorSetCode", errorSet}, {"iErrorNum", messageNumbers[r]}, {"sErrorMsg", t.rules[r].message}});
        // The directory's code makes its name distinct, for example DATA_17 for code 17. IMP_SRC
        // points to this row through iSrcDirCode.
        insert(repo, QStringLiteral("Sys_Dir"),
               {{"iDirCode", dir}, {"sDirName", "DATA_" + QString::number(dir)}, {"sPath", dataFolder},
                {"sClientPath", dataFolder}, {"sProcSvr", machine}});
        insert(repo, QStringLiteral("IMP_MAIN"),
               {{"iMainCode", main}, {"iVerNum", 1}, {"sName", t.name}, {"sCreatedBy", "DEMO"},
                {"sSrcDest", "Delimited --> OLE DB"},
                {"iErrorSetCode", errorSet}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"}, {"sStatus", "Ready"},
                {"iclass_level", 20}});
        insert(repo, QStringLiteral("IMP_SRC"),
               {{"iMainCode", main}, {"iVerNum", 1}, {"sDBType", "Delimited"}, {"iSrcDirCode", dir},
                {"sSrcFieldHdr", "Yes"}, {"sSrcFieldSep", ","}});
        insert(repo, QStringLiteral("IMP_DEST"),
               {{"iMainCode", main}, {"iVerNum", 1}, {"sDBType", "OLE DB"},
                {"sDBConnStr", warehouse.connectString()}, {"sStopDBErr", "Yes"},
                {"sTransControl", "Yes"}, {"iCommitEvery", t.commitEvery}});
        // The file name stands in for a table in the query, as in "select CUST_ID, FIRST_NAME, ...
        // from [customers.csv]".
        insert(repo, QStringLiteral("IMP_CFG"),
               {{"iCfgCode", cfg}, {"iMainCode", main}, {"iVerNum", 1}, {"iCfgSeq", 10}, {"sDescription", t.name},
                {"sSrcSqlQry", QStringLiteral("select %1 from [%2]").arg(names.join(QStringLiteral(", ")), t.file)},
                {"sSrcKey1", names.first()}});
        for (int i = 0; i < t.source.size(); ++i)
            insert(repo, QStringLiteral("IMP_SRC_FLD"),
                   {{"iFldCode", srcCodes[i]}, {"iCfgCode", cfg}, {"iMainCode", main}, {"iVerNum", 1},
                    {"sFldName", t.source[i].name}, {"sFldType", t.source[i].type}, {"iFldPosInFile", i + 1},
                    {"iVertual", 0}});
        insert(repo, QStringLiteral("IMP_DEST_TBL"),
               {{"iTblCode", tbl}, {"iCfgCode", cfg}, {"iMainCode", main}, {"iVerNum", 1}, {"iTblSeq", 1},
                {"sTblName", t.table}, {"sMethod", "Insert"}, {"sLog", "Yes"}, {"sPrmyKey", names.first()}});
        for (int i = 0; i < t.dest.size(); ++i) {
            insert(repo, QStringLiteral("IMP_DEST_FLD"),
                   {{"iFldCode", destCodes[i]}, {"iTblCode", tbl}, {"iCfgCode", cfg}, {"iMainCode", main},
                    {"iVerNum", 1}, {"sFldName", t.dest[i].name}, {"sFldType", t.dest[i].type},
                    {"sFldMap", t.dest[i].map}, {"iFldPosInFile", i + 1}});
            // A rule is stored under the destination field whose name equals its column, which is
            // why this loop sits inside the one over the fields. Its iErrorNum repeats the number
            // given to its Sys_Errors row, tying the rule to its message.
            for (int r = 0; r < t.rules.size(); ++r)
                if (t.rules[r].column == t.dest[i].name)
                    insert(repo, QStringLiteral("IMP_RULES"),
                           {{"iRuleCode", ruleCodes[r]}, {"iCfgCode", cfg}, {"iFldCode", destCodes[i]},
                            {"iMainCode", main}, {"iVerNum", 1}, {"iErrorNum", messageNumbers[r]},
                            {"sRuleName", t.rules[r].message}, {"sRulZiv", t.rules[r].expression}});
        }
    });

    // The warehouse is a separate database, outside the repository's transaction, which has ended
    // by now. The table must not exist yet, as the statement is a plain "create table".
    auto wh = warehouse.open();
    wh->exec(t.createTable);
    return main;
}

} // namespace vx::demo
