// The VerantixMgr program from end to end: configured the way an installation configures it
// (initial configuration file, settings file, connection file) on a private root, against an
// SQLite repository with two idle stand-in processing servers. It must assign the queued jobs,
// stamp its broker row, and end with status 0 and its stop lines on SIGTERM.
#include "TestSupport.h"
#include "common/ucDailyLog.h"
#include "common/ucSysConfig.h"
#include "common/vxSqlStatement.h"
#include "setup/ucRepositoryCreator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <optional>

using namespace vx;

namespace {

} // namespace

TEST(VerantixMgrProgram, AssignsJobsAndStopsOnSigterm)
{
    vxtest::TempDir root;
    std::optional<vxtest::ScopedEnv> underRoot(std::in_place, "VERANTIX_ROOT", root.path());
    const QString cfgRoot = root.path() + "/cfg";
    const QString logDir = root.path() + "/log";
    const QString repoFile = root.path() + "/repo.db";
    QDir().mkpath(logDir);
    vxtest::writeFile(root.path() + "/etc/Verantix/VerantixiniCfg.cfg", "[Main]\r\nPath=" + cfgRoot.toUtf8() + "\r\n");
    vxtest::writeFile(cfgRoot + "/Verantix/Server/VerantixCfg.cfg",
              "[Main]\r\nPollEvery=5\r\nLog_Path=" + logDir.toUtf8() + "\r\n");
    {
        TSysConfig installer(false, QString());
        ASSERT_TRUE(installer.SaveDBInfo("", repoFile, "", "QSQLITE", "", 6));
    }
    underRoot.reset();

    auto db = DbConnection::openSqliteFile(repoFile);
    setup::TRepositoryCreator(*db).create();
    db->exec("insert into Sys_Proc_Broker (sProcSvr, sBrokerType, sLocked, iPollEvery) values ('MGRE2E', 'Master', 'No', 0)");
    db->exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr, iFmPriority, iToPriority, sStatus, iThreads, sLocked) "
             "values (1, 'SVR_A', 1, 10, 'Idle', 2, 'No')");
    db->exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr, iFmPriority, iToPriority, sStatus, iThreads, sLocked) "
             "values (2, 'SVR_B', 1, 10, 'Idle', 2, 'No')");
    db->exec("insert into Sys_Jobs_Que (iJobCode, iMainCode, iVerNum, sJobType, sSubmitedBy, iPriority, sStatus, iJobType) "
             "values (1, 1000, 1, 'ETL', 'u', 3, 'Submitted', 0)");
    db->exec("insert into Sys_Jobs_Que (iJobCode, iMainCode, iVerNum, sJobType, sSubmitedBy, iPriority, sStatus, iJobType) "
             "values (2, 1000, 1, 'ETL', 'u', 1, 'Submitted', 0)");

    QProcess mgr;
    vxtest::startProgram(mgr, VX_VERANTIXMGR, {"E2E"}, root.path(), "mgre2e");
    ASSERT_EQ(mgr.state(), QProcess::Running);

    // Wait for the broker's work, not for a time: the deadline only keeps a broken run finite.
    auto assigned = [&] {
        SqlStatement q(*db);
        q.setSql("select count(*) from Sys_Jobs_Que where sProcSvr is not null and sProcSvr <> ''");
        q.exec();
        return q.next() ? q.value(0).toInt() : 0;
    };
    auto polled = [&] {
        SqlStatement q(*db);
        q.setSql("select dtLastPoll from Sys_Proc_Broker");
        q.exec();
        return q.next() && !q.value(0).isNull();
    };
    vxtest::waitUntil([&] { return (assigned() >= 2 && polled()) || mgr.state() != QProcess::Running; }, 60, 100);
    EXPECT_EQ(assigned(), 2);
    EXPECT_TRUE(polled());

    ASSERT_TRUE(vxtest::stopsOnSigterm(mgr, 30000));

    SqlStatement q(*db);
    q.setSql("select sProcSvr from Sys_Jobs_Que order by iJobCode");
    q.exec();
    QStringList servers;
    while (q.next())
        servers << q.value(0).toString();
    EXPECT_EQ(servers, QStringList({"SVR_B", "SVR_A"}));  // priority 1 first, to the first idle server

    QFile log(DailyLogFileName("MGRE2E", logDir, "VerantixMgr", QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QString text = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(text.contains(": Service Started, Computer Name: MGRE2E"));
    EXPECT_TRUE(text.contains(": JobID [2] was assigned to [SVR_A]"));
    EXPECT_TRUE(text.contains(": Service Stopped"));
    EXPECT_FALSE(text.contains("Exception")) << text.toStdString();
}
