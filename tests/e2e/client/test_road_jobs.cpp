// The job steps of the client road on their own: the demo's "Demo customers" template is stored
// as "Ready" rows, then the person submits it, follows the job, and schedules it once more.
#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "DemoTemplates.h"
#include "RoadJobs.h"
#include "client/shell/widgets/fcMain.h"
#include "common/vxSqlStatement.h"

#include <gtest/gtest.h>

using namespace e2eclient;

namespace {

class RoadJobs : public testing::Test {
protected:
    void SetUp() override
    {
        inst.installAll();
        ASSERT_FALSE(HasFailure()) << "the installation failed";
        auto repo = vx::DbConnection::openSqliteFile(inst.repositoryFile());
        // The messages of the rules' error numbers in the installation's validation set, which
        // the rejected-records views show beside each rejection.
        const QVariant set = vx::demo::scalar(*repo, QStringLiteral("select min(iErrorSetCode) from Sys_ErrorsSet"));
        repo->inOwnTransaction([&] {
            vx::demo::insert(*repo, QStringLiteral("Sys_Errors"),
                             {{"iErrorSetCode", set}, {"iErrorNum", 1}, {"sErrorMsg", "E-mail address without @"}});
            vx::demo::insert(*repo, QStringLiteral("Sys_Errors"),
                             {{"iErrorSetCode", set}, {"iErrorNum", 2}, {"sErrorMsg", "Negative credit limit"}});
        });
        vx::demo::Warehouse warehouse;
        warehouse.sqliteFile = inst.warehouseFile();
        vx::demo::LoadTemplate(*repo, vx::demo::DemoTemplate(), kMachine, inst.dataFolder(), warehouse);
    }
    ClientRoadInstallation inst;
};

} // namespace

TEST_F(RoadJobs, ReadyTemplateSubmittedAndScheduled)
{
    inst.startDaemons();
    QString immediate, scheduled;
    const int exitCode = RunClientSession({}, kAdmin, inst.adminPassword(), [&](vx::client::Tfc_main *main) {
        immediate = SubmitAndWatch(main, inst, QStringLiteral("Demo customers"));
        scheduled = ScheduleOnceAndWatch(main, inst, QStringLiteral("Demo customers"));
    });
    EXPECT_EQ(exitCode, 0);
    inst.stopDaemons();
    ASSERT_FALSE(immediate.isEmpty());
    ASSERT_FALSE(scheduled.isEmpty());

    // Both runs in the journal, one immediate and one scheduled, and nothing left queued.
    auto repo = vx::DbConnection::openSqliteFile(inst.repositoryFile());
    vx::SqlStatement q(*repo);
    q.setSql(QStringLiteral("select iJobCode, iJobType, sStatus from Sys_Jobs_Jnl order by iJobCode"));
    q.exec();
    QStringList runs;
    while (q.next())
        runs << QStringLiteral("%1|%2|%3").arg(q.value(0).toLongLong()).arg(q.value(1).toInt()).arg(q.value(2).toString());
    EXPECT_EQ(runs, (QStringList{immediate + "|0|Completed", scheduled + "|1|Completed"}));
    q.setSql(QStringLiteral("select count(*) from Sys_Jobs_Que"));
    q.exec();
    EXPECT_TRUE(q.next() && q.value(0).toInt() == 0);
}

