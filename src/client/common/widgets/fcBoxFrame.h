#pragma once
// What the suite's three box forms share: a borderless dialog inside a 1-pixel silver frame whose
// title panel stands in for the caption bar (pressing the left button on it drags the window),
// and the read-only message memo of the error and question forms.
#include "client/common/ucPrompter.h"

#include <QDialog>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPoint>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace vx::client {

class TTitlePanel : public QFrame {
    Q_OBJECT
public:
    TTitlePanel(int height, const QFont &font, QWidget *parent);
    QString text() const;
    void setText(const QString &text);
    // The images sit right-aligned after the caption.
    QHBoxLayout *imageRow() const { return images_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QLabel *caption_;
    QHBoxLayout *images_;
    QPoint grabOffset_;
    bool dragging_ = false;
};

// The message memo: read-only, no frame, no caret, vertical scroll bar.
class TMessageMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    TMessageMemo(const QColor &background, QWidget *parent);
};

class TBoxFrame : public QDialog {
    Q_OBJECT
public:
    TTitlePanel *pnlTop = nullptr;
    // The window's close command and Escape end the box with the Cancel result (2).
    void reject() override;

protected:
    // clearCaption: after showing its caption in the title panel the form clears its own.
    TBoxFrame(QWidget *owner, int titleHeight, const QFont &titleFont, bool clearCaption);
    // The area below the title panel.
    QWidget *body() const { return body_; }
    // A 90 x 28 flat button of the bottom panels.
    static QPushButton *flatButton(const QString &caption, const QFont &font, const QString &colour,
                                   const QIcon &glyph, QWidget *parent);
    // A panel filled with one colour.
    static QFrame *filledPanel(const QColor &colour, QWidget *parent);
    void showEvent(QShowEvent *event) override;

private:
    QWidget *body_;
    bool clearCaption_;
};

// The body of the error and question forms: a 1-pixel line under the title panel, the memo with
// 5-pixel margins and the 35-pixel bottom panel for the buttons.
class TMessageFrame : public TBoxFrame {
    Q_OBJECT
public:
    TMessageMemo *moMsg;
    QFrame *pnlBotom;

protected:
    explicit TMessageFrame(QWidget *owner);
    // One of the title panel's 33 x 28 images, added to its row.
    QLabel *addImage(TBoxImage image);
    void showEvent(QShowEvent *event) override;
};

} // namespace vx::client
