/*
 * Raises a repository's schema in steps and creates the Imp_BulkDB table. The level reached is a
 * number in one SYS_PARAMS row: Upgrade_System reads it before each step, and a step stores its
 * new level only after its statements have succeeded. For the two upgrade steps, type codes 0 to 4
 * get SQL written out here, while 5 and 6 get SQL built from the schema model. The bulk table's
 * statement comes from the renderer for all these types.
 */
#include "client/foundation/ucSchemaUpgrade.h"

#include "client/common/ucPrompter.h"
#include "common/vxSqlStatement.h"
#include "setup/ucSchemaModel.h"
#include "setup/ucSchemaRenderer.h"

namespace vx::client {

namespace {

// The stored levels: 910 before the street table is changed, 911 after it, and 921 once the jobs
// table has been created.
constexpr int kLevelNone = 910;
constexpr int kLevelStreet = 911;
constexpr int kLevelWindows = 921;

const QString kLevelQuery =
    QStringLiteral("select * from SYS_PARAMS where SPARAM_NAME=:SPARAM_NAME and SPARAM_CAT=:SPARAM_CAT ");

// Code 0 is Oracle and 1 to 4 are the SQL Server types, whose statements are fixed text.
bool isDelivered(int dbType)
{
    return dbType >= 0 && dbType <= 4;
}

// PostgreSQL (5) and SQLite (6), whose statements are rendered.
bool isRendered(int dbType)
{
    return dbType == 5 || dbType == 6;
}

// The street table gains its type and suffix and the key that includes the type. A populated
// table keeps its rows: they get an empty street type, since a key column cannot be null.
QStringList renderedStreetStatements(int dbType)
{
    const SqlDialect &dialect = SqlDialect::forType(dbType);
    const setup::TableDef &street = setup::RepositorySchema::instance().upgradedStreet();
    const QString keyColumns = street.primaryKey->columns.join(QLatin1Char(','));
    const QString typeColumn = QStringLiteral("sStreet_Type"), suffixColumn = QStringLiteral("sStreet_Suffix");
    // The default '' fills the type column in rows that already exist; without it a not null
    // column could not be added to a populated table. The suffix may be null and needs no default.
    const QStringList added{
        "ALTER TABLE " + street.name + " ADD " + typeColumn + ' ' +
            setup::SchemaRenderer::columnType(dialect, street.name, typeColumn) + " default '' not null",
        "ALTER TABLE " + street.name + " ADD " + suffixColumn + ' ' +
            setup::SchemaRenderer::columnType(dialect, street.name, suffixColumn),
    };
    if (dbType == 6) {
        // SQLite cannot change a table's key: after the columns are added (which fails, as on
        // the other databases, when they are there already) the table is built anew in its
        // upgraded form and the rows copied.
        QStringList columns;
        // Oracle-only columns are left out of the copy. The same list names both sides of the
        // "insert ... select", so each value lands in its own column whatever the column order of
        // the two tables.
        for (const setup::ColumnDef &c : street.columns)
            if (!c.oracleOnly)
                columns << c.name;
        const QString rebuilt = street.name + QStringLiteral("_Upgrade");
        // The order matters: the rows are copied before the old table is dropped, and the drop
        // frees the name for the rename. The indexes come last because dropping a table also drops
        // its indexes, and SQLite index names must be unique in the whole database.
        QStringList statements = added;
        statements << setup::SchemaRenderer::tableStatement(dialect, street.name, rebuilt)
                   << "insert into " + rebuilt + " (" + columns.join(',') + ") select " + columns.join(',') +
                          " from " + street.name
                   << "drop table " + street.name << "alter table " + rebuilt + " rename to " + street.name
                   << setup::SchemaRenderer::indexStatements(street.name);
        return statements;
    }
    // The default has done its work once the columns are added, so it is dropped. The old key has
    // to go before the new one is added, as a table can have only one primary key.
    return added + QStringList{
        "ALTER TABLE " + street.name + " ALTER COLUMN " + typeColumn + " DROP DEFAULT",
        "ALTER TABLE " + street.name + " DROP CONSTRAINT pk_Sys_Street",
        "ALTER TABLE " + street.name + " add constraint " + street.primaryKey->name + " PRIMARY KEY (" + keyColumns + ")",
    };
}

} // namespace

QStringList TSchemaUpgrade::Upgrade910Statements(int dbType)
{
    if (isRendered(dbType))
        return renderedStreetStatements(dbType);
    const QString text = dbType == 0 ? QStringLiteral("nvarchar2") : QStringLiteral("nvarchar");
    // The type column is not null because it becomes part of the new key in the last statement,
    // which can run only after the column is added and the old key dropped.
    return {
        "ALTER TABLE  Sys_Street ADD sStreet_Type " + text + "(255) not null",
        "ALTER TABLE  Sys_Street ADD sStreet_Suffix " + text + "(255)",
        QStringLiteral("ALTER TABLE Sys_Street DROP CONSTRAINT pk_Sys_Street"),
        QStringLiteral("ALTER TABLE Sys_Street add constraint pk_Sys_Street2 PRIMARY KEY "
                       "(sCountryCode,State,Locality,Street,sStreet_Type)"),
    };
}

QString TSchemaUpgrade::Upgrade921Statement(int dbType)
{
    if (isRendered(dbType))
        return setup::SchemaRenderer::tableStatement(SqlDialect::forType(dbType),
                                                     setup::RepositorySchema::instance().jobsQueueWindows().name);
    // An unknown code gives an empty string, which UpgradeDatabase_921 treats as a failure.
    if (!isDelivered(dbType))
        return {};
    // Oracle has no DateTime type; its Date already carries the time of day.
    const bool oracle = dbType == 0;
    return QStringList{
        QStringLiteral("create table Sys_Jobs_Que_Mgt"),
        QStringLiteral("("),
        QStringLiteral("iJobCode\t\t  Numeric(19,0) \tnot null,"),
        oracle ? QStringLiteral("dtSuspend\t\tDate,") : QStringLiteral("dtSuspend\t\tDateTime,"),
        oracle ? QStringLiteral("dtResume \t\tDate,") : QStringLiteral("dtResume \t\tDateTime,"),
        QStringLiteral("incHours  \t\tNumeric(5,0),"),
        QStringLiteral("iSuspend   \tNumeric(1),"),
        QStringLiteral("iResume    \tNumeric(1)"),
        QStringLiteral(")"),
    }.join(QLatin1Char('\n'));
}

QString TSchemaUpgrade::BulkTableStatement(int dbType)
{
    if (!isDelivered(dbType) && !isRendered(dbType))
        return {};
    return setup::SchemaRenderer::tableStatement(SqlDialect::forType(dbType), QStringLiteral("Imp_BulkDB"));
}

// A repository without a level row runs both steps: the first read stores and returns 910, the
// street step stores 911, the second read finds 911, which is not above 920, and the jobs step
// stores 921. At the next start neither condition holds.
void TSchemaUpgrade::Upgrade_System()
{
    if (GetUpgradeVersion() == kLevelNone)
        UpgradeDatabase_910();
    if (GetUpgradeVersion() <= 920)
        UpgradeDatabase_921();
}

// Reading can also write: when the row is missing, it is created with level 910.
int TSchemaUpgrade::GetUpgradeVersion()
{
    SqlStatement q(db_);
    q.setSql(kLevelQuery);
    q.setValue(u"SPARAM_NAME", QStringLiteral("System"));
    q.setValue(u"SPARAM_CAT", QStringLiteral("Upgrade"));
    q.exec();
    if (!q.next()) {
        // Closes the query before SetUpgradeVersion runs its own statements on the same
        // connection.
        q.close();
        SetUpgradeVersion(kLevelNone);
        return kLevelNone;
    }
    // A value that is not a number reads as 0, which matches only the condition for levels up to
    // 920.
    return q.value(QStringLiteral("SPARAM_VAL")).toString().trimmed().toInt();
}

// Looks for the row first to choose between update and insert. A database error is shown, not
// raised, and the argument is returned in either case, so the return value does not tell whether
// the level was stored.
int TSchemaUpgrade::SetUpgradeVersion(int pi_iVersion)
{
    try {
        SqlStatement q(db_);
        q.setSql(kLevelQuery);
        q.setValue(u"SPARAM_NAME", QStringLiteral("System"));
        q.setValue(u"SPARAM_CAT", QStringLiteral("Upgrade"));
        q.exec();
        const bool found = q.next();
        q.close();
        SqlStatement w(db_);
        if (found) {
            w.setSql(QStringLiteral("update SYS_PARAMS set SPARAM_VAL =:SPARAM_VAL where SPARAM_NAME=:SPARAM_NAME and "
                                    "SPARAM_CAT=:SPARAM_CAT "));
        } else {
            w.setSql(QStringLiteral("Insert into SYS_PARAMS (SPARAM_NAME,ISEQ,SPARAM_CAT,SPARAM_VAL) "
                                    "Values(:SPARAM_NAME,:ISEQ,:SPARAM_CAT,:SPARAM_VAL)"));
            // Only the insert has an :ISEQ parameter, so it is bound in this branch alone.
            w.setValue(u"ISEQ", 1);
        }
        w.setValue(u"SPARAM_VAL", QString::number(pi_iVersion));
        w.setValue(u"SPARAM_NAME", QStringLiteral("System"));
        w.setValue(u"SPARAM_CAT", QStringLiteral("Upgrade"));
        w.exec();
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
    return pi_iVersion;
}

bool TSchemaUpgrade::UpgradeDatabase_910()
{
    const QStringList statements = Upgrade910Statements(dbType_);
    try {
        if (isRendered(dbType_)) {
            // Both databases change their schema inside a transaction: a failed step leaves the
            // street table as it was.
            db_.inOwnTransaction([&] {
                for (const QString &sql : statements)
                    db_.exec(sql);
            });
        } else {
            for (const QString &sql : statements)
                db_.exec(sql);
        }
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
    // Reached only when all statements went through; after an error the stored level stays as it
    // was.
    SetUpgradeVersion(kLevelStreet);
    return true;
}

bool TSchemaUpgrade::UpgradeDatabase_921()
{
    // A failure (the table exists, no statement for the code) is tried again at the next start.
    const QString sql = Upgrade921Statement(dbType_);
    // The test for an empty statement comes first, so nothing is sent to the database for an
    // unknown type code.
    if (sql.isEmpty() || !db_.tryGuarded([&] { db_.exec(sql); }))
        return false;
    SetUpgradeVersion(kLevelWindows);
    return true;
}

bool TSchemaUpgrade::CreateBulkTable()
{
    const QString sql = BulkTableStatement(dbType_);
    // Here a type code without a statement counts as success, unlike in UpgradeDatabase_921; false
    // means that the statement itself failed.
    if (sql.isEmpty())
        return true;
    return db_.tryGuarded([&] { db_.exec(sql); });
}

} // namespace vx::client
