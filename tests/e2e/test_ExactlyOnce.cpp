// A job whose destination is not the repository, interrupted at random moments and resumed,
// writes every source row exactly once and logs every rejection once: the processing server
// keeps each batch's commit point, with the batch's rejection rows, in the destination too, in
// the batch's own transaction, and a resume takes it where it is further on than the
// repository's.
//
// PostgreSQL repository; the job reads 100,000 rows, from the repository or from a delimited file
// (parsed ahead of the records in work), refuses every 97th by a source rule and every 89th of
// the rest for its keyless table by a destination rule, and writes the others into a keyed and a
// keyless table, or into the keyless one alone, committing every 1,000 rows. Each run interrupts
// its job once, in turn: the server killed (SIGKILL), then unlocked as the client does after the
// restart; the service stopped (SIGTERM), which suspends the job at its next commit point, and
// started again, which takes the job up on its own; or a suspend request written as the client's
// job window and the job manager write it, carried out by the server at its next poll, then the
// job unlocked as the client's Resume does. The repository's half of each commit is made slower
// by a trigger, so that many kills fall between the warehouse's commit and the repository's: the
// window a second copy of a batch, or a lost batch of rejection rows, came from. Several lanes
// (one processing server and one warehouse each) run their share of the runs side by side, so
// that the whole stays within a few minutes; the lanes differ by source, warehouse (an SQLite
// file, or a PostgreSQL database, where the Insert method takes the server's COPY path) and
// tables (a keyless table alone gets whole batches through one COPY).
// The moments come from a fixed seed.
//
// Every wait below waits for the programs' work, not for a time: the deadlines only keep a
// broken run finite.
#include "TestServers.h"
#include "TestSupport.h"
#include "common/ucJobRows.h"
#include "common/ucSysConfig.h"
#include "common/vxSqlStatement.h"
#include "setup/ucRegistration.h"
#include "setup/ucRepositoryCreator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <signal.h>
#include <thread>

using namespace vx;

