/*
 * Drives the client's main window as a person would: opens a template, submits it as a job,
 * follows the job until it leaves its list, then compares the history windows and the warehouse
 * with the generator's counts. OpenForView yields the template window that Submit uses up, and the
 * job code Submit returns is the key by which later steps find the job's row in a grid. Checks are
 * non-fatal, so functions carry on after a failed expectation, guard their next access themselves
 * and hand back an empty job code when they cannot go on. SubmitAndWatch stops the daemons and
 * starts them again itself, while ScheduleOnceAndWatch starts none and needs them running. Each
 * modal window is answered in a nested handler that closes its window before the outer one goes
 * on.
 */
#include "RoadJobs.h"

#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "WindowStacking.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/MyStringGrid.h"
#include "client/jobs/widgets/fcJobJnl.h"
#include "client/jobs/widgets/fcJobPriority.h"
#include "client/jobs/widgets/fcJobQue.h"
#include "client/jobs/widgets/fcRunViews.h"
#include "client/jobs/widgets/fcSchedule.h"
#include "client/jobs/widgets/fcSystemMonitor.h"
#include "client/shell/ucJobChartBuilder.h"
#include "client/shell/ucSchduler.h"
#include "client/shell/widgets/CommandStrip.h"
#include "client/shell/widgets/ImageButton.h"
#include "client/shell/widgets/SchedulePane.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/fcMain.h"
#include "client/templates/widgets/fcConfig.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace e2eclient {

using namespace vx::client;

namespace {

// A generous bound on one job of the demo's customer file, from its due time to the journal.
constexpr int kJobSeconds = 180;

// The modal-window watch takes a window that stays modal for ten seconds for a forgotten one;
// a window watched while a job runs stays open longer.
struct LongWatch {
    // Lives for the scope that holds it, so the watch comes back on however that scope is left.
    // The destructor passes true whatever was set before, so the end of an inner LongWatch would
    // turn the watch on while an outer one still stands.
    LongWatch() { WatchForStrayModals(false); }
    ~LongWatch() { WatchForStrayModals(true); }
};

int FieldColumn(TMyDBGrid *grid, const QString &field)
{
    // The comparison ignores case because the tests spell fields both ways, as in "iJobCode" and
    // "IINSERTED". The first match wins. A missing column records a failure but does not stop the
    // test, so callers must cope with -1.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->ColumnFieldName(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    ADD_FAILURE() << grid->objectName().toStdString() << " has no column of " << field.toStdString();
    return -1;
}

QString Cell(TMyDBGrid *grid, int row, const QString &field)
{
    // A missing column reads as an empty string, the failure having been recorded by FieldColumn.
    // Because the result is trimmed, expected values are written without padding.
    const int column = FieldColumn(grid, field);
    return column < 0 ? QString() : grid->model()->index(row, column).data().toString().trimmed();
}

// Numbers shown as "12" or "12.0" are the same value.
bool SameValue(const QString &shown, const QString &value)
{
    // Both sides must parse as numbers to be compared as numbers. If either does not, as with a
    // template's name, the texts must match exactly, case included.
    bool a = false, b = false;
    const double x = shown.toDouble(&a), y = value.toDouble(&b);
    return a && b ? x == y : shown == value;
}

// The grid row whose field shows the value; -1 when none does.
int RowWhere(TMyDBGrid *grid, const QString &field, const QString &value)
{
    const int column = FieldColumn(grid, field);
    // The column test sits in the loop condition, so an unknown field skips the loop and ends in
    // -1 like a value that is not there. With several matching rows the topmost is taken.
    for (int r = 0; column >= 0 && r < grid->model()->rowCount(); ++r)
        if (SameValue(grid->model()->index(r, column).data().toString().trimmed(), value))
            return r;
    return -1;
}

int JobRow(TMyDBGrid *grid, const QString &job) { return RowWhere(grid, QStringLiteral("iJobCode"), job); }

void SelectRow(TMyDBGrid *grid, int row, const QString &field)
{
    // The row must exist: callers test for -1 first, since an invalid index would clear the
    // current cell instead of choosing one. They select the row before pressing the button that
    // opens its details or its template.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, FieldColumn(grid, field)));
}

qint64 ColumnSum(TMyDBGrid *grid, const QString &field)
{
    // Each cell goes through double because a count may be shown as "12.0", which toLongLong would
    // turn into 0. A blank cell adds nothing, and a grid without rows sums to 0.
    qint64 sum = 0;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        sum += qint64(Cell(grid, r, field).toDouble());
    return sum;
}

// Runs `step` every half second until it answers true; false after `seconds`.
bool Poll(const std::function<bool()> &step, int seconds)
{
    // The first step runs at once, without a wait. The time is tested only before a step, so a
    // slow step can overrun the limit, and no step follows once the limit has passed. With 0
    // seconds the step is not run at all.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < qint64(seconds) * 1000) {
        if (step())
            return true;
        // qWait keeps the event loop turning, so the windows repaint and handle their events
        // between two steps; a plain sleep would freeze them.
        QTest::qWait(500);
    }
    return false;
}

