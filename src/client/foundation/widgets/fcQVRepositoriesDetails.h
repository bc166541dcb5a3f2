#pragma once
// The details window of one registration: its type, name, database, user, server and password,
// a connection test, and Ok, which saves only a registration that connects. The test
// connection is the window's own and closes with it.
#include "client/foundation/ucRepositoryDetails.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx::client {

class Tfc_QVRepositoriesDetails : public QDialog {
    Q_OBJECT
public:
    // asNew: a new registration; otherwise the list's current row is edited.
    Tfc_QVRepositoriesDetails(TRegisteredRepositories &registrations, bool asNew, TMessageText messages,
                              QWidget *parent = nullptr);

    QGroupBox *rgPthDBType;
    QButtonGroup *typeButtons;
    QLineEdit *dbeName;
    QLineEdit *db2UserSchema;
    QLineEdit *dbeDBUser;
    QComboBox *dbeSrcDBServer;
    QLineEdit *edPassword;
    QToolButton *btnTest;
    QPushButton *btnSave;
    QPushButton *BitBtn3;

    // The registration as the fields hold it.
    TRegistration Fields() const;
    int TypeCode() const;
    void SetTypeCode(int code);
    // Test: "Connected Successfully" when it connects.
    void TestClick();
    // Ok: saves a registration that connects and closes.
    void SaveClick();
    // The window's test connection is open.
    bool TestConnected() const { return details_.Connected(); }
    void done(int result) override;

private:
    // Validates and opens the test connection; a blank field takes the focus.
    bool Tested();
    void TypeChanged(int code);
    // Before the server list drops down: the test connection closes, and an empty list is
    // filled with the servers the type offers.
    void FillServers();

    TRegisteredRepositories &registrations_;
    bool asNew_;
    TRepositoryDetails details_;
};

} // namespace vx::client
