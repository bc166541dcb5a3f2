/*
 * Turns box requests into modal forms. The show methods drop any wait cursor, create a form owned
 * by the window in use, copy the request into it and block until the person closes it; the form
 * lives for that call alone. Everything is set before exec, because the forms read their title and
 * flags when shown. Errors have a fallback to a plain QMessageBox.
 */
#include "fcPrompter.h"
#include "fcErrorMsg.h"
#include "fcInputQuery.h"
#include "fcMessages.h"
#include "WindowOwnership.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vx::client {

namespace {

// A box always shows the arrow, whatever a long operation left behind.
void restoreDefaultCursor()
{
    // Override cursors are stacked and nested operations may have pushed several, so one restore
    // would not be enough.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// A box belongs to the window the person works in, even while no window has the focus.
QWidget *ownerWindow()
{
    return TWindowOwnership::WindowInUse();
}

// closedBy is read after exec has returned, while the form still exists.
TMessageBoxClose execMessageForm(Tfc_ErrorMsg &form, const TMessageBoxRequest &request)
{
    form.setWindowTitle(request.caption);
    form.showImage(request.image);
    if (request.large)
        form.makeLarge();
    form.moMsg->setPlainText(request.text);
    form.exec();
    return form.closedBy();
}

} // namespace

// The caller owns the form even when it has a parent widget: destroying a child first removes it
// from its parent, so it is not deleted twice.
std::unique_ptr<Tfc_ErrorMsg> TWidgetPrompter::newMessageForm(QWidget *owner)
{
    return std::make_unique<Tfc_ErrorMsg>(owner);
}

TMessageBoxClose TWidgetPrompter::showMessageBox(const TMessageBoxRequest &request)
{
    restoreDefaultCursor();
    // For the other kinds an exception goes on to the caller.
    if (request.image != TBoxImage::Error) {
        auto form = newMessageForm(ownerWindow());
        return execMessageForm(*form, request);
    }
    // An error must reach the user even when its box cannot be built.
    try {
        auto form = newMessageForm(ownerWindow());
        return execMessageForm(*form, request);
    } catch (...) {
        // Unwinding has already destroyed the failed form. The plain box does not report how it
        // was closed, hence Other.
        QMessageBox::critical(ownerWindow(), request.caption, request.text, QMessageBox::Ok);
        return TMessageBoxClose::Other;
    }
}

int TWidgetPrompter::showQuestionBox(const TQuestionBoxRequest &request)
{
    restoreDefaultCursor();
    Tfc_Messages form(ownerWindow());
    form.setWindowTitle(request.caption);
    form.moMsg->setPlainText(request.text);
    form.bYesNo = request.yesNoOnly;
    form.btnYes->setText(request.yesCaption);
    form.btnNo->setText(request.noCaption);
    // The form starts with the warning image. Error swaps in Image1, and any remaining kind,
    // Success included, gets the information image.
    if (request.image != TBoxImage::Warning) {
        form.Image2->hide();
        (request.image == TBoxImage::Error ? form.Image1 : form.Image3)->show();
    }
    return form.exec();
}

int TWidgetPrompter::showInputBox(const TInputBoxRequest &request, QString &editedValue)
{
    restoreDefaultCursor();
    Tfc_InputQuery form(ownerWindow());
    form.resize(request.width, request.height);
    form.setWindowTitle(request.caption);
    form.lblTitle->setText(request.prompt);
    // The label was created empty and is in no layout, so it must be sized to its new text here.
    form.lblTitle->adjustSize();
    form.edValue->setText(request.value);
    // Pointing at the caller's variable is enough, since exec returns before that reference can
    // end; on Cancel the variable keeps its value.
    form.pReturnValue = &editedValue;
    return form.exec();
}

void TWidgetPrompter::showPlainMessage(const QString &text, const QString &caption)
{
    restoreDefaultCursor();
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, ownerWindow());
    box.exec();
}

} // namespace vx::client