// Notes each status the watched job shows, once per change, with a picture when it runs.
void NoteStatus(QStringList &seen, const QString &status, QWidget *window, const QString &picture)
{
    // Only the last entry is compared, so a status that comes back later is noted again. After
    // this call the list is never empty, which lets the callers read seen.last() straight away.
    if (!seen.isEmpty() && seen.last() == status)
        return;
    seen << status;
    if (status == QLatin1String("In Progress"))
        Picture(window, picture);
}

// The window a command opened, as the class the step expects; otherwise a failure naming what
// opened instead, and that window closed.
template <class T>
T *Opened(QWidget *w, const char *command)
{
    // On null the caller has only to return. The unexpected window is closed here because nothing
    // else would answer it, and a modal window left open would hold up the command that opened it.
    auto *window = qobject_cast<T *>(w);
    if (!window) {
        ADD_FAILURE() << command << " opened " << w->metaObject()->className();
        w->close();
    }
    return window;
}

// What the processing server logged for a job, for a failure's message.
std::string JobLog(Tfc_main *main, const QString &job)
{
    // Reads through the client's own repository connection. The text is empty when the server
    // logged nothing for the job.
    vx::SqlStatement q(*main->context().dm->dbMain);
    q.setSql(QStringLiteral("select sMsg from Sys_Log where iJobCode = :job"));
    q.setValue(u"job", job.toLongLong());
    q.exec();
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    return lines.join(u'\n').toStdString();
}

} // namespace

// The template, chosen in the template list of the template view and opened with "View".
Tfc_Config *OpenForView(Tfc_main *main, const QString &name, const QString &picture)
{
    // The command switches between the template view and the schedule view, as
    // ScheduleOnceAndWatch shows by pressing it once each way. Without this test a press would
    // leave the template view when it is already showing.
    if (!main->IsTemplateView())
        ClickCommand(main, QStringLiteral("button:Scheduled Jobs/Queue"));
    TTemplateListPane *pane = main->templateListPane();
    TMyDBGrid *list = pane->dbgTemplates;
    int row = RowWhere(list, QStringLiteral("sName"), name);
    if (row < 0) {
        // The list shows a folder without the template: all templates.
        main->ShowFolderTemplates(std::nullopt);
        // The list has been filled anew, so the row has to be looked up again.
        row = RowWhere(list, QStringLiteral("sName"), name);
    }
    if (row < 0) {
        ADD_FAILURE() << "the template list does not show \"" << name.toStdString() << "\"";
        return nullptr;
    }
    SelectRow(list, row, QStringLiteral("sName"));
    QTest::mouseClick(pane->pnlViewTemplate, Qt::LeftButton);
    auto *config = WaitForTopLevel<Tfc_Config>();
    if (!config)
        return nullptr;
    (void)QTest::qWaitFor([config] { return config->isActiveWindow(); }, 5000);
    Picture(config, picture);
    // A missing button is recorded as a failure, but the window is still returned and the caller
    // goes on to Submit.
    EXPECT_TRUE(config->btnSubmit->isVisible()) << "a \"Ready\" template offers no Submit";
    return config;
}

