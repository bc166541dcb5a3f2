/*
 * Turns the active parties, relationship types and transaction types of one master-data system
 * into rows of the template's import tables. Run picks the branch by kind; the model is read
 * through select on mdm_ and written through insert on buffer_. The order within a sequence is
 * fixed: addSequence returns the key that its columns and destination table carry, and
 * addDestTable returns the key that the destination columns carry. Parties copy their attributes
 * as columns, except on BigQuery, where, as with relationships and transactions, the real work
 * sits in the header SQL.
 */
#include "ucCorvaneImport.h"

#include "client/common/ucPrompter.h"
#include "common/vxSqlStatement.h"

#include <QStringList>

namespace vx::client {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The column definitions of the create sequence's header by destination type: BigQuery, Oracle,
// and every other type.
QStringList RelationshipColumns(const QString &type)
{
    const bool bq = type == QLatin1String("BigQuery"), ora = type == QLatin1String("Oracle");
    const QString text = bq ? "STRING" : ora ? "nvarchar2" : "nvarchar";
    // Each definition carries its own trailing comma and the last has none, because
    // AddLinkSequence joins them with line breaks alone. A column added at the end needs a comma
    // on the one before it. For Oracle the third entry reads "From_Party_Instance_ID
    // nvarchar2(100) not null ,".
    return {QStringLiteral("Relationship_Type_Id NUMERIC(19) not null ,"),
            QStringLiteral("From_Party_Type_Id NUMERIC(19) not null ,"),
            "From_Party_Instance_ID " + text + "(100) not null ,",
            "From_Party_Instance_Name " + text + "(255),",
            QStringLiteral("To_Party_Type_ID NUMERIC(19) not null ,"),
            "To_Party_Instance_ID " + text + "(100) not null ,",
            "To_Party_Instance_Name " + text + "(255) "};
}

// Column definitions for the transaction table, chosen by destination type as in
// RelationshipColumns. Unlike there, the instance IDs may be null, and the date column depends on
// the type too: DATE on Oracle, DATETIME elsewhere.
QStringList TransactionColumns(const QString &type)
{
    const bool bq = type == QLatin1String("BigQuery"), ora = type == QLatin1String("Oracle");
    const QString text = bq ? "STRING" : ora ? "nvarchar2" : "nvarchar";
    return {QStringLiteral("Transaction_Type_Id NUMERIC(19) not null ,"),
            QStringLiteral("From_Party_Type_Id  NUMERIC(19) not null ,"),
            "From_Party_Instance_ID " + text + "(100),",
            "From_Party_Instance_Name " + text + "(255),",
            ora ? QStringLiteral("Transaction_Date DATE,") : QStringLiteral("Transaction_Date DATETIME,"),
            QStringLiteral("Transaction_Amount NUMERIC(19,2),"),
            QStringLiteral("To_Party_Type_Id NUMERIC(19) not null ,"),
            "To_Party_Instance_ID " + text + "(100),",
            "To_Party_Instance_Name " + text + "(255)"};
}

} // namespace

// The queries as the product stores them, a line each.
const QString TCorvaneQueries::qry_MTDSystems =
    QStringLiteral("select * from MTD_SYSTEM\nwhere\nACTIVE_FLAG = 1\norder by SYSTEM_NAME");
// The placeholder names in these texts have to match the names handed to select, which are given
// without the colon: ":SYSTEM_ID" here, "SYSTEM_ID" in ImportParties.
const QString TCorvaneQueries::qry_Parties =
    QStringLiteral("select * from MASTER_ENTITY\nwhere\nACTIVE_FLAG = 1\nand\nSYSTEM_ID =:SYSTEM_ID");
// The sort by name decides iFldPosInFile, since AddPartySequence numbers the attributes in the
// order they arrive: AGE, CITY, NAME become 1, 2, 3.
const QString TCorvaneQueries::qry_Party_Columns =
    QStringLiteral("select * from MASTER_ATTRIBUTE\nwhere\nACTIVE_FLAG = 1\nand\n"
                   "MASTER_ENTITY_ID =:MASTER_ENTITY_ID\norder by MASTER_ATTRIBUTE_NAME");
