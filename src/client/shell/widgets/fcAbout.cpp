/*
 * Draws and fills the about box. The constructor builds the fixed layout with mostly empty labels;
 * the texts arrive in ShowInformation, which showEvent calls after placing the box over the main
 * window. That split matters because hand-over properties are set only once the constructor has
 * returned. The web link label handles its own hover look and click, and the Close button ends the
 * dialog through accept.
 */
#include "fcAbout.h"

#include "client/common/ucPrompter.h"
#include "client/shell/ucAbout.h"
#include "client/shell/ucMainState.h"
#include "platform/vxDesktop.h"

#include <QEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// The product picture, drawn: a blue disc with the product's initial.
QPixmap ProductPicture()
{
    QPixmap picture(64, 64);
    // A new pixmap holds undefined pixels, so it is cleared first; otherwise the corners outside
    // the disc would show whatever was in memory.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1F, 0x4E, 0x8C));
    p.setPen(Qt::NoPen);
    // The disc runs from 2 to 62 in each direction, which leaves two pixels free on every side of
    // the 64-pixel picture for the smoothed edge.
    p.drawEllipse(2, 2, 60, 60);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Tahoma"), 30, QFont::Bold);
    p.setFont(font);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("V"));
    return picture;
}

// The label starts without a parent. Adding it to a panel's layout makes the panel its owner, so
// each label made here has to be placed in one.
QLabel *namedLabel(const char *name, const QString &text = QString())
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

TWebLinkLabel::TWebLinkLabel(QWidget *parent) : QLabel(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0x00, 0x33, 0x99));
    setPalette(pal);
}

void TWebLinkLabel::setUnderline(bool on)
{
    // font() returns the current font by const reference, so a copy is changed and set back, which
    // keeps family and size as they were.
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TWebLinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    setUnderline(true);
}

void TWebLinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    setUnderline(false);
}

void TWebLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Exceptions must not travel out of a Qt event handler, so a failure to open the address ends
    // here in the error box.
    try {
        platform::OpenWithDesktop(text());
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
}

Tfc_About::Tfc_About(const TShellContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), context_(context)
{
    setObjectName(QStringLiteral("fc_About"));
    // Closing deletes the box, so it has to live on the heap and a pointer to it is invalid
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(587, 388);
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    setAutoFillBackground(true);
    // The one-pixel border of a window without a frame.
    setStyleSheet(QStringLiteral("Tfc_About { border: 1px solid #646464; background: white; }"));

    pnlUpper = new QFrame;
    pnlUpper->setObjectName(QStringLiteral("pnlUpper"));
    pnlUpper->setStyleSheet(QStringLiteral("#pnlUpper { background: white; }"));
    imgProduct = namedLabel("imgProduct");
    imgProduct->setPixmap(ProductPicture());
    imgProduct->setAlignment(Qt::AlignCenter);
    lblProductName = namedLabel("lblProductName");
    lblProductName->setAlignment(Qt::AlignCenter);
    lblProductName->setFont(QFont(QStringLiteral("Tahoma"), 22, QFont::Bold));
    lblVersion = namedLabel("lblVersion");
    lblVersion->setAlignment(Qt::AlignCenter);
    lblWebLink = new TWebLinkLabel;
    lblWebLink->setObjectName(QStringLiteral("lblWebLink"));
    lblWebLink->setAlignment(Qt::AlignCenter);
    auto *upper = new QVBoxLayout(pnlUpper);
    upper->setContentsMargins(20, 30, 20, 20);
    upper->addWidget(imgProduct);
    upper->addWidget(lblProductName);
    upper->addWidget(lblVersion);
    upper->addSpacing(10);
    upper->addWidget(lblWebLink);
    upper->addStretch(1);

    pnlLower = new QFrame;
    pnlLower->setObjectName(QStringLiteral("pnlLower"));
    pnlLower->setFocusPolicy(Qt::StrongFocus);
    pnlLower->setStyleSheet(QStringLiteral("#pnlLower { background: #F0F0F0; border-top: 1px solid #C8C8C8; }"));
    lblDatabaseType = namedLabel("lblDatabaseType", QStringLiteral("Database: "));
    lblComputerName = namedLabel("lblComputerName");
    btnOk = new QPushButton(QStringLiteral("Close"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setFixedSize(85, 25);
    // With this off, Enter does not press Close from elsewhere in the box; Escape still closes it
    // through QDialog.
    btnOk->setAutoDefault(false);
    auto *lower = new QGridLayout(pnlLower);
    lower->setContentsMargins(20, 12, 20, 12);
    lower->addWidget(new QLabel(QStringLiteral("Database: ")), 0, 0);
    lower->addWidget(lblDatabaseType, 0, 1);
    lower->addWidget(new QLabel(QStringLiteral("Computer Name:")), 1, 0);
    lower->addWidget(lblComputerName, 1, 1);
    // Row 0, column 2, spanning both rows, so the button is centred beside the two lines of text.
    lower->addWidget(btnOk, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    lower->setColumnStretch(1, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(pnlUpper, 1);
    column->addWidget(pnlLower);

    connect(btnOk, &QPushButton::clicked, this, &Tfc_About::btnOkClick);
}

void Tfc_About::ShowInformation()
{
    // Without a main window state, an empty machine name is passed on.
    const TAboutTexts texts = AboutTexts(context_.state ? context_.state->sMachineName : QString());
    lblProductName->setText(texts.sProductName);
    lblComputerName->setText(texts.sComputerName);
    lblVersion->setText(texts.sVersion);
    lblWebLink->setText(texts.sWebAddress);
    // A property that was never set reads as an empty string, so the constructor's text stays in
    // that case as well.
    const QString databaseType = property("sDatabaseType").toString();
    if (!databaseType.isEmpty())
        lblDatabaseType->setText(databaseType);
    pnlLower->setFocus();
}

void Tfc_About::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (context_.mainWindow) {
        const QRect main = context_.mainWindow->frameGeometry();
        // move sets the top left corner, so half the box is taken off the main window's centre.
        // For a main window at 100,100 sized 1000 x 800 the centre is 599,499; the box's own
        // centre is 293,193, and it lands at 306,306.
        move(main.center() - rect().center());
    }
    ShowInformation();
}

} // namespace vx::client
