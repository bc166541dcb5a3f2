/*
 * Collects the log-on entries and passes them to the host until it accepts them, the attempts run
 * out or the user cancels. Host result 0 ends the dialog at once, while 5 first requires a
 * completed TfcChangePwd. The outcome is kept in result_code_, which starts at 1 and becomes 0
 * only on success.
 */
#include "fcLogon.h"

#include "fcChangePwd.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace vx::permgate {

// A count below 1 is raised to 1, so attempts = 0 still gives one try.
TfcLogon::TfcLogon(UiHost &host, const QString &imageFile, int attempts, QWidget *parent)
    : QDialog(parent), host_(host), attemptsLeft_(attempts < 1 ? 1 : attempts)
{
    setWindowTitle("Log On");
    auto *layout = new QVBoxLayout(this);
    const QPixmap picture(imageFile);
    // An empty path or unreadable file gives a null pixmap, and the window then has no picture
    // row.
    if (!picture.isNull()) {
        auto *image = new QLabel;
        image->setPixmap(picture);
        layout->addWidget(image);
    }
    auto *form = new QFormLayout;
    user_ = new QLineEdit;
    user_->setMaxLength(30);
    user_->setObjectName("edUser");
    password_ = new QLineEdit;
    password_->setEchoMode(QLineEdit::Password);
    password_->setObjectName("edPassword");
    domain_ = new QComboBox;
    domain_->setObjectName("cbDomain");
    domain_->addItems(host_.domains());
    form->addRow("User ID", user_);
    form->addRow("Password", password_);
    form->addRow("Domain", domain_);
    layout->addLayout(form);
    status_ = new QLabel;
    status_->setObjectName("lblStatus");
    layout->addWidget(status_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfcLogon::tryLogon);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TfcLogon::tryLogon()
{
    QString message;
    const int r = host_.tryLogon(user_->text().trimmed(), password_->text(), domain_->currentText(), message);
    // Cleared whatever the result, so a retry starts with an empty password field.
    password_->clear();
    if (r == 0 || r == 5) {
        if (r == 5) {
            // A generated or reset password: the user chooses a new one before going on.
            TfcChangePwd change(host_, message, this);
            // Cancelling the change undoes the log-on: the host is logged off and result_code_
            // stays 1.
            if (change.exec() != QDialog::Accepted) {
                host_.logOff();
                reject();
                return;
            }
        }
        result_code_ = 0;
        accept();
        return;
    }
    // With 3 attempts, two failures leave 2 and then 1, and the third reaches 0 and closes the
    // dialog.
    if (--attemptsLeft_ <= 0) {
        reject();
        return;
    }
    status_->setText(message);
}

} // namespace vx::permgate
