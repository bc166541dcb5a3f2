#pragma once
// The current user's password change: old password, new password twice.
#include "permgate/pgUiHost.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace vx::permgate {

class TfcChangePwd : public QDialog {
    Q_OBJECT
public:
    TfcChangePwd(UiHost &host, const QString &reason, QWidget *parent = nullptr);

private slots:
    void change();

private:
    UiHost &host_;
    QLineEdit *old_;
    QLineEdit *new1_;
    QLineEdit *new2_;
    QLabel *status_;
};

} // namespace vx::permgate
