/*
 * Translates folder and shortcut operations into single SQL statements on the given connection.
 * Folder inserts and updates share one binding routine, and the shortcut statements share another,
 * so placeholder names in the SQL must match the names bound there. Rows read here feed
 * TFolderTree::Populate, which needs parents before children. Nothing is caught, so a database
 * error reaches the caller with earlier statements already run.
 */
#include "ucFolderStore.h"

#include "common/vxSqlStatement.h"

namespace vx::client {

namespace {

// The existence check and the delete share this condition, so both address the same row. The texts
// put before it must end in a space.
const QString kShortcutCondition = QStringLiteral("where iTempGrpCode=:iTempGrpCode and "
                                                  "iMainCode=:iMainCode and "
                                                  "iVerNum=:iVerNum ");

// Runs a statement on one shortcut's key.
void RunOnShortcut(SqlStatement &q, const QString &sql, double iTempGrpCode, double iMainCode, double iVerNum)
{
    // The statement object belongs to the caller, so ShortcutExists can still fetch from it after
    // this returns. The SQL has to name all three placeholders, whether in a where clause or a
    // values list.
    q.setSql(sql);
    q.setValue(u"iTempGrpCode", iTempGrpCode);
    q.setValue(u"iMainCode", iMainCode);
    q.setValue(u"iVerNum", iVerNum);
    q.exec();
}

} // namespace

QList<TFolderRow> TFolderStore::ReadFolders()
{
    QList<TFolderRow> rows;
    SqlStatement q(db_);
    q.setSql("select * from Sys_Temp_Grps \nwhere iNodeLevel=:iNodeLevel\norder by iParentCode");
    // One query per level puts a parent at level 2 ahead of its children at level 3. Populate
    // hangs a row under the root when its parent has not been inserted yet, so merging the levels
    // into one unordered read would flatten the tree.
    for (int level = 1; level <= TFolderTree::kMaxLoadedLevel; ++level) {
        q.setValue(u"iNodeLevel", level);
        q.exec();
        while (q.next())
            rows.append({q.numberValue("iTempGrpCode"), q.value("sTempGrpName").toString(),
                         q.numberValue("iParentCode"), level});
        // Ends this level's result before the same statement is bound and run again for the next
        // level.
        q.close();
    }
    return rows;
}

void TFolderStore::AddFolderToDB(double iTempGrpCode, const QString &sTempGrpName, double iParentCode, int iNodeLevel)
{
    writeFolder("insert into Sys_Temp_Grps(iTempGrpCode,sTempGrpName,iParentCode,iNodeLevel)"
                "values(:iTempGrpCode,:sTempGrpName,:iParentCode,:iNodeLevel)",
                iTempGrpCode, sTempGrpName, iParentCode, iNodeLevel);
}

void TFolderStore::UpdateFolderInDB(double iTempGrpCode, const QString &sTempGrpName, double iParentCode,
                                    int iNodeLevel)
{
    // The code serves only as the key here, so a folder can be renamed or moved but keeps its
    // code.
    writeFolder("Update Sys_Temp_Grps set "
                "sTempGrpName=:sTempGrpName,iParentCode=:iParentCode,iNodeLevel=:iNodeLevel "
                "where iTempGrpCode=:iTempGrpCode",
                iTempGrpCode, sTempGrpName, iParentCode, iNodeLevel);
}

void TFolderStore::writeFolder(const QString &sql, double iTempGrpCode, const QString &sTempGrpName,
                               double iParentCode, int iNodeLevel)
{
    // Binding is by name, so the insert and the update can list the same four placeholders in
    // different orders.
    SqlStatement q(db_);
    q.setSql(sql);
    q.setValue(u"iTempGrpCode", iTempGrpCode);
    q.setValue(u"sTempGrpName", sTempGrpName);
    q.setValue(u"iParentCode", iParentCode);
    q.setValue(u"iNodeLevel", iNodeLevel);
    q.exec();
}

void TFolderStore::DeleteFolders(const QList<double> &codes)
{
    // Shortcuts go first so that a failure between the two statements leaves an empty folder
    // rather than shortcut rows whose folder is gone.
    SqlStatement shortcuts(db_), folder(db_);
    shortcuts.setSql("Delete from Sys_Temp_Grps_det where iTempGrpCode=:iTempGrpCode");
    folder.setSql("Delete from Sys_Temp_Grps where iTempGrpCode=:iTempGrpCode");
    // Sub-folders are not looked up: the caller must list them. Codes 4 and 9 run as shortcuts of
    // 4, folder 4, shortcuts of 9, folder 9; an empty list runs nothing.
    for (double code : codes) {
        shortcuts.setValue(u"iTempGrpCode", code);
        shortcuts.exec();
        folder.setValue(u"iTempGrpCode", code);
        folder.exec();
    }
}

bool TFolderStore::ShortcutExists(double iTempGrpCode, double iMainCode, double iVerNum)
{
    SqlStatement q(db_);
    RunOnShortcut(q, "select * from Sys_Temp_Grps_det " + kShortcutCondition, iTempGrpCode, iMainCode, iVerNum);
    // One fetched row is enough of an answer; its columns are not read.
    return q.next();
}

void TFolderStore::AddTemplateToDB(double iTempGrpCode, double iMainCode, double iVerNum)
{
    SqlStatement q(db_);
    RunOnShortcut(q,
                "insert into Sys_Temp_Grps_Det(iTempGrpCode,iMainCode,iVerNum)"
                "values(:iTempGrpCode,:iMainCode,:iVerNum)",
                iTempGrpCode, iMainCode, iVerNum);
}

void TFolderStore::DeleteTemplateFromDB(double iTempGrpCode, double iMainCode, double iVerNum)
{
    SqlStatement q(db_);
    // When the folder holds no such shortcut, the condition matches no row and the call changes
    // nothing.
    RunOnShortcut(q, "Delete from Sys_Temp_Grps_det " + kShortcutCondition, iTempGrpCode, iMainCode, iVerNum);
}

QString TFolderStore::GetTemplateName(double iMainCode, double iVerNum)
{
    SqlStatement q(db_);
    q.setSql("select sName from Imp_Main where iMainCode=:iMainCode and iVerNum=:iVerNum ");
    q.setValue(u"iMainCode", iMainCode);
    q.setValue(u"iVerNum", iVerNum);
    q.exec();
    // A version stored with an empty name also gives an empty string, so the result alone does not
    // prove the version is missing.
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace vx::client
