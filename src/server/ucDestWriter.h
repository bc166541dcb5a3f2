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

namespace vx {
class SqliteNativeStatement;
}

namespace vx::server {

class TbcImp_Dest_Tbl;

// One destination row and what its record's effects need afterwards.
struct TBulkRow {
    TbcImp_Dest_Tbl *table = nullptr;
    // PostgreSQL COPY: one per destination column; SQLite: one per placeholder of the insert.
    std::vector<QVariant> values;
    QString action;  // the action a database-error row names
    double cfgCode = 0, tblCode = 0;
    QString srcKeys[3], destKeys[3];  // the run-log keys as the record left them
    // SQLite: the table's insert as the writer runs it, and what it did with the row.
    SqliteNativeStatement *statement = nullptr;
    int stored = 0;
    bool failed = false;
    QString error;
};

class TDestWriter {
public:
    // write runs on the writer thread for each row: it writes the row and notes its outcome;
    // it raises only for a failure that ends every write. place runs first on the thread (its
    // cores).
    using WriteRow = std::function<void(TBulkRow &row)>;
    TDestWriter(WriteRow write, std::function<void()> place);
    ~TDestWriter();
    TDestWriter(const TDestWriter &) = delete;
    TDestWriter &operator=(const TDestWriter &) = delete;

    // Hands a row over; waits while the queue is full. Raises the thread's failure.
    void Push(TBulkRow &&row);
    // Waits until every row handed over is written and moves them into rows, in order. Raises
    // the thread's failure (nothing is then given back).
    void Drain(std::vector<TBulkRow> &rows);
    // Moves the rows written so far into rows, in order, without waiting (none while a failure
    // waits to be raised). Raises nothing.
    void TakeWritten(std::vector<TBulkRow> &rows);
    // Drops what is queued and waits for the row being written; forgets a failure.
    void Drop() noexcept;
    // Rows handed over and not yet drained.
    qsizetype Held() const { return held_; }

    static constexpr int kBatchRows = 256;
    static constexpr int kQueuedBatches = 4;

private:
    void run();
    void handOver(std::unique_lock<std::mutex> &lock);
    void raiseFailure(std::unique_lock<std::mutex> &lock);

    WriteRow write_;
    std::function<void()> place_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::vector<TBulkRow>> queue_;  // batches waiting for the thread
    std::vector<TBulkRow> filling_;            // the batch the engine thread is filling
    std::vector<TBulkRow> written_;            // rows written, waiting to be drained
    std::vector<std::vector<TBulkRow>> spare_; // emptied batches, their room kept
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};   // failure_ is set: read without the lock by Push
    std::atomic<bool> abandon_{false};  // Drop or the end: the thread stops writing its batch
    bool busy_ = false, stop_ = false;
    qsizetype held_ = 0;
    std::thread thread_;
};

} // namespace vx::server
