/*
 * Shows one kind of reference list as two grids, headers above and the current header's items
 * below, and turns button presses into calls on the store that holds both data sets. The spec
 * given at construction picks the store class, the window texts and the extra buttons. Store edits
 * run inside RunShowingError, so a failure ends in a message, and the buttons and captions are
 * then refreshed from the store's state. The grids are attached to the data sets at the first show
 * and must be detached before the store goes.
 */
#include "fcRefLists.h"

#include "RefListUi.h"
#include "fcDicLoadOptions.h"
#include "fcRefListDialog.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/refdata/ucFolderListImport.h"
#include "client/refdata/ucPatternStore.h"
#include "client/refdata/ucRefListExport.h"
#include "client/repository/widgets/GridSearchBar.h"
#include "client/shell/widgets/AdminWindowParts.h"
#include "client/shell/widgets/WindowRegistry.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// Window texts that differ between the families.
struct TWindowTexts {
    const char *title, *headerColumn, *importCaption;
};

// A list other than the two named cases gets the regular expression texts, so a new kind of list
// needs its own case here. The struct holds pointers to string literals, which live as long as the
// program, so returning it by value is enough.
TWindowTexts TextsOf(TReferenceList list)
{
    switch (list) {
    case TReferenceList::TransTables:
        return {"Translation Tables", "Translation Table", "Import Translation Table Items"};
    case TReferenceList::BusGroups: return {"Business Groups", "Business Group", "Import Business Group Items"};
    default: return {"Regular Expressions", "Regular Expression Table ", "Import Pattern Group Items"};
    }
}

} // namespace

