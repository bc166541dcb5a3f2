#pragma once
// The left panel of the main window: the business-folder tree with its search box and buttons.
// The tree shows the root "All Templates" and the folders, sorted without regard to case; a
// click lists the selected folder's templates, a right click selects the node under the mouse
// and then pops up the folder menu, a template row dropped on a folder becomes a shortcut in it,
// a folder is renamed in place. The logic is TBusinessFolders'; this pane mirrors its model.
//
// Installing it in the main window:
//   auto *pane = new TFolderTreePane(context, leftPanel);   // context.state and context.dm set
//   connect(pane, &TFolderTreePane::ShowAllTemplates, listPane, <ShowAll>);
//   connect(pane, &TFolderTreePane::ShowFolderTemplates, listPane, <ShowFolder(double iTempGrpCode)>);
//   pane->setBulkChangeActions({the five "Bulk Change ..." actions});
//   pane->PopulateFromDB();        // at first showing, once the data module is loaded
// Connect the two signals directly (the default within one thread): an error the list raises
// while it opens comes back to the pane, which hands it to context.reconnectToDatabase and ends
// the program when that gives up (Prompter's HandleConnectionLost). The rights re-bind the
// pane's commands "New Folder..." and "Delete Folder" through RebindCommand. The template editor
// and the import call AddTemplateToBusFolder and GetBusFolder.
#include "ShellContext.h"
#include "client/shell/ucBusinessFolders.h"

#include <QHash>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

class QLineEdit;
class QMenu;
class QAction;
class QToolButton;

namespace vx::client {

// The tree control: it takes template rows dropped from the template list.
class TFolderTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(QTreeWidgetItem *target, const QMimeData *data)> onTemplateDropped;
    // A folder name is being edited in place.
    bool isEditing() const { return state() == EditingState; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

class TFolderTreePane : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSearchPrompt = QStringLiteral("Search for a folder");

    explicit TFolderTreePane(const TShellContext &context, QWidget *parent = nullptr);
    ~TFolderTreePane() override;

    TBusinessFolders &Folders() { return *folders_; }
    TFolderTreeWidget *Tree() const { return tree_; }
    QLineEdit *SearchBox() const { return edtSearch_; }
    QMenu *FolderMenu() const { return pumTempgrs_; }
    QToolButton *FindButton() const { return btnFind_; }
    // The tree item of a node (null when it is not shown).
    QTreeWidgetItem *ItemOf(const TFolderNode *node) const;

    // The bulk changes of the command area, shown in the folder menu.
    void setBulkChangeActions(const QList<QAction *> &actions);
    // Replaces what a command ("New Folder...", "Delete Folder") runs, as the rights ask.
    void RebindCommand(const QString &caption, std::function<void()> handler);
    void RunCommand(const QString &caption);

    // Loads the folders on the repository connection (first showing); lists the root.
    void PopulateFromDB();
    // "Refresh": reloads the tree behind the wait form (the rows read on its worker's
    // connection) and lists the selected node.
    void RefreshFolderTree();
    // The recycle bin's and the timer's reload, optionally followed by the click.
    void RefreshBusFolders(bool click);
    void ExpandAll();
    void CollapseAll();
    // "Find Folder": the next folder whose name contains the search box's text.
    void FindFolder();
    void AddFolder();
    void DeleteFolder();
    // Lists the selected node's templates (the click).
    void TreeClick();

    // The template editor's calls (see TBusinessFolders).
    bool AddTemplateToBusFolder(double pi_TargetNode, double pi_iTempID, double pi_iVerNum,
                                const QString &pi_sTempName, const QString &pi_sStatus);
    double GetBusFolder() const { return folders_->GetBusFolder(); }

    // One-shot reload after a refused rename (100 ms); the pop-up after a right click (50 ms).
    QTimer TimerBusFolders;
    QTimer TimerRighClick;
    QPoint Mypoint;

signals:
    void ShowAllTemplates();
    void ShowFolderTemplates(double iTempGrpCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tree control rebuilt from the model, expanded folders and the selection kept.
    void syncTree();
    TFolderNode *nodeOf(const QTreeWidgetItem *item) const;
    void selectNode(TFolderNode *node);
    void onCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void onItemChanged(QTreeWidgetItem *item);
    void onTemplateDropped(QTreeWidgetItem *target, const QMimeData *data);
    void setSearchPrompt(bool shown);
    // Runs a command; an error it raises is shown and the tree reloaded from the repository.
    void guarded(const std::function<void()> &command);

    TShellContext context_;
    std::unique_ptr<TBusinessFolders> folders_;
    TFolderTreeWidget *tree_;
    QLineEdit *edtSearch_;
    QToolButton *btnFind_;
    QMenu *pumTempgrs_;
    QAction *bulkEnd_;  // the bulk changes go before it
    QHash<QString, std::function<void()>> commands_;
    bool loaded_ = false;
    bool syncing_ = false;
    bool clickChangedSelection_ = false;
};

} // namespace vx::client
