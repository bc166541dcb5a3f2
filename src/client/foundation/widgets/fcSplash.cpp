/*
 * Shows a start-up window with an emblem, texts and a progress bar. The constructor places the
 * child widgets at fixed positions and centres the window, but the labels stay empty until
 * showEvent() fills them and sets the bar to 0. SetProgress() then moves the bar, while
 * paintEvent() draws the emblem directly on the window.
 */
#include "fcSplash.h"

#include "client/common/ucVisualLib.h"
#include "client/common/widgets/MyProgressBar.h"
#include "common/ucAppConstants.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace vx::client {

namespace {
constexpr int kWidth = 435, kHeight = 220;
// Child widgets are painted over their parent, so this area must stay free of them: it ends at x =
// 115, and the labels beside it start at 130.
const QRect kPicture(20, 24, 96, 96);

QString noticeText()
{
    return QStringLiteral("Extract, transform and load. This program is protected by copyright law.");
}
} // namespace

Tfc_Splash::Tfc_Splash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fc_Splash"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    ProductName = new QLabel(this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setAlignment(Qt::AlignCenter);
    ProductName->setFont(QFont(QStringLiteral("Segoe UI"), 26, QFont::Bold));
    // The width is 435 - 150 = 285, so the label ends at 415 and leaves a margin of 20 pixels.
    ProductName->setGeometry(130, 30, kWidth - 150, 56);

    Version = new QLabel(this);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setGeometry(130, 90, kWidth - 150, 18);
    Version->setAlignment(Qt::AlignCenter);
    // An explicitly hidden child stays hidden when its parent is shown, although showEvent() still
    // sets its text.
    Version->hide();

    const QFont small(QStringLiteral("Tahoma"), 7);
    // The two notice labels carry the same text: the second, one pixel lower and to the right in
    // light grey, is the first one's shadow.
    const QRect notice(20, 150, kWidth - 40, 30);
    // Created before Notice1 because later siblings lie on top; the other order would draw the
    // shadow over the text.
    Notice2 = new QLabel(this);
    Notice2->setObjectName(QStringLiteral("Notice2"));
    Notice2->setFont(small);
    Notice2->setWordWrap(true);
    Notice2->setGeometry(notice.translated(1, 1));
    Notice2->setStyleSheet(QStringLiteral("color: #D0D0D0"));
    Notice1 = new QLabel(this);
    Notice1->setObjectName(QStringLiteral("Notice1"));
    Notice1->setFont(small);
    Notice1->setWordWrap(true);
    Notice1->setGeometry(notice);
    Notice1->setStyleSheet(QStringLiteral("color: #404040"));

    LoadingProgBar = new TMyProgressBar(this);
    LoadingProgBar->setObjectName(QStringLiteral("LoadingProgBar"));
    LoadingProgBar->setGeometry(0, kHeight - 16, kWidth, 16);
    LoadingProgBar->setPercentage(true);
    LoadingProgBar->setBarColorStyle(cs2Colors);
    LoadingProgBar->setBarColors(QColor(0x1F, 0x4E, 0x79), QColor(0x9D, 0xC3, 0xE6), QColor(0x9D, 0xC3, 0xE6));

    // Needs the fixed size set above: rect().center() is (217, 109), the offset from the window's
    // corner to its middle.
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QApplication::processEvents();
}

void Tfc_Splash::SetProgress(int position)
{
    LoadingProgBar->setPosition(position);
}

void Tfc_Splash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restarts the bar each time the window is shown.
    LoadingProgBar->setPosition(0);
    ProductName->setText(GetAppTitle(true));
    Version->setText(QStringLiteral("Version : ") + GetClientVersionText());
    Notice1->setText(noticeText());
    Notice2->setText(noticeText());
    // Handles pending events now, as start-up work that does not return to the event loop would
    // hold them back.
    QApplication::processEvents();
}

void Tfc_Splash::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The product's emblem: three stacked bars leaning into an arrow, the flow of the data.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(kPicture.topLeft(), kPicture.bottomRight());
    fill.setColorAt(0, QColor(0x2E, 0x75, 0xB6));
    fill.setColorAt(1, QColor(0x1F, 0x4E, 0x79));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(kPicture, 14, 14);
    p.setBrush(Qt::white);
    // The bars share their left edge, are 40, 32 and 24 pixels wide and start 22, 42 and 62 pixels
    // below the emblem's top.
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRect(kPicture.left() + 16, kPicture.top() + 22 + i * 20, 40 - i * 8, 10), 4, 4);
    QPolygon arrow;
    // The tip lies 48 pixels down, half of the emblem's 96, with the base reaching 22 pixels above
    // and below it.
    arrow << QPoint(kPicture.left() + 62, kPicture.top() + 26) << QPoint(kPicture.left() + 82, kPicture.top() + 48)
          << QPoint(kPicture.left() + 62, kPicture.top() + 70);
    p.drawPolygon(arrow);
}

} // namespace vx::client
