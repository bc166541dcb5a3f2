/*
 * Builds and runs the schedule view: a calendar over a time grid on the left, and pages with the
 * job list and the job chart on the right. A choice in the time grid's drop-down or the chart
 * moves the current row of jobs_, and the menu commands act on that row. ShowView loads everything
 * and starts a one-minute timer, Refresh loads again, and HideView stops the timer; shown_ tells
 * them and the signal handlers whether to work. The time grid and the bold days read
 * qry_Sys_SchJobs_Que, so the bold days are asked for after reloadSchedule has opened it.
 */
#include "SchedulePane.h"

#include "ScheduleDrawing.h"
#include "WindowRegistry.h"
#include "client/common/ucPrompter.h"
#include "client/common/widgets/FileDialogs.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/MyDBGridExport.h"
#include "client/foundation/widgets/MyStringGrid.h"
#include "client/shell/ucTemplateDrag.h"
#include "client/shell/ucTemplateEditors.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QToolTip>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// The list's columns in order: field and title ("" for the arrow column); hidden ones last.
struct TJobColumn {
    const char *field;
    const char *title;
    bool visible = true;
};
// arrangeJobColumns walks this table from top to bottom and gives each field the dataset has the
// next position in the list, hidden ones included. Moving an entry therefore moves its column on
// screen.
const TJobColumn kJobColumns[] = {
    {"iLocked", ""}, {"iJobCode", "Job ID"}, {"iJobRunSeq", "Run"}, {"iCallerJobCode", "Caller Job ID"},
    {"dtNextRunAt", "Next Run Date-Time"}, {"sStatus", "Status"}, {"sName", "Template Name"},
    {"iMainCode", "Template ID"}, {"iVerNum", "Version"}, {"sJobsList", "Linked Jobs"},
    {"sProcSvr", "Processing Server"}, {"sSrcDest", "Job Type"}, {"sSubmitedBy", "Submitted By"},
    {"dtSubmited", "Date Submitted"}, {"dtProcStarted", "Processing Started at"},
    {"dtProcCompleted", "Processing Completed at"}, {"iPriority", "Job Priority"}, {"iRecurrence", "Recurrence"},
    {"sRunType", "Run Type"}, {"dtActivateDate", "Activate Date"}, {"dtTermDate", "Terminate Date"},
    {"iRunHour", "Run Hour"}, {"iRunMin", "Run Minute"}, {"iRunMonthDay", "Month Day"},
    {"sRunWeekDay", "Week Day"}, {"iRunEveryHr", "Every Hour"}, {"iRunEveryMin", "Every Minute"},
    {"iJobType", "", false}, {"sRunMonth", "Run Month"}, {"iCalculated", "", false},
    {"STHREADSPRIORITY", "Processing Priority"}, {"SJOBAFFINITY", "Affinity"},
};

// The hourglass over a rebuild, restored however it ends.
class THourglass {
public:
    // Qt keeps override cursors on a stack, so hourglasses may nest, as when Refresh calls
    // RebuildChart; each one must be restored once, which the destructor does even when an
    // exception passes.
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
};

TStringGridLook ScheduleLook()
{
    TStringGridLook look;
    look.HeaderColor = look.FixedColor = QColor(0xFB, 0xFB, 0xFB);
    look.ActiveHeaderColor = look.ActiveFixedColor = QColor(0xD6, 0xD6, 0xD6);
    look.ActiveRowColor = QColor(0xF0, 0xF0, 0xF0);
    look.SelectedColor = QColor(0xC4, 0xDD, 0xF4);
    look.SelectedFontColor = Qt::white;
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    look.FixedFont = look.ActiveFixedFont = look.ActiveHeaderFont = TGridFont{tahoma, Qt::black};
    return look;
}

} // namespace

// ---- calendar -------------------------------------------------------------------------------

TScheduleCalendar::TScheduleCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    setMinimumDate(TScheduleCalendarRules::MinDate());
    setMaximumDate(TScheduleCalendarRules::MaxDate());
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    // The month's title in white on dark grey over a light month, without the style's theme.
    setStyleSheet(QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: #646464; }"
                                 "QCalendarWidget QToolButton { color: white; background: transparent; }"
                                 "QCalendarWidget QAbstractItemView { background-color: #FCFCFC; }"));
    connect(this, &QCalendarWidget::clicked, this, &TScheduleCalendar::dayClicked);
    // The calendar knows nothing of jobs: on a page turn it asks through OnGetMonthInfo, and the
    // pane answers with SetBoldDays.
    connect(this, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        if (OnGetMonthInfo)
            OnGetMonthInfo(year, month);
    });
    const QDate today = QDate::currentDate();
    SetSelection(today, TScheduleCalendarRules::FirstSelectionEnd(today));
}

void TScheduleCalendar::dayClicked(QDate date)
{
    // Shift stretches the range from its present start. With a start on the 10th, a shift-click on
    // the 14th selects 10 to 14, while one on the 8th lies before the start and selects the 8th
    // alone.
    if ((QApplication::keyboardModifiers() & Qt::ShiftModifier) && start_.isValid() && date >= start_)
        SetSelection(start_, date);
    else
        SetSelection(date, date);
}

void TScheduleCalendar::SetSelection(QDate start, QDate end)
{
    start = qBound(TScheduleCalendarRules::MinDate(), start, TScheduleCalendarRules::MaxDate());
    // Both ends are stored before setSelectedDate, because that call can turn the page, and the
    // month callback then repaints from start_ and end_. The end is limited against the start
    // already brought into range.
    start_ = start;
    end_ = TScheduleCalendarRules::LimitSelectionEnd(start, end);
    setSelectedDate(start_);
    paintSelection();
    emit SelectionRangeChanged();
}

