/*
 * Shows the job runs held by a TJobHistory in a grid and turns buttons, keys and title clicks into
 * calls on it. The constructor builds the widgets, and the query is opened on the first show.
 * Sorting, refreshing and deleting work on the history object first, then lay the columns out
 * again and set the buttons from its state. The grid is detached from the data set before the
 * history is closed, either in closeEvent or, for a window that was not closed, in the destructor.
 */
#include "fcJobJnl.h"

#include "JobListGrid.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/repository/widgets/GridSearchBar.h"
#include "client/repository/widgets/ListExport.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/AdminWindowParts.h"
#include "client/shell/widgets/ScheduleDrawing.h"
#include "client/shell/widgets/WindowRegistry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

// context.dm and context.state are dereferenced before the body runs, so both must be set. A null
// registry stands for the shared instance.
TJobHistoryWindow::TJobHistoryWindow(const TShellContext &context, THistoryKind kind, QWidget *parent,
                                     TWindowRegistry *registry)
    : Tfc_base(parent), context_(context), registry_(registry ? registry : &TWindowRegistry::instance()),
      history_(std::make_unique<TJobHistory>(*context.dm, *context.state, kind))
{
    setObjectName(kind == THistoryKind::Immediate ? QStringLiteral("fc_JobJnl") : QStringLiteral("fc_SchJobJnl"));
    setWindowTitle(history_->Caption());
    resize(1100, 600);

    auto *layout = new QHBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *listSide = new QVBoxLayout;
    listSide->setContentsMargins(4, 4, 4, 4);
    dbgrdSource = CreateJobListGrid(clientArea(), "dbgrdSource");
    dbgrdSource->setSelectionMode(QAbstractItemView::ExtendedSelection);
    InstallJobListPainter(dbgrdSource);
    searchBar = new TGridSearchBar(dbgrdSource, clientArea());
    lblRecord = new QLabel(clientArea());
    lblRecord->setObjectName(QStringLiteral("lblRecord"));
    listSide->addWidget(searchBar);
    listSide->addWidget(dbgrdSource, 1);
    listSide->addWidget(lblRecord);
    layout->addLayout(listSide, 1);

    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 28);
    // Buttons stand in the column in the order of these calls. Auto-default is off because a
    // dialog would otherwise let Enter press one of them.
    const auto button = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), clientArea());
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(100, 25);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnSysMonitor = button("btnSysMonitor", "View");
    btnRefresh = button("btnRefresh", "Refresh");
    btnExport = button("btnExport", "Export List");
    btnDelete = button("btnDelete", "Delete");
    btnDeleteAll = button("btnDeleteAll", "Delete All");
    buttons->addStretch(1);
    btnClose = button("btnClose", "Close");
    layout->addLayout(buttons);
    // Both stay hidden until UpdateButtons learns from the history whether deleting is offered.
    btnDelete->hide();
    btnDeleteAll->hide();

    connect(btnSysMonitor, &QPushButton::clicked, this, &TJobHistoryWindow::btnSysMonitorClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TJobHistoryWindow::btnRefreshClick);
    // The lambda drops the checked flag that clicked carries, so the file name keeps its empty
    // default.
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnDelete, &QPushButton::clicked, this, &TJobHistoryWindow::btnDeleteClick);
    connect(btnDeleteAll, &QPushButton::clicked, this, &TJobHistoryWindow::btnDeleteAllClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(dbgrdSource, &QAbstractItemView::doubleClicked, this, &TJobHistoryWindow::btnSysMonitorClick);
    dbgrdSource->horizontalHeader()->setSectionsClickable(true);
    connect(dbgrdSource->horizontalHeader(), &QHeaderView::sectionClicked, this, &TJobHistoryWindow::TitleClick);
    if (kind == THistoryKind::Immediate)
        dbgrdSource->installEventFilter(this);
}

// history_ is a member and goes before the child widgets do, so the grid has to let go of its data
// set here. closed_ keeps Close from running a second time after closeEvent.
TJobHistoryWindow::~TJobHistoryWindow()
{
    dbgrdSource->SetDataSet(nullptr);
    if (!closed_)
        history_->Close();
}

void TJobHistoryWindow::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    if (context_.setFormPosition)
        context_.setFormPosition(this, 4);
    // A show event can come more than once in a window's life; the position is set each time, the
    // data is opened once.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TJobHistoryWindow::FormShow()
{
    HideBaseControls();
    RunShowingError([this] { history_->Open(); });
    // The grid needs its data set before the columns can be arranged, and the search bar is filled
    // after that.
    dbgrdSource->SetDataSet(&history_->DataSet());
    arrangeColumns();
    searchBar->FillColumns();
    UpdateButtons();
    dbgrdSource->setFocus();
}

// Runs after the opening and after each refresh and sort. The column set depends on the history's
// kind, which lets both windows share this code.
void TJobHistoryWindow::arrangeColumns()
{
    ShowAdminGrid(dbgrdSource, GridColumns(TJobHistory::Columns(history_->Kind())));
}