// The context is copied, but spec is kept as a reference and must outlive the window. The store is
// made early because the connections at the end reach into its data sets; its rows are loaded
// later, by FormShow.
Tfc_RefLists::Tfc_RefLists(const TShellContext &context, const TMasterDetailSpec &spec, QWidget *parent)
    : Tfc_base(parent), context_(context), spec_(spec)
{
    const bool patterns = spec.list == TReferenceList::PatternGroups;
    // The pattern branch is converted to the base pointer so that both arms of the choice have one
    // type. The later casts to TPatternStore rest on this line and hold only under the same
    // PatternGroups test.
    store_ = patterns ? std::unique_ptr<TMasterDetailStore>(std::make_unique<TPatternStore>(*context.dm))
                      : std::make_unique<TMasterDetailStore>(*context.dm, spec);
    setWindowTitle(QString::fromLatin1(TextsOf(spec.list).title));
    resize(1000, 640);
    HideBaseControls();

    auto *split = new QSplitter(Qt::Vertical, clientArea());
    auto *outer = new QVBoxLayout(clientArea());
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(split);
    // Hands the new widgets back through references to the member pointers, so the same code fills
    // the header half and the item half. Rows are selected whole, one at a time, and cannot be
    // edited in place, because edits go through the dialogs on the store's current row.
    const auto half = [&](QGroupBox *&box, TMyDBGrid *&grid, TGridSearchBar *&bar, const char *gridName,
                          QVBoxLayout *&buttons) {
        box = new QGroupBox(split);
        auto *row = new QHBoxLayout(box);
        auto *left = new QVBoxLayout();
        grid = new TMyDBGrid(box);
        grid->setObjectName(QString::fromLatin1(gridName));
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        bar = new TGridSearchBar(grid, box);
        left->addWidget(bar);
        left->addWidget(grid, 1);
        row->addLayout(left, 1);
        buttons = new QVBoxLayout();
        row->addLayout(buttons);
    };
    QVBoxLayout *hdrButtons = nullptr, *detButtons = nullptr;
    half(grpHeaders, dbgHeaders, searchHeaders, "dbgHeaders", hdrButtons);
    half(grpItems, dbgItems, searchItems, "dbgItems", detButtons);
    // Buttons are added from top to bottom, so the order of these calls is the order on screen.
    // Auto-default is off because Enter in a Qt dialog would otherwise press such a button, for
    // instance while someone types in a search bar.
    const auto button = [this](QVBoxLayout *into, const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), into->parentWidget());
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(95, 25);
        b->setAutoDefault(false);
        into->addWidget(b);
        return b;
    };
    btnEdit = button(hdrButtons, "btnEdit", "Edit");
    btnNew = button(hdrButtons, "btnNew", "New");
    btnDelete = button(hdrButtons, "btnDelete", "Delete");
    btnImportFolder = button(hdrButtons, "btnImportFolder", "Import");
    BitBtn1 = button(hdrButtons, "BitBtn1", "Export");
    // btnNimbrix stays null for the other lists, hence the null tests further down and in
    // FormShow. It starts hidden because its folder is looked up only at the first show.
    if (spec.list == TReferenceList::TransTables) {
        btnNimbrix = button(hdrButtons, "btnNimbrix", "Nimbrix");
        btnNimbrix->hide();
    }
    hdrButtons->addStretch(1);
    btnDetEdit = button(detButtons, "btnDetEdit", "Edit");
    btnDetNew = button(detButtons, "btnDetNew", "New");
    btnDetDelete = button(detButtons, "btnDetDelete", "Delete");
    btnDetDeleteAll = button(detButtons, "btnDetDeleteAll", "Delete All");
    btnImport = button(detButtons, "btnImport", "Import List");
    btnExport = button(detButtons, "btnExport", "Export List");
    if (patterns) {
        btnResequence = button(detButtons, "btnResequence", "Resequence");
        btnMvUp = button(detButtons, "btnMvUp", "Move Up");
        btnMvDown = button(detButtons, "btnMvDown", "Move Down");
    }
    detButtons->addStretch(1);
    btnClose = button(detButtons, "btnClose", "Close");

    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnImportFolder, &QPushButton::clicked, this, [this] { btnImportFolderClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    if (btnNimbrix)
        connect(btnNimbrix, &QPushButton::clicked, this, [this] { btnNimbrixClick(); });
    connect(btnDetEdit, &QPushButton::clicked, this, [this] { btnDetEditClick(); });
    connect(btnDetNew, &QPushButton::clicked, this, [this] { btnDetNewClick(); });
    connect(btnDetDelete, &QPushButton::clicked, this, [this] { btnDetDeleteClick(); });
    connect(btnDetDeleteAll, &QPushButton::clicked, this, [this] { btnDetDeleteAllClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    if (patterns) {
        auto *p = static_cast<TPatternStore *>(store_.get());
        // The slots copy act, since this local is gone by the time a button is pressed. The
        // buttons are refreshed even after a failed action; after a move, the row may have reached
        // the top or the bottom.
        const auto act = [this](const std::function<void()> &f) {
            RunShowingError(f);
            UpdateButtons();
        };
        connect(btnResequence, &QPushButton::clicked, this, [p, act] { act([p] { p->Resequence(); }); });
        connect(btnMvUp, &QPushButton::clicked, this, [p, act] { act([p] { p->MoveUp(); }); });
        connect(btnMvDown, &QPushButton::clicked, this, [p, act] { act([p] { p->MoveDown(); }); });
    }
    // The Delete key on a grid deletes its current row while that grid's Delete button is enabled.
    dbgHeaders->installEventFilter(this);
    dbgItems->installEventFilter(this);
    connect(dbgHeaders, &QAbstractItemView::doubleClicked, this, [this] { btnEditClick(); });
    connect(dbgItems, &QAbstractItemView::doubleClicked, this, [this] { btnDetEditClick(); });
    connect(&store_->Headers(), &TQueryDataSet::CurrentChanged, this, [this] { UpdateButtons(); });
    connect(&store_->Items(), &TQueryDataSet::CurrentChanged, this, [this] { UpdateButtons(); });
}

// Members are destroyed before the base class deletes the child widgets, so the grids outlive
// store_. Detaching them here keeps them from reaching into data sets that no longer exist.
Tfc_RefLists::~Tfc_RefLists()
{
    dbgHeaders->SetDataSet(nullptr);
    dbgItems->SetDataSet(nullptr);
}

// Both handlers test their own button first, so the key does nothing when there is nothing to
// delete. It is swallowed even then. The search bars are not watched, so Delete still edits text
// there.
bool Tfc_RefLists::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete
        && (watched == dbgHeaders || watched == dbgItems)) {
        if (watched == dbgHeaders)
            btnDeleteClick();
        else
            btnDetDeleteClick();
        return true;
    }
    return Tfc_base::eventFilter(watched, event);
}

