#pragma once
// "Bulk Loader Registration": one bulk-loader database with its connection settings, connection
// test and bulk execution statement. Opened by the "Bulk Loaders" list with Open_type (mytNew,
// mytEdit) and, for an edit, iBulkDBCode. Thin over TBulkLoaderRegistration.
#include "client/refdata/ucBulkLoaderRegistration.h"
#include "client/shell/widgets/ShellContext.h"

#include <QDialog>
#include <QHash>
#include <memory>

class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace vx::client {

class Tfc_Registration : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int Open_type READ OpenType WRITE SetOpenType)
    Q_PROPERTY(qint64 iBulkDBCode READ BulkDBCode WRITE SetBulkDBCode)
    Q_PROPERTY(bool bCanClose READ CanClose)
public:
    explicit Tfc_Registration(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_Registration() override;

    int OpenType() const { return openType_; }
    void SetOpenType(int type) { openType_ = type; }
    qint64 BulkDBCode() const { return reg_ ? reg_->iBulkDBCode : code_; }
    void SetBulkDBCode(qint64 code) { code_ = code; }
    bool CanClose() const { return bCanClose; }
    TBulkLoaderRegistration &Registration() { return *reg_; }

    bool bCanClose = false;

    QTabWidget *pages;
    QLabel *lblCreatedBy, *lblCreated, *lblLastEditedBy, *lblLastEdited, *lblServer, *lblDatabase, *lblSchema;
    QLineEdit *dbeTemplateName, *edtSrcUserName, *edSrcPassword, *db2UserSchema;
    QPlainTextEdit *DBMemo1, *dbmemoADOSrc, *dbmBulkExecStat;
    QComboBox *dbcmboSrcDBType, *dbeSrcDBServer, *cmbSrcSchema;
    QComboBox *cboIsolationLevel, *cboCursorLocation, *cboCursorType, *cboExecuteOptions, *cboLockType;
    QSpinBox *spnConnTmOt, *spnComTmOt, *spnQryTmOt, *spnMaxRec, *spnCacheSize;
    QLineEdit *edReplaceFrom1, *edReplaceWith1, *edReplaceFrom2, *edReplaceWith2;
    QGroupBox *grpConnStr, *grpConfig;
    QPushButton *btnFileName, *btnTableName;
    QPushButton *btnTestConnection, *btnSave, *btnClose;
    QHash<QString, QPushButton *> presetButtons;  // by caption, "Other ..." included

    void FormShow();
    void ApplyTypeLayout();
    void btnTestConnectionClick();
    void btnSaveClick();
    void PresetClick(const QString &caption);
    // Puts a placeholder at the caret of the bulk execution statement, over any selection.
    void InsertPlaceholder(const QString &text);

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadControls();
    // Asks whether to save a changed registration; true when the window may close.
    bool mayClose();
    void focusField(const QString &column);
    void databaseEntered();
    void serverDropDown();

    TShellContext context_;
    QFormLayout *detailsForm_ = nullptr;
    std::unique_ptr<TBulkLoaderRegistration> reg_;
    int openType_ = mytNew;
    qint64 code_ = 0;
    bool shown_ = false;
    bool loading_ = false;
    bool closing_ = false;
};

} // namespace vx::client
