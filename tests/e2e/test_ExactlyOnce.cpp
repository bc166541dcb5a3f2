// A job whose destination is not the repository, interrupted at random moments and resumed,
// writes every source row exactly once and logs every rejection and every database error once:
// the processing server keeps each batch's commit point, with the batch's rejection and
// database-error rows, in the destination too, in the batch's own transaction, and a resume
// takes it where it is further on than the repository's; rows that ended a job at a log's cap
// are in the log after the stop and are not written again by the resumed run.
//
// PostgreSQL repository; the job reads 20,000 rows, from the repository or from a delimited file
// (parsed ahead of the records in work), refuses every 97th by a source rule and every 89th of
// the rest for its keyless table by a destination rule, and writes the others into a keyed and a
// keyless table, or into the keyless one alone, committing every 200 rows. In some lanes the
// keyed table already holds every 31st row, whose inserts then fail with a database error that
// is logged, not fatal. Each run interrupts its job once, in turn: the server killed (SIGKILL)
// while a lock in the repository holds the repository's half of a commit, so that the kill falls
// between the warehouse's commit and the repository's (the window a second copy of a batch, or
// a lost batch of log rows, came from), then unlocked as the client does after the restart; the
// service stopped (SIGTERM), which suspends the job at its next commit point, and started again,
// which takes the job up on its own; a suspend request written as the client's job window and
// the job manager write it, carried out by the server at its next poll, then the job unlocked as
// the client's Resume does; or the job ended by the cap of its error set (the rejection cap, or
// in the lanes with database errors the database-error cap), then the cap raised and the job
// unlocked. Each lane's first job runs uninterrupted, and every later job's logs must equal its;
// every lane carries out each kind of interruption. The lanes (one processing server, one
// repository and one warehouse each) are cases of their own, which ctest runs side by side; they
// differ by source, warehouse (an SQLite file, or a PostgreSQL database, where the Insert method
// takes the server's COPY path), tables (a keyless table alone gets whole batches through one
// COPY) and database errors. The moments and caps come from a fixed seed.
//
// Every wait below waits for the programs' work, not for a time: the deadlines only keep a
// broken run finite.
#include "QueryRows.h"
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
#include <QSet>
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

constexpr int Rows = 20000;
constexpr int CommitEvery = 200;
// The source rule refuses every record whose ID is a multiple of the first; the destination rule
// of the keyless table every other one whose ID is a multiple of the second.
constexpr int SourceRuleEvery = 97, DestRuleEvery = 89;
constexpr int SourceRejected = Rows / SourceRuleEvery;
constexpr int DestRejected = Rows / DestRuleEvery - Rows / (SourceRuleEvery * DestRuleEvery);
// Rows the keyed table holds before the job in lanes with database errors: every record whose ID
// is a multiple of this one and that the source rule lets through fails to be inserted.
constexpr int DBErrorEvery = 31;
constexpr int DBErrors = Rows / DBErrorEvery - Rows / (SourceRuleEvery * DBErrorEvery);
// The error sets' cap where a job is not to stop at it.
constexpr int NoCap = 1000000;

enum class Source { Query, File };
// The lanes.
struct LaneKind {
    const char *name;
    Source source;
    bool postgres;  // the warehouse: PostgreSQL, else SQLite
    bool keyed;     // the keyed table DSTK beside the keyless DSTN
    bool dbErrors;  // DSTK holds every DBErrorEvery-th row already
};
const LaneKind LaneKinds[] = {
    {"QueryToSqlite", Source::Query, false, true, false},
    {"FileToSqliteWithDatabaseErrors", Source::File, false, true, true},
    {"FileToPostgresKeylessAlone", Source::File, true, false, false},
    {"QueryToPostgresKeylessAlone", Source::Query, true, false, false},
    {"QueryToPostgresWithDatabaseErrors", Source::Query, true, true, true},
};

enum class Interruption { None, Kill, Stop, Suspend, Cap };
const char *const InterruptionNames[] = {"uninterrupted run", "kill", "stop", "suspend", "cap"};
// A lane's runs after its first, uninterrupted one, in turn.
const Interruption Interruptions[] = {Interruption::Kill, Interruption::Stop, Interruption::Suspend,
                                      Interruption::Cap};

