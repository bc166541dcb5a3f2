/*
 * Builds the client's main window and ties its panes, menus, timers and open editors together. The
 * constructor makes empty regions and fills a context of callbacks through which panes and forms
 * reach back; SetDataModule then brings the connection, and the first show event runs FormShow,
 * which creates the panes, applies the rights and starts the start-up worker. A folder choice goes
 * through ShowFolderTemplates to folderLoader, with one reconnect and one retry on failure.
 * Closing and restarting both pass through closeEditors, where one refusing editor stops the
 * whole. Editors, panes, rights and colours share one TMainState by reference, so it must outlive
 * the window.
 */
#include "fcMain.h"

#include "CommandStrip.h"
#include "FolderTreePane.h"
#include "MainTemplateHost.h"
#include "SchedulePane.h"
#include "MainCommands.h"
#include "TemplateListPane.h"
#include "WindowRegistry.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/ClientLook.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucPersonalFolders.h"
#include "client/foundation/ucRegisteredRepositories.h"
#include "client/foundation/ucSaveComp.h"
#include "client/foundation/ucSchemaUpgrade.h"
#include "client/foundation/widgets/WidgetComponentAccess.h"
#include "client/shell/ucClientStartup.h"
#include "client/shell/ucGetSQLServersThread.h"
#include "client/shell/ucHelpGuides.h"
#include "client/shell/ucRepositoryReconnect.h"
#include "client/shell/ucTemplateEditors.h"
#include "client/shell/ucTemplateList.h"
#include "client/shell/ucUserRights.h"
#include "common/ucDBRoutines.h"
#include "common/ucSysConfig.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "common/ucAppConstants.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

// Set as the last step of the constructor and reset by the destructor, so it is null while no main
// window is fully built.
Tfc_main *fc_main = nullptr;