const QString TCorvaneQueries::Qry_MTDRelationCat =
    QStringLiteral("select * from MTD_REL_TYPE\nwhere\nACTIVE_FLAG = 1\nand\nSYSTEM_ID =:SYSTEM_ID");
const QString TCorvaneQueries::Qry_MTDRelationMap =
    QStringLiteral("select * from bdm_relationship_types\nwhere\nREL_TYPE_ID=:REL_TYPE_ID\norder by From_Party_Type_Id");
const QString TCorvaneQueries::Qry_MTDTransation =
    QStringLiteral("select * from MTD_TRANS_TYPE\nwhere\nACTIVE_FLAG = 1\nand\nSYSTEM_ID =:SYSTEM_ID");
const QString TCorvaneQueries::Qry_MTDTransationMap = QStringLiteral(
    "select * from bdm_transaction_types\nwhere\nTRANS_TYPE_ID=:TRANS_TYPE_ID\norder by From_Party_Type_Id");

// The two connections are held as references and must outlive this object. The target is fixed
// here, so importing into another template version takes a new importer.
TCorvaneImport::TCorvaneImport(DbConnection &buffer, DbConnection &mdm, TCorvaneTarget target, TDrawCode drawCode)
    : buffer_(buffer), mdm_(mdm), target_(std::move(target)), drawCode_(std::move(drawCode))
{
}

// Judges by the answer alone: anything but "Cancel" goes ahead, an empty schema included, which
// AddLinkSequence then takes as no prefix.
bool TCorvaneImport::AskSchemaName(QString &schema)
{
    QString answer;
    Prompter().InputQueryBox(QStringLiteral("Schema Name"), QStringLiteral("Schema Name"), schema, answer, 130, 400);
    return answer != QLatin1String("Cancel");
}

QString TCorvaneImport::CreateTableCaption(TCorvaneImportKind kind)
{
    switch (kind) {
    case TCorvaneImportKind::Relationships: return QStringLiteral(" Create Relationship Table ");
    case TCorvaneImportKind::Transactions: return QStringLiteral(" Create Actions/Transaction Table ");
    default: return {};
    }
}

bool TCorvaneImport::Import(TCorvaneImportKind kind, const QVariant &systemId, bool createTable)
{
    QString schema;
    // The kind is tested first, so a party import never opens the prompt. True means not
    // cancelled, not that something was added: a null systemId also ends in true, and Added tells
    // the difference.
    if (kind != TCorvaneImportKind::Parties && !AskSchemaName(schema))
        return false;
    Run(kind, systemId, schema, createTable);
    return true;
}

void TCorvaneImport::Run(TCorvaneImportKind kind, const QVariant &systemId, const QString &schema, bool createTable)
{
    switch (kind) {
    case TCorvaneImportKind::Parties: ImportParties(systemId); break;
    case TCorvaneImportKind::Relationships: ImportRelationships(systemId, schema, createTable); break;
    case TCorvaneImportKind::Transactions: ImportTransactions(systemId, schema, createTable); break;
    }
}

// Runs one query on the master-data connection. Binding is skipped for an empty param, which suits
// a text without a placeholder such as qry_MTDSystems; otherwise param must name the placeholder
// in sql.
TRowSet TCorvaneImport::select(const QString &sql, const QString &param, const QVariant &value)
{
    SqlStatement q(mdm_);
    q.setSql(sql);
    if (!param.isEmpty())
        q.setValue(param, value);
    TRowSet rows;
    rows.Open(q);
    return rows;
}