// Replaces the bold days of the month shown before. Zeros are unused slots, and a day the month
// lacks, such as 30 in February, is dropped because its date is not valid.
void TScheduleCalendar::SetBoldDays(int year, int month, const std::array<unsigned, 31> &days)
{
    bold_.clear();
    for (unsigned d : days)
        if (d != 0 && QDate(year, month, int(d)).isValid())
            bold_ << QDate(year, month, int(d));
    paintSelection();
}

void TScheduleCalendar::paintSelection()
{
    // A null date clears all the formats set so far; without this, days of an earlier selection
    // would stay coloured.
    setDateTextFormat(QDate(), QTextCharFormat());
    for (const QDate &d : bold_) {
        QTextCharFormat f;
        f.setFontWeight(QFont::Bold);
        setDateTextFormat(d, f);
    }
    for (QDate d = start_; d.isValid() && d <= end_; d = d.addDays(1)) {
        // Starts from the format the day already has, so a bold day inside the selection stays
        // bold when it gets the background.
        QTextCharFormat f = dateTextFormat(d);
        f.setBackground(QColor(0xC4, 0xDD, 0xF4));
        setDateTextFormat(d, f);
    }
}

// ---- pane -----------------------------------------------------------------------------------

TSchedulePane::TSchedulePane(const TShellContext &context, QWidget *parent, TWindowRegistry *registry)
    : QWidget(parent), context_(context), registry_(registry ? registry : &TWindowRegistry::instance())
{
    // Made before the widgets, since buildJobPage connects to its dataset. The state and data
    // module it works on are borrowed from the context and must outlive the pane.
    jobs_ = std::make_unique<TScheduledJobs>(*context_.state, *context_.dm);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    calendar_ = new TScheduleCalendar(left);
    calendar_->setObjectName(QStringLiteral("SchCalendar"));
    leftLayout->addWidget(calendar_);
    schedule_ = new TMyStringGrid(left);
    schedule_->setObjectName(QStringLiteral("sgSchedule"));
    schedule_->SetLook(ScheduleLook());
    schedule_->SetDefaultRowHeight(21);
    QFont cellFont(QStringLiteral("Segoe UI"));
    cellFont.setPixelSize(12);
    schedule_->Model().SetFont(TGridFont{cellFont, QColor(0x67, 0x67, 0x67)});
    schedule_->verticalHeader()->hide();
    schedule_->setFrameShape(QFrame::NoFrame);
    schedule_->viewport()->setAcceptDrops(true);
    // Drag and drop events reach the viewport and not the grid itself, so eventFilter has to watch
    // both objects.
    schedule_->viewport()->installEventFilter(this);
    // The day columns share the grid's width: a resize of the grid builds them again.
    schedule_->installEventFilter(this);
    leftLayout->addWidget(schedule_, 1);
    scheduler_ = std::make_unique<Tuc_Scheduler>(schedule_->Model());

    // A child of the pane and not of the grid, so that it can be wider than a cell and lie over
    // the neighbouring widgets; its position is therefore in pane coordinates.
    dropDown_ = new QListWidget(this);
    dropDown_->setObjectName(QStringLiteral("lstJobList"));
    dropDown_->setStyleSheet(QStringLiteral("QListWidget { background: white; color: black; }"
                                            "QListWidget::item { height: 22px; padding-left: 2px; }"
                                            "QListWidget::item:selected { background: #D2E9FF; color: black; }"));
    dropDown_->hide();
    connect(dropDown_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { ChooseEntry(item->text()); });
    // The first click of a double click has already gone through ChooseEntry, so the entry's job
    // is current by the time its details open.
    connect(dropDown_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { OpenDetails(); });

    connect(schedule_, &QTableView::clicked, this, [this](const QModelIndex &i) { ShowCellJobs(i.column(), i.row()); });
    schedule_->OnContextPopup = [this](TMyStringGrid *grid, int x, int y) {
        const QPoint cell = grid->MouseCoord(x, y);
        // Column 0 holds the times, and a negative row is no job row; neither has jobs to show.
        if (cell.x() < 1 || cell.y() < 0)
            return;
        grid->SetCol(cell.x());
        grid->SetRow(cell.y());
        ShowCellJobs(cell.x(), cell.y());
        // ShowCellJobs places the drop-down at the cell and leaves it hidden when the cell has no
        // jobs; only a visible one is moved to the mouse.
        if (dropDown_->isVisible())
            dropDown_->move(grid->mapTo(this, QPoint(x, y)));
    };
    // Until ShowView has run, a new selection is only kept in the calendar; ShowView then builds
    // the grid from it.
    connect(calendar_, &TScheduleCalendar::SelectionRangeChanged, this, [this] {
        if (shown_)
            RebuildSchedule();
    });
    calendar_->OnGetMonthInfo = [this](int year, int month) { askBoldDays(year, month); };

    pages_ = new QTabWidget(splitter);
    pages_->setObjectName(QStringLiteral("pgcntSchJobs"));
    // The order matters: the menu connects to the job grid, and buildJobPage takes the grid's tab
    // out again to put it on a page of its own.
    buildJobGrid();
    buildChart();
    buildMenu();
    buildJobPage();
    // Page 1 is the chart. It is built when it comes to the front and rebuilt by ShowView and
    // Refresh only while it is there, which spares its queries otherwise.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && shown_)
            RebuildChart();
    });
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({320, 900});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // In milliseconds, so once a minute; the timer does not run before ShowView starts it.
    tmSchJobs_.setInterval(60000);
    connect(&tmSchJobs_, &QTimer::timeout, this, &TSchedulePane::Refresh);
}

