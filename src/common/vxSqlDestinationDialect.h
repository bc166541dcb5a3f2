#pragma once
// What the dialect layer tells of a database a template reads or writes, beyond the repository's
// needs: the column types a CREATE TABLE script uses to keep every value of the suite's column
// kinds, the names its parser will not take for a column or table name in the statements the
// processing server builds, how it reads a script's text into statements, and the statement
// that keeps a connection from changing anything.
#include <QString>
#include <QStringView>

namespace vx {

class SqlDialect;

struct ScriptColumnTypes {
    bool known = false;  // false: the dialect has no script types of its own (the caller's table holds)
    QString text;        // takes a length: "VARCHAR"
    QString number;      // takes a precision and a scale: "Numeric"
    QString dateTime, bytes, bigint;
    QString date, time;  // a DATE and a TIME column: types that take the values the server writes
};

// The script types of PostgreSQL and SQLite; `known` false for the kinds the suite does not run.
ScriptColumnTypes ScriptTypesOf(const SqlDialect &dialect);

// Whether the word cannot stand unquoted as a column name (create, insert, select, update), or
// stands there for something else than the column; compared without regard to case. The kinds without a list of their own refuse the words every
// SQL database reserves.
bool IsReservedColumnWord(const SqlDialect &dialect, QStringView word);
// The same for a table name (create, insert, select, update); SQLite also keeps every name
// beginning with "sqlite_".
bool IsReservedTableWord(const SqlDialect &dialect, QStringView word);
// Whether the word cannot name a column on one of the databases the suite writes to: a name the
// client generates avoids them all, since the destination may be any of them.
bool IsReservedOnAnyDestination(QStringView word);

// How many "."-separated parts a script's table name may have: in CREATE TABLE and the
// statements on the table, and after CREATE INDEX ... ON. The kinds the suite does not run take
// the standard's catalogue, schema and table.
constexpr int kStandardTableNameParts = 3;
int TableNameParts(const SqlDialect &dialect);
int IndexedTableNameParts(const SqlDialect &dialect);

// How many bytes of a name (in UTF-8) the database keeps: PostgreSQL reads a longer name as its
// first 63 bytes, so two names that share them are one. 0 where any length is kept, or an
// over-long name is refused by the database itself.
int KeptNameBytes(const SqlDialect &dialect);

// How the database reads a script's text: what keeps a ";" from ending a statement, besides
// '...' and "..." with their doubled quote.
struct ScriptLexing {
    bool escapeStrings = false;   // E'...' takes a backslash before a quote (PostgreSQL)
    bool nestedComments = false;  // "/* /* */ */" is one comment (PostgreSQL)
    bool dollarQuotes = true;     // $tag$...$tag$ (PostgreSQL; kept for the kinds not told apart)
    bool bracketNames = false;    // [name] (SQLite)
    bool backtickNames = false;   // `name` (SQLite)
    bool triggerBodies = false;   // CREATE TRIGGER ... BEGIN ...; END (SQLite)
    // ";" within (...) (a rule's actions) or within the BEGIN ATOMIC ... END body of CREATE
    // FUNCTION or PROCEDURE (PostgreSQL, as psql reads a script)
    bool atomicBodies = false;
};
ScriptLexing ScriptLexingOf(const SqlDialect &dialect);

// The statement after which the connection reads only (every write is refused); empty for the
// kinds that cannot be switched once connected.
QString ReadOnlySessionSql(const SqlDialect &dialect);

} // namespace vx
