#pragma once
// The recycle bin: the deleted template versions the user may see (the data module's
// qry_Imp_Main_Deleted), restored or deleted for good one at a time or all at once. Each restore
// and each deletion is one short transaction of its own; a failed one is rolled back without a
// message, and its log entries are written after the attempt all the same. Deleting needs the
// right DEL_RCYL_BIN; restoring needs none.
#include "common/vxDbConnection.h"

#include <QList>
#include <QString>
#include <functional>

namespace vx::client {

class Tdm_main;
class TMainState;
class TMainWindowTemplates;
class TQueryDataSet;
class TUserRights;

// One version of the bin.
struct TBinEntry {
    double iMainCode = 0;
    double iVerNum = 0;
    QString sName;
};

class TRecycleBin {
public:
    // Runs the deletions of "Delete All" on a connection of its own (the wait form's worker);
    // the default runs them on the repository connection.
    using TWorkRunner = std::function<void(const std::function<void(DbConnection &)> &work)>;

    // `main` may be null (no main window to refresh).
    TRecycleBin(Tdm_main &dm, TMainState &state, const TUserRights &rights, TMainWindowTemplates *main);

    TQueryDataSet &List() const;
    // Reopens the list; clears bRefresh.
    void Show();
    bool HasRows() const;

    // The commands, with their questions and refusals (the list's current row).
    void Restore();
    void Delete();
    void DeleteAll(const TWorkRunner &runner = {});

    // Deletes a version for good on `db` in a transaction of its own (its rows, its shortcuts,
    // its run log table), then writes the action and template log entries "Delete from recycle
    // bin"; false when it failed and was rolled back, or when the version is no longer in the
    // bin (restored by another user since the list was read), which the command then reports.
    bool DeleteBinTemplate(DbConnection &db, const TBinEntry &entry);
    // Deletes the versions in order, stopping at the first that fails; the number deleted.
    int DeleteAllBinTemplates(DbConnection &db, const QList<TBinEntry> &entries);

    // Set once a restore or a deletion has been committed: the main window reloads its
    // business-folder tree when the bin closes.
    bool bRefresh = false;
    // Called when the bin closes.
    void Close();

private:
    bool currentEntry(TBinEntry &entry) const;
    // The refusals shared by the commands that write: false after the error box.
    bool mayDelete() const;
    bool noTemplateInEdit() const;
    void reopenAt(int row);
    // Shows, once, that a version the person chose had left the bin.
    void reportGone();

    Tdm_main &dm_;
    TMainState &state_;
    const TUserRights &rights_;
    TMainWindowTemplates *main_;
    QString goneText_;  // set by DeleteBinTemplate, possibly on a worker thread
};

} // namespace vx::client
