// The VerantixSvc program from end to end, configured the way an installation configures it
// (initial configuration file, settings file, connection file) on a private root, against an
// SQLite repository on which this machine is registered as a processing server. The templates
// read a table of the repository and write two destination tables of it in two sequences, with
// the template plug-in before and after.
//
// Every wait below waits for the program's work, not for a time: the deadlines only keep a
// broken run finite, and the long loads get deadlines that a slow, shared machine still meets.
#include "common/ucTextRoutines.h"
#include "QueryRows.h"
#include "ServerInstallation.h"
#include "TestServers.h"
#include "TestSupport.h"
#include "PythonCsv.h"
#include "common/ucDailyLog.h"
#include "common/ucSysConfig.h"
#include "common/vxSqlStatement.h"
#include "server/ucAffinityMap.h"
#include "setup/ucRegistration.h"
#include "setup/ucRepositoryCreator.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <functional>
#include <optional>
#include <tuple>
#include <gtest/gtest.h>

using namespace vx;

namespace {

const QString Machine = QStringLiteral("SVCE2E");

class ServerE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        logDir = root.path() + "/log";
        outDir = root.path() + "/out";
        repoFile = root.path() + "/repo.db";
        QDir().mkpath(logDir);
        QDir().mkpath(outDir);
        vxtest::WriteServerConfiguration(root.path(), "Log_Path=" + logDir.toUtf8() + "\r\n",
                                         {"", repoFile, "", "QSQLITE", "", 6});

        // The program and its plug-in folder, as installed.
        program = vxtest::InstallServerProgram(root.path(), VX_VERANTIXSVC, {VX_PROCESS_PLUGIN});
        pluginDir = root.path() + "/opt/Server/Template_Plug_Ins";

        db = DbConnection::openSqliteFile(repoFile);
        setup::TRepositoryCreator(*db).create();
        exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr, iFmPriority, iToPriority, sStatus, iThreads, sLocked, "
             "iPollEvery) values (1, '" + Machine + "', 1, 10, 'Installed', 2, 'No', 5)");
        exec("insert into Sys_ErrorsSet (iErrorSetCode, sErrorSet, iMaxErrors) values (1, 'E2E', 1000000)");
        exec("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr) values (1, 'OUT', '" + outDir +
             "', '" + outDir + "', '" + Machine + "')");
    }
    void TearDown() override
    {
        for (auto &p : servers) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                p->waitForFinished(60000);
            }
        }
    }

    void exec(const QString &sql) { db->inOwnTransaction([&] { db->exec(sql); }); }
    QVariant scalar(const QString &sql)
    {
        SqlStatement q(*db);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }
    int count(const QString &sql) { return scalar("select count(*) from " + sql).toInt(); }
    QString status(qint64 job)
    {
        return scalar(QString("select sStatus from Sys_Jobs_Que where iJobCode=%1").arg(job)).toString();
    }
    bool waitFor(const std::function<bool()> &done, int seconds = 180) { return vxtest::waitUntil(done, seconds, 50); }
    bool completed(qint64 job) { return count(QString("Sys_Jobs_Jnl where iJobCode=%1 and sStatus='Completed'").arg(job)) == 1; }

    // Template m: SRC_m with `rows` rows; sequence 10 writes DST_m_1 with a rule rejecting every
    // 25th ID, sequence 20 writes DST_m_2 with every row (with the scripts, after-load and before
    // scripts of its own).
    void addTemplate(int m, int rows, int commitEvery, bool plugin, bool scripts = false)
    {
        const QString src = QString("SRC_%1").arg(m);
        const QString conn = "Provider=QSQLITE;Data Source=" + repoFile;
        db->inOwnTransaction([&] {
            db->exec("create table " + src + " (ID integer, NAME varchar(40))");
            SqlStatement q(*db);
            q.setSql("insert into " + src + " (ID, NAME) values (:ID, :NAME)");
            for (int i = 1; i <= rows; ++i) {
                q.setValue(u"ID", i);
                q.setValue(u"NAME", "N" + QString::number(i));
                q.exec();
            }
            insert("IMP_MAIN", {{"iMainCode", m}, {"iVerNum", 1}, {"sName", "E2E " + QString::number(m)},
                                {"sCreatedBy", "TEST"}, {"iErrorSetCode", 1}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"},
                                {"sBeforeExe", plugin ? " vxp_process.DLL " : ""}, {"SBEFOREEXECONFIG", "e2e.cfg"}});
            insert("IMP_SRC", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", conn}});
            insert("IMP_DEST", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", conn},
                                {"sStopDBErr", "Yes"}, {"sTransControl", "Yes"}, {"iCommitEvery", commitEvery},
                                {"iDestDirCode", 1}});
            for (int k = 1; k <= 2; ++k) {
                const int cfg = m * 10 + k;
                const QString dst = QString("DST_%1_%2").arg(m).arg(k);
                db->exec("create table " + dst + " (ID integer primary key, NAME varchar(40))");
                insert("IMP_CFG", {{"iCfgCode", cfg}, {"iMainCode", m}, {"iVerNum", 1}, {"iCfgSeq", k * 10},
                                   {"sSrcSqlQry", "select ID, NAME from " + src + " order by ID"}, {"sSrcKey1", "ID"},
                                   {"sBfrScpts", scripts && k == 2 ? "suffix := \"-s\" END." : ""},
                                   {"sAftLdRecScpts", scripts && k == 2 ? "NAME := \"fixed\" END." : ""}});
                for (int f = 1; f <= 2; ++f) {
                    insert("IMP_SRC_FLD", {{"iFldCode", cfg * 10 + f}, {"iCfgCode", cfg}, {"iMainCode", m},
                                           {"iVerNum", 1}, {"sFldName", f == 1 ? "ID" : "NAME"},
                                           {"sFldType", f == 1 ? "INTEGER" : "STRING"}, {"iFldPosInFile", f},
                                           {"iVertual", 0}});
                    insert("IMP_DEST_FLD", {{"iFldCode", cfg * 10 + f}, {"iTblCode", cfg}, {"iCfgCode", cfg},
                                            {"iMainCode", m}, {"iVerNum", 1}, {"sFldName", f == 1 ? "ID" : "NAME"},
                                            {"sFldType", f == 1 ? "INTEGER" : "STRING"},
                                            {"sFldMap", f == 1 ? "ID" : "NAME"}, {"iFldPosInFile", f}});
                }
                if (k == 1)
                    insert("IMP_RULES", {{"iRuleCode", cfg}, {"iCfgCode", cfg}, {"iFldCode", cfg * 10 + 1},
                                         {"iMainCode", m}, {"iVerNum", 1}, {"iErrorNum", 1},
                                         {"sRulZiv", "ID mod 25 = 0"}});
                insert("IMP_DEST_TBL", {{"iTblCode", cfg}, {"iCfgCode", cfg}, {"iMainCode", m}, {"iVerNum", 1},
                                        {"iTblSeq", 1}, {"sTblName", dst}, {"sMethod", "Insert"}, {"sLog", "Yes"},
                                        {"sPrmyKey", "ID"}});
            }
        });
    }
    void submit(qint64 job, int m, int priority = 5)
    {
        db->inOwnTransaction([&] {
            insert("Sys_Jobs_Que", {{"iJobCode", job},        {"iMainCode", m},      {"iVerNum", 1},
                                    {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "Submitted"},
                                    {"iLocked", 0},           {"iJobType", 0},      {"iCallerJobCode", 0},
                                    {"iPriority", priority},  {"sProcSvr", Machine}, {"iStage", 1},
                                    {"iJobRunSeq", 0}});
        });
    }
    void insert(const QString &table, const QVariantMap &values) { vxtest::InsertRow(*db, table, values); }
    QProcess &startServer()
    {
        servers.push_back(std::make_unique<QProcess>());
        vxtest::startProgram(*servers.back(), program, {"E2E"}, root.path(), Machine.toLower());
        return *servers.back();
    }
    void stop(QProcess &p) { EXPECT_TRUE(vxtest::stopsOnSigterm(p, 120000)); }
    QString dailyLog()
    {
        QFile log(DailyLogFileName(Machine, logDir, "VerantixSvr", QDate::currentDate()));
        return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
    }
    // Sys_Log rows other than those a suspension writes.
    QStringList errors()
    {
        return rows("select sMsg from Sys_Log where sMsg not in ('Job was terminated!', '[Process]: Suspended')");
    }
    QStringList rows(const QString &sql) { return vxtest::QueryRows(*db, sql); }
    // Every row written once: the count and the distinct count agree with the expectation.
    void expectDestinations(int m, int rows)
    {
        const int accepted = rows - rows / 25;
        EXPECT_EQ(count(QString("DST_%1_1").arg(m)), accepted);
        EXPECT_EQ(count(QString("DST_%1_2").arg(m)), rows);
        EXPECT_EQ(scalar(QString("select count(distinct ID) from DST_%1_2").arg(m)).toInt(), rows);
    }

    vxtest::TempDir root;
    QString logDir, outDir, repoFile, program, pluginDir;
    std::unique_ptr<DbConnection> db;
    std::vector<std::unique_ptr<QProcess>> servers;
};

