#pragma once
// The repository schema upgrades the client runs when its main window first shows: the level
// recorded in SYS_PARAMS says which steps are due (910: the street-type columns and wider key,
// then 911 -> 921: the suspend/resume window table), and the bulk-loader table is created when
// it is missing. SQL Server and Oracle repositories get the statements the delivered scripts
// expect; PostgreSQL and SQLite repositories get the same objects rendered from the schema model.
#include "common/vxDbConnection.h"

#include <QString>
#include <QStringList>

namespace vx::client {

class TSchemaUpgrade {
public:
    // db: the repository connection; dbType: its database type code (the data module's iDBType).
    TSchemaUpgrade(DbConnection &db, int dbType) : db_(db), dbType_(dbType) {}

    // Runs the due steps.
    void Upgrade_System();
    // The recorded level; a repository without the row gets 910 recorded.
    int GetUpgradeVersion();
    // Records a level; an error shows its text in the error box.
    int SetUpgradeVersion(int pi_iVersion);
    // The street step: true and level 911 when every statement ran; the first error is shown
    // and stops it, the level staying 910.
    bool UpgradeDatabase_910();
    // The suspend/resume window table: level 921 when created; any error is silent.
    bool UpgradeDatabase_921();
    // Creates Imp_BulkDB in the repository's form; false on an error (no message). A type code
    // without a form returns true and creates nothing.
    bool CreateBulkTable();

    // The statements of the steps for a type code (empty for a code without a form). SQLite's
    // street step rebuilds the table, since SQLite cannot change a primary key.
    static QStringList Upgrade910Statements(int dbType);
    static QString Upgrade921Statement(int dbType);
    static QString BulkTableStatement(int dbType);

private:
    DbConnection &db_;
    int dbType_;
};

} // namespace vx::client