// Loading happens once, at the first show, while the position is applied at every show.
// setFormPosition is optional, so it is tested before the call.
void Tfc_RefLists::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    if (context_.setFormPosition)
        context_.setFormPosition(this, spec_.list == TReferenceList::PatternGroups ? 5 : 3);
}

// The item columns come from the export's field and title lists, paired by index, so there must be
// at least as many titles as fields.
void Tfc_RefLists::showColumns()
{
    const QStringList fields = ExportItemFields(spec_.list), titles = ExportItemTitles(spec_.list);
    std::vector<TGridColumnInfo> items;
    const int width = spec_.list == TReferenceList::PatternGroups ? 120 : 350;
    for (int i = 0; i < fields.size(); ++i)
        items.push_back({fields.at(i), titles.at(i), width});
    ShowAdminGrid(dbgHeaders, {{"sName", QString::fromLatin1(TextsOf(spec_.list).headerColumn), 300},
                               {"sDesc", "Description", 600}});
    ShowAdminGrid(dbgItems, items);
}

// Loading has its own error guard, so the grids are attached and set up even when it fails. The
// order counts: data sets first, then the columns, then the search bars that were built on these
// grids.
void Tfc_RefLists::FormShow()
{
    RunShowingError([this] { store_->Reopen(); });
    dbgHeaders->SetDataSet(&store_->Headers());
    dbgItems->SetDataSet(&store_->Items());
    showColumns();
    searchHeaders->FillColumns();
    searchItems->FillColumns();
    if (btnNimbrix) {
        RunShowingError([this] {
            sNimbrix_Translation_Tables = context_.dm->GetClientDirByName(QStringLiteral("Nimbrix Translation Tables"));
        });
        // The path needs more than five characters to show the button: "C:\Lst" has six and does,
        // "C:\Ls" has five and does not. A failed lookup leaves the text empty at the first show,
        // so the button stays hidden.
        btnNimbrix->setVisible(sNimbrix_Translation_Tables.length() > 5);
    }
    refreshCaptions();
}

void Tfc_RefLists::refreshCaptions()
{
    grpHeaders->setTitle(store_->HeaderCaption());
    UpdateButtons();
}

// Reads everything afresh from the store, so callers need not say what changed. New, the folder
// import and the full export are left alone because they need no current header.
void Tfc_RefLists::UpdateButtons()
{
    const bool header = store_->HasHeader(), items = store_->HasItems();
    const bool patterns = spec_.list == TReferenceList::PatternGroups;
    // Pattern tables put their own condition on deleting a header; the other lists need just a
    // current one.
    btnDelete->setEnabled(patterns ? static_cast<TPatternStore &>(*store_).CanDeleteHeader() : header);
    btnEdit->setEnabled(header);
    btnDetNew->setEnabled(header);
    btnImport->setEnabled(header);
    for (QPushButton *b : {btnDetEdit, btnDetDelete, btnDetDeleteAll, btnExport})
        b->setEnabled(items);
    if (patterns) {
        auto &p = static_cast<TPatternStore &>(*store_);
        btnResequence->setEnabled(items);
        btnMvUp->setEnabled(p.CanMoveUp());
        btnMvDown->setEnabled(p.CanMoveDown());
    }
    grpItems->setTitle(store_->ItemsCaption());
    // A reopened list comes back with all its columns: the grids are set up again.
    showColumns();
}

