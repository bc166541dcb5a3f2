#pragma once
// The main window's command strip: the tab control "  Home  " / "  System  " with its groups of
// command buttons, the Editor group's font-size radio group and "Line Break " check box, and the
// hidden main menu whose items are command objects (their check marks hold the editor settings,
// under the object names the layout store keeps: "mnuHighlightkeywords", "N75" ... "N300").
//
// Every button and menu item runs a named command ("button:Servers", "button:Immediate
// Jobs/Queue" where two groups share a caption, "menu:Processing Servers...", "tree:Bulk Change
// Database Names..."); bind() sets what a command runs, so that the rights can re-bind a denied
// one (rebinder() is what TUserRights::SetSecurity takes). TMainCommands binds the commands that
// open windows; the main window binds the rest (the job views' "Queue" and "History", "Job Log").
//
// The main window embeds it: it places the strip at its top, adds mainMenus() to its menu bar
// (hidden; its Window menu follows at position 4), the folder tree adds bulkChangeActions() to its
// pop-up menu, and at the first showing, after the layout store restored the check marks, it calls
// RestoreEditorSettings(); at every activation SyncKeywordHighlighting().
#include "client/shell/ucMainState.h"
#include "client/shell/ucUserRights.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QMenu;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace vx::client {

class TClientTabBar;

class TCommandStrip : public QWidget {
    Q_OBJECT
public:
    explicit TCommandStrip(TMainState &state, QWidget *parent = nullptr);

    // The tab control and its pages.
    TClientTabBar *tabs;
    QStackedWidget *pages;
    QWidget *pageHome;
    QWidget *pageSystem;
    // The Editor group's controls.
    QGroupBox *radioEditorFontSize;
    QList<QRadioButton *> fontSizeItems;  // "75", "100", "125", "150"
    QCheckBox *chbxLineBreak;
    // The menu the "DB Registration" button pops up just below itself.
    QMenu *pmDBRegistration;

    // The button or menu item of a command name; null when there is none.
    QToolButton *button(const QString &command) const;
    QAction *action(const QString &command) const;
    // The hidden main menu's top-level menus, in order.
    const QList<QMenu *> &mainMenus() const { return mainMenus_; }
    // The five bulk changes, for the folder tree's pop-up menu.
    const QList<QAction *> &bulkChangeActions() const { return bulkChanges_; }
    // Every command name of the strip and its menus.
    QStringList commandNames() const;

    // What the command runs from now on (replacing what it ran before).
    void bind(const QString &command, std::function<void()> handler);
    // Runs the command as a click would; nothing for a command without a handler.
    void trigger(const QString &command);
    // For TUserRights::SetSecurity.
    TUserRights::TCommandRebinder rebinder();

    // Editor settings.
    // First showing: the check box takes the "Highlight Editor keywords" mark, the ticked zoom item
    // gives sZoom and selects its radio item; with none ticked, "100%" is ticked and chosen.
    void RestoreEditorSettings();
    // A zoom item ("125%") or radio caption ("125") chosen: sZoom and iFontSize set, the item of
    // that percentage ticked and all others cleared, the radio item selected.
    void ChooseZoom(const QString &caption);
    // bKeywordhighlighting := the "Highlight Editor keywords" mark.
    void SyncKeywordHighlighting();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *addGroup(QWidget *page, const QString &caption, const QStringList &buttons,
                      const QStringList &sharedCaptions = {});
    QAction *addMenuItem(QMenu *menu, const QString &caption, const QString &objectName = QString());
    void buildMenus();
    void buildEditorGroup(QWidget *page);
    void markHoveredTab(int index);

    TMainState &state_;
    QHash<QString, QToolButton *> buttons_;
    QHash<QString, QAction *> actions_;
    QHash<QString, std::function<void()>> handlers_;
    QList<QMenu *> mainMenus_;
    QList<QAction *> bulkChanges_;
};

} // namespace vx::client
