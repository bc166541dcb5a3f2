/*
 * Builds the borderless dialogs by hand: a title panel in place of a caption bar, a body widget
 * that subclasses fill, and, for the message forms, a memo above a button panel. The constructors
 * only lay widgets out. The caption reaches the title panel at show time, so a caller sets the
 * window title, text and images between construction and showing. Show handling starts in the most
 * derived form and ends in QDialog, which means each level prepares its widgets before the
 * dialog's own handler runs.
 */
#include "fcBoxFrame.h"
#include "fcBoxImages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

TTitlePanel::TTitlePanel(int height, const QFont &font, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pnlTop"));
    setFixedHeight(height);
    // A plain child widget paints no background of its own, so the Window colour set below shows
    // only with auto-fill on.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x64, 0x64, 0x64));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    caption_ = new QLabel(this);
    caption_->setFont(font);
    caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Presses on the caption and the images reach the panel, which drags the window.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stretch 1 gives the caption all the spare width, which pushes the image row to the right
    // edge.
    row->addWidget(caption_, 1);
    images_ = new QHBoxLayout;
    images_->setContentsMargins(2, 0, 5, 1);
    images_->setSpacing(0);
    row->addLayout(images_);
}

QString TTitlePanel::text() const
{
    return caption_->text();
}

void TTitlePanel::setText(const QString &text)
{
    caption_->setText(text);
}

// Keeps the distance from the window's corner to the pointer, both in screen coordinates, so that
// moves can hold the same point under the pointer. With the window at (100, 100) and a press at
// (130, 110) the offset is (30, 10); dragging to (230, 160) then puts the window at (200, 150).
void TTitlePanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    dragging_ = true;
    grabOffset_ = event->globalPosition().toPoint() - window()->pos();
    event->accept();
}

// There is no release handler: the flag stays set after the button goes up and is dropped by the
// first move that arrives without the left button.
void TTitlePanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        dragging_ = false;
        return QFrame::mouseMoveEvent(event);
    }
    window()->move(event->globalPosition().toPoint() - grabOffset_);
    event->accept();
}

TMessageMemo::TMessageMemo(const QColor &background, QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("moMsg"));
    setReadOnly(true);
    // Read-only with mouse selection only: the memo never shows a caret.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, background);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
}

// clearCaption is only stored here, because the title it concerns is set after construction and
// read when the form is shown.
TBoxFrame::TBoxFrame(QWidget *owner, int titleHeight, const QFont &titleFont, bool clearCaption)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), clearCaption_(clearCaption)
{
    // The silver background shows as the 1-pixel frame around the panels.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    pnlTop = new TTitlePanel(titleHeight, titleFont, this);
    column->addWidget(pnlTop);
    body_ = new QWidget(this);
    column->addWidget(body_, 1);
}

QPushButton *TBoxFrame::flatButton(const QString &caption, const QFont &font, const QString &colour, const QIcon &glyph,
                                   QWidget *parent)
{
    auto *button = new QPushButton(glyph, caption, parent);
    button->setFlat(true);
    button->setFont(font);
    button->setFixedSize(90, 28);
    // Enter never presses a button by itself: only a click or the button's own key does.
    button->setAutoDefault(false);
    // The colour goes into the style sheet as text, so it can be a hex value such as #6B6B6B or a
    // name such as black.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }"
                                         "QPushButton:hover { background: #E8E8E8; }"
                                         "QPushButton:focus { border: 1px dotted #A0A0A0; }")
                              .arg(colour));
    return button;
}

// QDialog's own reject would end with 0. Going through done gives exec the same number that the
// Cancel buttons of the derived forms pass.
void TBoxFrame::reject()
{
    done(mrCancel);
}

QFrame *TBoxFrame::filledPanel(const QColor &colour, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    panel->setPalette(pal);
    return panel;
}

// The title is copied to the panel before it is cleared; the other order would leave the panel
// blank. With clearCaption_ set, a second showing needs the title set again first.
void TBoxFrame::showEvent(QShowEvent *event)
{
    pnlTop->setText(QStringLiteral("   ") + windowTitle());
    if (clearCaption_)
        setWindowTitle(QString());
    QDialog::showEvent(event);
    // Stacking and keyboard focus are separate requests: raise puts the box on top, activateWindow
    // asks for the focus.
    raise();
    activateWindow();
}

TMessageFrame::TMessageFrame(QWidget *owner) : TBoxFrame(owner, 30, QFont(QStringLiteral("Segoe UI"), 9), true)
{
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFrame *line = filledPanel(QColor(0xE2, 0xE2, 0xE2), body());
    line->setFixedHeight(1);
    column->addWidget(line);
    QFrame *client = filledPanel(QColor(0xFB, 0xFB, 0xFB), body());
    auto *clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(5, 5, 5, 5);
    moMsg = new TMessageMemo(QColor(0xFB, 0xFB, 0xFB), client);
    moMsg->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    clientLayout->addWidget(moMsg);
    column->addWidget(client, 1);
    // This panel gets no layout: the derived forms move their buttons to explicit positions in it.
    pnlBotom = filledPanel(QColor(0xF8, 0xF8, 0xF8), body());
    pnlBotom->setObjectName(QStringLiteral("pnlBotom"));
    pnlBotom->setFixedHeight(35);
    column->addWidget(pnlBotom);
}

// Images line up from left to right in the order of the calls, and a hidden one takes no room in
// the row. The 28-pixel height and the row's 1-pixel bottom margin fit the 30-pixel title panel.
QLabel *TMessageFrame::addImage(TBoxImage image)
{
    auto *label = new QLabel(pnlTop);
    label->setFixedSize(33, 28);
    label->setPixmap(BoxImagePixmap(image));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    pnlTop->imageRow()->addWidget(label);
    return label;
}

void TMessageFrame::showEvent(QShowEvent *event)
{
    // The text starts at its top, with nothing selected.
    moMsg->moveCursor(QTextCursor::Start);
    TBoxFrame::showEvent(event);
}

} // namespace vx::client
