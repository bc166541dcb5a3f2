// The cores a processing server is started on (taskset, systemd's CPUAffinity=, a container's CPU
// set) are the cores it uses. The real VerantixSvc started on the last core of this test's own
// set stays there with every job thread, whatever core a job's own text names, and the server
// row tells the clients that core; started on the test's whole set it shows that set. On an
// SQLite repository and on the PostgreSQL test server.
//
// Every wait below waits for the program's work, not for a time: the deadlines only keep a
// broken run finite.
#include "ServerInstallation.h"
#include "TestServers.h"
#include "TestSupport.h"
#include "common/ucDailyLog.h"
#include "common/ucTextRoutines.h"
#include "common/vxSqlStatement.h"
#include "setup/ucRepositoryCreator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <unistd.h>

using namespace vx;

namespace {

const QString Machine = QStringLiteral("CORESE2E");

enum class Repository { Sqlite, Postgres };

std::string RepositoryName(const testing::TestParamInfo<Repository> &info)
{
    return info.param == Repository::Sqlite ? "Sqlite" : "Postgres";
}

// The cores this test may run on, below 64, as bits: read here, not by the server's own
// routine, so that the server is measured against the system's word.
int64_t coresOfThisTest()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    int64_t cores = 0;
    for (int k = 0; k < 64; ++k)
        if (CPU_ISSET(k, &set))
            cores |= int64_t(1) << k;
    return cores;
}

// A 32-character core text: the last character stands for core 0.
QString coreText(int64_t cores)
{
    QString text(32, QLatin1Char('0'));
    for (int k = 0; k < 32; ++k)
        if (cores & (int64_t(1) << k))
            text[31 - k] = QLatin1Char('1');
    return text;
}

// Cpus_allowed_list of a status file under /proc.
QString cpusAllowed(const QString &statusFile)
{
    QFile f(statusFile);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("Cpus_allowed_list:"))
                return QString::fromLatin1(line.mid(18)).trimmed();
    return {};
}

