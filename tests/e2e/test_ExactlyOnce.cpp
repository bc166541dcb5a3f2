// A job whose destination is not the repository, killed (SIGKILL) at random moments and resumed,
// writes every source row exactly once: the processing server keeps each batch's commit point
// in the destination too, in the batch's own transaction, and a resume takes it where it is
// further on than the repository's.
//
// PostgreSQL repository, SQLite warehouses; the job reads 100,000 rows from the repository and
// writes each into a keyed and a keyless table, committing every 1,000 rows. The repository's
// half of each commit is made slower by a trigger, so that many kills fall between the
// warehouse's commit and the repository's: the window a second copy of a batch came from.
// Several lanes (one processing server and one warehouse each) run their share of the runs side
// by side, so that the whole stays within a few minutes; the kill points come from a fixed seed.
//
// Every wait below waits for the programs' work, not for a time: the deadlines only keep a
// broken run finite.
#include "TestServers.h"
#include "TestSupport.h"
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
        exec(*db, "create function slow_resume() returns trigger language plpgsql as "
                  "$$ begin perform pg_sleep(0.01); return new; end $$");
        exec(*db, "create trigger slow_resume before update on Sys_Resume_Jobs for each row "
                  "execute function slow_resume()");
    }
    void TearDown() override
    {
        db.reset();
        try {
            connect(pg.database)->exec("drop database if exists " + database + " with (force)");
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

    // Template m copies SRC into the warehouse's tables DSTK (keyed) and DSTN (no key).
    void addTemplate(DbConnection &c, int m, const QString &warehouse)
    {
        const QString source = QString("Provider=QPSQL;Password=%1;User ID=%2;Data Source=%3;Initial Catalog=%4")
                                   .arg(pg.password, pg.user, server, database);
        insert(c, "IMP_MAIN", {{"iMainCode", m}, {"iVerNum", 1}, {"sName", "Once " + QString::number(m)},
                               {"sCreatedBy", "TEST"}, {"iErrorSetCode", 1}, {"sWhatIf", "No"},
                               {"sRulesTrgOn", "1"}, {"sStatus", "Ready"}});
        insert(c, "IMP_SRC", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", source}});
        insert(c, "IMP_DEST", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "OLE DB"},
                               {"sDBConnStr", "Provider=QSQLITE;Data Source=" + warehouse}, {"sStopDBErr", "Yes"},
                               {"sTransControl", "Yes"}, {"iCommitEvery", CommitEvery}});
        insert(c, "IMP_CFG", {{"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1}, {"iCfgSeq", 10},
                              {"sSrcSqlQry", "select ID, NAME from SRC order by ID"}, {"sSrcKey1", "ID"}});
        const QStringList names{"ID", "NAME"}, types{"INTEGER", "STRING"};
        for (int f = 0; f < 2; ++f)
            insert(c, "IMP_SRC_FLD", {{"iFldCode", m * 100 + f}, {"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1},
                                      {"sFldName", names[f]}, {"sFldType", types[f]}, {"iFldPosInFile", f + 1},
                                      {"iVertual", 0}});
        const QStringList tables{"DSTK", "DSTN"};
        for (int t = 0; t < 2; ++t) {
            const int tbl = m * 10 + t;
            insert(c, "IMP_DEST_TBL", {{"iTblCode", tbl}, {"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1},
                                       {"iTblSeq", t + 1}, {"sTblName", tables[t]}, {"sMethod", "Insert"},
                                       {"sLog", "No"}});
            for (int f = 0; f < 2; ++f)
                insert(c, "IMP_DEST_FLD", {{"iFldCode", tbl * 10 + f}, {"iTblCode", tbl}, {"iCfgCode", m},
                                           {"iMainCode", m}, {"iVerNum", 1}, {"sFldName", names[f]},
                                           {"sFldType", types[f]}, {"sFldMap", names[f]}, {"iFldPosInFile", f + 1}});
        }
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

    // One lane: a processing server of its own and a warehouse, `runs` jobs each killed once at a
    // random moment and resumed by the restarted server. Failures are collected as texts.
    struct LaneResult {
        int killedBetweenCommits = 0;
        QStringList failures;
    };
    static QString machineOf(int lane) { return QString("ONCE%1").arg(lane + 1); }
    QString warehouseOf(int lane) const { return root.path() + QString("/warehouse%1.db").arg(lane + 1); }

    // The lane's machine registered as the installer registers it, its warehouse and template.
    void prepareLane(int lane)
    {
        const QString machine = machineOf(lane);
        {
            auto w = DbConnection::openSqliteFile(warehouseOf(lane));
            exec(*w, "create table DSTK (ID bigint primary key, NAME varchar(20))");
            exec(*w, "create table DSTN (ID bigint, NAME varchar(20))");
        }
        setup::TRegistration(*db, machine).RegisterProcessingServer(true);
        exec(*db, "update Sys_Proc_Svr set iThreads = 1, iPollEvery = 5 where sProcSvr = '" + machine + "'");
        db->inOwnTransaction([&] { addTemplate(*db, lane + 1, warehouseOf(lane)); });
    }

    LaneResult runLane(int lane, int runs)
    {
        LaneResult result;
        const QString machine = machineOf(lane);
        const QString warehouse = warehouseOf(lane);
        const int m = lane + 1;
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
            // Past this many rows committed, plus up to 40 ms: the remaining commits alone, each
            // slowed by 10 ms, leave the job still running when the kill comes.
            const int killAfter = std::uniform_int_distribution<int>(1, Rows - 5 * CommitEvery)(random);
            const int extraMs = std::uniform_int_distribution<int>(0, 39)(random);
            {
                auto w = DbConnection::openSqliteFile(warehouse);
                exec(*w, "delete from DSTK");
                exec(*w, "delete from DSTN");
            }
            repo->inOwnTransaction([&] { submit(*repo, job, m, machine); });
            if (!wait([&] { return number("select max(iResumeSrcCnt) from Sys_Resume_Jobs" + where) > killAfter; },
                      600)) {
                fail("never reached row " + QString::number(killAfter));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(extraMs));
            ::kill(pid_t(server->processId()), SIGKILL);
            server->waitForFinished(60000);
            const qint64 repositoryAt = number("select max(iResumeSrcCnt) from Sys_Resume_Jobs" + where);
            {
                auto w = DbConnection::openSqliteFile(warehouse);
                const qint64 warehouseAt = scalar(*w, "select count(*) from DSTN").toLongLong() + 1;
                if (warehouseAt > repositoryAt)
                    result.killedBetweenCommits += 1;
            }
            if (number("select count(*) from Sys_Jobs_Jnl" + where) != 0)
                fail("completed before the kill");

            // Restarted, the server marks the job it lost "Error" and locked; unlocked, it
            // resumes it.
            startServer();
            if (!wait([&] { return number("select count(*) from Sys_Jobs_Que" + where
                                          + " and sStatus = 'Error' and iLocked = 1") == 1; }, 300)) {
                fail("not put aside after the restart");
                break;
            }
            exec(*repo, "update Sys_Jobs_Que set iLocked = 0" + where);
            // A failed resume (a row written twice into the keyed table, say) leaves its message
            // in Sys_Log; the kill left none.
            if (!wait([&] {
                    return number("select count(*) from Sys_Jobs_Jnl" + where) == 1
                        || number("select count(*) from Sys_Log" + where) > 0;
                }, 600)
                || number("select count(*) from Sys_Jobs_Jnl" + where + " and sStatus = 'Completed'") != 1) {
                fail("did not complete: " + scalar(*repo, "select sStatus from Sys_Jobs_Que" + where).toString()
                     + " " + scalar(*repo, "select max(sMsg) from Sys_Log" + where).toString());
                break;
            }
            auto w = DbConnection::openSqliteFile(warehouse);
            const QStringList checks{
                "select count(*) from DSTK", "select count(distinct ID) from DSTK", "select count(*) from DSTN",
                "select count(distinct ID) from DSTN"};
            for (const QString &sql : checks)
                if (const qint64 n = scalar(*w, sql).toLongLong(); n != Rows)
                    fail(sql + ": " + QString::number(n));
            if (scalar(*w, "select max(ID) from DSTN").toLongLong() != Rows)
                fail("rows missing at the end");
            // The server clears the commit point after it has marked the job complete.
            if (!wait([&] { return scalar(*w, "select count(*) from Sys_Commit_Point" + where).toLongLong() == 0; },
                      60))
                fail("commit point left in the warehouse");
            const qint64 srcAcc = number("select iSrcAccCnt from Sys_Jobs_Jnl" + where);
            const qint64 destAcc = number("select iDestAccCnt from Sys_Jobs_Jnl" + where);
            if (srcAcc != Rows || destAcc != 2 * Rows)
                fail(QString("journal says %1 read and %2 written").arg(srcAcc).arg(destAcc));
        }
        server->terminate();
        server->waitForFinished(60000);
        return result;
    }

    vxtest::PgServer pg;
    QString database, server, logDir;
    vxtest::TempDir root;
    std::unique_ptr<DbConnection> db;
};

TEST_F(ExactlyOnce, KilledAtRandomMomentsAndResumedEveryRowIsWrittenOnce)
{
    const int runs = envInt("VX_E2E_ONCE_RUNS", 20);
    const int lanes = std::min(envInt("VX_E2E_ONCE_LANES", 4), runs);
    std::vector<LaneResult> results(lanes);
    for (int lane = 0; lane < lanes; ++lane)
        prepareLane(lane);
    {
        std::vector<std::thread> threads;
        for (int lane = 0; lane < lanes; ++lane) {
            const int share = runs / lanes + (lane < runs % lanes ? 1 : 0);
            threads.emplace_back([&, lane, share] { results[lane] = runLane(lane, share); });
        }
        for (auto &t : threads)
            t.join();
    }
    int between = 0;
    for (const LaneResult &r : results) {
        between += r.killedBetweenCommits;
        for (const QString &f : r.failures)
            ADD_FAILURE() << f.toStdString();
    }
    // How many kills fell where the warehouse was ahead of the repository (for the record).
    RecordProperty("KilledBetweenCommits", between);
    std::cout << "kills between the warehouse's commit and the repository's: " << between << " of " << runs << "\n";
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