namespace {

const QString kTitle = QStringLiteral("Verantix");
// Where the Window menu stands on the menu bar: the editors find their menu there.
constexpr int kWindowMenuPosition = 4;
// Shared by the bottom bar, the new-instance picture and the resting help buttons; the picture
// blends into the bar because both use this one value.
const QColor kBarGrey(0x64, 0x64, 0x64);

// The grid colours the shared dialogs take come from the main window's state.
class TMainWindowLook : public TClientLook {
public:
    // Keeps a reference and reads the colours at each call, so a colour changed in the state shows
    // without registering the look again. The state must live as long as this object.
    explicit TMainWindowLook(const TMainState &state) : state_(state) {}
    QColor FirstSchemGridTopColor() const override { return state_.FirstSchemGridTopColor; }
    QColor FirstSchemGridFontColor() const override { return state_.FirstSchemGridFontColor; }

private:
    const TMainState &state_;
};

// The new-instance picture: two overlapping windows.
QPixmap newInstancePicture()
{
    QPixmap picture(20, 18);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(Qt::white);
    p.setBrush(kBarGrey);
    // A one-pixel outline reaches one pixel beyond the given size: the second window runs from 6
    // to 18 across and 6 to 16 down, which still fits the 20 by 18 picture. It is drawn later and
    // filled, so it hides the corner of the first.
    p.drawRect(1, 1, 12, 10);
    p.drawRect(6, 6, 12, 10);
    p.fillRect(7, 7, 11, 3, Qt::white);
    return picture;
}

// A help button's picture: a question mark in a disc, grey or (under the mouse) white.
QPixmap helpPicture(const QColor &disc, const QColor &mark)
{
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    // The disc leaves a pixel free on every side of the 22 by 22 picture, so that its smoothed
    // edge is not cut off.
    p.drawEllipse(1, 1, 20, 20);
    p.setPen(mark);
    QFont font = p.font();
    font.setBold(true);
    // A size in pixels, not points, keeps the mark inside the disc whatever the screen's
    // resolution setting.
    font.setPixelSize(15);
    p.setFont(font);
    p.drawText(QRect(1, 1, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
    return picture;
}

QLabel *barLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

// The picture set here is the resting one; eventFilter swaps it when the mouse enters or leaves.
// The button takes no focus, so a click on it leaves the keyboard with the pane in use.
QToolButton *helpButton(const QString &name, const QString &hint, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setIcon(helpPicture(kBarGrey, Qt::white));
    button->setIconSize(QSize(22, 22));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The order of steps matters: the state's flags come first, then the editor bookkeeping, then the
// regions and menus that its ListChanged callback fills. No pane exists yet and no database is
// touched; that waits for SetDataModule and the first showing.
Tfc_main::Tfc_main(TMainState &state, TWindowRegistry &registry, QWidget *parent)
    : QMainWindow(parent), state_(state), registry_(registry)
{
    setObjectName(QStringLiteral("fc_main"));
    setWindowTitle(kTitle);
    setMinimumSize(1200, 700);
    // Closing only hides the window. Restart still uses its members after close() has returned, so
    // the object must not delete itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    // Creation, steps 1 to 5: the flags and lists (TMainState starts them cleared, with the grid
    // colours set), the editor bookkeeping, the regions, the hidden menu and the timers.
    state_.Open_type = mytView;
    state_.bBulkExport = state_.bPathmere = state_.bMDMReg = false;
    state_.iTag = 0;
    state_.bClose = false;
    state_.iNextMainCode = state_.iNextVersion = 0;
    state_.iActive_MainCode = state_.i_Active_VerNum = 0;
    state_.bKeywordhighlighting = true;

    // The factory runs when an editor is opened, not here, so it sees context_ as filled further
    // down and later by CreateStandardPanes. A null result means that no editor was made.
    editors_ = std::make_unique<TTemplateEditors>(state_, [this]() -> QObject * {
        // Without the template window in this program the person is told so; nothing opens.
        if (!registry_.isRegistered(QStringLiteral("Tfc_Config"))) {
            ShowWindowNotAvailable(QStringLiteral("Tfc_Config"));
            return nullptr;
        }
        return registry_.create(QStringLiteral("Tfc_Config"), context_, {}, nullptr);
    });
    editors_->ListChanged = [this] { refreshEditorLists(); };
    link_ = std::make_unique<TMainStateLink>(state_);
    // closeSplash is looked up at the moment of the call, so it may be set after construction;
    // while it is empty nothing happens.
    link_->onHideSplash = [this] {
        if (closeSplash)
            closeSplash();
    };

    // Starting and ending the program go through these two function members, which NewInstance,
    // Restart and ShowFolderTemplates test before calling. An empty one turns its step off.
    startProgram = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    exitProgram = [] { HandleConnectionLost(); };

    buildRegions();
    buildMenu();
    buildTimers();

    SaveComps1 = new TSaveComps(this, &TWidgetComponentAccess::Instance());
    SaveComps1->setObjectName(QStringLiteral("SaveComps1"));
    // Both stores work by component name, and several listed names belong to panes that do not
    // exist yet. Their files are therefore named in SetLayoutFiles and read only at the end of
    // FormShow. Renaming a listed component means changing its name here as well.
    SaveComps1->SetSavedProperties(
        {"Left", "Top", "Width", "Height", "Visible", "Checked", "Tag", "text"});
    SaveComps1->SetComponentsList({"sgSchedule", "pnlTime", "vCalSplitter", "pnlCalendars", "SchCalendar",
                                   "pnlListView", "mnuHighlightkeywords", "N75", "N100", "N125", "N150", "N200",
                                   "N250", "N300", "chbxSortByName", "chkTemplateDEsc", "dbgrdSource",
                                   "chkShowEngVars"});
    SaveComps2 = new TSaveComps(this, &TWidgetComponentAccess::Instance());
    SaveComps2->setObjectName(QStringLiteral("SaveComps2"));
    SaveComps2->SetActive(false);
    SaveComps2->SetSavedProperties({"BottomColor", "TopColor"});
    SaveComps2->SetComponentsList({"xpBtnTemplates", "xpBtnJobs", "xpBtnSystem", "xpBtnLogs", "xpbtnBusFolder"});

    context_.state = &state_;
    context_.editors = editors_.get();
    context_.mainWindow = this;
    // The host receives functions rather than pointers because both panes are still null here;
    // each call gets the pane as it stands then.
    templateHost_ = std::make_unique<TMainTemplateHost>([this] { return listPane_; }, [this] { return folderPane_; });
    context_.templateHost = templateHost_.get();
    context_.setFormPosition = [this](QWidget *form, int proportion) { SetFormPosition(form, proportion); };
    context_.setFormPositionNoWidthChange = [this](QWidget *form) { SetFormPositionNoWidthChange(form); };
    context_.setView = [this](bool templateView) { SetView(templateView); };
    context_.reconnectToDatabase = [this](const QString &message) { return ReconnectToDatabase(message); };
    context_.setNotice = [this](const QString &text) { SetNotice(text); };
    context_.restoreSystemDefaults = [this] { RestoreSystemDefaults(); };

    look_ = std::make_unique<TMainWindowLook>(state_);
    // The look is handed over as a plain pointer while look_ keeps the ownership, which is why the
    // destructor withdraws it before the members go.
    SetClientLook(look_.get());
    fc_main = this;
}

Tfc_main::~Tfc_main()
{
    // Destruction: an editor still listed is closed as if the main window closed it; the first
    // that fails ends the round.
    state_.bMustClose = true;
    // A copy is walked, last entry first, because Remove changes the list during the loop.
    const QList<QObject *> left = state_.lstList;
    for (auto it = left.crbegin(); it != left.crend(); ++it) {
        try {
            auto *window = qobject_cast<QWidget *>(*it);
            // An entry that is not a widget, or a window that refuses to close, ends the round
            // just as an exception does; the entries before it in the list stay listed.
            if (!window || !window->close())
                break;
            editors_->Remove(*it);
        } catch (...) {
            break;
        }
    }
    // The bookkeeping outlives this body by a moment, as a member. Without its callback it can no
    // longer reach refreshEditorLists on a window that is being taken down.
    editors_->ListChanged = nullptr;
    // The start-up worker writes into the state through this window's queue: it ends first.
    if (worker_)
        worker_->wait();
    // Only the window that is still the registered one clears the globals, so destroying an older
    // window leaves a newer one's look and pointer in place.
    if (fc_main == this) {
        SetClientLook(nullptr);
        fc_main = nullptr;
    }
}

// ---- regions --------------------------------------------------------------------------------

void Tfc_main::buildRegions()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top: the command strip's place, the open-templates drop-down and the two help buttons.
    auto *top = new QWidget(central);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 4, 0);
    topRow->setSpacing(4);
    pnlCommandStrip = new QWidget(top);
    pnlCommandStrip->setObjectName(QStringLiteral("pnlCommandStrip"));
    pnlCommandStrip->setMinimumHeight(32);
    // Each region that takes a pane gets its layout here, since install adds to
    // container->layout() without testing it.
    new QVBoxLayout(pnlCommandStrip);
    pnlCommandStrip->layout()->setContentsMargins(0, 0, 0, 0);
    topRow->addWidget(pnlCommandStrip, 1);
    auto *helpColumn = new QVBoxLayout;
    helpColumn->setSpacing(2);
    auto *helpRow = new QHBoxLayout;
    helpRow->addStretch(1);
    btnSecurityGuide = helpButton(QStringLiteral("btnSecurityGuide"), kSecurityGuide, top);
    btnUserGuide = helpButton(QStringLiteral("btnUserGuide"), kUserGuide, top);
    helpRow->addWidget(btnSecurityGuide);
    helpRow->addWidget(btnUserGuide);
    helpColumn->addLayout(helpRow);
    cmbTemplates = new QComboBox(top);
    cmbTemplates->setObjectName(QStringLiteral("cmbTemplates"));
    cmbTemplates->setMinimumWidth(220);
    cmbTemplates->setToolTip(QStringLiteral("Open templates"));
    helpColumn->addWidget(cmbTemplates);
    helpColumn->addStretch(1);
    topRow->addLayout(helpColumn);
    column->addWidget(top);
    for (QToolButton *button : {btnSecurityGuide, btnUserGuide})
        button->installEventFilter(this);
    connect(btnSecurityGuide, &QToolButton::clicked, this, &Tfc_main::OpenSecurityGuide);
    connect(btnUserGuide, &QToolButton::clicked, this, &Tfc_main::OpenUserGuide);
    // The signal fires only for a choice made by the user, so refilling the box does not open
    // anything. The index counts positions in TemplatesDropDown, the same list and order that
    // refreshEditorLists fills the box from; an index outside it is ignored.
    connect(cmbTemplates, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const QList<TEditorEntry> &entries = editors_->TemplatesDropDown();
        if (index >= 0 && index < entries.size())
            editors_->ShowEntry(entries[index]);
    });

    // Middle: the folder pane beside the centre, where the template view and the schedule view
    // take turns.
    splitter_ = new QSplitter(Qt::Horizontal, central);
    splitter_->setObjectName(QStringLiteral("splFolders"));
    splitter_->setChildrenCollapsible(false);
    pnlFolders = new QWidget(splitter_);
    pnlFolders->setObjectName(QStringLiteral("pnlFolders"));
    pnlFolders->setMinimumWidth(180);
    new QVBoxLayout(pnlFolders);
    pnlFolders->layout()->setContentsMargins(0, 0, 0, 0);
    centre_ = new QStackedWidget(splitter_);
    centre_->setObjectName(QStringLiteral("pnlCentre"));
    pnlTemplates = new QWidget(centre_);
    pnlTemplates->setObjectName(QStringLiteral("pnlTemplates"));
    new QVBoxLayout(pnlTemplates);
    pnlTemplates->layout()->setContentsMargins(0, 0, 0, 0);
    pnlSchedule = new QWidget(centre_);
    pnlSchedule->setObjectName(QStringLiteral("pnlSchedule"));
    new QVBoxLayout(pnlSchedule);
    pnlSchedule->layout()->setContentsMargins(0, 0, 0, 0);
    centre_->addWidget(pnlTemplates);
    centre_->addWidget(pnlSchedule);
    splitter_->addWidget(pnlFolders);
    splitter_->addWidget(centre_);
    // Width gained or lost when the window is resized goes to the centre; the folder pane keeps
    // the width its user gave it.
    splitter_->setStretchFactor(1, 1);
    // The two widths add up to 1200, the window's minimum width.
    splitter_->setSizes({260, 940});
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { fitComputerName(); });
    column->addWidget(splitter_, 1);

