#pragma once
// A row of buttons that wraps: each control keeps the width its caption needs, and controls that
// do not fit on a line go to the next one. The layout reports the height its lines need for a
// given width, so that a column holding it gives it that height and its other items (a grid)
// the rest, instead of cutting captions when a window is narrow. Hidden controls take no place.
#include <QLayout>
#include <QList>

namespace vx::client {

class TFlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit TFlowLayout(QWidget *parent = nullptr, int hSpacing = 6, int vSpacing = 4);
    ~TFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    // Puts the control at this position (appended when the position is past the end).
    void insertWidget(int index, QWidget *widget);
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in `rect` (moving them only when `apply`); returns the height used.
    int doLayout(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int hSpacing_, vSpacing_;
};

} // namespace vx::client
