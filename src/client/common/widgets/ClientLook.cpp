/*
 * Answers requests for the shared look through one pointer and paints menu items through a proxy
 * style. ClientLook gives the look last set by SetClientLook, or a built-in one while the pointer
 * is null, so its callers need no null check. TMenuStyle takes over both the measuring and the
 * painting of menu items and leaves other elements to the base style.
 */
#include "ClientLook.h"

#include "GridDrawing.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace vx::client {

namespace {

// A magnifying glass: the find image.
QPixmap FindImage(const QColor &ring)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined content until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ring, 2));
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.setPen(QPen(palette::DarkGrey, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    return pm;
}

const TClientLook *installed = nullptr;

} // namespace

QPixmap TClientLook::SystemImage(int index) const
{
    // Both images are the same glass with a different ring colour; another index gives a null
    // pixmap.
    switch (index) {
    case 56: return FindImage(QColor(0x1E, 0x6E, 0xC8));
    case 82: return FindImage(palette::DarkGrey);
    default: return {};
    }
}

const TClientLook &ClientLook()
{
    // Built on the first call. A reference taken before SetClientLook still names the former look,
    // so ask again after a change.
    static const TClientLook fallback;
    return installed ? *installed : fallback;
}

void SetClientLook(const TClientLook *look)
{
    installed = look;
}

void TMenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element == CE_MenuItem) {
        // The cast gives null for an option of another type, which then falls through to the base
        // style.
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
            // An item's own image; a checked item without one shows the default image.
            QPixmap image = !item->icon.isNull() ? item->icon.pixmap(16, 16)
                            : item->checked      ? defaultImage_
                                                 : QPixmap();
            DrawMenuItem(*painter, item->rect, separator ? QStringLiteral("-") : item->text, image,
                         bool(item->state & State_Selected), bool(item->state & State_Enabled));
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize TMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                   const QWidget *widget) const
{
    // The height comes from MeasureMenuItem alone; a content width of 100 is passed on as 135.
    if (type == CT_MenuItem)
        return MeasureMenuItem(size.width() + 35);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

} // namespace vx::client
