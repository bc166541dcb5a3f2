#pragma once
// Moves data between queries and XML: element documents of destination queries, recordsets
// persisted in the ADO XML form, and the staging tables that XML sources are read through.
#include "vxSqlStatement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVariant>
#include <memory>

namespace vx {

class SqlDialect;

// A field of a persisted recordset: name, data-access field type and size.
struct TAdoField {
    QString name;
    int dataType = 0;
    int size = 0;
};

// The recordset stand-in: fields and rows of values (dates as QDate/QTime/QDateTime holding
// wall-clock values, NULL as a null QVariant).
class TAdoRecordset {
public:
    QList<TAdoField> fields;
    QList<QVariantList> rows;
    // The records of an executed statement from its current one to its end. `fieldTypes`, when
    // given, are the columns' declared data-access types in column order; otherwise the types
    // the driver reports are taken (SQLite reports date-time columns as text).
    static std::unique_ptr<TAdoRecordset> fromQuery(SqlStatement &query, const QList<int> &fieldTypes = {});
};

// One row of the template's Xml_List.
struct TXmlListEntry {
    QString sTableName;
    QString sXmlFile;
    QString sXmlElement;
};

class TXmlLib {
public:
    TXmlLib() = default;

    // The element document of the query's records from the current one to the end: root
    // element `tableName`, one element per record, one per field. Written to the stream (when
    // given) and returned. `fieldTypes` as for TAdoRecordset::fromQuery.
    QString GenMSXmlFromQuery(SqlStatement &query, const QString &tableName, const QString &element,
                              const QString &dateFmt, const QString &timeFmt, QTextStream *stream,
                              const QList<int> &fieldTypes = {});
    // The recordset in ADO's XML persistence form; empty and nothing written without one.
    QString ADORecordsetToXML(const TAdoRecordset *recordset, QTextStream *stream);
    std::unique_ptr<TAdoRecordset> ADORecordsetFromXML(const QString &fileName);

    // Creates and fills one staging table per list entry in the repository database. An entry
    // whose staging name is no plain identifier, names a repository table, or is longer than the
    // database keeps of a name, is refused before anything is dropped.
    void Gen_xml_Tables(const QString &path, const QList<TXmlListEntry> &list, DbConnection &repository,
                        const QString &xmlType, double jobCode);
    // Drop the staging tables; errors are ignored. Entries whose staging name Gen_xml_Tables
    // refuses are passed over: only staging tables go.
    void Drop_xml_Tables(const QList<TXmlListEntry> &list, DbConnection &repository, double jobCode);
    void Drop_xml_Table(const TXmlListEntry &entry, DbConnection &repository, int jobCode);
    // Adds the element names of the file to the list.
    void GetNodesList(const QString &fileName, QStringList &list);
    // Appends one row whose columns, in table order, take the values in list order: 1, or -1
    // when the insert fails.
    int InsertIntoTableByOrder(DbConnection &connection, const QString &table, const QStringList &values);

    // The staging table name: the base name and, for a job code above 0, "_" and the code.
    static QString StagingTableName(const QString &tableName, double jobCode);
    // Raises, as Gen_xml_Tables does, when a list's table name cannot be staged by the client
    // (job code 0) or by the job of the longest code (a 64-bit code's 19 digits), so that a name
    // accepted where the list is edited is one every job stages.
    static void CheckStagingNameForEveryJob(const QString &tableName, const SqlDialect &dialect);

private:
    void genElementTable(const QString &file, const TXmlListEntry &entry, const QString &table, DbConnection &repo);
    void genRecordsetTable(const QString &file, const QString &table, DbConnection &repo);
    // "create table" of the collected columns; "Invalid XML Element" when there is none.
    void createStagingTable(DbConnection &repo, const QString &table, bool withRecordId);

    // Column names and types of the table being staged, and the longest value collected.
    QStringList DataNodeName;
    QStringList DataNodeType;
    int iMaxLength = 0;
    double iRecordID = 0;
};

} // namespace vx
