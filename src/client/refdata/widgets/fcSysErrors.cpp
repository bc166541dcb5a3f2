/*
 * Shows the rule messages of the rule set that is current in the caller's TRuleSets and lets the
 * user change, export or import them. The window owns neither that object nor the data module, so
 * both must outlive it. Since the caller has the set selected already, the grid is filled in the
 * constructor. New and Edit first ask for a write refusal, then start a pending message in
 * TRuleSets and open the detail dialog on it.
 */
#include "fcSysErrors.h"

#include "CatalogueUi.h"
#include "RefListUi.h"
#include "fcErrorSetDet.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/refdata/ucRuleSets.h"
#include "client/repository/widgets/GridSearchBar.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_SysErrors::Tfc_SysErrors(Tdm_main &dm, TRuleSets &sets, QWidget *parent) : Tfc_base(parent), dm_(dm), sets_(sets)
{
    setWindowTitle(QStringLiteral("Validation Rules"));
    resize(800, 520);
    HideBaseControls();
    const TCatalogueList list =
        MakeCatalogueList(clientArea(), "dbgMessg", [this] { btnEditClick(); }, [this] { btnDeleteClick(); });
    dbgMessg = list.grid;
    search = list.search;
    // Messages are searched by containment only.
    search->chExactSearch->setChecked(false);
    search->chExactSearch->hide();
    btnNew = list.AddButton("btnNew", QStringLiteral("New"));
    btnEdit = list.AddButton("btnEdit", QStringLiteral("Edit"));
    btnDelete = list.AddButton("btnDelete", QStringLiteral("Delete"));
    BitBtn1 = list.AddButton("BitBtn1", QStringLiteral("Export"));
    BitBtn2 = list.AddButton("BitBtn2", QStringLiteral("Import"));
    list.buttons->addStretch(1);
    btnClose = list.AddButton("btnClose", QStringLiteral("Close"));
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    dbgMessg->SetDataSet(&sets_.Messages());
    SetControls();
    search->FillColumns();
}

Tfc_SysErrors::~Tfc_SysErrors()
{
    // The dataset belongs to the caller and lives on after this window, so the grid lets go of it
    // before it is destroyed itself.
    dbgMessg->SetDataSet(nullptr);
}

void Tfc_SysErrors::SetControls()
{
    const bool any = sets_.HasMessages();
    btnEdit->setEnabled(any);
    btnDelete->setEnabled(any);
    ShowAdminGrid(dbgMessg, {{"iErrorNum", "Rule #", 75}, {"sErrorMsg", "Rule Message", 2000}});
}

void Tfc_SysErrors::openDialog()
{
    Tfc_ErrorSetDet dialog(dm_, sets_, this);
    dialog.exec();
    // Follows the dialog whatever its result, so no path through exec skips it.
    sets_.CancelMessage();
}

void Tfc_SysErrors::btnNewClick()
{
    if (!ShowRefOutcome(dm_, sets_.WriteRefusal()))
        return;
    RunShowingError([this] {
        sets_.NewMessage();
        openDialog();
        // Reopening comes first because Last has to move within the reloaded rows. Both steps run
        // after a cancelled dialog too, so the cursor then also ends on the last message.
        sets_.ReopenMessages();
        sets_.Messages().Last();
    });
    SetControls();
}

void Tfc_SysErrors::btnEditClick()
{
    // The list's callback can get here while the Edit button is disabled, so an empty list is
    // checked again.
    if (!sets_.HasMessages() || !ShowRefOutcome(dm_, sets_.WriteRefusal()))
        return;
    RunShowingError([this] {
        // A linked rule may still be edited once the user answers "Yes"; btnDeleteClick refuses
        // outright in the same case. The return leaves just the lambda, so SetControls still runs.
        if (sets_.CheckRuleLinks()) {
            QString answer;
            AskWarningYesNo(sets_.EditQuestion(), answer);
            if (answer != QLatin1String("Yes"))
                return;
        }
        if (sets_.EditMessage())
            openDialog();
    });
    SetControls();
}

void Tfc_SysErrors::btnDeleteClick()
{
    if (!btnDelete->isEnabled())
        return;
    RunShowingError([this] {
        // Links are checked before the question, so the user is not asked to confirm a delete that
        // will be refused.
        if (sets_.CheckRuleLinks()) {
            DisplayErrorBox(sets_.LinksText());
            return;
        }
        QString answer;
        AskWarningYesNo(sets_.DeleteMessageQuestion(), answer);
        if (answer == QLatin1String("Yes"))
            sets_.DeleteMessage();
    });
    SetControls();
}

void Tfc_SysErrors::BitBtn1Click(QString fileName)
{
    // The button passes no name, which brings up the file dialog with the rule set's name as its
    // suggestion.
    if (fileName.isEmpty())
        fileName = PickSaveCsv(this, sets_.Sets().Text("sErrorSet"));
    // A name still empty here means no file was picked. A name passed in by the caller goes
    // through the replace question as well.
    if (fileName.isEmpty() || !ReplaceConfirmed(dm_, fileName))
        return;
    RunShowingError([&] { sets_.ExportMessages(fileName); });
    SetControls();
}

void Tfc_SysErrors::BitBtn2Click(QString fileName)
{
    if (fileName.isEmpty())
        fileName = PickOpenCsv(this);
    if (fileName.isEmpty())
        return;
    // Declared outside the lambda so that the result can be shown after the controls are
    // refreshed. If the import throws, it keeps its default value.
    TRefOutcome outcome;
    RunShowingError([&] { outcome = sets_.ImportMessages(fileName); });
    SetControls();
    ShowRefOutcome(dm_, outcome);
}

void Tfc_SysErrors::closeEvent(QCloseEvent *event)
{
    // A message still pending is settled while the window and its grid exist, before the base
    // class handles the close.
    RunShowingError([this] { sets_.FinishPendingMessage(); });
    Tfc_base::closeEvent(event);
}

} // namespace vx::client