// Presses Submit, answers the priority dialog with priority 5, immediate or (with `schedule`,
// which answers the schedule dialog) scheduled. Answers the main job's code.
QString Submit(Tfc_main *main, Tfc_Config *config, const QString &step,
               const std::function<void(Tfc_Schedule *)> &schedule)
{
    // The template window may be deleted once its job is submitted. The QPointer then turns null,
    // so the check after the dialogs does not touch a dead window; `config` itself must not be
    // used there.
    QPointer<Tfc_Config> window = config;
    WithModal([&] { QTest::mouseClick(config->btnSubmit, Qt::LeftButton); },
              [&](QWidget *w) {
                  auto *priority = Opened<Tfc_JobPriority>(w, "Submit");
                  if (!priority)
                      return;
                  ExpectInFront(priority, step + QStringLiteral("_priority_in_front"));
                  Choose(priority->cmbJobPrty, QStringLiteral("5"));
                  // Button 0 is immediate and button 1 scheduled. An empty `schedule` function
                  // counts as false, so leaving it out submits an immediate job.
                  priority->rbJobType->button(schedule ? 1 : 0)->click();
                  Picture(priority, step + QStringLiteral("_priority"));
                  // The answer to the schedule dialog is set up before OK is pressed, because that
                  // press leads to the dialog. The handler holds its own copy of `schedule`, so it
                  // does not depend on this handler's scope still being alive.
                  if (schedule) {
                      // The schedule dialog follows once the priority dialog has closed.
                      vxtest::AnswerNextModal([schedule](QWidget *s) {
                          auto *dialog = qobject_cast<Tfc_Schedule *>(s);
                          if (!dialog) {
                              ADD_FAILURE() << "the priority dialog was followed by " << s->metaObject()->className();
                              s->close();
                              return;
                          }
                          schedule(dialog);
                      });
                  }
                  priority->btnOK->click();
              },
              QStringLiteral("Submit Job for Processing \u2026"));
    // Deleted and merely hidden both count as closed. The wait gives the window up to ten seconds
    // to go after the last dialog is answered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 10000))
        << "the template window stayed open after Submit";
    // The main window's state holds the code as a double, and zero or less is taken to mean that
    // nothing was submitted.
    const double job = main->state().iMainJobCode;
    if (job <= 0) {
        ADD_FAILURE() << "no job was submitted";
        return {};
    }
    // The cast keeps the digits: QString::number on the double 1234567 would give "1.23457e+06",
    // which is no use for the job's row, its log or the loader's argument.
    return QString::number(qint64(job));
}