    // Bottom bar: new instance, the repository, the notice, the computer and the user.
    pnlBottom = new QFrame(central);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setAutoFillBackground(true);
    QPalette grey = pnlBottom->palette();
    grey.setColor(QPalette::Window, kBarGrey);
    pnlBottom->setPalette(grey);
    pnlBottom->setFixedHeight(26);
    auto *bar = new QHBoxLayout(pnlBottom);
    bar->setContentsMargins(6, 0, 6, 0);
    bar->setSpacing(6);
    imgNewInstance = new QLabel(pnlBottom);
    imgNewInstance->setObjectName(QStringLiteral("imgNewInstance"));
    imgNewInstance->setPixmap(newInstancePicture());
    imgNewInstance->setToolTip(QStringLiteral("New instance"));
    imgNewInstance->setCursor(Qt::PointingHandCursor);
    lblConnectedTo = barLabel(QStringLiteral("lblConnectedTo"), QStringLiteral("Connected to: "), pnlBottom);
    lblRepository = barLabel(QStringLiteral("lblRepository"), QString(), pnlBottom);
    QFont bold = lblRepository->font();
    bold.setBold(true);
    lblRepository->setFont(bold);
    for (QLabel *restart : {lblConnectedTo, lblRepository}) {
        restart->setCursor(Qt::PointingHandCursor);
        restart->setToolTip(QStringLiteral("Restart and choose another repository"));
    }
    lblNotice = barLabel(QStringLiteral("lblNotice"), QString(), pnlBottom);
    lblNotice->setStyleSheet(QStringLiteral("color: #FFE066;"));
    lblNotice->setVisible(false);
    // The text's own width is ignored, so a long notice can neither widen the window nor push the
    // other labels away. It also keeps fitNotice from looping: setting a shortened text does not
    // change the label's width and so causes no further resize.
    lblNotice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblNotice->installEventFilter(this);
    lblComputerName = barLabel(QStringLiteral("lblComputerName"), QString(), pnlBottom);
    lblUserID = barLabel(QStringLiteral("lblUserID"), QString(), pnlBottom);
    bar->addWidget(imgNewInstance);
    bar->addWidget(lblConnectedTo);
    bar->addWidget(lblRepository);
    bar->addSpacing(12);
    bar->addWidget(lblNotice, 1);
    // Takes the room while the notice is hidden, so that the labels stay together.
    bar->addStretch(0);
    bar->addWidget(lblComputerName);
    bar->addSpacing(12);
    bar->addWidget(lblUserID);
    column->addWidget(pnlBottom);
    // These widgets have no click signal of their own; eventFilter turns their mouse events into
    // commands or swallows them.
    for (QObject *o : std::initializer_list<QObject *>{imgNewInstance, lblConnectedTo, lblRepository, pnlBottom, top})
        o->installEventFilter(this);

    setCentralWidget(central);
}