TEST_F(ServerE2E, RunsAQueuedJobThroughAllStages)
{
    addTemplate(1, 250, 100, true, true);
    QProcess &svc = startServer();
    ASSERT_TRUE(waitFor([&] { return scalar("select sStatus from Sys_Proc_Svr").toString() == "Idle"; }));
    EXPECT_EQ(scalar("select SPROCESSAFFINITY from Sys_Proc_Svr").toString().size(), 32);
    submit(101, 1);
    ASSERT_TRUE(waitFor([&] { return completed(101); })) << errors().join("\n").toStdString();
    stop(svc);

    EXPECT_EQ(count("Sys_Jobs_Que where iJobCode=101"), 0);  // an immediate job's row goes
    expectDestinations(1, 250);
    EXPECT_EQ(count("Sys_Rejected where iJobCode=101"), 10);
    EXPECT_EQ(count("DST_1_2 where NAME = 'fixed'"), 250);  // the after-load script ran per record
    EXPECT_EQ(rows("select sActivity from Sys_Imp_Log where iJobCode=101 order by sActivity"),
              (QStringList{"Completed", "Start"}));
    EXPECT_EQ(rows("select iJobRunSeq from Sys_Jobs_Jnl where iJobCode=101"), QStringList{"1"});
    EXPECT_EQ(rows("select iCfgCode, iSourceCnt, iRejcted from Sys_Jobs_SrcCnt where iJobCode=101 order by iCfgCode"),
              (QStringList{"11|240|10", "12|250|0"}));
    EXPECT_EQ(count("Sys_Resume_Jobs where iJobCode=101"), 0);
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();

    // The plug-in ran before and after: the end call wrote last, with the trimmed names.
    QFile args(outDir + "/args.txt");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(args.readAll()).split('\n');
    EXPECT_EQ(lines.value(0), "end");
    EXPECT_EQ(lines.value(1), "101");
    EXPECT_TRUE(lines.value(4).endsWith("/Template_Plug_Ins/e2e.cfg")) << lines.value(4).toStdString();

    QFile threadLog(logDir + "/JobID_101.log");
    ASSERT_TRUE(threadLog.open(QIODevice::ReadOnly));
    const QString tl = QString::fromUtf8(threadLog.readAll());
    for (const char *line : {":> <StartTemplatePlugIn>", ":> [Configuration Sequence]: 10",
                             ":> [Configuration Sequence]: 20", ":> <Finalise Job>"})
        EXPECT_TRUE(tl.contains(line)) << line;

    const QString log = dailyLog();
    EXPECT_TRUE(log.contains(":- Service Started, Computer Name: " + Machine));
    EXPECT_TRUE(log.contains(":- Job#[101] Started as Immediate Job"));
    EXPECT_TRUE(log.contains(":- Job#[101] Terminated"));
    EXPECT_TRUE(log.contains(":- Service Stopped"));
    EXPECT_FALSE(log.contains("Exception")) << log.toStdString();
}

// The server starts one job per poll, so the first job must still run when the next poll
// starts the second: the template plug-in holds each job until the test has seen two at once,
// however fast the machine loads the rows.
TEST_F(ServerE2E, TwoJobsAtOnceWhileMoreAreSubmitted)
{
    constexpr int Rows = 200000;
    for (int m = 1; m <= 4; ++m)
        addTemplate(m, Rows, 50, true);
    const QString release = root.path() + "/release";
    vxtest::writeFile(pluginDir + "/e2e.cfg", release.toUtf8() + "\n");
    submit(201, 1);
    submit(202, 2);
    QProcess &svc = startServer();
    int most = 0;
    bool submittedMore = false;
    ASSERT_TRUE(waitFor([&] {
        most = std::max(most, scalar("select iActiveThreads from Sys_Proc_Svr").toInt());
        if (most >= 2 && !QFile::exists(release))
            vxtest::writeFile(release, "");
        if (!submittedMore && count("DST_1_1") > 0) {
            submit(203, 3);
            submit(204, 4);
            submittedMore = true;
        }
        return completed(201) && completed(202) && submittedMore && completed(203) && completed(204);
    }, 1200)) << errors().join("\n").toStdString();
    stop(svc);
    EXPECT_EQ(most, 2);
    for (int m = 1; m <= 4; ++m)
        expectDestinations(m, Rows);
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    EXPECT_FALSE(dailyLog().contains("locked")) << dailyLog().toStdString();
}

