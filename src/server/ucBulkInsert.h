#pragma once
// TBulkInsert: the Insert method into a PostgreSQL or SQLite destination, written by the
// writing stage instead of one statement per record on the engine thread. A record's row is
// kept with what the record's effects need (key values, run-log data); the effects are settled
// when the rows are drained, which happens before any other statement runs on the destination
// connection, at the commit point, or when enough rows are kept.
//
// PostgreSQL: each row's values are written as a line of COPY text straight from the insert's
// parameters into one buffer, sent by the engine thread into a COPY of their table. A savepoint
// comes before each COPY. When the COPY fails (or stored fewer rows than it was given, as when a
// trigger skips one) everything since the savepoint goes back and the kept rows are inserted
// again one by one with the table's own prepared INSERT, their values read back from their
// lines as the types they had, so each failing row gets exactly the message, rejection row and
// stop the record-by-record path gives it.
//
// SQLite: the engine thread puts each row's values into its batch's buffer and the writing
// thread runs the table's insert for each row on a prepared copy of its own, bound from the
// buffer, and notes each row's outcome; an SQLite statement that fails changes nothing, so the
// failing rows are settled in order as the record-by-record path would. A failure that takes
// the whole transaction back (a full disk) ends the job. Without a core to spare the tables
// keep their inserts on the engine thread.
//
// A batch that rolls back drops the queued rows and the open COPY.
#include "common/vxPgCopy.h"
#include "server/ucAffinityMap.h"
#include "server/ucDestWriter.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vx {
class SqlStatement;
}

namespace vx::server {

class TbcImp_Dest_Tbl;
class Tdm_Main;

// Settles one row: rows is what its insert stored; error the database's message when it failed.
using TBulkResolve = std::function<void(const TBulkRow &row, int rows, const QString *error)>;

class TBulkInsert final : public PendingBulkWrite {
public:
    // Whether the connection is one this writer serves (PostgreSQL, or SQLite built to be
    // used from several threads).
    static bool Supports(const DbConnection &connection);
    // Registers itself as the connection's pending bulk write.
    TBulkInsert(Tdm_Main &dm, DbConnection &connection);
    ~TBulkInsert() override;
    TBulkInsert(const TBulkInsert &) = delete;
    TBulkInsert &operator=(const TBulkInsert &) = delete;

    // Whether the table's records may go this way now. The table's own conditions are decided
    // once: method Insert with bound parameters, no blob column, transaction control, every
    // table of the configuration rolling back with the batch (a failure found when the rows
    // are drained cannot name the record the resume point would keep), and the success flag
    // of a record unread (no accepted-keys table, or the table logs no rejections).
    bool Takes(TbcImp_Dest_Tbl *t);
    // Takes the record's row, its values as insert (the table's statement) would bind them;
    // false when the row could not be taken (the caller inserts it itself, and the table stays
    // on that path).
    bool Add(TBulkRow &&row, SqlStatement &insert, const TBulkResolve &resolve);

    // Writes out and settles the kept rows (see above); raises what a settled row raises, as an
    // EDestWriteFailure.
    void finish() override;
    // Drops the kept rows and the open COPY without settling them (the transaction goes back).
    void discard() noexcept override;
    // A table going away: its rows can no longer be settled.
    void Forget(const TbcImp_Dest_Tbl *t) noexcept;

    qint64 RowsCopied() const { return copied_; }
    bool Disabled() const { return disabled_; }
    // Whether rows are written on a thread of their own.
    bool Threaded() const { return writer_ != nullptr; }

    // Kept rows: they are settled after this many.
    int iMaxRows = 10000;
    // A drain of fewer rows costs more than the statements it replaced: after three in a row
    // (statements between records, small commit intervals) the job goes on without this writer.
    int iMinRows = 16;

private:
    static bool suits(const TbcImp_Dest_Tbl &t, Tdm_Main &dm);
    static void writeRow(TDestBatch &batch, TDestWrite &row);
    TDestWriter *writer();
    SqliteNativeStatement *statementFor(TbcImp_Dest_Tbl *t, SqlStatement &insert);
    bool addSqlite(TBulkRow &&row, SqlStatement &insert, const TBulkResolve &resolve);
    TBulkResolve settling() const;
    void settleWritten();
    qsizetype settleRows(const TDestBatch &batch, const TBulkResolve &resolve);
    void dropLaterWrites(int from, int to) const;
    void countDrain(size_t rows);
    void finishCopy();
    void keepRoom(std::vector<TBulkRow> &settled);
    void finishSqlite();
    void replay(const TBulkRow &row, QByteArrayView line, const int *types, const TBulkResolve &resolve);

    Tdm_Main &dm_;
    DbConnection &conn_;
    std::unique_ptr<PgCopy> copy_;  // PostgreSQL; null for SQLite
    TbcImp_Dest_Tbl *table_ = nullptr;
    std::vector<TBulkRow> rows_;  // rows sent by the engine thread itself
    // The open COPY's text since its start (the rows' lines; sent up to sent_) and the type of
    // each value in it, kept for replaying the rows; their room is kept from COPY to COPY.
    PgCopyText lines_;
    qsizetype sent_ = 0;
    std::vector<int> types_;
    TBulkResolve resolve_;
    qint64 copied_ = 0;
    int strikes_ = 0;
    // SQLite: rows settled as their batches came back since the last drain, and the repository
    // writes they queued (positions from, to).
    qsizetype settled_ = 0;
    std::vector<std::pair<int, int>> settledWrites_;
    bool settleAsWritten_ = false;  // the destination is not the repository (see addSqlite)
    bool disabled_ = false;
    // The writing thread: started with the first row, on the cores the job spares it.
    TStageCores cores_;
    bool writerChecked_ = false;
    std::unordered_map<const TbcImp_Dest_Tbl *, std::unique_ptr<SqliteNativeStatement>> statements_;
    // Declared last: the thread stops before the rest goes.
    std::unique_ptr<TDestWriter> writer_;
};

} // namespace vx::server
