#pragma once
// Controls drawn the client's way: page tabs, owner-drawn combo and list items, image buttons.
#include "GridDrawing.h"

#include <QStyledItemDelegate>
#include <QTabBar>

class QLabel;
class QFrame;
class QLineEdit;

namespace vx::client {

// A tab bar whose tabs are DrawPageTab's; a tab whose data is 1 is marked.
class TClientTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Combo-box and list-box items in one of the client's item looks.
class TItemDelegate : public QStyledItemDelegate {
public:
    enum class Look { Combo, ComboInverse, ComboSeparated, List, ListBlack };
    explicit TItemDelegate(Look look, QObject *parent = nullptr) : QStyledItemDelegate(parent), look_(look) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Look look_;
};

// An image on a panel acting as a button: enabled shows image `tag` with white text, disabled
// image `tag` + 1 with silver text; the panel dark grey.
void SetImageButtonState(bool enabled, QLabel *image, QFrame *panel, const QList<QPixmap> &images, int tag);
// Clears the picture and shows the list's image at the index.
void LoadImageFromList(QLabel *image, const QList<QPixmap> &images, int index);
// A box that takes no typing (a button beside it fills it) made read-only, and looking it: the
// window's colour behind the text instead of an edit box's white.
void ShowAsReadOnly(QLineEdit *edit);

} // namespace vx::client