class ServerCores : public ::testing::TestWithParam<Repository> {
protected:
    void SetUp() override
    {
        logDir = root.path() + "/log";
        outDir = root.path() + "/out";
        QDir().mkpath(logDir);
        QDir().mkpath(outDir);
        const QByteArray settings = "Log_Path=" + logDir.toUtf8() + "\r\n";
        if (GetParam() == Repository::Sqlite) {
            const QString repoFile = root.path() + "/repo.db";
            vxtest::WriteServerConfiguration(root.path(), settings, {"", repoFile, "", "QSQLITE", "", 6});
            db = DbConnection::openSqliteFile(repoFile);
        } else {
            pg = vxtest::pgServer();
            database = QString("vxcores_%1").arg(QCoreApplication::applicationPid());
            server = pg.host + ":" + QString::number(pg.port);
            {
                auto a = connect(pg.database);
                a->exec("drop database if exists " + database + " with (force)");
                a->exec("create database " + database);
            }
            vxtest::WriteServerConfiguration(root.path(), settings, {pg.password, database, server, "QPSQL", pg.user, 5});
            db = connect(database);
        }
        program = vxtest::InstallServerProgram(root.path(), VX_VERANTIXSVC, {VX_PROCESS_PLUGIN});
        pluginDir = root.path() + "/opt/Server/Template_Plug_Ins";
        setup::TRepositoryCreator(*db).create();
        exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr, iFmPriority, iToPriority, sStatus, iThreads, sLocked, "
             "iPollEvery) values (1, '" + Machine + "', 1, 10, 'Installed', 3, 'No', 5)");
        exec("insert into Sys_ErrorsSet (iErrorSetCode, sErrorSet, iMaxErrors) values (1, 'E2E', 1000)");
        exec("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr) values (1, 'OUT', '" + outDir +
             "', '" + outDir + "', '" + Machine + "')");
    }
    void TearDown() override
    {
        for (auto &p : servers) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(60000);
            }
        }
        db.reset();
        if (!database.isEmpty()) {
            try {
                connect(pg.database)->exec("drop database if exists " + database + " with (force)");
            } catch (...) {
            }
        }
    }
    std::unique_ptr<DbConnection> connect(const QString &name) const
    {
        return std::make_unique<DbConnection>(5, QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
                                                     .arg(server, name, pg.user, pg.password));
    }

    void exec(const QString &sql) { db->inOwnTransaction([&] { db->exec(sql); }); }
    QVariant scalar(const QString &sql)
    {
        SqlStatement q(*db);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }
    int count(const QString &from) { return scalar("select count(*) from " + from).toInt(); }
    bool waitFor(const std::function<bool()> &done, int seconds = 180) { return vxtest::waitUntil(done, seconds, 50); }
    bool completed(qint64 job) { return count(QString("Sys_Jobs_Jnl where iJobCode=%1 and sStatus='Completed'").arg(job)) == 1; }
    QString dailyLog()
    {
        QFile log(DailyLogFileName(Machine, logDir, "VerantixSvr", QDate::currentDate()));
        return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
    }
    QString errors()
    {
        SqlStatement q(*db);
        q.setSql("select sMsg from Sys_Log");
        q.exec();
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out.join("\n");
    }
    void insert(const QString &table, const QVariantMap &values)
    {
        QStringList cols, params;
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << it.key();
            params << ":" + it.key();
        }
        SqlStatement q(*db);
        q.setSql("insert into " + table + " (" + cols.join(',') + ") values (" + params.join(',') + ")");
        for (auto it = values.begin(); it != values.end(); ++it)
            q.setValue(it.key(), it.value());
        q.exec();
    }

    // Template 1 copies a table of ten rows of a data file into another; the template plug-in
    // holds each job at its start until the file `release` exists.
    void addHeldTemplate(const QString &release)
    {
        vxtest::writeFile(pluginDir + "/hold.cfg", release.toUtf8() + "\n");
        const QString dataFile = root.path() + "/data.db";
        {
            auto data = DbConnection::openSqliteFile(dataFile);
            data->inOwnTransaction([&] {
                data->exec("create table SRC (ID integer, NAME varchar(40))");
                data->exec("create table DST (ID integer primary key, NAME varchar(40))");
                for (int i = 1; i <= 10; ++i)
                    data->exec(QString("insert into SRC values (%1, 'N%1')").arg(i));
            });
        }
        const QString conn = "Provider=QSQLITE;Data Source=" + dataFile;
        db->inOwnTransaction([&] {
            insert("IMP_MAIN", {{"iMainCode", 1}, {"iVerNum", 1}, {"sName", "Held"}, {"sCreatedBy", "TEST"},
                                {"iErrorSetCode", 1}, {"sWhatIf", "No"}, {"sRulesTrgOn", "1"},
                                {"sBeforeExe", "vxp_process.DLL"}, {"SBEFOREEXECONFIG", "hold.cfg"}});
            insert("IMP_SRC", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", conn}});
            insert("IMP_DEST", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "OLE DB"}, {"sDBConnStr", conn},
                                {"sStopDBErr", "No"}, {"sTransControl", "Yes"}, {"iCommitEvery", 100},
                                {"iDestDirCode", 1}});
            insert("IMP_CFG", {{"iCfgCode", 11}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 10},
                               {"sSrcSqlQry", "select ID, NAME from SRC order by ID"}, {"sSrcKey1", "ID"}});
            for (int f = 1; f <= 2; ++f) {
                const QString name = f == 1 ? "ID" : "NAME";
                const QString type = f == 1 ? "INTEGER" : "STRING";
                insert("IMP_SRC_FLD", {{"iFldCode", 110 + f}, {"iCfgCode", 11}, {"iMainCode", 1}, {"iVerNum", 1},
                                       {"sFldName", name}, {"sFldType", type}, {"iFldPosInFile", f}, {"iVertual", 0}});
                insert("IMP_DEST_FLD", {{"iFldCode", 110 + f}, {"iTblCode", 11}, {"iCfgCode", 11}, {"iMainCode", 1},
                                        {"iVerNum", 1}, {"sFldName", name}, {"sFldType", type}, {"sFldMap", name},
                                        {"iFldPosInFile", f}});
            }
            insert("IMP_DEST_TBL", {{"iTblCode", 11}, {"iCfgCode", 11}, {"iMainCode", 1}, {"iVerNum", 1},
                                    {"iTblSeq", 1}, {"sTblName", "DST"}, {"sMethod", "Insert"}, {"sLog", "No"},
                                    {"sPrmyKey", "ID"}});
        });
    }
    void submit(qint64 job, const QString &jobAffinity)
    {
        db->inOwnTransaction([&] {
            insert("Sys_Jobs_Que", {{"iJobCode", job},        {"iMainCode", 1},      {"iVerNum", 1},
                                    {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", "Submitted"},
                                    {"iLocked", 0},           {"iJobType", 0},      {"iCallerJobCode", 0},
                                    {"iPriority", 5},         {"sProcSvr", Machine}, {"iStage", 1},
                                    {"iJobRunSeq", 0},        {"sJobAffinity", jobAffinity}});
        });
    }

    // Starts the server as taskset would: on the given cores (0: on this test's own).
    QProcess &startServerOn(int64_t cores)
    {
        servers.push_back(std::make_unique<QProcess>());
        QProcess &p = *servers.back();
        if (cores != 0)
            p.setChildProcessModifier([cores] {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int k = 0; k < 64; ++k)
                    if (cores & (int64_t(1) << k))
                        CPU_SET(k, &set);
                if (sched_setaffinity(0, sizeof set, &set) != 0)
                    _exit(126);
            });
        vxtest::startProgram(p, program, {}, root.path(), Machine.toLower());
        return p;
    }
    bool idle() { return scalar("select sStatus from Sys_Proc_Svr").toString() == "Idle"; }
    // Cpus_allowed_list of every thread of a process, by thread id.
    std::map<QString, QString> threadCores(qint64 pid)
    {
        const QString task = QString("/proc/%1/task").arg(pid);
        std::map<QString, QString> lists;
        for (const QString &tid : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            lists[tid] = cpusAllowed(task + "/" + tid + "/status");
        return lists;
    }

    vxtest::TempDir root;
    vxtest::PgServer pg;
    QString database, server, logDir, outDir, program, pluginDir;
    std::unique_ptr<DbConnection> db;
    std::vector<std::unique_ptr<QProcess>> servers;
};

