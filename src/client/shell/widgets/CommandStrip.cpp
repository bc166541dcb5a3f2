/*
 * Builds a two-page strip of command buttons together with the menus that offer further commands,
 * and runs all of them through one table of handlers keyed by command name. The constructor makes
 * the tabs and pages, then the groups, then the menus; each click ends in trigger(), which looks
 * the name up at that moment, so bind() and rebinder() can change a command at any time. The
 * editor settings live twice, as check marks on menu actions and as values in the shared
 * TMainState. ChooseZoom() and SyncKeywordHighlighting() carry the marks and values over, and the
 * check box and radio buttons are kept in step with them.
 */
#include "CommandStrip.h"

#include "client/common/widgets/ClientControls.h"
#include "client/common/widgets/ClientLook.h"
#include "client/shell/ucMainCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// This must stay equal to what menuCommand() makes of the item's caption in buildMenus(), because
// action() gives null for an unknown name and the callers use its result unchecked.
const QString kHighlightKeywords = QStringLiteral("menu:Highlight Editor keywords");

// The caption goes in unaltered, ampersand and dots included, so the Exit item is found as
// "menu:E&xit" and not as "menu:Exit".
QString menuCommand(const QString &caption) { return QStringLiteral("menu:") + caption; }

// Menus of the strip are drawn the client's way; one style serves them all.
TMenuStyle &menuStyle()
{
    // QWidget::setStyle() does not take ownership, so the style is created once and never deleted;
    // it outlives each menu that uses it.
    static auto *style = new TMenuStyle;
    return *style;
}

} // namespace