namespace {

// The customers the generator makes fail a validation rule: every 50th an e-mail address
// without "@", every 70th a negative credit limit.
std::set<qint64> RejectedCustomers(qint64 rows)
{
    // A set holds a customer who breaks both rules once. For 350 rows there are 7 multiples of 50
    // and 5 of 70, with 350 in both, so 11 customers are rejected.
    std::set<qint64> ids;
    for (qint64 i = 1; i <= rows; ++i)
        if (i % 50 == 0 || i % 70 == 0)
            ids.insert(i);
    return ids;
}

// Expects the details of a finished job that loaded the generator's whole file, and closes both
// the rejected records and the details window before returning.
void CheckJobDetails(Tfc_SystemMonitor *details, ClientRoadInstallation &inst)
{
    Picture(details, QStringLiteral("06_job_details"));
    EXPECT_EQ(details->edtStatus->text().trimmed(), "Completed");
    // As the generator prints them: read, written, rejected.
    const QString counts = QStringLiteral("%1,%2,%3")
                               .arg(ColumnSum(details->dbgCOnfig, QStringLiteral("iSourceCnt")))
                               .arg(ColumnSum(details->dbgDestRes, QStringLiteral("IINSERTED")))
                               .arg(ColumnSum(details->dbgDestRes, QStringLiteral("IREJCTED")));
    // The three sums are compared as one text, so a difference in any of them fails and the
    // message shows all three side by side.
    EXPECT_EQ(counts, inst.expectedCounts());
    EXPECT_EQ(details->dbgDestRes->model()->rowCount(), 1);
    // The row count check above does not stop the test, so an empty grid has to be kept from being
    // read at row 0.
    if (details->dbgDestRes->model()->rowCount() > 0) {
        EXPECT_EQ(Cell(details->dbgDestRes, 0, QStringLiteral("STBLNAME")), "CUSTOMER");
    }

    WithModal([&] { details->miDestRejected->trigger(); },
              [&](QWidget *w) {
                  auto *rejected = Opened<Tfc_DestRejected>(w, "\"Rejected \"");
                  if (!rejected)
                      return;
                  Picture(rejected, QStringLiteral("06_destination_rejected"));
                  // One row for each rule a customer failed: a customer divisible by both 50 and
                  // 70 fails both rules and shows twice.
                  std::multiset<qint64> keys, expected;
                  // Multisets compare without regard to the grid's row order but still count
                  // repeats, so a doubled or missing rejection shows up.
                  for (int r = 0; r < rejected->grid->model()->rowCount(); ++r)
                      keys.insert(Cell(rejected->grid, r, QStringLiteral("SKEY1")).toLongLong());
                  // The number of customers is the first field of the expected counts. The inner
                  // loop adds an id once for each failed rule: 100 gives 1 + 0, so one entry, and
                  // 350 gives 1 + 1, so two.
                  for (qint64 id : RejectedCustomers(inst.expectedCounts().section(u',', 0, 0).toLongLong()))
                      for (int failed = (id % 50 == 0) + (id % 70 == 0); failed > 0; --failed)
                          expected.insert(id);
                  EXPECT_EQ(keys, expected);
                  rejected->btnClose->click();
              });
    details->btnClose->click();
}

// The journal as the demo's loader reads it, checked against the generator's counts.
void CheckJournal(ClientRoadInstallation &inst, const QString &job)
{
    // The loader is a separate process with its own connections, so the journal is checked without
    // the client's help.
    QProcess loader;
    loader.start(QStringLiteral(VX_BUILD_DIR "/bin/vx_demo_loader"),
                 QStringList{QStringLiteral("journal")} + inst.repositoryArguments()
                     + QStringList{QStringLiteral("--warehouse"), inst.warehouseFile(), QStringLiteral("--job"), job,
                                   QStringLiteral("--expect"), inst.expectedCounts()});
    // False when the loader could not be started as well as when it ran past 60 seconds. The exit
    // status is tested too, because the exit code means nothing after a crash.
    const bool finished = loader.waitForFinished(60000);
    EXPECT_TRUE(finished && loader.exitStatus() == QProcess::NormalExit && loader.exitCode() == 0)
        << loader.readAllStandardOutput().toStdString() << loader.readAllStandardError().toStdString();
}

} // namespace

