#pragma once
// The e-mail settings window of one processing server (hand-over property "iServerCode"; the
// caller sets the caption, the server's name and " Email Configuration"), over
// TServerEmailSettings. The password edit is masked.
#include "ShellContext.h"
#include "client/common/widgets/fcbase.h"
#include "client/shell/ucServerEmail.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vx::client {

class Tfc_ServerEmail : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_ServerEmail(const TShellContext &context, QWidget *parent = nullptr);

    QCheckBox *chActive, *chSSL, *chAnonymousAuth;
    QLineEdit *edSMTP, *edPort, *edUserName, *edPassword, *edSucEmail, *edFailEmail;
    QComboBox *cbTLS;
    QPushButton *btnOK, *BitBtn1;

    void btnOKClick();
    void BitBtn1Click();
    void chSSLAuthClick();
    void chAnonymousAuthMouseUp();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TServerEmailRecord record() const;
    void showRecord(const TServerEmailRecord &r);
    QWidget *fieldWidget(TServerEmailField field) const;

    TShellContext context_;
    std::unique_ptr<TServerEmailSettings> settings_;
    qint64 serverCode_ = 0;
    bool loaded_ = false;
};

} // namespace vx::client