TCommandStrip::TCommandStrip(TMainState &state, QWidget *parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("pgcCommands"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs = new TClientTabBar(this);
    // The tabs' captions are drawn bold: their size is measured in that font.
    QFont tabFont = tabs->font();
    tabFont.setPointSize(11);
    tabFont.setBold(true);
    tabs->setFont(tabFont);
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    // Without tracking, mouse moves arrive only while a button is held, and eventFilter() could
    // not follow a plain hover.
    tabs->setMouseTracking(true);
    tabs->installEventFilter(this);
    tabs->addTab(QStringLiteral("  Home  "));
    tabs->addTab(QStringLiteral("  System  "));
    pages = new QStackedWidget(this);
    pageHome = new QWidget(pages);
    pageSystem = new QWidget(pages);
    pages->addWidget(pageHome);
    pages->addWidget(pageSystem);
    layout->addWidget(tabs);
    layout->addWidget(pages);
    // Tab index and page index are used as the same number, so tabs and pages must be added in the
    // same order.
    connect(tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    // The rows must exist before the first group is built: addGroup() and buildEditorGroup() cast
    // page->layout() to QHBoxLayout without a check.
    for (QWidget *page : {pageHome, pageSystem}) {
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(6);
    }

    addGroup(pageHome, QStringLiteral("Processing Configuration"),
             {"Business Groups", "Translation Tables", "Regular Expressions", "Validation Rules", "User Sequences",
              "File Folders"});
    addGroup(pageHome, QStringLiteral("Template "), {"Template Log", "Ext Repository", "Import", "Export"});
    // Both job groups have a "Queue" and a "History" button, so the captions are passed again as
    // shared ones; otherwise the second group's buttons would replace the first's in buttons_.
    addGroup(pageHome, QStringLiteral("Immediate Jobs "), {"Queue", "History"}, {"Queue", "History"});
    addGroup(pageHome, QStringLiteral("Scheduled Jobs"), {"Queue", "History"}, {"Queue", "History"});
    addGroup(pageSystem, QStringLiteral("Security"), {"System", "Password", "Database"});
    addGroup(pageSystem, QStringLiteral("Product"), {"Upgrade Folder"});
    buildEditorGroup(pageSystem);
    addGroup(pageSystem, QStringLiteral("Setup"),
             {"Environments", "Servers", "DB Registration", "Countries", "Streets", "Localities"});
    addGroup(pageSystem, QStringLiteral("General"), {"System Log", "Recycle Bin", "Job Log"});
    // The stretch comes after the last group and takes up the spare width, which keeps the groups
    // packed to the left.
    for (QWidget *page : {pageHome, pageSystem})
        static_cast<QHBoxLayout *>(page->layout())->addStretch(1);

    buildMenus();
}

QWidget *TCommandStrip::addGroup(QWidget *page, const QString &caption, const QStringList &buttons,
                                 const QStringList &sharedCaptions)
{
    auto *group = new QGroupBox(caption, page);
    // Two rows of buttons per group, as a ribbon has, keep the strip narrow enough for the
    // main window's smallest width.
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(4, 2, 4, 4);
    grid->setSpacing(0);
    for (const QString &text : buttons) {
        auto *button = new QToolButton(group);
        button->setText(text);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumHeight(26);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A shared caption is qualified by its group, with the group's padding trimmed: "Queue" in
        // "Immediate Jobs " becomes "button:Immediate Jobs/Queue", while "Servers" is simply
        // "button:Servers".
        const QString command = sharedCaptions.contains(text)
                                    ? QStringLiteral("button:%1/%2").arg(caption.trimmed(), text)
                                    : QStringLiteral("button:") + text;
        button->setObjectName(command);
        buttons_.insert(command, button);
        // The lambda keeps the name, not a handler, so a button made here runs whatever is bound
        // by the time it is clicked.
        connect(button, &QToolButton::clicked, this, [this, command] { trigger(command); });
        // The count is taken before the button is added, and the grid fills column by column:
        // buttons 0, 1 and 2 go to (row 0, column 0), (1, 0) and (0, 1), so six buttons take three
        // columns.
        const int index = grid->count();
        grid->addWidget(button, index % 2, index / 2);
    }
    static_cast<QHBoxLayout *>(page->layout())->addWidget(group);
    return group;
}

void TCommandStrip::buildEditorGroup(QWidget *page)
{
    auto *group = new QGroupBox(QStringLiteral("Editor"), page);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(4, 2, 4, 4);
    radioEditorFontSize = new QGroupBox(QStringLiteral(" Font Size %"), group);
    // The editors find the font-size choice under this name.
    radioEditorFontSize->setObjectName(QStringLiteral("radioEditorFontSize"));
    auto *items = new QGridLayout(radioEditorFontSize);
    items->setContentsMargins(4, 0, 4, 2);
    for (const QString &caption : FontSizeRadioItems()) {
        auto *item = new QRadioButton(caption, radioEditorFontSize);
        // The size of fontSizeItems is read before the item is appended, and this grid fills row
        // by row: items 0 to 3 land at (0, 0), (0, 1), (1, 0) and (1, 1).
        items->addWidget(item, fontSizeItems.size() / 2, fontSizeItems.size() % 2);
        fontSizeItems << item;
        // The signal is clicked and not toggled, so the setChecked() calls in ChooseZoom() do not
        // lead back into it.
        connect(item, &QRadioButton::clicked, this, [this, caption] { ChooseZoom(caption); });
    }
    chbxLineBreak = new QCheckBox(QStringLiteral("Line Break "), group);
    // The check box carries the highlighting mark: its own state becomes the mark.
    connect(chbxLineBreak, &QCheckBox::clicked, this, [this](bool checked) {
        // The action is looked up at click time because the menus are built after this group.
        // setChecked() does not emit triggered, so the menu item's handler stays out of it and the
        // state has to be synchronised by the next call.
        action(kHighlightKeywords)->setChecked(checked);
        SyncKeywordHighlighting();
    });
    row->addWidget(radioEditorFontSize);
    row->addWidget(chbxLineBreak);
    static_cast<QHBoxLayout *>(page->layout())->addWidget(group);
}

// The lookup name always comes from the caption, while objectName only changes the name the
// QAction itself carries. Captions must therefore differ across all menus, or the later item takes
// the earlier one's place in actions_.
QAction *TCommandStrip::addMenuItem(QMenu *menu, const QString &caption, const QString &objectName)
{
    QAction *item = menu->addAction(caption);
    const QString command = menuCommand(caption);
    item->setObjectName(objectName.isEmpty() ? command : objectName);
    actions_.insert(command, item);
    connect(item, &QAction::triggered, this, [this, command] { trigger(command); });
    return item;
}

void TCommandStrip::buildMenus()
{
    const auto menu = [this](const QString &title) {
        auto *m = new QMenu(title, this);
        m->setStyle(&menuStyle());
        mainMenus_ << m;
        return m;
    };
    QMenu *templates = menu(QStringLiteral("&Template"));
    for (const char *item : {"&Import...", "Export...", "Create External Template Repository", "Template Log...",
                             "Recycle Bin..."})
        addMenuItem(templates, item);
    templates->addSeparator();
    addMenuItem(templates, QStringLiteral("E&xit"));

    QMenu *configuration = menu(QStringLiteral("&Configuration"));
    for (const char *item : {"Business Groups...", "Translation Tables...", "Regular Expressions...",
                             "Validation Rules...", "User Sequence...", "Data Folders...", "System Messages...",
                             "Bulk Loader Registration..."})
        addMenuItem(configuration, item);

    QMenu *jobs = menu(QStringLiteral("&Jobs"));
    for (const char *item : {"Queue...", "History...", "Schedule...", "Schedule History...", "Processing Log..."})
        addMenuItem(jobs, item);

    QMenu *system = menu(QStringLiteral("&System"));
    for (const char *item : {"System Security...", "Change Password...", "Security Database Registration...",
                             "Software Update Folder...", "Verantix Repositories...", "Processing Servers...",
                             "ISO Countries ...", "Streets ...", "Localities ..."})
        addMenuItem(system, item);
    system->addSeparator();
    QAction *highlight = addMenuItem(system, QStringLiteral("Highlight Editor keywords"), kHighlightKeywordsObjectName);
    highlight->setCheckable(true);
    highlight->setChecked(true);  // ticked at first start
    // A checkable action flips its mark before it emits triggered, so this handler already reads
    // the new state and copies it to the check box.
    bind(kHighlightKeywords, [this] {
        const QSignalBlocker block(chbxLineBreak);
        chbxLineBreak->setChecked(action(kHighlightKeywords)->isChecked());
        SyncKeywordHighlighting();
    });
    QMenu *zoom = system->addMenu(QStringLiteral("Font Size"));
    zoom->setStyle(&menuStyle());
    for (const QString &item : ZoomItems()) {
        QAction *zoomItem = addMenuItem(zoom, item, ZoomObjectName(item));
        zoomItem->setCheckable(true);
        // Clicking the zoom item that is already ticked unticks it first; ChooseZoom() then ticks
        // it again, so one item stays marked although the items form no action group.
        bind(menuCommand(item), [this, item] { ChooseZoom(item); });
    }

    QMenu *help = menu(QStringLiteral("&Help"));
    addMenuItem(help, QStringLiteral("&Contents"))->setShortcut(Qt::Key_F1);
    // The action is also added to the strip itself, so that F1 has a visible widget to work
    // through while the menu bar holding the Help menu is hidden.
    addAction(action(menuCommand(QStringLiteral("&Contents"))));
    for (const char *item : {"&How to Use Help", "&Search for Help On ...", "&About ..."})
        addMenuItem(help, item);

    pmDBRegistration = new QMenu(this);
    pmDBRegistration->setStyle(&menuStyle());
    addMenuItem(pmDBRegistration, QStringLiteral("Pathmere Database Registration..."));
    addMenuItem(pmDBRegistration, QStringLiteral("Corvane Database Registration..."));
    // The button is looked up when the command runs, and its lower left corner, the point (0,
    // height), is turned into screen coordinates for the pop-up menu.
    bind(QStringLiteral("button:DB Registration"), [this] {
        QToolButton *b = button(QStringLiteral("button:DB Registration"));
        pmDBRegistration->popup(b->mapToGlobal(QPoint(0, b->height())));
    });

    // These actions belong to the strip but sit in none of its menus. Being in actions_ under
    // "tree:" names, they are found by action(), commandNames() and rebinder() like the menu
    // items.
    for (const TBulkChange &change : BulkChanges()) {
        auto *item = new QAction(change.menuItem, this);
        const QString command = QStringLiteral("tree:") + change.menuItem;
        item->setObjectName(command);
        actions_.insert(command, item);
        connect(item, &QAction::triggered, this, [this, command] { trigger(command); });
        bulkChanges_ << item;
    }
}

QToolButton *TCommandStrip::button(const QString &command) const { return buttons_.value(command); }

QAction *TCommandStrip::action(const QString &command) const { return actions_.value(command); }

QStringList TCommandStrip::commandNames() const
{
    // QHash gives its keys in no fixed order, so the list is sorted to be the same on every call.
    QStringList names = buttons_.keys() + actions_.keys();
    names.sort();
    return names;
}

void TCommandStrip::bind(const QString &command, std::function<void()> handler)
{
    // The name is not checked here; a handler for a name without a button or item is stored and
    // runs only through a direct trigger() call. rebinder() does make that check.
    handlers_.insert(command, std::move(handler));
}

void TCommandStrip::trigger(const QString &command)
{
    const auto it = handlers_.constFind(command);
    // An empty std::function may have been bound, and calling one would throw, so it is treated
    // like a missing handler.
    if (it != handlers_.cend() && *it)
        (*it)();
}

TUserRights::TCommandRebinder TCommandStrip::rebinder()
{
    // The returned function holds a plain pointer to the strip and must not be called after the
    // strip is gone.
    return [this](const QString &command, std::function<void()> handler) {
        // Names of commands that live elsewhere (the folder tree's, the schedule image) are not ours.
        if (buttons_.contains(command) || actions_.contains(command))
            bind(command, std::move(handler));
    };
}

void TCommandStrip::RestoreEditorSettings()
{
    {
        const QSignalBlocker block(chbxLineBreak);
        chbxLineBreak->setChecked(action(kHighlightKeywords)->isChecked());
    }
    // The marks are collected in the order of ZoomItems() before ChooseZoom() runs, since that
    // call clears every mark but the chosen one.
    QList<bool> ticked;
    for (const QString &item : ZoomItems())
        ticked << action(menuCommand(item))->isChecked();
    ChooseZoom(ZoomAtFirstShowing(ticked));
    SyncKeywordHighlighting();
}

void TCommandStrip::ChooseZoom(const QString &caption)
{
    // The state is set first because everything below compares with sZoom. For "125%" it becomes
    // "125"; the menu item "125%" matches once its percent sign is removed, and the radio item
    // "125" matches directly.
    ApplyZoom(state_, caption);
    for (const QString &item : ZoomItems())
        action(menuCommand(item))->setChecked(QString(item).remove('%') == state_.sZoom);
    for (QRadioButton *item : fontSizeItems) {
        const QSignalBlocker block(item);
        if (item->text() == state_.sZoom)
            item->setChecked(true);
    }
    // A zoom that the radio group does not offer (175% and above) leaves no radio item selected.
    if (!FontSizeRadioItems().contains(state_.sZoom))
        for (QRadioButton *item : fontSizeItems) {
            // An auto-exclusive button refuses to be unchecked while it is the selected one of its
            // group, so exclusiveness is lifted for the moment of clearing.
            item->setAutoExclusive(false);
            item->setChecked(false);
            item->setAutoExclusive(true);
        }
}

// The menu item's mark is the one source for the flag; the check box is never read here, so its
// handler has to pass its state to the mark first.
void TCommandStrip::SyncKeywordHighlighting() { state_.bKeywordhighlighting = action(kHighlightKeywords)->isChecked(); }

void TCommandStrip::markHoveredTab(int index)
{
    // Each tab's data is 1 when it is to be highlighted and 0 otherwise. With tab 0 active,
    // hovering over tab 1 gives 0 and 1, hovering over tab 0 gives 0 and 0, and an index of -1
    // matches no tab and clears them all.
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabData(i, i == index && i != tabs->currentIndex() ? 1 : 0);
    tabs->update();
}

bool TCommandStrip::eventFilter(QObject *watched, QEvent *event)
{
    // The tab under the mouse, when not the active one, is drawn highlighted until the mouse leaves.
    if (watched == tabs) {
        if (event->type() == QEvent::MouseMove)
            markHoveredTab(tabs->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
        else if (event->type() == QEvent::Leave)
            markHoveredTab(-1);
    }
    // The tab bar still gets the event, as the base implementation does not filter it out.
    return QWidget::eventFilter(watched, event);
}

} // namespace vx::client
