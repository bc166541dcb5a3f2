#pragma once
// The title bar of a window without a border of its own: the caption, a close panel that turns
// red with white text while the mouse is over it (grey with black text otherwise) and closes the
// window when clicked, and a left-button press on the panel that moves the window.
#include <QColor>
#include <QFrame>

class QLabel;

namespace vx::client {

// A panel filled with its own background and text colours.
void FillPanel(QWidget *w, const QColor &background, const QColor &text = Qt::black);

class TTitlePanel : public QFrame {
    Q_OBJECT
public:
    // Puts itself above the window's other controls and takes the window's border away.
    explicit TTitlePanel(QWidget *window);

    void SetCaption(const QString &caption);

    QLabel *lblCaption;
    QLabel *pnlClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showClose(bool hovered);
};

} // namespace vx::client
