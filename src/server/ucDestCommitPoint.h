#pragma once
// TDestCommitPoint: the commit point of a job's last batch, kept inside the destination
// database when that is not the repository.
//
// A batch commits the destination first and the repository (resume point, counts) second; a
// crash between the two would leave rows in the destination that the repository's resume
// point does not know of, and the resumed run would write them again. So the commit point is
// also written into the destination, in the same transaction as the batch's rows: whatever
// survives a crash there, the rows and their commit point survive together. On resume the
// destination's point wins where it is further on than the repository's, and it is written
// back into the repository before the run goes on. The batch's rejection rows go with it: they
// were written into the repository's transaction that never committed, and the counts the point
// carries count them. The rows of a job go when the job completes.
//
// The two tables are created by the server in the destination database on first use; the
// point (one row per job and run):
//   Sys_Commit_Point (iJobCode, iJobRunSeq, iCfgSeq, iCfgCode, iResumeSrcCnt, iSrcAccCnt,
//                     iSrcRejCnt, iDestAccCnt, iDestRejCnt, sTblName, sKey1, sKey2, sKey3,
//                     sTblCounts, sSequences, sMinIncFieldValue, sMaxIncFieldValue)
// sTblCounts holds the destination tables' counts as a JSON array of
// [table, inserted, updated, deleted, rejected]; sSequences the engine's sequences as
// [name, current value]. The incremental bounds are NULL when the configuration has no journal.
// The rejection rows and the database-error rows of the batch that ends at the point, numbered
// from 1 in the order they were logged (each point replaces the rows of the one before):
//   Sys_Commit_Rejected (iJobCode, iJobRunSeq, iRowNo, iRuleCode, iFrom, sParam1, sParam2, sParam3,
//                        sKey1, sKey2, sKey3, MapExc)
//   Sys_Commit_DB_Rejected (iJobCode, iJobRunSeq, iRowNo, sTableName, sAction, sKey1_Name,
//                           sKey2_Name, sKey3_Name, sKey1_Val, sKey2_Val, sKey3_Val, sError)
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace vx::server {

// One destination table's counts of a configuration run.
struct TTableCounts {
    QString name;
    int inserted = 0, updated = 0, deleted = 0, rejected = 0;
};

// One row of the rejection log (Sys_Rejected), its texts already cut to their columns.
struct TRejectedRow {
    qint64 iJobCode = 0, iRuleCode = 0;
    int iJobRunSeq = 0, iFrom = 0;
    QString sParam1, sParam2, sParam3, sKey1, sKey2, sKey3, MapExc;
};

// One row of the database-error log (Sys_DB_Rejected), its texts already cut to their columns.
struct TDBRejectedRow {
    qint64 iJobCode = 0;
    int iJobRunSeq = 0;
    QString sTableName, sAction, sKey1_Name, sKey2_Name, sKey3_Name, sKey1_Val, sKey2_Val, sKey3_Val, sError;
};

// Binds the row's values to the parameters of the same names (the columns that Sys_Rejected and
// Sys_Commit_Rejected share).
void BindRejectedValues(SqlStatement &q, const TRejectedRow &row);
// Inserts the row into Sys_Rejected on the connection as it is.
void WriteRejectedRow(DbConnection &conn, const TRejectedRow &row);
// The same for Sys_DB_Rejected and Sys_Commit_DB_Rejected.
void BindDBRejectedValues(SqlStatement &q, const TDBRejectedRow &row);
void WriteDBRejectedRow(DbConnection &conn, const TDBRejectedRow &row);

struct TCommitPoint {
    qint64 iJobCode = 0;
    int iJobRunSeq = 0, iCfgSeq = 0, iCfgCode = 0, iResumeSrcCnt = 1;
    int iSrcAccCnt = 0, iSrcRejCnt = 0, iDestAccCnt = 0, iDestRejCnt = 0;
    QString sTblName, sKey1, sKey2, sKey3;
    std::vector<TTableCounts> tables;
    std::vector<std::pair<QString, double>> sequences;
    bool bIncBounds = false;
    QString sMinIncFieldValue, sMaxIncFieldValue;
    // The rejection and database-error rows of the batch that ends at this point.
    std::vector<TRejectedRow> rejections;
    std::vector<TDBRejectedRow> dbRejections;
};

// Binds the resume position, counts and keys of the point to the parameters of the same names
// (the columns that Sys_Resume_Jobs and Sys_Commit_Point share).
void BindResumeValues(SqlStatement &q, const TCommitPoint &p);

// The tables of the point's log rows that the destination holds: each is kept on its own, so that
// a destination whose administrator created only one of them keeps that one's rows.
struct TCommitLogTables {
    bool rejected = false, dbRejected = false;
    bool all() const { return rejected && dbRejected; }
    bool any() const { return rejected || dbRejected; }
};

class TDestCommitPoint {
public:
    static const QString TableName, RejectedTableName, DBRejectedTableName;

    static bool TableExists(DbConnection &dest);
    // Creates the tables when they are missing; another job creating them at the same moment is
    // no error. Raises when the point's table cannot be made; a log rows' table that cannot be
    // made is left out of the result (the point is kept without its rows).
    static TCommitLogTables EnsureTable(DbConnection &dest);
    // Writes the job's row on the connection as it is: inside the batch's open transaction.
    // False, with nothing written, when the table counts or the sequences are longer than their
    // columns hold.
    static bool Write(DbConnection &dest, const TCommitPoint &point);
    // Replaces the run's rejection and database-error rows in the tables given by the point's, in
    // the open transaction, each log under a savepoint of its own: false, the batch going on
    // without that log's rows, when the destination refuses them (a text its character set cannot
    // hold, no right to the table).
    static bool WriteRejections(DbConnection &dest, const TCommitPoint &point, TCommitLogTables tables);
    // The job's row for the run with its log rows; nothing when the table or the row is missing.
    static std::optional<TCommitPoint> Read(DbConnection &dest, qint64 jobCode, int runSeq);
    // Removes every row of the job (all its runs, both tables) in a short transaction of its own.
    static void Remove(DbConnection &dest, qint64 jobCode);
    // Whether the point lies beyond the position (configuration sequence, next record).
    static bool IsFurtherOn(const TCommitPoint &point, int cfgSeq, int resumeSrcCnt);
};

} // namespace vx::server
