/*
 * Shows one small frameless panel above other windows while long work keeps the event loop busy.
 * VerantixPleaseWait makes it on first use, ShowPanel centres and paints it, and
 * CloseVerantixPleaseWait only hides it, ready for the next time.
 */
#include "fcVerantixPleaseWait.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace vx::client {

namespace {
// Turns null by itself if the widget is destroyed, and the next use then makes a new one.
QPointer<Tfc_VerantixPleaseWait> instance;
}

Tfc_VerantixPleaseWait::Tfc_VerantixPleaseWait(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fc_VerantixPleaseWait"));
    setWindowTitle(QString());
    setFixedSize(150, 40);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlWait"));
    panel->setAutoFillBackground(true);
    QPalette dark = panel->palette();
    dark.setColor(QPalette::Window, QColor(0x4D, 0x4D, 0x4D));
    dark.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(dark);
    auto *inner = new QHBoxLayout(panel);
    inner->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(QStringLiteral("Please wait..."), panel);
    text->setObjectName(QStringLiteral("lblWait"));
    text->setAlignment(Qt::AlignCenter);
    QFont font = text->font();
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")});
    text->setFont(font);
    text->setPalette(dark);
    inner->addWidget(text);
    layout->addWidget(panel);
}

void Tfc_VerantixPleaseWait::ShowPanel()
{
    // On an available area of 1920 by 1040 at the origin, the centres (959, 519) and (74, 19) put
    // the panel at (885, 500).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
}

void Tfc_VerantixPleaseWait::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Paints now, since the caller may not return to the event loop soon. Clicks and keys stay
    // queued, so no other command starts in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

Tfc_VerantixPleaseWait &VerantixPleaseWait()
{
    if (!instance)
        instance = new Tfc_VerantixPleaseWait();
    return *instance;
}

void CloseVerantixPleaseWait()
{
    if (instance)
        instance->hide();
}

} // namespace vx::client
