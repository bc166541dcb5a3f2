/*
 * Shows one job run with its header, its source and destination counts and its resume information,
 * and polls for changes unless it is a journal run. FormShow works out the run from the hand-over
 * properties, creates the TJobRunMonitor whose datasets the grids show, and opens it. Each tick
 * goes through RefreshDetails to showRefresh, which repaints the window or, once the run has left
 * the queue, closes it and refreshes the opener. Commands and child windows run inside
 * withTimerStopped, which holds the poll back and shows their errors. The grids have to let go of
 * the datasets before the monitor is destroyed.
 */
#include "fcSystemMonitor.h"

#include "client/common/widgets/FileDialogs.h"
#include "fcInternalLog.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/MyDBGridPrintSource.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/jobs/ucJobDetailsReport.h"
#include "client/jobs/ucReports.h"
#include "client/jobs/ucRunViews.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/AdminWindowParts.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "common/ucAppConstants.h"
#include "common/ucDBRoutines.h"
#include "common/ucDateRoutines.h"
#include "common/ucTextRoutines.h"
#include "platform/vxFolders.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// One grid column to show, found by its field name. A list should hold a single entry of width 0,
// because ArrangeColumns gives the spare room to the last one it finds.
struct TColumn {
    const char *field;
    const char *title;
    int width;  // 0: takes the width the other columns leave
};

// Shows the listed fields in their order with their titles and widths; every other column of
// the dataset is hidden.
void ArrangeColumns(TMyDBGrid *grid, std::initializer_list<TColumn> shown)
{
    TQueryDataSet *ds = grid->DataSet();
    // Field indexes are used as model columns below, so the two counts have to match. A dataset
    // without fields, or a grid model that differs from it, leaves the grid untouched.
    if (!ds || ds->FieldCount() == 0 || grid->model()->columnCount() != ds->FieldCount())
        return;
    QHeaderView *header = grid->horizontalHeader();
    for (int c = 0; c < ds->FieldCount(); ++c)
        grid->setColumnHidden(c, true);
    int position = 0;
    for (const TColumn &col : shown) {
        const int c = ds->FieldIndex(QString::fromLatin1(col.field));
        // A field the query does not return is skipped without using up a position, so the next
        // one closes the gap.
        if (c < 0)
            continue;
        // moveSection works on visual places while c is the logical column, which no move changes.
        // The visual index is asked for each time because earlier moves shift the others: to put
        // the third of three columns first, section 2 moves to 0.
        header->moveSection(header->visualIndex(c), position++);
        grid->SetColumnTitle(c, QString::fromLatin1(col.title));
        grid->setColumnHidden(c, false);
        if (col.width > 0)
            grid->setColumnWidth(c, col.width);
    }
    // The free column takes what the others leave, with room for a scroll bar.
    int used = 0, free = -1;
    // Adds up only the columns that are present, so the width of a missing field goes to the free
    // column.
    for (const TColumn &col : shown) {
        const int c = ds->FieldIndex(QString::fromLatin1(col.field));
        if (c < 0)
            continue;
        if (col.width > 0)
            used += col.width;
        else
            free = c;
    }
    if (free >= 0) {
        // With the source grid's fixed 275 and at least two records, a viewport of 800 leaves 800
        // - 275 - 18 = 507. One of 350 would leave 57, so the minimum of 120 applies.
        const int room = grid->viewport()->width() - used - (ds->RecordCount() >= 2 ? 18 : 0);
        grid->setColumnWidth(free, std::max(120, room));
    }
}