TSchedulePane::~TSchedulePane() = default;

void TSchedulePane::buildJobGrid()
{
    jobGrid_ = new TMyDBGrid(pages_);
    jobGrid_->setObjectName(QStringLiteral("dbgrdSource"));
    jobGrid_->SetTopColor(QColor(0xE8, 0xED, 0xF4));
    jobGrid_->SetBottomColor(QColor(0xE8, 0xED, 0xF4));
    jobGrid_->SetFixedColor(Qt::white);
    QFont title(QStringLiteral("Segoe UI"));
    title.setPixelSize(12);
    jobGrid_->SetTitleFont(title);
    jobGrid_->SetTitleFontColor(Qt::black);
    QFont cell(QStringLiteral("Tahoma"));
    cell.setPixelSize(11);
    jobGrid_->setFont(cell);
    jobGrid_->SetDefaultRowHeight(22);
    jobGrid_->SetTitleRowHeight(22);
    jobGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    jobGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
    InstallJobListPainter(jobGrid_);
    connect(jobGrid_, &QAbstractItemView::doubleClicked, this, [this] {
        try {
            OpenDetails();
        } catch (...) {
        }
    });
    pages_->addTab(jobGrid_, QStringLiteral("Scheduled Jobs"));
}

void TSchedulePane::buildChart()
{
    auto *page = new QWidget(pages_);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    chart_ = new TMyStringGrid(page);
    chart_->setObjectName(QStringLiteral("strJobSchChart"));
    chart_->SetDefaultRowHeight(17);
    chart_->setShowGrid(false);
    chart_->horizontalHeader()->hide();
    chart_->verticalHeader()->hide();
    chart_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    InstallJobChartPainter(chart_);
    connect(chart_, &QTableView::clicked, this, [this](const QModelIndex &i) { SelectChartCell(i.column(), i.row()); });
    // Only a job cell whose job is also in the list opens details, because OpenDetails reads the
    // list's current row and LocateJob has to set it first.
    connect(chart_, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        qint64 code = 0;
        if (JobChartBuilder::IsJobCell(chart_->Model().GetCell(i.column(), i.row()), &code) && jobs_->LocateJob(double(code)))
            OpenDetails();
        chart_->setToolTip(QString());
    });
    layout->addWidget(chart_, 1);

    auto *strip = new QWidget(page);
    strip->setStyleSheet(QStringLiteral("background-color: #4D4D4D; color: white;"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(4, 2, 4, 2);
    struct Legend {
        const char *status, *caption;
    };
    // The swatches take their colours from GetJobColor, as the chart's boxes do, so the legend
    // follows a change there. Status and caption can differ: Completed is shown as History.
    for (const Legend &l : {Legend{"Error", "Error"}, Legend{"In Progress", "In progress"},
                            Legend{"Completed", "History"}, Legend{"Waiting", "Waiting for parallel job"},
                            Legend{"Suspended", "Suspended"}, Legend{"Standby", "Standby"}}) {
        auto *swatch = new QLabel(strip);
        swatch->setFixedSize(14, 14);
        swatch->setStyleSheet("background-color: " + JobChartBuilder::GetJobColor(QString::fromLatin1(l.status)).name()
                              + ";");
        stripLayout->addWidget(swatch);
        stripLayout->addWidget(new QLabel(QString::fromLatin1(l.caption), strip));
        stripLayout->addSpacing(10);
    }
    stripLayout->addStretch(1);
    zoom_ = new QSlider(Qt::Horizontal, strip);
    zoom_->setObjectName(QStringLiteral("TrackBar"));
    zoom_->setRange(0, 10);
    zoom_->setFixedWidth(150);
    stripLayout->addWidget(zoom_);
    connect(zoom_, &QSlider::valueChanged, this, &TSchedulePane::setChartZoom);
    zoom_->setValue(9);
    setChartZoom(9);
    layout->addWidget(strip);
    pages_->addTab(page, QStringLiteral("Job Chart"));
}

// Turns the slider's 0 to 10 into a column width of 20 to 120 pixels; the starting value 9 gives
// 110. The default width has to change along with the columns, because the painter places the
// connector strokes by it.
void TSchedulePane::setChartZoom(int position)
{
    const int width = position * 10 + 20;
    chart_->Model().SetDefaultColWidth(width);
    for (int c = 0; c < chart_->Model().Columns().Count(); ++c)
        chart_->Model().Columns().GetColumn(c)->SetWidth(width);
}

void TSchedulePane::buildMenu()
{
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("ppuJobs"));
    menu_->addAction(QStringLiteral("Refresh"), this, &TSchedulePane::Refresh);
    menu_->addSeparator();
    detailsAction_ = menu_->addAction(QStringLiteral("Details..."), this, &TSchedulePane::OpenDetails);
    // A lambda, because ExportJobs takes a file name that a menu call leaves at its default.
    exportAction_ = menu_->addAction(QStringLiteral("Export..."), this, [this] { ExportJobs(); });
    menu_->addSeparator();
    deleteAction_ = menu_->addAction(QStringLiteral("Delete"), this, &TSchedulePane::DeleteJob);
    lockAction_ = menu_->addAction(QStringLiteral("Disable"), this, &TSchedulePane::LockJob);
    suspendAction_ = menu_->addAction(QStringLiteral("Suspend/Resume..."), this, &TSchedulePane::OpenSuspendResume);
    affinityAction_ = menu_->addAction(QStringLiteral("Set Affinity..."), this, &TSchedulePane::OpenAffinity);
    connect(jobGrid_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The states depend on the current row, so they are worked out right before the menu
        // opens.
        UpdateCommandStates();
        menu_->popup(jobGrid_->viewport()->mapToGlobal(at));
    });
}