// NewHeader must come before the dialog, which edits the store's current row; if it raises, no
// dialog opens. The dialog is a temporary that lives until exec returns. The items are read again
// because another header may be current afterwards.
void Tfc_RefLists::btnNewClick()
{
    RunShowingError([this] {
        store_->NewHeader();
        Tfc_RefListDialog::ForHeader(*store_, this)->exec();
        store_->ReopenItems();
    });
    refreshCaptions();
}

// No dialog opens when EditHeader returns false. The items are not read again here, as the same
// header stays current.
void Tfc_RefLists::btnEditClick()
{
    RunShowingError([this] {
        if (store_->EditHeader())
            Tfc_RefListDialog::ForHeader(*store_, this)->exec();
    });
    UpdateButtons();
}

// The test is needed because the Delete key leads here even while the button is disabled. Any
// answer but "Yes", an empty one included, keeps the header.
void Tfc_RefLists::btnDeleteClick()
{
    if (!btnDelete->isEnabled())
        return;
    QString answer;
    AskWarningYesNo(store_->DeleteHeaderQuestion(), answer);
    if (answer != QLatin1String("Yes"))
        return;
    RunShowingError([this] { store_->DeleteHeader(); });
    refreshCaptions();
}

void Tfc_RefLists::btnDetNewClick()
{
    RunShowingError([this] {
        store_->NewItem();
        Tfc_RefListDialog::ForItem(*store_, this)->exec();
        store_->ReopenItems();
    });
    UpdateButtons();
}

// The items are read again only if a dialog was shown, so a refused edit leaves the grid as it is.
void Tfc_RefLists::btnDetEditClick()
{
    RunShowingError([this] {
        if (store_->EditItem()) {
            Tfc_RefListDialog::ForItem(*store_, this)->exec();
            store_->ReopenItems();
        }
    });
    UpdateButtons();
}

void Tfc_RefLists::btnDetDeleteClick()
{
    if (!btnDetDelete->isEnabled())
        return;
    QString answer;
    AskWarningYesNo(store_->DeleteItemQuestion(), answer);
    if (answer == QLatin1String("Yes"))
        RunShowingError([this] { store_->DeleteItem(); });
    UpdateButtons();
}

// There is no button test as in btnDetDeleteClick: the Delete key does not lead here, and a
// disabled button sends no click.
void Tfc_RefLists::btnDetDeleteAllClick()
{
    QString answer;
    AskWarningYesNo(context_.dm->Get_Message(kMsgAllRecordsDeleted), answer);
    if (answer == QLatin1String("Yes"))
        RunShowingError([this] { store_->DeleteAllItems(); });
    UpdateButtons();
}

// The work fills failures, which is read once CallBack has returned. Reopening has a guard of its
// own because a run that broke off may already have stored some lists, and the window should show
// them. The collected failures come last, in one box with a line for each.
void Tfc_RefLists::walkFolder(const QString &folder, bool merge, const QString &logText)
{
    QStringList failures;
    RunShowingError([&] {
        Tdm_main &dm = *context_.dm;
        CreatePleaseWait(window()).CallBack(
            this,
            [&](TWaitWorkContext &worker) {
                TFolderListImport walk(&dm, worker.Connection(), spec_);
                failures = walk.Run(folder, merge, logText);
            },
            dm.dbMain.get());
    });
    RunShowingError([this] { store_->Reopen(); });
    store_->ListsChanged();
    refreshCaptions();
    if (!failures.isEmpty())
        DisplayErrorBox(failures.join(QLatin1Char('\n')));
}

