/*
 * Builds a SQLite file with four related tables and fixed rows, and hands back the open
 * connection. iSourceDBCode ties tables and masking choices to a registration, and iTablesCode
 * ties fields to a table, while masking rows name their table and field by text. No keys or
 * constraints are declared, so rows that match nothing can be stored on purpose. Tests that count
 * or compare results depend on these exact rows.
 */
#pragma once
// A small profile database of the sibling exploration product: the four tables the generation
// reads, with two registrations, tables of every shape the generation cares about (no key
// columns, four key columns, dotted names) and masking choices.
#include "common/vxDbConnection.h"

#include <QString>
#include <memory>

namespace rftest {

// The caller owns the connection. The tables are made with plain `create table`, so `path` must
// name a file that does not hold them yet.
inline std::unique_ptr<vx::DbConnection> MakeProfileDatabase(const QString &path)
{
    auto db = vx::DbConnection::openSqliteFile(path);
    // Registrations 3, 4 and 5 are dated later than 1, but one is deleted, one has level 9 and one
    // is Oracle, so choosing by date alone would land on them. Table b has its non-key column v at
    // position 3 between key columns, and c lists position 2 before 1. IPKEY is 4 on key columns
    // and 0 on others, not a running number. Masking for Ghost has no table row, and the column
    // lists in sCustomFld2 come with a trailing bar, without one, and with names such as ZONE that
    // Orders lacks.
    const char *const statements[] = {
        "create table Pth_SourceDB (iSourceDBCode integer, ideleted integer, sRecord_Type varchar(20), "
        "sDBType varchar(50), iclass_level integer, icaveat_id integer, dtCreated datetime, sName varchar(50))",
        "create table Pth_Tables (iTablesCode integer, iSourceDBCode integer, sName varchar(100))",
        "create table Pth_Fields (iTablesCode integer, sName varchar(100), STYPE varchar(30), ILENGTH integer, "
        "IDECIMALS integer, IFLDPOSINFILE integer, IPKEY integer, SNULLABLE varchar(3))",
        "create table Pth_Masking (iSourceDBCode integer, sTablesPrifix varchar(20), sTablesName varchar(100), "
        "sFieldName varchar(100), sMaskingType varchar(40), sEncKey varchar(40), sCustomFld1 varchar(100), "
        "sCustomFld2 varchar(200), sFieldType varchar(30), sOriginalType varchar(30), ILENGTH integer, IDECIMALS integer)",
        "insert into Pth_SourceDB values (1, 0, 'DB_REG', 'SQL Server', 5, 0, '2026-03-01 10:00:00', 'Sales profile'), "
        "(2, 0, 'DB_REG', 'SQL Server', 5, 0, '2026-01-01 10:00:00', 'Older profile'), "
        "(3, 1, 'DB_REG', 'SQL Server', 5, 0, '2026-04-01 10:00:00', 'Deleted profile'), "
        "(4, 0, 'DB_REG', 'SQL Server', 9, 0, '2026-04-01 10:00:00', 'Above the level'), "
        "(5, 0, 'DB_REG', 'Oracle', 5, 0, '2026-04-01 10:00:00', 'Another type')",
        "insert into Pth_Tables values (1, 1, 'A'), (2, 1, 'b'), (3, 1, 'c'), (4, 1, 'dbo.Customer'), "
        "(5, 1, 'sales.orders'), (6, 1, 'Orders'), (7, 1, 'Clients'), (8, 2, 'A')",
        "insert into Pth_Fields values (1, 'a1', 'VARCHAR', 20, 0, 1, 0, 'Yes'), (1, 'a2', 'NUMBER', 10, 2, 2, 0, ''), "
        "(2, 'k1', 'INTEGER', 10, 0, 1, 4, 'No'), (2, 'k2', 'STRING', 10, 0, 2, 4, 'No'), "
        "(2, 'v', 'VARCHAR', 10, 0, 3, 0, 'No'), (2, 'k3', 'DATE', 10, 0, 4, 4, 'No'), "
        "(2, 'k4', 'FLOAT', 10, 0, 5, 4, 'No'), "
        "(3, 'name', 'VARCHAR', 30, 0, 2, 0, 'No'), (3, 'id', 'INTEGER', 10, 0, 1, 4, 'No'), "
        "(4, 'CustId', 'INTEGER', 10, 0, 1, 4, 'No'), (4, 'Name', 'VARCHAR', 30, 0, 2, 0, 'Yes'), "
        "(5, 'ord_id', 'INTEGER', 10, 0, 1, 4, 'No'), (5, 'amount', 'NUMBER', 10, 2, 2, 0, 'Yes'), "
        "(6, 'ID', 'STRING', 10, 0, 1, 0, 'No'), (6, 'REGION', 'STRING', 10, 0, 2, 0, 'No'), "
        "(6, 'NAME', 'STRING', 30, 0, 3, 0, 'No'), (6, 'CITY', 'STRING', 30, 0, 4, 0, 'No'), "
        "(6, 'NOTE', 'STRING', 0, 0, 5, 0, 'Yes'), "
        "(7, 'CID', 'INTEGER', 10, 0, 1, 4, 'No'), (7, 'NAME', 'STRING', 40, 0, 2, 0, 'No'), "
        "(7, 'PHONE', 'STRING', 20, 0, 3, 0, 'No'), (8, 'x', 'STRING', 10, 0, 1, 0, 'No')",
        "insert into Pth_Masking values "
        "(1, 'M_', 'Orders', 'NAME', 'Shuffle', '3', '', 'ID|REGION|', 'VARCHAR2', 'VARCHAR', 30, 0), "
        "(1, 'M_', 'Orders', 'CITY', 'Random Group Item', '', 'Cities', 'ID|REGION|', 'VARCHAR2', 'VARCHAR', 30, 0), "
        "(1, 'X_', 'Orders', 'NOTE', 'Mask it', '', '', 'ID|REGION|ZONE|EXTRA', 'CLOB', 'TEXT', 0, 0), "
        "(1, 'M_', 'Clients', 'NAME', 'Masked Group Item', '7', 'Names', 'PHONE', 'VARCHAR2', 'VARCHAR', 40, 0), "
        "(1, 'M_', 'Ghost', 'X', 'Shuffle', '1', '', 'ID', 'VARCHAR2', 'VARCHAR', 10, 0), "
        "(2, 'M_', 'A', 'x', 'Shuffle', '1', '', 'x', 'VARCHAR2', 'VARCHAR', 10, 0)",
    };
    // Run one at a time in array order, since the inserts need the tables created by the first
    // four statements. The inserts give no column names, so their values must follow the column
    // order of those statements.
    for (const char *sql : statements)
        db->exec(QString::fromLatin1(sql));
    return db;
}

} // namespace rftest