// Runs work with the refresh timer off, so that a tick cannot reload the list under a command or
// the window it opens. Restart's destructor turns the timer on again on a normal return, an early
// return inside work or an exception. If the view was hidden meanwhile, shown_ is false and the
// timer stays off. Starting again begins a full new minute.
template <typename F>
void TSchedulePane::withTimerStopped(F work)
{
    tmSchJobs_.stop();
    struct Restart {
        TSchedulePane *pane;
        ~Restart()
        {
            if (pane->shown_)
                pane->tmSchJobs_.start();
        }
    } restart{this};
    work();
}

// Copies the command states of the current job to the menu actions and closes the drop-down, so
// each Refresh closes it too. Details and Suspend/Resume share one state. The lock tag is parked
// in the action's data, where LockJob picks it up.
void TSchedulePane::UpdateCommandStates()
{
    dropDown_->hide();
    const TJobCommandStates s = jobs_->CommandStates();
    detailsAction_->setEnabled(s.details);
    exportAction_->setEnabled(s.exportList);
    lockAction_->setEnabled(s.lock);
    lockAction_->setText(s.lockCaption.isEmpty() ? QStringLiteral("Disable") : s.lockCaption);
    lockAction_->setData(s.lockTag);
    deleteAction_->setEnabled(s.remove);
    affinityAction_->setEnabled(s.affinity);
    suspendAction_->setEnabled(s.details);
}

void TSchedulePane::ShowView()
{
    // Set first: a resize caused by fitDayCaptions rebuilds the time grid only while this is true.
    shown_ = true;
    try {
        jobs_->Refresh();
        // The columns are arranged as the list opens (arrangeJobColumns).
        jobGrid_->SetDataSet(&jobs_->DataSet());
    } catch (...) {
        // The list keeps what it could load.
    }
    RebuildSchedule();
    if (pages_->currentIndex() == 1)
        RebuildChart();
    // Comes after RebuildSchedule, which has opened the query; with the query closed, askBoldDays
    // would return at once.
    askBoldDays(calendar_->yearShown(), calendar_->monthShown());
    UpdateCommandStates();
    tmSchJobs_.start();
}

void TSchedulePane::HideView()
{
    // Cleared before anything else, and also what keeps withTimerStopped from starting the timer
    // again after the view is gone.
    shown_ = false;
    tmSchJobs_.stop();
    dropDown_->hide();
}

void TSchedulePane::Refresh()
{
    if (!shown_)
        return;
    try {
        jobs_->Refresh();
        // Only the jobs are loaded again; the day columns stay, as the selection and the grid's
        // width have not changed. A failure skips the remaining steps of the block, but the
        // command states below are still brought up to date.
        reloadSchedule();
        askBoldDays(calendar_->yearShown(), calendar_->monthShown());
        if (pages_->currentIndex() == 1) {
            THourglass busy;
            RebuildChart();
        }
    } catch (...) {
        // The list keeps what it could load.
    }
    UpdateCommandStates();
}

void TSchedulePane::RebuildSchedule()
{
    dropDown_->hide();
    // The labels' font may be wider here than the one the time column was measured for.
    const int timeWidth = qMax(int(Tuc_Scheduler::kTimeColumnWidth),
                               QFontMetrics(schedule_->Look().FixedFont.Font).horizontalAdvance(QStringLiteral("12:30 pm")) + 10);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The day columns come first: fitDayCaptions reads their count, and the jobs are then placed
    // into them.
    scheduler_->SetHeaderSizes(calendar_->SelectionStart(), calendar_->SelectionEnd(), schedule_->width(), scrollBar,
                               timeWidth);
    fitDayCaptions(timeWidth, scrollBar);
    try {
        reloadSchedule();
    } catch (...) {
    }
}

void TSchedulePane::fitDayCaptions(int timeWidth, int scrollBar)
{
    if (scheduler_->DayColumns() < 1)
        return;
    // The first selection's three day columns show their "dd/mm/yyyy" captions whole: the grid's
    // side grows to that width (once; its resize builds the columns again, wide enough).
    constexpr int days = 3;
    const QFont font = schedule_->CellProperties(TGridCellKind::Header, 1, -1, false).Font.Font;
    const int caption = QFontMetrics(font).horizontalAdvance(QStringLiteral("00/00/0000")) + 12;
    QWidget *side = schedule_->parentWidget();
    // With a time column of 60, captions of 80 and a scroll bar of 16, this is 60 + 3 * 81 + 16 +
    // 5 = 324 pixels, plus whatever the left side is wider than the grid.
    const int needed = timeWidth + days * (caption + 1) + scrollBar + 5 + (side->width() - schedule_->width());
    // The minimum is only raised. The resize this causes comes back here through RebuildSchedule,
    // finds the width sufficient and stops, so the two do not call each other without end.
    if (side->minimumWidth() < needed)
        side->setMinimumWidth(needed);
}

// Closing and opening runs the query again, as an open one would keep its old rows. Exceptions
// pass to the callers, Refresh and RebuildSchedule, which both catch them.
void TSchedulePane::reloadSchedule()
{
    TQueryDataSet *ds = context_.dm->qry_Sys_SchJobs_Que;
    ds->Close();
    ds->Open();
    scheduler_->SetTimeCol();
    scheduler_->SetData(*ds);
}

