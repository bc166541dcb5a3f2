#include "fcFindReplaceDialog.h"

#include "fcFindDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_FindReplaceDialog::Tfc_FindReplaceDialog()
    : TFindDialogBase(QStringLiteral("Replace"), QStringLiteral(" Find & Replace "), true)
{
    edtReplace = new QLineEdit;
    fieldsLayout()->addWidget(new QLabel(QStringLiteral("Replace with:")), 1, 0);
    fieldsLayout()->addWidget(edtReplace, 1, 1);
    btnFindNext = new QPushButton(QStringLiteral("Find Next"));
    btnReplace = new QPushButton(QStringLiteral("Replace"));
    btnReplaceAll = new QPushButton(QStringLiteral("Replace All"));
    for (QPushButton *b : {btnFindNext, btnReplace, btnReplaceAll})
        buttonsLayout()->addWidget(b);
    buttonsLayout()->addStretch();
    connect(btnFindNext, &QPushButton::clicked, this, &TFindDialogBase::Find);
    connect(btnReplace, &QPushButton::clicked, this, &Tfc_FindReplaceDialog::Replace);
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { ReplaceAll(); });
}

TFindDialogBase *Tfc_FindReplaceDialog::Other() const { return &fc_FindDialog(); }

void Tfc_FindReplaceDialog::showEvent(QShowEvent *event)
{
    // A new search starts empty: an earlier replacement must not sit ready for Replace All.
    edtReplace->clear();
    TFindDialogBase::showEvent(event);
}

void Tfc_FindReplaceDialog::Replace()
{
    // Without a selection there is nothing to replace yet: the search finds the first one.
    if (OBCEditor && OBCEditor->hasSelectedText() && !OBCEditor->isReadOnly())
        OBCEditor->replaceSelectedText(edtReplace->text());
    Find();
}

int Tfc_FindReplaceDialog::ReplaceAll()
{
    if (!OBCEditor || edtText->text().isEmpty() || OBCEditor->isReadOnly())
        return 0;
    TSearchOptions options;
    options.caseSensitive = chkCase->isChecked();
    options.wholeWordsOnly = chkWHoleWord->isChecked();
    return OBCEditor->ReplaceAll(edtText->text(), edtReplace->text(), options);
}

bool Tfc_FindReplaceDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Typing a new search text drops the editor's selection, so that a following Replace cannot
    // overwrite what the old search had selected.
    if (watched == edtText && event->type() == QEvent::KeyPress && OBCEditor) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            int line = 0, index = 0;
            OBCEditor->getCursorPosition(&line, &index);
            OBCEditor->setCursorPosition(line, index);
        }
    }
    return TFindDialogBase::eventFilter(watched, event);
}

Tfc_FindReplaceDialog &fc_FindReplaceDialog()
{
    static QPointer<Tfc_FindReplaceDialog> dialog;
    if (!dialog) {
        dialog = new Tfc_FindReplaceDialog;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog.data(), &QObject::deleteLater);
    }
    return *dialog;
}

} // namespace vx::client
