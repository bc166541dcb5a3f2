/*
 * Shows the business folders as a tree and turns clicks, keys, menu commands and drops into
 * operations on a TBusinessFolders model. The tree items are only a picture of that model: after a
 * change syncTree() throws them away and builds them again, and items and nodes find each other by
 * folder code. A new selection is passed to the model first, then TreeClick() emits the signal
 * that asks for the matching template list. While syncing_ is set, the tree's own signals are
 * ignored, so a rebuild neither lists templates nor looks like a rename. Most commands run inside
 * guarded(), which shows an error and reloads the folders.
 */
#include "FolderTreePane.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/ClientLook.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/shell/ucMainState.h"
#include "client/shell/ucTemplateDrag.h"

#include <QApplication>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace vx::client {

namespace {

constexpr int kCodeRole = Qt::UserRole;
constexpr int kTypeRole = Qt::UserRole + 1;
// The root and the folders share one set of keys, which works as long as no folder has the code
// -1.
constexpr double kRootKey = -1;  // the root's key among the expanded nodes

// Items sort by text without regard to case, as the model does.
class TFolderItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // QTreeWidget calls this operator when it sorts, so the items must be created as TFolderItem
    // for the order to apply.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        return FolderNameLess(text(0), other.text(0));
    }
};

// ItemOf() works out the same key from a node; the two must agree, or items are no longer found
// and expanded nodes close at each rebuild.
double KeyOf(const QTreeWidgetItem *item)
{
    return item->data(0, kTypeRole).toInt() == ntRoot ? kRootKey : item->data(0, kCodeRole).toDouble();
}

const char *kTreeSheet = "QTreeWidget { background: white; color: #222222; font-family: 'Segoe UI'; font-size: 12px; "
                         "border: none; }"
                         "QTreeWidget::item { height: 22px; }"
                         "QTreeWidget::item:hover { background: #F7F7F7; }"
                         "QTreeWidget::item:selected { background: #DDEDFF; color: #222222; }";

} // namespace