void TCorvaneImport::ImportParties(const QVariant &systemId)
{
    if (systemId.isNull())
        return;
    TRowSet parties = select(TCorvaneQueries::qry_Parties, QStringLiteral("SYSTEM_ID"), systemId);
    for (parties.First(); !parties.Eof(); parties.Next()) {
        if (target_.SDBTYPE == QLatin1String("BigQuery"))
            AddPartySequenceBQ(parties);
        else
            AddPartySequence(parties);
    }
}

void TCorvaneImport::ImportRelationships(const QVariant &systemId, const QString &schema, bool createTable)
{
    importLinks(true, systemId, schema, createTable);
}

void TCorvaneImport::ImportTransactions(const QVariant &systemId, const QString &schema, bool createTable)
{
    importLinks(false, systemId, schema, createTable);
}

// Shared body of both link imports; the flag selects the query texts, the ID field and, in
// AddLinkSequence, the table. The active types of the system are read first, then the mappings of
// each type. Two types with 3 mappings each give 6 load sequences, or 7 with createTable; a type
// without mappings adds none.
void TCorvaneImport::importLinks(bool relationships, const QVariant &systemId, const QString &schema, bool createTable)
{
    if (systemId.isNull())
        return;
    TRowSet types = select(relationships ? TCorvaneQueries::Qry_MTDRelationCat : TCorvaneQueries::Qry_MTDTransation,
                           QStringLiteral("SYSTEM_ID"), systemId);
    // The create sequence is added before the loads, so addSequence gives it the lowest iCfgSeq of
    // this run. It is added even when the system has no types, but not for a null system ID, which
    // has returned above. A null map is how AddLinkSequence recognises the create case.
    if (createTable)
        AddLinkSequence(relationships, schema, nullptr, nullptr);
    const QString idField = relationships ? QStringLiteral("REL_TYPE_ID") : QStringLiteral("TRANS_TYPE_ID");
    for (types.First(); !types.Eof(); types.Next()) {
        TRowSet maps = select(relationships ? TCorvaneQueries::Qry_MTDRelationMap : TCorvaneQueries::Qry_MTDTransationMap,
                              idField, types.Value(idField));
        for (maps.First(); !maps.Eof(); maps.Next())
            AddLinkSequence(relationships, schema, &types, &maps);
    }
}

// Serves destinations other than BigQuery: MASTER_SQL is the source query, and each attribute
// yields a source and a destination column of the same name, type, length and position. A party
// without attributes still gets its sequence and destination table.
void TCorvaneImport::AddPartySequence(const TRowSet &party)
{
    const QString name = party.Text(QStringLiteral("MASTER_ENTITY_NAME"));
    const QString table = party.Text(QStringLiteral("MASTER_TABLE_NAME"));
    const qint64 cfg = addSequence("Load Party ( " + name + " )", party.Text(QStringLiteral("MASTER_SQL")), QString(),
                                   QStringLiteral("Instance_ID"));
    TRowSet attributes = select(TCorvaneQueries::qry_Party_Columns, QStringLiteral("MASTER_ENTITY_ID"),
                                party.Value(QStringLiteral("MASTER_ENTITY_ID")));
    // Walks the attributes from the first row again at each call and restarts the count, so both
    // passes below give an attribute the same position. attr reads the current row and is
    // meaningful only inside such a walk.
    const auto each = [&attributes](const std::function<void(int)> &f) {
        int position = 0;
        for (attributes.First(); !attributes.Eof(); attributes.Next())
            f(++position);
    };
    const auto attr = [&attributes](const char *field) { return attributes.Value(QString::fromLatin1(field)); };
    each([&](int position) {
        addSourceColumn(cfg, attr("MASTER_ATTRIBUTE_NAME").toString(), attr("MASTER_ATTRIBUTE_TYPE").toString(),
                        attr("MASTER_ATTRIBUTE_LENGTH"), attr("MASTER_ATTRIBUTE_DICIMAL"), position);
    });
    const bool file = target_.SDBTYPE == QLatin1String("File");
    // The dots go so that the one before the extension is the only one left: "dbo.Person" becomes
    // "dbo_Person.csv".
    QString fileName = table;
    fileName.replace(u'.', u'_');
    const qint64 tbl = addDestTable(cfg, table, file ? QStringLiteral("File") : QStringLiteral("Insert"),
                                    file ? QStringLiteral("Text") : QString(), fileName + ".csv",
                                    QStringLiteral("Instance_ID"), QString());
    each([&](int position) {
        addDestColumn(cfg, tbl, attr("MASTER_ATTRIBUTE_NAME").toString(), attr("MASTER_ATTRIBUTE_TYPE").toString(),
                      attr("MASTER_ATTRIBUTE_LENGTH"), attr("MASTER_ATTRIBUTE_DICIMAL"), position);
    });
}