void ArrangeSourceGrid(TMyDBGrid *g)
{
    ArrangeColumns(g, {{"ICFGSEQ", "Sequence", 75}, {"SDESCRIPTION", "Sequence Name", 0},
                       {"iSourceCnt", "Processed", 100}, {"iRejcted", "Rejected", 100}});
}
void ArrangeDestinationGrid(TMyDBGrid *g)
{
    ArrangeColumns(g, {{"ICFGSEQ", "Sequence", 75}, {"STBLNAME", "Destination Table", 0}, {"IINSERTED", "Inserted", 100},
                       {"IUPDATED", "Updated", 100}, {"IDELETED", "Deleted", 100}, {"IREJCTED", "Rejected", 100}});
}
// The fixed columns take 75 + 4 * 150 = 675, so the table name soon falls back to its minimum: a
// viewport of 780 leaves 105 at most, which becomes 120.
void ArrangeResumeGrid(TMyDBGrid *g)
{
    ArrangeColumns(g, {{"ICFGSEQ", "Sequence #", 75}, {"STBLNAME", "Destination Table", 0},
                       {"IRESUMESRCCNT", "Resume From", 150}, {"SKEY1", "First Key", 150},
                       {"SKEY2", "Second Key", 150}, {"SKEY3", "Third Key", 150}});
}

// A value that does not read as a date gives an empty text, so showHeader clears the field instead
// of keeping an earlier date.
QString DateText(const QVariant &value)
{
    QDateTime t;
    if (!ReadDateTime(value, t))
        return {};
    const TFormatSettings fs = FormatSettingsDefaults();
    return FormatDateAndTime(fs.ShortDateFormat, fs.LongTimeFormat, QDateTimeToDateTime(t), fs);
}

QLineEdit *Field(const QString &name)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

