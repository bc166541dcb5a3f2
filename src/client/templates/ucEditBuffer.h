#pragma once
// TTemplateEditBuffer: the private copy of one template version that a template window edits.
// Opening copies the version's rows of the template tables from the repository into an SQLite
// file of the buffer's own (tables as the repository's SQLite form renders them) and keeps the
// rows as loaded. The window's datasets read and write the buffer; nothing holds a repository
// transaction or lock meanwhile. Commit writes the difference back by key in one short
// repository transaction, refused when a row it writes was changed in the repository since it
// was loaded; Discard puts the loaded rows back.
//
// While the buffer exists for a window in new or edit mode, the data module's edit state
// (Tdm_main::bEditTransaction) is set: it stands for the repository transaction the editing
// windows once held.
#include "common/vxDbConnection.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <map>
#include <memory>

namespace vx::client {

class Tdm_main;

class TTemplateEditBuffer {
public:
    // The tables of a version the buffer holds, parents before their details.
    static const QStringList &Tables();

    // A new, empty buffer. bEditing: the window changes the version (new or edit mode).
    TTemplateEditBuffer(Tdm_main &dm, DbConnection &repository, bool bEditing);
    // Clears the edit state and removes the file; uncommitted changes are lost.
    ~TTemplateEditBuffer();
    TTemplateEditBuffer(const TTemplateEditBuffer &) = delete;
    TTemplateEditBuffer &operator=(const TTemplateEditBuffer &) = delete;

    // The buffer's database: the datasets and statements on the version's rows run here.
    DbConnection &Connection() { return *db_; }
    DbConnection &Repository() { return repository_; }

    // Replaces the buffer's rows with the version's rows as the repository holds them now (none
    // for a version not stored yet) and keeps them as the loaded rows.
    void Load(qint64 iMainCode, qint64 iVerNum);
    qint64 MainCode() const { return mainCode_; }
    qint64 VerNum() const { return verNum_; }

    // True when a row of the buffer was inserted, changed or deleted since the load or the last
    // commit. Values are compared by column type, so a value that only passed through the
    // buffer (a repository number or time read back from SQLite) is no change.
    // Without `withSaveStamp`, the template's "Last Action By" and "Last Action Date" (sApprovedBy,
    // dtApproved), which every post of its header writes, are left out of the comparison.
    bool HasChanges(bool withSaveStamp = true);
    // Writes the inserted, changed (changed columns only) and deleted rows to the repository by
    // key in one transaction. A row to be changed or deleted whose stored values differ from the
    // loaded ones, or a row to be inserted whose key is stored already, refuses the commit with
    // a message naming the template and the table. Any refusal or failure rolls the transaction
    // back, keeps the buffer and its changes, and raises. After a commit the buffer's rows are
    // the loaded rows.
    void Commit();
    // Puts the loaded rows back into the buffer.
    void Discard();
    // Ends the editing: the edit state is cleared (the file stays until the buffer is freed).
    void Close();
    bool Editing() const { return editing_; }

private:
    struct TTableRows;
    // The buffer's current rows of a table, by key.
    TTableRows readBuffer(const QString &table);
    TTableRows readRepository(const QString &table);
    void writeBuffer(const QString &table, const TTableRows &rows);
    QString templateTitle();

    Tdm_main &dm_;
    DbConnection &repository_;
    QTemporaryDir dir_;
    std::unique_ptr<DbConnection> db_;
    bool editing_;
    qint64 mainCode_ = 0;
    qint64 verNum_ = 0;
    std::map<QString, std::shared_ptr<TTableRows>> loaded_;  // per table, the rows as loaded
};

} // namespace vx::client
