/*
 * Replaces one text by another in the paths of the data folders and tells how many values changed.
 * The constructor builds the form and wires its two buttons. Ok hands both texts and the case
 * option to TDataFolders, then leaves the dialog open for another pair. Close rejects the dialog
 * and undoes nothing that Ok has already done. The folders are held by reference, so they must
 * outlive the dialog.
 */
#include "fcDirFindReplace.h"

#include "client/common/ucPrompter.h"
#include "client/refdata/ucDataFolders.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_Dir_FindReplace::Tfc_Dir_FindReplace(TDataFolders &folders, QWidget *parent) : QDialog(parent), folders_(folders)
{
    setWindowTitle(QStringLiteral("Find Replace"));
    resize(460, 150);
    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtReplace = new QLineEdit(this);
    edtReplace->setObjectName(QStringLiteral("edtReplace"));
    form->addRow(QStringLiteral("Find what"), edtFind);
    form->addRow(QStringLiteral("Replace with"), edtReplace);
    column->addLayout(form);
    chkMatchcase = new QCheckBox(QStringLiteral("    Match case"), this);
    chkMatchcase->setObjectName(QStringLiteral("chkMatchcase"));
    column->addWidget(chkMatchcase);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("Ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // With auto-default off here, Enter in either edit presses Ok and not Close.
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    column->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfc_Dir_FindReplace::btnOKClick()
{
    // Assigned only when ReplaceInPaths returns, so a throw leaves the 0 in place.
    int changed = 0;
    RunShowingError(
        [&] { changed = folders_.ReplaceInPaths(edtFind->text(), edtReplace->text(), chkMatchcase->isChecked()); });
    DisplayInformationBox("Number of changed values: " + QString::number(changed));
    edtFind->setFocus();
}

} // namespace vx::client
