/*
 * Builds the installer's main window and keeps it in step with choices_, which holds the state and
 * decides what each choice does. A click goes through choose() to choices_, which is given the
 * wizard to work with, and applyView() then copies the resulting view into the buttons, ticks and
 * status line. SetControls() takes the same path after a refresh, from showEvent() or from the
 * wizard as its host. setWizard() has to be called before a click can have any effect.
 */
#include "fcMain.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/fcBoxFrame.h"
#include "setup/ucSetupReporter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vx::setup {

namespace {

constexpr int kChoiceWidth = 330;
constexpr int kChoiceHeight = 40;

QPixmap TickPicture()
{
    QPixmap tick(28, 28);
    tick.fill(Qt::transparent);
    QPainter p(&tick);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2E, 0x8B, 0x2E), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A short stroke down to (11, 21) and a long one up to (23, 7). With the pen 4 wide, the ink
    // stays about 2 pixels around these points and within the 28 by 28 picture.
    p.drawPolyline(QPolygonF({QPointF(5, 15), QPointF(11, 21), QPointF(23, 7)}));
    return tick;
}

QLabel *newTick(QWidget *parent)
{
    auto *tick = new QLabel(parent);
    tick->setPixmap(TickPicture());
    tick->setFixedSize(28, 28);
    // A hidden tick keeps its place, so that the rows stay where they are.
    QSizePolicy policy = tick->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    tick->setSizePolicy(policy);
    tick->hide();
    return tick;
}

// The row of one part: its choice and, at the choice's place 8 pixels further right, its
// upgrade button (the two are never shown together), then its tick.
QWidget *choiceRow(TChoiceButton *choice, QPushButton *upgrade, QLabel *tick, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // A plain widget without a layout, because a layout would set the two buttons side by side
    // instead of in the same place.
    auto *place = new QWidget(row);
    place->setFixedSize(kChoiceWidth, kChoiceHeight);
    choice->setParent(place);
    choice->setGeometry(0, 0, kChoiceWidth, kChoiceHeight);
    // The database has no upgrade and passes null here.
    if (upgrade) {
        upgrade->setParent(place);
        // 200 by 32 pixels, as the height is the row's 40 less 8. It stays hidden until
        // applyView() shows it.
        upgrade->setGeometry(8, 0, 200, kChoiceHeight - 8);
        upgrade->hide();
    }
    layout->addWidget(place);
    tick->setParent(row);
    layout->addWidget(tick);
    return row;
}

} // namespace

TChoiceButton::TChoiceButton(const QString &text, QWidget *parent) : QRadioButton(text, parent)
{
    // Qt does not let the checked button of an exclusive group be unchecked by setChecked(false),
    // which mousePressEvent() does. The ticks, not the buttons, show what is installed, so the
    // choices need not exclude each other.
    setAutoExclusive(false);
    QFont f = font();
    f.setPointSize(14);
    setFont(f);
}

void TChoiceButton::mousePressEvent(QMouseEvent *event)
{
    // A button that is not exclusive toggles, so a second click would switch it off. Cleared
    // first, it ends up checked after each completed mouse click.
    setChecked(false);
    QRadioButton::mousePressEvent(event);
}