TEST_F(ServerE2E, SuspendRequestAndStopResumeToTheExactCount)
{
    constexpr int Rows = 300000;
    addTemplate(1, Rows, 100, false);
    // A request written while the job waits is carried out as soon as the job runs here. The
    // test writes only while no job runs: a busy SQLite writer would make the test's own
    // writes wait, not the server's.
    exec("insert into Sys_Suspend_Job (iJobCode, sSubmitedBy, iExecuted) values (301, 'T', 0)");
    exec("insert into Sys_Suspend_Job (iJobCode, sSubmitedBy, iExecuted) values (301, 'T', 0)");
    submit(301, 1);
    QProcess &first = startServer();
    ASSERT_TRUE(waitFor([&] { return dailyLog().contains(":- Job#[301] Terminated"); }))
        << errors().join("\n").toStdString();
    EXPECT_EQ(rows("select sStatus, iLocked from Sys_Jobs_Que where iJobCode=301"), QStringList{"Suspended|1"});
    EXPECT_EQ(count("Sys_Suspend_Job where iExecuted=1"), 2);  // two requests, one suspension
    EXPECT_EQ(count("Sys_Imp_Log where iJobCode=301 and sActivity='Suspend'"), 1);
    EXPECT_LT(count("DST_1_1"), Rows - Rows / 25);

    // Unlocked, the job runs (or resumes); stopped mid-run, it is suspended at a commit point.
    exec("update Sys_Jobs_Que set iLocked=0 where iJobCode=301");
    ASSERT_TRUE(waitFor([&] { return count("DST_1_1") > 1000 || completed(301); }));
    // The server is frozen while the test looks at it, so the stop reaches the job while most of
    // its rows are still to come, however long this test waits for the processor on a busy machine.
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);

    // Engine threads run on cores of their own, which the thread status files show.
    {
        const QString task = QString("/proc/%1/task").arg(first.processId());
        QStringList lists;
        for (const QString &tid : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(task + "/" + tid + "/status");
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray &line : f.readAll().split('\n'))
                    if (line.startsWith("Cpus_allowed_list:"))
                        lists << QString::fromLatin1(line.mid(18)).trimmed();
        }
        // The server keeps to the cores this test started it on; a job without its own cores
        // goes to the highest-numbered of them below 32.
        const int64_t cores = vx::server::CallingThreadCores() & 0xFFFFFFFF;
        if ((cores & (cores - 1)) != 0 && !completed(301)) {
            const int highest = 63 - __builtin_clzll(uint64_t(cores));
            EXPECT_TRUE(lists.contains(QString::number(highest))) << lists.join(",").toStdString();
        }
    }

    ASSERT_FALSE(completed(301)) << "the job ended before the test saw it run: make it longer";
    // The stop is pending when the server goes on, and is seen at the job's next commit point.
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGCONT), 0);
    stop(first);
    ASSERT_FALSE(completed(301)) << "the job ended before the stop: make it longer\n" << dailyLog().toStdString();
    {
        // The log tells the stop as it happened: the job ended, then the service.
        const QString log = dailyLog();
        EXPECT_LT(log.lastIndexOf(":- Job#[301] Terminated"), log.lastIndexOf(":- Service Stopped")) << log.toStdString();
    }
    EXPECT_EQ(rows("select sStatus, iLocked, iStage from Sys_Jobs_Que where iJobCode=301"), QStringList{"Suspended|1|3"});
    EXPECT_GE(count("Sys_Imp_Log where iJobCode=301 and sActivity='Suspended'"), 1);
    EXPECT_EQ(count("Sys_Resume_Jobs where iJobCode=301"), 1);

    // Restarted and unlocked, it completes with every row written once.
    exec("update Sys_Jobs_Que set iLocked=0 where iJobCode=301");
    QProcess &second = startServer();
    ASSERT_TRUE(waitFor([&] { return completed(301); }, 900)) << errors().join("\n").toStdString();
    stop(second);
    EXPECT_GE(count("Sys_Imp_Log where iJobCode=301 and sActivity='Resume'"), 1);
    expectDestinations(1, Rows);
    EXPECT_EQ(count("Sys_Rejected where iJobCode=301"), Rows / 25);
    EXPECT_EQ(rows("select iCfgCode, iSourceCnt, iRejcted from Sys_Jobs_SrcCnt where iJobCode=301 order by iCfgCode"),
              (QStringList{QString("11|%1|%2").arg(Rows - Rows / 25).arg(Rows / 25), QString("12|%1|0").arg(Rows)}));
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
}

TEST_F(ServerE2E, SecondProcessForTheSameServerRefusesToRun)
{
    QProcess &first = startServer();
    ASSERT_TRUE(waitFor([&] { return scalar("select sStatus from Sys_Proc_Svr").toString() == "Idle"; }));
    QProcess &second = startServer();
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(dailyLog().contains("Another process already serves [" + Machine + "]"));
    stop(first);
}

// A job's own repository connection lost while the job records something (the backend ended by
// pg_terminate_backend as it waits for a lock the test holds): the job cannot write how it
// ended, and the service, on its own connection, marks it "Error" and locked with the cause in
// its text log and in Sys_Log. Unlocked, the job resumes and ends with the rows and rejection rows
// of an uninterrupted run. A PostgreSQL repository: an SQLite one has no connection to lose.
class LostJobConnectionE2E : public ::testing::Test {
protected:
    static constexpr int Rows = 20000, CommitEvery = 500, RuleEvery = 25;
    static inline const QString Machine = QStringLiteral("SVCPG");

    void SetUp() override
    {
        pg = vxtest::pgServer();
        database = QString("vxlost_%1").arg(QCoreApplication::applicationPid());
        warehouse = database + "_w";
        server = pg.host + ":" + QString::number(pg.port);
        {
            auto a = connect(pg.database);
            for (const QString &name : {database, warehouse}) {
                a->exec("drop database if exists " + name + " with (force)");
                a->exec("create database " + name);
            }
        }
        logDir = root.path() + "/log";
        QDir().mkpath(logDir);
        vxtest::WriteServerConfiguration(root.path(), "PollEvery=5\r\nLog_Path=" + logDir.toUtf8() + "\r\n",
                                         {pg.password, database, server, "QPSQL", pg.user, 5});
        db = connect(database);
        setup::TRepositoryCreator(*db).create();
        setup::TRegistration(*db, Machine).RegisterProcessingServer(true);
        exec("update Sys_Proc_Svr set iThreads = 1, iPollEvery = 5");
        smtp = vxtest::smtpServer();
        exec(QString("insert into SYS_PROC_SVR_EMAIL (iServerCode, sSMTP, iIPPort, iAnonymousAuth, sTLS, iSSL, iActive, "
                     "sFailEmail) select iServerCode, '%1', %2, 1, '', 0, 1, 'oncall@example.org' from Sys_Proc_Svr")
                 .arg(smtp.host)
                 .arg(smtp.plainPort));
        exec("insert into Sys_ErrorsSet (iErrorSetCode, sErrorSet, iMaxErrors) values (1, 'E2E', 1000000)");
        exec("create table SRC (ID bigint, NAME varchar(20))");
        exec(QString("insert into SRC (ID, NAME) select g, 'N' || g from generate_series(1, %1) g").arg(Rows));
        // While HOLD names a job, the job's repository statement that HOLD.sAt names waits for the
        // advisory lock of its code, which the test holds: the resume point's update
        // (Sys_Resume_Jobs) or a rejection row's insert (Sys_Rejected) at a commit once the job is
        // past iAfter records, or the status that starts the job (Sys_Jobs_Que).
        exec("create table HOLD (iJobCode bigint primary key, sAt varchar(20), iAfter bigint)");
        exec("create function hold_commit() returns trigger language plpgsql as $$ begin "
             "if exists (select 1 from HOLD h where h.iJobCode = new.iJobCode and h.sAt = 'Sys_Resume_Jobs' "
             "and new.iResumeSrcCnt >= h.iAfter) "
             "then perform pg_advisory_xact_lock(new.iJobCode::bigint); end if; return new; end $$");
        exec("create trigger hold_commit before update on Sys_Resume_Jobs for each row execute function hold_commit()");
        exec("create function hold_log() returns trigger language plpgsql as $$ begin "
             "if exists (select 1 from HOLD h where h.iJobCode = new.iJobCode and h.sAt = 'Sys_Rejected' "
             "and (case when new.sKey1 ~ '^[0-9]+$' then new.sKey1::bigint else -1 end) >= h.iAfter) "
             "then perform pg_advisory_xact_lock(new.iJobCode::bigint); end if; return new; end $$");
        exec("create trigger hold_log before insert on Sys_Rejected for each row execute function hold_log()");
        exec("create function hold_start() returns trigger language plpgsql as $$ begin "
             "if new.sStatus = 'In Progress' and old.sStatus <> 'In Progress' "
             "and exists (select 1 from HOLD h where h.iJobCode = new.iJobCode and h.sAt = 'Sys_Jobs_Que') "
             "then perform pg_advisory_xact_lock(new.iJobCode::bigint); end if; return new; end $$");
        exec("create trigger hold_start before update on Sys_Jobs_Que for each row execute function hold_start()");
        // The repository refuses the first row by which the service marks a job named in REFUSE.
        exec("create table REFUSE (iJobCode bigint primary key)");
        exec("create sequence mark_refusals");
        exec("create function refuse_mark() returns trigger language plpgsql as $$ begin "
             "if new.sMsg like 'The job ended without its status written:%' "
             "and exists (select 1 from REFUSE r where r.iJobCode = new.iJobCode) and nextval('mark_refusals') = 1 "
             "then raise exception 'the log refuses the row'; end if; return new; end $$");
        exec("create trigger refuse_mark before insert on Sys_Log for each row execute function refuse_mark()");
    }
    void TearDown() override
    {
        if (svc.state() != QProcess::NotRunning) {
            svc.terminate();
            svc.waitForFinished(60000);
        }
        db.reset();
        try {
            auto a = connect(pg.database);
            for (const QString &name : {database, warehouse})
                a->exec("drop database if exists " + name + " with (force)");
        } catch (...) {
        }
    }