void TSchedulePane::askBoldDays(int year, int month)
{
    TQueryDataSet *ds = context_.dm->qry_Sys_SchJobs_Que;
    // With a closed query the calendar keeps the bold days it has.
    if (!ds->Active())
        return;
    calendar_->SetBoldDays(year, month, Tuc_Scheduler::getBoldDays(month, *ds, QDateTime::currentDateTime()));
}

void TSchedulePane::RebuildChart()
{
    THourglass busy;
    // Painting is held back while the cells are replaced. Resume turns it on again even if the
    // builder throws, since the grid would otherwise stay frozen.
    chart_->setUpdatesEnabled(false);
    struct Resume {
        QWidget *w;
        ~Resume()
        {
            w->setUpdatesEnabled(true);
            w->update();
        }
    } resume{chart_};
    JobChartBuilder builder(*context_.dm->dbMain, context_.dm->_iclass_level, context_.dm->_icaveat_id);
    chartCells_ = builder.Build();
    JobChartBuilder::ApplyTo(chartCells_, chart_->Model());
    // The slider's width is applied again after the new cells are in, so that columns the chart
    // has gained get it too.
    setChartZoom(zoom_->value());
}

void TSchedulePane::ShowCellJobs(int column, int row)
{
    // Hidden first, so a click on an empty cell closes the list of the cell clicked before.
    dropDown_->hide();
    const QStringList entries = scheduler_->CellJobs(column, row);
    if (entries.isEmpty())
        return;
    dropDown_->clear();
    dropDown_->addItems(entries);
    const QRect cell = schedule_->CellRect(column, row);
    const QPoint at = schedule_->mapTo(this, cell.topLeft());
    const QPoint gridTop = schedule_->mapTo(this, QPoint(0, 0));
    // The top is kept from rising above the grid when the cell is partly scrolled out. Each entry
    // takes 22 pixels, the item height in the style sheet, plus 3 for the frame: four entries give
    // 91. The width is at least 250.
    dropDown_->setGeometry(at.x(), qMax(at.y(), gridTop.y()), qMax(cell.width() + 1, 250),
                           int(entries.size()) * 22 + 3);
    dropDown_->show();
    dropDown_->raise();
}

void TSchedulePane::ChooseEntry(const QString &entry)
{
    bool ok = false;
    // An entry whose code does not read as a number leaves the current row where it is.
    const double code = Tuc_Scheduler::EntryJobCode(entry).toDouble(&ok);
    if (ok)
        jobs_->LocateJob(code);
    dropDown_->setToolTip(entry);
}

QString TSchedulePane::ChartHint() const
{
    return chart_->toolTip();
}

// Makes the clicked box's job current and stores its template name as the tool tip, which
// ChartHint reads back. A marker, an empty cell or a job that is not in the list clears the hint
// and hides a tip still on screen.
void TSchedulePane::SelectChartCell(int column, int row)
{
    qint64 code = 0;
    QString hint;
    if (JobChartBuilder::IsJobCell(chart_->Model().GetCell(column, row), &code) && jobs_->LocateJob(double(code)))
        hint = "  " + jobs_->DataSet().Text(QStringLiteral("sName")) + "  ";
    chart_->setToolTip(hint);
    if (hint.isEmpty())
        QToolTip::hideText();
}

bool TSchedulePane::DropTemplate(const QMimeData *data, int column, int row)
{
    const std::optional<TTemplateRowDrag> dropped = DecodeTemplateRowDrag(data);
    // Returning false makes eventFilter refuse the drop. Only a template with the status Ready can
    // be scheduled, and without editors there is nothing to open it with.
    if (!dropped || dropped->sStatus != u"Ready" || !context_.editors)
        return false;
    // The cell and now compare as clock readings: a cell in the hour a change to summer time
    // skips is no valid local time, yet jobs are stored and shown there.
    const QDateTime slot = scheduler_->GetCellDateTime(column, row);
    const QDateTime now = QDateTime::currentDateTime();
    // Both readings are labelled UTC only to compare them; neither is converted. A slot equal to
    // the present moment is refused as well as one in the past.
    if (!slot.date().isValid()
        || QDateTime(slot.date(), slot.time(), Qt::UTC) <= QDateTime(now.date(), now.time(), Qt::UTC))
        return false;
    TMainState &state = *context_.state;
    // The slot travels through the shared state, as neither call below takes it as an argument; it
    // therefore has to be set before them.
    state.dtSlot = QDateTimeToDateTime(slot);
    state.bSubmit = true;
    state.Open_type = mytView;
    // A template that is already open is tried first, and Open runs only if that returns false.
    // The drop counts as accepted when one of the two succeeds.
    if (context_.editors->ShowOpenedTemplate(dropped->iMainCode, dropped->iVerNum))
        return true;
    return context_.editors->Open(true, false, dropped->iMainCode, dropped->iVerNum, 0) != nullptr;
}