// Returns the job's code, or an empty string when the template cannot be opened or nothing was
// submitted. The daemons are started only in the queue window's handler, after the waiting row has
// been checked; starting them sooner could let the job move on before "Submitted" is seen.
QString SubmitAndWatch(Tfc_main *main, ClientRoadInstallation &inst, const QString &templateName)
{
    // No server may take the job up before the queue window has shown it.
    inst.stopDaemons();
    Tfc_Config *config = OpenForView(main, templateName, QStringLiteral("06_template_ready"));
    if (!config)
        return {};
    const QString job = Submit(main, config, QStringLiteral("06"));
    if (job.isEmpty())
        return {};

    // The queue shows the job waiting, then running, until it leaves.
    QStringList seen;
    WithModal([&] { ClickCommand(main, QStringLiteral("button:Immediate Jobs/Queue")); },
              [&](QWidget *w) {
                  auto *queue = Opened<Tfc_JobQue>(w, "\"Queue\"");
                  if (!queue)
                      return;
                  TMyDBGrid *grid = queue->dbgrdSource;
                  const int row = JobRow(grid, job);
                  EXPECT_GE(row, 0) << "the queue does not list job " << job.toStdString();
                  // A missing row has already been recorded as a failure; the guard only keeps the
                  // following reads off row -1.
                  if (row >= 0) {
                      SelectRow(grid, row, QStringLiteral("iJobCode"));
                      EXPECT_EQ(Cell(grid, row, QStringLiteral("sStatus")), "Submitted");
                      EXPECT_EQ(Cell(grid, row, QStringLiteral("sName")), templateName);
                      EXPECT_EQ(Cell(grid, row, QStringLiteral("iPriority")), "5");
                      EXPECT_EQ(Cell(grid, row, QStringLiteral("sSubmitedBy")), kAdmin);
                  }
                  Picture(queue, QStringLiteral("06_job_queue"));
                  LongWatch watching;
                  inst.startDaemons();
                  // "Refresh" as a person presses it while waiting.
                  const bool left = Poll(
                      [&] {
                          // A refresh can move rows, so the job is looked up by its code each time
                          // and never by a remembered row number.
                          queue->btnRefresh->click();
                          const int r = JobRow(grid, job);
                          if (r < 0)
                              return true;
                          NoteStatus(seen, Cell(grid, r, QStringLiteral("sStatus")), queue,
                                     QStringLiteral("06_job_queue_in_progress"));
                          // "Error" ends the wait too, since such a job need not leave the list
                          // and the full three minutes would be lost. The check after the loop
                          // tells the two endings apart.
                          return seen.last() == QLatin1String("Error");
                      },
                      kJobSeconds);
                  // Fails both when the time ran out and when an error was seen. The statuses
                  // noted and the server's log are gathered only if the check fails, as gtest
                  // evaluates the message only then.
                  EXPECT_TRUE(left && !seen.contains(QStringLiteral("Error")))
                      << "job " << job.toStdString() << " did not leave the queue; it showed "
                      << seen.join(", ").toStdString() << "\n" << JobLog(main, job);
                  Picture(queue, QStringLiteral("06_job_queue_left"));
                  queue->btnClose->click();
              },
              QStringLiteral("Job Queue"));

    // Its run in "Job History", its details and its rejected records.
    WithModal([&] { ClickCommand(main, QStringLiteral("button:Immediate Jobs/History")); },
              [&](QWidget *w) {
                  auto *history = Opened<Tfc_JobJnl>(w, "\"History\"");
                  if (!history)
                      return;
                  TMyDBGrid *grid = history->dbgrdSource;
                  const int row = JobRow(grid, job);
                  EXPECT_GE(row, 0) << "Job History does not list job " << job.toStdString();
                  if (row >= 0) {
                      SelectRow(grid, row, QStringLiteral("iJobCode"));
                      EXPECT_EQ(Cell(grid, row, QStringLiteral("sStatus")), "Completed");
                      Picture(history, QStringLiteral("06_job_history"));
                      // The details window opens on top of the history. Its handler has to close
                      // it before the history's own Close can be pressed below.
                      WithModal([&] { history->btnSysMonitor->click(); },
                                [&](QWidget *d) {
                                    auto *details = Opened<Tfc_SystemMonitor>(d, "\"View\"");
                                    if (!details)
                                        return;
                                    CheckJobDetails(details, inst);
                                });
                  }
                  history->btnClose->click();
              },
              QStringLiteral("Job History"));

    CheckJournal(inst, job);

    // Row 3 of the customer file is "3,dmitri,Smith,dmitri.smith3@example.com,IT,611,20200122":
    // the name in proper and upper case, the country named through COUNTRY_NAMES, the limit
    // times 1.5 and the date as yyyy-mm-dd.
    auto warehouse = vx::DbConnection::openSqliteFile(inst.warehouseFile());
    vx::SqlStatement q(*warehouse);
    q.setSql(QStringLiteral("select CUST_ID, FULL_NAME, EMAIL, COUNTRY, COUNTRY_NAME, CREDIT_LIMIT, SIGNUP_DATE "
                            "from CUSTOMER where CUST_ID = 3"));
    q.exec();
    // If customer 3 is not in the warehouse the list stays empty, and the comparison below fails
    // against an empty text rather than reading a missing row. For a loaded row, 611 times 1.5
    // gives the 916.5 expected.
    QStringList values;
    if (q.next())
        for (int i = 0; i < 7; ++i)
            values << q.value(i).toString();
    EXPECT_EQ(values.join(u'|'), "3|Dmitri SMITH|dmitri.smith3@example.com|IT|Italy|916.5|2020-01-22");
    return job;
}