// The party's query goes into the header SQL, for example CREATE OR REPLACE TABLE dw.person AS (
// select ... ), so MASTER_SQL must be a bare query that can stand in parentheses. The source query
// merely returns one constant row, and the attributes are not read.
void TCorvaneImport::AddPartySequenceBQ(const TRowSet &party)
{
    const QString table = party.Text(QStringLiteral("MASTER_TABLE_NAME"));
    const QString key = QStringLiteral("Instance_ID");
    const qint64 cfg = addSequence("Load Party ( " + party.Text(QStringLiteral("MASTER_ENTITY_NAME")) + " )",
                                   QStringLiteral("SELECT 0 as Instance_ID"),
                                   " CREATE OR REPLACE TABLE " + table + " AS ( " + kCrLf +
                                       party.Text(QStringLiteral("MASTER_SQL")) + " )",
                                   key);
    addSourceColumn(cfg, key, QStringLiteral("STRING"), 0, 0, 1);
    const qint64 tbl = addDestTable(cfg, table, QStringLiteral("Insert"), QString(), QString(), key,
                                    QStringLiteral("_FALSE"));
    addDestColumn(cfg, tbl, key, QStringLiteral("STRING"), 0, 0, 1);
}

// Without map this adds the sequence that creates the link table, with map one that fills it. type
// is dereferenced only when map is set, so the two have to be passed together. Either way the
// statement travels as the header SQL, and the source query is a constant row such as SELECT 0 as
// Relationship_Type_Id.
void TCorvaneImport::AddLinkSequence(bool relationships, const QString &schema, const TRowSet *type,
                                     const TRowSet *map)
{
    const QString key = relationships ? QStringLiteral("Relationship_Type_Id") : QStringLiteral("Transaction_Type_Id");
    const QString table = relationships ? QStringLiteral("tdm_relationships") : QStringLiteral("tdm_transactions");
    QString description, header;
    if (!map) {
        description = relationships ? QStringLiteral("Create Relationships Table")
                                    : QStringLiteral("Create Actions/Transactions Table");
        // A schema of " dw " gives dw.tdm_relationships; a blank one gives the bare table name
        // instead of a name starting with a dot.
        const QString prefix = schema.trimmed().isEmpty() ? QString() : schema.trimmed() + ".";
        const QStringList columns =
            relationships ? RelationshipColumns(target_.SDBTYPE) : TransactionColumns(target_.SDBTYPE);
        header = "CREATE OR REPLACE TABLE " + prefix + table + kCrLf + "( " + kCrLf + columns.join(kCrLf) + kCrLf +
                 " )";
    } else {
        const QString link = map->Text(QStringLiteral("From_Party_Type_Name")) + "." +
                             map->Text(QStringLiteral("From_Join_Col")) + " -> " +
                             map->Text(QStringLiteral("To_Party_Type_Name")) + "." +
                             map->Text(QStringLiteral("To_Join_Col"));
        description = relationships
                          ? "Load Relationship ( " + type->Text(QStringLiteral("REL_TYPE_NAME")) + " ) " + link
                          : "Load Transactions ( " + type->Text(QStringLiteral("TRANS_TYPE_NAME")) + " ) " + link;
        const QString columns =
            relationships
                ? QStringLiteral("INSERT INTO tdm_relationships (Relationship_Type_Id, From_Party_Type_Id, "
                                 "From_Party_Instance_ID, From_Party_Instance_Name, To_Party_Type_Id, "
                                 "To_Party_Instance_ID, To_Party_Instance_Name)")
                : QStringLiteral("INSERT INTO tdm_transactions (Transaction_Type_Id, From_Party_Type_Id, "
                                 "From_Party_Instance_ID, From_Party_Instance_Name, Transaction_Date, "
                                 "Transaction_Amount, To_Party_Type_Id,  To_Party_Instance_ID, "
                                 "To_Party_Instance_Name)");
        // SQL_Scripts has to return its columns in the order of the list above, since INSERT with
        // a SELECT matches them by position.
        header = columns + kCrLf + "( " + kCrLf + map->Text(QStringLiteral("SQL_Scripts")) + " )";
    }
    const qint64 cfg = addSequence(description, "SELECT 0 as " + key, header, key);
    addSourceColumn(cfg, key, QStringLiteral("INTEGER"), 0, 0, 1);
    const bool file = target_.SDBTYPE == QLatin1String("File");
    const qint64 tbl = addDestTable(cfg, table, file ? QStringLiteral("File") : QStringLiteral("Insert"),
                                    file ? QStringLiteral("Text") : QString(), file ? table + ".csv" : QString(), key,
                                    QStringLiteral("_FALSE"));
    addDestColumn(cfg, tbl, key, QStringLiteral("INTEGER"), 0, 0, 1);
}

