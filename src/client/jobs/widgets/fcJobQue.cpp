/*
 * Shows the job queue as a searchable list and as a chart on two tabs, kept up to date by one
 * timer. The timer, the Refresh button and a successful removal share btnRefreshClick, which reads
 * queue_ again, sets the buttons and redraws the chart if its tab is open. The data set in queue_
 * holds the current row; clicking a job in the chart moves that row, so the buttons act on the
 * same job from either tab. Longer actions rest the timer through TTimerPause. The main window's
 * schedule tabs are hidden from construction until the destructor shows them again.
 */
#include "fcJobQue.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/ClientLook.h"
#include "client/common/widgets/FileDialogs.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/MyDBGridExport.h"
#include "client/foundation/widgets/MyStringGrid.h"
#include "client/jobs/ucJobQueueChart.h"
#include "client/jobs/ucJobRunReference.h"
#include "client/shell/widgets/AdminWindowParts.h"
#include "client/shell/widgets/ScheduleDrawing.h"
#include "client/shell/widgets/SchedulePane.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "platform/vxFolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

namespace vx::client {

namespace {

// Milliseconds between refreshes: 8 seconds from creation until the first change of tab, then 60
// seconds on the chart and 10 seconds back on the list.
constexpr int kCreationInterval = 8000;
constexpr int kListInterval = 10000;
constexpr int kChartInterval = 60000;

// The hourglass over a piece of work.
struct TBusyCursor {
    // Qt keeps override cursors on a stack, so each set needs its own restore. Doing that in the
    // destructor covers early returns and exceptions and lets two of these nest.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Stops the timer for a piece of work and starts it again afterwards, also after an error.
struct TTimerPause {
    // The restart begins a full new interval, with whatever length was set in the meantime;
    // pageChanged relies on this. It starts the timer even if it was not running before.
    explicit TTimerPause(QTimer &t) : timer(t) { timer.stop(); }
    ~TTimerPause() { timer.start(); }
    QTimer &timer;
};

} // namespace

// context.dm must be set, because queue_ is built on it before the body runs. A null registry
// stands for the shared instance.
Tfc_JobQue::Tfc_JobQue(const TShellContext &context, QWidget *parent, TWindowRegistry *registry)
    : Tfc_base(parent), context_(context), registry_(registry ? registry : &TWindowRegistry::instance()),
      queue_(*context.dm)
{
    setObjectName(QStringLiteral("fc_JobQue"));
    setWindowTitle(QStringLiteral("Job Queue"));
    resize(1100, 620);

    pgcntJobs = new QTabWidget(clientArea());
    pgcntJobs->setObjectName(QStringLiteral("pgcntJobs"));
    // Tabs 200 x 25: the active one white over an orange band, the others light grey.
    pgcntJobs->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { width: 200px; height: 25px; background: #F8F8F8; color: #222222; border: none; }"
        "QTabBar::tab:selected { background: white; border-bottom: 3px solid #FF9D3C; }"));
    pgcntJobs->addTab(buildListPage(), QStringLiteral("    Job Queue       "));
    pgcntJobs->addTab(buildChartPage(), QStringLiteral("    Job Chart       "));

    auto *layout = new QHBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pgcntJobs, 1);
    auto *separator = new QWidget(clientArea());
    separator->setFixedWidth(3);
    separator->setStyleSheet(QStringLiteral("background: #FBFBFB;"));
    layout->addWidget(separator);
    layout->addWidget(buildButtonPanel());

    // Connected after both tabs are added, since adding the first one already makes it current and
    // would run pageChanged during construction.
    connect(pgcntJobs, &QTabWidget::currentChanged, this, &Tfc_JobQue::pageChanged);

    showMainSchedulePages(false);
    tmrRefreshJobList.setObjectName(QStringLiteral("tmrRefreshJobList"));
    tmrRefreshJobList.setInterval(kCreationInterval);
    connect(&tmrRefreshJobList, &QTimer::timeout, this, &Tfc_JobQue::btnRefreshClick);
    tmrRefreshJobList.start();
}