void Tfc_main::buildMenu()
{
    // The main menu carries the commands (rights, check marks) but shows none of its items; the
    // Window menu lists the open template editors.
    mnuWindow = new QMenu(QStringLiteral("&Window"), this);
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    menuBar()->addMenu(mnuWindow);
    menuBar()->setVisible(false);
}

void Tfc_main::buildTimers()
{
    // Makes a stopped timer owned by the window. Of the timers here only the screen refresh is
    // started at once; the schedule timer runs while the schedule view is shown.
    const auto timer = [this](const char *name, int interval, bool singleShot) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        t->setSingleShot(singleShot);
        return t;
    };
    tmSchJobs = timer("tmSchJobs", 60000, false);
    TimerBusFolders = timer("TimerBusFolders", 100, true);
    SubmitNextTimer = timer("SubmitNextTimer", 200, false);
    TimerRighClick = timer("TimerRighClick", 50, true);
    // Qt's event loop handles pending events between its ticks; the timer stays for the panes
    // that refresh on it.
    tmrRefreshScreen = timer("tmrRefreshScreen", 10000, false);
    tmrRefreshScreen->start();
}

// Puts a pane into its region and gives the region ownership of it. Reparenting hides a widget in
// Qt, hence the show() at the end. A null pane leaves the region as it is.
void Tfc_main::install(QWidget *container, QWidget *pane)
{
    if (!pane)
        return;
    pane->setParent(container);
    container->layout()->addWidget(pane);
    pane->show();
}

void Tfc_main::InstallCommandStrip(QWidget *strip)
{
    install(pnlCommandStrip, strip);
}

void Tfc_main::InstallFolderPane(QWidget *pane)
{
    install(pnlFolders, pane);
}

void Tfc_main::InstallTemplateListPane(QWidget *pane)
{
    install(pnlTemplates, pane);
}

void Tfc_main::InstallSchedulePane(QWidget *pane)
{
    install(pnlSchedule, pane);
}

void Tfc_main::AddMainMenu(QMenu *menu)
{
    // A menu without a parent becomes the window's own. Its flags are passed along because plain
    // reparenting would drop the popup flag and embed the menu in the window as an ordinary child.
    if (!menu->parent())
        menu->setParent(this, menu->windowFlags());
    // The Window menu keeps its position: menus go before it until it stands there, then after.
    const int windowAt = int(menuBar()->actions().indexOf(mnuWindow->menuAction()));
    // With the Window menu alone on the bar it stands at 0, so the first four menus go before it
    // and move it to 1, 2, 3 and 4. From the fifth on, menus are appended and it stays at 4, the
    // value FormShow stores in iWindowMnuPos.
    if (windowAt < kWindowMenuPosition)
        menuBar()->insertMenu(mnuWindow->menuAction(), menu);
    else
        menuBar()->addMenu(menu);
    // The menu bar is hidden, so the items are also attached to the window itself; that keeps
    // their shortcuts working.
    addActions(menu->actions());
}

