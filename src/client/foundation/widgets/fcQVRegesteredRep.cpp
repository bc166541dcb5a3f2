/*
 * Lists the registered repositories in a frameless dialog, where the user either picks one or
 * maintains the list. InitRegRepositories opens the file through registrations_, and AfterOpen
 * ties its rows to the grid, again after an edit or a deletion. login_ selects the layout, and
 * with it whether PlaceConnect lays the Connect panel over the current row. Connect stores the
 * choice in chosen_ and sQVRepADOString, which chooseForLogin reads once the dialog has ended.
 * Closing the dialog also closes the file, so InitRegRepositories must run again before the next
 * showing.
 */
#include "fcQVRegesteredRep.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "fcQVRepositoriesDetails.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {
// Serves both as the panel's fixed width and in the sum that places it, so the two stay in step.
constexpr int kConnectWidth = 96;
const QColor kFixedGrey(100, 100, 100);

// Changes two roles in a copy of the widget's palette and leaves the rest. The background shows on
// a widget that fills its own background.
void setPanelColours(QWidget *w, const QColor &background, const QColor &text)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, text);
    w->setPalette(pal);
}
} // namespace

Tfc_QVRegesteredRep::Tfc_QVRegesteredRep(QWidget *parent, TMessageText messages)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), messages_(std::move(messages))
{
    setObjectName(QStringLiteral("fc_QVRegesteredRep"));
    setWindowTitle(QStringLiteral("  Verantix Repositories"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(460, 300);
    setAutoFillBackground(true);
    setPalette(QPalette(QColor(0xF0, 0xF0, 0xF0)));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    pnlTop = new QFrame(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(30);
    pnlTop->setAutoFillBackground(true);
    setPanelColours(pnlTop, kFixedGrey, Qt::white);
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 4, 0);
    auto *title = new QLabel(QStringLiteral("   Verantix Environments"), pnlTop);
    title->setFont(QFont(QStringLiteral("Segoe UI"), 10, QFont::Bold));
    top->addWidget(title, 1);
    btnTopClose = new QToolButton(pnlTop);
    btnTopClose->setObjectName(QStringLiteral("btnTopClose"));
    btnTopClose->setText(QStringLiteral("X"));
    btnTopClose->setToolTip(QStringLiteral(" Close "));
    btnTopClose->setAutoRaise(true);
    btnTopClose->setStyleSheet(QStringLiteral("QToolButton { color: white; font-weight: bold; }"));
    top->addWidget(btnTopClose);
    connect(btnTopClose, &QToolButton::clicked, this, &QDialog::reject);
    // The title label covers most of the bar, so both are watched for the drag that replaces the
    // missing window frame.
    pnlTop->installEventFilter(this);
    title->installEventFilter(this);
    column->addWidget(pnlTop);

    auto *body = new QHBoxLayout();
    body->setContentsMargins(6, 6, 6, 6);
    body->setSpacing(6);
    dbgRepList = new TMyDBGrid(this);
    dbgRepList->setObjectName(QStringLiteral("dbgRepList"));
    dbgRepList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgRepList->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgRepList->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgRepList->horizontalHeader()->setStretchLastSection(true);
    dbgRepList->SetFixedColor(kFixedGrey);
    dbgRepList->SetTitleFontColor(Qt::white);
    // Key events reach the list itself, while wheel and resize events reach its viewport, so the
    // filter is needed on both.
    dbgRepList->installEventFilter(this);
    dbgRepList->viewport()->installEventFilter(this);
    // A double click means Connect in the log-in layout and Edit in the maintenance layout; the
    // panel's visibility tells which one is in force.
    connect(dbgRepList, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnConnect->isVisible())
            Connect();
        else
            EditRegistration();
    });
    body->addWidget(dbgRepList, 1);

    pnlBtns = new QFrame(this);
    pnlBtns->setObjectName(QStringLiteral("pnlBtns"));
    pnlBtns->setFixedWidth(90);
    auto *buttons = new QVBoxLayout(pnlBtns);
    buttons->setContentsMargins(0, 0, 0, 1);
    const auto addButton = [&](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, pnlBtns);
        b->setObjectName(name);
        // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press
        // one of them; here Enter on the list belongs to Connect.
        b->setAutoDefault(false);
        b->setFixedSize(85, 25);
        buttons->addWidget(b);
        return b;
    };
    pbtnNew = addButton(QStringLiteral("pbtnNew"), QStringLiteral("New"));
    pbtnEdit = addButton(QStringLiteral("pbtnEdit"), QStringLiteral("Edit"));
    pbtnDelete = addButton(QStringLiteral("pbtnDelete"), QStringLiteral("Delete"));
    buttons->addStretch(1);
    pbtnClose = addButton(QStringLiteral("pbtnClose"), QStringLiteral("Cancel"));
    connect(pbtnNew, &QPushButton::clicked, this, &Tfc_QVRegesteredRep::NewRegistration);
    connect(pbtnEdit, &QPushButton::clicked, this, &Tfc_QVRegesteredRep::EditRegistration);
    connect(pbtnDelete, &QPushButton::clicked, this, &Tfc_QVRegesteredRep::DeleteRegistration);
    connect(pbtnClose, &QPushButton::clicked, this, &QDialog::reject);
    body->addWidget(pnlBtns);
    column->addLayout(body, 1);

    // Connect is a panel laid over the list beside the current row.
    btnConnect = new QFrame(this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setFrameShape(QFrame::Panel);
    btnConnect->setFrameShadow(QFrame::Raised);
    btnConnect->setAutoFillBackground(true);
    btnConnect->setCursor(Qt::PointingHandCursor);
    btnConnect->setFixedWidth(kConnectWidth);
    auto *connectRow = new QHBoxLayout(btnConnect);
    connectRow->setContentsMargins(4, 0, 4, 0);
    connectRow->setSpacing(2);
    connectPicture_ = new QLabel(btnConnect);
    connectPicture_->setPixmap(style()->standardIcon(QStyle::SP_ArrowRight).pixmap(14, 14));
    connectRow->addWidget(connectPicture_);
    connectCaption_ = new QLabel(QStringLiteral("       Connect    ").trimmed(), btnConnect);
    connectCaption_->setFont(QFont(QStringLiteral("Tahoma"), 8, QFont::Bold));
    connectRow->addWidget(connectCaption_, 1);
    btnConnect->installEventFilter(this);
    connectPicture_->installEventFilter(this);
    connectCaption_->installEventFilter(this);
    setConnectHover(false);
    btnConnect->hide();

    // Centres the window on the free screen area. With an area of 1920 by 1040 at (0, 0) the
    // centres are (959, 519) and (229, 149), so the window goes to (730, 370).
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Tfc_QVRegesteredRep::~Tfc_QVRegesteredRep()
{
    // Members are destroyed before the QDialog base deletes the child widgets, so without this the
    // grid would outlive registrations_ while still tied to its rows.
    dbgRepList->SetDataSet(nullptr);
}

bool Tfc_QVRegesteredRep::InitRegRepositories()
{
    // The grid lets go of the old rows before the file is opened again; if opening fails it stays
    // empty.
    dbgRepList->SetDataSet(nullptr);
    if (!registrations_.open(sQvRepositoriesFile))
        return false;
    bRegFileExist = true;
    iResistrationsCount = registrations_.count();
    AfterOpen();
    return true;
}

void Tfc_QVRegesteredRep::AfterOpen()
{
    TQueryDataSet *rows = registrations_.rows();
    // Also runs with null rows, which leaves the grid without a dataset instead of with an earlier
    // one.
    dbgRepList->SetDataSet(rows);
    if (!rows)
        return;
    // One visible column: the environment name.
    const int nameColumn = rows->FieldIndex(QStringLiteral("sName"));
    for (int c = 0; c < rows->FieldCount(); ++c)
        dbgRepList->setColumnHidden(c, c != nameColumn);
    dbgRepList->SetColumnTitle(nameColumn, QStringLiteral("Environment"));
    // The list's cursor starts on the current row, so that the first arrow key moves from it.
    if (rows->RecordCount() > 0 && !rows->Eof())
        dbgRepList->setCurrentIndex(dbgRepList->model()->index(rows->RecNo(), nameColumn));
    ApplyGridStyleEx(dbgRepList, 22, 23);
    ApplyGridStyle(dbgRepList);
    // The larger type follows the layout in force at this moment. SetButtons does not touch the
    // fonts, so a change of layout shows in them at the next AfterOpen.
    if (login_) {
        QFont cells = dbgRepList->font();
        cells.setPointSize(9);
        dbgRepList->setFont(cells);
        QFont titles = dbgRepList->TitleFont();
        titles.setPointSize(9);
        dbgRepList->SetTitleFont(titles);
    }
    // AfterOpen runs many times in one showing. Without dropping the earlier connection, one move
    // of the current row would call PlaceConnect several times.
    disconnect(followRows_);
    followRows_ = connect(rows, &TQueryDataSet::CurrentChanged, this, [this] { PlaceConnect(); });
    // The selection above was made before the signal was connected, so the first placement is
    // asked for directly.
    PlaceConnect();
}

void Tfc_QVRegesteredRep::SetButtons(bool pi_bLogin)
{
    // Set before the rest because PlaceConnect, called at the end, reads it.
    login_ = pi_bLogin;
    pbtnNew->hide();
    pbtnEdit->hide();
    pbtnDelete->hide();
    btnConnect->hide();
    if (pi_bLogin) {
        btnConnect->show();
        btnConnect->raise();
        pbtnClose->hide();
        pnlBtns->hide();
        btnTopClose->show();
    } else {
        pnlBtns->show();
        pbtnNew->show();
        pbtnEdit->show();
        pbtnDelete->show();
        pbtnClose->setText(QStringLiteral("Close"));
        pbtnClose->show();
        btnTopClose->hide();
    }
    // In the log-in layout this hides the panel again when the open list has no current row.
    PlaceConnect();
}

// Hides the panel first and shows it again only in the log-in layout with a current row. Without
// active rows it returns before that and leaves the panel as it was.
void Tfc_QVRegesteredRep::PlaceConnect()
{
    TQueryDataSet *rows = registrations_.rows();
    if (!rows || rows->State() == TDataSetState::Inactive)
        return;
    btnConnect->hide();
    if (!login_)
        return;
    if (rows->RecordCount() > 0 && !rows->Eof()) {
        const int nameColumn = rows->FieldIndex(QStringLiteral("sName"));
        // Scrolling comes before measuring, since visualRect depends on the scroll position and is
        // empty for a row that is out of view.
        dbgRepList->scrollTo(dbgRepList->model()->index(rows->RecNo(), nameColumn));
        const QRect cell = dbgRepList->visualRect(dbgRepList->model()->index(rows->RecNo(), nameColumn));
        const QPoint topLeft = dbgRepList->viewport()->mapTo(this, cell.topLeft());
        btnConnect->setFixedHeight(cell.height());
        // The panel ends 5 pixels beyond the viewport's width, counted from the list's left edge.
        // With the list at x = 7 and a viewport 340 wide, left is 7 + 340 - 96 + 5 = 256 and the
        // right end is 352.
        const int left = dbgRepList->mapTo(this, QPoint(0, 0)).x() + dbgRepList->viewport()->width() - kConnectWidth + 5;
        btnConnect->move(left, topLeft.y());
        btnConnect->show();
        btnConnect->raise();
    }
    // Pending events are handled before this returns, so other handlers of the window can run in
    // the middle of a caller.
    QApplication::processEvents();
}

// The connect string, not the result of exec, tells whether a choice was made: it is cleared
// before the showing and filled by Connect. On false the caller's `chosen` is left untouched.
bool Tfc_QVRegesteredRep::chooseForLogin(TChosenRepository &chosen)
{
    SetButtons(true);
    sQVRepADOString.clear();
    chosen_ = {};
    exec();
    if (sQVRepADOString.isEmpty())
        return false;
    chosen = chosen_;
    return true;
}

void Tfc_QVRegesteredRep::closeFile()
{
    // The grid is detached first, because the rows it shows come from registrations_.
    dbgRepList->SetDataSet(nullptr);
    registrations_.close();
}

void Tfc_QVRegesteredRep::Connect()
{
    // Enter on the list calls this in both layouts; the hidden panel makes it do nothing in the
    // maintenance layout.
    if (!btnConnect->isVisible())
        return;
    try {
        // The choice is taken before accept, because accept leads to done, which closes the file.
        // After that chosen_ and the string are what remains of it.
        chosen_ = registrations_.choose();
        sQVRepADOString = chosen_.connectString;
    } catch (const std::exception &e) {
        // A type code without a connection form: nothing is chosen.
        sQVRepADOString.clear();
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

void Tfc_QVRegesteredRep::NewRegistration()
{
    ShowDetails(true);
}

void Tfc_QVRegesteredRep::EditRegistration()
{
    // With an empty list there is no row to edit, so the call does nothing.
    if (registrations_.count() > 0)
        ShowDetails(false);
}

void Tfc_QVRegesteredRep::ShowDetails(bool asNew)
{
    if (!registrations_.isOpen())
        return;
    std::unique_ptr<Tfc_QVRepositoriesDetails> details;
    try {
        // The constructor alone stands inside the try. If it throws, no window is shown and the
        // grid keeps its present binding.
        details = std::make_unique<Tfc_QVRepositoriesDetails>(registrations_, asNew, messages_, this);
    } catch (const std::exception &e) {
        // The row's password cannot be opened (sealed under another installation's key, or no
        // key file): the reason is shown, never the value.
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return;
    }
    details->exec();
    // Runs whatever way the details window was closed, so the grid, its cursor and the panel match
    // the rows again.
    AfterOpen();
}

void Tfc_QVRegesteredRep::DeleteRegistration()
{
    if (registrations_.count() > 0) {
        // Only an explicit Yes deletes: closing the question any other way keeps the row.
        if (ConfirmYesNo(QStringLiteral("Registration will be deleted, are you sure ?")) == mrYes) {
            try {
                registrations_.removeCurrent();
            } catch (const std::exception &e) {
                DisplayErrorBox(QString::fromUtf8(e.what()));
            }
        }
    }
    // The grid is tied to the rows again even after a refusal or an error, which is harmless
    // repetition when nothing was removed.
    AfterOpen();
}

void Tfc_QVRegesteredRep::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Style and position are worked out again here, because the list gets its final size from the
    // layout around the time of showing.
    ApplyGridStyle(dbgRepList);
    PlaceConnect();
}

// QDialog's accept and reject both end here, so the file is closed whether a repository was chosen
// or the window was dismissed.
void Tfc_QVRegesteredRep::done(int result)
{
    closeFile();
    QDialog::done(result);
}

void Tfc_QVRegesteredRep::setConnectHover(bool hover)
{
    // The caption gets the same colours as the panel, because it carries its own palette and its
    // text would otherwise not follow the hover.
    setPanelColours(btnConnect, hover ? Qt::gray : QColor(0xC0, 0xC0, 0xC0), hover ? Qt::white : Qt::black);
    setPanelColours(connectCaption_, hover ? Qt::gray : QColor(0xC0, 0xC0, 0xC0), hover ? Qt::white : Qt::black);
}

bool Tfc_QVRegesteredRep::eventFilter(QObject *watched, QEvent *event)
{
    // The picture and the caption lie on top of the panel and receive the mouse in its place, so a
    // release on any of the three counts as a click.
    const bool onConnect = watched == btnConnect || watched == connectCaption_ || watched == connectPicture_;
    if (onConnect) {
        // Enter and Leave count for the panel alone; moving between its labels does not change the
        // colours.
        if (event->type() == QEvent::Enter && watched == btnConnect)
            setConnectHover(true);
        else if (event->type() == QEvent::Leave && watched == btnConnect)
            setConnectHover(false);
        else if (event->type() == QEvent::MouseButtonRelease) {
            Connect();
            // The release is consumed, so one on a label does not travel on to the panel and run
            // Connect a second time.
            return true;
        }
        return false;
    }
    if (watched == dbgRepList && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Connect();
            // Enter is consumed in the maintenance layout too, where Connect has returned without
            // doing anything.
            return true;
        }
    }
    if (watched == dbgRepList->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Wheel))
        QMetaObject::invokeMethod(this, [this] { PlaceConnect(); }, Qt::QueuedConnection);
    // Dragging the top bar with the left button moves the window.
    if (watched != dbgRepList && watched != dbgRepList->viewport()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // Keeps the distance from the window's corner to the pointer. A press at (510, 205) on
            // a window at (500, 200) gives (10, 5), and moving the pointer to (530, 225) then puts
            // the window at (520, 220).
            dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
            move(mouse->globalPosition().toPoint() - dragOffset_);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vx::client