Tfc_Main::Tfc_Main(const QString &initialConfigFile, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), choices_(initialConfigFile)
{
    setObjectName(QStringLiteral("fc_Main"));
    setFixedSize(780, 458);
    setWindowTitle(choices_.caption());
    setAutoFillBackground(true);
    QPalette frame = palette();
    // The window has no frame of its own: this grey shows through the one-pixel margin of the
    // outer layout and forms the border.
    frame.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(frame);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    pnlTop = new client::TTitlePanel(30, QFont(QStringLiteral("Segoe UI"), 10, QFont::Bold), this);
    pnlTop->setText(QStringLiteral("   Verantix Installer"));
    outer->addWidget(pnlTop);

    auto *body = new QWidget(this);
    // The body needs its own background and palette, or the window's grey would show in it.
    body->setAutoFillBackground(true);
    QPalette white = body->palette();
    white.setColor(QPalette::Window, Qt::white);
    body->setPalette(white);
    outer->addWidget(body, 1);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 14, 12, 10);
    column->setSpacing(6);

    lblTitle = new QLabel(choices_.titleText(), body);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSize(17);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblTitle->setAlignment(Qt::AlignCenter);
    column->addWidget(lblTitle);
    lblVersion = new QLabel(choices_.versionText(), body);
    lblVersion->setAlignment(Qt::AlignCenter);
    column->addWidget(lblVersion);
    column->addSpacing(18);

    rgInstDB = new TChoiceButton(QStringLiteral("   System Database"), body);
    rgInstClient = new TChoiceButton(QStringLiteral("   Client Application "), body);
    rgInstServer = new TChoiceButton(QStringLiteral("   Server Application "), body);
    btnUpgradeClient = new QPushButton(QStringLiteral("Upgrade Client"), body);
    btnUpgradeServer = new QPushButton(QStringLiteral("Upgrade Server"), body);
    for (QPushButton *upgrade : {btnUpgradeClient, btnUpgradeServer}) {
        QFont f = upgrade->font();
        f.setPointSize(12);
        upgrade->setFont(f);
    }
    imgDB = newTick(body);
    imgClient = newTick(body);
    imgServer = newTick(body);
    // Until the repository exists only its choice is open.
    rgInstClient->setEnabled(false);
    rgInstServer->setEnabled(false);
    column->addWidget(choiceRow(rgInstDB, nullptr, imgDB, body), 0, Qt::AlignHCenter);
    column->addWidget(choiceRow(rgInstClient, btnUpgradeClient, imgClient, body), 0, Qt::AlignHCenter);
    column->addWidget(choiceRow(rgInstServer, btnUpgradeServer, imgServer, body), 0, Qt::AlignHCenter);
    column->addStretch(1);

    // In no layout and hidden; showEvent() puts the configuration folder into it and applyView()
    // sets whether it is enabled.
    edConfigPlath = new QLineEdit(body);
    edConfigPlath->hide();

    pnlStatus = new QLabel(body);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    pnlStatus->setStyleSheet(QStringLiteral("#pnlStatus { border: 1px solid #A0A0A0; background: #F4F4F4; }"));
    pnlStatus->setAlignment(Qt::AlignCenter);
    pnlStatus->setMinimumHeight(28);
    // The initial view's text; showEvent() refreshes the choices and replaces it.
    pnlStatus->setText(choices_.view().status);
    column->addWidget(pnlStatus);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), body);
    btnCancel->setFixedSize(90, 28);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);

    // Connected to clicked and not to toggled: the setChecked(false) in mousePressEvent() emits
    // toggled, which would start a choice while the mouse is still being pressed.
    connect(rgInstDB, &QRadioButton::clicked, this, [this] { choose(TInstallerChoice::Database); });
    connect(rgInstClient, &QRadioButton::clicked, this, [this] { choose(TInstallerChoice::Client); });
    connect(rgInstServer, &QRadioButton::clicked, this, [this] { choose(TInstallerChoice::Server); });
    connect(btnUpgradeClient, &QPushButton::clicked, this, [this] { choose(TInstallerChoice::UpgradeClient); });
    connect(btnUpgradeServer, &QPushButton::clicked, this, [this] { choose(TInstallerChoice::UpgradeServer); });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
}

// The wizard is built with a pointer to this window, so it can be handed over only afterwards.
// Both pointers are kept without ownership and have to stay valid while the window can be clicked.
void Tfc_Main::setWizard(TConfigWizard *wizard, QWidget *progressWindow)
{
    wizard_ = wizard;
    progress_ = progressWindow;
}

void Tfc_Main::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored; the
    // window then keeps the place the user gave it.
    if (event->spontaneous())
        return;
    // Puts the window's middle on the middle of the free screen area: for 1920 by 1040 at the
    // origin the centres are (959, 519) and (389, 228), so the window moves to (570, 291).
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    edConfigPlath->setText(choices_.configurationFolder());
    SetControls(false);
}

void Tfc_Main::SetControls(bool firstInstall)
{
    // The view must be worked out before it is shown: applyView() reads what choices_ holds and
    // computes nothing.
    choices_.SetControls(firstInstall);
    applyView();
}

void Tfc_Main::applyView()
{
    const TInstallerView &v = choices_.view();
    rgInstDB->setEnabled(v.databaseEnabled);
    imgDB->setVisible(v.databaseTick);
    edConfigPlath->setEnabled(v.configFolderEnabled);
    // Client and server differ only in their widgets, so one loop serves both. The entries refer
    // to the view inside choices_ and are used up before this method ends. The database, having no
    // upgrade button, is handled above.
    const struct {
        const TInstallerView::Part &part;
        TChoiceButton *choice;
        QPushButton *upgrade;
        QLabel *tick;
    } parts[] = {{v.client, rgInstClient, btnUpgradeClient, imgClient}, {v.server, rgInstServer, btnUpgradeServer, imgServer}};
    for (const auto &p : parts) {
        p.choice->setVisible(p.part.choiceVisible);
        p.choice->setEnabled(p.part.choiceEnabled);
        p.upgrade->setVisible(p.part.upgradeVisible);
        p.tick->setVisible(p.part.tick);
    }
    pnlStatus->setText(v.status);
}

void Tfc_Main::choose(TInstallerChoice choice)
{
    if (!wizard_)
        return;
    try {
        // The function passed along closes the progress window when choices_ calls it; that window
        // is optional, hence the test.
        choices_.choose(choice, *wizard_, [this] {
            if (progress_)
                progress_->close();
        });
    } catch (const std::exception &e) {
        // An exception must not escape into Qt's event loop, from which this slot is called, so it
        // is shown in the error box instead.
        client::DisplayErrorBox(ErrorText(e));
    }
    // Runs after a failure too, so the window shows the state choices_ is left in. The window then
    // comes back to the front, and setFocus() takes the keyboard focus off the button just
    // clicked.
    applyView();
    activateWindow();
    setFocus();
}

} // namespace vx::setup
