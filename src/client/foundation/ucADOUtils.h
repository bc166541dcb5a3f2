#pragma once
// Questions about the tables and columns of a database for the editors that map template columns
// onto destination tables: which tables and views exist, whether a column is NOT NULL, and
// which key and other indexes hold a column. "Oracle" and "SQL Azure" ask their data
// dictionaries; any other type name reads the driver's catalogue (PostgreSQL's system catalogue,
// SQLite's PRAGMAs, Qt's catalogue calls for the rest). Every question swallows its errors.
#include "common/vxDbConnection.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vx::client {

enum TTableType { ttTable = 1, ttView = 2, ttSynonym = 4, ttSystemTable = 8, ttAccessTable = 16 };
using TTableTypes = int;  // a set of TTableType bits

class TADOUtils {
public:
    // The connection stays the caller's; pi_sDBType is the type name stored with a destination.
    TADOUtils(DbConnection &pi_ADOConnection, const QString &pi_sDBType)
        : MyADOConnection(pi_ADOConnection), sDBType(pi_sDBType)
    {
    }

    // Fills the list with the names of the tables of the requested kinds; the result carries
    // no meaning.
    bool GetTables(QStringList &Pi_TablesList, TTableTypes pi_TableTypes);
    // True when the column is declared NOT NULL.
    bool IsFieldRequired(const QString &pi_sTableName, const QString &pi_sFieldName);
    // Appends the name of the primary key (or key index) that holds the column.
    bool GetKeyFieldIndexName(const QString &pi_sTableName, const QString &pi_sFieldName, QString &pi_IndexList);
    // Appends the names of other indexes holding the column; reports whether one is unique or
    // clustered.
    bool GetIndexFieldName(const QString &pi_sTableName, const QString &pi_sFieldName, const QString &pi_KeyFieldIndex,
                           QString &pi_IndexList, bool &pi_bUnique, bool &pi_Clustered);

    // The catalogue's rows as the "any other" road walks them.
    struct TableRow {
        QString name;
        QString type;  // "TABLE", "VIEW", "SYSTEM TABLE"
    };
    struct ColumnRow {
        QString name;
        bool nullable = true;
    };
    struct IndexRow {
        QString indexName;
        QString columnName;
        bool primaryKey = false;
        bool unique = false;
        bool clustered = false;
    };
    std::vector<TableRow> SchemaTables();
    std::vector<ColumnRow> FieldNullDetails(const QString &table);
    std::vector<IndexRow> IndexFields(const QString &table);

private:
    DbConnection &MyADOConnection;
    QString sDBType;
};

// The text appended to an index list: "; " before every name but the first.
void AppendIndexName(QString &list, const QString &name);

} // namespace vx::client