void Tfc_main::CreateStandardPanes()
{
    // Without a data module or a security object no pane is made; listPane_ stays null and
    // FormShow falls back on templateList_. Each block below tests its own pane, so a second call
    // adds nothing twice. The order counts: the strip's hooks, the folder pane and the schedule
    // pane use the list pane, and the folder pane takes its bulk actions from the strip.
    if (!dm_ || !state_.OSecurity)
        return;
    if (!rights_)
        rights_ = std::make_unique<TUserRights>(state_, *state_.OSecurity);
    context_.rights = rights_.get();
    if (!listPane_) {
        listPane_ = new TTemplateListPane(context_, registry_);
        InstallTemplateListPane(listPane_);
        link_->onItemsLabel = [this](const QString &text) { listPane_->SetItemsLabel(text); };
        link_->onTemplatesEnter = [this] { listPane_->dbgTemplatesEnter(); };
        // A hidden folder pane counts as width 0, as in the schedule view.
        listPane_->SetFolderSplitterWidth([this] { return pnlFolders->isVisible() ? pnlFolders->width() : 0; });
        // Replaces the loader that SetDataModule set. SetDataModule must therefore come first:
        // called afterwards, it would send folder choices back to templateList_ while the list
        // pane stays on screen.
        folderLoader = [this](std::optional<double> folder) {
            checkRepositoryConnection(folder);
            if (folder)
                listPane_->ShowFolder(*folder);
            else
                listPane_->ShowAll();
        };
    }
    if (!commandStrip_) {
        commandStrip_ = new TCommandStrip(state_);
        InstallCommandStrip(commandStrip_);
        for (QMenu *menu : commandStrip_->mainMenus())
            AddMainMenu(menu);
        commands_ = new TMainCommands(*commandStrip_, context_, registry_, this);
        commands_->hooks.scheduleViewShown = [this] { return !templateView_; };
        // The timer pointer is read at each call, so these hooks follow it when the schedule
        // pane's timer takes its place further down.
        commands_->hooks.setScheduleRefresh = [this](bool on) {
            if (on)
                tmSchJobs->start();
            else
                tmSchJobs->stop();
        };
        // Collects the key pair of every listed row by walking the live data set, then returns to
        // the first row. The row that was current before the call is not restored.
        commands_->hooks.listedTemplates = [this] {
            QList<TListedTemplate> rows;
            TQueryDataSet &ds = listPane_->List().CurrentDataSet();
            for (ds.First(); !ds.Eof(); ds.Next())
                rows.append({ds.Number(QStringLiteral("iMainCode")), ds.Number(QStringLiteral("iVerNum"))});
            ds.First();
            return rows;
        };
        commands_->hooks.refreshTemplateCommands = [this] { listPane_->RefreshButtonsStatus(); };
        commands_->BindAll();
        // Kept for applyRights and FormActivate, which pass it to SetSecurity. While no strip
        // exists it is empty, and neither of them applies any rights.
        rebindCommand = commandStrip_->rebinder();
        // The "Queue" button of the scheduled jobs toggles between the schedule view and the
        // template view; the Job menu's "Schedule..." does the same.
        const auto toggleSchedule = [this] { SetView(!templateView_); };
        commandStrip_->bind(QStringLiteral("button:Scheduled Jobs/Queue"), toggleSchedule);
        commandStrip_->bind(QStringLiteral("menu:Schedule..."), toggleSchedule);
        // Recycle Bin and Import of the strip and the menu follow the template list's state: no
        // restoring, deleting or importing while a template is edited.
        const auto followList = [this](const TTemplateCommandFlags &commands) {
            // Two flags drive four commands, so a strip button and its menu twin change together.
            // Each name is looked up both as a button and as a menu action, and a lookup that
            // finds nothing is skipped.
            const std::pair<const char *, bool> states[] = {{"button:Recycle Bin", commands.recycleBin},
                                                            {"menu:Recycle Bin...", commands.recycleBin},
                                                            {"button:Import", commands.import},
                                                            {"menu:&Import...", commands.import}};
            for (const auto &[command, enabled] : states) {
                if (QToolButton *button = commandStrip_->button(QString::fromLatin1(command)))
                    button->setEnabled(enabled);
                if (QAction *item = commandStrip_->action(QString::fromLatin1(command)))
                    item->setEnabled(enabled);
            }
        };
        connect(listPane_, &TTemplateListPane::CommandsChanged, this, followList);
    }
    if (!folderPane_) {
        folderPane_ = new TFolderTreePane(context_);
        InstallFolderPane(folderPane_);
        // An empty folder value stands for all templates; a folder's own signal passes its code.
        connect(folderPane_, &TFolderTreePane::ShowAllTemplates, this, [this] { ShowFolderTemplates(std::nullopt); });
        connect(folderPane_, &TFolderTreePane::ShowFolderTemplates, this,
                [this](double iTempGrpCode) { ShowFolderTemplates(iTempGrpCode); });
        folderPane_->setBulkChangeActions(commandStrip_->bulkChangeActions());
        connect(listPane_, &TTemplateListPane::DeleteShortcutRequested, this, [this] { DeleteSelectedShortcut(); });
        // FormShow emits this signal once, right after the panes are created, so the folder tree
        // is read from the database only when the window first appears.
        connect(this, &Tfc_main::firstShowing, folderPane_, &TFolderTreePane::PopulateFromDB);
    }
    if (!schedulePane_) {
        schedulePane_ = new TSchedulePane(context_, nullptr, &registry_);
        InstallSchedulePane(schedulePane_);
        // One schedule refresh timer: the schedule view's own.
        tmSchJobs = &schedulePane_->RefreshTimer();
        // The job list's sort shares its direction and field with the template list.
        schedulePane_->SetSortState(&listPane_->List().sPreOrder, &listPane_->List().sPreFldName);
        connect(this, &Tfc_main::viewChanged, schedulePane_, [this](bool templateView) {
            if (templateView)
                schedulePane_->HideView();
            else
                schedulePane_->ShowView();
        });
    }
}

void Tfc_main::DeleteSelectedShortcut()
{
    // A shortcut is a row of a folder's list: the row names its folder.
    TQueryDataSet &ds = listPane_->List().CurrentDataSet();
    // Needs a current row with a folder field; a list without that field has no shortcuts to
    // delete, and the request is dropped without a message.
    if (!folderPane_ || !ds.Active() || ds.IsEmpty() || ds.Eof() || !ds.HasField(QStringLiteral("iTempGrpCode")))
        return;
    try {
        // The folder code is read before the deletion, because it is needed afterwards to list the
        // same folder again. When DeleteShortcut returns false the list is left as it is.
        const double folder = ds.Number(QStringLiteral("iTempGrpCode"));
        if (folderPane_->Folders().DeleteShortcut(folder, ds.Number(QStringLiteral("iMainCode")),
                                                  ds.Number(QStringLiteral("iVerNum")), ds.Text(QStringLiteral("sName"))))
            ShowFolderTemplates(folder);
    } catch (const std::exception &e) {
        DisplayErrorBox(FailureText(e));
    }
}

void Tfc_main::SetDataModule(Tdm_main &dm)
{
    // Only the address is kept, so the data module must outlive the window. Call this before the
    // first showing: without it CreateStandardPanes makes no panes and the worker does not start.
    dm_ = &dm;
    context_.dm = &dm;
    templateList_ = std::make_unique<TTemplateList>(state_, dm, *editors_);
    folderLoader = [this](std::optional<double> folder) {
        checkRepositoryConnection(folder);
        templateList_->SelectFolder(folder);
        templateList_->Refresh();
    };
}

void Tfc_main::checkRepositoryConnection(std::optional<double> folder)
{
    // The list opens on a connection of its own; reading the folder on the repository connection
    // first is what shows that connection lost.
    SqlStatement probe(*dm_->dbMain);
    // The count is not read; only the round trip matters. With no folder chosen the query asks for
    // code 0. A failure leaves as an exception, which ShowFolderTemplates answers by reconnecting.
    probe.setSql("select count(*) as n from Sys_Temp_Grps where iTempGrpCode = :iTempGrpCode");
    probe.setValue(u"iTempGrpCode", folder.value_or(0));
    probe.exec();
    probe.close();
}

// Has to run before the window is first shown, since FormShow loads both stores and does so once.
void Tfc_main::SetLayoutFiles(const QString &mainCfg, const QString &colourCfg)
{
    SaveComps1->SetIniFileName(mainCfg);
    SaveComps2->SetIniFileName(colourCfg);
}

