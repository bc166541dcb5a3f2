/*
 * Groups row writes into transactions, opened on demand and committed batch by batch. The
 * destructor does not write queued rows, so a load must end with Flush, or with Commit for rows
 * written through Row.
 */
#include "ucRowBatches.h"

namespace vx::client {

TRowBatches::~TRowBatches()
{
    if (db_.inTransaction()) {
        try {
            db_.rollback();
        } catch (...) {
        }
    }
}

void TRowBatches::open()
{
    if (!db_.inTransaction())
        db_.beginTransaction();
}

bool TRowBatches::Queue(std::function<void()> write, std::function<bool(std::exception_ptr)> done)
{
    queued_.push_back({std::move(write), std::move(done)});
    return int(queued_.size()) < kRowsPerBatch || Flush();
}

bool TRowBatches::Flush()
{
    std::vector<TQueuedRow> rows;
    rows.swap(queued_);
    if (rows.empty())
        return true;
    open();
    // One savepoint for the lot: on PostgreSQL a savepoint per row costs two more round trips.
    if (db_.tryGuarded([&] {
            for (const TQueuedRow &row : rows)
                row.write();
        })) {
        for (const TQueuedRow &row : rows)
            row.done(nullptr);
        Commit();
        return true;
    }
    // This pass calls write a second time, so it must be repeatable. If row 400 of 1000 fails and
    // its done answers false, rows 1 to 399 are committed and 401 to 1000 dropped.
    for (const TQueuedRow &row : rows) {
        std::exception_ptr error;
        db_.tryGuarded([&] {
            try {
                row.write();
            } catch (...) {
                error = std::current_exception();
                // Raised again so that tryGuarded undoes the savepoint; error keeps it for done.
                throw;
            }
        });
        if (!row.done(error)) {
            Commit();
            return false;
        }
    }
    Commit();
    return true;
}

void TRowBatches::Commit()
{
    if (db_.inTransaction())
        db_.commit();
}

} // namespace vx::client