// Started on one core, the server, its row and its job threads keep to that core. A job whose
// own text names another core (with the start core or without it) is refused that mask, as a
// mask beyond the server's always was: its thread gets the server's cores and the log says so.
TEST_P(ServerCores, StartedOnOneCoreEveryJobThreadStaysThere)
{
    const int64_t own = coresOfThisTest() & 0xFFFFFFFF;
    if (own == 0 || (own & (own - 1)) == 0)
        GTEST_SKIP() << "this test runs on one core (or none below 32): a server started on one of its cores "
                        "cannot be told from one started on all of them";
    const int last = 63 - __builtin_clzll(uint64_t(own));
    const int first = __builtin_ctzll(uint64_t(own));
    const int64_t lastCore = int64_t(1) << last, firstCore = int64_t(1) << first;
    const QString release = root.path() + "/release";
    addHeldTemplate(release);

    QProcess &svc = startServerOn(lastCore);
    ASSERT_TRUE(waitFor([&] { return idle(); })) << dailyLog().toStdString();
    EXPECT_EQ(scalar("select SPROCESSAFFINITY from Sys_Proc_Svr").toString(), coreText(lastCore));
    EXPECT_EQ(cpusAllowed(QString("/proc/%1/status").arg(svc.processId())), QString::number(last));
    std::set<QString> before;
    for (const auto &[tid, list] : threadCores(svc.processId()))
        before.insert(tid);

    struct Job {
        qint64 code;
        int64_t cores;  // the job's own text; 0: none
        bool refused;
    } jobs[] = {{1, 0, false}, {2, firstCore, true}, {3, firstCore | lastCore, true}};
    for (const Job &j : jobs)
        submit(j.code, coreText(j.cores));
    ASSERT_TRUE(waitFor([&] {
        return dailyLog().contains(":- Job#[3] Started") && scalar("select iActiveThreads from Sys_Proc_Svr").toInt() == 3;
    })) << dailyLog().toStdString() << errors().toStdString();

    // The jobs are held at their start: every thread there is now is one of the server's or of
    // its jobs.
    int jobThreads = 0;
    for (const auto &[tid, list] : threadCores(svc.processId())) {
        EXPECT_EQ(list, QString::number(last)) << "thread " << tid.toStdString();
        jobThreads += before.count(tid) ? 0 : 1;
    }
    EXPECT_GE(jobThreads, 3);

    const QString log = dailyLog();
    for (const Job &j : jobs) {
        const QString line = QString(":- Job#[%1] CPU Affinity:[").arg(j.code) +
                             TrimLeadingZeros(coreText(j.cores ? j.cores : lastCore)) + "]";
        EXPECT_TRUE(log.contains(line + (j.refused ? " Not Set !!!" : "\r\n"))) << line.toStdString() << "\n"
                                                                              << log.toStdString();
    }

    vxtest::writeFile(release, "");
    ASSERT_TRUE(waitFor([&] { return completed(1) && completed(2) && completed(3); })) << errors().toStdString();
    EXPECT_TRUE(vxtest::stopsOnSigterm(svc, 120000));
}

// Started on every core this test may use, the server shows them all, as it always has.
TEST_P(ServerCores, StartedOnTheTestsWholeSetShowsThatSet)
{
    const int64_t own = coresOfThisTest();
    QProcess &svc = startServerOn(0);
    ASSERT_TRUE(waitFor([&] { return idle(); })) << dailyLog().toStdString();
    EXPECT_EQ(scalar("select SPROCESSAFFINITY from Sys_Proc_Svr").toString(), coreText(own));
    // Cores from 32 on have no place in the texts; the server keeps to those below.
    if ((own & ~int64_t(0xFFFFFFFF)) == 0)
        EXPECT_EQ(cpusAllowed(QString("/proc/%1/status").arg(svc.processId())), cpusAllowed("/proc/self/status"));
    EXPECT_TRUE(vxtest::stopsOnSigterm(svc, 120000));
}

INSTANTIATE_TEST_SUITE_P(Repositories, ServerCores, ::testing::Values(Repository::Sqlite, Repository::Postgres),
                         RepositoryName);

} // namespace