// The result ends in a slash because callers append file names directly: "C:/App" becomes
// "C:/App/", and a path that already ends in one is unchanged. Without a data module the program's
// own folder is used.
QString Tfc_main::programFolder() const
{
    const QString folder = dm_ ? dm_->sPath : QCoreApplication::applicationDirPath();
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// ---- first showing and activation -----------------------------------------------------------

void Tfc_main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events also come when a hidden window is shown again, but the set-up belongs to the
    // first one. The flag is set before FormShow because an error box in there runs an event loop,
    // and another show event could arrive meanwhile.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfc_main::FormShow()
{
    // 1: the splash goes; the pointer file's lines are read.
    if (closeSplash)
        closeSplash();
    // The guides, the reports folder and the start-up worker build their paths from this one, so
    // it is set before any of them is used.
    state_.sApplicationPath = programFolder();
    state_.sReportingPath = state_.sApplicationPath + QStringLiteral("Reports/");
    state_.lstInitailConfigFile.clear();
    state_.lstInitailConfigFile = ReadInitialConfigFileLines(state_.sApplicationPath + QStringLiteral("ZRInitailConfigFile.cfg"));
    setWindowTitle(kTitle);

    // Must come before firstShowing is emitted, so that the folder pane is connected, and before
    // applyRights, which needs the strip's rebinder.
    CreateStandardPanes();

    // 2 to 4: the panes load; the template list's statements are remembered.
    state_.bSubmitNext = false;
    pnlFolders->setVisible(true);
    emit firstShowing();
    bDataModLoaded = true;
    state_.bSubmit = false;
    // Until now changeEvent ignored activation; from here on each activation refreshes the panes
    // and the rights.
    bLoaded = true;
    state_.bMustClose = false;
    if (templateList_ && !listPane_)
        templateList_->RememberStatements();

    // 5, 6: the bottom bar.
    lblRepository->setText(u' ' + (dm_ ? dm_->sRepository : QString()) + QStringLiteral("   "));
    lblComputerName->setText(QStringLiteral(" Computer Name: ") + GetComputerNameUpper());
    lblUserID->setText(QStringLiteral(" User ID: ") + state_.sUserID);

    // 7: the rights.
    applyRights();

    // 9, 10: the menu positions; the start-up worker.
    state_.iWindowMnuPos = kWindowMenuPosition;
    state_.iTemplateMnuList = 1;
    startStartupWorker();

    // 11: without the registered-repositories file there is no list to show.
    if (commandStrip_ && dm_) {
        if (QToolButton *environments = commandStrip_->button(QStringLiteral("button:Environments")))
            environments->setEnabled(QFileInfo::exists(RepositoriesFileFor(dm_->sPath)));
    }

    // 12, 15: the bulk-loader table and the schema upgrades.
    ensureBulkTable();
    if (dm_ && dm_->dbMain) {
        try {
            // A failed upgrade is shown to the person, but the window goes on opening with the
            // steps below.
            TSchemaUpgrade(*dm_->dbMain, dm_->iDBType).Upgrade_System();
        } catch (const std::exception &e) {
            DisplayErrorBox(FailureText(e));
        }
    }

    // The layout store restores now that the panes are in place, and saves when the window
    // closes.
    try {
        // A layout that cannot be restored leaves the panes at their built-in sizes and does not
        // stop the window. If the first store fails, the second is not loaded either.
        SaveComps1->Loaded();
        SaveComps2->Loaded();
    } catch (...) {
    }
    // 13, 14: the editor settings and the template list as the restored check marks say.
    if (commandStrip_)
        commandStrip_->RestoreEditorSettings();
    if (listPane_)
        listPane_->FirstShow();
}

void Tfc_main::applyRights()
{
    if (!state_.OSecurity)
        return;
    if (!rights_)
        rights_ = std::make_unique<TUserRights>(state_, *state_.OSecurity);
    context_.rights = rights_.get();
    // Without a command strip there is nothing to bind rights to, yet rights_ still exists and the
    // context hands it to the forms.
    if (rebindCommand)
        rights_->SetSecurity(rebindCommand);
}

void Tfc_main::startStartupWorker()
{
    if (!dm_)
        return;
    state_.sSoftwareUpdatePath = dm_->sSoftwareUpdatePath;
    // The old results go before the thread starts, so whatever it delivers is added to an empty
    // list.
    state_.lsOLEDBSQLServers.clear();
    state_.bSQLServersLoaded = false;
    auto *worker = new TGetSQLServersThread(
        state_.sApplicationPath + QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
        state_.sSoftwareUpdatePath, this);
    // The deliveries are set up before start(), so no result can come too early to be received.
    DeliverStartupResults(*worker, state_, this, [this](const QString &notice) { SetNotice(notice); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker_ = worker;
    worker->start();
}

void Tfc_main::ensureBulkTable()
{
    if (!dm_ || !dm_->dbMain)
        return;
    bool available = false;
    try {
        SqlStatement query(*dm_->dbMain);
        // The table is created only when it is missing, because the second operand runs only if
        // the first is false. A failure of either step counts as not available and hides the
        // command instead of showing an error.
        available = TableExists(query, QStringLiteral("Imp_BulkDB"), dm_->iDBType)
                    || TSchemaUpgrade(*dm_->dbMain, dm_->iDBType).CreateBulkTable();
    } catch (const std::exception &) {
        available = false;
    }
    // The command is found by its caption among all actions below the window, so a change of the
    // menu text has to be repeated here.
    for (QAction *action : findChildren<QAction *>())
        if (action->text() == QStringLiteral("Bulk Loader Registration..."))
            action->setVisible(available);
}

// With the folder pane at 260 the label is fixed at 265 pixels, which lines it up with the pane.
// While the pane is hidden the label keeps its last width.
void Tfc_main::fitComputerName()
{
    // The computer name stays as wide as the folder panel and 5 pixels.
    if (pnlFolders->isVisible())
        lblComputerName->setFixedWidth(pnlFolders->width() + 5);
}

void Tfc_main::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Qt does not support exceptions leaving an event handler, and a label that could not be
    // fitted is no reason to fail the resize.
    try {
        fitComputerName();
        fitNotice();
    } catch (...) {
    }
}

void Tfc_main::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Qt sends this event both when the window becomes active and when it stops being so;
    // isActiveWindow lets only the first kind through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && bLoaded)
        FormActivate();
}

void Tfc_main::FormActivate()
{
    // The two parts are guarded separately, so a pane that fails to refresh does not keep the
    // rights from being applied.
    try {
        emit activated();
        if (listPane_)
            listPane_->dbgTemplatesEnter();
        if (commandStrip_)
            commandStrip_->SyncKeywordHighlighting();
    } catch (...) {
    }
    try {
        if (rights_ && rebindCommand)
            rights_->SetSecurity(rebindCommand);
    } catch (...) {
    }
}

// ---- views ----------------------------------------------------------------------------------

void Tfc_main::SetView(bool pi_btemplate)
{
    // Stored first, because scheduleViewShown and the toggle commands read it, also while the
    // receivers of viewChanged are running. That signal goes out last, when the right page is
    // already in front.
    templateView_ = pi_btemplate;
    if (pi_btemplate) {
        tmSchJobs->stop();
        centre_->setCurrentWidget(pnlTemplates);
        pnlFolders->setVisible(true);
    } else {
        pnlFolders->setVisible(false);
        centre_->setCurrentWidget(pnlSchedule);
        tmSchJobs->start();
    }
    emit viewChanged(pi_btemplate);
}

// ---- services -------------------------------------------------------------------------------

TMainFrame Tfc_main::Frame() const
{
    // The strip's parent is the whole top panel, so the height covers the help buttons and the
    // drop-down as well as the strip.
    return {geometry(), pnlCommandStrip->parentWidget()->height(), pnlBottom->height()};
}

// The unnamed flag has no effect. With a caller the form is placed relative to it; with only
// pi_bUseCallerForm set, the main window takes the caller's place through its full geometry. In
// the remaining case the form is fitted between the top panel and the bottom bar by way of
// Frame().
void Tfc_main::SetFormPosition(QWidget *pi_Form, int pi_Proportion, bool, QWidget *pi_OCaller,
                               bool pi_bUseCallerForm)
{
    if (!pi_Form)
        return;
    // Pending resizes and layouts are handled first, so that the sizes read below are the current
    // ones.
    QCoreApplication::processEvents();
    if (pi_OCaller || pi_bUseCallerForm)
        pi_Form->setGeometry(FormPositionOnCaller((pi_OCaller ? pi_OCaller : this)->geometry(), pi_Proportion));
    else
        pi_Form->setGeometry(FormPositionOnMain(Frame(), pi_Proportion));
    QCoreApplication::processEvents();
}

void Tfc_main::SetFormPositionNoWidthChange(QWidget *pi_Form)
{
    if (pi_Form)
        pi_Form->setGeometry(FormPositionNoWidthChange(Frame(), pi_Form->width()));
}

void Tfc_main::SetFormPositionWidthChange(QWidget *pi_Form, int pi_iWidth)
{
    if (pi_Form)
        pi_Form->setGeometry(FormPositionWidthChange(Frame(), pi_Form->width(), pi_iWidth));
}

void Tfc_main::RestoreSystemDefaults()
{
    // The qualified name reaches the free function; without it this method would call itself
    // without end.
    vx::client::RestoreSystemDefaults();
}

bool Tfc_main::ReconnectToDatabase(const QString &sExceptionMsg)
{
    if (!dm_)
        return false;
    TReconnectView view;
    view.setWaitCursor = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    view.hideSplash = closeSplash;
    TRepositoryReconnect reconnect(*dm_, view);
    // Called from a failure's handler, the exception itself says more than its text: its code
    // tells a lost connection whatever the driver's wording.
    if (const std::exception_ptr current = std::current_exception()) {
        // ShowFolderTemplates calls this from inside its catch block, so the exception is still
        // current and rethrowing it gives access to the object. The return stays inside the
        // handler so that the pointer remains valid during the call. An exception of another type
        // falls through to the attempt by text alone.
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            return reconnect.ReconnectToDatabase(sExceptionMsg, &e);
        } catch (...) {
        }
    }
    return reconnect.ReconnectToDatabase(sExceptionMsg);
}