    std::unique_ptr<DbConnection> connect(const QString &name) const
    {
        return std::make_unique<DbConnection>(5, QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
                                                     .arg(server, name, pg.user, pg.password));
    }
    QString connectionString(const QString &name) const
    {
        return QString("Provider=QPSQL;Password=%1;User ID=%2;Data Source=%3;Initial Catalog=%4")
            .arg(pg.password, pg.user, server, name);
    }
    void exec(const QString &sql) { db->inOwnTransaction([&] { db->exec(sql); }); }
    QVariant scalar(DbConnection &c, const QString &sql)
    {
        SqlStatement q(c);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }
    qint64 number(const QString &sql) { return scalar(*db, sql).toLongLong(); }
    void insert(const QString &table, const QVariantMap &values) { vxtest::InsertRow(*db, table, values); }
    // Template m copies SRC into the table DST_m of the destination database (the warehouse or the
    // repository's own) by the method, refusing every RuleEvery-th record by a source rule.
    void addTemplate(int m, const QString &transControl, const QString &method, const QString &destination)
    {
        auto w = connect(destination);
        w->inOwnTransaction([&] { w->exec(QString("create table DST_%1 (ID bigint primary key, NAME varchar(20))").arg(m)); });
        db->inOwnTransaction([&] {
            insert("IMP_MAIN", {{"iMainCode", m}, {"iVerNum", 1}, {"sName", "Lost " + QString::number(m)},
                                {"sCreatedBy", "TEST"}, {"iErrorSetCode", 1}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"},
                                {"sStatus", "Ready"}});
            insert("IMP_SRC", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "OLE DB"},
                               {"sDBConnStr", connectionString(database)}});
            insert("IMP_DEST", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "OLE DB"},
                                {"sDBConnStr", connectionString(destination)}, {"sStopDBErr", "Yes"},
                                {"sTransControl", transControl}, {"iCommitEvery", CommitEvery}});
            insert("IMP_CFG", {{"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1}, {"iCfgSeq", 10},
                               {"sSrcSqlQry", "select ID, NAME from SRC order by ID"}, {"sSrcKey1", "ID"}});
            const QStringList names{"ID", "NAME"}, types{"INTEGER", "STRING"};
            for (int f = 0; f < 2; ++f) {
                insert("IMP_SRC_FLD", {{"iFldCode", m * 100 + f}, {"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1},
                                       {"sFldName", names[f]}, {"sFldType", types[f]}, {"iFldPosInFile", f + 1},
                                       {"iVertual", 0}});
                insert("IMP_DEST_FLD", {{"iFldCode", m * 100 + 10 + f}, {"iTblCode", m}, {"iCfgCode", m},
                                        {"iMainCode", m}, {"iVerNum", 1}, {"sFldName", names[f]},
                                        {"sFldType", types[f]}, {"sFldMap", names[f]}, {"iFldPosInFile", f + 1}});
            }
            insert("IMP_RULES", {{"iRuleCode", m}, {"iCfgCode", m}, {"iFldCode", m * 100}, {"iMainCode", m},
                                 {"iVerNum", 1}, {"iErrorNum", 1}, {"sRulZiv", QString("ID mod %1 = 0").arg(RuleEvery)}});
            insert("IMP_DEST_TBL", {{"iTblCode", m}, {"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1}, {"iTblSeq", 1},
                                    {"sTblName", QString("DST_%1").arg(m)}, {"sMethod", method}, {"sLog", "No"},
                                    {"sPrmyKey", "ID"}});
        });
    }
    // Template m writes the warehouse as a user that may write DST_m but create no table.
    void limitDestinationUser(int m)
    {
        auto w = connect(warehouse);
        w->exec("do $$ begin if not exists (select 1 from pg_roles where rolname = 'vxlim') then "
                "create role vxlim login password 'lim'; end if; end $$");
        w->exec("revoke create on schema public from public");
        w->exec("grant usage on schema public to vxlim");
        w->exec(QString("grant all on DST_%1 to vxlim").arg(m));
        exec(QString("update IMP_DEST set sDBConnStr = 'Provider=QPSQL;Password=lim;User ID=vxlim;Data Source=%1;"
                     "Initial Catalog=%2' where iMainCode = %3").arg(server, warehouse).arg(m));
    }
    void submit(qint64 job, int m)
    {
        db->inOwnTransaction([&] {
            insert("Sys_Jobs_Que", {{"iJobCode", job},        {"iMainCode", m},      {"iVerNum", 1},
                                    {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "Submitted"},
                                    {"iLocked", 0},           {"iJobType", 0},      {"iCallerJobCode", 0},
                                    {"iPriority", 5},         {"sRunType", "Once"}, {"iStage", 1},
                                    {"iJobRunSeq", 0},        {"sJobsList", QString::number(job)},
                                    {"sJobAffinity", QString(32, '0')}, {"sThreadsPriority", "Normal"},
                                    {"sProcSvr", Machine}});
        });
    }
    QString dailyLog()
    {
        QFile log(DailyLogFileName(Machine, logDir, "VerantixSvr", QDate::currentDate()));
        return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
    }
    // The server process of the job's repository connection once it waits for the test's
    // advisory lock of the job (see HOLD), or 0 when it did not within the time. Only this
    // test's database counts: tests running at the same time use the same job codes.
    qint64 heldBackend(qint64 job, int seconds)
    {
        qint64 backend = 0;
        vxtest::waitUntil([&] {
            backend = number(QString("select pid from pg_locks where locktype = 'advisory' and not granted "
                                     "and classid = 0 and objid = %1 and pid <> pg_backend_pid() and database = "
                                     "(select oid from pg_database where datname = current_database())").arg(job));
            return backend != 0;
        }, seconds);
        return backend;
    }
    // Ends the job's repository backend once it waits for the lock `holder` holds (after
    // `whileHeld`), then lets the job's lock go: false when the job never waited.
    bool endHeldBackend(qint64 job, int seconds, DbConnection &holder, const std::function<void()> &whileHeld = {})
    {
        const qint64 backend = heldBackend(job, seconds);
        if (backend != 0) {
            if (whileHeld)
                whileHeld();
            exec(QString("select pg_terminate_backend(%1)").arg(backend));
        }
        exec(QString("delete from HOLD where iJobCode = %1").arg(job));
        holder.exec(QString("select pg_advisory_unlock(%1)").arg(job));
        return backend != 0;
    }
    // The service marks a job whose end went unwritten within a cycle or two (5 s each).
    bool markedError(qint64 job)
    {
        return vxtest::waitUntil([&] {
            return number(QString("select count(*) from Sys_Jobs_Que where iJobCode = %1 and sStatus = 'Error' "
                                  "and iLocked = 1").arg(job)) == 1;
        }, 60);
    }

    vxtest::PgServer pg;
    vxtest::SmtpServer smtp;
    QString database, warehouse, server, logDir;
    vxtest::TempDir root;
    std::unique_ptr<DbConnection> db;
    QProcess svc;
};

