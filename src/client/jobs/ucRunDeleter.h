#pragma once
// Deletes finished runs together with everything they left in the repository: the journal row,
// the source and destination counts, the job log, the rejections and database errors, the
// export journal and the run's rows of the template's run-log table. The job-level rows (the
// sequence journal Sys_Cfg_Jnl, the procedure journal Sys_Proc_Jnl and the parallel links in
// which the job is the member) go with a run only while the job is no longer queued: a
// scheduled job in the queue reads them again for each of its next runs.
//
// One run is deleted in one short transaction, so a failure leaves that run whole; each deleted
// run is noted in the action log ("Delete Job").
#include <QString>
#include <functional>
#include <vector>

namespace vx {
class DbConnection;
}

namespace vx::client {

// The key of one run, and its template.
struct TRunKey {
    qint64 iMainCode = 0;
    qint64 iVerNum = 0;
    qint64 iJobCode = 0;
    qint64 iJobRunSeq = 0;
};

class TRunDeleter {
public:
    // `logAction` writes one action-log row (type, text) on the connection it is given.
    using TActionLogWriter = std::function<void(DbConnection &, const QString &, const QString &)>;
    TRunDeleter(DbConnection &db, TActionLogWriter logAction);

    // Deletes one run. Raises the database's error with nothing of that run deleted.
    void DeleteJobRun(const TRunKey &run);
    // Deletes the runs in the order given; the first error stops the rest and is raised.
    void DeleteRuns(const std::vector<TRunKey> &runs);

    // The action-log text of a deleted run: "Job #:105, Template ID: 12 Version #: 3".
    static QString ActionText(const TRunKey &run);

private:
    bool jobQueued(qint64 iJobCode);
    void exec(const QString &sql, const TRunKey &run);

    DbConnection &db_;
    TActionLogWriter logAction_;
};

} // namespace vx::client