void Tfc_main::ShowFolderTemplates(std::optional<double> folder)
{
    if (!folderLoader)
        return;
    try {
        folderLoader(folder);
        return;
    } catch (const std::exception &e) {
        // This runs inside the handler on purpose, so ReconnectToDatabase can still see the
        // exception. If the connection does not come back the program is ended, because the
        // repository can no longer be read.
        if (!ReconnectToDatabase(FailureText(e))) {
            if (exitProgram)
                exitProgram();
            return;
        }
    }
    // Reconnected: the listing runs once more; a second failure is shown and ends nothing.
    try {
        folderLoader(folder);
    } catch (const std::exception &e) {
        DisplayErrorBox(FailureText(e));
    }
}

void Tfc_main::SetNotice(const QString &text)
{
    // The label holds only the shortened text, so the full one is kept here for fitting again when
    // the width changes. An empty text hides the label.
    notice_ = text;
    lblNotice->setToolTip(text);
    lblNotice->setVisible(!text.isEmpty());
    fitNotice();
}

// A label that was only just shown may not have its width yet; at least 40 pixels are assumed, so
// a width of 0 is fitted as 40. The label's resize event, caught in eventFilter, then fits the
// text again.
void Tfc_main::fitNotice()
{
    // A notice longer than the bar ends in "..."; the whole text is its hint.
    lblNotice->setText(lblNotice->fontMetrics().elidedText(notice_, Qt::ElideRight, qMax(lblNotice->width(), 40)));
}

