/*
 * Lets the current user replace the password, with the host deciding whether the change stands. OK
 * leads to change(), which compares the two new entries and then asks the host. The dialog is
 * accepted only on the host's 1, so callers can read Accepted as a completed change. After a
 * refusal it stays open with the entries kept, and the user may try again or cancel.
 */
#include "fcChangePwd.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vx::permgate {

TfcChangePwd::TfcChangePwd(UiHost &host, const QString &reason, QWidget *parent) : QDialog(parent), host_(host)
{
    setWindowTitle("Change Password");
    auto *layout = new QVBoxLayout(this);
    if (!reason.isEmpty())
        layout->addWidget(new QLabel(reason));
    auto *form = new QFormLayout;
    old_ = new QLineEdit;
    new1_ = new QLineEdit;
    new2_ = new QLineEdit;
    for (QLineEdit *e : {old_, new1_, new2_})
        e->setEchoMode(QLineEdit::Password);
    old_->setObjectName("edOld");
    new1_->setObjectName("edNew");
    new2_->setObjectName("edConfirm");
    form->addRow("User ID", new QLabel(host_.currentUser()));
    form->addRow("Old password", old_);
    form->addRow("New password", new1_);
    form->addRow("Confirm", new2_);
    layout->addLayout(form);
    status_ = new QLabel;
    status_->setObjectName("lblStatus");
    layout->addWidget(status_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfcChangePwd::change);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TfcChangePwd::change()
{
    // Two differing entries stop here, before the host is asked.
    if (new1_->text() != new2_->text()) {
        status_->setText("The new passwords differ.");
        return;
    }
    QString message;
    // Any result but 1 is a refusal, and message is then shown as its reason.
    if (host_.changePassword(old_->text(), new1_->text(), message) == 1) {
        accept();
        return;
    }
    status_->setText(message);
}

} // namespace vx::permgate
