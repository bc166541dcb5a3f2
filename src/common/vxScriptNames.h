#pragma once
// The one check of the table and column names a generated script (CREATE TABLE of a destination
// table, a detail table, the processed-records table, an XML staging table) puts into SQL as
// they stand. The names are refused, never quoted: the processing server's statements name the
// tables and columns unquoted, and a quoted name is one they cannot reach (PostgreSQL keeps a
// quoted name's case), so a name the database would read otherwise (PostgreSQL cuts a long one
// short) is refused by name before the script runs.
#include <QString>

namespace vx {

class SqlDialect;

// What else the script does with its table's name.
enum class ScriptTableUse {
    Create,        // CREATE TABLE and the statements on the table
    IndexedOn,     // also CREATE INDEX ... ON the name
    NamesItsIndex  // also an index whose own name is made of the table's whole name
};

// Raises EVxError naming the table when the database of `dialect` (null: a kind known by its type
// text alone, checked against the standard's words) cannot take it unquoted: a part no plain
// identifier or a word it reserves, or more "."-separated parts than it takes for that use; or
// when a part, or the name of the index the script makes of it, is longer than the database keeps
// of a name (KeptNameBytes), which would make it another table's or index's name.
void CheckScriptTableName(const QString &table, const SqlDialect *dialect, ScriptTableUse use = ScriptTableUse::Create);
// The same for an XML staging table: `staged` is the name the database gets, `table` with what
// the job adds to it.
void CheckStagingTableName(const QString &table, const QString &staged, const SqlDialect *dialect);
// The same for a column: no plain identifier, a reserved word, a system column's name, a word
// read as something else (SQLite's CURRENT_DATE), or longer than the database keeps.
void CheckScriptColumnName(const QString &column, const SqlDialect *dialect);

// The name of a script's k-th index (1 to 3) on the table: "IDXk_" and the table's last part.
QString ScriptIndexName(const QString &table, int k);

} // namespace vx
