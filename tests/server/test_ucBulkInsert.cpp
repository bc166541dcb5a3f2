// Insert through the destination's writer (COPY into PostgreSQL, the writing thread's inserts
// into an SQLite file): the same destination rows, counts, database-error rows, run-log rows
// and stop as inserting record by record on the engine thread, with failing rows anywhere in a
// batch.
#include "ServerTestRepo.h"
#include "common/ucJobRows.h"
#include "expr/ucEngineTables.h"

#include "server/ucBulkInsert.h"
#include "server/ucEngineInternal.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vxtest;

namespace {

struct Case {
    const char *what;
    bool stopOnError;
    int commitEvery;
    std::vector<int> duplicates;  // records whose ID is in the table already
    std::vector<int> nullNames;   // records without a NAME (the column is NOT NULL)
    int records = 10;
    int cap = 1000;  // the logged errors that end the job
    const char *second = nullptr;  // the method of a second table, T_TWO, written after T_DEST
    const char *rule = nullptr;    // rejects a record by T_DEST's ID column
    std::vector<int> badIds;       // records whose ID the INTEGER column cannot take
    int fullAfterPages = 0;        // SQLite: the destination file can grow by this many pages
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
    // Enough records for the writer's batches to come back while later ones are written.
    {"failures in later batches", false, 1000, {300, 700}, {520}, 900},
    {"commit points between the writer's batches", false, 300, {290, 310}, {601}, 900},
    {"stop at a failure in a later batch", true, 1000, {600}, {}, 900},
    {"database errors reach their cap in a later batch", false, 1000, {300, 400, 600}, {}, 900, 2},
    {"an Update/Insert table beside", false, 1000, {300}, {520}, 600, 1000, "Update/Insert"},
    {"stop, with an Update/Insert table beside", true, 1000, {300}, {}, 600, 1000, "Update/Insert"},
    {"a second Insert table", false, 250, {2, 300}, {7}, 600, 1000, "Insert"},
    // Records 400 and 800 are rejected after record 320's row reached the cap: no row of theirs.
    {"database errors reach their cap before later rejections", false, 1000, {300, 310, 320}, {}, 900, 3, nullptr,
     "ID mod 400 = 0"},
    {"rejections among the rows", false, 1000, {301}, {}, 900, 1000, nullptr, "ID mod 100 = 0"},
    // Found on the engine thread while the writer holds earlier rows.
    {"values the column cannot take among the rows", false, 1000, {}, {520}, 900, 1000, nullptr, nullptr, {150, 451}},
    // A value found on the engine thread after an earlier record's row, still held, failed: the
    // held row's error comes first, whether it stops the job or reaches the cap.
    {"stop at a held row's failure before a value the column cannot take", true, 1000, {}, {140}, 900, 1000, nullptr,
     nullptr, {150}},
    {"a held row's failure reaches the cap before a value the column cannot take", false, 1000, {}, {140}, 900, 1,
     nullptr, nullptr, {150}},
    // A full disk: SQLite takes the batch's transaction back.
    {"the destination file full in a later batch", false, 300, {}, {}, 900, 1000, nullptr, nullptr, {}, 1},
};

struct Outcome {
    QStringList destination, dbErrors, runLog, rejections;
    int inserted = 0, rejected = 0;
    QString error;
    qint64 copied = 0;
};

// The case's records into T_DEST with commit points as the reader makes them; copy=false keeps the
// table to its record-by-record inserts. PostgreSQL: the destination is the repository's
// database; SQLite: a file of its own, as a warehouse is.
Outcome load(const Case &c, bool copy, Backend backend)
{
    ServerRepo repo(backend);
    const QString destFile = repo.backend.tempFile("dest.db");
    const QString destConn =
        backend == Backend::Sqlite ? "Provider=QSQLITE;Data Source=" + destFile : repo.backend.connectString();
    std::unique_ptr<DbConnection> dest =
        backend == Backend::Sqlite ? DbConnection::openSqliteFile(destFile) : repo.backend.open();
    dest->exec("create table T_DEST (ID integer primary key, NAME varchar(50) not null)");
    for (int d : c.duplicates)
        dest->exec(QString("insert into T_DEST (ID, NAME) values (%1, 'old')").arg(d));
    repo.dm->CreateJobLog(JobLogTableName(1, 1));
    repo.addTemplate("OLE DB", destConn, c.stopOnError ? "Yes" : "No");
    // A rule's rejections are logged.
    repo.addDestTable(1, "T_DEST", "Insert", "ID", c.rule ? "Yes" : "No");
    repo.addDestField(1, 1, "ID", "INTEGER", "ID");
    repo.addDestField(1, 2, "NAME", "STRING", "NAME");
    if (c.rule)
        repo.addRule(1, 8, c.rule);
    if (c.second) {
        dest->exec("create table T_TWO (ID integer primary key, NAME varchar(50))");
        repo.addDestTable(2, "T_TWO", c.second, "ID", "No");
        repo.addDestField(2, 3, "ID", "INTEGER", "ID");
        repo.addDestField(2, 4, "NAME", "STRING", "NAME");
    }
    repo.dm->Open_tables(1, 1);
    EXPECT_TRUE(repo.dm->Set_Dest_DB(100, 1));
    const bool full = c.fullAfterPages > 0 && backend == Backend::Sqlite;
    if (full) {
        DbConnection &d = repo.dm->Destination();
        const int pages = ServerRepo::rowsOf(d, "pragma page_count").value(0).toInt();
        d.exec(QString("pragma max_page_count = %1").arg(pages + c.fullAfterPages));
    }
    repo.dm->iBulkInsertMinRows = 0;
    auto tables = repo.buildTables(100);
    TbcImp_Dest_Tbl &t = *tables[0];
    if (!copy)
        for (auto &table : tables)
            table->iBulkInsert = 0;
    JobRun job(*repo.dm, 100, true);
    job.app.iMaxLogErrors = c.cap;
    Outcome out;
    repo.dm->BeginBatch();
    try {
        for (int i = 1; i <= c.records; ++i) {
            const bool noName = std::find(c.nullNames.begin(), c.nullNames.end(), i) != c.nullNames.end();
            const bool badId = std::find(c.badIds.begin(), c.badIds.end(), i) != c.badIds.end();
            job.set({{"ID", badId ? QVariant("#" + QString::number(i)) : QVariant(i)},
                     {"NAME", noName ? QVariant() : QVariant("N" + QString::number(i))}});
            job.log.iTblCode = t.iTblCode;
            job.log.sSrcKey1Value = QString::number(i);
            job.log.sDestKey1Value.clear();
            int count = 0;
            bool ok = true;
            job.app.populate_Destination(&t, 100, "ID", "", "", count, ok);
            if (c.second) {
                job.log.iTblCode = tables[1]->iTblCode;
                job.log.sDestKey1Value.clear();
                job.app.populate_Destination(tables[1].get(), 100, "ID", "", "", count, ok);
            }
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
    out.destination = ServerRepo::rowsOf(*dest, "select ID, NAME from T_DEST order by ID");
    if (c.second)
        out.destination += ServerRepo::rowsOf(*dest, "select ID, NAME from T_TWO order by ID");
    out.dbErrors = repo.rows("select sTableName, sAction, sKey1_Name, sKey1_Val, sError from Sys_DB_Rejected "
                             "order by sKey1_Val");
    out.runLog = repo.rows("select iCfgCode, iTblCode, sSrcKey1Value, sDestKey1Value, iCount from "
                           + JobLogTableName(1, 1) + " order by sSrcKey1Value, iTblCode");
    out.rejections = repo.rows("select iRuleCode, sParam1, sParam2 from Sys_Rejected order by sParam2");
    out.inserted = t.iInserted;
    out.rejected = t.iRejcted;
    if (c.second)
        out.destination << QString("T_TWO inserted %1, updated %2, rejected %3")
                               .arg(tables[1]->iInserted)
                               .arg(tables[1]->iUpdated)
                               .arg(tables[1]->iRejcted);
    if (TBulkInsert *bulk = repo.dm->BulkInsert())
        out.copied = bulk->RowsCopied();
    return out;
}

class BulkInsert : public testing::TestWithParam<Backend> {};

TEST_P(BulkInsert, SameEffectsAsRecordByRecord)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        const Outcome byRecord = load(c, false, GetParam());
        const Outcome copied = load(c, true, GetParam());
        EXPECT_EQ(copied.destination, byRecord.destination);
        EXPECT_EQ(copied.dbErrors, byRecord.dbErrors);
        EXPECT_EQ(copied.runLog, byRecord.runLog);
        EXPECT_EQ(copied.rejections, byRecord.rejections);
        EXPECT_EQ(copied.error, byRecord.error);
        const bool full = c.fullAfterPages > 0 && GetParam() == Backend::Sqlite;
        // A transaction the database took back leaves none of the writer's rows to settle: the
        // rows of its batch are counted in memory only record by record, and never stored.
        if (!full)
            EXPECT_EQ(copied.inserted, byRecord.inserted);
        // A job that ends stores no count after its last commit point; the engine thread's rule
        // rejections of records after the failing row may then be counted in memory.
        if (byRecord.error.isEmpty()) {
            EXPECT_EQ(copied.rejected, byRecord.rejected);
        }
        EXPECT_EQ(byRecord.copied, 0);
        const int failures = int(c.duplicates.size() + c.nullNames.size() + c.badIds.size());
        // Rows a second Insert table gives the writer.
        const int moreRows = (c.second && QString(c.second) == "Insert" ? c.records : 0)
            - int(byRecord.rejections.size());
        EXPECT_EQ(int(byRecord.dbErrors.size()), c.stopOnError ? 0 : std::min(failures, c.cap));
        EXPECT_EQ(!byRecord.error.isEmpty(), c.stopOnError || failures >= c.cap || full);
        if (full) {
            EXPECT_TRUE(byRecord.error.contains("full")) << byRecord.error.toStdString();
            EXPECT_GT(byRecord.destination.size(), 0);
            EXPECT_LT(byRecord.destination.size(), c.records);
        }
        // Batches without a failure went through the writer.
        if (failures == 0 && !full)
            EXPECT_EQ(copied.copied, c.records + moreRows);
        if (GetParam() == Backend::Sqlite && byRecord.error.isEmpty())
            EXPECT_EQ(copied.copied, c.records + moreRows - failures);
        else if (c.commitEvery == 4 && !c.stopOnError)
            EXPECT_GE(copied.copied, 2);
        // Short COPYs are no reason to give COPY up here (no minimum of rows): every record of
        // its own batch that does not fail goes through it.
        if (c.commitEvery == 1)
            EXPECT_EQ(copied.copied, c.records + moreRows - failures);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BulkInsert, testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// The values and types a destination stores for each kind of destination column, through the
// writer and record by record. SQLite: through the writing thread (bound from its batches'
// buffer, which go round several times here); the columns have no declared type, so the bound
// type shows. PostgreSQL: through COPY, each row's line written from the insert's values; a
// record whose ID is taken fails in the second batch, whose rows are then inserted again one by
// one from their lines.
struct TypedLoad {
    QStringList stored, dbErrors;
    qint64 copied = 0;
};

constexpr int kTakenId = 600;

// Records 1 to records into table t, each record's variables from recordOf, a commit point every
// commitEvery records and at the end.
void loadRecords(ServerRepo &repo, JobRun &job, TbcImp_Dest_Tbl &t, int records, int commitEvery,
                 const std::function<QVariantMap(int)> &recordOf)
{
    repo.dm->BeginBatch();
    for (int i = 1; i <= records; ++i) {
        job.set(recordOf(i));
        int count = 0;
        bool ok = true;
        job.app.populate_Destination(&t, 100, "ID", "", "", count, ok);
        if (i % commitEvery == 0) {
            repo.dm->FinishBulkWrites();
            repo.dm->CommitBatch();
            repo.dm->BeginBatch();
        }
    }
    repo.dm->FinishBulkWrites();
    repo.dm->CommitBatch();
    repo.dm->EndBatch();
}

TypedLoad loadTyped(Backend backend, bool writer)
{
    ServerRepo repo(backend);
    const bool sqlite = backend == Backend::Sqlite;
    const QString destFile = repo.backend.tempFile("typed.db");
    std::unique_ptr<DbConnection> dest = sqlite ? DbConnection::openSqliteFile(destFile) : repo.backend.open();
    dest->exec(sqlite ? "create table T_TYPED (ID integer primary key, I, F, N, S, D, DT, T)"
                      : "create table T_TYPED (ID integer primary key, I bigint, F double precision, N numeric, "
                        "S varchar(100), D date, DT timestamp, T time)");
    dest->exec(QString("insert into T_TYPED (ID) values (%1)").arg(kTakenId));
    repo.addTemplate("OLE DB", sqlite ? "Provider=QSQLITE;Data Source=" + destFile : repo.backend.connectString(),
                     "No");
    repo.addDestTable(1, "T_TYPED", "Insert", "ID", "No");
    const char *columns[][2] = {{"ID", "INTEGER"}, {"I", "INTEGER"}, {"F", "FLOAT"},  {"N", "NUMBER"},
                                {"S", "STRING"},   {"D", "DATE"},    {"DT", "DATE_TIME"}, {"T", "TIME"}};
    int code = 0;
    for (const auto &c : columns) {
        ++code;
        repo.addDestField(1, code, c[0], c[1], c[0]);
    }
    repo.dm->Open_tables(1, 1);
    EXPECT_TRUE(repo.dm->Set_Dest_DB(100, 1));
    repo.dm->iBulkInsertMinRows = 0;
    auto tables = repo.buildTables(100);
    TbcImp_Dest_Tbl &t = *tables[0];
    if (!writer)
        t.iBulkInsert = 0;
    JobRun job(*repo.dm);
    const QVariant null;
    const QVariantMap kinds[] = {
        {{"I", "42"}, {"F", "3.25"}, {"N", "1234.5"}, {"S", QString::fromUtf8("Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x98\x80")},
         {"D", "01/02/2024"}, {"DT", "01/02/2024 13:45:00"}, {"T", "07:08:09"}},
        {{"I", ""}, {"F", ""}, {"N", ""}, {"S", ""}, {"D", ""}, {"DT", ""}, {"T", ""}},
        {{"I", null}, {"F", null}, {"N", null}, {"S", null}, {"D", null}, {"DT", null}, {"T", null}},
        // A text that starts with U+FEFF, the character kept.
        {{"I", "-9000000000"},
         {"F", "1e10"},
         {"N", "0"},
         {"S", QChar(0xFEFF) + QString("plain\ttab \\N back\\slash\nline")},
         {"D", "29/02/2024"},
         {"DT", "31/12/1999 23:59:59"},
         {"T", "00:00:00"}},
    };
    loadRecords(repo, job, t, 1200, 500, [&](int i) {
        QVariantMap record = kinds[i % 4];
        record.insert("ID", i);
        return record;
    });
    TypedLoad out;
    out.stored = ServerRepo::rowsOf(
        *dest, sqlite ? "select ID, typeof(I), quote(I), typeof(F), quote(F), typeof(N), quote(N), "
                        "typeof(S), quote(S), typeof(D), quote(D), typeof(DT), quote(DT), "
                        "typeof(T), quote(T) from T_TYPED order by ID"
                      : "select ID, coalesce(I::text, 'NULL'), coalesce(F::text, 'NULL'), coalesce(N::text, 'NULL'), "
                        "coalesce(quote_literal(S), 'NULL'), coalesce(D::text, 'NULL'), coalesce(DT::text, 'NULL'), "
                        "coalesce(T::text, 'NULL') from T_TYPED order by ID");
    out.dbErrors = repo.rows("select sKey1_Val, sError from Sys_DB_Rejected order by sKey1_Val");
    if (TBulkInsert *bulk = repo.dm->BulkInsert())
        out.copied = bulk->RowsCopied();
    return out;
}

TEST(BulkInsertSqlite, StoresTheValuesAndTypesOfRecordByRecord)
{
    const TypedLoad byRecord = loadTyped(Backend::Sqlite, false);
    const TypedLoad written = loadTyped(Backend::Sqlite, true);
    ASSERT_EQ(byRecord.stored.size(), 1200);
    EXPECT_EQ(written.stored, byRecord.stored);
    EXPECT_EQ(written.dbErrors, byRecord.dbErrors);
    EXPECT_EQ(byRecord.dbErrors.size(), 1);
    EXPECT_EQ(byRecord.copied, 0);
    EXPECT_EQ(written.copied, 1199);
    // The kinds of value are all there: an integer, texts (one beyond ASCII, one empty), NULL.
    EXPECT_TRUE(byRecord.stored[3].startsWith("4|integer|42|text|'3.25'|")) << byRecord.stored[3].toStdString();
    EXPECT_TRUE(byRecord.stored[3].contains(QString::fromUtf8("'Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x98\x80'")));
    EXPECT_TRUE(byRecord.stored[0].contains("|text|''|")) << byRecord.stored[0].toStdString();
    EXPECT_TRUE(byRecord.stored[1].endsWith("|null|NULL")) << byRecord.stored[1].toStdString();
}

TEST(BulkInsertCopy, StoresTheValuesOfRecordByRecord)
{
    const TypedLoad byRecord = loadTyped(Backend::Postgres, false);
    const TypedLoad copied = loadTyped(Backend::Postgres, true);
    ASSERT_EQ(byRecord.stored.size(), 1200);
    EXPECT_EQ(copied.stored, byRecord.stored);
    EXPECT_EQ(copied.dbErrors, byRecord.dbErrors);
    ASSERT_EQ(byRecord.dbErrors.size(), 1);
    EXPECT_TRUE(byRecord.dbErrors[0].startsWith("600|")) << byRecord.dbErrors[0].toStdString();
    EXPECT_EQ(byRecord.copied, 0);
    // The second batch's rows went in one by one.
    EXPECT_EQ(copied.copied, 700);
    EXPECT_EQ(byRecord.stored[3], QString::fromUtf8("4|42|3.25|1234.5|'Zürich € 😀'|2024-02-01|2024-02-01 13:45:00|07:08:09"));
    EXPECT_EQ(byRecord.stored[0], "1|NULL|NULL|NULL|''|NULL|NULL|NULL");
    EXPECT_EQ(byRecord.stored[1], "2|NULL|NULL|NULL|NULL|NULL|NULL|NULL");
}

TEST(BulkInsertCopy, LaterStatementsSeeTheCopiedRowsAndRollBackDiscardsThem)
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

// A destination that is the repository itself, with a key counter drawn on every record: the
// counter reserves a new block of numbers on the repository's connection every thousand draws,
// in the middle of a batch, on the engine thread, while the writing thread inserts on the same
// connection. The counter's statement lets the writer finish what it holds first; the rows and
// counter values are those of record by record.
QStringList loadIntoRepository(bool writer)
{
    ServerRepo repo(Backend::Sqlite);
    repo.dm->Main().exec("create table T_KEYED (ID integer primary key, K integer not null)");
    // Each insert takes a while, so that the writer still holds rows when a block is reserved.
    repo.dm->Main().exec("create trigger T_KEYED_SLOW after insert on T_KEYED begin "
                         "select count(*) from (with recursive c(x) as (select 1 union all select x + 1 from c "
                         "where x < 3000) select x from c); end");
    repo.addTemplate("OLE DB", repo.backend.connectString(), "No");
    repo.addDestTable(1, "T_KEYED", "Insert", "ID", "No");
    repo.addDestField(1, 1, "ID", "INTEGER", "ID");
    repo.addDestField(1, 2, "K", "INTEGER", "getnextsequence(\"T_KEYED_K\")");
    repo.dm->Open_tables(1, 1);
    EXPECT_TRUE(repo.dm->Set_Dest_DB(100, 1));
    EXPECT_TRUE(repo.dm->DestinationIsRepository());
    repo.dm->iBulkInsertMinRows = 0;
    auto tables = repo.buildTables(100);
    TbcImp_Dest_Tbl &t = *tables[0];
    if (!writer)
        t.iBulkInsert = 0;
    JobRun job(*repo.dm);
    job.expr.Tables().SetSequenceConnection(&repo.dm->Main());
    loadRecords(repo, job, t, 3500, 2000, [](int i) { return QVariantMap{{"ID", i}}; });
    QStringList out = repo.rows("select ID, K from T_KEYED order by ID");
    out << repo.rows("select SEQUENCE_NAME, SEQUENCE_ID from USER_SEQUENCES");
    out << repo.rows("select count(*) from Sys_DB_Rejected");
    return out;
}

TEST(BulkInsertSqlite, ADestinationThatIsTheRepositoryKeepsItsKeyCounters)
{
    const QStringList byRecord = loadIntoRepository(false);
    const QStringList written = loadIntoRepository(true);
    ASSERT_EQ(byRecord.size(), 3502);
    EXPECT_EQ(byRecord.front(), "1|1");
    EXPECT_EQ(byRecord[3499], "3500|3500");
    EXPECT_EQ(byRecord.back(), "0");
    EXPECT_EQ(written, byRecord);
}
