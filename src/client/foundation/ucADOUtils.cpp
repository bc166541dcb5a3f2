/*
 * Answers schema questions by one of two routes. A type name of "Oracle" or "SQL Azure" sends a
 * dictionary query written for that one question; for other names, and for the table list, the
 * public methods filter rows built by SchemaTables, FieldNullDetails and IndexFields, which choose
 * their source by the connection's dbType() and not by the type name. SQL runs through eachRow,
 * whose callback fills the caller's locals. The public methods catch std::exception, so a failed
 * query looks like an empty or negative answer, while the three row builders let the error
 * through.
 */
#include "client/foundation/ucADOUtils.h"

#include "common/vxSqlStatement.h"

#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>

namespace vx::client {

namespace {

// A flag as the dictionary answers it: a Boolean, a number or the words "True"/"False".
bool flagValue(const QVariant &value)
{
    // A Boolean is taken as it stands; other values are judged by their text, so the number 1
    // becomes "1" and gives true, while 0 and a null, whose text is empty, give false.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toUpper();
    return text == QLatin1String("TRUE") || text == QLatin1String("1");
}

// A name inside a PRAGMA, which takes no parameters: quoted as an identifier.
QString pragmaName(const QString &name)
{
    // Doubling the inner quotes keeps the name one identifier: a"b becomes "a""b". Without it the
    // name would end at its own quote and the rest would be read as SQL.
    return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"';
}

// The table a name stands for on PostgreSQL: the name as the catalogue lists it (a quoted,
// mixed-case name), else as an unquoted name folds ("T_META", "public.t_meta").
const QString kPgTable = QStringLiteral(
    "coalesce(to_regclass(quote_ident(cast(:table_name as text))), to_regclass(cast(:table_name as text)))");

// Walks the rows of a statement; errors pass on to the question, which swallows them.
template <class F>
void eachRow(DbConnection &db, const QString &sql, const std::vector<std::pair<QString, QString>> &params, F fn)
{
    SqlStatement q(db);
    q.setSql(sql);
    // Values are bound by name, so the names in params must match the placeholders in the SQL
    // text.
    for (const auto &[name, value] : params)
        q.setValue(name, value);
    q.exec();
    // With no rows fn is never called; callers therefore set their result variables to the "not
    // found" answer before they call.
    while (q.next())
        fn(q);
}

// The constraint kind is a parameter too: the caller binds ConType to "P", Oracle's code for a
// primary key. The join on the constraint name brings in the columns, so a row comes back only
// when the constraint covers the given column.
const QString kOracleKeyQuery =
    QStringLiteral("select A.table_name,A.CONSTRAINT_NAME, B.Column_name  from  ALL_CONSTRAINTS A,ALL_CONS_COLUMNS B\n"
                   "where  A.constraint_type =:ConType and A.Constraint_name = B.Constraint_name\n"
                   "and A.table_name =:table_name and B.Column_name =:column_name");

// Builds a query on sys.indexes that keeps the indexes holding one column. The inner joins turn
// the column name into its Column_Id and then into the Index_Ids that use it. The caller's first
// line must give sys.indexes the alias B, because the fixed join refers to B.Index_ID, and its
// last line must hold the WHERE clause.
QString azureIndexQuery(const QString &firstLine, const QString &lastLine)
{
    return QStringList{firstLine,
                       QStringLiteral("Inner Join ("),
                       QStringLiteral("select C.Index_Id, C.Column_Id from sys.index_columns C"),
                       QStringLiteral("inner Join  (SELECT A.Column_id FROM sys.columns A WHERE A.object_id = "
                                      "OBJECT_ID(:table_name1)"),
                       QStringLiteral(" and A.Name =:column_name) D "),
                       QStringLiteral(" on D.Column_id = C.Column_id "),
                       QStringLiteral("WHERE C.object_id = OBJECT_ID(:table_name2)"),
                       QStringLiteral(") F "),
                       QStringLiteral("on F.Index_Id = B.Index_ID "),
                       lastLine}
        .join('\n');
}

// The table name is bound three times because each placeholder has its own name: two sit in the
// fixed joins of azureIndexQuery and table_name3 in the caller's last line.
std::vector<std::pair<QString, QString>> azureParams(const QString &table, const QString &column)
{
    return {{"table_name1", table}, {"table_name2", table}, {"table_name3", table}, {"column_name", column}};
}

} // namespace

// Works on the list in place, so calls can be chained: "PK_A" followed by "IX_B" gives "PK_A;
// IX_B".
void AppendIndexName(QString &list, const QString &name)
{
    if (!list.isEmpty())
        list += QStringLiteral("; ");
    list += name;
}

// Brings the three sources to the same type texts, "TABLE", "VIEW" and "SYSTEM TABLE", which
// GetTables compares literally. A new source must use these spellings or its rows will not be
// found.
std::vector<TADOUtils::TableRow> TADOUtils::SchemaTables()
{
    std::vector<TableRow> rows;
    const int type = MyADOConnection.dbType();
    if (type == 5) {
        // Partitioned tables ('p') count as tables and materialized views ('m') as views. Besides
        // the current schema, only ordinary tables of pg_catalog are let in, and these become the
        // system tables.
        eachRow(MyADOConnection,
                QStringLiteral("select c.relname, case when c.relkind in ('v', 'm') then 'VIEW' "
                               "when n.nspname = 'pg_catalog' then 'SYSTEM TABLE' else 'TABLE' end "
                               "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                               "where c.relkind in ('r', 'p', 'v', 'm') "
                               "and (n.nspname = current_schema() or (n.nspname = 'pg_catalog' and c.relkind = 'r')) "
                               "order by 1"),
                {}, [&](SqlStatement &q) { rows.push_back({q.value(0).toString(), q.value(1).toString()}); });
    } else if (type == 6) {
        // The escape makes the underscore literal; as a bare wildcard it would also match a user
        // table such as "sqlites" and list it as a system table.
        eachRow(MyADOConnection,
                QStringLiteral("select name, case when type = 'view' then 'VIEW' when name like 'sqlite\\_%' escape '\\' "
                               "then 'SYSTEM TABLE' else 'TABLE' end from sqlite_master "
                               "where type in ('table', 'view') order by name"),
                {}, [&](SqlStatement &q) { rows.push_back({q.value(0).toString(), q.value(1).toString()}); });
    } else {
        const QSqlDatabase db = MyADOConnection.database();
        // Qt is asked once for each kind, so these rows come grouped by kind, whereas the two
        // queries above sort by name across kinds.
        const std::pair<QSql::TableType, const char *> kinds[] = {
            {QSql::Tables, "TABLE"}, {QSql::Views, "VIEW"}, {QSql::SystemTables, "SYSTEM TABLE"}};
        for (const auto &[kind, text] : kinds)
            for (const QString &name : db.tables(kind))
                rows.push_back({name, QString::fromLatin1(text)});
    }
    return rows;
}

std::vector<TADOUtils::ColumnRow> TADOUtils::FieldNullDetails(const QString &table)
{
    std::vector<ColumnRow> rows;
    const int type = MyADOConnection.dbType();
    if (type == 5) {
        // Attribute numbers below 1 are PostgreSQL's system columns, and a dropped column keeps
        // its pg_attribute row, so both must be filtered out.
        eachRow(MyADOConnection,
                "select a.attname, a.attnotnull from pg_attribute a where a.attrelid = " + kPgTable +
                    " and a.attnum > 0 and not a.attisdropped order by a.attnum",
                {{"table_name", table}},
                [&](SqlStatement &q) { rows.push_back({q.value(0).toString(), !flagValue(q.value(1))}); });
    } else if (type == 6) {
        // table_info is read by position: column 1 is the name and column 3 the notnull flag.
        eachRow(MyADOConnection, "PRAGMA table_info(" + pragmaName(table) + ")", {},
                [&](SqlStatement &q) { rows.push_back({q.value(1).toString(), !flagValue(q.value(3))}); });
    } else {
        const QSqlRecord record = MyADOConnection.database().record(table);
        // Only a definite Required makes a column not nullable; a driver that cannot tell reports
        // an unknown status, which counts as nullable.
        for (int i = 0; i < record.count(); ++i)
            rows.push_back({record.fieldName(i), record.field(i).requiredStatus() != QSqlField::Required});
    }
    return rows;
}

// Gives one row for each pair of index and column, so an index over two columns appears twice with
// the same name and flags. Callers look for a column and read the index from its row.
std::vector<TADOUtils::IndexRow> TADOUtils::IndexFields(const QString &table)
{
    std::vector<IndexRow> rows;
    const int type = MyADOConnection.dbType();
    if (type == 5) {
        // Matching attnum against indkey yields the indexed columns; the sort by attnum puts them
        // in table order, not in their order within the index. An expression in an index has no
        // attribute number and so yields no row.
        eachRow(MyADOConnection,
                QStringLiteral("select ic.relname, a.attname, i.indisprimary, i.indisunique, i.indisclustered "
                               "from pg_index i join pg_class ic on ic.oid = i.indexrelid "
                               "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey) "
                               "where i.indrelid = ") +
                    kPgTable + " order by ic.relname, a.attnum",
                {{"table_name", table}}, [&](SqlStatement &q) {
                    rows.push_back({q.value(0).toString(), q.value(1).toString(), flagValue(q.value(2)),
                                    flagValue(q.value(3)), flagValue(q.value(4))});
                });
    } else if (type == 6) {
        struct Index {
            QString name;
            bool unique;
            bool primaryKey;
        };
        std::vector<Index> indexes;
        eachRow(MyADOConnection, "PRAGMA index_list(" + pragmaName(table) + ")", {}, [&](SqlStatement &q) {
            // Column 3 of index_list is the index's origin; "pk" marks one made by a PRIMARY KEY
            // clause, as against a UNIQUE clause or CREATE INDEX.
            indexes.push_back({q.value(1).toString(), flagValue(q.value(2)), q.value(3).toString() == "pk"});
        });
        for (const Index &index : indexes)
            eachRow(MyADOConnection, "PRAGMA index_info(" + pragmaName(index.name) + ")", {}, [&](SqlStatement &q) {
                // index_info names the column in its third field. SQLite's list has no clustered
                // flag, hence the fixed false.
                rows.push_back({index.name, q.value(2).toString(), index.primaryKey, index.unique, false});
            });
    } else {
        // Qt's catalogue call gives the primary index alone, so the rows here are all key rows,
        // and unique by definition.
        const QSqlIndex key = MyADOConnection.database().primaryIndex(table);
        for (int i = 0; i < key.count(); ++i)
            rows.push_back({key.name(), key.fieldName(i), true, true, false});
    }
    return rows;
}

// The list is cleared first and filled only after SchemaTables has returned, so an error there
// leaves it empty. The requested bits become type texts: ttTable | ttView is 3 and selects "TABLE"
// and "VIEW". SchemaTables produces no synonym or access-table rows, so those two bits add
// nothing.
bool TADOUtils::GetTables(QStringList &Pi_TablesList, TTableTypes pi_TableTypes)
{
    Pi_TablesList.clear();
    try {
        const std::pair<TTableType, const char *> kinds[] = {{ttTable, "TABLE"},
                                                             {ttView, "VIEW"},
                                                             {ttSynonym, "SYNONYM"},
                                                             {ttSystemTable, "SYSTEM TABLE"},
                                                             {ttAccessTable, "ACCESS TABLE"}};
        QStringList wanted;
        for (const auto &[kind, text] : kinds)
            if (pi_TableTypes & kind)
                wanted << QString::fromLatin1(text);
        for (const TableRow &row : SchemaTables())
            if (wanted.contains(row.type))
                Pi_TablesList << row.name;
    } catch (const std::exception &) {
    }
    return true;
}

// False covers three cases the caller cannot tell apart: the column is nullable, it was not found,
// or the question failed.
bool TADOUtils::IsFieldRequired(const QString &pi_sTableName, const QString &pi_sFieldName)
{
    try {
        bool required = false;
        if (sDBType == QLatin1String("Oracle")) {
            eachRow(MyADOConnection,
                    QStringLiteral("SELECT column_name,data_type,data_length,data_precision,data_scale,nullable  FROM "
                                   "user_tab_columns  WHERE table_name=:table_name and column_name=:column_name"),
                    {{"table_name", pi_sTableName}, {"column_name", pi_sFieldName}}, [&](SqlStatement &q) {
                        // Oracle's dictionary answers "Y" or "N"; only "N" means NOT NULL.
                        required = q.value(QStringLiteral("nullable")).toString() == QLatin1String("N");
                    });
            return required;
        }
        if (sDBType == QLatin1String("SQL Azure")) {
            eachRow(MyADOConnection,
                    QStringLiteral("SELECT IS_NULLABLE  FROM sys.columns WHERE object_id = OBJECT_ID(:table_name) and "
                                   "name=:column_name"),
                    {{"table_name", pi_sTableName}, {"column_name", pi_sFieldName}},
                    [&](SqlStatement &q) { required = !flagValue(q.value(0)); });
            return required;
        }
        // Here the column name is compared without regard to case and the first match decides. The
        // two dictionary queries above leave the comparison to the database.
        for (const ColumnRow &row : FieldNullDetails(pi_sTableName))
            if (row.name.compare(pi_sFieldName, Qt::CaseInsensitive) == 0)
                return !row.nullable;
    } catch (const std::exception &) {
    }
    return false;
}

// Adds to pi_IndexList without clearing it, so a caller can gather names over several calls and
// must empty the list itself. Names added before an error stay in it although the result is then
// false.
bool TADOUtils::GetKeyFieldIndexName(const QString &pi_sTableName, const QString &pi_sFieldName, QString &pi_IndexList)
{
    try {
        bool found = false;
        // Shared by both dictionary queries, which is why the SQL Azure query below returns its
        // index name under the alias CONSTRAINT_NAME.
        const auto append = [&](SqlStatement &q) {
            AppendIndexName(pi_IndexList, q.value(QStringLiteral("CONSTRAINT_NAME")).toString());
            found = true;
        };
        if (sDBType == QLatin1String("Oracle")) {
            eachRow(MyADOConnection, kOracleKeyQuery,
                    {{"ConType", "P"}, {"table_name", pi_sTableName}, {"column_name", pi_sFieldName}}, append);
            return found;
        }
        if (sDBType == QLatin1String("SQL Azure")) {
            // In sys.indexes type 1 is the clustered index, so on this route the key index is
            // recognised by being clustered and not by a constraint.
            eachRow(MyADOConnection,
                    azureIndexQuery(QStringLiteral("SELECT B.Name as CONSTRAINT_NAME  FROM sys.indexes B"),
                                    QStringLiteral("WHERE B.object_id = OBJECT_ID(:table_name3) and type = 1 ")),
                    azureParams(pi_sTableName, pi_sFieldName), append);
            return found;
        }
        for (const IndexRow &row : IndexFields(pi_sTableName)) {
            // The walk stops at the first key row for the column; one name is enough because a
            // table has a single primary key.
            if (row.columnName.compare(pi_sFieldName, Qt::CaseInsensitive) == 0 && row.primaryKey) {
                AppendIndexName(pi_IndexList, row.indexName);
                return true;
            }
        }
    } catch (const std::exception &) {
    }
    return false;
}

// The routes differ in what they report. The dictionary queries append each index they find, while
// the catalogue route stops at the first one and takes the flags from it. The flags are cleared
// before the try, so they are false after an error on the first query or when nothing matches.
bool TADOUtils::GetIndexFieldName(const QString &pi_sTableName, const QString &pi_sFieldName,
                                  const QString &pi_KeyFieldIndex, QString &pi_IndexList, bool &pi_bUnique,
                                  bool &pi_Clustered)
{
    pi_bUnique = false;
    pi_Clustered = false;
    try {
        bool found = false;
        if (sDBType == QLatin1String("Oracle")) {
            eachRow(MyADOConnection,
                    QStringLiteral("Select  table_name, index_name, column_name  FROM user_ind_columns  WHERE "
                                   "table_name=:table_name and column_name=:column_name"),
                    {{"table_name", pi_sTableName}, {"column_name", pi_sFieldName}}, [&](SqlStatement &q) {
                        // Set before the name is compared, so the result is true even when the
                        // key's own index is the only one and nothing is appended. Leaving that
                        // index out of the list is the one use of pi_KeyFieldIndex.
                        found = true;
                        const QString name = q.value(QStringLiteral("index_name")).toString();
                        if (name != pi_KeyFieldIndex)
                            AppendIndexName(pi_IndexList, name);
                    });
            return found;
        }
        if (sDBType == QLatin1String("SQL Azure")) {
            // Type numbers above 1 leave out the heap entry (0) and the clustered index (1) that
            // GetKeyFieldIndexName reports.
            eachRow(MyADOConnection,
                    azureIndexQuery(
                        QStringLiteral("SELECT  B.Name as CONSTRAINT_NAME,B.Type_Desc,B.is_Unique FROM sys.indexes B"),
                        QStringLiteral("WHERE B.object_id = OBJECT_ID(:table_name3) and type > 1 ")),
                    azureParams(pi_sTableName, pi_sFieldName), [&](SqlStatement &q) {
                        found = true;
                        AppendIndexName(pi_IndexList, q.value(QStringLiteral("CONSTRAINT_NAME")).toString());
                        // The flag is only ever raised here, so one unique index among several is
                        // enough to report true.
                        if (flagValue(q.value(QStringLiteral("is_Unique"))))
                            pi_bUnique = true;
                        if (q.value(QStringLiteral("Type_Desc")).toString().toUpper() == QLatin1String("CLUSTERED"))
                            pi_Clustered = true;
                    });
            return found;
        }
        for (const IndexRow &row : IndexFields(pi_sTableName)) {
            // Key rows are skipped by their flag and not by name, so an index is reported by only
            // one of the two methods.
            if (row.columnName.compare(pi_sFieldName, Qt::CaseInsensitive) == 0 && !row.primaryKey) {
                AppendIndexName(pi_IndexList, row.indexName);
                pi_bUnique = row.unique;
                pi_Clustered = row.clustered;
                return true;
            }
        }
    } catch (const std::exception &) {
    }
    return false;
}

} // namespace vx::client
