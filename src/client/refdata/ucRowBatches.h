#pragma once
// Rows of a reference-list load written in transactions of about a thousand rows: one long
// transaction would keep every other writer of an SQLite repository (the processing servers)
// waiting for the whole file, and one per row makes large files crawl. A row the loader may
// lose runs under a savepoint, so that on PostgreSQL its failure leaves the batch usable.
#include "common/vxDbConnection.h"

#include <QString>
#include <exception>
#include <functional>
#include <vector>

namespace vx::client {

class TRowBatches {
public:
    static constexpr int kRowsPerBatch = 1000;

    explicit TRowBatches(DbConnection &db) : db_(db) {}
    // Rolls back a batch left open by an error.
    ~TRowBatches();
    TRowBatches(const TRowBatches &) = delete;
    TRowBatches &operator=(const TRowBatches &) = delete;

    // Runs one row's statements; false, with the error text kept, when they failed (what they
    // did is undone, earlier rows of the batch stay).
    template <typename F>
    bool Row(F write)
    {
        open();
        QString error;
        const bool ok = db_.tryGuarded([&] {
            try {
                write();
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
                throw;
            }
        });
        if (!ok)
            lastError_ = error;
        else if (++rows_ % kRowsPerBatch == 0)
            Commit();
        return ok;
    }
    // Queues a row for a flush: `write` runs its statements, `done` hears how they went (null
    // when they succeeded, else what they raised) and answers false to stop the load there.
    // A full queue is flushed at once; false then when a row stopped the load.
    bool Queue(std::function<void()> write, std::function<bool(std::exception_ptr)> done);
    // Writes the queued rows under one savepoint, and commits them. When any of them fails the
    // savepoint is rolled back and the rows are written again one by one, each under its own
    // savepoint, so that every row has the outcome it would have had alone: a row that stops
    // the load keeps the rows before it (committed) and drops the rest. False when one did.
    bool Flush();
    // Commits the rows written so far.
    void Commit();
    const QString &LastError() const { return lastError_; }

private:
    void open();
    struct TQueuedRow {
        std::function<void()> write;
        std::function<bool(std::exception_ptr)> done;
    };
    DbConnection &db_;
    std::vector<TQueuedRow> queued_;
    int rows_ = 0;
    QString lastError_;
};

} // namespace vx::client
