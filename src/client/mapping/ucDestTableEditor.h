#pragma once
// The destination table dialog's work without widgets: the table-name and key-column lists of
// the destination kind, the rules of the population method and the file type, the row checks
// before a post, the detail tables' DDL and the file-name check. The row is the template
// window's current destination table (qry_Imp_Dest_Tbl); forced values are written only while
// it is being edited or inserted.
#include "common/vxSqlStatement.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vx::client {

class TDestTables;
class TQueryDataSet;

// The population methods the method list offers, in order.
const QStringList &DestTableMethods();
// The method's locks: the purge and log boxes, the detail-table button, the name box.
struct TDestMethodRules {
    bool purgeLocked = false, logLocked = false, detailTable = false, nameLocked = false;
};
TDestMethodRules DestMethodRules(const QString &method);
// The columns a method's existing table must hold, in the order they are checked.
QStringList RequiredDetailColumns(const QString &method);
// The type text of a detail-table column for the destination type and the suite's type word;
// `longText` gives 256 where a text column has 255.
QString DetailColumnType(const QString &destKind, const QString &word, bool longText = false);
// The detail table's script for the method ("Copy": `copyScript` after the DROP line). Raises
// EVxError naming the table when the destination's database (`dialect`: its real database, null
// where the type text alone decides) cannot take it unquoted.
QString DetailTableScript(const QString &method, const QString &destKind, const QString &tableName,
                          const QString &copyScript = {}, const SqlDialect *dialect = nullptr);

enum class TDestTableBox { None, Name, Method, Purge, Key1, Key2, Key3, Folder, FileType, FileName };
struct TDestTableCheck {
    TDestTableBox box = TDestTableBox::None;
    QString message;
    bool ok() const { return message.isEmpty() && box == TDestTableBox::None; }
};

class TDestTableEditor {
public:
    // `destination` may be null (not connected): the database lists then stay empty.
    TDestTableEditor(TDestTables &window, DbConnection *destination);

    TQueryDataSet &Row() const;
    bool Editing() const;
    QString Kind;             // the destination's stored type text
    bool bnew = false;        // the row was being inserted at showing
    bool bFileDest = false;
    bool bNotOnShow = false;
    bool bScriptsExecuted = false;
    QString sInitialTableName;
    QString sFilePath;        // the plug-in folder
    QStringList TableNames;   // the table-name list, sorted
    QStringList KeyNames;     // each of the three key lists

    // Showing: the new flag and the initial name.
    void Show(bool readOnly);
    // LoadDetails' lists: the table names (database queries only while `listTargetTables`;
    // `cache` is the template window's list of the destination's tables), then the key lists
    // for showing and the method's log rule.
    void LoadDetails(bool listTargetTables, QStringList &cache);
    // The key lists of the table named in the name box; except at showing, keys not in their
    // list are emptied. The row's defaults follow while editing.
    void LoadKeyColumnLists(bool showing, const QString &nameText, QStringList *keyTexts = nullptr);
    // The method's forced values (while editing); the rules for the boxes.
    TDestMethodRules MethodChosen(const QString &method);
    // The file type's values (while editing): the delimiters and qualifiers of the non-text types
    // and the binary file-name placeholder. True when the delimiter groups are shown.
    bool FileTypeChosen(const QString &type);

    // ValidateAndSave: the checks in their order (a duplicate name asks), then the keys in upper
    // case and the row posted while editing; the table list refreshed. `keyTexts` are the three
    // key boxes, `folderText` the folder box.
    TDestTableCheck ValidateAndSave(const QStringList &keyTexts, const QString &folderText);
    // Save: ValidateAndSave, the window's bGenerateFields for a new table or a new name, and the
    // edit buffer's commit point. False when a check failed.
    bool Save(const QStringList &keyTexts, const QString &folderText, TDestTableCheck *failure);

    // The detail table's script of the row's method, for the destination's database; a table name
    // it cannot take raises, naming it.
    QString DetailScript(const std::function<QString(const QString &)> &createTableAsSource) const;
    // "Check file name": the text shown ("File Name : \"<folder><name>\""); a SELECT runs on the
    // repository as the server runs it (one statement, rolled back) with the template's global
    // and the system variables' test values. Errors raise.
    QString CheckFileName(DbConnection &repository, const QString &fileNameText,
                          const std::function<void(SqlStatement &)> &bindVariables) const;

private:
    QStringList catalogueColumns(const QString &nameText, bool *applies);
    TDestTables &window_;
    DbConnection *destination_;
};

} // namespace vx::client