TEST_F(LostJobConnectionE2E, AJobWhoseRepositoryConnectionDiesEndsAsErrorAndResumesExactly)
{
    struct Case {
        const char *name;
        const char *transControl;
        // Without transaction control the records of the batch whose commit failed are in the
        // destination already: "Insert" meets them again if the resumed run repeats the batch.
        const char *method;
        const char *heldAt;  // the statement held (see HOLD)
        qint64 holdAfter;
        bool inRepository = false;  // the destination table lies in the repository's database
        // The repository takes no new connection until the service has marked the job.
        bool unreachable = false;
        bool markRefused = false;  // the service's first write of the job's end is refused
        // The destination's user may not create tables: no commit point beside the rows.
        bool destinationCannotCreate = false;
    } cases[] = {
        {"a commit point with transaction control", "Yes", "Insert", "Sys_Resume_Jobs", Rows / 4},
        {"a commit point without transaction control", "No", "Update/Insert", "Sys_Resume_Jobs", Rows / 4},
        {"a commit point without transaction control, inserting", "No", "Insert", "Sys_Resume_Jobs", Rows / 4},
        {"a rejection row at a commit with transaction control", "Yes", "Insert", "Sys_Rejected", Rows / 4},
        {"a rejection row at a commit without transaction control", "No", "Insert", "Sys_Rejected", Rows / 4},
        {"a commit point without transaction control into the repository's database", "No", "Insert",
         "Sys_Resume_Jobs", Rows / 4, true},
        {"a commit point without transaction control, the repository unreachable for a while", "No", "Insert",
         "Sys_Resume_Jobs", Rows / 4, false, true},
        {"the status that starts the job", "Yes", "Insert", "Sys_Jobs_Que", 0},
        {"the service's mark refused once", "No", "Insert", "Sys_Resume_Jobs", Rows / 4, false, false, true},
        // The destination has committed the batch when the repository's commit is lost.
        {"a commit point with transaction control, no commit point in the destination", "Yes", "Insert",
         "Sys_Resume_Jobs", Rows / 4, false, false, false, true},
    };
    auto holder = connect(database);
    auto admin = connect(pg.database);
    vxtest::startProgram(svc, VX_VERANTIXSVC, {"E2E"}, root.path(), Machine);
    int m = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++m;
        const qint64 job = 900 + m;
        const QString where = QString(" where iJobCode = %1").arg(job);
        const QString destination = c.inRepository ? database : warehouse;
        addTemplate(m, c.transControl, c.method, destination);
        if (c.destinationCannotCreate)
            limitDestinationUser(m);
        holder->exec(QString("select pg_advisory_lock(%1)").arg(job));
        exec(QString("insert into HOLD (iJobCode, sAt, iAfter) values (%1, '%2', %3)").arg(job).arg(c.heldAt).arg(c.holdAfter));
        if (c.markRefused)
            exec(QString("insert into REFUSE (iJobCode) values (%1)").arg(job));
        submit(job, m);
        const bool held = endHeldBackend(job, 300, *holder, [&] {
            if (c.unreachable)
                admin->exec("alter database " + database + " allow_connections false");
        });
        ASSERT_TRUE(held) << "the job never waited for the lock";

        // The service marks the job within a cycle or two (5 s each).
        const bool marked = markedError(job);
        if (c.unreachable)
            admin->exec("alter database " + database + " allow_connections true");
        ASSERT_TRUE(marked) << vxtest::QueryRows(*db, "select sStatus, iLocked from Sys_Jobs_Que" + where).join(",").toStdString()
                            << "\n" << dailyLog().toStdString();
        EXPECT_EQ(number("select count(*) from Sys_Log" + where + " and sMsg like 'The job ended without its status written: %'"), 1)
            << vxtest::QueryRows(*db, "select sMsg from Sys_Log" + where).join("\n").toStdString();
        // The line follows the row.
        EXPECT_TRUE(vxtest::waitUntil([&] {
            return dailyLog().contains(QString(":- Job#[%1] The job ended without its status written: ").arg(job));
        }, 30)) << dailyLog().toStdString();
        EXPECT_EQ(number("select count(*) from Sys_Jobs_Jnl" + where), 0);
        // The failure mail a job ending in "Error" gets.
        EXPECT_TRUE(vxtest::waitUntil([&] { return !vxtest::receivedMail(smtp, QString("Job-ID:%1 Failed").arg(job)).isEmpty(); }, 30));
        // One entry of the log, which may span lines.
        const QString entry = "(?:(?!:- Job#).)*";
        EXPECT_EQ(dailyLog().contains(QRegularExpression(
                      QString(":- Job#\\[%1\\] The job ended without its status written: %2; marking it Error failed "
                              "too: %2the log refuses the row%2; tried again next cycle")
                          .arg(job)
                          .arg(entry),
                      QRegularExpression::DotMatchesEverythingOption)),
                  c.markRefused)
            << dailyLog().toStdString();

        // Unlocked, it completes as an uninterrupted run would: each row, each rejection row and
        // each count once.
        // (A resumed run that fails logs why and ends in "Error" again.)
        const qint64 logged = number("select count(*) from Sys_Log" + where);
        exec("update Sys_Jobs_Que set iLocked = 0" + where);
        const bool ended = vxtest::waitUntil([&] {
            return number("select count(*) from Sys_Jobs_Jnl" + where) == 1
                || (number("select count(*) from Sys_Log" + where) > logged
                    && number("select count(*) from Sys_Jobs_Que" + where + " and sStatus = 'Error'") == 1);
        }, 600);
        EXPECT_TRUE(ended);
        EXPECT_EQ(number("select count(*) from Sys_Jobs_Jnl" + where), 1)
            << vxtest::QueryRows(*db, "select sMsg from Sys_Log" + where).join("\n").toStdString();
        const int rejected = Rows / RuleEvery, accepted = Rows - rejected;
        auto w = connect(destination);
        EXPECT_EQ(scalar(*w, QString("select concat_ws(' ', count(*), count(distinct ID), sum(ID)) from DST_%1").arg(m))
                      .toString(),
                  QString("%1 %1 %2").arg(accepted).arg(qint64(Rows) * (Rows + 1) / 2
                                                        - qint64(RuleEvery) * rejected * (rejected + 1) / 2));
        EXPECT_EQ(scalar(*db, "select concat_ws(' ', count(*), count(distinct skey1), min(iJobRunSeq), max(iJobRunSeq)) "
                              "from Sys_Rejected" + where).toString(),
                  QString("%1 %1 1 1").arg(rejected));
        EXPECT_EQ(number("select count(*) from Sys_DB_Rejected" + where), 0);
        EXPECT_EQ(scalar(*db, "select concat_ws(' ', sStatus, iSrcAccCnt, iSrcRejCnt, iDestAccCnt, iDestRejCnt) "
                              "from Sys_Jobs_Jnl" + where).toString(),
                  QString("Completed %1 %2 %1 0").arg(accepted).arg(rejected));
        EXPECT_EQ(vxtest::QueryRows(*db, "select iCfgCode, iSourceCnt, iRejcted from Sys_Jobs_SrcCnt" + where),
                  QStringList{QString("%1|%2|%3").arg(m).arg(accepted).arg(rejected)});
        EXPECT_EQ(vxtest::QueryRows(*db, "select upper(sTblName), iInserted, iUpdated, iDeleted, iRejcted "
                                         "from Sys_Jobs_DstCnt" + where),
                  QStringList{QString("DST_%1|%2|0|0|0").arg(m).arg(accepted)});
        // The resume rows go with the completed run.
        EXPECT_EQ(number("select count(*) from Sys_Resume_Jobs" + where) + number("select count(*) from SysResumeJobsSeq" + where), 0);
        // A job stopped at a commit point resumes from it; one stopped as it started starts again.
        EXPECT_EQ(number("select count(*) from Sys_Imp_Log" + where + " and sActivity = 'Resume'"),
                  QString(c.heldAt) != "Sys_Jobs_Que" ? 1 : 0);
    }
    EXPECT_TRUE(vxtest::stopsOnSigterm(svc, 120000));
}


