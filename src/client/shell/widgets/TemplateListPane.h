#pragma once
// The centre of the main window's template view: the tool row (template command buttons,
// refresh, the search-field chooser with its search box and find button, cascade, the count
// label), the template grid with its status pictures, sorting, keys, drag and pop-up menu, and
// the description panel under it. The list's rules are TTemplateList's, the commands
// TTemplateFlows', the open editors TTemplateEditors'; this class shows them and wires them.
//
// How the main window embeds it:
//   auto *pane = new TTemplateListPane(context, TWindowRegistry::instance(), centreWidget);
//   link.onItemsLabel = [pane](const QString &t) { pane->SetItemsLabel(t); };   // data module
//   link.onTemplatesEnter = [pane] { pane->dbgTemplatesEnter(); };             // data module
//   pane->SetWaitPanel(...);                 // fc_VerantixPleaseWait, when there is one
//   pane->SetFolderSplitterWidth([] { return folder splitter's width; });    // cascade
//   connect(pane, &TTemplateListPane::CommandsChanged, ...)     // menu items, Import, Recycle Bin
//   connect(pane, &TTemplateListPane::SortColumnChanged, ...)   // the job grid's Tag
//   connect(pane, &TTemplateListPane::DeleteShortcutRequested, folder tree's delete-shortcut);
// The layout store finds the check marks "chbxSortByName" (Checked, Tag) and "chkTemplateDEsc"
// (Checked) among the main window's children. At first showing the main window calls
// FirstShow() after the layout was restored; the folder tree calls ShowAll() / ShowFolder(code).
#include "ShellContext.h"
#include "WindowRegistry.h"
#include "client/shell/ucTemplateFlows.h"
#include "client/shell/ucTemplateList.h"

#include <QPixmap>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QMimeData;
class QPlainTextEdit;
class QSplitter;

namespace vx::client {

class TImageButton;
class TMyDBGrid;

class TTemplateListPane : public QWidget {
    Q_OBJECT
public:
    // The context must hold the state (with the rights client OSecurity), the data module and the
    // open editors; other windows open through `registry` by class name.
    TTemplateListPane(const TShellContext &context, TWindowRegistry &registry, QWidget *parent = nullptr);
    ~TTemplateListPane() override;

    TTemplateList &List() { return *list_; }
    TTemplateFlows &Flows() { return *flows_; }

    // The main window's first showing: remembers the list statements, binds and opens the list,
    // fills the search-field chooser, replays the stored sort and shows or hides the description
    // panel by its stored check mark.
    void FirstShow();
    // The folder tree's selection: all templates, or the templates of one folder; the list is
    // re-sorted by its current column in its current direction.
    void ShowAll();
    void ShowFolder(double iTempGrpCode);

    // Command enabling (the list's rules), shown on the buttons and the pop-up menu.
    void RefreshButtonsStatus();
    void SetEditNewButtons(bool pi_bVisable);
    void dbgTemplatesEnter();
    // Rows and titles 22 pixels high; the description memo follows the list's current row.
    void SetGridTextSize();
    // Shows or hides the description panel by its check mark (toggled first when asked).
    void SetshowDescription(bool pi_TogleCheck);
    // " Items: " n "   ", written by the data module each time a list statement opens.
    void SetItemsLabel(const QString &text);

    // The commands of the buttons, keys and pop-up menu.
    void NewTemplate();
    void EditTemplate();
    // `column` is the list's column (0 the status picture); -1 takes the selected one.
    void ViewTemplate(int column = -1);
    void DeleteTemplate();
    void RefreshList();
    void ReopenList();
    void SearchList();
    void Cascade();
    void SortByColumn(int column);
    void ShowShortcuts();
    void ShowJobHistory();
    void UnlockTemplate();

    // The pop-up menu as it is about to open: the lock of the selected row decides the "Unlock
    // Template" item.
    QMenu *PopupMenu() const { return popup_; }
    void PreparePopup();

    // The main window's wait panel (shown before an editor opens, closed by it) and the width of
    // its folder splitter (the cascade's left edge).
    void SetWaitPanel(std::function<void(bool shown)> waitPanel) { waitPanel_ = std::move(waitPanel); }
    void SetFolderSplitterWidth(std::function<int()> width) { folderSplitterWidth_ = std::move(width); }
    // Replaces the drag itself (QDrag); tests take the dragged data here. The handler owns it.
    std::function<void(QMimeData *)> OnStartDrag;

    // The list's columns in screen order, as the search-field chooser and the sort see them.
    QList<TListColumn> ListColumns() const;
    // The list's column (screen position) of the focused cell; 0 when none.
    int SelectedColumn() const;
    // The MIME data of the selected row (null without a row); the caller owns it.
    QMimeData *DragData() const;

    // The controls, by the names the main window, the layout store and tests use.
    TMyDBGrid *dbgTemplates = nullptr;
    QComboBox *cmbSearchField = nullptr;
    QLineEdit *edtSearch = nullptr;
    QLabel *lblItems = nullptr;
    QCheckBox *chbxSortByName = nullptr;
    QCheckBox *chkTemplateDEsc = nullptr;
    QPlainTextEdit *memDescription = nullptr;
    QWidget *pnlDescription = nullptr;
    QWidget *pnlToolRow = nullptr;
    TImageButton *pnlNewTemplate = nullptr, *pnlEditTemplate = nullptr, *pnlViewTemplate = nullptr,
                 *pnlDeleteTemplate = nullptr, *pnlRefresh = nullptr, *pnlFind = nullptr, *pnlCascade = nullptr,
                 *pnlShowDescription = nullptr, *pnlHideDescription = nullptr;
    QAction *mnuNew = nullptr, *mnuEdit = nullptr, *mnuView = nullptr, *mnuDelete = nullptr, *mnuShortcuts = nullptr,
            *mnuDeleteShortcut = nullptr, *mnuJobHistory = nullptr, *mnuUnlockTemplate = nullptr;

    // The status pictures: 27 for a "Ready" template, 57 for any other.
    static QPixmap StatusPicture(bool ready);

signals:
    // The list's command states changed (after every evaluation).
    void CommandsChanged(const vx::client::TTemplateCommandFlags &commands);
    // A title click sorted the list by this column.
    void SortColumnChanged(int column);
    // "Delete Shortcut..." of the pop-up menu: the folder tree deletes the shortcut.
    void DeleteShortcutRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolRow();
    void buildGrid();
    void buildPopup();
    void bindCurrentDataSet();
    void applyColumnLayout();
    void applyCommandStates();
    void updateDescription();
    void showSearchHint();
    void reopenSorted();
    void startDrag();
    int visualOf(int logical) const;
    int logicalOf(int visual) const;
    QString fieldOfColumn(int column) const;
    bool showRegisteredModal(const QString &className, const QString &caption, const QVariantMap &handOver);
    void setHourglass(bool busy);

    TShellContext context_;
    TWindowRegistry &registry_;
    std::unique_ptr<TTemplateList> list_;
    std::unique_ptr<TTemplateFlows> flows_;
    QSplitter *splitter_ = nullptr;
    QMenu *popup_ = nullptr;
    std::function<void(bool)> waitPanel_;
    std::function<int()> folderSplitterWidth_;
    QPoint pressPos_;
    bool dragArmed_ = false;
    bool statementsRemembered_ = false;
    // The list shows the last sort (a refresh or a search lists without it).
    bool sortShown_ = false;
    int hourglassDepth_ = 0;
};

} // namespace vx::client