namespace {

constexpr int Rows = 100000;
constexpr int CommitEvery = 1000;
// The source rule refuses every record whose ID is a multiple of the first; the destination rule
// of the keyless table every other one whose ID is a multiple of the second.
constexpr int SourceRuleEvery = 97, DestRuleEvery = 89;
constexpr int SourceRejected = Rows / SourceRuleEvery;
constexpr int DestRejected = Rows / DestRuleEvery - Rows / (SourceRuleEvery * DestRuleEvery);

enum class Source { Query, File };
// The lanes, in turn.
struct LaneKind {
    Source source;
    bool postgres;  // the warehouse: PostgreSQL, else SQLite
    bool keyed;     // the keyed table DSTK beside the keyless DSTN
};
const LaneKind LaneKinds[] = {
    {Source::Query, false, true}, {Source::File, false, true}, {Source::File, true, false},
    {Source::Query, true, false}, {Source::Query, true, true},
};

enum class Interruption { Kill, Stop, Suspend };
const char *const InterruptionNames[] = {"kill", "stop", "suspend"};

int envInt(const char *name, int fallback)
{
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

class ExactlyOnce : public ::testing::Test {
protected:
    void SetUp() override
    {
        pg = vxtest::pgServer();
        database = QString("vxonce_%1").arg(QCoreApplication::applicationPid());
        server = pg.host + ":" + QString::number(pg.port);
        {
            auto a = connect(pg.database);
            a->exec("drop database if exists " + database + " with (force)");
            a->exec("create database " + database);
        }
        const QString cfgRoot = root.path() + "/cfg";
        logDir = root.path() + "/log";
        QDir().mkpath(logDir);
        {
            // One installation for every lane and run, as the installer leaves it.
            vxtest::ScopedEnv underRoot("VERANTIX_ROOT", root.path());
            vxtest::writeFile(root.path() + "/etc/Verantix/VerantixiniCfg.cfg",
                              "[Main]\r\nPath=" + cfgRoot.toUtf8() + "\r\n");
            vxtest::writeFile(cfgRoot + "/Verantix/Server/VerantixCfg.cfg",
                              "[Main]\r\nPollEvery=5\r\nLog_Path=" + logDir.toUtf8() + "\r\n");
            TSysConfig installer(false, QString());
            ASSERT_TRUE(installer.SaveDBInfo(pg.password, database, server, "QPSQL", pg.user, 5));
        }
        db = connect(database);
        setup::TRepositoryCreator(*db).create();
        exec(*db, "insert into Sys_ErrorsSet (iErrorSetCode, sErrorSet, iMaxErrors) values (1, 'E2E', 1000000)");
        exec(*db, "create table SRC (ID bigint, NAME varchar(20))");
        exec(*db, QString("insert into SRC (ID, NAME) select g, 'N' || g from generate_series(1, %1) g").arg(Rows));
        // The same rows as a delimited file.
        QByteArray csv = "ID,NAME\n";
        for (int i = 1; i <= Rows; ++i)
            csv += QByteArray::number(i) + ",N" + QByteArray::number(i) + "\n";
        vxtest::writeFile(root.path() + "/csv/rows.csv", csv);
        insert(*db, "Sys_Dir", {{"iDirCode", 5}, {"sDirName", "CSV"}, {"sPath", root.path() + "/csv"},
                                {"sClientPath", root.path() + "/csv"}, {"sProcSvr", "ONCE1"}});
        // A job's commits take 10 ms more, or as long as ONCE_PACE says for it.
        exec(*db, "create table ONCE_PACE (iJobCode bigint primary key, fSeconds float)");
        exec(*db, "create function slow_resume() returns trigger language plpgsql as "
                  "$$ begin perform pg_sleep(coalesce((select fSeconds from ONCE_PACE p "
                  "where p.iJobCode = new.iJobCode), 0.01)); return new; end $$");
        exec(*db, "create trigger slow_resume before update on Sys_Resume_Jobs for each row "
                  "execute function slow_resume()");
    }
    void TearDown() override
    {
        db.reset();
        try {
            auto a = connect(pg.database);
            const QStringList databases = QStringList(postgresWarehouses) << database;
            for (const QString &name : databases)
                a->exec("drop database if exists " + name + " with (force)");
        } catch (...) {
        }
    }

    std::unique_ptr<DbConnection> connect(const QString &name) const
    {
        return std::make_unique<DbConnection>(5, QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
                                                     .arg(server, name, pg.user, pg.password));
    }
    static void exec(DbConnection &c, const QString &sql) { c.inOwnTransaction([&] { c.exec(sql); }); }
    static QVariant scalar(DbConnection &c, const QString &sql)
    {
        SqlStatement q(c);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }
    static void insert(DbConnection &c, const QString &table, const QVariantMap &values)
    {
        QStringList cols, params;
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << it.key();
            params << ":" + it.key();
        }
        SqlStatement q(c);
        q.setSql("insert into " + table + " (" + cols.join(',') + ") values (" + params.join(',') + ")");
        for (auto it = values.begin(); it != values.end(); ++it)
            q.setValue(it.key(), it.value());
        q.exec();
    }

    // Template m copies the lane's source into the lane's tables; warehouse is the destination's
    // connection string. The rules refuse records as said above; the keyless table logs its
    // refusals.
    void addTemplate(DbConnection &c, int m, const LaneKind &kind, const QString &warehouse)
    {
        insert(c, "IMP_MAIN", {{"iMainCode", m}, {"iVerNum", 1}, {"sName", "Once " + QString::number(m)},
                               {"sCreatedBy", "TEST"}, {"iErrorSetCode", 1}, {"sWhatIf", "No"},
                               {"sRulesTrgOn", "1"}, {"sStatus", "Ready"}});
        if (kind.source == Source::Query)
            insert(c, "IMP_SRC", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "OLE DB"},
                                  {"sDBConnStr", QString("Provider=QPSQL;Password=%1;User ID=%2;Data Source=%3;"
                                                         "Initial Catalog=%4")
                                                     .arg(pg.password, pg.user, server, database)}});
        else
            insert(c, "IMP_SRC", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "Delimited"}, {"iSrcDirCode", 5},
                                  {"sSrcFieldHdr", "Yes"}, {"sSrcFieldSep", ","}});
        insert(c, "IMP_DEST", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "OLE DB"},
                               {"sDBConnStr", warehouse}, {"sStopDBErr", "Yes"},
                               {"sTransControl", "Yes"}, {"iCommitEvery", CommitEvery}});
        insert(c, "IMP_CFG", {{"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1}, {"iCfgSeq", 10},
                              {"sSrcSqlQry", kind.source == Source::Query ? "select ID, NAME from SRC order by ID"
                                                                          : "select ID, NAME from [rows.csv]"},
                              {"sSrcKey1", "ID"}});
        const QStringList names{"ID", "NAME"}, types{"INTEGER", "STRING"};
        for (int f = 0; f < 2; ++f)
            insert(c, "IMP_SRC_FLD", {{"iFldCode", m * 100 + f}, {"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1},
                                      {"sFldName", names[f]}, {"sFldType", types[f]}, {"iFldPosInFile", f + 1},
                                      {"iVertual", 0}});
        const auto rule = [&](int code, int fldCode, int every) {
            insert(c, "IMP_RULES", {{"iRuleCode", code}, {"iCfgCode", m}, {"iFldCode", fldCode}, {"iMainCode", m},
                                    {"iVerNum", 1}, {"iErrorNum", 1},
                                    {"sRulZiv", QString("ID mod %1 = 0").arg(every)}});
        };
        rule(m * 100 + 1, m * 100, SourceRuleEvery);
        const QStringList tables = tablesOf(kind);
        for (int t = 0; t < tables.size(); ++t) {
            // Its fields' codes (tbl * 10 + f) stay clear of the source fields' (m * 100 + f).
            const int tbl = m * 10 + t + 1;
            const bool keyless = tables[t] == "DSTN";
            insert(c, "IMP_DEST_TBL", {{"iTblCode", tbl}, {"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1},
                                       {"iTblSeq", t + 1}, {"sTblName", tables[t]}, {"sMethod", "Insert"},
                                       {"sLog", keyless ? "Yes" : "No"}});
            for (int f = 0; f < 2; ++f)
                insert(c, "IMP_DEST_FLD", {{"iFldCode", tbl * 10 + f}, {"iTblCode", tbl}, {"iCfgCode", m},
                                           {"iMainCode", m}, {"iVerNum", 1}, {"sFldName", names[f]},
                                           {"sFldType", types[f]}, {"sFldMap", names[f]}, {"iFldPosInFile", f + 1}});
            if (keyless)
                rule(m * 100 + 2, tbl * 10 + 1, DestRuleEvery);
        }
    }
    static QStringList tablesOf(const LaneKind &kind)
    {
        return kind.keyed ? QStringList{"DSTK", "DSTN"} : QStringList{"DSTN"};
    }

    // A job of template m for the machine, queued as a submission leaves it.
    static void submit(DbConnection &c, qint64 job, int m, const QString &machine)
    {
        insert(c, "Sys_Jobs_Que", {{"iJobCode", job},        {"iMainCode", m},      {"iVerNum", 1},
                                   {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "Submitted"},
                                   {"iLocked", 0},           {"iJobType", 0},      {"iCallerJobCode", 0},
                                   {"iPriority", 5},         {"sRunType", "Once"}, {"iStage", 1},
                                   {"iJobRunSeq", 0},        {"sJobsList", QString::number(job)},
                                   {"sJobAffinity", QString(32, '0')}, {"sThreadsPriority", "Normal"},
                                   {"sProcSvr", machine}});
    }

    // One lane: a processing server of its own and a warehouse, `runs` jobs each interrupted once
    // at a random moment and resumed. Failures are collected as texts.
    struct LaneResult {
        int killedBetweenCommits = 0;
        int interruptions[3] = {0, 0, 0};  // carried out, by kind
        qint64 copiedRows = 0;             // keyless rows written through COPY
        qint64 rowsPerCopy = 0;            // the most rows one COPY stored
        QStringList failures;
    };
    static QString machineOf(int lane) { return QString("ONCE%1").arg(lane + 1); }
    static const LaneKind &kindOf(int lane) { return LaneKinds[lane % std::size(LaneKinds)]; }
    static bool onPostgres(int lane) { return kindOf(lane).postgres; }
    QString warehouseOf(int lane) const
    {
        return onPostgres(lane) ? QString("%1_w%2").arg(database).arg(lane + 1)
                                : root.path() + QString("/warehouse%1.db").arg(lane + 1);
    }
    std::unique_ptr<DbConnection> openWarehouse(int lane) const
    {
        return onPostgres(lane) ? connect(warehouseOf(lane)) : DbConnection::openSqliteFile(warehouseOf(lane));
    }

    // The lane's machine registered as the installer registers it, its warehouse and template.
    void prepareLane(int lane)
    {
        const QString machine = machineOf(lane);
        QString destination = "Provider=QSQLITE;Data Source=" + warehouseOf(lane);
        if (onPostgres(lane)) {
            connect(pg.database)->exec("create database " + warehouseOf(lane));
            postgresWarehouses << warehouseOf(lane);
            destination = QString("Provider=QPSQL;Password=%1;User ID=%2;Data Source=%3;Initial Catalog=%4")
                              .arg(pg.password, pg.user, server, warehouseOf(lane));
        }
        {
            auto w = openWarehouse(lane);
            if (kindOf(lane).keyed)
                exec(*w, "create table DSTK (ID bigint primary key, NAME varchar(20))");
            exec(*w, "create table DSTN (ID bigint, NAME varchar(20))");
            if (onPostgres(lane)) {
                // The rows each statement stored, and the statement: COPY or INSERT.
                exec(*w, "create table STMT_ROWS (N bigint, Q text)");
                exec(*w, "create function note_rows() returns trigger language plpgsql as "
                         "$$ begin insert into STMT_ROWS select count(*), current_query() from added; "
                         "return null; end $$");
                exec(*w, "create trigger note_rows after insert on DSTN referencing new table as added "
                         "for each statement execute function note_rows()");
            }
        }
        setup::TRegistration(*db, machine).RegisterProcessingServer(true);
        exec(*db, "update Sys_Proc_Svr set iThreads = 1, iPollEvery = 5 where sProcSvr = '" + machine + "'");
        db->inOwnTransaction([&] { addTemplate(*db, lane + 1, kindOf(lane), destination); });
    }

    void runLane(int lane, int runs, LaneResult &result)
    {
        const QString machine = machineOf(lane);
        const int m = lane + 1;
        const QStringList tables = tablesOf(kindOf(lane));
        auto repo = connect(database);
        std::mt19937 random(20261214u + unsigned(lane));
        std::unique_ptr<QProcess> server;
        const auto startServer = [&] {
            server = std::make_unique<QProcess>();
            vxtest::startProgram(*server, VX_VERANTIXSVC, {"E2E"}, root.path(), machine);
        };
        const auto wait = [](const std::function<bool()> &done, int seconds) {
            return vxtest::waitUntil(done, seconds, 20);
        };
        const auto number = [&](const QString &sql) { return scalar(*repo, sql).toLongLong(); };
        startServer();
        for (int run = 0; run < runs; ++run) {
            const qint64 job = 1000 * qint64(m) + run;
            const QString where = QString(" where iJobCode = %1").arg(job);
            const auto fail = [&](const QString &what) {
                result.failures << QString("%1 job %2: %3").arg(machine).arg(job).arg(what);
            };
            const Interruption how = Interruption((run + lane) % 3);
            const QString howName = InterruptionNames[int(how)];
            // Past this many rows committed, plus up to 40 ms: the remaining commits alone, each
            // slowed by 10 ms, leave the job still running when the kill or stop comes.
            const int killAfter = std::uniform_int_distribution<int>(1, Rows - 5 * CommitEvery)(random);
            const int extraMs = std::uniform_int_distribution<int>(0, 39)(random);
            {
                auto w = openWarehouse(lane);
                for (const QString &t : tables)
                    exec(*w, "delete from " + t);
                if (onPostgres(lane))
                    exec(*w, "delete from STMT_ROWS");
            }
            repo->inOwnTransaction([&] { submit(*repo, job, m, machine); });
            if (!wait([&] { return number("select max(iResumeSrcCnt) from Sys_Resume_Jobs" + where) > killAfter; },
                      600)) {
                fail("never reached row " + QString::number(killAfter));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(extraMs));
            if (how == Interruption::Kill) {
                ::kill(pid_t(server->processId()), SIGKILL);
                server->waitForFinished(60000);
            } else if (how == Interruption::Stop) {
                // The service suspends its job at the job's next commit point and waits for it.
                if (const auto stopped = vxtest::stopsOnSigterm(*server, 300000); !stopped)
                    fail(QString("the service did not stop: ") + stopped.message());
            } else {
                // The server carries the request out at its next poll (5 s at most): until then
                // each of the job's commits takes 2 s, so that the job is still running then.
                exec(*repo, QString("insert into ONCE_PACE (iJobCode, fSeconds) values (%1, 2)").arg(job));
                repo->inOwnTransaction([&] {
                    RequestJobSuspension(*repo, job, "E2E", {QDate::currentDate(), QTime::currentTime()});
                });
                // The engine thread logs "Suspended" as it ends.
                const bool suspended = wait([&] {
                    return number("select count(*) from Sys_Imp_Log" + where + " and sActivity = 'Suspended'") > 0
                        || number("select count(*) from Sys_Jobs_Jnl" + where) > 0;
                }, 300);
                exec(*repo, QString("delete from ONCE_PACE where iJobCode = %1").arg(job));
                if (!suspended) {
                    fail("the suspend request was not carried out");
                    break;
                }
            }
            if (number("select count(*) from Sys_Jobs_Jnl" + where) != 0) {
                fail("completed before the " + howName);
                break;
            }
            result.interruptions[int(how)] += 1;
            const qint64 repositoryAt = number("select max(iResumeSrcCnt) from Sys_Resume_Jobs" + where);
            {
                auto w = openWarehouse(lane);
                const qint64 warehouseAt =
                    scalar(*w, "select max(iResumeSrcCnt) from Sys_Commit_Point" + where).toLongLong();
                if (warehouseAt > repositoryAt)
                    result.killedBetweenCommits += 1;
            }

            if (how == Interruption::Kill) {
                // Restarted, the server marks the job it lost "Error" and locked; unlocked, it
                // resumes it.
                startServer();
                if (!wait([&] { return number("select count(*) from Sys_Jobs_Que" + where
                                              + " and sStatus = 'Error' and iLocked = 1") == 1; }, 300)) {
                    fail("not put aside after the restart");
                    break;
                }
                exec(*repo, "update Sys_Jobs_Que set iLocked = 0" + where);
            } else if (how == Interruption::Stop) {
                // Started again, the service takes up the job it suspended when it stopped.
                startServer();
            } else {
                if (number("select count(*) from Sys_Jobs_Que" + where
                           + " and sStatus = 'Suspended' and iLocked = 1") != 1) {
                    fail("not suspended and locked: " + scalar(*repo, "select sStatus from Sys_Jobs_Que" + where)
                                                            .toString());
                    break;
                }
                exec(*repo, "update Sys_Jobs_Que set iLocked = 0" + where);
            }
            // A failed resume (a row written twice into the keyed table, say) leaves its message
            // in Sys_Log; the interruption left only its own.
            const qint64 messagesBefore = number("select count(*) from Sys_Log" + where);
            if (!wait([&] {
                    return number("select count(*) from Sys_Jobs_Jnl" + where) == 1
                        || number("select count(*) from Sys_Log" + where) > messagesBefore;
                }, 600)
                || number("select count(*) from Sys_Jobs_Jnl" + where + " and sStatus = 'Completed'") != 1) {
                fail("did not complete after the " + howName + ": "
                     + scalar(*repo, "select sStatus from Sys_Jobs_Que" + where).toString() + " "
                     + scalar(*repo, "select max(sMsg) from Sys_Log" + where).toString());
                break;
            }
            auto w = openWarehouse(lane);
            for (const QString &t : tables) {
                const qint64 expected = Rows - SourceRejected - (t == "DSTN" ? DestRejected : 0);
                for (const QString &sql : {"select count(*) from " + t, "select count(distinct ID) from " + t})
                    if (const qint64 n = scalar(*w, sql).toLongLong(); n != expected)
                        fail(howName + ", " + sql + ": " + QString::number(n));
                if (scalar(*w, "select max(ID) from " + t).toLongLong() != Rows)
                    fail(howName + ", rows missing at the end of " + t);
            }
            if (onPostgres(lane)) {
                const qint64 copied =
                    scalar(*w, "select coalesce(sum(N), 0) from STMT_ROWS where upper(ltrim(Q)) like 'COPY%'")
                        .toLongLong();
                // With two tables in one configuration each COPY holds one row (the other
                // table's row ends it), and after three such the server goes on with inserts:
                // the rows are the same, only the way differs. The share is printed.
                if (copied == 0)
                    fail("nothing written through COPY");
                // Alone in its configuration, the table takes whole batches through one COPY.
                const qint64 perCopy =
                    scalar(*w, "select max(N) from STMT_ROWS where upper(ltrim(Q)) like 'COPY%'").toLongLong();
                if (!kindOf(lane).keyed && perCopy < CommitEvery / 2)
                    fail(QString("a COPY stored %1 rows at most").arg(perCopy));
                result.copiedRows += copied;
                result.rowsPerCopy = std::max(result.rowsPerCopy, perCopy);
            }
            const QString journal =
                scalar(*repo, "select concat_ws(' ', iSrcAccCnt, iSrcRejCnt, iDestAccCnt, iDestRejCnt) "
                              "from Sys_Jobs_Jnl" + where).toString();
            const QString expected = QString("%1 %2 %3 %4")
                                         .arg(Rows - SourceRejected)
                                         .arg(SourceRejected)
                                         .arg(qint64(Rows - SourceRejected) * tables.size() - DestRejected)
                                         .arg(DestRejected);
            if (journal != expected)
                fail(howName + ": the journal counts " + journal + ", not " + expected);
            // One row in the rejection log per refusal the journal counts: by the source rule
            // (iFrom 0) and by the keyless table's rule (iFrom 1).
            const QString logged =
                scalar(*repo, "select concat_ws(' ', sum(1 - iFrom), count(distinct case iFrom when 0 then skey1 end), "
                              "sum(iFrom), count(distinct case iFrom when 1 then skey1 end)) from Sys_Rejected"
                                  + where)
                    .toString();
            const QString expectedLog = QString("%1 %1 %2 %2").arg(SourceRejected).arg(DestRejected);
            if (logged != expectedLog)
                fail(howName + ": the rejection log holds " + logged + ", not " + expectedLog);
            // The server clears the commit point and its rejection rows after it has marked the
            // job complete.
            if (!wait([&] {
                    return scalar(*w, "select (select count(*) from Sys_Commit_Point" + where
                                          + ") + (select count(*) from Sys_Commit_Rejected" + where + ")")
                               .toLongLong()
                        == 0;
                }, 60))
                fail("commit point left in the warehouse");
        }
        server->terminate();
        server->waitForFinished(60000);
    }

    vxtest::PgServer pg;
    QString database, server, logDir;
    vxtest::TempDir root;
    std::unique_ptr<DbConnection> db;
    QStringList postgresWarehouses;
};

TEST_F(ExactlyOnce, InterruptedAtRandomMomentsAndResumedEveryRowIsWrittenOnce)
{
    const int runs = envInt("VX_E2E_ONCE_RUNS", 25);
    const int lanes = std::min(envInt("VX_E2E_ONCE_LANES", 5), runs);
    std::vector<LaneResult> results(lanes);
    for (int lane = 0; lane < lanes; ++lane)
        prepareLane(lane);
    {
        std::vector<std::thread> threads;
        for (int lane = 0; lane < lanes; ++lane) {
            const int share = runs / lanes + (lane < runs % lanes ? 1 : 0);
            threads.emplace_back([&, lane, share] {
                try {
                    runLane(lane, share, results[lane]);
                } catch (const std::exception &e) {
                    results[lane].failures << machineOf(lane) + ": " + QString::fromUtf8(e.what());
                }
            });
        }
        for (auto &t : threads)
            t.join();
    }
    int between = 0;
    int interruptions[3] = {0, 0, 0};
    qint64 rowsPerCopy = 0, copiedRows = 0;
    for (const LaneResult &r : results) {
        rowsPerCopy = std::max(rowsPerCopy, r.rowsPerCopy);
        copiedRows += r.copiedRows;
        between += r.killedBetweenCommits;
        for (int k = 0; k < 3; ++k)
            interruptions[k] += r.interruptions[k];
        for (const QString &f : r.failures)
            ADD_FAILURE() << f.toStdString();
    }
    std::cout << "interruptions carried out: " << interruptions[0] << " kills, " << interruptions[1] << " stops, "
              << interruptions[2] << " suspends\n";
    std::cout << "keyless rows of the PostgreSQL warehouses written through COPY: " << copiedRows
              << "; the most one COPY stored: " << rowsPerCopy << "\n";
    // How many interruptions fell where the warehouse was ahead of the repository (for the
    // record; a stop or a suspend waits for the commit point, so only kills do).
    RecordProperty("KilledBetweenCommits", between);
    std::cout << "interruptions between the warehouse's commit and the repository's: " << between << " of " << runs << "\n";
    int fromDestination = 0;
    for (QDirIterator it(logDir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            fromDestination += QString::fromUtf8(f.readAll()).count("Resume point taken from the destination");
    }
    std::cout << "resumes that took the warehouse's commit point: " << fromDestination << "\n";
    EXPECT_EQ(fromDestination, between);
}

} // namespace