// The mode is asked before the folder, and leaving either empty ends the import with nothing
// changed. For translation tables "Merge" passes merge as true and "Purge" as false; for pattern
// tables it is false whatever the mode, so they are not asked.
void Tfc_RefLists::btnImportFolderClick(QString folder, QString mode)
{
    const bool patterns = spec_.list == TReferenceList::PatternGroups;
    if (!patterns && mode.isEmpty()) {
        Tfc_DicLoadOptions options(this);
        options.exec();
        mode = options.sLoadType;
        if (mode.isEmpty())
            return;
    }
    if (folder.isEmpty())
        folder = PickFolder(this);
    if (folder.isEmpty())
        return;
    // Pattern tables always replace their patterns.
    walkFolder(folder, !patterns && mode == QLatin1String("Merge"), "Folder Name: " + folder);
}

// Passes merge as false, just as a folder import in "Purge" mode does, which is why the question
// comes first.
void Tfc_RefLists::btnNimbrixClick()
{
    QString answer;
    AskWarningYesNo(QString::fromUtf8("All the Nimbrix Translation Tables will be refreshed form the “Nimbrix "
                                      "Translation Tables” folder, are you sure?"),
                    answer);
    if (answer != QLatin1String("Yes"))
        return;
    if (sNimbrix_Translation_Tables.isEmpty()) {
        DisplayErrorBox(QStringLiteral("\"Nimbrix Translation Tables\" folder does not exist"));
        return;
    }
    walkFolder(sNimbrix_Translation_Tables, false, "Nimbrix Folder Name: " + sNimbrix_Translation_Tables);
}

// The folder is settled before the wait form appears. The export then uses the worker's own
// connection, not dbMain, for its reads.
void Tfc_RefLists::BitBtn1Click(QString folder)
{
    if (folder.isEmpty())
        folder = PickFolder(this);
    if (folder.isEmpty())
        return;
    int written = 0;
    RunShowingError([&] {
        CreatePleaseWait(window()).CallBack(
            this, [&](TWaitWorkContext &worker) { written = ExportAllLists(worker.Connection(), spec_, folder); },
            context_.dm->dbMain.get());
    });
    DisplayInformationBox("Total exported files: " + QString::number(written));
}

// An open transaction stops the import for translation and pattern tables before its window opens;
// business groups skip that test.
void Tfc_RefLists::btnImportClick()
{
    if (spec_.list != TReferenceList::BusGroups && context_.dm->InTransaction()) {
        DisplayErrorBox(context_.dm->Get_Message(kMsgTemplateInEdit));
        return;
    }
    const QString kind = spec_.list == TReferenceList::TransTables ? QStringLiteral("TransItems")
        : spec_.list == TReferenceList::BusGroups                  ? QStringLiteral("GroupItems")
                                                                    : QStringLiteral("Patterns");
    RunShowingError([&] {
        // The import window is found by its registered name, so its header is not needed here. It
        // receives the kind of list and the current header's key, read from the column that
        // spec_.key names.
        ShowRegisteredWindow(TWindowRegistry::instance(), context_, QStringLiteral("Tfc_ImportCSV"),
                             QString::fromLatin1(TextsOf(spec_.list).importCaption),
                             {{"sListKind", kind}, {"dListCode", store_->Headers().Number(spec_.key)}}, this);
    });
    RunShowingError([this] { store_->ReopenItems(); });
    store_->ListsChanged();
    UpdateButtons();
}

// The header's sName is the proposed file name. A caller that passes fileName skips the picker but
// still gets the question about replacing a file. This export of a single list runs directly on
// dbMain, without the wait form.
void Tfc_RefLists::btnExportClick(QString fileName)
{
    if (fileName.isEmpty())
        fileName = PickSaveCsv(this, store_->Headers().Text(QStringLiteral("sName")));
    if (fileName.isEmpty() || !ReplaceConfirmed(*context_.dm, fileName))
        return;
    bool written = false;
    RunShowingError([&] {
        written = ExportListItems(*context_.dm->dbMain, spec_, store_->Headers().Number(spec_.key), fileName);
    });
    if (written)
        DisplayInformationBox(QStringLiteral("Exported successfully!"));
}

} // namespace vx::client
