// Schedules at 02:30 on the days clocks change, in the Europe/Berlin time zone: the schedule
// dialog's checks, the queue row the submission writes, the job manager's decision on that row
// and the schedule grid that reads it back. The job manager and the server store wall-clock
// readings, so an hour that the local clock skips or repeats is a time like any other.
#include "ScriptedPrompter.h"
#include "ShellTestInstallation.h"
#include "WidgetTestSupport.h"
#include "client/common/ucQueryDataSet.h"
#include "client/jobs/ucScheduleValidator.h"
#include "client/jobs/widgets/JobWindows.h"
#include "client/jobs/widgets/fcSchedule.h"
#include "client/shell/ucSchduler.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucTemplateSubmission.h"
#include "common/ucDateRoutines.h"
#include "jobmanager/ucScheduledJobs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QComboBox>
#include <QDateEdit>
#include <QPointer>
#include <QTest>
#include <QTimeEdit>
#include <cstdlib>
#include <ctime>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// Before main and before any time call, so every local-time conversion of this process sees it.
const bool berlin = [] {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return true;
}();

// The last Sunday of a month of the first year after today in which it lies ahead.
QDate LastSunday(int month)
{
    for (int year = QDate::currentDate().year();; ++year) {
        QDate d(year, month, QDate(year, month, 1).daysInMonth());
        d = d.addDays(-(d.dayOfWeek() % 7));
        if (d > QDate::currentDate().addDays(1))
            return d;
    }
}

QString Wall(QDate day, QTime time) { return day.toString("yyyy-MM-dd") + time.toString(" HH:mm:ss"); }
QString Wall(TDateTime value) { return FormatDateTimeText("yyyy-mm-dd hh:nn:ss", value); }
TDateTime At(QDate day, int hour, int minute)
{
    return EncodeDate(day.year(), day.month(), day.day()) + (hour * 60 + minute) / 1440.0;
}

// The job manager's text-log lines.
struct ManagerLog : jobmanager::TBrokerLog {
    void text(const QString &line) override { lines << line; }
    void event(platform::EventType, int, const QString &) override {}
    QStringList lines;
};

enum class Field { Start, End, Run };

struct Case {
    const char *what;
    TScheduleRunType runType;
    Field field;        // the picker set to 02:30 on the day
    bool spring;        // the day clocks go forward, else the day they go back
    QString column;     // the queue column that must hold it
    int jmHour, jmMin;  // the job manager's clock on that day
    bool due;           // its verdict then
};

class ScheduleDaylightSavingTest : public testing::Test {
protected:
    ScheduleDaylightSavingTest() : inst(Backend::Sqlite) {}

    void SetUp() override
    {
        ASSERT_TRUE(berlin);
        ASSERT_FALSE(QDateTime(LastSunday(3), QTime(2, 30)).isValid()) << "TZ=Europe/Berlin did not take effect";
        dm = inst.startDataModule(state);
        ASSERT_TRUE(dm->bConnected);
        state.sUserID = "ADMIN";
        context.state = &state;
        context.dm = dm.get();
        RegisterJobWindows(registry);
        dm->dbMain->exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus) "
                         "values (5, 1, 'Night load', 'ADMIN', 0, 'Ready')");
    }

    // Submits template 5 as a scheduled job, the schedule dialog filled by `fill`; the job's
    // code, or 0 when the dialog refused.
    qint64 submit(const std::function<void(Tfc_Schedule *)> &fill)
    {
        bool refused = false;
        TSubmitDialogs dialogs;
        dialogs.askPriority = [this] {
            state.iJobType = 1;
            return true;
        };
        dialogs.askSchedule = [&] {
            QPointer<Tfc_Schedule> w = qobject_cast<Tfc_Schedule *>(registry.create("Tfc_Schedule", context, {}));
            EXPECT_NE(w, nullptr);
            w->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
            fill(w);
            const qsizetype shown = prompter.shownTexts().size();
            w->btnOK->click();
            refused = prompter.shownTexts().size() > shown;
            if (w && refused)
                w->close();
            return !refused;
        };
        TTemplateSubmission submission(*dm, state, dialogs);
        const TSubmitOutcome outcome = submission.Submit(5, 1, "ETL", QString(), QString());
        if (refused)
            return 0;
        EXPECT_EQ(outcome, TSubmitOutcome::Submitted);
        return qint64(state.iMainJobCode);
    }

    TRowSet queueRow(qint64 code)
    {
        SqlStatement q(*dm->dbMain);
        q.setSql("select q.*, m.sName from Sys_Jobs_Que q, Imp_Main m where q.iMainCode = m.iMainCode "
                 "and q.iVerNum = m.iVerNum and q.iJobCode = :c");
        q.setValue(u"c", code);
        TRowSet rows;
        rows.Open(q);
        return rows;
    }

    // The row as the job manager reads it.
    jobmanager::ScheduleRow scheduleRow(qint64 code)
    {
        SqlStatement q(*dm->dbMain);
        q.setSql("select * from Sys_Jobs_Que where iJobCode = :c");
        q.setValue(u"c", code);
        q.exec();
        EXPECT_TRUE(q.next());
        jobmanager::ScheduleRow r;
        r.iJobCode = code;
        r.dtActivateDate = jobmanager::DateTimeColumn(q, "dtActivateDate");
        r.dtTermDate = jobmanager::DateTimeColumn(q, "dtTermDate");
        r.dtNextRunAt = jobmanager::DateTimeColumn(q, "dtNextRunAt");
        r.iRecurrence = jobmanager::IntColumn(q, "iRecurrence");
        r.iCalculated = int(jobmanager::IntColumn(q, "iCalculated"));
        r.sStatus = jobmanager::TextColumn(q, "sStatus");
        r.sRunType = jobmanager::TextColumn(q, "sRunType");
        r.iRunHour = int(jobmanager::IntColumn(q, "iRunHour"));
        r.iRunMin = int(jobmanager::IntColumn(q, "iRunMin"));
        return r;
    }

    ShellInstallation inst;
    vxtest::ScriptedPrompter prompter;
    TMainState state;
    std::unique_ptr<Tdm_main> dm;
    TShellContext context;
    TWindowRegistry registry;
};

} // namespace

