#pragma once
// The business folders and their template shortcuts in the repository: Sys_Temp_Grps (one row
// per folder) and Sys_Temp_Grps_Det (one row per shortcut, keyed by folder, template code and
// version). Every statement binds its values; none opens a transaction of its own.
#include "ucFolderTree.h"

namespace vx {
class DbConnection;
}

namespace vx::client {

class TFolderStore {
public:
    explicit TFolderStore(DbConnection &db) : db_(db) {}

    // The folders of levels 1 to 10, level by level, each level ordered by parent code: the
    // order the tree is built in.
    QList<TFolderRow> ReadFolders();

    void AddFolderToDB(double iTempGrpCode, const QString &sTempGrpName, double iParentCode, int iNodeLevel);
    void UpdateFolderInDB(double iTempGrpCode, const QString &sTempGrpName, double iParentCode, int iNodeLevel);
    // Deletes each folder's shortcuts, then the folder, in the order given. Not one transaction:
    // a failure leaves the folders before it deleted.
    void DeleteFolders(const QList<double> &codes);

    bool ShortcutExists(double iTempGrpCode, double iMainCode, double iVerNum);
    // Raises the database's error when the folder holds the version already (the key refuses it).
    void AddTemplateToDB(double iTempGrpCode, double iMainCode, double iVerNum);
    void DeleteTemplateFromDB(double iTempGrpCode, double iMainCode, double iVerNum);

    // The template's name; empty when there is no such version.
    QString GetTemplateName(double iMainCode, double iVerNum);

private:
    void writeFolder(const QString &sql, double iTempGrpCode, const QString &sTempGrpName, double iParentCode,
                     int iNodeLevel);

    DbConnection &db_;
};

} // namespace vx::client
