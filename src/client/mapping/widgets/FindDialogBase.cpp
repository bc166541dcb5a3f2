/*
 * Builds the window common to both find dialogs and runs their search against the bound editor. An
 * editor window binds itself through BindFindDialogs; showing a dialog then resets the search,
 * closes the other dialog and places the window once. Find starts from the top of the text the
 * first time and continues from the caret after that, with bFirstSearch telling the two apart.
 * Hiding a dialog clears the search in the editor. The frameless window has no system title bar,
 * so eventFilter turns mouse events on two labels into moving and closing.
 */
#include "FindDialogBase.h"

#include "fcFindDialog.h"
#include "fcFindReplaceDialog.h"

#include "client/common/ucPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// Colours as the window system's blue-green-red values: 196 is red, 6579300 a dark grey.
const char *const kCloseHot = "background-color: #C40000; color: white;";
const char *const kCloseCold = "background-color: #646464; color: black;";

} // namespace

TFindDialogBase::TFindDialogBase(const QString &caption, const QString &title, bool replaceDialog)
    : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), replaceDialog_(replaceDialog)
{
    setWindowTitle(caption);
    setModal(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    setStyleSheet(QStringLiteral("TFindDialogBase { border: 1px solid #5A7EA8; }"));

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    pnlTitle = new QLabel(title);
    pnlTitle->setStyleSheet(QStringLiteral("background-color: #5A7EA8; color: white; font-weight: bold; padding: 3px;"));
    // Labels have no click or drag signals, so this dialog filters their events itself.
    pnlTitle->installEventFilter(this);
    pnlClose = new QLabel(QStringLiteral(" X "));
    pnlClose->setAlignment(Qt::AlignCenter);
    pnlClose->setToolTip(QStringLiteral(" Close "));
    pnlClose->setFixedWidth(24);
    pnlClose->installEventFilter(this);
    setClosePanelHot(false);
    titleRow->addWidget(pnlTitle, 1);
    titleRow->addWidget(pnlClose);
    outer->addLayout(titleRow);

    auto *main = new QHBoxLayout;
    main->setContentsMargins(8, 8, 8, 8);
    fields_ = new QGridLayout;
    fields_->setHorizontalSpacing(6);
    edtText = new QLineEdit;
    edtText->setMinimumWidth(220);
    edtText->installEventFilter(this);
    fields_->addWidget(new QLabel(QStringLiteral("Find what:")), 0, 0);
    fields_->addWidget(edtText, 0, 1);
    chkWHoleWord = new QCheckBox(QStringLiteral("  Whole words only"));
    chkCase = new QCheckBox(QStringLiteral("  Match case"));
    // Rows 10 and 11 keep the option boxes at the bottom: a derived dialog can put its own fields
    // in rows 1 to 9 through fieldsLayout, and empty grid rows take no height.
    fields_->addWidget(chkWHoleWord, 10, 1);
    fields_->addWidget(chkCase, 11, 1);
    buttons_ = new QVBoxLayout;
    main->addLayout(fields_, 1);
    main->addLayout(buttons_);
    outer->addLayout(main);
    connect(edtText, &QLineEdit::returnPressed, this, &TFindDialogBase::Find);
}

TSearchOptions TFindDialogBase::SearchOptions() const
{
    TSearchOptions options;
    options.caseSensitive = chkCase->isChecked();
    options.wholeWordsOnly = chkWHoleWord->isChecked();
    // The replace dialog's first search leaves the matches unmarked.
    options.highlightResults = !(replaceDialog_ && bFirstSearch);
    return options;
}

// Does nothing without a text or once the bound editor is gone (OBCEditor is a QPointer and turns
// null). After a search, found or not, the focus goes back to the editor, so the user can go on
// typing there.
void TFindDialogBase::Find()
{
    const QString text = edtText->text();
    if (text.isEmpty() || !OBCEditor)
        return;
    try {
        bool found = false;
        if (bFirstSearch) {
            OBCEditor->MoveCaretToStart();
            // SearchOptions reads bFirstSearch, so the flag may be cleared only after this call;
            // cleared earlier, the replace dialog's first search would mark its matches. If the
            // search throws, the flag stays set and the next try starts at the top again.
            found = OBCEditor->SetSearchText(text, SearchOptions()) > 0 && OBCEditor->FindNext();
            bFirstSearch = false;
        } else {
            OBCEditor->SetSearchText(text, SearchOptions());
            found = OBCEditor->FindNext();
        }
        if (!found)
            DisplayInformationBox(QStringLiteral("Search text \" ") + text + QStringLiteral(" \" not found"));
        if (OCaller)
            OCaller->activateWindow();
        OBCEditor->setFocus();
    } catch (...) {
        // A failed search leaves the dialog open and changes nothing else.
    }
}

void TFindDialogBase::showEvent(QShowEvent *event)
{
    // Enter in "Find what:" searches once: no button is the dialog's default as well.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    edtText->clear();
    bFirstSearch = true;
    // Closing the other dialog runs its hideEvent, which clears the search in the editor both are
    // bound to, before this dialog starts its own.
    if (TFindDialogBase *other = Other(); other && other != this && other->isVisible())
        other->close();
    placeOnFirstShow();
    QDialog::showEvent(event);
    edtText->setFocus();
}

void TFindDialogBase::hideEvent(QHideEvent *event)
{
    if (OBCEditor)
        OBCEditor->ClearSearchText();
    QDialog::hideEvent(event);
}

void TFindDialogBase::placeOnFirstShow()
{
    // Later shows keep the place the user dragged the dialog to.
    if (!bFirstShow)
        return;
    bFirstShow = false;
    adjustSize();
    QWidget *main = OCaller ? OCaller->window() : nullptr;
    // The caller's window may itself belong to another window; the climb ends at the outermost
    // one, and the dialog is centred on that.
    while (main && main->parentWidget())
        main = main->parentWidget()->window();
    const QRect area = main ? main->frameGeometry() : screen()->availableGeometry();
    // For a main window at left 100, top 50 and 1000 wide, a dialog 400 wide goes to x = 100 +
    // (1000 - 400) / 2 = 400 and y = 60.
    move(area.left() + (area.width() - width()) / 2, area.top() + 10);
}

void TFindDialogBase::setClosePanelHot(bool hot)
{
    pnlClose->setStyleSheet(QString::fromLatin1(hot ? kCloseHot : kCloseCold));
}

bool TFindDialogBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlClose) {
        if (event->type() == QEvent::Enter)
            setClosePanelHot(true);
        else if (event->type() == QEvent::Leave)
            setClosePanelHot(false);
        else if (event->type() == QEvent::MouseButtonRelease)
            close();
    } else if (watched == pnlTitle) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            // The distance from the window's corner to the pointer stays fixed during a drag.
            // Pressed at (310, 205) with the corner at (300, 200) it is (10, 5), so a pointer at
            // (400, 300) puts the corner at (390, 295).
            dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        } else if (event->type() == QEvent::MouseMove && dragging_) {
            move(mouse->globalPosition().toPoint() - dragOffset_);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragging_ = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Both dialogs are shared by the editor windows, so the window bound last is the one searched.
void BindFindDialogs(QWidget *caller, CodeEditor *editor)
{
    fc_FindDialog().OCaller = caller;
    fc_FindDialog().OBCEditor = editor;
    fc_FindReplaceDialog().OCaller = caller;
    fc_FindReplaceDialog().OBCEditor = editor;
    fc_FindReplaceDialog().StartPos = 0;
}

void CloseFindDialogs()
{
    fc_FindDialog().close();
    fc_FindReplaceDialog().close();
}

} // namespace vx::client