TEST_F(ScheduleDaylightSavingTest, TheHourClocksSkipOrRepeatIsStoredRunAndShown)
{
    const Case cases[] = {
        {"once in the skipped hour", TScheduleRunType::Once, Field::Run, true, "dtNextRunAt", 3, 1, true},
        {"daily from the skipped hour", TScheduleRunType::Daily, Field::Start, true, "dtActivateDate", 1, 0, false},
        {"daily ending in the skipped hour", TScheduleRunType::Daily, Field::End, true, "dtTermDate", 1, 0, false},
        {"once in the repeated hour", TScheduleRunType::Once, Field::Run, false, "dtNextRunAt", 2, 45, true},
    };
    const QTime gapTime(2, 30);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dm->dbMain->exec("delete from Sys_Jobs_Que");
        dm->dbMain->exec("delete from Sys_Cfg_Jnl");
        const QDate day = LastSunday(c.spring ? 3 : 10);
        const qint64 code = submit([&](Tfc_Schedule *w) {
            w->rbPriority->button(int(c.runType))->click();
            QDateEdit *date = c.field == Field::Start ? w->dtActivateDate1
                              : c.field == Field::End ? w->dtTermDate1
                                                      : w->dtNextRunAt1;
            QTimeEdit *time = c.field == Field::Start ? w->dtActivateDate2
                              : c.field == Field::End ? w->dtTermDate2
                                                      : w->dtNextRunAt2;
            date->setDate(day);
            time->setTime(gapTime);
            if (c.field != Field::End) {
                w->dtTermDate1->setDate(day.addDays(30));
                w->dtTermDate2->setTime(QTime(12, 0));
            }
            w->RunHour->setCurrentIndex(w->RunHour->findText("02"));
            w->RunMin->setCurrentIndex(w->RunMin->findText("30"));
            vxtest::SaveGrab(w, QString("Tfc_Schedule_%1").arg(QString(c.what).replace(' ', '_')));
        });
        if (code == 0) {
            ADD_FAILURE() << "refused: " << prompter.shownTexts().join("\n").toStdString();
            continue;
        }

        // The stored row holds the reading of the clock, as the person entered it.
        TRowSet row = queueRow(code);
        ASSERT_FALSE(row.Eof());
        QDateTime stored;
        ASSERT_TRUE(ReadDateTime(row.Value(c.column), stored));
        EXPECT_EQ(Wall(stored.date(), stored.time()), Wall(day, gapTime));

        // The job manager neither expires the job nor misses its run.
        const TDateTime now = At(day, c.jmHour, c.jmMin);
        ManagerLog log;
        EXPECT_EQ(jobmanager::TScheduledJobs::IsScheduledJobDue(*dm->dbMain, scheduleRow(code), now, log), c.due);
        EXPECT_EQ(log.lines, QStringList());
        row = queueRow(code);
        EXPECT_EQ(row.Text("sStatus"), "Standby");
        ASSERT_TRUE(ReadDateTime(row.Value("dtNextRunAt"), stored));
        EXPECT_EQ(Wall(stored.date(), stored.time()), Wall(day, gapTime)) << "the next run the manager keeps";

        // The grid shows the job in the 02:30 row of its day.
        TStringGridModel grid;
        Tuc_Scheduler scheduler(grid);
        ASSERT_EQ(scheduler.SetHeaderSizes(day, day, 600, 17), 1);
        scheduler.SetData(row);
        const int gridRow = Tuc_Scheduler::GetTimeRow(gapTime);
        ASSERT_EQ(scheduler.CellJobs(1, gridRow).size(), 1);
        EXPECT_TRUE(scheduler.CellJobs(1, gridRow).first().contains(QString::number(code)))
            << scheduler.CellJobs(1, gridRow).first().toStdString();
    }
}

TEST_F(ScheduleDaylightSavingTest, TheDefaultEndInTheSkippedHourIsKept)
{
    // Opened at 02:30 a year before the day clocks go forward: the default end, now + 365 days,
    // lies in the hour they skip.
    const QDate day = LastSunday(3);
    const QDateTime now(day.addDays(-365), QTime(2, 30));
    ASSERT_TRUE(now.isValid());
    const TScheduleOpening o = TScheduleValidator::Opening(now, std::nullopt);
    TScheduleEntry e;
    e.runType = TScheduleRunType::Daily;
    e.start = o.start;
    e.end = o.end;
    e.run = o.run;
    TMainState s;
    EXPECT_FALSE(TScheduleValidator::Apply(e, now, s).has_value());
    EXPECT_EQ(Wall(s.dtTermDate), Wall(day, QTime(2, 30)));
    EXPECT_EQ(Wall(s.dtActivateDate), Wall(now.date(), QTime(2, 31)));
}
