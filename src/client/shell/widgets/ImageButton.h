#pragma once
// The client's image buttons: a dark panel holding a picture that acts as a button. Its pictures
// come in threes from its tag: `tag` normal, `tag` + 1 disabled, `tag` + 2 pressed. The mouse
// over an enabled one paints it grey #828282, a press silver with the pressed picture; leaving or
// releasing brings back #646464; a disabled one shows its disabled picture with silver text.
#include <QFrame>
#include <QList>
#include <QPixmap>

class QLabel;

namespace vx::client {

// The pictures the shell's tool rows draw for themselves, each as the three images above.
enum class TToolGlyph { New, Edit, View, Delete, Refresh, Find, Cascade, ShowPanel, HidePanel };
QList<QPixmap> ToolGlyphImages(TToolGlyph glyph, int size = 20);

class TImageButton : public QFrame {
    Q_OBJECT
public:
    // `hint` becomes the tool tip, padded with a blank line above and below.
    TImageButton(const QList<QPixmap> &images, int tag, const QString &hint, QWidget *parent = nullptr);

    // The colour the panel shows now (for tests and the look).
    QColor PanelColor() const;
    // The index of the picture shown now.
    int ShownImage() const { return shown_; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintAs(const QColor &panel, const QColor &text, int image);
    void paintResting();

    QList<QPixmap> images_;
    int tag_;
    int shown_ = 0;
    QLabel *picture_;
    bool pressed_ = false;
};

} // namespace vx::client
