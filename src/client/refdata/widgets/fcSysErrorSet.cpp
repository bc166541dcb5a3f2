/*
 * Lists the rule sets in a grid and runs the actions on the current one. One TRuleSets object,
 * owned by the window, holds the data and the pending edit; the grid shows its Sets() and the
 * child dialogs get a reference to it, so they work on the set that is current here. The data is
 * opened on the first show, not in the constructor. The New, Edit, Rules and Delete handlers end
 * in SetControls, which brings buttons and columns back in line with the data.
 */
#include "fcSysErrorSet.h"

#include "CatalogueUi.h"
#include "RefListUi.h"
#include "fcErrorSetHdr.h"
#include "fcSysErrors.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/refdata/ucRuleSets.h"
#include "client/repository/widgets/GridSearchBar.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {
// Pixels for the limit column. fitNameColumn subtracts the same value, so both columns fit only
// while they share it.
constexpr int kLimitWidth = 150;
}

Tfc_SysErrorSet::Tfc_SysErrorSet(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context), sets_(std::make_unique<TRuleSets>(*context.dm))
{
    setWindowTitle(QStringLiteral("Validation Rule Sets"));
    resize(640, 480);
    HideBaseControls();
    const TCatalogueList list = MakeCatalogueList(
        clientArea(), "dbgValidationRls", [this] { btnErrorMesgsClick(); }, [this] { btnDeleteClick(); });
    dbgValidationRls = list.grid;
    search = list.search;
    btnNew = list.AddButton("btnNew", QStringLiteral("New"));
    btnEdit = list.AddButton("btnEdit", QStringLiteral("Edit"));
    btnErrorMesgs = list.AddButton("btnErrorMesgs", QStringLiteral("Rules"));
    btnDelete = list.AddButton("btnDelete", QStringLiteral("Delete"));
    list.buttons->addStretch(1);
    btnClose = list.AddButton("btnClose", QStringLiteral("Close"));
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnErrorMesgs, &QPushButton::clicked, this, [this] { btnErrorMesgsClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(dbgValidationRls, &QAbstractItemView::clicked, this, [this] { SetControls(); });
}

Tfc_SysErrorSet::~Tfc_SysErrorSet()
{
    // sets_ is destroyed right after this body, but the grid is a child widget and lives until the
    // base destructor. Detaching here keeps it from pointing at a dead dataset in between.
    dbgValidationRls->SetDataSet(nullptr);
}

void Tfc_SysErrorSet::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // A window can be shown more than once. FormShow must run once, because each run would add
    // another CurrentChanged connection.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfc_SysErrorSet::FormShow()
{
    RunShowingError([this] { sets_->Open(); });
    dbgValidationRls->SetDataSet(&sets_->Sets());
    SetControls();
    search->FillColumns();
    dbgValidationRls->setFocus();
    connect(&sets_->Sets(), &TQueryDataSet::CurrentChanged, this, [this] { SetControls(); });
}

void Tfc_SysErrorSet::SetControls()
{
    // Deleting has its own condition in TRuleSets, while editing just needs a set to exist.
    btnDelete->setEnabled(sets_->CanDeleteSet());
    btnEdit->setEnabled(sets_->HasSets());
    ShowAdminGrid(dbgValidationRls,
                  {{"sErrorSet", "Validation Rules", 300}, {"iMaxErrors", "Max Logged Messages", kLimitWidth}});
    fitNameColumn();
}

void Tfc_SysErrorSet::fitNameColumn()
{
    // The name column takes the width the limit column leaves.
    const int name = sets_->Sets().FieldIndex("sErrorSet");
    // Resizes can arrive before FormShow attaches the dataset, hence the test. A viewport 600 wide
    // gives 600 - 150 - 2 = 448; one 200 wide would give 48, so the floor of 120 applies and the
    // columns overflow the view.
    if (dbgValidationRls->DataSet() && name >= 0)
        dbgValidationRls->setColumnWidth(name, qMax(120, dbgValidationRls->viewport()->width() - kLimitWidth - 2));
}

void Tfc_SysErrorSet::resizeEvent(QResizeEvent *event)
{
    Tfc_base::resizeEvent(event);
    fitNameColumn();
}

void Tfc_SysErrorSet::openDialog()
{
    Tfc_ErrorSetHdr dialog(*context_.dm, *sets_, this);
    dialog.exec();
    // Runs however the dialog ended, since the result of exec is not looked at.
    sets_->CancelSet();
}

void Tfc_SysErrorSet::btnNewClick()
{
    if (!ShowRefOutcome(*context_.dm, sets_->WriteRefusal()))
        return;
    RunShowingError([this] {
        sets_->NewSet();
        openDialog();
    });
    SetControls();
}

void Tfc_SysErrorSet::btnEditClick()
{
    if (!ShowRefOutcome(*context_.dm, sets_->WriteRefusal()))
        return;
    RunShowingError([this] {
        if (sets_->EditSet())
            openDialog();
    });
    SetControls();
}

void Tfc_SysErrorSet::btnErrorMesgsClick()
{
    // SetControls never disables the Rules button, so the empty list and the set with a blank name
    // are turned away here.
    if (!sets_->HasSets() || sets_->Sets().Text("sErrorSet").trimmed().isEmpty())
        return;
    RunShowingError([this] {
        Tfc_SysErrors messages(*context_.dm, *sets_, this);
        // The dialog lives on the stack; Qt deleting it on close would destroy it twice.
        messages.setAttribute(Qt::WA_DeleteOnClose, false);
        messages.setWindowTitle("Validation Rule Set: " + sets_->Sets().Text("sErrorSet"));
        messages.exec();
    });
    SetControls();
}

void Tfc_SysErrorSet::btnDeleteClick()
{
    // The list also receives this handler as a callback, which does not pass through the button,
    // so its enabled state is checked again.
    if (!btnDelete->isEnabled())
        return;
    RunShowingError([this] {
        if (!ShowRefOutcome(*context_.dm, sets_->CheckSetDeletable()))
            return;
        QString answer;
        AskWarningYesNo(sets_->DeleteSetQuestion(), answer);
        // The answer starts empty, so anything but an exact "Yes" leaves the set in place.
        if (answer == QLatin1String("Yes"))
            sets_->DeleteSet();
    });
    SetControls();
}

void Tfc_SysErrorSet::closeEvent(QCloseEvent *event)
{
    RunShowingError([this] {
        // The pending set is settled before the list is reopened, and both happen before the base
        // class handles the close.
        sets_->FinishPendingSet();
        sets_->Open();
    });
    Tfc_base::closeEvent(event);
}

} // namespace vx::client
