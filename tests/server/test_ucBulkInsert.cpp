// Insert into PostgreSQL through COPY: the same destination rows, counts, database-error rows,
// run-log rows and stop as inserting record by record, with failing rows anywhere in a batch.
#include "ServerTestRepo.h"
#include "common/ucJobRows.h"

#include "server/ucBulkInsert.h"
#include "server/ucEngineInternal.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

struct Case {
    const char *what;
    bool stopOnError;
    int commitEvery;
    std::vector<int> duplicates;  // records whose ID is in the table already
    std::vector<int> nullNames;   // records without a NAME (the column is NOT NULL)
};

const Case kCases[] = {
    {"no failure", false, 4, {}, {}},
    {"failure in the first row of a batch", false, 4, {5}, {}},
    {"failures in the middle", false, 4, {2}, {7}},
    {"failure in the last row of a batch", false, 4, {}, {8}},
    {"one batch, failures at both ends", false, 20, {1}, {10}},
    {"commit every record", false, 1, {3}, {4}},
    {"stop at a failure in the middle", true, 4, {6}, {}},
    {"stop at a failure in the last row", true, 20, {}, {10}},
};

struct Outcome {
    QStringList destination, dbErrors, runLog;
    int inserted = 0, rejected = 0;
    QString error;
    qint64 copied = 0;
};

// Ten records into T_DEST with commit points as the reader makes them; copy=false keeps the
// table to its record-by-record inserts.
Outcome load(const Case &c, bool copy)
{
    ServerRepo repo(Backend::Postgres);
    repo.exec("create table T_DEST (ID integer primary key, NAME varchar(50) not null)");
    for (int d : c.duplicates)
        repo.insert("T_DEST", {{"ID", d}, {"NAME", "old"}});
    repo.dm->CreateJobLog(JobLogTableName(1, 1));
    repo.addTemplate("OLE DB", repo.backend.connectString(), c.stopOnError ? "Yes" : "No");
    repo.addDestTable(1, "T_DEST", "Insert", "ID", "No");
    repo.addDestField(1, 1, "ID", "INTEGER", "ID");
    repo.addDestField(1, 2, "NAME", "STRING", "NAME");
    repo.dm->Open_tables(1, 1);
    EXPECT_TRUE(repo.dm->Set_Dest_DB(100, 1));
    repo.dm->iBulkInsertMinRows = 0;
    auto tables = repo.buildTables(100);
    TbcImp_Dest_Tbl &t = *tables[0];
    if (!copy)
        t.iBulkInsert = 0;
    JobRun job(*repo.dm, 100, true);
    Outcome out;
    repo.dm->BeginBatch();
    try {
        for (int i = 1; i <= 10; ++i) {
            const bool noName = std::find(c.nullNames.begin(), c.nullNames.end(), i) != c.nullNames.end();
            job.set({{"ID", i}, {"NAME", noName ? QVariant() : QVariant("N" + QString::number(i))}});
            job.log.iTblCode = t.iTblCode;
            job.log.sSrcKey1Value = QString::number(i);
            job.log.sDestKey1Value.clear();
            int count = 0;
            bool ok = true;
            job.app.populate_Destination(&t, 100, "ID", "", "", count, ok);
            if (i % c.commitEvery == 0) {
                repo.dm->FinishBulkWrites();
                repo.dm->CommitBatch();
                repo.dm->BeginBatch();
            }
        }
        repo.dm->FinishBulkWrites();
        repo.dm->CommitBatch();
    } catch (const std::exception &e) {
        out.error = ErrorText(e);
        repo.dm->RollbackBatch();
    }
    repo.dm->EndBatch();
    out.destination = repo.rows("select ID, NAME from T_DEST order by ID");
    out.dbErrors = repo.rows("select sTableName, sAction, sKey1_Name, sKey1_Val, sError from Sys_DB_Rejected "
                             "order by sKey1_Val");
    out.runLog = repo.rows("select iCfgCode, iTblCode, sSrcKey1Value, sDestKey1Value, iCount from "
                           + JobLogTableName(1, 1) + " order by sSrcKey1Value");
    out.inserted = t.iInserted;
    out.rejected = t.iRejcted;
    if (TBulkInsert *bulk = repo.dm->BulkInsert())
        out.copied = bulk->RowsCopied();
    return out;
}

TEST(BulkInsert, SameEffectsAsRecordByRecord)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        const Outcome byRecord = load(c, false);
        const Outcome copied = load(c, true);
        EXPECT_EQ(copied.destination, byRecord.destination);
        EXPECT_EQ(copied.dbErrors, byRecord.dbErrors);
        EXPECT_EQ(copied.runLog, byRecord.runLog);
        EXPECT_EQ(copied.inserted, byRecord.inserted);
        EXPECT_EQ(copied.rejected, byRecord.rejected);
        EXPECT_EQ(copied.error, byRecord.error);
        EXPECT_EQ(byRecord.copied, 0);
        const int failures = int(c.duplicates.size() + c.nullNames.size());
        EXPECT_EQ(int(byRecord.dbErrors.size()), c.stopOnError ? 0 : failures);
        EXPECT_EQ(!byRecord.error.isEmpty(), c.stopOnError);
        // Batches without a failure went through COPY.
        if (failures == 0)
            EXPECT_EQ(copied.copied, 10);
        else if (c.commitEvery == 4 && !c.stopOnError)
            EXPECT_GE(copied.copied, 2);
        // Short COPYs are no reason to give COPY up here (no minimum of rows): every record of
        // its own batch that does not fail goes through it.
        if (c.commitEvery == 1)
            EXPECT_EQ(copied.copied, 10 - failures);
    }
}

TEST(BulkInsert, LaterStatementsSeeTheCopiedRowsAndRollBackDiscardsThem)
{
    ServerRepo repo(Backend::Postgres);
    repo.exec("create table T_DEST (ID integer primary key, NAME varchar(50))");
    repo.addTemplate("OLE DB", repo.backend.connectString(), "No");
    repo.addDestTable(1, "T_DEST", "Insert", "ID", "Yes");
    repo.addDestField(1, 1, "ID", "INTEGER", "ID");
    repo.addDestField(1, 2, "NAME", "STRING", "NAME");
    repo.dm->Open_tables(1, 1);
    ASSERT_TRUE(repo.dm->Set_Dest_DB(100, 1));
    auto tables = repo.buildTables(100);
    JobRun job(*repo.dm);
    const auto write = [&](int from, int to) {
        for (int i = from; i <= to; ++i) {
            job.set({{"ID", i}, {"NAME", "a\tb\\c\nd"}});
            int count = 0;
            bool ok = true;
            job.app.populate_Destination(tables[0].get(), 100, "ID", "", "", count, ok);
        }
    };
    repo.dm->BeginBatch();
    write(1, 20);
    // A statement in the same batch ends the COPY first.
    EXPECT_EQ(repo.count("T_DEST"), 20);
    EXPECT_EQ(repo.dm->BulkInsert()->RowsCopied(), 20);
    write(21, 40);
    repo.dm->RollbackBatch();
    repo.dm->EndBatch();
    EXPECT_EQ(repo.count("T_DEST"), 0);
    EXPECT_EQ(repo.dm->BulkInsert()->RowsCopied(), 20);
    repo.dm->BeginBatch();
    write(41, 60);
    repo.dm->CommitBatch();
    repo.dm->EndBatch();
    EXPECT_EQ(repo.count("T_DEST"), 20);
    EXPECT_EQ(repo.count("T_DEST", "NAME = 'a' || chr(9) || 'b\\c' || chr(10) || 'd'"), 20);
}

} // namespace
