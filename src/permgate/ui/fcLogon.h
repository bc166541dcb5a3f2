#pragma once
// The log-on window: user, password and domain, with the caller's picture above them. It allows
// the number of attempts the caller gives, then gives up.
#include "permgate/pgUiHost.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vx::permgate {

class TfcLogon : public QDialog {
    Q_OBJECT
public:
    TfcLogon(UiHost &host, const QString &imageFile, int attempts, QWidget *parent = nullptr);
    // 0 when a user logged on (and changed a generated password where asked to); 1 otherwise.
    int result_() const { return result_code_; }

private slots:
    void tryLogon();

private:
    UiHost &host_;
    int attemptsLeft_;
    int result_code_ = 1;
    QLineEdit *user_;
    QLineEdit *password_;
    QComboBox *domain_;
    QLabel *status_;
};

} // namespace vx::permgate