Tfc_JobQue::~Tfc_JobQue()
{
    // The timer stops before the main window's views are brought back, so no refresh of this
    // window comes in between.
    tmrRefreshJobList.stop();
    showMainSchedulePages(true);
}

void Tfc_JobQue::showMainSchedulePages(bool shown)
{
    if (!context_.mainWindow)
        return;
    // The tabs are found by object name; if the main window has none called "pgcntSchJobs", this
    // step does nothing.
    if (auto *pages = context_.mainWindow->findChild<QTabWidget *>(QStringLiteral("pgcntSchJobs")))
        pages->setVisible(shown);
    // The scheduled-job views read the shared queue query again with their own job type.
    if (shown)
        if (auto *pane = context_.mainWindow->findChild<TSchedulePane *>())
            pane->Refresh();
}

QWidget *Tfc_JobQue::buildListPage()
{
    auto *page = new QWidget(pgcntJobs);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *search = new QWidget(page);
    auto *row = new QHBoxLayout(search);
    row->setContentsMargins(4, 4, 4, 4);
    cboFieldSearch = new QComboBox(search);
    cboFieldSearch->setObjectName(QStringLiteral("cboFieldSearch"));
    cboFieldSearch->setFixedSize(170, 22);
    edcboFieldSearch = new QLineEdit(search);
    edcboFieldSearch->setObjectName(QStringLiteral("edcboFieldSearch"));
    edcboFieldSearch->setFixedSize(250, 22);
    btnSearch = new QToolButton(search);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setText(QStringLiteral("Search"));
    btnSearch->setToolTip(QStringLiteral(" Search "));
    btnSearch->setFixedHeight(22);
    chExactSearch = new QCheckBox(QStringLiteral("  Exact Match"), search);
    chExactSearch->setObjectName(QStringLiteral("chExactSearch"));
    row->addWidget(cboFieldSearch);
    row->addWidget(edcboFieldSearch);
    row->addWidget(btnSearch);
    row->addWidget(chExactSearch);
    row->addStretch(1);
    layout->addWidget(search);
    // activated fires on a choice by the user, not on setCurrentIndex, so arrangeColumns can
    // refill the box without pulling the focus into the search field.
    connect(cboFieldSearch, &QComboBox::activated, this, [this] { edcboFieldSearch->setFocus(); });
    connect(edcboFieldSearch, &QLineEdit::returnPressed, this, &Tfc_JobQue::btnSearchClick);
    connect(btnSearch, &QToolButton::clicked, this, &Tfc_JobQue::btnSearchClick);

    dbgrdSource = new TMyDBGrid(page);
    dbgrdSource->setObjectName(QStringLiteral("dbgrdSource"));
    // The main window's first colour scheme; the title gradient runs in the same colour, since
    // the grid look writes the titles in white.
    dbgrdSource->SetTopColor(ClientLook().FirstSchemGridTopColor());
    dbgrdSource->SetBottomColor(ClientLook().FirstSchemGridTopColor());
    dbgrdSource->SetFixedColor(ClientLook().FirstSchemGridTopColor());
    QFont title(QStringLiteral("Segoe UI"));
    title.setPixelSize(12);
    dbgrdSource->SetTitleFont(title);
    dbgrdSource->SetTitleFontColor(ClientLook().FirstSchemGridFontColor());
    dbgrdSource->setEditTriggers(QAbstractItemView::NoEditTriggers);
    InstallJobListPainter(dbgrdSource);
    // The query is opened later, in showEvent, so at this point there may be no fields to arrange
    // yet. The modelReset connection below catches up once the model is rebuilt.
    dbgrdSource->SetDataSet(&queue_.DataSet());
    // Each reset lays the columns out anew, so widths or positions the user has dragged last until
    // the next reset of the model.
    connect(dbgrdSource->model(), &QAbstractItemModel::modelReset, this, &Tfc_JobQue::arrangeColumns);
    connect(dbgrdSource->horizontalHeader(), &QHeaderView::sectionMoved, this, &Tfc_JobQue::keepFirstColumn);
    connect(dbgrdSource, &QAbstractItemView::clicked, this, &Tfc_JobQue::UpdateJobButtons);
    connect(dbgrdSource, &QAbstractItemView::doubleClicked, this, &Tfc_JobQue::btnJobDetailClick);
    dbgrdSource->installEventFilter(this);
    layout->addWidget(dbgrdSource, 1);
    return page;
}

