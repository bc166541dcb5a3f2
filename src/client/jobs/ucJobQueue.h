#pragma once
// The job queue window's list: the immediate jobs the user may see (the data module's shared
// queue query with iJobType 0), its refresh, the states of the window's buttons, the removal of
// a job chain into the job journal, and the delimited export.
//
// A removal moves each job of the chain in one short transaction of its own: the queue row is
// read with a locking read, refused while a server runs the job ("In Progress") or has marked
// it for running ("Waiting"), and otherwise copied to the journal, deleted and logged
// ("Remove"). A server that changes the row meanwhile waits for that transaction, or the
// removal waits for the server's and then reads the new status.
#include "client/common/ucGridServices.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vx {
class DbConnection;
}

namespace vx::client {

class Tdm_main;
class TQueryDataSet;
class TExportGrid;

// One column of the list: field, title, width in pixels, shown.
struct TJobQueueColumn {
    const char *field;
    const char *title;
    int width;
    bool visible;
};

// The columns as the grid services take them.
std::vector<TGridColumnInfo> GridColumns(const std::vector<TJobQueueColumn> &columns);

// The buttons the current row allows, and the status line.
struct TJobQueueButtons {
    bool view = false;
    bool exportList = false;
    bool remove = false;
    QString jobCount;  // "Job Count: " and the number of rows
};

class TJobQueue {
public:
    explicit TJobQueue(Tdm_main &dm);

    // The list's columns in their order (the first one holds the lock symbol).
    static const std::vector<TJobQueueColumn> &Columns();

    TQueryDataSet &DataSet() const;
    bool HasRows() const;

    // Closes the shared query, sets iJobType 0 and opens it.
    void Open();
    // Reopens the list and goes back to the job that was current. False when that job has left
    // the list (the list then stands on its first row).
    bool Refresh();
    // Moves the list to the row of the job; false (the row unchanged) when it is not listed.
    bool LocateJob(qint64 iJobCode);

    // "Delete" is allowed for a "Submitted" job that is not locked, and for a locked one whose
    // caller has left the queue when it is "Submitted", "Error" or "Suspended".
    static bool CanRemove(const QString &sStatus, qint64 iLocked, bool callerGone);
    // True when neither the caller's code nor its negation names a queued job.
    bool CallerGone(qint64 iCallerJobCode) const;
    TJobQueueButtons Buttons() const;

    // What happened to one job of a removal.
    enum class TRemoval { Moved, Refused, Gone };
    struct TRemoveResult {
        TRemoval outcome = TRemoval::Gone;
        QString status;  // the status that refused it
    };
    // Moves one job into the journal (see above). Database errors pass to the caller, with
    // nothing of that job written.
    TRemoveResult RemoveJob(qint64 iJobCode);
    // The "Delete" command: message 85 with the current row's job list; after "Yes" each listed
    // job in order, a refused one named in the error box ("Job [n] " + status); then the list
    // is refreshed. A code that is not a whole number stops the removal with an error; jobs
    // already moved stay moved. False when nothing was asked or the answer was not "Yes".
    bool RemoveChain();

    // Writes the list's grid to the file, comma separated with double quotes, after question
    // 13 when the file exists ("No" writes nothing). True when written.
    bool ExportToFile(TExportGrid &grid, const QString &fileName);

    // The caption of the Job Details window for the current row.
    QString DetailsCaption() const;

private:
    Tdm_main &dm_;
};

} // namespace vx::client