bool TSchedulePane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == schedule_) {
        if (event->type() == QEvent::Resize && shown_)
            RebuildSchedule();
        // The grid, not its viewport, takes the focus when it is entered.
        else if (event->type() == QEvent::FocusIn)
            dropDown_->hide();
        // False lets the grid go on to handle its own resize and focus.
        return false;
    }
    if (watched == schedule_->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Drag-enter and drag-move events derive from QDropEvent, so one cast serves both.
            // Here only the data's format counts; status and time are checked at the drop, when
            // the cell is final.
            auto *e = static_cast<QDropEvent *>(event);
            if (DecodeTemplateRowDrag(e->mimeData()))
                e->acceptProposedAction();
            else
                e->ignore();
            // True keeps the table view's own drag handling from overruling the answer just given.
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            // Below the last row or right of the last column the index is not valid, and the drop
            // is refused.
            const QModelIndex at = schedule_->indexAt(e->position().toPoint());
            if (at.isValid() && DropTemplate(e->mimeData(), at.column(), at.row()))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- commands -------------------------------------------------------------------------------

void TSchedulePane::openWindow(const QString &className, const QVariantMap &handOver, const QString &caption)
{
    ShowRegisteredWindow(*registry_, context_, className, caption, handOver);
}

void TSchedulePane::OpenDetails()
{
    // The timer stays off until openWindow returns. The code is read from the row once and used
    // for both the hand-over and the title: job 1234 gives "Job Details: job [1234]".
    withTimerStopped([this] {
        if (!jobs_->HasRows())
            return;
        const QString code = jobs_->DataSet().Text(QStringLiteral("iJobCode"));
        openWindow(QStringLiteral("Tfc_SystemMonitor"), {{QStringLiteral("iJobCode"), code.toDouble()}},
                   "Job Details: job [" + code + "]");
    });
}

void TSchedulePane::OpenSuspendResume()
{
    if (!jobs_->HasRows())
        return;
    openWindow(QStringLiteral("Tfc_JobCntMgr"),
               {{QStringLiteral("iJobCode"), jobs_->DataSet().Number(QStringLiteral("iJobCode"))}},
               QStringLiteral("Job Suspend/Resume"));
}

void TSchedulePane::OpenAffinity()
{
    if (!jobs_->HasRows())
        return;
    TQueryDataSet &ds = jobs_->DataSet();
    // The server's affinity is looked up in the database by the row's processing server, while the
    // job's own comes from the row itself.
    const QVariantMap handOver{
        {QStringLiteral("SvrAffinity"),
         TScheduledJobs::GetServerAffinity(*context_.dm->dbMain, ds.Text(QStringLiteral("SPROCSVR")))},
        {QStringLiteral("JobAffinity"), TScheduledJobs::AffinityText(ds.Text(QStringLiteral("SJOBAFFINITY")))},
        {QStringLiteral("iJobCode"), ds.Number(QStringLiteral("iJobCode"))}};
    openWindow(QStringLiteral("Tfc_SchJobAffinity"), handOver, QStringLiteral("Job Affinity"));
}

void TSchedulePane::LockJob()
{
    withTimerStopped([this] {
        // The tag must belong to the row that is current now, not to the one the menu was last
        // opened on. After the change the states are worked out again, because caption and tag
        // depend on the job's lock.
        UpdateCommandStates();
        if (lockAction_->isEnabled())
            jobs_->SetJobLock(lockAction_->data().toInt());
        UpdateCommandStates();
    });
}

void TSchedulePane::DeleteJob()
{
    withTimerStopped([this] {
        jobs_->DeleteJob();
        // The whole view: the grid's marks, the calendar's bold days and the chart lose the job.
        Refresh();
    });
}

void TSchedulePane::ExportJobs(const QString &fileName)
{
    QString file = fileName;
    // A given name skips the dialog. If the name is still empty afterwards, the dialog was
    // cancelled and nothing is written.
    if (file.isEmpty())
        file = SaveFileName(this, QString(), TScheduledJobs::ExportStartFolder(),
                            QStringLiteral("Comma Delimited files (*.csv)"),
                            QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return;
    THourglass busy;
    TMyDBGridExport grid(*jobGrid_);
    jobs_->ExportToFile(grid, file);
}

// ---- list page: search row, column order and sort, detail panel ----------------------------

namespace {

// Reports a click on a column title: a left press and release on the same title with no column
// moved by it. The report comes once the header has finished with the release, so a drag
// that ends in a move is known by then.
class TTitleClicks : public QObject {
public:
    // The header is the parent, so this object is deleted with it and whoever creates it need not
    // keep a pointer. It watches the viewport because that is where the header's mouse events
    // arrive.
    TTitleClicks(QHeaderView *header, std::function<void(int)> onClick)
        : QObject(header), header_(header), onClick_(std::move(onClick))
    {
        header->viewport()->installEventFilter(this);
        connect(header, &QHeaderView::sectionMoved, this, [this] { moved_ = true; });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
            return false;
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        // The logical index names the column itself, wherever it has been moved to. It is -1
        // beyond the last title, which is why a press has to give 0 or more to count. A press on
        // column 4 released on column 5 reports nothing.
        const int at = header_->logicalIndexAt(e->position().toPoint());
        if (event->type() == QEvent::MouseButtonPress) {
            pressed_ = at;
            moved_ = false;
        } else if (pressed_ >= 0 && pressed_ == at) {
            QMetaObject::invokeMethod(
                this, [this, at] {
                    if (!moved_)
                        onClick_(at);
                },
                Qt::QueuedConnection);
            pressed_ = -1;
        }
        // The event is passed on in each case, as the header still needs it for dragging and
        // resizing.
        return false;
    }

private:
    QHeaderView *header_;
    std::function<void(int)> onClick_;
    int pressed_ = -1;
    bool moved_ = false;
};

} // namespace

void TSchedulePane::buildJobPage()
{
    // The list moves onto a page of its own between the search row and the detail panel.
    const int at = pages_->indexOf(jobGrid_);
    const QString caption = pages_->tabText(at);
    // removeTab takes the page out without deleting it, so the grid lives on and can be given a
    // new parent.
    pages_->removeTab(at);
    auto *page = new QWidget(pages_);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    buildSearchRow(page);
    jobGrid_->setParent(page);
    jobGrid_->show();  // a page taken from the tabs stays hidden until shown
    layout->addWidget(jobGrid_, 1);
    buildDetailPanel(page);
    // Back at its old index, so the chart remains page 1, the number the rest of the pane tests
    // for.
    pages_->insertTab(at, page, caption);
    pages_->setCurrentIndex(at);

    QHeaderView *header = jobGrid_->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionMoved, this, &TSchedulePane::keepFirstColumn);
    // A click (a press and release on one title without a drag) sorts; a drag only moves.
    new TTitleClicks(header, [this](int column) { SortByColumn(column); });
    // Runs whenever the grid's model is reset, as when ShowView attaches the dataset; titles,
    // widths, order and the search fields are then set up anew.
    connect(jobGrid_->model(), &QAbstractItemModel::modelReset, this, &TSchedulePane::arrangeJobColumns);
    TQueryDataSet *ds = &jobs_->DataSet();
    // The detail panel follows both a move to another row and a change of the rows themselves.
    connect(ds, &TQueryDataSet::CurrentChanged, this, &TSchedulePane::updateJobDetails);
    connect(ds, &TQueryDataSet::RowsChanged, this, &TSchedulePane::updateJobDetails);
    updateJobDetails();
}

void TSchedulePane::buildSearchRow(QWidget *page)
{
    auto *row = new QWidget(page);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    cboJobFieldSearch_ = new QComboBox(row);
    cboJobFieldSearch_->setObjectName(QStringLiteral("cboJobFieldSearch"));
    cboJobFieldSearch_->setFixedSize(170, 22);
    edcboJobFieldSearch_ = new QLineEdit(row);
    edcboJobFieldSearch_->setObjectName(QStringLiteral("edcboJobFieldSearch"));
    edcboJobFieldSearch_->setFixedSize(250, 22);
    auto *search = new QPushButton(QStringLiteral("Search"), row);
    search->setObjectName(QStringLiteral("btnSearchJobs"));
    search->setFixedHeight(22);
    chkExactMatch_ = new QCheckBox(QStringLiteral("  Exact Match"), row);
    chkExactMatch_->setObjectName(QStringLiteral("chkExactMatch"));
    for (QWidget *w : std::initializer_list<QWidget *>{cboJobFieldSearch_, edcboJobFieldSearch_, search, chkExactMatch_})
        layout->addWidget(w);
    layout->addStretch(1);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The page's layout stacks its widgets in the order they are added, so this has to run before
    // the job grid goes in.
    page->layout()->addWidget(row);
    // The activated signal comes only from a choice by the user, so filling the box in code does
    // not pull the focus to the text field.
    connect(cboJobFieldSearch_, &QComboBox::activated, this, [this] { edcboJobFieldSearch_->setFocus(); });
    connect(edcboJobFieldSearch_, &QLineEdit::returnPressed, this, &TSchedulePane::SearchJobs);
    connect(search, &QPushButton::clicked, this, &TSchedulePane::SearchJobs);
}

void TSchedulePane::buildDetailPanel(QWidget *page)
{
    auto *panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("pnlJobDetail"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setStyleSheet(QStringLiteral("QFrame#pnlJobDetail { background: white; }"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    // Three label-value pairs a line: four would make the view wider than the main window at
    // its smallest, and the values would run into the next captions.
    constexpr int kPairsPerLine = 3;
    int i = 0;
    for (const TScheduledJobs::TDetailField &f : TScheduledJobs::DetailFields()) {
        auto *label = new QLabel(QString::fromLatin1(f.label), panel);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *value = new QLabel(panel);
        // The field name doubles as the object name, by which DetailText finds the label.
        value->setObjectName(QString::fromLatin1(f.field));
        value->setMinimumWidth(QFontMetrics(value->font()).horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 8);
        value->setStyleSheet(QStringLiteral("color: #0080C0;"));
        grid->addWidget(label, i / kPairsPerLine, (i % kPairsPerLine) * 2);
        grid->addWidget(value, i / kPairsPerLine, (i % kPairsPerLine) * 2 + 1);
        detailValues_ << value;
        ++i;
    }
    // The last value column, number 5, takes the spare width, so the pairs stay together on the
    // left.
    grid->setColumnStretch(kPairsPerLine * 2 - 1, 1);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    page->layout()->addWidget(panel);
}

void TSchedulePane::updateJobDetails()
{
    const QStringList texts = jobs_->CurrentDetails();
    // Texts and labels are matched by position alone, so CurrentDetails has to give its texts in
    // the order of DetailFields. The shorter of the two lists ends the loop.
    for (int i = 0; i < detailValues_.size() && i < texts.size(); ++i)
        detailValues_[i]->setText(texts[i]);
}

QString TSchedulePane::DetailText(const QString &field) const
{
    for (QLabel *value : detailValues_)
        if (value->objectName().compare(field, Qt::CaseInsensitive) == 0)
            return value->text();
    return QString();
}

// Puts the list into the order, titles and widths of kJobColumns. Columns the user has dragged go
// back to their places as well, since SortByColumn and each model reset come through here.
void TSchedulePane::arrangeJobColumns()
{
    TQueryDataSet *ds = jobGrid_->DataSet();
    // Field numbers serve as grid columns below, so the model must already show the dataset's
    // fields one for one.
    if (!ds || ds->FieldCount() == 0 || jobGrid_->model()->columnCount() != ds->FieldCount())
        return;
    // The moves below emit sectionMoved; with this set, keepFirstColumn ignores them and does not
    // undo them.
    arranging_ = true;
    // The list's columns in their order; the statement's other columns hidden.
    QHeaderView *header = jobGrid_->horizontalHeader();
    for (int c = 0; c < ds->FieldCount(); ++c)
        jobGrid_->setColumnHidden(c, true);
    int position = 0;
    for (const TJobColumn &col : kJobColumns) {
        const int c = ds->FieldIndex(QString::fromLatin1(col.field));
        if (c < 0)
            continue;
        // moveSection works with positions on screen, and each move shifts others, so the present
        // position is looked up every time. Only fields that are found use up a position: without
        // iJobRunSeq, iCallerJobCode takes 2 instead of 3.
        header->moveSection(header->visualIndex(c), position++);
        QString title = QString::fromLatin1(col.title);
        if (!sortedField_.isEmpty() && sortedField_.compare(QLatin1String(col.field), Qt::CaseInsensitive) == 0)
            title += sortedMarker_;
        jobGrid_->SetColumnTitle(c, title);
        jobGrid_->setColumnHidden(c, !col.visible);
        // The arrow column gets 30 pixels, fields starting with "dt" get 140 to fit date and time,
        // and the others 110.
        if (col.visible)
            jobGrid_->setColumnWidth(c, c == ds->FieldIndex(QStringLiteral("iLocked")) ? 30
                                            : QString::fromLatin1(col.field).startsWith(u"dt") ? 140
                                                                                               : 110);
    }
    arranging_ = false;
    fillSearchColumns();
}

void TSchedulePane::fillSearchColumns()
{
    // The searchable columns in the order the list shows them; item data is the column.
    const std::vector<TGridColumnInfo> all = jobGrid_->Columns();
    // SearchableColumns numbers its results by their place in shown, so logical runs beside it to
    // lead back to the dataset's column. If column 5 stands third on screen, place 2 becomes item
    // data 5.
    QHeaderView *header = jobGrid_->horizontalHeader();
    std::vector<TGridColumnInfo> shown;
    std::vector<int> logical;
    for (int v = 0; v < header->count(); ++v) {
        const int l = header->logicalIndex(v);
        if (l >= 0 && l < int(all.size())) {
            shown.push_back(all[size_t(l)]);
            logical.push_back(l);
        }
    }
    const QString chosen = cboJobFieldSearch_->currentText();
    const QSignalBlocker quiet(cboJobFieldSearch_);
    cboJobFieldSearch_->clear();
    int width = 0;
    for (const TSearchableColumn &c : SearchableColumns(shown, width))
        cboJobFieldSearch_->addItem(c.Title, logical[size_t(c.Column)]);
    // The field chosen before is found again by its title; if that is gone, the first one is
    // taken, or none when the box is empty.
    const int again = cboJobFieldSearch_->findText(chosen);
    cboJobFieldSearch_->setCurrentIndex(again >= 0 ? again : (cboJobFieldSearch_->count() > 0 ? 0 : -1));
}

void TSchedulePane::keepFirstColumn(int, int oldVisual, int newVisual)
{
    if (arranging_)
        return;
    // The first column stays first. Dragging position 3 to 0 arrives as old 3, new 0, and moving 0
    // back to 3 restores the order; a drag of the first column itself is undone the same way. That
    // second move signals too, and arranging_ stops it from being undone in turn.
    if (oldVisual == 0 || newVisual == 0) {
        arranging_ = true;
        jobGrid_->horizontalHeader()->moveSection(newVisual, oldVisual);
        arranging_ = false;
    }
    fillSearchColumns();
}

void TSchedulePane::SearchJobs()
{
    const QString text = edcboJobFieldSearch_->text().trimmed();
    if (text.isEmpty() || cboJobFieldSearch_->currentIndex() < 0 || !jobs_->HasRows())
        return;
    // The item data is the dataset's column, so the search does not depend on where the column
    // stands on screen. The dataset searched is the one behind the list.
    SearchDataSetColumn(jobs_->DataSet(), cboJobFieldSearch_->currentData().toInt(), text, chkExactMatch_->isChecked(),
                        [](const QString &message) { DisplayInformationBox(message); });
}

// Lets a caller keep the last sort order and field in strings of its own, which must then outlive
// the pane, as only pointers are held. Null for either one goes back to the pane's own string.
void TSchedulePane::SetSortState(QString *sPreOrder, QString *sPreFldName)
{
    sPreOrder_ = sPreOrder ? sPreOrder : &ownPreOrder_;
    sPreFldName_ = sPreFldName ? sPreFldName : &ownPreFldName_;
}

void TSchedulePane::SortByColumn(int column)
{
    const QString field = jobGrid_->ColumnFieldName(column);
    if (field.isEmpty() || !jobs_->HasRows())
        return;
    // Arranging the columns can shift the view sideways, so the scroll position is noted here and
    // put back at the end.
    const int left = jobGrid_->horizontalScrollBar()->value();
    try {
        // Sort works with the previous order and field, and the order is read back below to choose
        // the marker. If it returns false or throws, titles and marker stay as they were.
        if (!jobs_->Sort(field, *sPreOrder_, *sPreFldName_))
            return;
    } catch (...) {
        // The list keeps what it could load.
        return;
    }
    sortedField_ = field;
    sortedMarker_ = *sPreOrder_ == u"ASC" ? kSortUpMarker : kSortDownMarker;
    // The title is written here and not in the sort itself: arrangeJobColumns adds the marker to
    // sortedField_ and gives the other columns their plain titles, which removes the old marker.
    arrangeJobColumns();
    jobGrid_->horizontalScrollBar()->setValue(left);
}

} // namespace vx::client
