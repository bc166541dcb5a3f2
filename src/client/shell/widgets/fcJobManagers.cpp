/*
 * Shows the job managers in a grid with buttons that act on them. managers_ holds the list and
 * does the work; the window only displays it and forwards clicks. Each command button goes through
 * guarded, which runs the command and then restores columns and button states. Moving to another
 * row updates the buttons too, through the list's CurrentChanged signal.
 */
#include "fcJobManagers.h"

#include "AdminWindowParts.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/MyDBGrid.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace vx::client {

Tfc_JobManagers::Tfc_JobManagers(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), managers_(*context.dm)
{
    setObjectName(QStringLiteral("fc_JobManagers"));
    setWindowTitle(QStringLiteral("Job Managers"));
    resize(780, 300);

    auto *column = new QHBoxLayout(clientArea());
    column->setContentsMargins(6, 6, 6, 6);
    dbgManagers = new TMyDBGrid(clientArea());
    dbgManagers->setObjectName(QStringLiteral("dbgManagers"));
    dbgManagers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgManagers->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgManagers->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(dbgManagers, 1);

    // The buttons sit on the bottom panel, Close kept at its right end.
    auto button = [&](QPushButton *&b, const char *name, const char *caption, int left) {
        b = new QPushButton(QString::fromLatin1(caption), BottomPanelBase);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(100, 25);
        b->setAutoDefault(false);
        b->move(left, 4);
    };
    // Each button is 100 wide with a gap of 6, so the left edges step by 106: 8, 114, 220, 326.
    button(btnPromote, "btnPromote", "Promote", 8);
    button(btnLock, "btnLock", "Lock", 114);
    button(btnPollingtime, "btnPollingtime", "Polling Interval", 220);
    button(BitBtn1, "BitBtn1", "Refresh", 326);
    btnClose = pbtnCloseBase;

    // This first read does not go through guarded, so an error leaves the constructor and reaches
    // whoever opens the window. The columns are set after the grid has its data set, the same
    // order as after a later refresh.
    managers_.Refresh();
    dbgManagers->SetDataSet(&managers_.List());
    showColumns();

    connect(&managers_.List(), &TQueryDataSet::CurrentChanged, this, [this] { UpdateButtons(); });
    connect(btnPromote, &QPushButton::clicked, this, [this] { guarded([this] { managers_.Promote(); }); });
    connect(btnLock, &QPushButton::clicked, this, [this] { guarded([this] { managers_.LockMaster(); }); });
    connect(btnPollingtime, &QPushButton::clicked, this,
            [this] { guarded([this] { managers_.ChangePollingInterval(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { managers_.Refresh(); }); });
    // The signal was connected after the first read, so the starting state of the buttons has to
    // be set by hand.
    UpdateButtons();
}

Tfc_JobManagers::~Tfc_JobManagers()
{
    // managers_ is a member and is destroyed before QWidget's destructor deletes the child grid.
    // Detaching the list first keeps the grid from reaching into it once it is gone.
    dbgManagers->SetDataSet(nullptr);
}

void Tfc_JobManagers::guarded(const std::function<void()> &command)
{
    RunShowingError(command);
    // A command may have read the list again, which resets its columns.
    showColumns();
    UpdateButtons();
}

void Tfc_JobManagers::showColumns()
{
    ShowAdminGrid(dbgManagers, {{"sProcSvr", "Server Name", 190},
                                {"sLocked", "Locked", 70},
                                {"sBrokerType", "Manager Type", 95},
                                {"sStatus", "Status", 77},
                                {"iPollEvery", "Polling Interval (Sec)", 130},
                                {"dtLastPoll", "Last Polling Time", 160},
                                {"sIPAddress", "", 0, false},
                                {"iIPPort", "", 0, false},
                                {"iClientCnt", "", 0, false}});
}

void Tfc_JobManagers::UpdateButtons()
{
    // The lock button's caption comes with the states, so it can change from row to row. Refresh
    // is left out and stays enabled.
    const TJobManagerButtons b = managers_.UpdateButtons();
    btnPromote->setEnabled(b.promote);
    btnLock->setEnabled(b.lock);
    btnLock->setText(b.lockCaption);
    btnPollingtime->setEnabled(b.pollingTime);
}

} // namespace vx::client