void Tfc_main::NewInstance()
{
    if (startProgram && !startProgram(QCoreApplication::applicationFilePath(), {}))
        DisplayErrorBox("Could not start \"" + QCoreApplication::applicationFilePath() + "\"");
}

void Tfc_main::Restart()
{
    // The editors are asked first: one its user keeps open stops the restart before a second
    // copy starts.
    if (!closeEditors())
        return;
    // closeEditors has set both closing flags, and they are taken back here because the window
    // stays open. The editors it closed are not reopened. When the start succeeds, close() runs
    // closeEvent, which passes through closeEditors again and meets only editors opened since.
    if (!startProgram || !startProgram(QCoreApplication::applicationFilePath(), {})) {
        state_.bMustClose = state_.bClose = false;
        DisplayErrorBox("Could not start \"" + QCoreApplication::applicationFilePath() + "\"");
        return;
    }
    // The new copy asks for the repository; this one closes as if the user closed it.
    if (close() && exitProgram)
        exitProgram();
}

void Tfc_main::OpenSecurityGuide()
{
    openGuide(kSecurityGuide);
}

void Tfc_main::OpenUserGuide()
{
    openGuide(kUserGuide);
}

void Tfc_main::openGuide(const QString &guide)
{
    // Override cursors form a stack in Qt, so each one set needs exactly one restore. That is why
    // the error path restores it too before passing the exception on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        OpenHelpGuide(state_.sApplicationPath, guide);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// ---- open editors ---------------------------------------------------------------------------

void Tfc_main::refreshEditorLists()
{
    // Clearing also deletes the actions the menu owns, and their connections go with them.
    mnuWindow->clear();
    for (const TEditorEntry &entry : editors_->WindowMenu()) {
        QAction *item = mnuWindow->addAction(entry.caption);
        item->setData(entry.tag);
        // The entry is copied into the handler, because the loop's reference is gone by the time
        // the item is chosen.
        connect(item, &QAction::triggered, this, [this, entry] { editors_->ShowEntry(entry); });
    }
    // Silences the box while it is emptied, filled and set to the current editor, so that none of
    // these steps looks like a change made by the user.
    const QSignalBlocker quiet(cmbTemplates);
    cmbTemplates->clear();
    for (const TEditorEntry &entry : editors_->TemplatesDropDown())
        cmbTemplates->addItem(entry.caption, entry.tag);
    cmbTemplates->setCurrentIndex(editors_->DropDownIndex());
}

bool Tfc_main::closeEditors()
{
    // Tells the editors that the main window is closing them. It stays set on success and is taken
    // back when one refuses.
    state_.bMustClose = true;
    const QList<QObject *> open = state_.lstList;
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        // An editor may be deleted while it closes or while the pending events run; the guarded
        // pointer then turns null, and the check below is skipped.
        QPointer<QObject> editor = *it;
        bool closed = false;
        try {
            if (auto *window = qobject_cast<QWidget *>(editor.data())) {
                window->raise();
                closed = window->close();
            }
            QCoreApplication::processEvents();
        } catch (...) {
            // an editor that fails while closing counts as closed only when it left the list
        }
        // Three outcomes: an editor that is gone or off the list is finished; one still listed
        // after agreeing to close is removed here; one still listed without having closed stops
        // the round. The last covers a refusal, an exception and an entry that is not a widget.
        // Editors closed earlier in the round stay closed.
        if (editor && state_.lstList.contains(editor.data())) {
            if (!closed) {
                // Its user kept it open (the save question was cancelled): the main window
                // stays open rather than wait for it.
                state_.bMustClose = false;
                return false;
            }
            editors_->Remove(editor.data());
        }
    }
    state_.bClose = true;
    return true;
}

void Tfc_main::closeEvent(QCloseEvent *event)
{
    // The shutdown below runs once. A further close event after it is accepted without asking
    // again.
    if (closing_) {
        event->accept();
        return;
    }
    if (!closeEditors()) {
        event->ignore();
        return;
    }
    closing_ = true;
    // The timers stop before the security object is released, so no refresh starts on a window
    // that is shutting down.
    tmSchJobs->stop();
    tmrRefreshScreen->stop();
    if (state_.OSecurity) {
        // A failure to close the security database is swallowed, since the window is going away in
        // any case and the object is released next.
        try {
            state_.OSecurity->closedb();
        } catch (...) {
        }
        state_.OSecurity.reset();
    }
    // The shared pointer is cleared before its object is destroyed, so that forms holding the
    // context find null. FormActivate tests rights_ and applies nothing from here on.
    context_.rights = nullptr;
    rights_.reset();
    event->accept();
}

// Catches the events of the labels, panels and help buttons that were registered in buildRegions.
// Returning true ends an event here; false lets the widget handle it as usual.
bool Tfc_main::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (watched == lblNotice && type == QEvent::Resize)
        fitNotice();
    if (watched == btnSecurityGuide || watched == btnUserGuide) {
        auto *button = static_cast<QToolButton *>(watched);
        if (type == QEvent::Enter)
            button->setIcon(helpPicture(QColor(0x82, 0x82, 0x82), Qt::white));
        else if (type == QEvent::Leave)
            button->setIcon(helpPicture(kBarGrey, Qt::white));
        // The help buttons need their own enter, leave and click handling as well, so their events
        // are only watched, not consumed.
        return false;
    }
    // The command runs on release, as with a button, and only for the left one. The event is
    // consumed because Restart may already have closed the window when it returns.
    if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == imgNewInstance) {
            NewInstance();
            return true;
        }
        if (watched == lblConnectedTo || watched == lblRepository) {
            Restart();
            return true;
        }
    }
    // Framing panels neither take the focus nor start drags.
    if ((watched == pnlBottom || watched->objectName() == u"pnlTop")
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vx::client
