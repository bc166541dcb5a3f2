#pragma once
// TBulkInsert: the Insert method into a PostgreSQL destination, written through COPY instead of
// one prepared INSERT per record. A record's row goes into the open COPY of its table and is
// kept in memory with what the record's effects need (key values, run-log data); the effects
// are settled when the COPY ends, which happens before any other statement runs on the
// destination connection, at the commit point, or when enough rows are kept.
//
// A savepoint comes before each COPY. When the COPY fails (or stored fewer rows than it was
// given, as when a trigger skips one) everything since the savepoint goes back and the kept
// rows are inserted again one by one with the table's own prepared INSERT, so each failing row
// gets exactly the message, rejection row and stop the record-by-record path gives it. A batch
// that rolls back discards the open COPY and its kept rows.
#include "common/vxDbError.h"
#include "common/vxPgCopy.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace vx::server {

class TbcImp_Dest_Tbl;
class Tdm_Main;

// The error that ends the job when a row of the COPY is settled. It belongs to that row's record,
// never to the later record whose statement ended the COPY, so it ends the job even where
// database errors are only logged.
class EDestWriteFailure : public EDbError {
public:
    explicit EDestWriteFailure(const std::exception &cause);
};

// One destination row in a COPY and what its record's effects need afterwards.
struct TBulkRow {
    TbcImp_Dest_Tbl *table = nullptr;
    std::vector<QVariant> values;  // one per destination column, as bound to the insert
    QString action;                // the action a database-error row names
    double cfgCode = 0, tblCode = 0;
    QString srcKeys[3], destKeys[3];  // the run-log keys as the record left them
    // The batch's repository writes queued before the row: those after it belong to later
    // records, which never come when the row's error ends the job.
    int pendingWrites = 0;
};

// Settles one row: rows is what its insert stored; error the database's message when it failed.
using TBulkResolve = std::function<void(const TBulkRow &row, int rows, const QString *error)>;

class TBulkInsert final : public PendingBulkWrite {
public:
    // Registers itself as the connection's pending bulk write.
    TBulkInsert(Tdm_Main &dm, DbConnection &connection);
    ~TBulkInsert() override;
    TBulkInsert(const TBulkInsert &) = delete;
    TBulkInsert &operator=(const TBulkInsert &) = delete;

    // Whether the table's records may go through COPY now. The table's own conditions are
    // decided once: method Insert with bound parameters, no blob column, transaction control,
    // every table of the configuration rolling back with the batch (a failure found at the end
    // of a COPY cannot name the record the resume point would keep), and the success flag of a
    // record unread (no accepted-keys table, or the table logs no rejections).
    bool Takes(TbcImp_Dest_Tbl *t);
    // Puts the row into the table's COPY (ending another table's first); false when no COPY
    // could start (the caller inserts the row itself, and the table stays on that path).
    bool Add(TBulkRow &&row, const TBulkResolve &resolve);

    // Ends the open COPY and settles its rows (see above); raises what a settled row raises, as
    // an EDestWriteFailure.
    void finish() override;
    // Drops the open COPY and its rows without settling them (the transaction goes back).
    void discard() noexcept override;
    // A table going away: its rows can no longer be settled.
    void Forget(const TbcImp_Dest_Tbl *t) noexcept;

    qint64 RowsCopied() const { return copied_; }
    bool Disabled() const { return disabled_; }

    // Kept rows: a COPY ends after this many rows.
    int iMaxRows = 10000;
    // A COPY ended with fewer rows costs more than the inserts it replaced: after three in a
    // row (statements between records, small commit intervals) the job goes on without COPY.
    int iMinRows = 16;

private:
    static bool suits(const TbcImp_Dest_Tbl &t, Tdm_Main &dm);
    void finishCopy();
    void replay(const TBulkRow &row, const TBulkResolve &resolve);

    Tdm_Main &dm_;
    DbConnection &conn_;
    PgCopy copy_;
    TbcImp_Dest_Tbl *table_ = nullptr;
    std::vector<TBulkRow> rows_;
    TBulkResolve resolve_;
    qint64 copied_ = 0;
    int strikes_ = 0;
    bool disabled_ = false;
};

} // namespace vx::server
