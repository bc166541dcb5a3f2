#pragma once
// The tables of the security database, rendered for the connection's dialect. The client reads
// sec_domain(domain_id, Call_id), sec_system(call_id), sec_agent(login_id) and Sec_Sys_Info
// directly, so those names and columns are fixed; the rest belong to this library alone.
#include <QStringList>

namespace vx {
class SqlDialect;
class DbConnection;
}

namespace vx::permgate {

// Key counters seeded at installation; each table's ids come from the counter of its name.
extern const char *const kKeyNames[];
extern const int kKeyCount;

// The pairing marker table the client writes (and creates when it is missing): the same columns
// as the client's own statements for the dialects it knows.
QString SecSysInfoStatement(const SqlDialect &dialect);
// CREATE TABLE statements, in creation order.
QStringList SchemaStatements(const SqlDialect &dialect);
// Table names, in creation order (drops run in reverse).
QStringList SchemaTables();
// Creates the tables that are missing and seeds the key counters; existing tables are kept.
void CreateSchema(DbConnection &db);
// True when the library's tables exist.
bool SchemaInstalled(DbConnection &db);
// Drops every table of the library that exists.
void DropSchema(DbConnection &db);

} // namespace vx::permgate