// The job's repository connection dies while the job records its completion: whichever write it
// dies at, the job is left "Error", locked, at its last stage, and resumed it does only that stage.
TEST_F(LostJobConnectionE2E, AConnectionLostWhileTheJobCompletesLeavesOnlyTheCompletionToDo)
{
    // HOLD.sAt names the completion's write held: the status "Completed", the resume row's
    // deletion or the "Completed" line of the job's activity log.
    exec("create function hold_complete() returns trigger language plpgsql as $$ begin "
         "if new.sStatus = 'Completed' and exists (select 1 from HOLD h where h.iJobCode = new.iJobCode and h.sAt = 'Completed') "
         "then perform pg_advisory_xact_lock(new.iJobCode::bigint); end if; return new; end $$");
    exec("create trigger hold_complete before update on Sys_Jobs_Que for each row execute function hold_complete()");
    exec("create function hold_resume_delete() returns trigger language plpgsql as $$ begin "
         "if exists (select 1 from HOLD h where h.iJobCode = old.iJobCode and h.sAt = 'ResumeDelete') "
         "then perform pg_advisory_xact_lock(old.iJobCode::bigint); end if; return old; end $$");
    exec("create trigger hold_resume_delete before delete on Sys_Resume_Jobs for each row execute function hold_resume_delete()");
    exec("create function hold_imp_log() returns trigger language plpgsql as $$ begin "
         "if new.sActivity = 'Completed' and exists (select 1 from HOLD h where h.iJobCode = new.iJobCode and h.sAt = 'ImpLog') "
         "then perform pg_advisory_xact_lock(new.iJobCode::bigint); end if; return new; end $$");
    exec("create trigger hold_imp_log before insert on Sys_Imp_Log for each row execute function hold_imp_log()");
    struct Case {
        const char *heldAt;
        bool daily;      // a repeating job, whose row stays for its next run
        bool followUp;   // a follow-up job waits for this one (on another server, so it stays queued)
    } cases[] = {
        {"Completed", false, true},
        {"ResumeDelete", true, false},
        {"ImpLog", false, false},
    };
    auto holder = connect(database);
    vxtest::startProgram(svc, VX_VERANTIXSVC, {"E2E"}, root.path(), Machine);
    int m = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heldAt);
        ++m;
        const qint64 job = 900 + m, next = 950 + m;
        const QString where = QString(" where iJobCode = %1").arg(job);
        const QString counter = QString("select iCurrentCounter from IMP_CFG where iCfgCode = %1").arg(m);
        addTemplate(m, "No", "Insert", warehouse);
        exec(QString("update IMP_CFG set iMaxCounter = 100, iMinCounter = 0, iCurrentCounter = 0 where iCfgCode = %1").arg(m));
        if (c.followUp) {
            exec(QString("update IMP_MAIN set iNextiImpCode = 99 where iMainCode = %1").arg(m));
            insert("Sys_Jobs_Que", {{"iJobCode", next}, {"iMainCode", m}, {"iVerNum", 1}, {"sJobType", "Immediate"},
                                    {"sSubmitedBy", "T"}, {"sStatus", "Submitted"}, {"iLocked", 1}, {"iJobType", 0},
                                    {"iCallerJobCode", job}, {"iPriority", 5}, {"sRunType", "Once"}, {"iStage", 1},
                                    {"iJobRunSeq", 0}, {"sProcSvr", "ELSEWHERE"}});
        }
        holder->exec(QString("select pg_advisory_lock(%1)").arg(job));
        exec(QString("insert into HOLD (iJobCode, sAt, iAfter) values (%1, '%2', 0)").arg(job).arg(c.heldAt));
        submit(job, m);
        if (c.daily)
            exec("update Sys_Jobs_Que set iJobType = 1, sRunType = 'Daily', sJobType = 'Scheduled'" + where);
        const bool held = endHeldBackend(job, 600, *holder);
        ASSERT_TRUE(held) << "the job never waited for the lock";

        // None of the completion landed: the job stands where its last stage began.
        const bool marked = markedError(job);
        ASSERT_TRUE(marked) << vxtest::QueryRows(*db, "select sStatus, iLocked, iStage from Sys_Jobs_Que" + where)
                                   .join(",").toStdString()
                            << "\n" << dailyLog().toStdString();
        EXPECT_EQ(number("select iStage from Sys_Jobs_Que" + where), 6);
        EXPECT_EQ(number("select count(*) from Sys_Resume_Jobs" + where), 1);
        EXPECT_EQ(number("select count(*) from Sys_Jobs_Jnl" + where), 0);
        EXPECT_EQ(number("select count(*) from Sys_Imp_Log" + where + " and sActivity = 'Completed'"), 0);
        EXPECT_EQ(number("select count(*) from Sys_Log" + where + " and sMsg like 'The job ended without its status written: %'"), 1);
        EXPECT_EQ(number(counter), 1);
        if (c.followUp)
            EXPECT_EQ(number(QString("select iLocked from Sys_Jobs_Que where iJobCode = %1").arg(next)), 1);

        // Unlocked, the job completes without running its stages again.
        exec("update Sys_Jobs_Que set iLocked = 0" + where);
        EXPECT_TRUE(vxtest::waitUntil([&] { return number("select count(*) from Sys_Jobs_Jnl" + where) == 1; }, 300))
            << vxtest::QueryRows(*db, "select sMsg from Sys_Log" + where).join("\n").toStdString();
        EXPECT_EQ(number(counter), 1);
        EXPECT_EQ(vxtest::QueryRows(*db, "select sActivity from Sys_Imp_Log" + where + " order by sActivity"),
                  (QStringList{"Completed", "Resume", "Start"}));
        EXPECT_EQ(number("select count(*) from Sys_Resume_Jobs" + where) + number("select count(*) from SysResumeJobsSeq" + where), 0);
        EXPECT_EQ(vxtest::QueryRows(*db, "select sStatus, iLocked from Sys_Jobs_Que" + where),
                  c.daily ? QStringList{"Standby|0"} : QStringList{});
        if (c.followUp)
            EXPECT_EQ(number(QString("select iLocked from Sys_Jobs_Que where iJobCode = %1").arg(next)), 0);
    }
    EXPECT_TRUE(vxtest::stopsOnSigterm(svc, 120000));
}

