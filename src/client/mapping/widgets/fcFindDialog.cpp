/*
 * Supplies the one shared find window: a single Find button wired to the base class's search, with
 * the find-and-replace window named as its counterpart.
 */
#include "fcFindDialog.h"

#include "fcFindReplaceDialog.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_FindDialog::Tfc_FindDialog() : TFindDialogBase(QStringLiteral("Find"), QStringLiteral(" Find "), false)
{
    btnFind = new QPushButton(QStringLiteral("Find"));
    buttonsLayout()->addWidget(btnFind);
    buttonsLayout()->addStretch();
    connect(btnFind, &QPushButton::clicked, this, &TFindDialogBase::Find);
}

TFindDialogBase *Tfc_FindDialog::Other() const { return &fc_FindReplaceDialog(); }

Tfc_FindDialog &fc_FindDialog()
{
    // Made once and freed with the application, before the window system goes away.
    static QPointer<Tfc_FindDialog> dialog;
    // QPointer turns null once the dialog is deleted, so a later call builds a new one instead of
    // returning a dangling reference.
    if (!dialog) {
        dialog = new Tfc_FindDialog;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog.data(), &QObject::deleteLater);
    }
    return *dialog;
}

} // namespace vx::client
