/*
 * Paints tab pages and list items with the client's own drawing routines instead of the widget
 * style's, and dresses plain labels, frames and edit boxes as image buttons or read-only fields.
 * The tab bar and the delegate gather text and state from Qt and hand them to one routine per
 * item, while the free functions work by changing palettes and pixmaps.
 */
#include "ClientControls.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace vx::client {

void TClientTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The base class paints nothing here. A tab without data reads as 0 and so is drawn unmarked.
    for (int i = 0; i < count(); ++i)
        DrawPageTab(p, tabRect(i), tabText(i), i == currentIndex(), tabData(i).toInt() == 1, font());
}

void TItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data().toString();
    const bool selected = option.state & QStyle::State_Selected;
    switch (look_) {
    case Look::Combo: DrawComboBoxItem(*painter, option.rect, text, selected, option.font); break;
    case Look::ComboInverse: DrawComboBoxItemInverse(*painter, option.rect, text, selected, option.font); break;
    case Look::ComboSeparated: DrawComboBoxItemSeparated(*painter, option.rect, text, selected, option.font); break;
    case Look::List: DrawListBoxItem(*painter, option.rect, text, selected, option.font); break;
    case Look::ListBlack: DrawListBoxItemBlack(*painter, option.rect, text, selected, option.font); break;
    }
}

void SetImageButtonState(bool enabled, QLabel *image, QFrame *panel, const QList<QPixmap> &images, int tag)
{
    // Without this a child panel would not paint its Window colour.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, palette::DarkGrey);
    pal.setColor(QPalette::WindowText, enabled ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0));
    panel->setPalette(pal);
    // Images lie in pairs: tag 4 shows image 4 when enabled and 5 when disabled. An index outside
    // the list gives an empty pixmap.
    image->setPixmap(images.value(enabled ? tag : tag + 1));
    panel->setEnabled(enabled);
    panel->update();
}

void LoadImageFromList(QLabel *image, const QList<QPixmap> &images, int index)
{
    image->clear();
    image->setPixmap(images.value(index));
}

void ShowAsReadOnly(QLineEdit *edit)
{
    edit->setReadOnly(true);
    QPalette look = edit->palette();
    // Sets the colour for all palette groups, so it stays the same with or without focus.
    look.setColor(QPalette::Base, look.color(QPalette::Window));
    edit->setPalette(look);
}

} // namespace vx::client