// Answers one "key|message" text for each rejected record, in the grid's order. The job must have
// completed beforehand, since nothing here waits for it. An empty list can mean no rejections or a
// window that did not open; the latter leaves a recorded failure.
QStringList RejectionsShown(Tfc_main *main, const QString &job, const QString &step)
{
    QStringList shown;
    WithModal([&] { ClickCommand(main, QStringLiteral("button:Immediate Jobs/History")); },
              [&](QWidget *w) {
                  auto *history = Opened<Tfc_JobJnl>(w, "\"History\"");
                  if (!history)
                      return;
                  ExpectInFront(history, step + QStringLiteral("_job_history"));
                  TMyDBGrid *grid = history->dbgrdSource;
                  const int row = JobRow(grid, job);
                  EXPECT_GE(row, 0) << "Job History does not list job " << job.toStdString();
                  if (row >= 0) {
                      SelectRow(grid, row, QStringLiteral("iJobCode"));
                      EXPECT_EQ(Cell(grid, row, QStringLiteral("sStatus")), "Completed") << JobLog(main, job);
                      WithModal([&] { history->btnSysMonitor->click(); },
                                [&](QWidget *d) {
                                    auto *details = Opened<Tfc_SystemMonitor>(d, "\"View\"");
                                    if (!details)
                                        return;
                                    ExpectInFront(details, step + QStringLiteral("_job_details"));
                                    WithModal([&] { details->miDestRejected->trigger(); },
                                              [&](QWidget *r) {
                                                  auto *rejected = Opened<Tfc_DestRejected>(r, "\"Rejected \"");
                                                  if (!rejected)
                                                      return;
                                                  ExpectInFront(rejected, step + QStringLiteral("_rejected"));
                                                  Picture(rejected, step + QStringLiteral("_destination_rejected"));
                                                  // The rows are copied out while the window is still
                                                  // open, because the grid belongs to it.
                                                  for (int i = 0; i < rejected->grid->model()->rowCount(); ++i)
                                                      shown << Cell(rejected->grid, i, QStringLiteral("SKEY1")) + "|"
                                                                   + Cell(rejected->grid, i, QStringLiteral("SERRORMSG"));
                                                  rejected->btnClose->click();
                                              });
                                    details->btnClose->click();
                                });
                  }
                  history->btnClose->click();
              },
              QStringLiteral("Job History"));
    return shown;
}

