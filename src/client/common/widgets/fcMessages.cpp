/*
 * Asks a question and returns the answer as the result of exec. The three images and three buttons
 * exist from construction on, with the warning image and all the buttons as the starting state. A
 * caller changes images, captions and bYesNo before showing, and the two-button arrangement is
 * made at show time.
 */
#include "fcMessages.h"
#include "fcBoxImages.h"

#include <QPointer>
#include <QPushButton>

namespace vx::client {

namespace {

// Becomes null when the form is destroyed; the form created last holds the slot.
QPointer<Tfc_Messages> gLatest;

// Lefts of the three buttons in the 498-pixel-wide bottom panel.
constexpr int kYesLeft = 213, kNoLeft = 302, kCancelLeft = 391, kButtonTop = 4;

} // namespace

Tfc_Messages::Tfc_Messages(QWidget *owner) : TMessageFrame(owner)
{
    setObjectName(QStringLiteral("fc_Messages"));
    setWindowTitle(QStringLiteral("Warning"));
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    // The size cannot change, so the buttons are placed once by constants and no resize handler is
    // needed.
    setFixedSize(500, 220);
    Image3 = addImage(TBoxImage::Information);
    Image2 = addImage(TBoxImage::Warning);
    Image1 = addImage(TBoxImage::Error);
    // An explicit hide keeps these two out of sight when the form is shown, and the row closes up
    // around the warning image.
    Image1->hide();
    Image3->hide();

    QFont bold(QStringLiteral("Segoe UI"), 9);
    bold.setBold(true);
    const QString grey = QStringLiteral("#6B6B6B");
    btnYes = flatButton(QStringLiteral("Yes"), bold, grey, ButtonGlyphIcon(TButtonGlyph::Accept), pnlBotom);
    btnNo = flatButton(QStringLiteral("No"), bold, grey, ButtonGlyphIcon(TButtonGlyph::Refuse), pnlBotom);
    btnCancel = flatButton(QStringLiteral("Cancel"), bold, grey, ButtonGlyphIcon(TButtonGlyph::Cancel), pnlBotom);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnYes->move(kYesLeft, kButtonTop);
    btnNo->move(kNoLeft, kButtonTop);
    btnCancel->move(kCancelLeft, kButtonTop);
    connect(btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    gLatest = this;
}

Tfc_Messages *Tfc_Messages::latest()
{
    return gLatest;
}

// Yes moves from 213 to 302 and No from 302 to 391, the place Cancel leaves free. Nothing moves
// them back, so clearing the flag afterwards does not restore three buttons. Escape still ends the
// box with mrCancel, so callers must expect that result from a Yes/No box too.
void Tfc_Messages::showEvent(QShowEvent *event)
{
    if (bYesNo) {
        btnCancel->hide();
        btnYes->move(kNoLeft, kButtonTop);
        btnNo->move(kCancelLeft, kButtonTop);
    }
    TMessageFrame::showEvent(event);
}

} // namespace vx::client