QWidget *Tfc_JobQue::buildChartPage()
{
    auto *page = new QWidget(pgcntJobs);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    strJobSchChart = new TMyStringGrid(page);
    strJobSchChart->setObjectName(QStringLiteral("strJobSchChart"));
    strJobSchChart->SetDefaultRowHeight(17);
    strJobSchChart->setShowGrid(false);
    strJobSchChart->horizontalHeader()->hide();
    strJobSchChart->verticalHeader()->hide();
    strJobSchChart->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    font.setPixelSize(9);
    strJobSchChart->setFont(font);
    InstallJobChartPainter(strJobSchChart);
    connect(strJobSchChart, &QTableView::clicked, this,
            [this](const QModelIndex &i) { strJobSchChartSelectCell(i.column(), i.row()); });
    connect(strJobSchChart, &QTableView::doubleClicked, this,
            [this](const QModelIndex &i) { strJobSchChartDblClick(i.column(), i.row()); });
    layout->addWidget(strJobSchChart, 1);

    auto *strip = new QWidget(page);
    strip->setObjectName(QStringLiteral("pnlLegend"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("QWidget#pnlLegend { background-color: #4D4D4D; } QLabel { color: white; }"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 3, 6, 3);
    // status is the key for the colour, caption the text shown; the two can differ, as with
    // "Completed", which reads "History". Taking the colour from JobChartBuilder ties the legend
    // to the chart's own colours.
    struct Legend {
        const char *status, *caption;
    };
    for (const Legend &l : {Legend{"Error", "Error"}, Legend{"In Progress", "In progress"},
                            Legend{"Completed", "History"}, Legend{"Waiting", "Waiting for parallel job"},
                            Legend{"Suspended", "Suspended"}, Legend{"Submitted", "Submitted"}}) {
        auto *swatch = new QLabel(strip);
        swatch->setFixedSize(14, 14);
        swatch->setStyleSheet("background-color: " + JobChartBuilder::GetJobColor(QString::fromLatin1(l.status)).name()
                              + ";");
        row->addWidget(swatch);
        row->addWidget(new QLabel(QString::fromLatin1(l.caption), strip));
        row->addSpacing(12);
    }
    row->addStretch(1);
    TrackBar = new QSlider(Qt::Horizontal, strip);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    // The range is set before the value, because a slider clips its value to the range in force.
    TrackBar->setRange(0, 10);
    TrackBar->setFixedWidth(150);
    TrackBar->setValue(kJobChartZoomStart);
    // pageChanged shows the slider on the chart tab and hides it again on the list.
    TrackBar->hide();
    connect(TrackBar, &QSlider::valueChanged, this, &Tfc_JobQue::TrackBarChange);
    row->addWidget(TrackBar);
    layout->addWidget(strip);
    // Called directly, as the slider got its value before its signal was connected; without this
    // the starting zoom would not reach the grid.
    TrackBarChange(kJobChartZoomStart);
    return page;
}

QWidget *Tfc_JobQue::buildButtonPanel()
{
    auto *panel = new QWidget(clientArea());
    panel->setObjectName(QStringLiteral("pnlButtons"));
    panel->setFixedWidth(120);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 34, 8, 28);
    // Takes the member pointer by reference and fills it in. The order of the calls is the order
    // on screen, and the stretch added further down pushes the job count and Close to the bottom.
    auto button = [&](QPushButton *&b, const char *name, const char *caption) {
        b = new QPushButton(QString::fromLatin1(caption), panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumHeight(26);
        column->addWidget(b);
    };
    button(btnJobDetail, "btnJobDetail", "View");
    button(btnRefresh, "btnRefresh", "Refresh");
    button(btnExport, "btnExport", "Export List");
    button(btnRemoveJob, "btnRemoveJob", "Delete");
    button(btnWord, "btnWord", "Report");
    button(BitBtn1, "BitBtn1", "Print");
    // Not part of the standard layout.
    btnWord->hide();
    BitBtn1->hide();
    column->addStretch(1);
    lblRecord = new QLabel(panel);
    lblRecord->setObjectName(QStringLiteral("lblRecord"));
    lblRecord->setWordWrap(true);
    column->addWidget(lblRecord);
    column->addSpacing(8);
    button(btnClose, "btnClose", "Close");

    connect(btnJobDetail, &QPushButton::clicked, this, &Tfc_JobQue::btnJobDetailClick);
    connect(btnRefresh, &QPushButton::clicked, this, &Tfc_JobQue::btnRefreshClick);
    // This lambda and the one for BitBtn1 drop the checked flag of clicked, so the optional file
    // name and printer keep their defaults.
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnRemoveJob, &QPushButton::clicked, this, &Tfc_JobQue::btnRemoveJobClick);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // "Report" (hidden in the standard layout): the job summary report of the selected row.
    connect(btnWord, &QPushButton::clicked, this, &Tfc_JobQue::btnWordClick);
    return panel;
}

void Tfc_JobQue::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    if (context_.setFormPosition)
        context_.setFormPosition(this, 4);
    // The position is set on each show; everything below runs on the first one.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The queue has to be open before UpdateJobButtons and btnRefreshClick read from it.
    queue_.Open();
    HideBaseControls();
    UpdateJobButtons();
    btnRefreshClick();
    edcboFieldSearch->setFixedHeight(22);
    dbgrdSource->setFocus();
    ApplyGridStyle(dbgrdSource);
}