QPushButton *Button(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    b->setFixedSize(100, 25);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Builds and wires the window without creating the monitor; monitor_ stays null until FormShow,
// which is why the grid handlers test it. Without a registry argument the shared instance is used.
Tfc_SystemMonitor::Tfc_SystemMonitor(const TShellContext &context, QWidget *parent, TWindowRegistry *registry)
    : Tfc_base(parent), context_(context), registry_(registry ? registry : &TWindowRegistry::instance())
{
    setObjectName(QStringLiteral("fc_SystemMonitor"));
    setWindowTitle(QStringLiteral("Job Details"));
    resize(900, 620);
    refreshTimer.setSingleShot(false);
    // Never polls faster than every 5000 ms: an iPollEvery of 2000 becomes 5000, one of 30000
    // stays.
    refreshTimer.setInterval(std::max(5000, context.dm ? context.dm->iPollEvery : 5000));
    connect(&refreshTimer, &QTimer::timeout, this, &Tfc_SystemMonitor::refreshTimerTimer);

    // header
    pnlHeader = new QWidget;
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    auto *head = new QGridLayout(pnlHeader);
    head->setContentsMargins(8, 6, 8, 6);
    edtStatus = Field(QStringLiteral("edtStatus"));
    edtStarted = Field(QStringLiteral("edtStarted"));
    edtCompleted = Field(QStringLiteral("edtCompleted"));
    edtSubmittedBy = Field(QStringLiteral("edtSubmittedBy"));
    edtSubmittedOn = Field(QStringLiteral("edtSubmittedOn"));
    edtProcSvr = Field(QStringLiteral("edtProcSvr"));
    edtActivateDate = Field(QStringLiteral("edtActivateDate"));
    edtTermDate = Field(QStringLiteral("edtTermDate"));
    edtJobsList = Field(QStringLiteral("edtJobsList"));
    lblActivateDate = new QLabel(QStringLiteral("Activate Date"));
    lblTermDate = new QLabel(QStringLiteral("Terminate Date"));
    lblJobsList = new QLabel(QStringLiteral("Linked Jobs"));
    head->addWidget(new QLabel(QStringLiteral("Status")), 0, 0);
    head->addWidget(edtStatus, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("Started")), 0, 2);
    head->addWidget(edtStarted, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("Completed")), 0, 4);
    head->addWidget(edtCompleted, 0, 5);
    head->addWidget(new QLabel(QStringLiteral("Submitted by")), 1, 0);
    head->addWidget(edtSubmittedBy, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("Submitted on")), 1, 2);
    head->addWidget(edtSubmittedOn, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("Processing Server")), 1, 4);
    head->addWidget(edtProcSvr, 1, 5);
    head->addWidget(lblActivateDate, 2, 0);
    head->addWidget(edtActivateDate, 2, 1);
    head->addWidget(lblTermDate, 2, 2);
    head->addWidget(edtTermDate, 2, 3);
    head->addWidget(lblJobsList, 3, 0);
    head->addWidget(edtJobsList, 3, 1, 1, 5);
    for (int c : {1, 3, 5})
        head->setColumnStretch(c, 1);

    auto grid = [](const QString &name) {
        auto *g = new TMyDBGrid;
        g->setObjectName(name);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // With this policy Qt emits customContextMenuRequested instead of handling the menu
        // itself; the source and destination menus below depend on it.
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        return g;
    };
    auto group = [](const QString &name, const QString &caption, QWidget *content) {
        auto *g = new QGroupBox(caption);
        g->setObjectName(name);
        auto *l = new QVBoxLayout(g);
        l->setContentsMargins(4, 4, 4, 4);
        l->addWidget(content);
        return g;
    };
    dbgCOnfig = grid(QStringLiteral("dbgCOnfig"));
    dbgDestRes = grid(QStringLiteral("dbgDestRes"));
    dbgResumeInfo = grid(QStringLiteral("dbgResumeInfo"));
    if (context.state) {
        for (TMyDBGrid *g : {dbgCOnfig, dbgDestRes, dbgResumeInfo}) {
            g->SetFixedColor(context.state->FirstSchemGridTopColor);
            g->SetTitleFontColor(context.state->FirstSchemGridFontColor);
        }
    }
    grpSource = group(QStringLiteral("grpSource"), QStringLiteral(" Source "), dbgCOnfig);
    grpDestination = group(QStringLiteral("grpDestination"), QStringLiteral("Destination "), dbgDestRes);
    grpResumeInfo = group(QStringLiteral("grpResumeInfo"), QStringLiteral(" Resume Information "), dbgResumeInfo);

    // menus of the two count grids
    mnuSource = new QMenu(this);
    miSequenceLog = mnuSource->addAction(QStringLiteral("View Sequence Log ..."));
    miJobLog = mnuSource->addAction(QStringLiteral("View Job Log ..."));
    miSrcRejected = mnuSource->addAction(QStringLiteral("Rejected "));
    miParameters = mnuSource->addAction(QStringLiteral("Parameters"));
    miSequenceLog->setVisible(false);
    miJobLog->setVisible(false);
    mnuDestination = new QMenu(this);
    miDestRejected = mnuDestination->addAction(QStringLiteral("Rejected "));
    miOutputFiles = mnuDestination->addAction(QStringLiteral("Output Files"));
    miDBErrors = mnuDestination->addAction(QStringLiteral("Database Errors"));
    connect(miJobLog, &QAction::triggered, this, [this] { openInternalLog(false); });
    connect(miSequenceLog, &QAction::triggered, this, [this] { openInternalLog(true); });
    // Child windows are named by text and found through the registry, so the name given here has
    // to match the one the window is registered under.
    connect(miSrcRejected, &QAction::triggered, this,
            [this] { openView(QStringLiteral("Tfc_Rejected"), QStringLiteral("Source Rejected Records")); });
    connect(miParameters, &QAction::triggered, this,
            [this] { openView(QStringLiteral("Tfc_JobSrcParams"), QStringLiteral("Parameters")); });
    connect(miDestRejected, &QAction::triggered, this,
            [this] { openView(QStringLiteral("Tfc_DestRejected"), QStringLiteral("Destination Rejected Records")); });
    connect(miOutputFiles, &QAction::triggered, this,
            [this] { openView(QStringLiteral("Tfc_DestFiles"), QStringLiteral("Destination Output Files")); });
    connect(miDBErrors, &QAction::triggered, this,
            [this] { openView(QStringLiteral("Tfc_DestDBEcept"), QStringLiteral("Destination DB Errors")); });
    // The point arrives in viewport coordinates, as for any Qt scroll area, so it is mapped from
    // the viewport; mapping from the grid would be off by the header's size.
    connect(dbgCOnfig, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { mnuSource->popup(dbgCOnfig->viewport()->mapToGlobal(p)); });
    connect(dbgDestRes, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { mnuDestination->popup(dbgDestRes->viewport()->mapToGlobal(p)); });
    // Clicking a row of one count grid moves the other to the same sequence (scrolling the
    // source counts too: FormShow links them).
    connect(dbgCOnfig, &QAbstractItemView::clicked, this, [this] {
        if (monitor_)
            monitor_->FollowSourceSequence();
    });
    connect(dbgDestRes, &QAbstractItemView::clicked, this, [this] {
        if (monitor_)
            monitor_->FollowDestinationSequence();
    });

    // buttons
    btnLog = Button(QStringLiteral("btnLog"), QStringLiteral("Log"));
    btnSuspend = Button(QStringLiteral("btnSuspend"), QStringLiteral("Suspend"));
    btnUnLock = Button(QStringLiteral("btnUnLock"), QStringLiteral("Resume"));
    btnDBConfig = Button(QStringLiteral("btnDBConfig"), QStringLiteral("Configuration"));
    btnWord = Button(QStringLiteral("btnWord"), QStringLiteral("Report"));
    btnClose = Button(QStringLiteral("btnClose"), QStringLiteral("Close"));
    // Stays off until showCommands has the monitor's answer.
    btnDBConfig->setEnabled(false);
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 31);
    for (QPushButton *b : {btnLog, btnSuspend, btnUnLock, btnDBConfig, btnWord})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    connect(btnLog, &QPushButton::clicked, this, [this] { openView(QStringLiteral("Tfc_System_log"), QString()); });
    connect(btnSuspend, &QPushButton::clicked, this, &Tfc_SystemMonitor::btnSuspendClick);
    connect(btnUnLock, &QPushButton::clicked, this, &Tfc_SystemMonitor::btnUnLockClick);
    connect(btnDBConfig, &QPushButton::clicked, this, &Tfc_SystemMonitor::btnDBConfigClick);
    // The lambda drops the checked flag of the signal, since btnWordClick takes a file name.
    connect(btnWord, &QPushButton::clicked, this, [this] { btnWordClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    StatusBar2Status = new QLabel(QStringLiteral(" Read only "));
    StatusBar2Status->setObjectName(QStringLiteral("StatusBar2Status"));
    StatusBar2Status->setFrameShape(QFrame::StyledPanel);

    auto *left = new QVBoxLayout;
    left->addWidget(pnlHeader);
    left->addWidget(grpSource, 2);
    left->addWidget(grpDestination, 2);
    left->addWidget(grpResumeInfo, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(buttons);
    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(4, 4, 4, 0);
    column->addLayout(body, 1);
    column->addWidget(StatusBar2Status);
}

// The order matters: stop the poll, detach the grids, then cut the signal that calls back into the
// monitor.
Tfc_SystemMonitor::~Tfc_SystemMonitor()
{
    refreshTimer.stop();
    // The grids let go of the datasets before the monitor frees them.
    for (TMyDBGrid *g : {dbgCOnfig, dbgDestRes, dbgResumeInfo})
        g->SetDataSet(nullptr);
    // The connected lambda goes through monitor_, so it must not run while the monitor is being
    // torn down.
    if (monitor_)
        disconnect(&monitor_->SourceCounts(), nullptr, this, nullptr);
}

// FormShow runs on the first show only; a second run would replace the monitor under the grids and
// open the run again.
void Tfc_SystemMonitor::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

// The steps build on each other: find the run, create the monitor, bind the grids, link the
// sequences, open the data, and start the poll last. Needs context_.dm with its database, although
// the constructor does without them.
void Tfc_SystemMonitor::FormShow()
{
    HideBaseControls();
    btnSuspend->setEnabled(false);
    btnUnLock->setEnabled(false);
    // When haveRun_ is set, run_ is used as it stands. Otherwise the dynamic properties, which an
    // opener sets with setProperty, are collected by name and turned into the reference.
    if (!haveRun_) {
        QVariantMap handOver;
        for (const QByteArray &name : dynamicPropertyNames())
            handOver.insert(QString::fromLatin1(name), property(name.constData()));
        run_ = TJobRunReference::FromHandOver(handOver);
        // A caller named in the hand-over wins over the opener's class. The class name may carry
        // its namespace, and only the part after the last "::" is kept: "vx::client::Tfc_X" gives
        // "Tfc_X".
        if (run_.sCaller.isEmpty() && OCaller) {
            // The opener's class decides the mode when it did not say.
            const QString cls = QString::fromLatin1(OCaller->metaObject()->className()).section(QStringLiteral("::"), -1);
            // Read before run_ is replaced, because ForCaller settles the mode from the class
            // name. An explicit bJournal is then put back on top and decides between Journal and
            // Queue.
            const bool journal = handOver.contains(QStringLiteral("bJournal")) ? run_.IsJournal() : false;
            run_ = TJobRunReference::ForCaller(cls, run_.iJobCode, run_.iJobRunSeq, run_.iMainCode, run_.iVerNum);
            if (handOver.contains(QStringLiteral("bJournal")))
                run_.mode = journal ? TJobRunMode::Journal : TJobRunMode::Queue;
        }
    }
    const QString user = context_.state ? context_.state->sUserID : QString();
    monitor_ = std::make_unique<TJobRunMonitor>(*context_.dm->dbMain, run_, user, GetComputerNameUpper());
    // The monitor's datasets exist before Open, so the grids are bound first.
    dbgCOnfig->SetDataSet(&monitor_->SourceCounts());
    dbgDestRes->SetDataSet(&monitor_->DestinationCounts());
    dbgResumeInfo->SetDataSet(&monitor_->ResumeInformation());
    // Moving through the source rows by any means makes the destination grid follow, not just a
    // click.
    connect(&monitor_->SourceCounts(), &TQueryDataSet::CurrentChanged, this,
            [this] { monitor_->FollowSourceSequence(); });
    // A journal run shows no resume information and is not polled; the end of this method leaves
    // the timer off for it too.
    if (monitor_->IsJournal()) {
        grpResumeInfo->hide();
        refreshTimer.stop();
    }
    TJobRunMonitor::TRefresh result;
    try {
        result = monitor_->Open();
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        leaveWithRefreshedCaller();
        return;
    }
    // False means that the window has already been told to close, so nothing more is set up and
    // the poll does not start.
    if (!showRefresh(result))
        return;
    // With the two dates hidden the header is fixed at a smaller height, which leaves the rest to
    // the grids.
    if (monitor_->HidesActivePeriod()) {
        for (QWidget *w : {static_cast<QWidget *>(lblActivateDate), static_cast<QWidget *>(edtActivateDate),
                           static_cast<QWidget *>(lblTermDate), static_cast<QWidget *>(edtTermDate)})
            w->hide();
        pnlHeader->setFixedHeight(105);
    }
    if (context_.setFormPosition)
        context_.setFormPosition(this, 4);
    // showRefresh leaves both count grids on their last row; the first display starts at the top
    // of the source counts instead.
    monitor_->SourceCounts().First();
    if (!monitor_->IsJournal())
        refreshTimer.start();
}

// Returns whether the window stays open; callers start the timer only on true.
bool Tfc_SystemMonitor::showRefresh(TJobRunMonitor::TRefresh result)
{
    if (result == TJobRunMonitor::TRefresh::LeftQueue) {
        // Stopped before the message box, which runs its own event loop: a tick in there could
        // poll again and raise a second message.
        refreshTimer.stop();
        hide();
        DisplayInformationBox(monitor_->LeftQueueText());
        leaveWithRefreshedCaller();
        return false;
    }
    // The columns are arranged after each refresh because the free column's width depends on the
    // record count.
    showHeader();
    showCommands();
    arrangeGrids();
    monitor_->SourceCounts().Last();
    monitor_->DestinationCounts().Last();
    // An empty elapsed time keeps the text already in the status label, which is " Read only " at
    // first.
    const QString elapsed = monitor_->ElapsedTime(Now());
    if (!elapsed.isEmpty())
        StatusBar2Status->setText(elapsed);
    return true;
}

void Tfc_SystemMonitor::showHeader()
{
    const TRowSet &row = monitor_->Run();
    // Without a row the fields keep what they last showed.
    if (row.IsEmpty())
        return;
    // This text is more than display: openInternalLog reads it back to decide whether the run has
    // a log.
    edtStatus->setText(row.Text(QStringLiteral("sStatus")));
    edtStarted->setText(DateText(row.Value(QStringLiteral("DTPROCSTARTED"))));
    edtCompleted->setText(DateText(row.Value(QStringLiteral("DTPROCCOMPLETED"))));
    edtSubmittedBy->setText(row.Text(QStringLiteral("SSUBMITEDBY")));
    edtSubmittedOn->setText(DateText(row.Value(QStringLiteral("DTSUBMITED"))));
    edtProcSvr->setText(row.Text(QStringLiteral("SPROCSVR")));
    edtActivateDate->setText(DateText(row.Value(QStringLiteral("dtActivateDate"))));
    edtTermDate->setText(DateText(row.Value(QStringLiteral("dtTermDate"))));
    edtJobsList->setText(row.Text(QStringLiteral("sJobsList")));
}

// Copies the monitor's verdict to the buttons and menu entries. It runs after each refresh and
// after each question in askAndWrite, so a suspended or resumed job does not wait for the next
// tick.
void Tfc_SystemMonitor::showCommands()
{
    const TJobDetailsCommands &c = monitor_->Commands();
    btnSuspend->setEnabled(c.suspend);
    btnUnLock->setEnabled(c.resume);
    btnDBConfig->setEnabled(c.configuration);
    miSrcRejected->setEnabled(c.runMenus);
    miDestRejected->setEnabled(c.runMenus);
    miDBErrors->setEnabled(c.runMenus);
    miOutputFiles->setEnabled(c.outputFiles);
}

void Tfc_SystemMonitor::arrangeGrids()
{
    ArrangeSourceGrid(dbgCOnfig);
    ArrangeDestinationGrid(dbgDestRes);
    ArrangeResumeGrid(dbgResumeInfo);
    for (TMyDBGrid *g : {dbgCOnfig, dbgDestRes, dbgResumeInfo})
        ApplyGridStyle(g);
}

// A tick that arrives before the monitor exists or after closing began does nothing.
void Tfc_SystemMonitor::refreshTimerTimer()
{
    if (!monitor_ || closing_)
        return;
    // Held while the refresh runs, so a slow query or an open error box cannot be overtaken by the
    // next tick. The interval therefore counts from the end of one refresh to the start of the
    // next.
    refreshTimer.stop();
    TJobRunMonitor::TRefresh result;
    try {
        result = monitor_->RefreshDetails();
        // The opener's list (the queue query shared with this window) follows the run.
        if (result == TJobRunMonitor::TRefresh::Shown && context_.dm->qry_Sys_Jobs_Que)
            monitor_->MoveQueueList(*context_.dm->qry_Sys_Jobs_Que);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        leaveWithRefreshedCaller();
        return;
    }
    if (showRefresh(result))
        refreshTimer.start();
}

// The way out after a failed load or refresh and for a run that left the queue. The window closes
// itself here, so callers must return at once.
void Tfc_SystemMonitor::leaveWithRefreshedCaller()
{
    refreshTimer.stop();
    // Not every opener has this slot, so it is looked up by signature first; calling a missing one
    // would fail with a Qt warning.
    if (OCaller && OCaller->metaObject()->indexOfSlot("btnRefreshClick()") >= 0)
        QMetaObject::invokeMethod(OCaller, "btnRefreshClick");
    close();
}

// The write runs only when the answer is exactly "Yes". An error it throws is shown by
// withTimerStopped, so control still reaches showCommands and the buttons are set again.
void Tfc_SystemMonitor::askAndWrite(int message, const std::function<void()> &write)
{
    // No poll while the question is open: a run that left the queue meanwhile would close the
    // window under it, and "Yes" would then write for a job no longer queued.
    withTimerStopped([&] {
        QString answer;
        AskWarningYesNo(context_.dm->Get_Message(message), answer);
        if (answer == QLatin1String("Yes"))
            write();
    });
    showCommands();
}

void Tfc_SystemMonitor::btnSuspendClick()
{
    askAndWrite(28, [this] { monitor_->Suspend(Now()); });
}

void Tfc_SystemMonitor::btnUnLockClick()
{
    askAndWrite(23, [this] { monitor_->Resume(); });
}

void Tfc_SystemMonitor::btnDBConfigClick()
{
    // Refused while the data module has a transaction open, before any connection rows are handed
    // out.
    if (context_.dm->InTransaction()) {
        DisplayErrorBox(context_.dm->Get_Message(70));
        return;
    }
    // The two queries travel as pointers to the monitor's own datasets, not as copies.
    // SaveConnectionRows can so work on the rows the window was given, and the monitor has to
    // outlive that window.
    const QVariantMap handOver{
        {QStringLiteral("qry_IMP_SRC"), QVariant::fromValue<QObject *>(&monitor_->ConnectionRows(true))},
        {QStringLiteral("qry_IMP_DEST"), QVariant::fromValue<QObject *>(&monitor_->ConnectionRows(false))},
        {QStringLiteral("bDBSrc"), monitor_->bDBSrc()},
        {QStringLiteral("bDBDest"), monitor_->bDBDest()}};
    withTimerStopped([&] {
        ShowRegisteredWindow(*registry_, context_, QStringLiteral("Tfc_DBConfig"), QString(), handOver, this);
        // Runs once the window call returns, however the window was left; an exception from the
        // call skips it and is shown by withTimerStopped.
        monitor_->SaveConnectionRows();
    });
}

// Exceptions derived from std::exception end here, so a caller that must know whether the work
// succeeded keeps its own flag, as btnWordClick does with written.
void Tfc_SystemMonitor::withTimerStopped(const std::function<void()> &work)
{
    // The poll waits while another window is shown over this one; an error it raises is shown.
    const bool timing = refreshTimer.isActive();
    refreshTimer.stop();
    try {
        work();
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
    // The work may have closed this window; closing_ then keeps the timer off.
    if (timing && !closing_)
        refreshTimer.start();
}

void Tfc_SystemMonitor::openView(const QString &className, const QString &caption)
{
    withTimerStopped([&] {
        // The monitor's reference is preferred; before the monitor exists the reference held by
        // the window serves.
        ShowRegisteredWindow(*registry_, context_, className, caption,
                             monitor_ ? monitor_->Reference().ToHandOver() : run_.ToHandOver(), this);
    });
}

void Tfc_SystemMonitor::openInternalLog(bool sequence)
{
    // Only a completed run has a record log to show.
    if (!monitor_ || !TRunViews::InternalLogAvailable(edtStatus->text()))
        return;
    withTimerStopped([&] {
        TQueryDataSet &counts = monitor_->SourceCounts();
        // The sequence log needs a current source row. Without one it passes code 0 and an empty
        // sequence, the same arguments as the job log.
        const bool onSequence = sequence && counts.Active() && !counts.Eof();
        const qint64 iCfgCode = onSequence ? counts.Integer(QStringLiteral("ICFGCODE")) : 0;
        const QString iCfgSeq = onSequence ? counts.Text(QStringLiteral("ICFGSEQ")) : QString();
        auto *log = new Tfc_InternalLog(context_, this);
        // Shown with exec, the log deletes itself on closing, so it must not be touched
        // afterwards. If Open throws it was never shown, and the handler below has to delete it.
        log->setAttribute(Qt::WA_DeleteOnClose);
        try {
            log->Open(monitor_->Reference(), iCfgCode, iCfgSeq);
        } catch (const std::exception &) {
            delete log;
            DisplayInformationBox(QStringLiteral("Internal Job Log is not available!"));
            return;
        }
        // Blocks until the log is closed, which keeps the poll stopped for as long.
        log->exec();
    });
}

// btnWordClick appends bare file names to the result, so it relies on the folder ending in a path
// separator.
QString Tfc_SystemMonitor::reportsFolder() const
{
    return TucReports::ReportsFolder(context_.state ? context_.state->sReportingPath : QString(), context_.dm->sPath);
}

// With a file name the save dialog is skipped, but an existing file is still asked about. The
// report is built from the rows and grids as they stand, without a fresh load.
void Tfc_SystemMonitor::btnWordClick(const QString &fileName)
{
    if (!monitor_)
        return;
    const TJobRunReference run = monitor_->Reference();
    QString file = fileName;
    if (file.isEmpty()) {
        // Serves only the proposed file name; it stays empty when no row matches the main code and
        // version.
        QString name;
        RunShowingError([&] {
            SqlStatement q(*context_.dm->dbMain);
            q.setSql(QStringLiteral("select * from Imp_Main where iMainCode =:iMainCode and iVerNum =:iVerNum"));
            q.setValue(u"iMainCode", qint64(run.iMainCode));
            q.setValue(u"iVerNum", qint64(run.iVerNum));
            q.exec();
            if (q.next())
                name = SqlValueText(q.value(QStringLiteral("sName")));
        });
        QFileDialog dialog(this, QString(),
                           platform::SpecialFolder(platform::kUserDocuments) + "/" +
                               TJobDetailsReport::ProposedFileName(qint64(run.iJobCode), qint64(run.iJobRunSeq), name),
                           QStringLiteral("Rich Text Format (*.rtf)"));
        NameOnlyFileTypes(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Added when the user types no extension: "run12" becomes "run12.rtf".
        dialog.setDefaultSuffix(QStringLiteral("rtf"));
        // The dialog's own overwrite question is off because the one below asks instead, and that
        // one also covers a name passed in as the argument. Without this the user would be asked
        // twice.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        file = dialog.selectedFiles().constFirst();
    }
    if (QFileInfo::exists(file)) {
        QString answer;
        AskConfirmYesNo(context_.dm->Get_Message(13, file), answer);
        if (answer != QLatin1String("Yes"))
            return;
    }
    TJobDetailsReportInput input;
    input.run = run;
    input.sStatus = monitor_->sStatus();
    const TRowSet &row = monitor_->Run();
    // The run's columns come in mixed case, such as sStatus and DTPROCSTARTED, so the keys are put
    // in upper case: sStatus is stored as SSTATUS.
    for (const QString &field : row.FieldNames())
        input.header.insert(field.toUpper(), row.Text(field));
    // The grid contents are copied into the input before the build starts, so the report works on
    // snapshots and not on the live grids.
    TMyDBGridPrintSource src(*dbgCOnfig), dst(*dbgDestRes), resume(*dbgResumeInfo);
    input.sourceCounts = TJobDetailsReport::Snapshot(src);
    input.destinationCounts = TJobDetailsReport::Snapshot(dst);
    input.resumeInformation = TJobDetailsReport::Snapshot(resume);
    input.definitionFile = reportsFolder() + QStringLiteral("VerantixJobReport.rep");
    input.headerImage = reportsFolder() + QStringLiteral("quorvale.jpg");
    input.reportFile = file;
    // withTimerStopped swallows the error after showing it, so this flag is what holds back the
    // success message after a failed build.
    bool written = false;
    withTimerStopped([&] {
        // The window takes no input while the report is built. Both ways out enable it again, the
        // failing one before the error is shown, so the user gets a working window back.
        setEnabled(false);
        try {
            // The input is moved into the report and must not be read after this.
            TJobDetailsReport report(std::move(input));
            CreatePleaseWait(window()).CallBack(
                this, [&](TWaitWorkContext &ctx) { report.Build(ctx.Connection()); }, context_.dm->dbMain.get());
            written = true;
        } catch (...) {
            setEnabled(true);
            throw;
        }
        setEnabled(true);
    });
    if (written)
        DisplayInformationBox(QStringLiteral("Report was generated successfully"));
    for (TMyDBGrid *grid : {dbgCOnfig, dbgDestRes, dbgResumeInfo})
        ApplyGridStyle(grid);
}

// Resizes that come before FormShow or during closing are passed to the base only, as the grids
// have no monitor to show or are about to lose it.
void Tfc_SystemMonitor::resizeEvent(QResizeEvent *event)
{
    Tfc_base::resizeEvent(event);
    // The name columns take the width the others leave.
    if (monitor_ && !closing_)
        arrangeGrids();
}

void Tfc_SystemMonitor::closeEvent(QCloseEvent *event)
{
    // Set before anything else, so that a pending tick does nothing and withTimerStopped does not
    // start the poll again for a window on its way out.
    closing_ = true;
    refreshTimer.stop();
    Tfc_base::closeEvent(event);
}

} // namespace vx::client