// A text-file destination is finished (header, body and footer joined under the file's name)
// before the commit that moves the resume point past it; that commit, or the configuration's run
// counter written after it, is held (see HOLD) and then lost: the job's repository connection
// ended, the server killed, or the service stopped as it waits. Resumed, the job leaves the file
// an uninterrupted run leaves, byte for byte, journalled and bulk loaded once, and nothing else in
// the folder;
// a later job that meets the finished body of a job that was never resumed writes its own file
// whole.
TEST_F(LostJobConnectionE2E, AFinishedTextFileStaysWholeWhenTheCommitAfterItIsLost)
{
    // HOLD.sAt 'Imp_Cfg' holds the run counter's update of configuration iAfter.
    exec("create function hold_counter() returns trigger language plpgsql as $$ declare j bigint; begin "
         "select h.iJobCode into j from HOLD h where h.sAt = 'Imp_Cfg' and h.iAfter = new.iCfgCode; "
         "if j is not null then perform pg_advisory_xact_lock(j); end if; return new; end $$");
    exec("create trigger hold_counter before update on IMP_CFG for each row execute function hold_counter()");
    // Each finished file goes to the bulk loader, which notes each load of it.
    exec("create table LOADED (T varchar(20), F varchar(300))");
    insert("Imp_BulkDB", {{"iBulkDBCode", 8}, {"sName", "Loads"}, {"sCreatedBy", "T"}, {"sLastEditedBy", "T"},
                          {"sDBType", "OLE DB"}, {"sDBConnStr", connectionString(database)},
                          {"sBulkSqlQry", "insert into LOADED (T, F) values ('_TABLE_NAME', _FILE_NAME)"}});
    // The last batch ends short of the last record, so that the first resume point past it is the
    // one committed after the file was finished.
    constexpr int FileCommitEvery = 700;
    static_assert(Rows % FileCommitEvery != 0);
    enum class Stop { None, ConnectionLost, Killed, Stopped };
    struct Case {
        const char *name;
        bool textSource;  // a "Text" file source, else the query
        const char *purge;
        Stop stop;
        bool laterJob = false;  // a new job of the template runs in place of the resume
        bool afterTheCommit = false;  // the run counter is held, not the commit
        int losses = 1;  // the resumed job's commit is held and lost again, up to this many times
        bool lastBatch = false;  // the commit held is the last batch's, before the file is finished
        // The commit lands and the job is killed before the files beside the finished file go:
        // they are put back as the commit found them, the run counter is held, the server killed;
        // after the resume a later job of the template writes the file again.
        bool cleanUpLost = false;
    } cases[] = {
        {"query, uninterrupted", false, "No", Stop::None},
        {"text file, uninterrupted", true, "No", Stop::None},
        {"query, connection lost", false, "No", Stop::ConnectionLost},
        {"query, earlier file kept, server killed", false, "Yes", Stop::Killed},
        {"text file, earlier file kept, connection lost", true, "Yes", Stop::ConnectionLost},
        {"text file, server killed", true, "No", Stop::Killed},
        {"query, service stopped", false, "No", Stop::Stopped},
        {"query, server killed, a later job writes the file", false, "No", Stop::Killed, true},
        {"query, connection lost after the commit", false, "No", Stop::ConnectionLost, false, true},
        {"text file, earlier file kept, server killed after the commit", true, "Yes", Stop::Killed, false, true},
        {"query, connection lost twice", false, "No", Stop::ConnectionLost, false, false, 2},
        {"text file, server killed in the last batch's commit twice", true, "No", Stop::Killed, false, false, 2, true},
        {"text file, earlier file kept, killed before the files beside it went", true, "Yes", Stop::Killed, false, false,
         1, false, true},
    };
    const QString in = root.path() + "/in", out = root.path() + "/out";
    QDir().mkpath(in);
    QDir().mkpath(out);
    {
        QByteArray lines = "REC\n";
        for (int i = 1; i <= Rows; ++i)
            lines += "r" + QByteArray::number(i) + "\n";
        vxtest::writeFile(in + "/rows.txt", lines);
    }
    for (const auto &[code, name, path] : {std::tuple{1, "OUT", out}, std::tuple{2, "IN", in}})
        insert("Sys_Dir", {{"iDirCode", code}, {"sDirName", name}, {"sPath", path}, {"sClientPath", path},
                           {"sProcSvr", Machine}});
    const QByteArray earlier = "OLD\r\n";
    const auto start = [&] { vxtest::startProgram(svc, VX_VERANTIXSVC, {"E2E"}, root.path(), Machine); };
    auto holder = connect(database);
    start();
    QByteArray uninterrupted[2];
    int m = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++m;
        qint64 job = 900 + m;
        const QString where = QString(" where iJobCode = %1").arg(job);
        const QString file = QString("dst_%1.csv").arg(m);
        db->inOwnTransaction([&] {
            insert("IMP_MAIN", {{"iMainCode", m}, {"iVerNum", 1}, {"sName", "File " + QString::number(m)},
                                {"sCreatedBy", "TEST"}, {"iErrorSetCode", 1}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"},
                                {"sStatus", "Ready"}});
            if (c.textSource)
                insert("IMP_SRC", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "Text"}, {"iSrcDirCode", 2}});
            else
                insert("IMP_SRC", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "OLE DB"},
                                   {"sDBConnStr", connectionString(database)}});
            insert("IMP_DEST", {{"iMainCode", m}, {"iVerNum", 1}, {"sDBType", "File"}, {"iDestDirCode", 1},
                                {"sStopDBErr", "Yes"}, {"sTransControl", "Yes"}, {"iCommitEvery", FileCommitEvery}});
            insert("IMP_CFG", {{"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1}, {"iCfgSeq", 10},
                               {"sSrcSqlQry", c.textSource ? "" : "select ID, NAME from SRC order by ID"},
                               {"sSrcFileName", c.textSource ? "rows.txt" : ""}, {"sSrcKey1", c.textSource ? "" : "ID"},
                               {"sSqlHeader", "ID,NAME"}, {"sSqlFooter", "select 'END' as e"}});
            const QStringList names{"ID", "NAME"}, types{"INTEGER", "STRING"};
            // A text record is not cut into columns here: its body lines are alike.
            const QStringList maps = c.textSource ? QStringList{"\"T\"", "\"x\""} : names;
            for (int f = 0; f < 2; ++f) {
                if (!c.textSource)
                    insert("IMP_SRC_FLD", {{"iFldCode", m * 100 + f}, {"iCfgCode", m}, {"iMainCode", m},
                                           {"iVerNum", 1}, {"sFldName", names[f]}, {"sFldType", types[f]},
                                           {"iFldPosInFile", f + 1}, {"iVertual", 0}});
                insert("IMP_DEST_FLD", {{"iFldCode", m * 100 + 10 + f}, {"iTblCode", m}, {"iCfgCode", m},
                                        {"iMainCode", m}, {"iVerNum", 1}, {"sFldName", names[f]},
                                        {"sFldType", "STRING"}, {"sFldMap", maps[f]}, {"iFldPosInFile", f + 1}});
            }
            insert("IMP_DEST_TBL", {{"iTblCode", m}, {"iCfgCode", m}, {"iMainCode", m}, {"iVerNum", 1},
                                    {"iTblSeq", 1}, {"sTblName", QString("DST_%1").arg(m)}, {"sMethod", "File"},
                                    {"sLog", "No"}, {"sDestFileType", "Text"}, {"sSqlFileName", file},
                                    {"iDestDirCode", 1}, {"sBodySep", ","}, {"sPurge", c.purge},
                                    {"iDestFileRecLen", 8}});
        });
        if (QString(c.purge) == "Yes")
            vxtest::writeFile(out + "/" + file, earlier);

        const bool interrupted = c.stop != Stop::None;
        if (!interrupted)
            submit(job, m);
        // The run counter's hold of a lost clean-up has a lock of its own, taken once the commit's
        // is given back.
        const qint64 counterLock = job + 100000;
        const QString aside = root.path() + "/aside";
        for (int loss = 1; interrupted && loss <= c.losses; ++loss) {
            holder->exec(QString("select pg_advisory_lock(%1)").arg(job));
            if (c.afterTheCommit)
                exec(QString("insert into HOLD (iJobCode, sAt, iAfter) values (%1, 'Imp_Cfg', %2)").arg(job).arg(m));
            else
                exec(QString("insert into HOLD (iJobCode, sAt, iAfter) values (%1, 'Sys_Resume_Jobs', %2)")
                         .arg(job)
                         .arg(c.lastBatch ? Rows - Rows % FileCommitEvery : Rows + 1));
            if (c.cleanUpLost) {
                holder->exec(QString("select pg_advisory_lock(%1)").arg(counterLock));
                exec(QString("insert into HOLD (iJobCode, sAt, iAfter) values (%1, 'Imp_Cfg', %2)").arg(counterLock).arg(m));
            }
            if (loss == 1)
                submit(job, m);
            else
                exec("update Sys_Jobs_Que set iLocked = 0" + where);
            qint64 backend = heldBackend(job, 300);
            bool held = backend != 0;
            // The file is finished as the commit waits.
            EXPECT_TRUE(!held || c.lastBatch || QFile::exists(out + "/" + file));
            bool commitHeld = true;
            if (held && c.cleanUpLost) {
                QDir().mkpath(aside);
                for (const QString &f : QDir(out).entryList({"*dst_" + QString::number(m) + ".csv*"}, QDir::Files)) {
                    if (f != file) {
                        EXPECT_TRUE(QFile::copy(out + "/" + f, aside + "/" + f)) << f.toStdString();
                    }
                }
                exec("delete from HOLD" + where);
                holder->exec(QString("select pg_advisory_unlock(%1)").arg(job));
                commitHeld = false;
                backend = heldBackend(counterLock, 300);
                held = backend != 0;
            }
            if (held && c.stop == Stop::ConnectionLost)
                exec(QString("select pg_terminate_backend(%1)").arg(backend));
            if (held && c.stop == Stop::Killed) {
                ::kill(pid_t(svc.processId()), SIGKILL);
                svc.waitForFinished(60000);
            }
            if (held && c.cleanUpLost)
                for (const QString &f : QDir(aside).entryList(QDir::Files)) {
                    QFile::remove(out + "/" + f);
                    EXPECT_TRUE(QFile::rename(aside + "/" + f, out + "/" + f)) << f.toStdString();
                }
            if (held && c.stop == Stop::Stopped)
                svc.terminate();
            exec("delete from HOLD" + where);
            exec(QString("delete from HOLD where iJobCode = %1").arg(counterLock));
            if (commitHeld)
                holder->exec(QString("select pg_advisory_unlock(%1)").arg(job));
            if (c.cleanUpLost)
                holder->exec(QString("select pg_advisory_unlock(%1)").arg(counterLock));
            ASSERT_TRUE(held) << "the job never waited for the lock";
            if (c.stop == Stop::Stopped) {
                // The service stops once the job has gone on to a commit point; started again, it
                // takes the job up.
                ASSERT_TRUE(svc.waitForFinished(120000));
                EXPECT_EQ(svc.exitCode(), 0);
                start();
            } else {
                if (c.stop == Stop::Killed)
                    start();
                ASSERT_TRUE(markedError(job)) << dailyLog().toStdString();
                if (loss < c.losses)
                    continue;
                if (c.laterJob) {
                    job += 50;
                    submit(job, m);
                } else {
                    exec("update Sys_Jobs_Que set iLocked = 0" + where);
                }
            }
        }
        const QString done = QString("select count(*) from Sys_Jobs_Jnl where iJobCode = %1").arg(job);
        ASSERT_TRUE(vxtest::waitUntil([&] { return number(done) == 1; }, 600))
            << vxtest::QueryRows(*db, "select sMsg from Sys_Log").join("\n").toStdString();

        QFile written(out + "/" + file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        if (!interrupted) {
            // The uninterrupted run's file, read back by Python: header, every record, footer.
            const QList<QStringList> rows = vxtest::PythonCsvRows(written.fileName(), "cp1252");
            ASSERT_EQ(rows.size(), Rows + 2);
            EXPECT_EQ(rows.first(), (QStringList{"ID", "NAME"}));
            EXPECT_EQ(rows.value(1), c.textSource ? (QStringList{"T", "x"}) : (QStringList{"1", "N1"}));
            EXPECT_EQ(rows.value(Rows), c.textSource ? (QStringList{"T", "x"})
                                                     : (QStringList{QString::number(Rows), "N" + QString::number(Rows)}));
            EXPECT_EQ(rows.last(), QStringList{"END"});
            uninterrupted[c.textSource] = bytes;
        } else {
            const QByteArray expected = (QString(c.purge) == "Yes" ? earlier : QByteArray()) + uninterrupted[c.textSource];
            EXPECT_EQ(bytes.size(), expected.size());
            EXPECT_TRUE(bytes == expected);
        }
        EXPECT_EQ(vxtest::QueryRows(*db, "select iHeaderRecCount, iBodyRecCount, iFooterRecCount, iTblCode "
                                         "from Sys_DestTbl_Jnl" + QString(" where iJobCode = %1").arg(job)),
                  QStringList{QString("1|%1|1|%2").arg(Rows).arg(m)});
        // A query's file is loaded once, the killed job's and the later job's each once.
        EXPECT_EQ(number(QString("select count(*) from LOADED where T = 'DST_%1'").arg(m)),
                  c.textSource ? 0 : 1 + int(c.laterJob));
        // Nothing beside the file; the killed job's finished file, which the later job finds under
        // its name, is moved aside as any earlier file is.
        QStringList left = QDir(out).entryList({"*dst_" + QString::number(m) + ".csv*"}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.removeOne(file)) << left.join(", ").toStdString();
        EXPECT_EQ(left.size(), c.laterJob ? 1 : 0) << left.join(", ").toStdString();
        if (c.cleanUpLost) {
            // The later job holds the file it finds, which takes the place of the earlier one.
            const qint64 later = job + 50;
            submit(later, m);
            ASSERT_TRUE(vxtest::waitUntil([&] {
                return number(QString("select count(*) from Sys_Jobs_Jnl where iJobCode = %1").arg(later)) == 1
                    || number(QString("select count(*) from Sys_Jobs_Que where iJobCode = %1 and sStatus = 'Error'")
                                  .arg(later)) == 1;
            }, 600));
            EXPECT_EQ(number(QString("select count(*) from Sys_Jobs_Jnl where iJobCode = %1").arg(later)), 1)
                << vxtest::QueryRows(*db, "select sMsg from Sys_Log").join("\n").toStdString();
            QFile again(out + "/" + file);
            ASSERT_TRUE(again.open(QIODevice::ReadOnly));
            EXPECT_TRUE(again.readAll() == earlier + uninterrupted[c.textSource] + uninterrupted[c.textSource]);
            EXPECT_EQ(QDir(out).entryList({"*dst_" + QString::number(m) + ".csv*"}, QDir::Files | QDir::Hidden),
                      QStringList{file});
        }
    }
    EXPECT_TRUE(vxtest::stopsOnSigterm(svc, 120000));
}

} // namespace