void Tfc_JobQue::changeEvent(QEvent *event)
{
    Tfc_base::changeEvent(event);
    // ActivationChange comes when the window gains the focus and when it loses it; isActiveWindow
    // picks the gain. shownOnce_ keeps out activations that arrive before the first show is
    // handled.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && shownOnce_ && context_.setFormPosition)
        context_.setFormPosition(this, 4);
}

// Events are observed and then passed on, none is swallowed. A key is followed on its release
// because by then the grid has handled the press that moves the row.
bool Tfc_JobQue::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the list and a key released in it follow the current row with the buttons.
    if (watched == dbgrdSource && (event->type() == QEvent::FocusIn || event->type() == QEvent::KeyRelease))
        UpdateJobButtons();
    // The report button follows the row the list is entered on: only a completed job has one.
    if (watched == dbgrdSource && event->type() == QEvent::FocusIn)
        btnWord->setEnabled(queue_.HasRows() && !queue_.DataSet().Eof()
                            && queue_.DataSet().Text(QStringLiteral("sStatus")) == u"Completed");
    return Tfc_base::eventFilter(watched, event);
}

void Tfc_JobQue::arrangeColumns()
{
    TQueryDataSet *ds = dbgrdSource->DataSet();
    // Field indexes are used as column indexes below, which holds only while the model and the
    // data set have the same number of columns.
    if (!ds || ds->FieldCount() == 0 || dbgrdSource->model()->columnCount() != ds->FieldCount())
        return;
    // moveSection emits sectionMoved; the flag keeps keepFirstColumn from undoing the moves made
    // here.
    arranging_ = true;
    QHeaderView *header = dbgrdSource->horizontalHeader();
    // Hiding all columns first leaves those that TJobQueue::Columns does not list out of sight.
    for (int c = 0; c < ds->FieldCount(); ++c)
        dbgrdSource->setColumnHidden(c, true);
    // Counts the listed fields that were found, so a missing one leaves no gap: if the second is
    // absent, the third takes position 1.
    int position = 0;
    for (const TJobQueueColumn &col : TJobQueue::Columns()) {
        const int c = ds->FieldIndex(QString::fromLatin1(col.field));
        if (c < 0)
            continue;
        // moveSection works on visual positions, which shift with each move, so the position is
        // looked up afresh. With fields A, B, C and the wanted order C, A, moving C from 2 to 0
        // gives C, A, B; A is then found at 1 and stays there.
        header->moveSection(header->visualIndex(c), position++);
        dbgrdSource->SetColumnTitle(c, QString::fromUtf8(col.title));
        dbgrdSource->setColumnHidden(c, !col.visible);
        dbgrdSource->setColumnWidth(c, col.width);
    }
    arranging_ = false;
    // The search list names the visible columns in the order shown.
    const QString chosen = cboFieldSearch->currentText();
    FillGridColumnsCombo(dbgrdSource, cboFieldSearch);
    // The earlier choice is found again by its text, as refilling may have changed its index. If
    // that column is no longer listed, the box keeps what the refill selected.
    const int again = cboFieldSearch->findText(chosen);
    if (again >= 0)
        cboFieldSearch->setCurrentIndex(again);
}

