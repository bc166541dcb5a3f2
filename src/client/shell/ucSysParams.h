#pragma once
// The software update folder: the SYS_PARAMS row SW_UPDATE_PATH / SW_UPDATE_CAT from which every
// client refreshes its program files. The path is stored as typed; it is checked on this
// system's form of it (a stored Windows path names a local folder here).
#include "common/vxDbConnection.h"

#include <QString>

namespace vx::client {

class TSoftwareUpdateFolder {
public:
    explicit TSoftwareUpdateFolder(DbConnection &db) : db_(db) {}

    // The stored path (empty when there is none); sets bRecordExist.
    QString Load();
    bool bRecordExist = false;

    // The error text for a path that cannot be saved, or empty.
    static QString Check(const QString &path);
    // Stores the path unchanged: an update of the row Load found, else an insert. A row that
    // went away meanwhile is inserted again, so a save is never lost silently.
    void Save(const QString &path);

private:
    DbConnection &db_;
};

} // namespace vx::client