void TJobHistoryWindow::UpdateButtons()
{
    const THistoryButtons b = history_->Buttons();
    btnSysMonitor->setEnabled(b.view);
    btnExport->setEnabled(b.exportList);
    btnDelete->setVisible(b.deleteShown);
    btnDelete->setEnabled(b.deleteEnabled);
    btnDeleteAll->setVisible(b.deleteAllShown);
    btnDeleteAll->setEnabled(b.deleteAllEnabled);
    lblRecord->setText(b.jobCount);
}

void TJobHistoryWindow::btnSysMonitorClick()
{
    // View, a double click and Enter all end here, so an empty list or a cursor past the last row
    // is caught at this point and not by the button's state.
    if (!history_->HasRows() || history_->DataSet().Eof())
        return;
    RunShowingError([this] {
        ShowRegisteredWindow(*registry_, context_, QStringLiteral("Tfc_SystemMonitor"), history_->DetailsCaption(),
                             history_->CurrentRun().ToHandOver(), this);
    });
}

// A failed refresh shows no message, unlike a failed sort or deletion. deleteRuns and a declined
// "Delete All" end here too.
void TJobHistoryWindow::btnRefreshClick()
{
    try {
        history_->Refresh();
    } catch (const std::exception &) {
        // The list keeps what it could read; the buttons follow it.
    }
    arrangeColumns();
    UpdateButtons();
}

void TJobHistoryWindow::btnExportClick(const QString &fileName)
{
    RunShowingError([&] {
        ExportListToCsv(this, dbgrdSource, *context_.dm, QStringLiteral("Comma Delimited files (*.csv)"), fileName);
    });
}

void TJobHistoryWindow::TitleClick(int column)
{
    TQueryDataSet &ds = history_->DataSet();
    // The header passes the column's logical index, which serves as the field index; a number
    // outside the field list is ignored.
    if (column < 0 || column >= ds.FieldCount())
        return;
    // The name is copied before sorting, so it holds even if SortBy rebuilds the field list.
    const QString field = ds.FieldDef(column).Name;
    RunShowingError([&] { history_->SortBy(field); });
    arrangeColumns();
    UpdateButtons();
}

void TJobHistoryWindow::deleteRuns(const std::vector<TRunKey> &runs)
{
    Tdm_main &dm = *context_.dm;
    try {
        CreatePleaseWait(window()).CallBack(
            this,
            [&](TWaitWorkContext &ctx) {
                // The log entry is written on the connection the deleter passes in, not on one
                // captured from the window.
                TRunDeleter(ctx.Connection(), [&dm](DbConnection &db, const QString &type, const QString &text) {
                    dm.InsertActionLog(db, type, text);
                }).DeleteRuns(runs);
            },
            dm.dbMain.get());
    } catch (...) {
        // The runs before the failing one are deleted; the failing one and the rest stay.
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
    // Runs after success and failure alike, since part of the runs may be gone even when an error
    // was shown.
    btnRefreshClick();
}

void TJobHistoryWindow::btnDeleteClick()
{
    // The Delete key arrives here through eventFilter whether or not the button is offered, so the
    // button's state is checked as the permission.
    if (!btnDelete->isVisible() || !btnDelete->isEnabled())
        return;
    // selectedRows gives one index per row, not per cell: with rows 2 and 5 selected the question
    // is asked for 2 runs and SelectedRuns gets those two positions.
    std::vector<int> order;
    for (const QModelIndex &index : dbgrdSource->selectionModel()->selectedRows())
        order.push_back(index.row());
    QString answer;
    AskWarningYesNo(history_->DeleteQuestion(int(order.size())), answer);
    // Any answer but "Yes", an empty one included, deletes nothing.
    if (answer != QLatin1String("Yes"))
        return;
    deleteRuns(history_->SelectedRuns(order));
}

void TJobHistoryWindow::btnDeleteAllClick()
{
    // The window stays disabled through the question, the deletion and the refresh, so its
    // controls cannot start a second action meanwhile. Declining also reads the list again.
    setEnabled(false);
    QString answer;
    AskWarningYesNo(QStringLiteral("Delete all jobs?"), answer);
    if (answer == QLatin1String("Yes"))
        deleteRuns(history_->AllRuns());
    else
        btnRefreshClick();
    setEnabled(true);
}

bool TJobHistoryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbgrdSource && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key, Key_Enter the one on the keypad. Returning true stops the
        // grid from handling the key as well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btnSysMonitorClick();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            // The key itself never reaches the grid.
            btnDeleteClick();
            return true;
        }
    }
    return Tfc_base::eventFilter(watched, event);
}

void TJobHistoryWindow::closeEvent(QCloseEvent *event)
{
    // The grid lets go first so that it does not read from a closed data set; closed_ then tells
    // the destructor that the work is done.
    dbgrdSource->SetDataSet(nullptr);
    history_->Close();
    closed_ = true;
    Tfc_base::closeEvent(event);
}

} // namespace vx::client
