/*
 * Runs a message box that holds four images, shows one of them and remembers how it was closed.
 * The Close button and Enter in the memo each set closedBy_ and then accept; other ways out leave
 * it at Other, so it is read after exec returns. The button has no layout and is placed again on
 * every resize and activation.
 */
#include "fcErrorMsg.h"
#include "fcBoxImages.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>

namespace vx::client {

namespace {

// A QPointer becomes null when its form is destroyed. A newer form takes the slot over, and
// freeing that one does not bring an older form back.
QPointer<Tfc_ErrorMsg> gLatest;

} // namespace

Tfc_ErrorMsg::Tfc_ErrorMsg(QWidget *owner) : TMessageFrame(owner)
{
    setObjectName(QStringLiteral("fc_ErrorMsg"));
    setWindowTitle(QStringLiteral("Error"));
    resize(500, 220);
    // Added in reverse, so that Image1 ends up last in the row, at the right edge.
    Image4 = addImage(TBoxImage::Warning);
    Image3 = addImage(TBoxImage::Information);
    Image2 = addImage(TBoxImage::Success);
    Image1 = addImage(TBoxImage::Error);
    showImage(TBoxImage::Error);
    moMsg->installEventFilter(this);
    QFont bold(QStringLiteral("Segoe UI"), 9);
    bold.setBold(true);
    btnOk = flatButton(QStringLiteral("Close"), bold, QStringLiteral("#6B6B6B"), ButtonGlyphIcon(TButtonGlyph::Close),
                       pnlBotom);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    connect(btnOk, &QPushButton::clicked, this, [this] {
        closedBy_ = TMessageBoxClose::Button;
        accept();
    });
    gLatest = this;
}

Tfc_ErrorMsg *Tfc_ErrorMsg::latest()
{
    return gLatest;
}

void Tfc_ErrorMsg::showImage(TBoxImage image)
{
    // Only one image is shown; the title panel's row keeps it at the right edge, where the
    // first image sits.
    Image1->setVisible(image == TBoxImage::Error);
    Image2->setVisible(image == TBoxImage::Success);
    Image3->setVisible(image == TBoxImage::Information);
    Image4->setVisible(image == TBoxImage::Warning);
}

void Tfc_ErrorMsg::makeLarge()
{
    resize(800, 300);
}

// In a 498-pixel panel the 90-pixel button is centred at 204, so an offset of 15 puts it at 219.
void Tfc_ErrorMsg::placeButton(int offset)
{
    btnOk->move((pnlBotom->width() - btnOk->width()) / 2 + offset, (pnlBotom->height() - btnOk->height()) / 2);
}

void Tfc_ErrorMsg::showEvent(QShowEvent *event)
{
    // Replaces the picture inside Image1 only, so it has no visible effect while another image is
    // the one shown.
    if (!bError)
        Image1->setPixmap(BoxImagePixmap(TBoxImage::Success));
    TMessageFrame::showEvent(event);
}

void Tfc_ErrorMsg::resizeEvent(QResizeEvent *event)
{
    TMessageFrame::resizeEvent(event);
    // Applies the layout at once, because placeButton reads the bottom panel's width and would
    // otherwise use the old one.
    layout()->activate();
    placeButton(15);
}

void Tfc_ErrorMsg::changeEvent(QEvent *event)
{
    TMessageFrame::changeEvent(event);
    // Activation moves the button to the exact centre; a later resize shifts it 15 pixels right
    // again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        moMsg->moveCursor(QTextCursor::Start);
        placeButton(0);
    }
}

bool Tfc_ErrorMsg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == moMsg && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            closedBy_ = TMessageBoxClose::EnterInText;
            accept();
            // Returning true keeps the key from the memo and from the dialog's own Enter handling.
            return true;
        }
    }
    return TMessageFrame::eventFilter(watched, event);
}

} // namespace vx::client
