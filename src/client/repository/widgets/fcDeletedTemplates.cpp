/*
 * Puts the list of a TRecycleBin in a grid and turns the buttons into calls on that bin. The
 * constructor settles the bin's helpers and builds the widgets; the first showing loads the rows
 * through FormShow, and closing the window closes the bin. Restore, Delete and Delete All each end
 * by restyling the grid and working out the buttons again from the rows left. The grid points at a
 * data set owned by the bin, so the two must be parted before the bin goes.
 */
#include "fcDeletedTemplates.h"

#include "GridSearchBar.h"
#include "ListExport.h"
#include "MainWindowPanes.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/repository/ucRecycleBin.h"
#include "client/shell/ucMainState.h"
#include "client/shell/ucUserRights.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_DeletedTemplates::Tfc_DeletedTemplates(const TShellContext &context, QWidget *parent, TMainWindowTemplates *main)
    : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_DeletedTemplates"));
    setWindowTitle(QStringLiteral("Template Recycle Bin"));
    resize(1000, 460);
    // The bin gets plain pointers, so whatever is made here is kept in ownMain_ and ownRights_.
    // Both are declared before bin_ and are therefore destroyed after it. A `main` or rights
    // object passed in stays the caller's.
    if (!main) {
        ownMain_ = MainWindowTemplatesOf(context.mainWindow);
        main = ownMain_.get();
    }
    const TUserRights *rights = context.rights;
    if (!rights) {
        ownRights_ = std::make_unique<TUserRights>(*context.state, *context.state->OSecurity);
        rights = ownRights_.get();
    }
    bin_ = std::make_unique<TRecycleBin>(*context.dm, *context.state, *rights, main);

    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(6, 6, 6, 6);
    dbgTemplates = new TMyDBGrid(clientArea());
    dbgTemplates->setObjectName(QStringLiteral("dbgTemplates"));
    dbgTemplates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgTemplates->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgTemplates->setSelectionMode(QAbstractItemView::SingleSelection);
    searchBar = new TGridSearchBar(dbgTemplates, clientArea());
    column->addWidget(searchBar);
    column->addWidget(dbgTemplates, 1);

    auto *buttons = new QHBoxLayout();
    // The pointer is taken by reference so that the call fills the member itself. Buttons stand
    // from left to right in the order of the calls.
    const auto button = [&](QPushButton *&b, const char *name, const char *caption) {
        b = new QPushButton(QString::fromLatin1(caption), clientArea());
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(95, 25);
        // Keeps a dialog's Enter key from picking one of these buttons, two of which delete.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btRestore, "btRestore", "Restore");
    button(btDelete, "btDelete", "Delete");
    button(btnDeleteAll, "btnDeleteAll", "Delete All");
    button(btnExport, "btnExport", "Export List");
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(btRestore, &QPushButton::clicked, this, [this] { btRestoreClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    connect(btnDeleteAll, &QPushButton::clicked, this, [this] { btnDeleteAllClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
}

Tfc_DeletedTemplates::~Tfc_DeletedTemplates()
{
    // The grid is a child widget and is deleted by the QWidget destructor, after bin_ and its list
    // are gone. Without this it would hold a dangling data set in between.
    dbgTemplates->SetDataSet(nullptr);
}

void Tfc_DeletedTemplates::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // The list is loaded at the first showing only; later showings just place the window again.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    if (context_.setFormPosition)
        context_.setFormPosition(this, 4);
}

// An activation before the first showing is left alone because shown_ is still false. The event
// goes on to the base class in every case.
bool Tfc_DeletedTemplates::event(QEvent *event)
{
    // Placed again at each activation, as when it was shown.
    if (event->type() == QEvent::WindowActivate && shown_ && context_.setFormPosition)
        context_.setFormPosition(this, 4);
    return Tfc_base::event(event);
}

void Tfc_DeletedTemplates::FormShow()
{
    guarded([this] { bin_->Show(); });
    // The data set comes first, then the columns, then the search bar, which was built on this
    // grid and takes its columns once they are set.
    dbgTemplates->SetDataSet(&bin_->List());
    showColumns();
    searchBar->FillColumns();
    // "Export List" follows the list at showing only: a list emptied here stays exportable.
    btnExport->setEnabled(bin_->HasRows());
    updateButtons();
}

void Tfc_DeletedTemplates::showColumns()
{
    // Each entry is a field of the list, its heading and its width, in display order.
    ShowAdminGrid(dbgTemplates, {{"iMainCode", "Template ID", 75},
                                 {"iVerNum", "Version #", 60},
                                 {"sName", "Template Name", 500},
                                 {"sStatus", "Status", 75},
                                 {"sSrcDest", "Source --> Destination", 150},
                                 {"dtCreated", "Date Created", 150},
                                 {"sCreatedBy", "Created By", 100},
                                 {"sWhatIf", "Simulation", 60},
                                 {"sStatusChgBy", "Status Changed By", 100},
                                 {"dtStatusdate", "Status Date", 150},
                                 {"iNextiImpCode", "Next Template ID", 64},
                                 {"iNextVerNum", "Next Version #", 64},
                                 {"iOrigVerNum", "Original Ver #", 80},
                                 {"sApprovedBy", "Last Action By", 100},
                                 {"dtApproved", "Last Action Date", 150},
                                 {"sDataStkHldr", "Data Stakeholder", 500},
                                 {"sReviewers", "Reviewers", 500}});
}

void Tfc_DeletedTemplates::updateButtons()
{
    // Asked anew after each command: when the last row has been restored or deleted, all three
    // buttons go grey.
    const bool rows = bin_->HasRows();
    btRestore->setEnabled(rows);
    btDelete->setEnabled(rows);
    btnDeleteAll->setEnabled(rows);
}

void Tfc_DeletedTemplates::guarded(const std::function<void()> &command)
{
    RunShowingError(command);
}

void Tfc_DeletedTemplates::btRestoreClick()
{
    guarded([this] { bin_->Restore(); });
    ApplyGridStyle(dbgTemplates);
    updateButtons();
}

void Tfc_DeletedTemplates::btDeleteClick()
{
    guarded([this] { bin_->Delete(); });
    ApplyGridStyle(dbgTemplates);
    updateButtons();
}

void Tfc_DeletedTemplates::btnDeleteAllClick()
{
    const DbConnection *base = context_.dm->dbMain.get();
    guarded([&] {
        // The bin supplies the work and this function decides where it runs: behind the wait form,
        // on the connection of the wait context and not directly on dbMain, which is only handed
        // over as the base.
        bin_->DeleteAll([&](const std::function<void(DbConnection &)> &work) {
            CreatePleaseWait(window()).CallBack(this, [&](TWaitWorkContext &ctx) { work(ctx.Connection()); }, base);
        });
    });
    ApplyGridStyle(dbgTemplates);
    updateButtons();
}

void Tfc_DeletedTemplates::btnExportClick(const QString &fileName)
{
    guarded([&] {
        ExportListToCsv(this, dbgTemplates, *context_.dm, QStringLiteral("Comma Delimited files (*.*)"), fileName);
    });
}

void Tfc_DeletedTemplates::closeEvent(QCloseEvent *event)
{
    guarded([this] { bin_->Close(); });
    Tfc_base::closeEvent(event);
}

} // namespace vx::client