void Tfc_JobQue::keepFirstColumn(int, int oldVisual, int newVisual)
{
    if (arranging_)
        return;
    // Neither onto nor away from the first position: the move is undone.
    if (oldVisual == 0 || newVisual == 0) {
        // Moving back emits sectionMoved again, with position 0 involved, and would call this
        // method without end if the flag were not set. A drag from 3 to 0 is undone by
        // moveSection(0, 3).
        arranging_ = true;
        dbgrdSource->horizontalHeader()->moveSection(newVisual, oldVisual);
        arranging_ = false;
    }
}

// Must follow whatever may change the current row or the number of jobs, since the states come
// from queue_ at the moment of the call. The Report button is not covered; eventFilter sets that
// one.
void Tfc_JobQue::UpdateJobButtons()
{
    const TJobQueueButtons b = queue_.Buttons();
    btnJobDetail->setEnabled(b.view);
    btnExport->setEnabled(b.exportList);
    btnRemoveJob->setEnabled(b.remove);
    lblRecord->setText(b.jobCount);
}

void Tfc_JobQue::btnRefreshClick()
{
    // The destructor restarts the timer on both ways out, so the next automatic refresh counts
    // from the end of this one, also when the user pressed the button.
    TTimerPause pause(tmrRefreshJobList);
    // Reading the queue again can reset the grid, so the horizontal scroll position is kept here
    // and put back after a successful refresh.
    const int firstColumn = dbgrdSource->horizontalScrollBar()->value();
    if (!queue_.Refresh()) {
        // The job that was current has gone: the list stays on its first row.
        UpdateJobButtons();
        return;
    }
    UpdateJobButtons();
    dbgrdSource->horizontalScrollBar()->setValue(firstColumn);
    // Page 1 is the chart, by the order of the addTab calls. On the list page the chart is left as
    // it is and is built when its tab is opened.
    if (pgcntJobs->currentIndex() == 1) {
        TBusyCursor busy;
        SetJobSchChart();
    }
    ApplyGridStyle(dbgrdSource);
}

void Tfc_JobQue::pageChanged(int index)
{
    TBusyCursor busy;
    TTimerPause pause(tmrRefreshJobList);
    if (index == 1) {
        // The interval is changed while the timer is stopped; the pause then starts it with the
        // new length. The chart is built at once, as the first tick is a minute away.
        tmrRefreshJobList.setInterval(kChartInterval);
        SetJobSchChart();
        TrackBar->show();
    } else {
        tmrRefreshJobList.setInterval(kListInterval);
        TrackBar->hide();
    }
}

