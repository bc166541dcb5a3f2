#pragma once
// The bulk-change window: one mode (passwords, database names, user names, servers or script
// text) set by the opener through its mode flag; "Ok" runs the change over the templates the
// main window lists, behind the wait form on a worker with its own connection, and shows the
// count. Thin over TBulkConnectionChange.
#include "client/repository/ucBulkConnectionChange.h"
#include "client/shell/widgets/ShellContext.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vx::client {

class TMainWindowTemplates;

class Tfc_ChangeTemplatePWD : public QDialog {
    Q_OBJECT
public:
    // `main` may be null: the main window of the context is used then.
    explicit Tfc_ChangeTemplatePWD(const TShellContext &context, QWidget *parent = nullptr,
                                   TMainWindowTemplates *main = nullptr);
    ~Tfc_ChangeTemplatePWD() override;

    TBulkChangeMode Mode() const { return mode_; }
    // The window's fields as the change takes them.
    TBulkChangeEntries Entries() const;
    int iChangeCount = 0;

    QComboBox *dbcmboSrcDBType;
    QLabel *lblSrcDBServer, *lblSrcSchema, *lblUserName, *lblPassword;
    QLabel *lblNewPassword, *lblNewDatabase, *lblNewUserName, *lblNewDBServer;
    QLineEdit *dbeSrcDBServer, *edtSrcUserName, *edSrcPassword, *cmbSrcDatabase;
    QLineEdit *edNewSrcPassword, *cmbNewDatabase, *edtNewSrcUserName, *dbeNewSrcDBServer;
    QGroupBox *rdDB;
    QRadioButton *rdSource, *rdDestination;
    QGroupBox *pnlReplaceText;
    QLineEdit *edtCrrentText, *edtReplaceWith;
    QPushButton *btnOK, *SpeedButton1;

    void FormShow();
    void dbcmboSrcDBTypeChange();
    void SetOkButton();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *newValueEdit() const;

    TShellContext context_;
    std::unique_ptr<TMainWindowTemplates> ownMain_;
    TMainWindowTemplates *main_;
    TBulkChangeMode mode_ = TBulkChangeMode::Passwords;
    bool shown_ = false;
};

} // namespace vx::client
