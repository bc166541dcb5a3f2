/*
 * Edits one server's e-mail settings, held as a single record. The first showing creates settings_
 * and loads the record into the controls; record() gathers them again for OK, for the test mail
 * and for the SSL rule. OK validates, saves and closes, while the test mail uses the controls as
 * they stand, without saving. Errors are shown in a box and leave the window open, except a failed
 * load, which closes it.
 */
#include "fcServerEmail.h"

#include "TabOrder.h"
#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "common/ucAppConstants.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace vx::client {

namespace {

// The edit is made without a parent. Adding it to a group box's grid gives it one, and with that
// an owner that deletes it.
QLineEdit *lineEdit(const char *name, int maxLength)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

void addRow(QGridLayout *grid, int row, const QString &caption, QWidget *field)
{
    auto *label = new QLabel(caption);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
}

} // namespace

Tfc_ServerEmail::Tfc_ServerEmail(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_ServerEmail"));
    setWindowTitle(QStringLiteral("Email Configuration"));
    resize(479, 470);

    chActive = new QCheckBox(QStringLiteral("    Enable Email"));
    chActive->setObjectName(QStringLiteral("chActive"));
    edSMTP = lineEdit("edSMTP", 100);
    edPort = lineEdit("edPort", 10);
    // The validator narrows what can be typed, but an unfinished entry such as an empty field can
    // still reach record(), which takes the port as text.
    edPort->setValidator(new QIntValidator(0, 65535, edPort));
    chSSL = new QCheckBox(QStringLiteral("Server requires secure connection (SSL)"));
    chSSL->setObjectName(QStringLiteral("chSSL"));
    cbTLS = new QComboBox;
    cbTLS->setObjectName(QStringLiteral("cbTLS"));
    cbTLS->addItems({QStringLiteral("UseRequireTLS"), QStringLiteral("UseExplicitTLS"), QStringLiteral("UseImplicitTLS"),
                     QStringLiteral("NoTLSSupport")});
    edSucEmail = lineEdit("edSucEmail", 100);
    edFailEmail = lineEdit("edFailEmail", 100);
    chAnonymousAuth = new QCheckBox(QStringLiteral("    Anonymous Authentication"));
    chAnonymousAuth->setObjectName(QStringLiteral("chAnonymousAuth"));
    edUserName = lineEdit("edUserName", 100);
    edPassword = lineEdit("edPassword", 100);
    edPassword->setEchoMode(QLineEdit::Password);
    // The number is a character code: 42 is the asterisk, shown in place of each password
    // character.
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    auto *smtpBox = new QGroupBox(QStringLiteral(" Outgoing Mail Server (SMTP) "));
    auto *smtp = new QGridLayout(smtpBox);
    smtp->addWidget(chActive, 0, 0, 1, 2);
    addRow(smtp, 1, QStringLiteral("SMTP Server"), edSMTP);
    addRow(smtp, 2, QStringLiteral("Port Number"), edPort);
    smtp->addWidget(chSSL, 3, 0, 1, 2);
    addRow(smtp, 4, QStringLiteral("TLS"), cbTLS);
    addRow(smtp, 5, QStringLiteral("Success Email"), edSucEmail);
    addRow(smtp, 6, QStringLiteral("Failure Email"), edFailEmail);
    auto *authBox = new QGroupBox(QStringLiteral(" SMTP Authentication "));
    auto *auth = new QGridLayout(authBox);
    auth->addWidget(chAnonymousAuth, 0, 0, 1, 2);
    addRow(auth, 1, QStringLiteral("User Name"), edUserName);
    addRow(auth, 2, QStringLiteral("Password"), edPassword);

    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(10, 10, 10, 6);
    column->addWidget(smtpBox);
    column->addWidget(authBox);
    column->addStretch(1);

    btnOK = new QPushButton(QStringLiteral("OK"), BottomPanelBase);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    BitBtn1 = new QPushButton(QStringLiteral("Send Test Email"), BottomPanelBase);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton *b : {btnOK, BitBtn1})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout(BottomPanelBase);
    // The wide right margin keeps the two buttons clear of the close button, which is not part of
    // this layout.
    buttons->setContentsMargins(8, 4, 100, 3);
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);

    connect(btnOK, &QPushButton::clicked, this, &Tfc_ServerEmail::btnOKClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfc_ServerEmail::BitBtn1Click);
    // clicked, unlike toggled, is not raised by setChecked(). Loading a record therefore does not
    // run the SSL rule and cannot replace the stored TLS mode.
    connect(chSSL, &QCheckBox::clicked, this, &Tfc_ServerEmail::chSSLAuthClick);
    connect(chAnonymousAuth, &QCheckBox::clicked, this, &Tfc_ServerEmail::chAnonymousAuthMouseUp);
    SetTabOrderChain({chActive, edSMTP, edPort, chSSL, cbTLS, edSucEmail, edFailEmail, chAnonymousAuth, edUserName,
                 edPassword, BitBtn1, btnOK, pbtnCloseBase});
}