int envInt(const char *name, int fallback)
{
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

std::string LaneName(const testing::TestParamInfo<int> &info)
{
    return LaneKinds[info.param].name;
}

class ExactlyOnce : public ::testing::TestWithParam<int> {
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
            // One installation for every run, as the installer leaves it.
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
        exec(*db, "create table SRC (ID bigint, NAME varchar(20))");
        exec(*db, QString("insert into SRC (ID, NAME) select g, 'N' || g from generate_series(1, %1) g").arg(Rows));
        // The same rows as a delimited file.
        QByteArray csv = "ID,NAME\n";
        for (int i = 1; i <= Rows; ++i)
            csv += QByteArray::number(i) + ",N" + QByteArray::number(i) + "\n";
        vxtest::writeFile(root.path() + "/csv/rows.csv", csv);
        insert(*db, "Sys_Dir", {{"iDirCode", 5}, {"sDirName", "CSV"}, {"sPath", root.path() + "/csv"},
                                {"sClientPath", root.path() + "/csv"}, {"sProcSvr", machineOf(GetParam())}});
        // A job's commits take 10 ms more, or as long as ONCE_PACE says for it; while ONCE_HOLD
        // names the job, its commits wait for the advisory lock of its code, which the test holds.
        exec(*db, "create table ONCE_PACE (iJobCode bigint primary key, fSeconds float)");
        exec(*db, "create table ONCE_HOLD (iJobCode bigint primary key)");
        exec(*db, "create function slow_resume() returns trigger language plpgsql as "
                  "$$ begin if exists (select 1 from ONCE_HOLD h where h.iJobCode = new.iJobCode) then "
                  "perform pg_advisory_xact_lock(new.iJobCode::bigint); end if; "
                  "perform pg_sleep(coalesce((select fSeconds from ONCE_PACE p "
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
        vxtest::InsertRow(c, table, values);
    }

    // Template m copies the lane's source into the lane's tables; warehouse is the destination's
    // connection string. The rules refuse records as said above; the keyless table logs its
    // refusals.
    void addTemplate(DbConnection &c, int m, const LaneKind &kind, const QString &warehouse)
    {
        // Each lane's cap is its own.
        insert(c, "Sys_ErrorsSet", {{"iErrorSetCode", m}, {"sErrorSet", "E2E " + QString::number(m)},
                                    {"iMaxErrors", NoCap}});
        insert(c, "IMP_MAIN", {{"iMainCode", m}, {"iVerNum", 1}, {"sName", "Once " + QString::number(m)},
                               {"sCreatedBy", "TEST"}, {"iErrorSetCode", m}, {"sWhatIf", "No"},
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
                               {"sDBConnStr", warehouse}, {"sStopDBErr", kind.dbErrors ? "No" : "Yes"},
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
                                       {"sLog", keyless ? "Yes" : "No"}, {"sPrmyKey", keyless ? "" : "ID"}});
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
        int interruptions[std::size(InterruptionNames)] = {};  // carried out, by kind
        qint64 copiedRows = 0;             // keyless rows written through COPY
        qint64 rowsPerCopy = 0;            // the most rows one COPY stored
        QStringList failures;
    };
    static QString machineOf(int lane) { return QString("ONCE%1").arg(lane + 1); }
    static const LaneKind &kindOf(int lane) { return LaneKinds[lane]; }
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

    // The job's rows of both logs, without the job code, each list sorted.
    static QStringList logRows(DbConnection &repo, qint64 job)
    {
        const QString where = QString(" where iJobCode = %1").arg(job);
        QStringList rows = vxtest::QueryRows(repo, "select 'R', iJobRunSeq, iRuleCode, iFrom, sParam1, sParam2, sParam3, "
                                                "skey1, skey2, skey3 from Sys_Rejected" + where);
        // The error's text depends on the statement that met it (COPY or INSERT): its presence counts.
        rows << vxtest::QueryRows(repo, "select 'D', iJobRunSeq, sTableName, sAction, sKey1_Name, sKey1_Val, "
                                     "case when sError <> '' then 'error' end from Sys_DB_Rejected" + where);
        rows.sort();
        return rows;
    }

    void runLane(int lane, int runs, LaneResult &result)
    {
        const QString machine = machineOf(lane);
        const int m = lane + 1;
        const LaneKind &kind = kindOf(lane);
        const QStringList tables = tablesOf(kind);
        auto repo = connect(database);
        // Holds the advisory locks that keep a job's repository commit waiting.
        auto holder = connect(database);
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
        const auto setCap = [&](int cap) {
            exec(*repo, QString("update Sys_ErrorsSet set iMaxErrors = %1 where iErrorSetCode = %2").arg(cap).arg(m));
        };
        QStringList uninterruptedLogs;
        startServer();
        for (int run = 0; run < runs; ++run) {
            const qint64 job = 1000 * qint64(m) + run;
            const QString where = QString(" where iJobCode = %1").arg(job);
            const auto fail = [&](const QString &what) {
                result.failures << QString("%1 job %2: %3").arg(machine).arg(job).arg(what);
            };
            const Interruption how = run == 0 ? Interruption::None : Interruptions[(run - 1) % std::size(Interruptions)];
            const QString howName = InterruptionNames[int(how)];
            // Past this many rows committed, plus up to 40 ms: the remaining commits alone, each
            // slowed by 10 ms, leave the job still running when the kill or stop comes.
            const int killAfter = std::uniform_int_distribution<int>(1, Rows - 25 * CommitEvery)(random);
            const int extraMs = std::uniform_int_distribution<int>(0, 39)(random);
            // Counted rows of the log whose cap comes first, at most about 430 rejection rows (or
            // 640 database errors, which come faster) in a whole run: the cap falls inside it.
            const int cap = std::uniform_int_distribution<int>(60, 360)(random);
            {
                auto w = openWarehouse(lane);
                for (const QString &t : tables)
                    exec(*w, "delete from " + t);
                if (onPostgres(lane))
                    exec(*w, "delete from STMT_ROWS");
                if (kind.dbErrors)
                    exec(*w, QString("with recursive n(i) as (select %1 union all select i + %1 from n where i + %1 <= %2) "
                                     "insert into DSTK (ID, NAME) select i, 'there' from n where i % %3 <> 0")
                                 .arg(DBErrorEvery)
                                 .arg(Rows)
                                 .arg(SourceRuleEvery));
            }
            if (how == Interruption::Cap)
                setCap(cap);
            repo->inOwnTransaction([&] { submit(*repo, job, m, machine); });
            const bool interrupted = how != Interruption::None && how != Interruption::Cap;
            if (interrupted
                && !wait([&] { return number("select max(iResumeSrcCnt) from Sys_Resume_Jobs" + where) > killAfter; },
                         600)) {
                fail("never reached row " + QString::number(killAfter));
                break;
            }
            if (interrupted)
                std::this_thread::sleep_for(std::chrono::milliseconds(extraMs));
            if (how == Interruption::Kill) {
                // The next repository commit of the job waits for the lock the test holds: the
                // warehouse has committed its half. The server is killed there.
                exec(*holder, QString("select pg_advisory_lock(%1)").arg(job));
                exec(*repo, QString("insert into ONCE_HOLD (iJobCode) values (%1)").arg(job));
                const bool held = wait([&] {
                    return number(QString("select count(*) from pg_locks where locktype = 'advisory' and not granted "
                                          "and classid = 0 and objid = %1").arg(job)) > 0;
                }, 300);
                ::kill(pid_t(server->processId()), SIGKILL);
                server->waitForFinished(60000);
                exec(*repo, QString("delete from ONCE_HOLD where iJobCode = %1").arg(job));
                exec(*holder, QString("select pg_advisory_unlock(%1)").arg(job));
                if (!held) {
                    fail("no repository commit waited for the lock");
                    break;
                }
            } else if (how == Interruption::Stop) {
                // The service suspends its job at the job's next commit point and waits for it.
                if (const auto stopped = vxtest::stopsOnSigterm(*server, 300000); !stopped)
                    fail(QString("the service did not stop: ") + stopped.message());
            } else if (how == Interruption::Suspend) {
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
            } else if (how == Interruption::Cap) {
                // The job ends at the cap, "Error" and locked, with the rows that reached it in the log.
                if (!wait([&] {
                        return number("select count(*) from Sys_Jobs_Que" + where
                                      + " and sStatus = 'Error' and iLocked = 1") == 1
                            || number("select count(*) from Sys_Jobs_Jnl" + where) > 0;
                    }, 600)) {
                    fail("did not end at the cap of " + QString::number(cap));
                    break;
                }
                const QString capLog = kind.dbErrors ? "Sys_DB_Rejected" : "Sys_Rejected";
                const QString message = kind.dbErrors ? "Maximum number of database errors has been reached"
                                                      : "Maximum number of business validation rules has been reached";
                if (number("select count(*) from Sys_Log" + where + " and sMsg like '%" + message + "%'") != 1)
                    fail("ended without \"" + message + "\": "
                         + scalar(*repo, "select max(sMsg) from Sys_Log" + where).toString());
                if (const qint64 n = number("select count(*) from " + capLog + where); n != cap)
                    fail(QString("%1 holds %2 rows at the cap of %3").arg(capLog).arg(n).arg(cap));
            }
            if (how != Interruption::None) {
                if (number("select count(*) from Sys_Jobs_Jnl" + where) != 0) {
                    fail("completed before the " + howName);
                    break;
                }
                result.interruptions[int(how)] += 1;
            }
            if (how == Interruption::Kill) {
                const qint64 repositoryAt = number("select max(iResumeSrcCnt) from Sys_Resume_Jobs" + where);
                auto w = openWarehouse(lane);
                const qint64 warehouseAt =
                    scalar(*w, "select max(iResumeSrcCnt) from Sys_Commit_Point" + where).toLongLong();
                if (warehouseAt > repositoryAt)
                    result.killedBetweenCommits += 1;
                else
                    fail(QString("the kill did not fall between the two commits: the warehouse at %1, the "
                                 "repository at %2").arg(warehouseAt).arg(repositoryAt));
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
            } else if (how == Interruption::Suspend) {
                if (number("select count(*) from Sys_Jobs_Que" + where
                           + " and sStatus = 'Suspended' and iLocked = 1") != 1) {
                    fail("not suspended and locked: " + scalar(*repo, "select sStatus from Sys_Jobs_Que" + where)
                                                            .toString());
                    break;
                }
                exec(*repo, "update Sys_Jobs_Que set iLocked = 0" + where);
            } else if (how == Interruption::Cap) {
                // The user raises the cap and resumes the job.
                setCap(NoCap);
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
                if (!kind.keyed && perCopy < CommitEvery / 2)
                    fail(QString("a COPY stored %1 rows at most").arg(perCopy));
                result.copiedRows += copied;
                result.rowsPerCopy = std::max(result.rowsPerCopy, perCopy);
            }
            const int dbErrors = kind.dbErrors ? DBErrors : 0;
            const QString journal =
                scalar(*repo, "select concat_ws(' ', iSrcAccCnt, iSrcRejCnt, iDestAccCnt, iDestRejCnt) "
                              "from Sys_Jobs_Jnl" + where).toString();
            const QString expected = QString("%1 %2 %3 %4")
                                         .arg(Rows - SourceRejected)
                                         .arg(SourceRejected)
                                         .arg(qint64(Rows - SourceRejected) * tables.size() - DestRejected - dbErrors)
                                         .arg(DestRejected + dbErrors);
            if (journal != expected)
                fail(howName + ": the journal counts " + journal + ", not " + expected);
            // One row in the rejection log per refusal the journal counts: by the source rule
            // (iFrom 0) and by the keyless table's rule (iFrom 1); one in the database-error log
            // per row the keyed table refused.
            const QString logged =
                scalar(*repo, "select concat_ws(' ', sum(1 - iFrom), count(distinct case iFrom when 0 then skey1 end), "
                              "sum(iFrom), count(distinct case iFrom when 1 then skey1 end)) from Sys_Rejected"
                                  + where)
                    .toString();
            const QString expectedLog = QString("%1 %1 %2 %2").arg(SourceRejected).arg(DestRejected);
            if (logged != expectedLog)
                fail(howName + ": the rejection log holds " + logged + ", not " + expectedLog);
            const QString dbLogged =
                scalar(*repo, "select concat_ws(' ', count(*), count(distinct sKey1_Val)) from Sys_DB_Rejected" + where)
                    .toString();
            if (dbLogged != QString("%1 %1").arg(dbErrors))
                fail(howName + ": the database-error log holds " + dbLogged + ", not " + QString::number(dbErrors));
            // Row for row, both logs are the uninterrupted run's.
            const QStringList logs = logRows(*repo, job);
            if (how == Interruption::None)
                uninterruptedLogs = logs;
            else if (logs != uninterruptedLogs)
                fail(QString("%1: the logs hold %2 rows, the uninterrupted run's %3, %4 of them alike")
                         .arg(howName)
                         .arg(logs.size())
                         .arg(uninterruptedLogs.size())
                         .arg(QSet<QString>(logs.begin(), logs.end())
                                  .intersect(QSet<QString>(uninterruptedLogs.begin(), uninterruptedLogs.end()))
                                  .size()));
            // The server clears the commit point and its log rows after it has marked the job
            // complete.
            const auto keptRows = [&] {
                qint64 n = 0;
                for (const char *table : {"Sys_Commit_Point", "Sys_Commit_Rejected", "Sys_Commit_DB_Rejected"}) {
                    try {
                        n += scalar(*w, QString("select count(*) from ") + table + where).toLongLong();
                    } catch (const std::exception &e) {
                        fail(QString::fromUtf8(e.what()));
                        return qint64(0);
                    }
                }
                return n;
            };
            if (!wait([&] { return keptRows() == 0; }, 60))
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

TEST_P(ExactlyOnce, InterruptedAtRandomMomentsAndResumedEveryRowIsWrittenOnce)
{
    const int lane = GetParam();
    // The uninterrupted run, then each kind of interruption at least once.
    const int runs = std::max(envInt("VX_E2E_ONCE_RUNS", 0), 1 + int(std::size(Interruptions)));
    prepareLane(lane);
    LaneResult r;
    runLane(lane, runs, r);
    for (const QString &f : r.failures)
        ADD_FAILURE() << f.toStdString();
    for (const Interruption how : Interruptions)
        EXPECT_GT(r.interruptions[int(how)], 0) << "no " << InterruptionNames[int(how)] << " carried out";
    std::cout << "interruptions carried out: " << r.interruptions[int(Interruption::Kill)] << " kills, "
              << r.interruptions[int(Interruption::Stop)] << " stops, " << r.interruptions[int(Interruption::Suspend)]
              << " suspends, " << r.interruptions[int(Interruption::Cap)] << " caps\n";
    if (onPostgres(lane))
        std::cout << "keyless rows of the PostgreSQL warehouse written through COPY: " << r.copiedRows
                  << "; the most one COPY stored: " << r.rowsPerCopy << "\n";
    // Every kill falls where the warehouse is ahead of the repository (what the lane is for); a
    // stop, a suspend or a cap waits for the commit point or rolls the batch back.
    RecordProperty("KilledBetweenCommits", r.killedBetweenCommits);
    std::cout << "interruptions between the warehouse's commit and the repository's: " << r.killedBetweenCommits
              << " of " << runs << "\n";
    EXPECT_GT(r.killedBetweenCommits, 0) << "no interruption between the two commits";
    int fromDestination = 0;
    for (QDirIterator it(logDir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            fromDestination += QString::fromUtf8(f.readAll()).count("Resume point taken from the destination");
    }
    std::cout << "resumes that took the warehouse's commit point: " << fromDestination << "\n";
    EXPECT_EQ(fromDestination, r.killedBetweenCommits);
}

INSTANTIATE_TEST_SUITE_P(Lanes, ExactlyOnce, ::testing::Range(0, int(std::size(LaneKinds))), LaneName);

} // namespace
