/*
 * A viewer dialog that shows either a prepared text or a blob, the latter switchable between
 * picture and text. Showing the window starts from ViewType, so that and any plain text in Memo1
 * must be set beforehand. Image1 and Memo1 share the scroll box's content widget, and showPicture
 * and showText swap them along with the scroll box's sizing mode. Closing drops the picture and
 * the blob's files.
 */
#include "fcMemo.h"

#include "RunInstance.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vx::client {

Tfc_Memo *fc_Memo = nullptr;

// The parent counts only when the window is created; later calls return the existing window with
// its first parent.
Tfc_Memo &CreateMemoViewer(QWidget *parent) { return CreateRunInstance(fc_Memo, parent); }

Tfc_Memo::Tfc_Memo(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fc_Memo"));
    resize(611, 356);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setAlignment(Qt::AlignCenter);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(content);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Memo1 = new QPlainTextEdit(content);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    contentLayout->addWidget(Image1);
    contentLayout->addWidget(Memo1);
    ScrollBox->setWidget(content);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFlat(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    chbWraptext = new QCheckBox(QStringLiteral("Text Wrap"), this);
    chbWraptext->setObjectName(QStringLiteral("chbWraptext"));
    chbWraptext->setChecked(true);
    // clicked reports user clicks only, not setChecked, so the constructor leaves the wrap mode
    // unapplied until showEvent calls applyWrap.
    connect(chbWraptext, &QCheckBox::clicked, this, &Tfc_Memo::applyWrap);

    rb_imgText = new QGroupBox(this);
    rb_imgText->setObjectName(QStringLiteral("rb_imgText"));
    rb_imgText->setFlat(true);
    auto *items = new QHBoxLayout(rb_imgText);
    items->setContentsMargins(4, 0, 4, 0);
    rb_imgTextItems = new QButtonGroup(this);
    const QStringList captions{QStringLiteral("Image"), QStringLiteral("Text")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *item = new QRadioButton(captions[i], rb_imgText);
        // The ids 0 (Image) and 1 (Text) are the item numbers imageOrText receives.
        rb_imgTextItems->addButton(item, i);
        items->addWidget(item);
    }
    rb_imgTextItems->button(0)->setChecked(true);
    connect(rb_imgTextItems, &QButtonGroup::idClicked, this, &Tfc_Memo::imageOrText);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 6);
    bottom->addWidget(rb_imgText);
    bottom->addWidget(chbWraptext);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ScrollBox, 1);
    layout->addLayout(bottom);
    // From the text through the bottom row, left to right.
    setTabOrder(Memo1, rb_imgTextItems->button(0));
    setTabOrder(rb_imgTextItems->button(0), rb_imgTextItems->button(1));
    setTabOrder(rb_imgTextItems->button(1), chbWraptext);
    setTabOrder(chbWraptext, btnClose);
}

void Tfc_Memo::applyWrap()
{
    // Wrapped lines need only the vertical bar; unwrapped ones get both.
    const bool wrap = chbWraptext->isChecked();
    Memo1->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void Tfc_Memo::showPicture()
{
    // showText leaves this group as it is, so a blob viewed as text keeps the way back to the
    // picture, while a plain text keeps it hidden from showEvent.
    rb_imgText->show();
    Memo1->hide();
    chbWraptext->hide();
    Image1->show();
    const QImage picture = blob_.LoadPicture();
    Image1->setPixmap(QPixmap::fromImage(picture));
    // The picture at its own size; the scroll box's ranges follow it.
    ScrollBox->setWidgetResizable(false);
    // An 800 x 600 picture makes the content 800 x 600, which scrolls in a smaller window; a
    // picture that could not be loaded gives 0 x 0. The content is resized by hand because the
    // scroll box no longer does it.
    Image1->setFixedSize(picture.isNull() ? QSize(0, 0) : picture.size());
    ScrollBox->widget()->resize(Image1->size());
}

void Tfc_Memo::showText()
{
    Image1->hide();
    Image1->setFixedSize(0, 0);
    Memo1->show();
    chbWraptext->show();
    // The content now fills the viewport, so long texts scroll by Memo1's own bars.
    ScrollBox->setWidgetResizable(true);
}

void Tfc_Memo::imageOrText(int item)
{
    if (item == 0) {
        showPicture();
        return;
    }
    showText();
    // The text is loaded again on each click and replaces what Memo1 held.
    Memo1->setPlainText(blob_.LoadText().join(QLatin1Char('\n')));
}

void Tfc_Memo::showEvent(QShowEvent *event)
{
    // A window restored after minimising is shown again by the window system only: what it
    // shows stays (the blob file may already carry another name).
    if (event->spontaneous()) {
        QDialog::showEvent(event);
        return;
    }
    rb_imgText->hide();
    // The window is reused, so Text may still be checked from the last showing. Checking Image
    // here does not emit idClicked, hence the direct showPicture call below.
    rb_imgTextItems->button(0)->setChecked(true);
    Image1->clear();
    if (ViewType == vtBlob) {
        blob_.Restart();
        showPicture();
    } else {
        showText();
    }
    applyWrap();
    QDialog::showEvent(event);
    // isVisibleTo asks whether the memo shows whenever the dialog does, which is false in picture
    // mode, so only a text gets the focus and is selected.
    if (Memo1->isVisibleTo(this) && Memo1->isEnabled()) {
        Memo1->setFocus();
        Memo1->selectAll();
    }
}

// The Close button, Escape and the title bar's close button all end here through accept or reject,
// so the clean-up runs on each of these ways out.
void Tfc_Memo::done(int result)
{
    Image1->clear();
    blob_.RemoveFiles();
    QDialog::done(result);
}

} // namespace vx::client