void Tfc_ServerEmail::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // Showing the window again after hiding it must not reload the record, as that would overwrite
    // what the user has entered.
    if (loaded_)
        return;
    loaded_ = true;
    serverCode_ = qint64(property("iServerCode").toDouble());
    try {
        settings_ = std::make_unique<TServerEmailSettings>(*context_.dm);
        showRecord(settings_->Load(serverCode_));
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        // Closing is put off until control returns to the event loop, because the window is still
        // in the middle of being shown here.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void Tfc_ServerEmail::showRecord(const TServerEmailRecord &r)
{
    // Only 1 ticks the box. Another stored number shows as unticked, and record() then gives 0 for
    // it. The other two flags follow the same rule.
    chActive->setChecked(r.iActive == 1);
    edSMTP->setText(r.sSMTP);
    edPort->setText(r.iIPPort);
    chSSL->setChecked(r.iSSL == 1);
    const int tls = cbTLS->findText(r.sTLS);
    if (tls >= 0)
        cbTLS->setCurrentIndex(tls);
    else {
        // A mode another program stored stays as it is.
        cbTLS->addItem(r.sTLS);
        // The added entry is the last one: after the four built-in modes it gets index 4. record()
        // reads the box's current text, so an unfamiliar mode is saved back unchanged unless the
        // user picks another.
        cbTLS->setCurrentIndex(cbTLS->count() - 1);
    }
    chAnonymousAuth->setChecked(r.iAnonymousAuth == 1);
    edUserName->setText(r.sUserName);
    edPassword->setText(r.sPassword);
    edSucEmail->setText(r.sSucEmail);
    edFailEmail->setText(r.sFailEmail);
    // Called by hand because setChecked() raises no clicked signal; without it the two credential
    // fields would not follow the loaded flag.
    chAnonymousAuthMouseUp();
}

// Builds a fresh record from the controls. The server code has no control and comes from the value
// kept at loading. User name and password are included even while their fields are disabled, so
// ticking anonymous authentication does not blank them here.
TServerEmailRecord Tfc_ServerEmail::record() const
{
    TServerEmailRecord r;
    r.iServerCode = serverCode_;
    r.iActive = chActive->isChecked() ? 1 : 0;
    r.sSMTP = edSMTP->text();
    r.iIPPort = edPort->text();
    r.iSSL = chSSL->isChecked() ? 1 : 0;
    r.sTLS = cbTLS->currentText();
    r.iAnonymousAuth = chAnonymousAuth->isChecked() ? 1 : 0;
    r.sUserName = edUserName->text();
    r.sPassword = edPassword->text();
    r.sSucEmail = edSucEmail->text();
    r.sFailEmail = edFailEmail->text();
    return r;
}

QWidget *Tfc_ServerEmail::fieldWidget(TServerEmailField field) const
{
    switch (field) {
    case TServerEmailField::SMTP: return edSMTP;
    case TServerEmailField::Port: return edPort;
    case TServerEmailField::SuccessEmail: return edSucEmail;
    case TServerEmailField::UserName: return edUserName;
    case TServerEmailField::Password: return edPassword;
    }
    // Reached only by a value outside the cases above; the caller sets the focus on the result
    // without a null check, so a widget is needed.
    return edSMTP;
}

void Tfc_ServerEmail::chSSLAuthClick()
{
    TServerEmailRecord r = record();
    // The rule changes a temporary copy, and only its TLS mode is taken back. The box is not
    // editable, so setCurrentText() selects a matching item and does nothing when there is none.
    TServerEmailSettings::SslClicked(r, chSSL->isChecked());
    cbTLS->setCurrentText(r.sTLS);
}

void Tfc_ServerEmail::chAnonymousAuthMouseUp()
{
    // The rule expects the flag as the record stores it, 1 or 0. This runs for a click and at the
    // end of showRecord().
    const bool enabled = TServerEmailSettings::CredentialsEnabled(chAnonymousAuth->isChecked() ? 1 : 0);
    edUserName->setEnabled(enabled);
    edPassword->setEnabled(enabled);
}

void Tfc_ServerEmail::btnOKClick()
{
    // Still null before the first showing, or when creating the settings object failed and the
    // window is about to close.
    if (!settings_)
        return;
    const TServerEmailRecord r = record();
    // Validate() gives back a failure with a message and a field, or nothing. On a failure the
    // focus moves to that field and nothing is saved.
    if (const auto failed = settings_->Validate(r)) {
        DisplayErrorBox(failed->message);
        fieldWidget(failed->field)->setFocus();
        return;
    }
    try {
        // When saving throws, the entries stay in the open window for another try, and
        // bDataChanged is not set by this attempt.
        settings_->Save(r);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return;
    }
    bDataChanged = true;
    accept();
}

void Tfc_ServerEmail::BitBtn1Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    try {
        // Both arguments are worked out inside the try block, so a std::exception from them is
        // reported like one from the sending itself. Validate() is not called on this path.
        error = TServerEmailSettings::SendTestEmails(record(), GetComputerNameUpper());
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // Override cursors are stacked, so the one set above needs exactly one restore. Doing it
    // before the error box gives the user the normal pointer there.
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        DisplayErrorBox(error);
    activateWindow();
}

} // namespace vx::client
