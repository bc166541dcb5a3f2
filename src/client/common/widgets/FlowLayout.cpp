/*
 * Places items from left to right and starts a new line when the next one does not fit. One
 * routine, doLayout, serves both measuring and placing, so the height reported by heightForWidth
 * matches what setGeometry produces for the same width. The layout owns the items in items_; the
 * widgets they wrap belong to their parent widget.
 */
#include "FlowLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace vx::client {

TFlowLayout::TFlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

TFlowLayout::~TFlowLayout()
{
    // The base class cannot reach items_, so the items are freed here. takeAt returns null once
    // the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem *item) { items_.append(item); }

void TFlowLayout::insertWidget(int index, QWidget *widget)
{
    // Gives the widget its parent and detaches it from a layout it was in. The index is then
    // clamped: -1 inserts at the front, 99 at the end of a shorter list.
    addChildWidget(widget);
    items_.insert(std::clamp(index, 0, static_cast<int>(items_.size())), new QWidgetItem(widget));
    invalidate();
}

int TFlowLayout::count() const { return static_cast<int>(items_.size()); }

// Qt walks a layout until it gets null, which value() returns for an index out of range.
QLayoutItem *TFlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem *TFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

Qt::Orientations TFlowLayout::expandingDirections() const { return {}; }

bool TFlowLayout::hasHeightForWidth() const { return true; }

int TFlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

// The widest single control: no line can be narrower.
QSize TFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// All controls on one line.
QSize TFlowLayout::sizeHint() const
{
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        // Spacing is added before every shown item but the first: three 50-pixel items with a
        // spacing of 6 need 162.
        width += item->sizeHint().width() + (shown++ ? hSpacing_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int TFlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x(), y = area.y(), lineHeight = 0;
    bool lineEmpty = true;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // right() is the last pixel inside, hence the + 1. In 200 pixels with spacing 6, widths
        // 100 and 80 end at 186; a third of 60 would end at 252 and wraps. The first item of a
        // line never wraps, so an item wider than the area leaves no empty line above it.
        if (!lineEmpty && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + vSpacing_;
            lineHeight = 0;
        }
        // An item wider than the area is cut to its width; the inner max guards against margins
        // larger than the rectangle.
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), std::max(area.width(), 0)), hint.height())));
        x += hint.width() + hSpacing_;
        lineHeight = std::max(lineHeight, hint.height());
        lineEmpty = false;
    }
    return lineEmpty ? m.top() + m.bottom() : y + lineHeight - rect.y() + m.bottom();
}

} // namespace vx::client
