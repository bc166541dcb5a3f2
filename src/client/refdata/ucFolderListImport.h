#pragma once
// The folder imports: every "*.csv" file of a folder (any case of the extension) becomes the
// translation table, business group or pattern table named after it. Merge keeps a list's code
// and items and adds the values it lacks (the first row of a value wins); purge deletes the list
// and creates it again with a new code. Pattern tables always replace their patterns. A file
// that fails is recorded and the walk goes on with the next one.
#include "ucMasterDetailStore.h"

#include <functional>

namespace vx::client {

class TFolderListImport {
public:
    // `db` is the connection the walk works on (the wait form's worker's); the action log entry
    // is written through the data module on that connection (none without a data module).
    TFolderListImport(Tdm_main *dm, DbConnection &db, const TMasterDetailSpec &spec);

    // Called after each file and every few rows (the caller throttles its repaint).
    std::function<void(const QString &file, int rows)> Progress;

    // The walk over the folder; the files that failed, each with its error, one per line.
    // A missing folder gives "Directory not found" and loads nothing. `logText` is the action
    // log text ("Folder Name: " + folder, or the Nimbrix form).
    QStringList Run(const QString &folder, bool merge, const QString &logText);
    // One file; raises on a failure that abandons it.
    void LoadfromFolder(const QString &folder, const QString &fileName, bool merge);

    int iFiles = 0;
    int iRows = 0;

private:
    double findList(const QString &name);
    double createList(const QString &name, const QString &asWritten);
    void deleteList(double code);
    void importItems(const QString &path, double code);

    Tdm_main *dm_;
    DbConnection &db_;
    const TMasterDetailSpec &spec_;
};

} // namespace vx::client
