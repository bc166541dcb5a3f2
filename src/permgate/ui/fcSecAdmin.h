#pragma once
// The plain administration window: the users, and for the chosen user the links to domains and
// systems and the function rights of the current system, as check lists; a new user and a
// password reset.
#include "permgate/pgUiHost.h"

#include <QDialog>

class QListWidget;
class QListWidgetItem;

namespace vx::permgate {

class TfcSecAdmin : public QDialog {
    Q_OBJECT
public:
    explicit TfcSecAdmin(UiHost &host, QWidget *parent = nullptr);

private slots:
    void userChanged();
    void itemChanged(QListWidgetItem *item);
    void addUser();
    void resetPassword();

private:
    void loadUsers();
    QString currentUser() const;

    UiHost &host_;
    QListWidget *users_;
    QListWidget *lists_[3];
    bool loading_ = false;
};

} // namespace vx::permgate