// Writes the Imp_Cfg row and returns its key, which the column and table rows need as iCfgCode.
// The position is one above the highest iCfgSeq of this template version: after 4 comes 5, so new
// sequences follow those already present.
qint64 TCorvaneImport::addSequence(const QString &description, const QString &sql, const QString &header,
                                   const QString &key)
{
    SqlStatement q(buffer_);
    q.setSql(QStringLiteral("select max(iCfgSeq) from Imp_Cfg where iMainCode = :iMainCode and iVerNum = :iVerNum"));
    q.setValue(u"iMainCode", target_.iMainCode);
    q.setValue(u"iVerNum", target_.iVerNum);
    q.exec();
    const qint64 seq = (q.next() ? qint64(q.numberValue(0)) : 0) + 1;
    const qint64 cfg = drawCode_(QStringLiteral("SEQ_ImpCfgCode"));
    // QVariantMap keys are case-sensitive while unquoted SQL column names are not: adding
    // "iCfgCode" beside "ICFGCODE" would make two entries and name the column twice in the insert.
    QVariantMap row{{"ICFGCODE", cfg},          {"IMAINCODE", target_.iMainCode}, {"IVERNUM", target_.iVerNum},
                    {"iMinCounter", 0},         {"iMaxCounter", 100000},          {"iTruncateAccTbl", 0},
                    {"iCurrentCounter", 0},     {"ICFGSEQ", seq},                 {"SDESCRIPTION", description},
                    {"SSRCSQLQRY", sql},        {"sSrcKey1", key}};
    if (!header.isEmpty())
        row.insert(QStringLiteral("sSqlHeader"), header);
    insert(QStringLiteral("Imp_Cfg"), row);
    // Counted once the row is in, so a failing insert does not count, while a sequence whose
    // columns fail later does.
    ++added_;
    return cfg;
}

void TCorvaneImport::addSourceColumn(qint64 cfg, const QString &name, const QString &type, const QVariant &len,
                                     const QVariant &dec, int position)
{
    insert(QStringLiteral("Imp_Src_Fld"),
           {{"iFldCode", drawCode_(QStringLiteral("SEQ_ImpFldCode"))}, {"iCfgCode", cfg},
            {"iMainCode", target_.iMainCode}, {"iVerNum", target_.iVerNum}, {"sFldName", name}, {"sFldMap", name},
            {"sFldType", type}, {"iFldLen", len}, {"iDecimals", dec}, {"iFldPosInFile", position},
            {"iVertual", 0}, {"iFldStratPos", 1}});
}

