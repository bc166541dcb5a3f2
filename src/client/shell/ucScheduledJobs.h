#pragma once
// The scheduled jobs list of the schedule view: the job queue's scheduled rows as the user may
// see them (the data module's qry_Sys_Jobs_Que), their refresh, the states of the list's
// commands, and the commands that write: lock and unlock, delete (a job, or every job of its
// chain), and the delimited export. The server texts of the job affinity window come from here.
//
// Delete removes a row only while no server runs it: the queue row, its parallel-wait rows and
// the log row go in one short transaction whose delete is conditional on the status, so a job
// that a server took after the list was read is kept and named.
#include "ucMainState.h"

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

// The states of the pop-up menu's commands for the current row.
struct TJobCommandStates {
    bool details = false;
    bool exportList = false;
    bool lock = false;       // the lock command is enabled
    QString lockCaption;     // "Lock Job", "Unlock", or empty (the design caption "Disable")
    int lockTag = -1;        // the lock value the command writes: 1 lock, 0 unlock
    int lockImage = -1;      // 88 lock, 82 unlock, -1 none
    bool remove = false;     // "Delete"
    bool affinity = false;   // "Set Affinity..."
};

class TScheduledJobs {
public:
    TScheduledJobs(TMainState &state, Tdm_main &dm);

    TQueryDataSet &DataSet() const;
    bool HasRows() const;

    // Reopens the list with iJobType 1 and returns to the row of the job that was current
    // (by iJobCode), or the first row when that job is gone. Failures pass to the caller.
    void Refresh();
    // Moves the list to the row of the job; false (the cursor where it was) when absent.
    bool LocateJob(double iJobCode);

    TJobCommandStates CommandStates() const;

    // Locks (tag 1) or unlocks (tag 0) the current job after question 36, and logs "Disable" or
    // "Enable" with this machine's name. True when the row was written.
    bool SetJobLock(int tag);
    // The "Delete" command for the current row: a lone job (an empty job list included) after
    // question 36, or every listed job of its chain after question 84. Refused with message 70
    // while a template is being edited. True when any job was deleted; the list is refreshed.
    bool DeleteJob();
    // Deletes one job in one short transaction unless a server runs it ("In Progress") or holds
    // it ("Waiting"); then nothing is deleted and the status is answered. Empty on success; "-"
    // when the job was gone already.
    QString DeleteScheduledJob(double iJobCode, double iMainCode, double iVerNum, double iJobRunSeq);

    // The server mask the job affinity window shows: over all server rows the mask of the
    // lowest value (a later equal one replaces an earlier one); 32 "0" without servers. The
    // server name does not narrow the rows.
    static QString GetServerAffinity(DbConnection &db, const QString &serverName);
    // A stored mask as the window takes it: 32 characters, a short one padded with "0" on the
    // left, a long one cut to its last 32.
    static QString AffinityText(const QString &stored);

    // Remembers the list's statement as the sorts rebuild it (when the view is first shown).
    void RememberStatement();
    // A click on a column title: the list ordered by the field ("A." before the names both
    // tables carry), ascending unless the shared last order was "ASC"; sPreOrder and
    // sPreFldName are the template list's, which the job list shares. False for a field that
    // is no plain column name.
    bool Sort(const QString &fieldName, QString &sPreOrder, QString &sPreFldName);
    static QString SortField(const QString &fieldName);

    // The folder the export's file dialog starts in: the user's documents.
    static QString ExportStartFolder();
    // Writes the grid to the file, comma separated with double quotes, after question 13 when
    // the file exists ("No" writes nothing). True when the file was written.
    bool ExportToFile(TExportGrid &grid, const QString &fileName);

    // The codes of a job list ("12>13>14"); blanks and empty parts left out.
    static QStringList SplitJobsList(const QString &sJobsList);

    // The detail panel below the list: each field with its label, in the panel's order.
    struct TDetailField {
        const char *field;
        const char *label;
    };
    static const std::vector<TDetailField> &DetailFields();
    // The current row's display text of each detail field, in that order; empty texts when the
    // list has no current row.
    QStringList CurrentDetails() const;

private:
    QString currentText(const QString &field) const;
    double currentNumber(const QString &field) const;

    TMainState &state_;
    Tdm_main &dm_;
    QString sSQL;
};

} // namespace vx::client
