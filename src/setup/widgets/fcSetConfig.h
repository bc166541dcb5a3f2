#pragma once
// The set-up wizard of the installer and the configuration program: the repository and the
// security database's connection, the component's folders and settings, and the OK button that
// runs the mode's step. Its rules live in TSetConfigRules; this window maps widgets onto them.
#include "setup/ucSetConfigRules.h"
#include "setup/ucWizardHost.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace vx::client {
class TTitlePanel;
}

namespace vx::setup {

class Tfc_SetConfig : public QDialog, public TConfigWizard {
    Q_OBJECT
public:
    // progress: the progress window the steps report through (its boxes too); host: the
    // installer's main window, refreshed after a repository was created (null: none).
    Tfc_SetConfig(TSetupReporter &progress, TWizardHost *host, QWidget *parent = nullptr);
    ~Tfc_SetConfig() override;

    void showModal(TSetupMode mode, const QString &okCaption, const QString &configurationPath) override;

    // The setup program's folder (the setup medium); by default the running program's.
    void setProgramFolder(const QString &folder);
    TSetConfigRules &rules() { return *rules_; }

    client::TTitlePanel *pnlTitle;
    QTabWidget *pgcMain;
    QWidget *tabShtSystem;
    QWidget *tabShtSecurity;
    QGroupBox *rdgrpApplication;
    QButtonGroup *componentButtons;
    QGroupBox *rgDBType;
    QButtonGroup *typeButtons;
    QLineEdit *edDatabase, *edUserName, *edDBServer, *edPassword;
    QPushButton *btntest;
    QWidget *pnlMain;
    QLineEdit *edAppPlath;
    QToolButton *btnAppPath;
    QLabel *lblLogPath;
    QLineEdit *edLogPath;
    QComboBox *cboPoolEvery, *cboMaxThreads;
    QCheckBox *chDBLog;
    QGroupBox *rgSecDBType;
    QButtonGroup *secTypeButtons;
    QLineEdit *edSecDatabase, *edSecUserName, *edSecDBServer, *edSecPassword;
    QPushButton *SpeedButton3;
    QPushButton *btnTestSecDB;
    QCheckBox *chbxLoginPassword;
    QWidget *pnlAdmin;
    QLineEdit *edAdminPassword, *edAdminConfirm;
    QCheckBox *chbCreateFldrs;
    QPushButton *btnSetonfig;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void build();
    QWidget *buildSystemTab();
    QWidget *buildSecurityTab();
    void applyLayout();
    void chooseComponent(int component);
    void typeChosen(bool security);
    void refreshButtons();
    void showFields();
    // The fields as the widgets show them; readFields hands them to the set-up object.
    TSetupFields fieldsFromWidgets() const;
    void readFields();
    void focusError(const TFocusError &error);
    // The fields handed over for a connection test; false (told) when the two names are equal.
    bool readFieldsForTest();
    // Runs a connection test and tells its result (a failure without text only when asked).
    void runTest(const std::function<bool()> &test, bool quietWithoutText);
    void testSystem();
    void testSecurity();
    void copySystemDetails();
    void pickApplicationFolder();
    void runOk();

    TSetupReporter &progress_;
    TWizardHost *host_;
    std::unique_ptr<TSetConfigRules> rules_;
    TWizardLayout layout_;
    bool moved_ = false;
};

} // namespace vx::setup
