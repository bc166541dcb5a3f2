#pragma once
// "Pathmere Registration": registers, tests and deletes one outside database by sSYSType ("SEC"
// the security database, "PTH" the exploration repository, "MDM" the master-data database).
// Thin over TDatabaseRegistration; the connection test opens its own connection.
#include "client/refdata/ucDatabaseRegistration.h"
#include "client/shell/widgets/ShellContext.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vx::client {

class Tfc_PathmereReg : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString sSYSType READ SysType WRITE SetSysType)
    Q_PROPERTY(QString sDBTypeCaption READ DBTypeCaption WRITE SetDBTypeCaption)
    Q_PROPERTY(bool bDeleteRegistration READ DeleteShown WRITE SetDeleteShown)
public:
    explicit Tfc_PathmereReg(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_PathmereReg() override;

    QString SysType() const { return sSYSType; }
    void SetSysType(const QString &type) { sSYSType = type; }
    QString DBTypeCaption() const;
    void SetDBTypeCaption(const QString &caption);
    bool DeleteShown() const;
    void SetDeleteShown(bool shown);

    QString sSYSType = QStringLiteral("PTH");
    TDatabaseRegistration *Registration() const { return reg_.get(); }

    QGroupBox *rgPthDBType;
    QList<QRadioButton *> typeItems;
    QLineEdit *db2UserSchema, *dbeUserName, *edPassword;
    QComboBox *dbeSrcDBServer;
    QPushButton *SpeedButton1, *btnSave, *btnDelReg, *BitBtn3;

    void FormShow();
    void rgPthDBTypeClick(int item);
    void SpeedButton1Click();
    void btnSaveClick();
    void btnDelRegClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The typed values into the registration; false (after the error box) when the test fails.
    // The index of the chosen database type item.
    int checkedTypeItem() const;
    void readControls();
    bool testConnection();
    void refreshConnections();
    void serverDropDown();

    TShellContext context_;
    std::unique_ptr<TDatabaseRegistration> reg_;
    bool shown_ = false;
    bool loading_ = false;
};

} // namespace vx::client
