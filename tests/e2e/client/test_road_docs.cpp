// The documents of a finished job and the move of its template into a second repository, on
// the installed client: the demo's template is stored "Ready" and its job run to "Completed" by
// the installed daemons; in a first session the person prints the job's two reports, exports
// the template into a new template repository file and registers repositories A and B; in a
// second session the person picks B at start-up and imports the template.
#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "DemoTemplates.h"
#include "RoadReports.h"
#include "RoadTransfer.h"
#include "client/shell/widgets/fcMain.h"
#include "common/ucJobRows.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace e2eclient;

namespace {

QString scalar(vx::DbConnection &repo, const QString &sql, qint64 job)
{
    vx::SqlStatement q(repo);
    q.setSql(sql);
    q.setValue(u"job", job);
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

TEST(RoadDocs, ReportsOfACompletedJobAndTheTemplateMovedToRepositoryB)
{
    ClientRoadInstallation inst;
    inst.installAll();
    ASSERT_FALSE(testing::Test::HasFailure()) << "the installation failed";
    inst.installRepositoryB();
    ASSERT_FALSE(testing::Test::HasFailure()) << "repository B was not created";

    const vx::demo::TemplateSpec spec = vx::demo::DemoTemplate();
    qint64 job = 0;
    {
        auto repo = vx::DbConnection::openSqliteFile(inst.repositoryFile());
        const qint64 main =
            vx::demo::LoadTemplate(*repo, spec, kMachine, inst.dataFolder(), {inst.warehouseFile(), QString()});
        vx::TJobSubmission submission;
        submission.iMainCode = main;
        submission.iVerNum = 1;
        submission.sJobType = QStringLiteral("Immediate");
        submission.sSubmitedBy = kAdmin;
        job = vx::SubmitJob(*repo, submission);
    }
    inst.startDaemons();
    {
        auto repo = vx::DbConnection::openSqliteFile(inst.repositoryFile());
        // Finished: the queue row has gone into the journal.
        ASSERT_TRUE(vxtest::waitUntil(
            [&] { return scalar(*repo, QStringLiteral("select count(*) from Sys_Jobs_Que where iJobCode = :job"), job) == "0"; },
            300, 200))
            << "the job did not finish";
        ASSERT_EQ(scalar(*repo, QStringLiteral("select sStatus from Sys_Jobs_Jnl where iJobCode = :job"), job), "Completed");
    }

    QString file;
    int exitCode = RunClientSession({}, kAdmin, inst.adminPassword(), [&](vx::client::Tfc_main *main) {
        PrintJobReports(main, inst, spec.name);
        file = ExportAndRegisterEnvironments(main, inst, spec.name);
    });
    EXPECT_EQ(exitCode, 0);
    ASSERT_FALSE(file.isEmpty());

    bool reached = false;
    exitCode = RunClientSession(
        {}, kAdmin, inst.adminPassword(),
        [&](vx::client::Tfc_main *main) {
            reached = true;
            EXPECT_EQ(main->lblRepository->text().trimmed(), "B");
            ImportTemplate(main, file, spec.name);
        },
        PickEnvironmentAtStart(QStringLiteral("B"), kAdmin, inst.adminPassword()));
    EXPECT_TRUE(reached) << "the main window on B was not reached";
    EXPECT_EQ(exitCode, 0);
    inst.stopDaemons();
    ExpectSameTemplateInB(inst, spec.name);
}
