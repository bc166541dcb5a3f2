#pragma once
// The close panel of a borderless window's title bar: red with white text while the mouse is
// over it, grey with black text otherwise; a left click closes the window (its close step runs).
#include <QColor>
#include <QLabel>

namespace vx::client {

// A panel filled with its own background and text colours.
void FillPanel(QWidget *w, const QColor &background, const QColor &text = Qt::black);

class TClosePanel : public QLabel {
    Q_OBJECT
public:
    explicit TClosePanel(QWidget *parent);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showHovered(bool hovered);
};

} // namespace vx::client