void Tfc_JobQue::SetJobSchChart()
{
    strJobSchChart->setUpdatesEnabled(false);
    // Turns painting back on when the method is left, also if building the chart throws; otherwise
    // the chart grid would stay frozen. It styles the list as well.
    struct Resume {
        Tfc_JobQue *w;
        ~Resume()
        {
            w->strJobSchChart->setUpdatesEnabled(true);
            w->strJobSchChart->viewport()->update();
            ApplyGridStyle(w->dbgrdSource);
        }
    } resume{this};
    JobChartBuilder builder(*context_.dm->dbMain, context_.dm->_iclass_level, context_.dm->_icaveat_id,
                            JobQueueChartOptions());
    chart_ = builder.Build();
    JobChartBuilder::ApplyTo(chart_, strJobSchChart->Model());
    // Filling the grid may bring other columns, so the slider's present zoom is applied to them
    // again.
    TrackBarChange(TrackBar->value());
}

void Tfc_JobQue::TrackBarChange(int position)
{
    const int width = JobChartZoomWidth(position);
    // The default covers columns added later, the loop those that already exist; both are needed
    // for the zoom to hold across the grid.
    strJobSchChart->Model().SetDefaultColWidth(width);
    for (int c = 0; c < strJobSchChart->Model().Columns().Count(); ++c)
        strJobSchChart->Model().Columns().GetColumn(c)->SetWidth(width);
}

void Tfc_JobQue::strJobSchChartSelectCell(int column, int row)
{
    QToolTip::hideText();
    qint64 code = 0;
    QString hint;
    // For a cell without a job the check stops before LocateJob, so the current row of the queue
    // does not move and the hint is cleared. For a job cell LocateJob makes that job the current
    // row, which the buttons then follow.
    if (JobChartBuilder::IsJobCell(strJobSchChart->Model().GetCell(column, row), &code) && queue_.LocateJob(code))
        hint = "  " + queue_.DataSet().Text(QStringLiteral("sName")) + "  ";
    strJobSchChart->setToolTip(hint);
    UpdateJobButtons();
}

void Tfc_JobQue::strJobSchChartDblClick(int column, int row)
{
    qint64 code = 0;
    QToolTip::hideText();
    strJobSchChart->setToolTip(QString());
    // The job is located again here, so opening does not depend on the click that came before. If
    // the job cannot be found in the queue, no window opens.
    if (JobChartBuilder::IsJobCell(strJobSchChart->Model().GetCell(column, row), &code) && queue_.LocateJob(code))
        btnJobDetailClick();
}

void Tfc_JobQue::btnJobDetailClick()
{
    {
        // The timer rests until ShowRegisteredWindow has returned; the inner block ends the pause
        // before the grid is styled.
        TTimerPause pause(tmrRefreshJobList);
        if (queue_.HasRows() && !queue_.DataSet().Eof()) {
            const TQueryDataSet &ds = queue_.DataSet();
            // Names the caller and the run by the four numbers of the current row, read before the
            // window is opened, so that Job Details receives plain values and not the list's data
            // set.
            const TJobRunReference ref = TJobRunReference::ForCaller(
                QString::fromLatin1(kJobQueueCaller), ds.Number(QStringLiteral("iJobCode")),
                ds.Number(QStringLiteral("iJobRunSeq")), ds.Number(QStringLiteral("iMainCode")),
                ds.Number(QStringLiteral("iVerNum")));
            ShowRegisteredWindow(*registry_, context_, QStringLiteral("Tfc_SystemMonitor"), queue_.DetailsCaption(),
                                 ref.ToHandOver(), this);
        }
    }
    ApplyGridStyle(dbgrdSource);
}