// Needs the daemons running, and returns an empty string if the template cannot be opened or
// nothing is submitted. On its full path it presses the view command twice, so the main window
// ends in the template view again.
QString ScheduleOnceAndWatch(Tfc_main *main, ClientRoadInstallation &inst, const QString &templateName)
{
    // The template purges CUSTOMER before it loads, so the same customers load again.
    Tfc_Config *config = OpenForView(main, templateName, QStringLiteral("07_template_ready"));
    if (!config)
        return {};
    // The run a minute ahead ("Once"); the dialog's start time is a minute after it opened.
    auto runAt = std::make_shared<QDateTime>();
    // The dialog's handler is copied on its way through Submit. The shared pointer lets each copy
    // write the same run time, which the grid checks and the wait below then read.
    const QString job = Submit(main, config, QStringLiteral("07"), [runAt](Tfc_Schedule *d) {
        d->rbPriority->button(0)->click();
        // Date and time come from one moment, so a run past midnight stays consistent: at
        // 23:59:30, 65 seconds more is 00:00:35 on the next day, and both editors follow.
        const QDateTime run = QDateTime::currentDateTime().addSecs(65);
        d->dtNextRunAt1->setDate(run.date());
        // The run time is then read back from the editors, so the later checks use what the dialog
        // really holds rather than what was asked of it.
        d->dtNextRunAt2->setTime(run.time());
        *runAt = QDateTime(d->dtNextRunAt1->date(), d->dtNextRunAt2->time());
        Picture(d, QStringLiteral("07_schedule"));
        d->btnOK->click();
    });
    if (job.isEmpty())
        return {};

    // The schedule view: the list, the grid's cell of the run time and the chart.
    ClickCommand(main, QStringLiteral("button:Scheduled Jobs/Queue"));
    EXPECT_FALSE(main->IsTemplateView());
    TSchedulePane *pane = main->schedulePane();
    TMyDBGrid *list = pane->JobGrid();
    const int row = JobRow(list, job);
    EXPECT_GE(row, 0) << "the scheduled jobs do not list job " << job.toStdString();
    if (row >= 0) {
        SelectRow(list, row, QStringLiteral("iJobCode"));
        EXPECT_EQ(Cell(list, row, QStringLiteral("sStatus")), "Standby");
        EXPECT_EQ(Cell(list, row, QStringLiteral("sRunType")), "Once");
        EXPECT_EQ(Cell(list, row, QStringLiteral("sName")), templateName);
    }
    Picture(main, QStringLiteral("07_scheduled_jobs"));

    const Tuc_Scheduler &scheduler = pane->Scheduler();
    int day = -1;
    // Day columns start at 1. A run date outside the days shown leaves `day` at -1, which fails
    // the check below and skips the grid steps.
    for (int c = 1; c <= scheduler.DayColumns(); ++c)
        if (scheduler.GetCellDateTime(c, 0).date() == runAt->date())
            day = c;
    const int halfHour = Tuc_Scheduler::GetTimeRow(runAt->time());
    EXPECT_GE(day, 1) << "the schedule grid has no column for " << runAt->date().toString().toStdString();
    if (day >= 1) {
        TMyStringGrid *grid = pane->ScheduleGrid();
        // GetCell takes the column first and then the row, the reverse of the model's index()
        // below. The filled square marks a half hour that has a job.
        EXPECT_EQ(grid->Model().GetCell(day, halfHour), QString(QChar(0x25A0)));
        const QModelIndex cell = grid->model()->index(halfHour, day);
        // visualRect answers in viewport coordinates, so the cell must be scrolled into view first
        // or the click would land outside the visible area.
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QListWidget *jobs = pane->JobDropDown();
        EXPECT_TRUE(jobs->isVisible());
        // Holds only while no other job is scheduled in the same half hour.
        EXPECT_EQ(jobs->count(), 1);
        if (jobs->count() == 1) {
            // The ":(" after the code makes the match exact: job 12 is not mistaken for "123:(".
            EXPECT_TRUE(jobs->item(0)->text().startsWith(job + ":(")) << jobs->item(0)->text().toStdString();
        }
        Picture(main, QStringLiteral("07_schedule_grid"));
        jobs->hide();
    }

    ClickTab(pane->Pages()->tabBar(), 1);
    // (-1, -1) stands for not found, as the chart's cells are looked up by column and row.
    QPoint box(-1, -1);
    for (auto it = pane->Chart().cells.begin(); it != pane->Chart().cells.end(); ++it) {
        qint64 code = 0;
        // The code is read only when the cell is a job's, thanks to the order of the two tests.
        if (JobChartBuilder::IsJobCell(it.value(), &code) && QString::number(code) == job)
            box = it.key();
    }
    EXPECT_NE(box, QPoint(-1, -1)) << "the job chart does not show job " << job.toStdString();
    if (box != QPoint(-1, -1)) {
        // The status stands one row above the job's own cell: a job at (3, 5) has its status at
        // (3, 4).
        EXPECT_EQ(pane->Chart().cell(box.x(), box.y() - 1), "Standby");
    }
    Picture(main, QStringLiteral("07_job_chart"));
    ClickTab(pane->Pages()->tabBar(), 0);

    // The list's "Refresh" until the job has run and left the list.
    QAction *refresh = pane->JobsMenu()->actions().value(0);
    // An empty menu gives a null action, which fails here and also keeps the wait below from
    // starting.
    EXPECT_TRUE(refresh && refresh->text() == QLatin1String("Refresh"));
    QStringList seen;
    // Seconds still to go until the run, or 0 if it has passed while the views were checked. With
    // 40 seconds left the wait may last 220: 40 to fall due and 180 to run.
    const int due = int(std::max<qint64>(0, QDateTime::currentDateTime().secsTo(*runAt)));
    const bool left = refresh && Poll(
                                     [&] {
                                         refresh->trigger();
                                         const int r = JobRow(list, job);
                                         if (r < 0)
                                             return true;
                                         NoteStatus(seen, Cell(list, r, QStringLiteral("sStatus")), main,
                                                    QStringLiteral("07_scheduled_job_in_progress"));
                                         return seen.last() == QLatin1String("Error");
                                     },
                                     due + kJobSeconds);
    EXPECT_TRUE(left && !seen.contains(QStringLiteral("Error")))
        << "job " << job.toStdString() << " did not run; it showed " << seen.join(", ").toStdString() << "\n"
        << JobLog(main, job);

    // Counts the whole table, so it also shows that the purge took place: without it the earlier
    // load's rows would be counted as well. The expected value is the second field; "100,97,3"
    // would give 97.
    auto warehouse = vx::DbConnection::openSqliteFile(inst.warehouseFile());
    vx::SqlStatement count(*warehouse);
    count.setSql(QStringLiteral("select count(*) from CUSTOMER"));
    count.exec();
    EXPECT_EQ(count.next() ? count.value(0).toString() : QString(), inst.expectedCounts().section(u',', 1, 1))
        << "rows in CUSTOMER after the scheduled run";

    WithModal([&] { ClickCommand(main, QStringLiteral("button:Scheduled Jobs/History")); },
              [&](QWidget *w) {
                  // Scheduled runs have a history window of their own class, although the
                  // command's name is the same as for immediate jobs.
                  auto *history = Opened<Tfc_SchJobJnl>(w, "\"History\"");
                  if (!history)
                      return;
                  TMyDBGrid *grid = history->dbgrdSource;
                  const int r = JobRow(grid, job);
                  EXPECT_GE(r, 0) << "Scheduled Job History does not list job " << job.toStdString();
                  if (r >= 0) {
                      SelectRow(grid, r, QStringLiteral("iJobCode"));
                      EXPECT_EQ(Cell(grid, r, QStringLiteral("sStatus")), "Completed");
                      EXPECT_EQ(Cell(grid, r, QStringLiteral("sRunType")), "Once");
                  }
                  Picture(history, QStringLiteral("07_scheduled_job_history"));
                  history->btnClose->click();
              },
              QStringLiteral("Scheduled Job History"));

    ClickCommand(main, QStringLiteral("button:Scheduled Jobs/Queue"));
    EXPECT_TRUE(main->IsTemplateView());
    return job;
}

} // namespace e2eclient
