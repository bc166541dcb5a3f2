#pragma once
// TDestWriter: the writing stage of a job's record path. Destination rows the engine thread
// hands over are written on a thread of their own, in the order they came, while the engine
// thread works out the next records; Drain gives them back with their outcomes, and the engine
// thread settles them (counts, run log, error rows) as it would have done row by row.
//
// The thread uses the destination connection only between a hand-over and the next Drain or
// Drop, and the connection drains before it runs anything else (DbConnection's pending bulk
// write), so the two threads never use it at once. A failure of the connection itself (a write
// that raises) stops the thread: what is queued is dropped and the failure is raised on the
// engine thread at its next hand-over or drain. Rows go over in batches and at most a few
// batches wait, so a slow destination holds the engine thread back instead of filling memory.
#include "common/vxDbError.h"
#include "common/vxSqliteStatement.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vx::server {

class TbcImp_Dest_Tbl;

// A failure after which nothing more of the batch can be written (the connection lost, a
// transaction the database took back), or the error that ends the job when a row handed over is
// settled. Unlike a refused row of the current record it ends the job even where database
// errors are only logged: rows handed over can no longer be settled, and writes after it would
// not belong to the batch.
class EDestWriteFailure : public EDbError {
public:
    explicit EDestWriteFailure(const std::exception &cause);
};

// One destination row and what its record's effects need afterwards.
struct TBulkRow {
    TbcImp_Dest_Tbl *table = nullptr;
    // PostgreSQL COPY: where the row's line starts in the COPY text of its table.
    qsizetype copyLine = 0;
    QString action;  // the action a database-error row names
    double cfgCode = 0, tblCode = 0;
    QString srcKeys[3], destKeys[3];  // the run-log keys as the record left them
    // The batch's repository writes queued before the row: those after it belong to later
    // records, which never come when the row's error ends the job.
    int pendingWrites = 0;
};

// What the writing thread needs of a row and what it did with it: the only part of a batch it
// writes, apart from the messages of failed rows, so the rows themselves stay in the engine
// thread's caches.
struct TDestWrite {
    SqliteNativeStatement *statement = nullptr;  // the table's insert as the writer runs it
    qsizetype firstValue = 0;                    // the row's values in the batch's buffer
    int valueCount = 0;
    int stored = 0;  // rows the insert stored; kFailed when it failed
    static constexpr int kFailed = -1;
};

// Rows handed over together, with their values in one buffer. Batches go round between the two
// threads and keep their room, so handing a row over allocates nothing once the first batches
// have grown, and what the engine thread made it also frees.
struct TDestBatch {
    std::vector<TBulkRow> rows;
    std::vector<TDestWrite> writes;  // one per row
    SqliteRowBuffer values;
    std::vector<QString> errors;  // the messages of the failed rows, in order
    void clear()
    {
        rows.clear();
        writes.clear();
        values.clear();
        errors.clear();
    }
};

class TDestWriter {
public:
    // write runs on the writer thread for each row of a batch: it writes the row and notes its
    // outcome; it raises only for a failure that ends every write. place runs first on the
    // thread (its cores).
    using WriteRow = std::function<void(TDestBatch &batch, TDestWrite &row)>;
    using SettleBatch = std::function<void(TDestBatch &batch)>;
    TDestWriter(WriteRow write, std::function<void()> place);
    ~TDestWriter();
    TDestWriter(const TDestWriter &) = delete;
    TDestWriter &operator=(const TDestWriter &) = delete;

    // The batch the engine thread fills: a row and its values are added to it, then Added().
    TDestBatch &Filling() { return *filling_; }
    // Counts the row just added; hands the batch over when it is full (true), waiting while the
    // queue is full. Raises the thread's failure (an EDestWriteFailure).
    bool Added();
    // Settles the batches written so far, in order, without waiting (none while a failure waits
    // to be raised).
    void SettleWritten(const SettleBatch &settle);
    // Waits until every row handed over is written and settles the batches in order. Raises the
    // thread's failure (nothing is then settled).
    void Drain(const SettleBatch &settle);
    // Drops what is queued and waits for the row being written; forgets a failure.
    void Drop() noexcept;
    // Rows handed over and not yet settled.
    qsizetype Held() const { return held_; }

    static constexpr int kBatchRows = 256;
    static constexpr int kQueuedBatches = 4;

private:
    using Batch = std::unique_ptr<TDestBatch>;
    void run();
    void handOver(std::unique_lock<std::mutex> &lock);
    void raiseFailure(std::unique_lock<std::mutex> &lock);
    void settle(std::deque<Batch> &written, const SettleBatch &settle);
    void recycle(std::deque<Batch> &batches);

    WriteRow write_;
    std::function<void()> place_;
    // The engine thread's own, on a cache line of their own: it counts every row.
    alignas(64) qsizetype held_ = 0;
    // Shared with the thread.
    alignas(64) std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Batch> queue_;    // batches waiting for the thread
    Batch filling_;              // the batch the engine thread is filling
    std::deque<Batch> written_;  // batches written, waiting to be settled
    std::vector<Batch> spare_;   // settled batches, their room kept
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};   // failure_ is set: read without the lock by Added
    std::atomic<bool> abandon_{false};  // Drop or the end: the thread stops writing its batch
    bool busy_ = false, stop_ = false;
    std::thread thread_;
};

} // namespace vx::server