void Tfc_JobQue::btnWordClick()
{
    TTimerPause pause(tmrRefreshJobList);
    // A return here also restarts the timer, through the pause above.
    if (!queue_.HasRows() || queue_.DataSet().Eof())
        return;
    // The report takes the job and run of the row chosen here, not the journal list's row.
    const TQueryDataSet &ds = queue_.DataSet();
    RunShowingError([&] {
        ShowRegisteredWindow(*registry_, context_, QStringLiteral("TfcProgress"), QString(),
                             {{QStringLiteral("iJobCode"), ds.Number(QStringLiteral("iJobCode"))},
                              {QStringLiteral("iJobRunSeq"), ds.Number(QStringLiteral("iJobRunSeq"))}},
                             this);
    });
}

void Tfc_JobQue::btnRemoveJobClick()
{
    // The window's refresh after a removal also redraws the chart when it is the page shown.
    if (queue_.RemoveChain())
        btnRefreshClick();
    // Runs whether or not something was removed; when RemoveChain returns false the list is not
    // read again.
    UpdateJobButtons();
    ApplyGridStyle(dbgrdSource);
}

void Tfc_JobQue::btnExportClick(const QString &fileName)
{
    QString file = fileName;
    if (file.isEmpty())
        file = SaveFileName(this, QString(), platform::SpecialFolder(platform::kUserDocuments),
                            QStringLiteral("Comma Delimited files (*.*)"),
                            QFileDialog::DontConfirmOverwrite);
    // No name after the dialog means that the user gave up, and the export ends without a message.
    if (file.isEmpty())
        return;
    // The ending is added to a name without one: "jobs" becomes "jobs.csv", while "jobs.txt" is
    // kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    {
        // The hourglass covers the writing, not the file dialog before it, and is gone before the
        // grid is styled.
        TBusyCursor busy;
        TMyDBGridExport grid(*dbgrdSource);
        queue_.ExportToFile(grid, file);
    }
    ApplyGridStyle(dbgrdSource);
}

void Tfc_JobQue::btnSearchClick()
{
    // Blanks around the text are dropped, so a field holding nothing but spaces starts no search.
    const QString text = edcboFieldSearch->text().trimmed();
    if (text.isEmpty())
        return;
    SearchGridColumn(dbgrdSource, cboFieldSearch, text, chExactSearch->isChecked(),
                     [](const QString &message) { DisplayInformationBox(message); });
    // A match may have moved the current row, so the buttons are set again.
    UpdateJobButtons();
}

void Tfc_JobQue::BitBtn1Click(QPrinter *given)
{
    // Holds the printer if none was given; a given one stays with the caller. It is declared
    // before the painter so that on each return the painter is destroyed while its printer still
    // exists.
    std::unique_ptr<QPrinter> own;
    QPrinter *printer = given;
    if (!printer) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            DisplayErrorBox(QStringLiteral("There is no default printer."));
            return;
        }
        own = std::make_unique<QPrinter>(info);
        printer = own.get();
    }
    // Set before painting begins, and before the page size is taken below, which then has the
    // landscape width and height.
    printer->setPageOrientation(QPageLayout::Landscape);
    const QImage picture = StringGridToBitmap(strJobSchChart);
    QPainter p;
    if (!p.begin(printer)) {
        DisplayErrorBox(QStringLiteral("The printer could not be started."));
        return;
    }
    // The printable area in the printer's own dots: 10 inches at 600 dots per inch make 6000. The
    // drawing has to be scaled to this, not to screen pixels.
    const QSize page = printer->pageLayout().paintRectPixels(printer->resolution()).size();
    DrawPictureOnPage(p, picture, 100, 100, page);
    // The same picture goes onto a second page, with other numbers for DrawPictureOnPage.
    printer->newPage();
    DrawPictureOnPage(p, picture, 300, 10, page);
    // Ends the print job while the printer object is still there, whether it is owned here or by
    // the caller.
    p.end();
}

} // namespace vx::client