// Writes the destination table of sequence cfg and returns its key for addDestColumn. iTblSeq is
// the number of tables the sequence already has plus one, so the first gets 1.
qint64 TCorvaneImport::addDestTable(qint64 cfg, const QString &table, const QString &method, const QString &fileType,
                                    const QString &fileName, const QString &key, const QString &actionTrg)
{
    SqlStatement q(buffer_);
    q.setSql(QStringLiteral("select count(*) from Imp_Dest_Tbl where iMainCode = :iMainCode and iVerNum = :iVerNum "
                            "and iCfgCode = :iCfgCode"));
    q.setValue(u"iMainCode", target_.iMainCode);
    q.setValue(u"iVerNum", target_.iVerNum);
    q.setValue(u"iCfgCode", cfg);
    q.exec();
    const qint64 tblSeq = (q.next() ? qint64(q.numberValue(0)) : 0) + 1;
    const qint64 tbl = drawCode_(QStringLiteral("SEQ_ImpTblCode"));
    const QString comma = QStringLiteral(","), quote = QStringLiteral("\"");
    QVariantMap row{{"iTblCode", tbl},        {"iMainCode", target_.iMainCode}, {"iVerNum", target_.iVerNum},
                    {"iCfgCode", cfg},        {"iTblSeq", tblSeq},              {"sPurge", "No"},
                    {"sLog", "Yes"},          {"sDestDateFmt", target_.sDestDateFmt},
                    {"sDestTimeFmt", target_.sDestTimeFmt},
                    {"sHeaderSep", comma},    {"sBodySep", comma},              {"sFooterSep", comma},
                    {"sHeaderQt", quote},     {"sBodyQt", quote},               {"sFooterQt", quote},
                    {"sTblName", table},      {"sMethod", method},              {"sPrmyKey", key}};
    // Empty optional texts leave their columns out of the insert: a party on Oracle is stored
    // without sDestFileType and sActionTrg.
    if (!fileType.isEmpty())
        row.insert(QStringLiteral("sDestFileType"), fileType);
    if (!fileName.isEmpty())
        row.insert(QStringLiteral("sSqlFileName"), fileName);
    if (!actionTrg.isEmpty())
        row.insert(QStringLiteral("sActionTrg"), actionTrg);
    insert(QStringLiteral("Imp_Dest_Tbl"), row);
    return tbl;
}

void TCorvaneImport::addDestColumn(qint64 cfg, qint64 tbl, const QString &name, const QString &type,
                                   const QVariant &len, const QVariant &dec, int position)
{
    insert(QStringLiteral("Imp_Dest_Fld"),
           {{"iFldCode", drawCode_(QStringLiteral("SEQ_ImpFldCode"))}, {"iTblCode", tbl}, {"iCfgCode", cfg},
            {"iMainCode", target_.iMainCode}, {"iVerNum", target_.iVerNum}, {"sFldName", name},
            {"sFldType", type}, {"iFldLen", len}, {"iDecimals", dec}, {"iFldPosInFile", position},
            {"sFldMap", name}, {"sFldIsMand", "Yes"}, {"sAppend", "No"}});
}

// Builds the statement from the map's keys and binds the values by name: iCfgCode and sFldName
// give (iCfgCode,sFldName) values (:iCfgCode,:sFldName). Both lists come from one walk, so a
// column and its placeholder stay at the same index.
void TCorvaneImport::insert(const QString &table, const QVariantMap &values)
{
    // Column names are this file's own; only values come from the master-data product.
    QStringList columns, params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns << it.key();
        params << ":" + it.key();
    }
    SqlStatement q(buffer_);
    q.setSql("insert into " + table + " (" + columns.join(u',') + ") values (" + params.join(u',') + ")");
    for (auto it = values.begin(); it != values.end(); ++it)
        q.setValue(it.key(), it.value());
    q.exec();
}

} // namespace vx::client
