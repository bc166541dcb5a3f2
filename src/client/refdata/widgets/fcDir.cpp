/*
 * Shows the data folders and runs their maintenance through folders_. New and Edit first put the
 * list's row into insert or edit, then open a dialog on that same row; export, import and text
 * replacement work on the list as a whole. The handlers finish by calling UpdateButtons(), which
 * matches buttons and columns to the list as it now stands.
 */
#include "fcDir.h"

#include "CatalogueUi.h"
#include "RefListUi.h"
#include "fcDirDet.h"
#include "fcDirFindReplace.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/refdata/ucDataFolders.h"
#include "client/repository/widgets/GridSearchBar.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_Dir::Tfc_Dir(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context), folders_(std::make_unique<TDataFolders>(*context.dm))
{
    setWindowTitle(QStringLiteral("File Folders"));
    resize(1100, 560);
    // Edit and delete are also handed to the list itself, so both handlers can run without their
    // button being pressed and check for themselves whether they may.
    const TCatalogueList list =
        MakeCatalogueList(clientArea(), "dbgrdFolders", [this] { btnEditClick(); }, [this] { btnDeleteClick(); });
    dbgrdFolders = list.grid;
    search = list.search;
    btnNew = list.AddButton("btnNew", QStringLiteral("New"));
    btnEdit = list.AddButton("btnEdit", QStringLiteral("Edit"));
    btnDelete = list.AddButton("btnDelete", QStringLiteral("Delete"));
    btbtExport = list.AddButton("btbtExport", QStringLiteral("Export"));
    btnImport = list.AddButton("btnImport", QStringLiteral("Import"));
    list.buttons->addStretch(1);
    mnuAddBusFlder = new QAction(QStringLiteral("Replace text in all file paths..."), dbgrdFolders);
    mnuAddBusFlder->setObjectName(QStringLiteral("mnuAddBusFlder"));
    dbgrdFolders->addAction(mnuAddBusFlder);
    dbgrdFolders->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    // The lambda passes no file name, so a click goes through the file dialog.
    connect(btbtExport, &QPushButton::clicked, this, [this] { btbtExportClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(mnuAddBusFlder, &QAction::triggered, this, [this] { mnuAddBusFlderClick(); });
}

// Releases the data set while folders_ still exists; the grid itself is destroyed later, with the
// base class.
Tfc_Dir::~Tfc_Dir()
{
    dbgrdFolders->SetDataSet(nullptr);
}

void Tfc_Dir::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    if (context_.setFormPosition)
        context_.setFormPosition(this, 4);
}

// Runs once, at the first show. UpdateButtons() sets up the grid's columns and so comes before the
// search box is filled from them.
void Tfc_Dir::FormShow()
{
    RunShowingError([this] { folders_->Open(); });
    dbgrdFolders->SetDataSet(&folders_->Folders());
    UpdateButtons();
    search->FillColumns();
    dbgrdFolders->setFocus();
}

// Edit, Delete and Export need at least one folder; New and Import stay enabled so that an empty
// list can be filled.
void Tfc_Dir::UpdateButtons()
{
    const bool any = folders_->HasFolders();
    for (QPushButton *b : {btnEdit, btnDelete, btbtExport})
        b->setEnabled(any);
    // A reopened list comes back with all its columns: the grid is set up again.
    ShowAdminGrid(dbgrdFolders, {{"iDirCode", "Folder Code", 80},
                                 {"sDirName", "Folder Name", 300},
                                 {"sProcSvr", "Processing Server", 250},
                                 {"sDescription", "Description", 400},
                                 {"sPath", "Server Path", 450},
                                 {"sClientPath", "Local Path", 450}});
}

// Expects the row to be in insert or edit already. Cancel() runs however the dialog ended, so a
// row left unsaved does not stay open in the list.
void Tfc_Dir::openDialog()
{
    Tfc_DirDet dialog(*context_.dm, *folders_, this);
    dialog.exec();
    folders_->Cancel();
}

void Tfc_Dir::btnNewClick()
{
    RunShowingError([this] {
        folders_->New();
        openDialog();
    });
    UpdateButtons();
}

void Tfc_Dir::btnEditClick()
{
    if (!folders_->HasFolders())
        return;
    RunShowingError([this] {
        // A folder in use can still be edited after a "Yes". The return leaves just the lambda, so
        // UpdateButtons() runs in either case. The dialog opens only if Edit() reports that the
        // row could be put into edit.
        if (folders_->CheckFolderLinks()) {
            QString answer;
            AskWarningYesNo(folders_->EditQuestion(), answer);
            if (answer != QLatin1String("Yes"))
                return;
        }
        if (folders_->Edit())
            openDialog();
    });
    UpdateButtons();
}

void Tfc_Dir::btnDeleteClick()
{
    // The list can call this directly, so the button's state, set by UpdateButtons(), is checked
    // here too. Unlike Edit, Delete gives no choice for a folder in use: the links are shown and
    // nothing is deleted.
    if (!btnDelete->isEnabled())
        return;
    RunShowingError([this] {
        if (folders_->CheckFolderLinks()) {
            DisplayErrorBox(folders_->LinksText());
            return;
        }
        QString answer;
        AskWarningYesNo(folders_->DeleteQuestion(), answer);
        if (answer == QLatin1String("Yes"))
            folders_->Delete();
    });
    UpdateButtons();
}

void Tfc_Dir::btbtExportClick(QString fileName)
{
    if (fileName.isEmpty())
        fileName = PickSaveCsv(this, QStringLiteral("Verantix_folders"));
    // Empty here means the picker was cancelled, and the replace question is then not asked. A
    // file name given by the caller skips the picker but not this check.
    if (fileName.isEmpty() || !ReplaceConfirmed(*context_.dm, fileName))
        return;
    RunShowingError([&] { folders_->Export(fileName); });
    UpdateButtons();
}

void Tfc_Dir::btnImportClick(QString fileName)
{
    if (fileName.isEmpty())
        fileName = PickOpenCsv(this);
    if (fileName.isEmpty())
        return;
    // Declared outside the lambda so that the result can be shown after the buttons and columns
    // have been brought up to date.
    TRefOutcome outcome;
    RunShowingError([&] { outcome = folders_->Import(fileName); });
    UpdateButtons();
    ShowRefOutcome(*context_.dm, outcome);
}

void Tfc_Dir::mnuAddBusFlderClick()
{
    Tfc_Dir_FindReplace dialog(*folders_, this);
    dialog.exec();
    UpdateButtons();
}

} // namespace vx::client
