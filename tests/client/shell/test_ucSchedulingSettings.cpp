// The software update folder, a job's CPU mask and its daily suspension times, written as the
// client's windows write them and read as the job manager and the servers read them.
#include "SystemSettingsFixture.h"
#include "client/shell/ucJobAffinity.h"
#include "client/shell/ucJobCntMgr.h"
#include "client/shell/ucSysParams.h"
#include "common/ucDateRoutines.h"
#include "jobmanager/ucSuspendWindows.h"

#include <QDir>

using namespace vx::client;
using namespace shelltest;

namespace {

// Adds nothing to the fixture; the separate type gives these tests a suite name that can be
// instantiated for the backends on its own.
class SchedulingSettingsTest : public SystemSettingsFixture {};

TEST(SoftwareUpdateFolderCheck, RefusesEmptyAndMissingFoldersByTheirOwnText)
{
    vxtest::TempDir dir;
    // Only Updates is created, so the Missing path below is known not to exist.
    QDir().mkpath(dir.path() + "/Updates");
    struct Case {
        QString path;
        // Empty means the folder is accepted. A refusal repeats the path as typed, without
        // trimming: three blanks plus " does not exist" make the four leading spaces expected
        // below. Only the empty path gets a text of its own.
        QString error;
    } cases[] = {
        {"", "Software update folder must be entered!"},
        {"   ", "    does not exist"},
        {dir.path() + "/Missing", dir.path() + "/Missing does not exist"},
        {dir.path() + "/Updates", ""},
        // A path stored in the Windows form names the same folder here.
        {QString(dir.path() + "/Updates").replace('/', '\\'), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSoftwareUpdateFolder::Check(c.path), c.error) << c.path.toStdString();
}

TEST_P(SchedulingSettingsTest, UpdateFolderIsInsertedOnceThenUpdatedAsTyped)
{
    // Counts in the database at every call, so it shows whether a Save inserted or updated.
    const auto rows = [&] {
        return scalar("select count(*) from SYS_PARAMS where SPARAM_NAME = 'SW_UPDATE_PATH' and "
                      "SPARAM_CAT = 'SW_UPDATE_CAT'")
            .toInt();
    };
    // Load reports through bRecordExist whether it found a row. Here there is none, so it returns
    // an empty path and the Save that follows inserts the row with ISEQ 1.
    TSoftwareUpdateFolder first(db());
    EXPECT_EQ(first.Load(), "");
    EXPECT_FALSE(first.bRecordExist);
    // After C++ escaping this is a path with two leading backslashes. It has to come back exactly
    // so, not turned into forward slashes.
    first.Save("\\\\fileserver\\verantix\\updates");
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(scalar("select ISEQ from SYS_PARAMS where SPARAM_NAME = 'SW_UPDATE_PATH'").toInt(), 1);

    TSoftwareUpdateFolder later(db());
    EXPECT_EQ(later.Load(), "\\\\fileserver\\verantix\\updates");
    EXPECT_TRUE(later.bRecordExist);
    later.Save("/srv/updates");
    EXPECT_EQ(rows(), 1);
    // A new object has to read the row, so the check cannot be met by a value kept in memory.
    EXPECT_EQ(TSoftwareUpdateFolder(db()).Load(), "/srv/updates");

    // A row deleted while the window was open is written again, not lost.
    exec("delete from SYS_PARAMS where SPARAM_NAME = 'SW_UPDATE_PATH'");
    // The object still has bRecordExist true from its Load, although the row is gone. An update
    // alone would touch no row and the path would be lost, so Save has to insert here.
    later.Save("/srv/updates2");
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(TSoftwareUpdateFolder(db()).Load(), "/srv/updates2");
}

TEST(JobAffinityMask, CharacterKFromTheLeftIsProcessor32MinusK)
{
    // The mask is 32 characters with processor 0 at the right end: the last two characters are
    // processors 1 and 0, and the first character is processor 31.
    const QString lowTwo = QString(30, '0') + "11";
    EXPECT_TRUE(TJobAffinity::IsSet(lowTwo, 0));
    EXPECT_TRUE(TJobAffinity::IsSet(lowTwo, 1));
    EXPECT_FALSE(TJobAffinity::IsSet(lowTwo, 2));
    EXPECT_TRUE(TJobAffinity::IsSet("1" + QString(31, '0'), 31));
    // A mask shorter than 32 characters counts as unset: 31 ones become all zeros and are not
    // padded. A longer one keeps its first 32 characters. TScheduledJobs::AffinityText differs, as
    // it pads a short mask on the left.
    EXPECT_EQ(TJobAffinity::Normalised(""), QString(32, '0'));
    EXPECT_EQ(TJobAffinity::Normalised(QString(31, '1')), QString(32, '0'));
    EXPECT_EQ(TJobAffinity::Normalised(lowTwo + "1"), lowTwo);

    const QString server = QString(28, '0') + "1111";  // CPU 0 to 3 offered
    struct Case {
        const char *what;
        QString job;
        // Processor numbers of the ticked boxes, not positions in the mask text.
        std::vector<int> checked;
        QString expected;
    } cases[] = {
        {"unchecking CPU 1 leaves only the last character", lowTwo, {0}, QString(31, '0') + "1"},
        {"a processor the server does not offer keeps its stored state", "1" + QString(29, '0') + "10", {0, 3},
         "1" + QString(27, '0') + "1001"},
        {"an unset job mask takes the boxes", "", {2}, QString(29, '0') + "100"},
    };
    // Inside the server's mask the boxes decide, outside it the stored mask does. In the second
    // case the job has processors 31 and 1, and boxes 0 and 3 are ticked: 31 is not offered and
    // stays, 1 is offered but not ticked and goes, 3 and 0 are added, which gives "1", 27 zeros
    // and "1001".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The braces set all 32 boxes to false; the index is the processor number.
        std::array<bool, 32> boxes{};
        for (int n : c.checked)
            boxes[size_t(n)] = true;
        // Boxes of processors the server does not offer cannot change the mask, whatever they hold.
        for (int n = 4; n < 32; ++n)
            boxes[size_t(n)] = !boxes[size_t(n)];
        EXPECT_EQ(TJobAffinity::Edited(c.job, server, boxes), c.expected);
    }
}

TEST_P(SchedulingSettingsTest, AffinityIsWrittenByJobCode)
{
    // The second job is there to show that Store changes the row of its own code and leaves the
    // neighbour alone.
    addJob(501, "Standby", QString(32, '0'));
    addJob(502, "Standby", QString(32, '0'));
    const QString mask = QString(30, '0') + "10";
    EXPECT_TRUE(TJobAffinity::Store(db(), 502, mask));
    EXPECT_EQ(scalar("select sJobAffinity from Sys_Jobs_Que where iJobCode = 502").toString(), mask);
    EXPECT_EQ(scalar("select sJobAffinity from Sys_Jobs_Que where iJobCode = 501").toString(), QString(32, '0'));
    // No row has this code, and Store reports that by returning false.
    EXPECT_FALSE(TJobAffinity::Store(db(), 999, mask));
}

TEST_P(SchedulingSettingsTest, SuspensionTimesInsertThenUpdateAndTwoRowsCountAsNew)
{
    const vx::WallClock now{QDate(2026, 3, 14), QTime(9, 30, 15)};
    const auto rows = [&](int job) {
        return scalar(QString("select count(*) from Sys_Jobs_Que_Mgt where iJobCode = %1").arg(job)).toInt();
    };
    TJobCntMgr fresh(db(), 77);
    // Without a stored row Load fills both times from the given moment, with suspension on and
    // resumption off, and bEdit stays false so that Save inserts.
    TJobSuspendTimes t = fresh.Load(now);
    EXPECT_FALSE(fresh.bEdit);
    EXPECT_TRUE(t.iSuspend);
    EXPECT_FALSE(t.iResume);
    EXPECT_EQ(t.dtSuspend.date, now.date);
    EXPECT_EQ(t.dtResume.time, now.time);
    // The odd five seconds show that the times are stored to the second, and the two dates that
    // suspension and resumption may fall on different days.
    t.dtSuspend = {QDate(2026, 3, 14), QTime(22, 0, 5)};
    t.dtResume = {QDate(2026, 3, 15), QTime(6, 45, 0)};
    t.iResume = true;
    fresh.Save(t);
    EXPECT_EQ(rows(77), 1);
    EXPECT_EQ(scalar("select incHours from Sys_Jobs_Que_Mgt where iJobCode = 77").toInt(), 18);

    // Exactly one row is found, so bEdit is true and the Save below changes that row instead of
    // adding one.
    TJobCntMgr edit(db(), 77);
    const TJobSuspendTimes read = edit.Load(now);
    EXPECT_TRUE(edit.bEdit);
    EXPECT_EQ(read.dtSuspend.date, QDate(2026, 3, 14));
    EXPECT_EQ(read.dtSuspend.time, QTime(22, 0, 5));
    EXPECT_EQ(read.dtResume.date, QDate(2026, 3, 15));
    EXPECT_EQ(read.dtResume.time, QTime(6, 45, 0));
    EXPECT_TRUE(read.iSuspend);
    EXPECT_TRUE(read.iResume);
    TJobSuspendTimes changed = read;
    changed.iSuspend = false;
    edit.Save(changed);
    EXPECT_EQ(rows(77), 1);
    EXPECT_EQ(scalar("select iSuspend from Sys_Jobs_Que_Mgt where iJobCode = 77").toInt(), 0);

    // A job that already has two rows is treated as new and gets one more.
    exec("insert into Sys_Jobs_Que_Mgt (iJobCode, incHours, iSuspend, iResume) values (77, 18, 0, 0)");
    // With two rows Load does not choose between them: it shows the defaults for the given moment
    // and leaves bEdit false, so Save inserts and the count goes from 2 to 3.
    TJobCntMgr two(db(), 77);
    const TJobSuspendTimes shown = two.Load(now);
    EXPECT_FALSE(two.bEdit);
    EXPECT_EQ(shown.dtSuspend.time, now.time);
    two.Save(shown);
    EXPECT_EQ(rows(77), 3);
}

TEST_P(SchedulingSettingsTest, JobManagerSuspendsTheJobByTheTimeTheWindowWrote)
{
    addJob(601, "In Progress");
    // An hour ago, so the suspension is already due. The subtraction is done on date and time
    // together, because shortly after midnight the hour before belongs to the previous day.
    const QDateTime passed = QDateTime::currentDateTime().addSecs(-3600);
    TJobCntMgr window(db(), 601);
    // The job has no stored times yet, so Load returns suspension switched on and resumption off,
    // and only the suspension can act.
    TJobSuspendTimes t = window.Load({passed.date(), passed.time()});
    // Rebuilds the time from hour, minute and second to drop the milliseconds of the current time.
    t.dtSuspend = {passed.date(), QTime(passed.time().hour(), passed.time().minute(), passed.time().second())};
    window.Save(t);

    // Taken once and passed to both calls, so the second result differs because of the stored row
    // and not because time went on.
    const vx::TDateTime now = vx::NowDateTime();
    // The true result goes with one row in Sys_Suspend_Job, the record of the suspension.
    EXPECT_TRUE(vx::jobmanager::TSuspendWindows::ApplySuspendResumeToJob(db(), 601, "In Progress", now,
                                                                          [] { return vx::NowDateTime(); }));
    EXPECT_EQ(scalar("select count(*) from Sys_Suspend_Job where iJobCode = 601").toInt(), 1);
    // The window's time moved one day on, so the same pass does not act twice.
    EXPECT_FALSE(vx::jobmanager::TSuspendWindows::ApplySuspendResumeToJob(db(), 601, "In Progress", now,
                                                                           [] { return vx::NowDateTime(); }));
}

// Runs the TEST_P cases of this fixture once per backend. The plain TEST cases above use no
// database and run once.
INSTANTIATE_TEST_SUITE_P(Backends, SchedulingSettingsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
