#pragma once
// Statement helpers the processing server uses around its queries: stored procedures whose
// parameters come as three text lists, typed parameter values from text (or, for DB2, values
// written into the statement text), placeholders, dropping unused parameters, table existence,
// column type texts for generated CREATE TABLE statements, and the connection option names.
// Every value arrives as text, as the rule engine produces text only.
#include "vxSqlStatement.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vx {

// Runs the procedure with one input parameter per entry whose type name is known.
// Raises "Invalid stored procedure parameters type count " / "... Value count ".
void ExecStoredProcWithParams(SqlStatement &proc, const QString &procName, const QStringList &names,
                              const QStringList &types, const QStringList &values);

// Gives the parameter its type and value from text, or for DB kind "DB2" writes the value into
// the statement text. An empty value binds NULL.
void SetQueryParamValue(SqlStatement &query, const QString &name, const QString &typeName, const QString &value,
                        const QString &dbKind, const QString &datePattern, const QString &timePattern);
// The same without setting types, numbers written unquoted for DB2.
void SetQueryParamValueFmt(SqlStatement &query, const QString &name, const QString &typeName, const QString &value,
                           const QString &dbKind, const QString &datePattern, const QString &timePattern);
// Sets the named parameter's data type from a type name (nothing for a blank name or DB2).
void SetQueryParamType(SqlStatement &query, const QString &name, const QString &typeName, const QString &dbKind,
                       const QString &datePattern, const QString &timePattern);
// Every occurrence of the placeholder (any case) becomes the value as a quoted literal.
void ReplaceQueryParamText(SqlStatement &query, const QString &placeholder, const QString &value);
// Deletes every parameter not in the list; "_INC_FLD_VAL" stays while the list is not empty.
void RemoveUnlistedParams(SqlStatement &query, const QStringList &names);

// Whether the select with its one named parameter set to the value returns a row.
bool StatementHasRow(DbConnection &db, const QString &sql, const QString &param, const QVariant &value);

// Whether the table exists in the repository database of the type code; false on any error.
bool TableExists(SqlStatement &query, const QString &table, int dbType);
// A column value as text: NULL gives an empty text, a whole number held as a floating value no
// decimals (numeric columns arrive as doubles on some drivers), bytes are read as UTF-8.
QString SqlValueText(const QVariant &value);

// Runs the select statement of a destination's file name read-only (its effects are rolled
// back) and gives its first value as text (empty without a row). The statement comes from a
// template: more than one statement raises "The file name statement must be one select
// statement". fillPlaceholders puts the system values into the statement before it runs.
QString RunFileNameQuery(SqlStatement &query, const QString &sql,
                         const std::function<void(SqlStatement &)> &fillPlaceholders);

// The same in the given dialect (a database reached through ODBC has one without a type code).
bool TableExists(SqlStatement &query, const QString &table, const SqlDialect &dialect);
// Column type text (with its leading blanks) of a field type code for a repository type code.
QString GetColumnDDLType(int fieldType, int dbType, const QString &size);

// Connection and cursor options, named as the template rows store them.
enum TIsolationLevel { ilReadCommitted, ilSerializable, ilRepeatableRead };
enum TCursorLocation { clUseClient, clUseServer };
enum TCursorType { ctKeyset, ctDynamic, ctOpenForwardOnly, ctStatic };
enum TLockType { ltOptimistic, ltPessimistic, ltReadOnly, ltBatchOptimistic };
enum TMarshalOption { moMarshalAll, moMarshalModifiedOnly };
enum TExecuteOption { eoAsyncExecute = 1, eoAsyncFetch = 2, eoAsyncFetchNonBlocking = 4 };
using TExecuteOptions = int;  // a set of TExecuteOption bits

TIsolationLevel StrToIsolationLevel(const QString &text);
TCursorLocation StrToCursorLocation(const QString &text);
TCursorType StrToCursorType(const QString &text);
TLockType StrToLockType(const QString &text);
TMarshalOption StrToMarshalOptions(const QString &text);
TExecuteOptions StrToExecuteOptions(const QString &text);

} // namespace vx
