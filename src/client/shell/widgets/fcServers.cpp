/*
 * Shows the processing servers in a grid and turns clicks, double clicks and menu choices into
 * calls on servers_, which holds the list and decides what is allowed. The grid and the buttons
 * follow one dataset, whose signals drive UpdateButtons when the current row or the edit state
 * changes. Commands run through guarded, which shows an error and then puts columns and buttons
 * right again. The windows started with exec run inside that call, so the refresh waits until they
 * close.
 */
#include "fcServers.h"

#include "AdminWindowParts.h"
#include "WindowRegistry.h"
#include "fcEngineConfig.h"
#include "fcJobManagers.h"
#include "fcServerDtl.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/ClientLook.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

// context.dm must not be null, because servers_ is built from it before the body runs.
Tfc_Servers::Tfc_Servers(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context), servers_(*context.dm)
{
    setObjectName(QStringLiteral("fc_Servers"));
    setWindowTitle(QStringLiteral("Processing Servers"));
    resize(1090, 330);

    auto *row = new QHBoxLayout(clientArea());
    row->setContentsMargins(6, 6, 6, 6);
    dbgServers = new TMyDBGrid(clientArea());
    dbgServers->setObjectName(QStringLiteral("dbgServers"));
    dbgServers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgServers->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgServers->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgServers->setContextMenuPolicy(Qt::CustomContextMenu);
    row->addWidget(dbgServers, 1);

    auto *buttons = new QVBoxLayout();
    auto button = [&](QPushButton *&b, const char *name, const char *caption) {
        b = new QPushButton(QString::fromLatin1(caption), clientArea());
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(110, 25);
        // A push button in a Qt dialog is auto-default unless told otherwise, and Enter could then
        // click it.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btnEdit, "btnEdit", "Edit");
    button(btnNew, "btnNew", "New");
    button(btnDelete, "btnDelete", "Delete");
    button(btnLock, "btnLock", "Lock");
    buttons->addSpacing(12);
    button(BitBtn1, "BitBtn1", "Job Managers");
    button(Button1, "Button1", "Parameters");
    button(Button2, "Button2", "Email");
    buttons->addStretch(1);
    row->addLayout(buttons);

    popServers = new QMenu(this);
    popServers->setStyle(new TMenuStyle());
    mnuAssignFolders = popServers->addAction(QStringLiteral("Assign to all file folders"));
    mnuAssignTemplates = popServers->addAction(QStringLiteral("Assign to all templates"));

    btnEdit->setEnabled(false);
    btnDelete->setEnabled(false);

    // The list is opened first, then given to the grid, and the columns are set last, because a
    // fresh read resets them.
    servers_.Open();
    dbgServers->SetDataSet(&servers_.List());
    showColumns();

    connect(&servers_.List(), &TQueryDataSet::CurrentChanged, this, [this] { UpdateButtons(); });
    connect(&servers_.List(), &TQueryDataSet::StateChanged, this, [this] { UpdateButtons(); });
    // A double click calls the handler directly, so a disabled btnEdit does not stop it; the
    // BeginEdit test in btnEditClick does.
    connect(dbgServers, &QAbstractItemView::doubleClicked, this, [this] { btnEditClick(); });
    // For a scroll area Qt reports this position in viewport coordinates, so it is mapped through
    // the viewport and not through the grid itself.
    connect(dbgServers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popServers->popup(dbgServers->viewport()->mapToGlobal(at)); });
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnLock, &QPushButton::clicked, this, [this] { btnLockClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(mnuAssignFolders, &QAction::triggered, this, [this] { guarded([this] { servers_.AssignToAllFolders(); }); });
    connect(mnuAssignTemplates, &QAction::triggered, this,
            [this] { guarded([this] { servers_.AssignToAllTemplates(); }); });
    // Open ran before the signals were connected, so the first state of the buttons is set by
    // hand.
    UpdateButtons();
}

Tfc_Servers::~Tfc_Servers()
{
    // servers_ is destroyed before the base class deletes the child widgets, so the grid must let
    // go of the dataset while it still exists.
    dbgServers->SetDataSet(nullptr);
}

void Tfc_Servers::guarded(const std::function<void()> &command)
{
    RunShowingError(command);
    // A command may have read the list again, which resets its columns.
    showColumns();
    UpdateButtons();
}

void Tfc_Servers::showColumns()
{
    // The numbers add up to 927; with the 110 wide buttons and two margins of 6 that makes 1049 of
    // the window's 1090.
    ShowAdminGrid(dbgServers, {{"sProcSvr", "Server Name", 250},
                               {"sStatus", "Status", 77},
                               {"sLocked", "Locked", 55},
                               {"sThreadsPriority", "Processing Priority", 120},
                               {"iFmPriority", "Priority From", 85},
                               {"iToPriority", "Priority To", 75},
                               {"iThreads", "Max Concurrent Jobs", 135},
                               {"iPollEvery", "Polling Interval (Sec)", 130}});
}

void Tfc_Servers::UpdateButtons()
{
    const TServerButtons b = servers_.ButtonState();
    btnEdit->setEnabled(b.edit);
    btnDelete->setEnabled(b.del);
    btnLock->setEnabled(b.lock);
    btnLock->setText(b.lockCaption);
    Button2->setEnabled(servers_.HasRows());
}

void Tfc_Servers::btnNewClick()
{
    guarded([this] { servers_.NewServer(); });
}

void Tfc_Servers::btnEditClick()
{
    guarded([this] {
        if (!servers_.BeginEdit())
            return;
        // guarded sets the columns only after exec has returned, so they are set here too for the
        // time the detail window stands open over the grid.
        showColumns();
        auto *details = new Tfc_ServerDtl(*context_.dm, servers_, this);
        details->OCaller = this;
        details->exec();
        ApplyGridStyle(dbgServers);
    });
}

void Tfc_Servers::btnDeleteClick()
{
    guarded([this] { servers_.DeleteServer(); });
}

void Tfc_Servers::btnLockClick()
{
    guarded([this] { servers_.LockServer(); });
}

void Tfc_Servers::BitBtn1Click()
{
    guarded([this] {
        // Gets the context and not servers_, so it does not depend on which server is current.
        auto *managers = new Tfc_JobManagers(context_, this);
        managers->OCaller = this;
        managers->exec();
    });
}

void Tfc_Servers::Button1Click()
{
    guarded([this] {
        auto *parameters = new Tfc_EngineConfig(context_, this);
        parameters->OCaller = this;
        parameters->exec();
    });
}

void Tfc_Servers::Button2Click()
{
    guarded([this] {
        if (!servers_.HasRows())
            return;
        const TQueryDataSet &row = servers_.List();
        // The window is found by its registered name, so this code needs no header of it. A server
        // called SRV1 gives the caption "SRV1 Email Configuration", and its code travels as
        // iServerCode.
        ShowRegisteredWindow(TWindowRegistry::instance(), context_, QStringLiteral("Tfc_ServerEmail"),
                             row.Text(QStringLiteral("SPROCSVR")) + QStringLiteral(" Email Configuration"),
                             {{QStringLiteral("iServerCode"), row.Value(QStringLiteral("iServerCode"))}});
    });
}

} // namespace vx::client
