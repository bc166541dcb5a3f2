#pragma once
// "Configuration": the run-time settings of a finalised template edited without opening it for
// editing: its security level and caveat, three rule switches, the template plug-in and its
// configuration file, and the connection parameters of its source and destination. The
// template window opens it on its own rows; the job details window on its template's two
// connection rows (directly, or by class name with the hand-over values below). Thin over
// TDBConfigSettings.
#include "ClosingStepForm.h"
#include "client/templates/ucDBConfigSettings.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vx::client {

class TFieldControls;

class Tfc_DBConfig : public TClosingStepForm {
    Q_OBJECT
public:
    // `sqlServerInstances`: the main window's list of SQL Server instances (lsOLEDBSQLServers).
    Tfc_DBConfig(TTemplateDialogCaller &caller, Tdm_main &dm, const QStringList &sqlServerInstances,
                 QWidget *parent = nullptr);
    // Opened by class name from the job details window: the caller is made when the dialog is
    // shown from the hand-over values "qry_IMP_SRC" and "qry_IMP_DEST" (the job template's
    // connection rows, as QObject pointers to TQueryDataSet) and "bDBSrc", "bDBDest".
    Tfc_DBConfig(Tdm_main &dm, const QStringList &sqlServerInstances, QWidget *parent = nullptr);
    ~Tfc_DBConfig() override;

    // Template Details and Template Plug-in
    QWidget *pnlHeader;
    QComboBox *cmbClass, *cmbCaveat;
    QPushButton *btnRemoveCaveat;
    QCheckBox *chkRulesTrgOn, *chkLoadBalance, *chkWhatIf;
    QComboBox *dbcbPlgName, *dbcbPlgCfgName;
    // the two connection sides
    struct TSideControls {
        QWidget *panel;           // the whole side: parameters and connection string
        QGroupBox *group;         // " ... Database Parameters "
        QWidget *pnlLogin;        // server, name, user, password
        QWidget *lblServer;
        QComboBox *cmbServer;
        QLineEdit *edtSchema, *edtUser, *edtPassword;
        QPushButton *btnTest;
        QLineEdit *edtConnTmOt, *edtComTmOt, *edtQryTmOt;
        QComboBox *cmbLockType, *cmbMarshal, *cmbCursorLoc, *cmbIsolation, *cmbCursorType;
        QGroupBox *grpConnStr;    // " ... Connection String "
        QPlainTextEdit *memConnStr;
    };
    TSideControls src{}, dest{};
    // source only
    QComboBox *cmbSrcExecOptions;
    QLineEdit *edtSrcCacheSize, *edtSrcMaxRec;
    // destination only
    QLineEdit *edtDestCommitEvery;
    QComboBox *cmbDestTransControl, *cmbDestStopDBErr;
    QPushButton *btnSave;

    TDBConfigSettings *Settings() const { return settings_.get(); }

    void btnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    // Close: the save question for changed connection rows, the window's choices given back.
    bool CloseStep() override;

private:
    void build();
    TSideControls buildSide(bool source);
    void bindControls();
    // FormShow: the caller's choices, the layout by caller and types.
    void prepare();
    void applyLayout(const TDBConfigLayout &layout);
    void caveatChanged(int index);
    void fillPlugInList(QComboBox *box, bool libraries);
    // The password boxes as when they are left.
    void passwordsLeft();

    Tdm_main &dm_;
    QStringList sqlServers_;
    TTemplateDialogCaller *caller_ = nullptr;
    std::unique_ptr<TJobDetailsRows> handedOver_;
    std::unique_ptr<TDBConfigSettings> settings_;
    TFieldControls *fields_ = nullptr;
    bool prepared_ = false;
    bool loading_ = false;
};

} // namespace vx::client
