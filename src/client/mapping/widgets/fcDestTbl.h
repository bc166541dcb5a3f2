#pragma once
// Tfc_DestTbl ("Destination"): one destination table of the destination tables window (its
// current row): name, population method, keys, purge and log flags, formats, processing rule,
// and for a file destination the folder, file type, file name and delimiters; the detail
// table's script handed to the script window. Logic in TDestTableEditor.
#include "client/mapping/ucDestTableEditor.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx::client {

class TFieldControls;
class Tfc_DestTables;

class Tfc_DestTbl : public QDialog {
    Q_OBJECT
public:
    explicit Tfc_DestTbl(Tfc_DestTables &owner);
    ~Tfc_DestTbl() override;

    TDestTableEditor &Editor() { return *editor_; }
    bool bReadOnly = false;

    QComboBox *dbcbTblName, *dbcbMethod, *cmbKey1, *cmbKey2, *cmbKey3, *cmbDestDir, *cmbDestFileType, *cmbVariables;
    QCheckBox *chkPurge, *chkLog, *chkIdentity;
    QLineEdit *edtDateFmt, *edtTimeFmt, *edtActionTrg, *edtFileName, *edtHeaderSep, *edtBodySep, *edtFooterSep,
        *edtHeaderQt, *edtBodyQt, *edtFooterQt;
    QToolButton *btnTrigrOn, *btnCreateDetailTable, *btnAddSystemVariable, *btnFileNameTest;
    QGroupBox *pnlFile, *gbDelimiters, *gbQualifiers;
    QPushButton *btnSave, *btnClose;

    bool Save();
    void CloseClick();
    void CreateDetailTable();
    void CheckFileName();
    void TriggerClick();
    // The script window's command for the detail table (tests replace it); true when it ran
    // the script.
    std::function<bool(const QString &caption, const QString &script)> ShowScriptWindow;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void FormShow();
    void LoadDetails();
    void showRow();
    void applyMethod(const TDestMethodRules &rules);
    QStringList keyTexts() const;

    Tfc_DestTables &owner_;
    std::unique_ptr<TDestTableEditor> editor_;
    TFieldControls *fields_;
    bool shown_ = false;
};

} // namespace vx::client
