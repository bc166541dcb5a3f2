#pragma once
// Import from Corvane: the master-data product's data model (parties with their attributes,
// relationship and transaction types with their mappings, per registered system) turned into
// processing sequences of the open template, each with its source columns, one destination
// table and its destination columns. The model is read with the product's stored queries on the
// master-data connection; the rows go into the template's edit buffer one by one, so that what
// was added before a failure stays and is saved or discarded with the template.
#include "common/ucRowSet.h"
#include "common/vxDbConnection.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace vx::client {

// What the import writes for: the template version and its destination.
struct TCorvaneTarget {
    qint64 iMainCode = 0;
    qint64 iVerNum = 0;
    QString SDBTYPE;        // the template's destination type ("BigQuery", "File", "Oracle", ...)
    QString sDestDateFmt;   // the destination date and time formats of the template window
    QString sDestTimeFmt;
};

enum class TCorvaneImportKind { Parties = 0, Relationships = 1, Transactions = 2 };

// The stored queries of the master-data product, as its database keeps them.
struct TCorvaneQueries {
    static const QString qry_MTDSystems;
    static const QString qry_Parties;
    static const QString qry_Party_Columns;
    static const QString Qry_MTDRelationCat;
    static const QString Qry_MTDRelationMap;
    static const QString Qry_MTDTransation;
    static const QString Qry_MTDTransationMap;
};

class TCorvaneImport {
public:
    // drawCode hands out the next value of a key counter ("SEQ_ImpCfgCode", "SEQ_ImpFldCode",
    // "SEQ_ImpTblCode").
    using TDrawCode = std::function<qint64(const QString &counter)>;
    TCorvaneImport(DbConnection &buffer, DbConnection &mdm, TCorvaneTarget target, TDrawCode drawCode);

    // The schema question of the relationship and transaction imports ("Schema Name"); false on
    // "Cancel".
    static bool AskSchemaName(QString &schema);
    // The create check box's caption for the chosen kind (empty for parties: it is hidden).
    static QString CreateTableCaption(TCorvaneImportKind kind);

    // The import of the chosen kind for the system; relationships and transactions ask the
    // schema first and add nothing on "Cancel". False when cancelled. Errors raise, the rows
    // written before them staying in the buffer.
    bool Import(TCorvaneImportKind kind, const QVariant &systemId, bool createTable);
    // The same with the schema already asked (the work behind the wait form).
    void Run(TCorvaneImportKind kind, const QVariant &systemId, const QString &schema, bool createTable);

    void ImportParties(const QVariant &systemId);
    void ImportRelationships(const QVariant &systemId, const QString &schema, bool createTable);
    void ImportTransactions(const QVariant &systemId, const QString &schema, bool createTable);

    // The sequences added so far.
    int Added() const { return added_; }

private:
    void importLinks(bool relationships, const QVariant &systemId, const QString &schema, bool createTable);
    void AddPartySequence(const TRowSet &party);
    void AddPartySequenceBQ(const TRowSet &party);
    void AddLinkSequence(bool relationships, const QString &schema, const TRowSet *type, const TRowSet *map);
    qint64 addSequence(const QString &description, const QString &sql, const QString &header, const QString &key);
    void addSourceColumn(qint64 cfg, const QString &name, const QString &type, const QVariant &len,
                         const QVariant &dec, int position);
    qint64 addDestTable(qint64 cfg, const QString &table, const QString &method, const QString &fileType,
                        const QString &fileName, const QString &key, const QString &actionTrg);
    void addDestColumn(qint64 cfg, qint64 tbl, const QString &name, const QString &type, const QVariant &len,
                       const QVariant &dec, int position);
    void insert(const QString &table, const QVariantMap &values);
    TRowSet select(const QString &sql, const QString &param, const QVariant &value);

    DbConnection &buffer_;
    DbConnection &mdm_;
    TCorvaneTarget target_;
    TDrawCode drawCode_;
    int added_ = 0;
};

} // namespace vx::client