// Only template rows are let in. The base class is left out, as its own handling would judge the
// data by the formats the tree's model accepts.
void TFolderTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(kTemplateRowMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFolderTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(kTemplateRowMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

// A drop on empty space is reported too, with a null item. The mime data belongs to the drag, so
// the callback has to read it before it returns.
void TFolderTreeWidget::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(kTemplateRowMimeType)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (onTemplateDropped)
        onTemplateDropped(itemAt(event->position().toPoint()), event->mimeData());
}

// The state and the data module are dereferenced in the initialiser list, so both pointers in the
// context must be set before the pane is created.
TFolderTreePane::TFolderTreePane(const TShellContext &context, QWidget *parent)
    : QWidget(parent), context_(context), folders_(std::make_unique<TBusinessFolders>(*context.state, *context.dm))
{
    setMinimumWidth(250);
    QStyle *st = style();

    // The tree is made first: it, not the search box, takes the focus when the pane shows.
    tree_ = new TFolderTreeWidget(this);
    tree_->setObjectName(QStringLiteral("treeViewTemplates"));
    tree_->setToolTip(QStringLiteral("Business Folders"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setIndentation(20);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setMouseTracking(true);
    tree_->setUniformRowHeights(true);
    tree_->setStyleSheet(QString::fromLatin1(kTreeSheet));
    tree_->setAcceptDrops(true);
    tree_->viewport()->setAcceptDrops(true);
    tree_->setDragDropMode(QAbstractItemView::DropOnly);
    tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree_->setSortingEnabled(true);
    tree_->sortByColumn(0, Qt::AscendingOrder);
    // Two filters are needed: key and focus events go to the tree widget itself, while mouse
    // events go to its viewport.
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
    tree_->onTemplateDropped = [this](QTreeWidgetItem *target, const QMimeData *data) {
        onTemplateDropped(target, data);
    };

    edtSearch_ = new QLineEdit(this);
    edtSearch_->setFixedHeight(23);
    edtSearch_->installEventFilter(this);
    btnFind_ = new QToolButton(this);
    btnFind_->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    btnFind_->setToolTip(QStringLiteral("Find Folder"));

    auto button = [&](QStyle::StandardPixmap icon, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setIcon(st->standardIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        return b;
    };
    QToolButton *btnAdd = button(QStyle::SP_FileDialogNewFolder, QStringLiteral("Add"));
    QToolButton *btnRemove = button(QStyle::SP_TrashIcon, QStringLiteral("Remove"));
    QToolButton *btnRefresh = button(QStyle::SP_BrowserReload, QStringLiteral("Refresh"));
    QToolButton *btnExpand = button(QStyle::SP_ArrowDown, QStringLiteral("Expand Folders"));
    QToolButton *btnCollapse = button(QStyle::SP_ArrowUp, QStringLiteral("Collapse Folders"));

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->addWidget(edtSearch_, 1);
    searchRow->addWidget(btnFind_);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QToolButton *b : {btnAdd, btnRemove, btnRefresh, btnExpand, btnCollapse})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(searchRow);
    layout->addLayout(buttons);
    layout->addWidget(tree_, 1);

    pumTempgrs_ = new QMenu(this);
    auto *menuStyle = new TMenuStyle;
    // setStyle() does not take ownership, so the menu is made the style's parent and deletes it
    // when it goes.
    menuStyle->setParent(pumTempgrs_);
    pumTempgrs_->setStyle(menuStyle);
    pumTempgrs_->addAction(QStringLiteral("New Folder..."), this, [this] { RunCommand(QStringLiteral("New Folder...")); });
    pumTempgrs_->addAction(QStringLiteral("Delete Folder"), this, [this] { RunCommand(QStringLiteral("Delete Folder")); });
    pumTempgrs_->addSeparator();
    // This separator is kept as a fixed point: setBulkChangeActions() inserts its actions just
    // before it, between the two separators.
    bulkEnd_ = pumTempgrs_->addSeparator();
    pumTempgrs_->addAction(QStringLiteral("Refresh"), this, [this] { RefreshFolderTree(); });
    pumTempgrs_->addAction(QStringLiteral("Expand"), this, [this] { ExpandAll(); });
    pumTempgrs_->addAction(QStringLiteral("Collapse"), this, [this] { CollapseAll(); });

    // Adding and deleting go through this table from the menu, the buttons and the Delete key
    // alike, so one RebindCommand() call changes them everywhere. Refresh, Expand and Collapse are
    // called directly and cannot be re-bound.
    commands_.insert(QStringLiteral("New Folder..."), [this] { AddFolder(); });
    commands_.insert(QStringLiteral("Delete Folder"), [this] { DeleteFolder(); });

    connect(btnAdd, &QToolButton::clicked, this, [this] { RunCommand(QStringLiteral("New Folder...")); });
    connect(btnRemove, &QToolButton::clicked, this, [this] { RunCommand(QStringLiteral("Delete Folder")); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshFolderTree(); });
    connect(btnExpand, &QToolButton::clicked, this, [this] { ExpandAll(); });
    connect(btnCollapse, &QToolButton::clicked, this, [this] { CollapseAll(); });
    connect(btnFind_, &QToolButton::clicked, this, [this] { FindFolder(); });
    connect(edtSearch_, &QLineEdit::returnPressed, this, [this] { FindFolder(); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, &TFolderTreePane::onCurrentChanged);
    connect(tree_, &QTreeWidget::itemChanged, this, &TFolderTreePane::onItemChanged);
    // A click on the node already selected lists it again; a click that changed the selection
    // has listed it already.
    connect(tree_, &QTreeWidget::itemClicked, this, [this] {
        if (!clickChangedSelection_)
            TreeClick();
        clickChangedSelection_ = false;
    });
    // The flag tells the next TreeClick() that the user has just closed a node, which it would
    // otherwise open again.
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this] { folders_->bTreeviewCollapsing = true; });

    TimerBusFolders.setInterval(100);
    TimerBusFolders.setSingleShot(true);
    // A reload that fails here is shown: nothing may leave a timer through the event loop.
    connect(&TimerBusFolders, &QTimer::timeout, this, [this] { guarded([this] { RefreshBusFolders(true); }); });
    TimerRighClick.setInterval(50);
    TimerRighClick.setSingleShot(true);
    // Pending events are handled first, so that the newly selected node is painted before the menu
    // covers part of the tree.
    connect(&TimerRighClick, &QTimer::timeout, this, [this] {
        QApplication::processEvents();
        pumTempgrs_->popup(Mypoint);
    });

    setSearchPrompt(true);
    syncTree();
}

// Defined here because unique_ptr needs the complete TBusinessFolders type to delete it.
TFolderTreePane::~TFolderTreePane() = default;

void TFolderTreePane::setBulkChangeActions(const QList<QAction *> &actions)
{
    // The menu shows the actions without owning them; they stay with whoever created them.
    pumTempgrs_->insertActions(bulkEnd_, actions);
}

void TFolderTreePane::RebindCommand(const QString &caption, std::function<void()> handler)
{
    commands_.insert(caption, std::move(handler));
}

void TFolderTreePane::RunCommand(const QString &caption)
{
    if (const auto it = commands_.constFind(caption); it != commands_.constEnd() && *it)
        (*it)();
}

// Walks the whole tree and compares the codes as doubles. Exact comparison works because an item's
// code is copied from its node and never calculated. A null node, or one without an item, gives
// null.
QTreeWidgetItem *TFolderTreePane::ItemOf(const TFolderNode *node) const
{
    if (!node)
        return nullptr;
    const double key = node->Type() == ntRoot ? kRootKey : node->Code();
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (KeyOf(*it) == key)
            return *it;
    return nullptr;
}

// The result is null for a null item and may be null for a folder the model no longer has, so
// callers must check it.
TFolderNode *TFolderTreePane::nodeOf(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    if (item->data(0, kTypeRole).toInt() == ntRoot)
        return &folders_->tree.Root();
    return folders_->tree.FolderByCode(item->data(0, kCodeRole).toDouble());
}

void TFolderTreePane::syncTree()
{
    syncing_ = true;
    // Open nodes are remembered by key, since the items themselves are about to be deleted. A key
    // whose folder has vanished simply matches nothing afterwards.
    QSet<double> expanded;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert(KeyOf(*it));
    if (!tree_->topLevelItemCount())
        expanded.insert(kRootKey);  // the first load shows the root's folders
    // Every QTreeWidgetItem pointer taken before this call is invalid from here on; code that
    // needs an item after a rebuild has to ask ItemOf() again.
    tree_->clear();
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const std::function<void(const TFolderNode &, QTreeWidgetItem *)> add = [&](const TFolderNode &node,
                                                                                QTreeWidgetItem *parent) {
        auto *item = parent ? new TFolderItem(parent) : new TFolderItem(tree_);
        item->setText(0, node.Text());
        item->setData(0, kCodeRole, node.Code());
        item->setData(0, kTypeRole, int(node.Type()));
        item->setIcon(0, node.Type() == ntRoot ? style()->standardIcon(QStyle::SP_DirHomeIcon) : closed);
        // Only a folder is renamed in place.
        if (node.Type() == ntFolder)
            item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
        else
            item->setFlags(item->flags() | Qt::ItemIsDropEnabled);
        for (const auto &child : node.Children())
            add(*child, item);
        item->setExpanded(expanded.contains(KeyOf(item)));
    };
    add(folders_->tree.Root(), nullptr);
    // The items were inserted before they had their text, so the order is settled once all names
    // are in place.
    tree_->sortByColumn(0, Qt::AscendingOrder);
    // The selection comes from the model and not from the old tree, so a folder the model has just
    // selected becomes the current one. If nothing is selected, the null item clears the current
    // one.
    QTreeWidgetItem *current = ItemOf(folders_->tree.Selected());
    tree_->setCurrentItem(current);
    // onCurrentChanged() normally swaps this picture, but it returns at once while syncing_ is
    // set.
    if (current && current->data(0, kTypeRole).toInt() == ntFolder)
        current->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    tree_->horizontalScrollBar()->setValue(0);
    syncing_ = false;
}

// Unlike a rebuild, this leaves syncing_ alone, so a change of the current item passes through
// onCurrentChanged() and lists that folder's templates.
void TFolderTreePane::selectNode(TFolderNode *node)
{
    if (QTreeWidgetItem *item = ItemOf(node)) {
        tree_->setCurrentItem(item);
        tree_->scrollToItem(item);
    }
}

void TFolderTreePane::guarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (...) {
        // The message is shown before the reload, and a failure of the reload itself is swallowed,
        // so one broken connection does not bring up two boxes. The reload passes false so that it
        // does not list templates as well.
        DisplayErrorBox(ExceptionText(std::current_exception()));
        try {
            // What the repository holds is shown again.
            RefreshBusFolders(false);
        } catch (...) {
        }
    }
}

// Errors go to the caller here. loaded_ is set only after a successful load, and it is what lets
// later selection changes list templates.
void TFolderTreePane::PopulateFromDB()
{
    folders_->PopulateFromDB();
    syncTree();
    loaded_ = true;
    TreeClick();
}

// The rebuild keeps the tree's signals quiet, so the selected folder's templates are listed again
// only if click asks for it.
void TFolderTreePane::RefreshBusFolders(bool click)
{
    folders_->PopulateFromDB();
    syncTree();
    if (click)
        TreeClick();
}

void TFolderTreePane::RefreshFolderTree()
{
    setCursor(Qt::WaitCursor);
    tree_->hide();
    try {
        // The rows and the flag are shared pointers copied into the work function, so both stay
        // valid for as long as either side still uses them.
        auto rows = std::make_shared<QList<TFolderRow>>();
        auto read = std::make_shared<bool>(false);
        CreatePleaseWait(window()).CallBack(
            this,
            [rows, read](TWaitWorkContext &work) {
                *rows = TFolderStore(work.Connection()).ReadFolders();
                *read = true;
            },
            context_.dm->dbMain.get());
        // A wait form already busy runs nothing: the tree then stays as it is.
        if (*read) {
            folders_->RefreshFromRows(*rows);
            syncTree();
        }
        // The list is refreshed even when the folders were not read.
        TreeClick();
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
    // The catch above does not throw again, so the tree and the cursor are restored after a
    // failure too. The tree is shown before it is given the focus.
    tree_->show();
    tree_->setFocus();
    unsetCursor();
}

void TFolderTreePane::ExpandAll()
{
    tree_->expandAll();
    TreeClick();
}

void TFolderTreePane::CollapseAll()
{
    tree_->collapseAll();
    QApplication::processEvents();
    TreeClick();
    // TreeClick() can return early or leave the node closed, so the current node is opened here
    // explicitly and its subfolders stay in view.
    if (QTreeWidgetItem *item = tree_->currentItem())
        item->setExpanded(true);
}

void TFolderTreePane::FindFolder()
{
    // While the prompt is showing, it is passed both as the search text and as the prompt, which
    // lets the model tell that nothing was typed.
    const QString text = edtSearch_->property("showsPrompt").toBool() ? kSearchPrompt : edtSearch_->text();
    btnFind_->setEnabled(false);
    setCursor(Qt::WaitCursor);
    if (TFolderNode *found = folders_->FindFolder(text, kSearchPrompt))
        selectNode(found);
    btnFind_->setEnabled(true);
    unsetCursor();
}

void TFolderTreePane::AddFolder()
{
    guarded([this] {
        // A null result means that no folder was added, and the tree is left alone. The item is
        // looked up after the rebuild, which has replaced all the items.
        if (TFolderNode *added = folders_->AddFolder()) {
            syncTree();
            if (QTreeWidgetItem *item = ItemOf(added))
                tree_->scrollToItem(item);
        }
    });
}

void TFolderTreePane::DeleteFolder()
{
    guarded([this] {
        if (folders_->DeleteFolder()) {
            syncTree();
            // The rebuild selects the model's new current folder silently, so its templates have
            // to be asked for here.
            TreeClick();
        }
    });
}

void TFolderTreePane::TreeClick()
{
    // When the model declines the click, nothing is listed and the node is not opened.
    if (!folders_->FolderClick())
        return;
    try {
        if (folders_->bRootTree)
            emit ShowAllTemplates();
        else
            emit ShowFolderTemplates(folders_->iLastTempGrpCode);
    } catch (...) {
        // Directly connected slots run inside the emit, so an error while listing arrives here. If
        // there is no reconnect function or it returns false, the connection is treated as lost;
        // in both cases the click ends without opening the node.
        const QString text = ExceptionText(std::current_exception());
        if (!(context_.reconnectToDatabase && context_.reconnectToDatabase(text)))
            HandleConnectionLost();
        return;
    }
    QTreeWidgetItem *item = tree_->currentItem();
    // A click opens a closed node, except right after the user has collapsed one. The flag holds
    // for a single click and is cleared below.
    if (item && !item->isExpanded() && !folders_->bTreeviewCollapsing)
        item->setExpanded(true);
    folders_->bTreeviewCollapsing = false;
}

// Runs outside guarded(), so an error from the model reaches the caller. The target folder is
// opened only when the template was really added.
bool TFolderTreePane::AddTemplateToBusFolder(double pi_TargetNode, double pi_iTempID, double pi_iVerNum,
                                             const QString &pi_sTempName, const QString &pi_sStatus)
{
    if (!folders_->AddTemplateToBusFolder(pi_TargetNode, pi_iTempID, pi_iVerNum, pi_sTempName, pi_sStatus))
        return false;
    if (QTreeWidgetItem *item = ItemOf(folders_->tree.FolderByCode(pi_TargetNode)))
        item->setExpanded(true);
    return true;
}

void TFolderTreePane::onCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (syncing_)
        return;
    // Setting an icon emits itemChanged, so the flag keeps onItemChanged() out while the pictures
    // are swapped.
    syncing_ = true;
    if (previous && previous->data(0, kTypeRole).toInt() == ntFolder)
        previous->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    if (current && current->data(0, kTypeRole).toInt() == ntFolder)
        current->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    syncing_ = false;
    // The model must know the new selection before TreeClick() runs, because FolderClick() is
    // given no node and the listing uses the model's values.
    folders_->tree.Select(nodeOf(current));
    clickChangedSelection_ = true;
    if (loaded_)
        TreeClick();
}

void TFolderTreePane::onItemChanged(QTreeWidgetItem *item)
{
    if (syncing_)
        return;
    TFolderNode *node = nodeOf(item);
    if (!node)
        return;
    const QString name = item->text(0);
    if (name == node->Text())
        return;  // a picture changed, not the name
    // Only the code is kept for the delayed call. The folders may be reloaded before it runs,
    // which could leave a node pointer dangling; a folder that has gone by then is skipped.
    const double code = node->Code();
    // The tree is rebuilt once the editor has let go of the item.
    QTimer::singleShot(0, this, [this, code, name] {
        TFolderNode *folder = folders_->tree.FolderByCode(code);
        if (!folder)
            return;
        guarded([&] {
            switch (folders_->RenameFolder(*folder, name)) {
            case TRenameResult::Refused:
                // The typed name is still in the tree. The timer reloads the folders shortly
                // afterwards, outside this call, which brings the stored name back.
                TimerBusFolders.start();
                break;
            case TRenameResult::Renamed:
            case TRenameResult::Unchanged:
                // Even an unchanged name needs the rebuild, since the item may show text that
                // differs from the model's, and a new name can move the folder in the sort order.
                syncTree();
                break;
            }
        });
    });
}

void TFolderTreePane::onTemplateDropped(QTreeWidgetItem *target, const QMimeData *data)
{
    const std::optional<TTemplateRowDrag> row = DecodeTemplateRowDrag(data);
    if (!row)
        return;
    // For a drop on empty space the node is null, and it is left to DropTemplate() to decide what
    // that means.
    TFolderNode *node = nodeOf(target);
    guarded([&] {
        switch (folders_->DropTemplate(node, row->iMainCode, row->iVerNum)) {
        case TDropResult::Added:
            if (target)
                target->setExpanded(true);
            break;
        case TDropResult::DuplicateName:
            QApplication::beep();
            break;
        default:
            break;
        }
    });
}

void TFolderTreePane::setSearchPrompt(bool shown)
{
    // The property, not the text, records whether the prompt is showing, so FindFolder() and
    // eventFilter() need not guess it from what the box contains.
    edtSearch_->setProperty("showsPrompt", shown);
    edtSearch_->setText(shown ? kSearchPrompt : QString());
    edtSearch_->setStyleSheet(shown ? "QLineEdit { background: #646464; color: silver; border: none; }"
                                    : "QLineEdit { background: #646464; color: white; border: none; }");
}

bool TFolderTreePane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtSearch_) {
        if (event->type() == QEvent::FocusIn && edtSearch_->property("showsPrompt").toBool())
            setSearchPrompt(false);
        else if (event->type() == QEvent::FocusOut && edtSearch_->text().isEmpty())
            setSearchPrompt(true);
        return false;
    }
    // During an in-place rename the Delete key belongs to the name editor and must not delete the
    // folder.
    if (watched == tree_ && event->type() == QEvent::KeyRelease && !tree_->isEditing()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete)
            RunCommand(QStringLiteral("Delete Folder"));
        else if (key->key() == Qt::Key_F5)
            RefreshFolderTree();
        return false;
    }
    if (watched == tree_ && event->type() == QEvent::FocusIn) {
        folders_->bInEdit = false;
        return false;
    }
    if (watched == tree_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            context_.state->bSubmit = false;
            // Cleared at the press, set by onCurrentChanged() if the selection moves, and read
            // when itemClicked arrives. Without this, a selection made earlier with the keyboard
            // would make the next click on the same node list nothing.
            clickChangedSelection_ = false;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton) {
                // The node under the mouse is selected first, then the menu pops up there.
                Mypoint = mouse->globalPosition().toPoint();
                // Making the item current also lists its templates through onCurrentChanged(). A
                // right click on empty space keeps the present selection, and the menu's commands
                // then apply to that.
                if (QTreeWidgetItem *item = tree_->itemAt(mouse->position().toPoint()))
                    tree_->setCurrentItem(item);
                // In-place editing is switched off so that the right click cannot open the name
                // editor beneath the menu; the next release of another button switches it on
                // again.
                tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
                TimerRighClick.start();
            } else {
                tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vx::client
