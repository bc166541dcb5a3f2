#pragma once
// Tfc_Cfg ("Processing Sequence"): edits the template window's current processing sequence
// (its IMP_CFG row in the edit buffer): name, source file or plug-in, record keys, incremental
// column, processed-records table, and the buttons that open the sequence's texts in the SQL
// and script editor. Its show and Save are commit points of the edit buffer. Opened by class
// name with the template window as "Ofc_Config"; a launcher for one text is RunLauncher, which
// shows no window of its own.
#include "ClosingStepForm.h"
#include "SequenceEditorCaller.h"
#include "client/shell/widgets/ShellContext.h"
#include "client/templates/ucCfgOpenType.h"
#include "client/templates/ucSequenceEditor.h"
#include "client/templates/ucSourceFormatScope.h"

#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vx::client {

class TFieldControls;
class TClosePanel;
class TTitlePanel;

class Tfc_Cfg : public TClosingStepForm {
    Q_OBJECT
    // Hand-over values and the state the SQL and script editor reads of its caller.
    Q_PROPERTY(QObject *Ofc_Config READ Ofc_Config WRITE setOfc_Config)
    Q_PROPERTY(int CFG_OpenType MEMBER CFG_OpenType)
    Q_PROPERTY(int Open_type READ openType)
    Q_PROPERTY(QString sDBFldName MEMBER sDBFldName)
    Q_PROPERTY(QString sPrefix MEMBER sPrefix)
    Q_PROPERTY(bool bAddIncClause MEMBER bAddIncClause)
    Q_PROPERTY(bool bShown MEMBER bShown)
    Q_PROPERTY(QString IncFieldText READ IncFieldText)
    Q_PROPERTY(bool RowInserting READ RowInserting)
public:
    explicit Tfc_Cfg(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_Cfg() override;

    QObject *Ofc_Config() const { return callerObject_; }
    void setOfc_Config(QObject *caller);

    int CFG_OpenType = opNormal;
    TMyOpenType Open_type = mytView;
    QString sDBFldName, sPrefix;
    bool bAddIncClause = false;
    bool bShown = false;
    int openType() const { return int(Open_type); }
    QString IncFieldText() const;
    bool RowInserting() const;

    // The show preparation (also run unseen by RunLauncher).
    void PrepareShow();
    // The current row's source SQL; valid, not locked.
    Q_INVOKABLE QString GetSourceQry();
    // The test operations the SQL and script editor runs on a "B_", "H_" or "F_" text.
    Q_INVOKABLE void btnTestSqlClick();
    Q_INVOKABLE void btnExecHdrClick();
    Q_INVOKABLE void btnExecFtrClick();
    // The text buttons: the editor opened on the button's column.
    void OpenTextEditor(const TCfgTextButton &button, bool addIncClause = false);
    // Save's checks, the post and the commit; false when a check failed (its message shown).
    bool Save();
    // The processed-records table script and its script window.
    void ShowAcceptedTableScript();
    QStringList AcceptedTableScriptLines();

    // Launcher mode without an invisible modal window: the show preparation runs on a window
    // that is never shown, the SQL and script editor opens with it as its caller, then the
    // window is freed. The caller's text buttons use this.
    static void RunLauncher(const TShellContext &context, QObject *templateWindow, TCFG_OpenType type);

    // controls
    QLabel *lblStatus, *lblFileName;
    // The title bar of the borderless window: caption (dragging it moves the window) and close
    // panel.
    TTitlePanel *titlePanel;
    TClosePanel *pnlClose;
    QWidget *pnlName, *pnlFileName;
    QLineEdit *edtName, *edtIncType, *edtIncValue, *edtAcceptedTbl;
    QComboBox *cmbFileName, *cmbKey1, *cmbKey2, *cmbKey3, *cmbIncField;
    QPushButton *btnClearKey2, *btnClearKey3, *btnAddCondition, *btnCreateScript;
    QCheckBox *chkPurge;
    QGroupBox *gbKeys, *gbIncremental, *gbProcessed;
    QPushButton *btnSqlStatement, *btnEventScripts, *btnServerSide, *btnFileHeader, *btnFileFooter;
    QPushButton *btnTestSql, *btnExecHdr, *btnExecFtr, *btnSave;

protected:
    void showEvent(QShowEvent *event) override;
    bool CloseStep() override;

private:
    TQueryDataSet &row() const;
    TQueryDataSet &srcFields() const;
    TQueryDataSet &impSrc() const;
    QString srcType() const;
    bool rowEditing() const;
    bool viewMode() const { return Open_type == mytView; }
    void commitBuffer();
    // The key and incremental lists filled from the source columns, the key controls set.
    void FillKeyLists();
    void SetKeyControls();
    void KeyChanged(int key);
    void IncrementalChanged();
    void ClearKey(int fromKey);
    void TableNameChanged();
    void RefreshTextButtons();
    void ApplyViewMode();
    void focusBox(TCfgBox box);
    void testText(const QString &text, const QString &caption, const QString &section);
    void ShowSourceSqlResult(const QString &text, const QString &caption, const QString &section);
    void afterEditor(const TCfgTextButton &button);

    TShellContext context_;
    QPointer<QObject> callerObject_;
    TSequenceEditorCaller *caller_ = nullptr;
    TFieldControls *fields_;
    std::unique_ptr<TSourceFormatScope> formats_;
    TCfgColumnLists lists_;
    TCfgLayout layout_;
    bool prepared_ = false;
};

} // namespace vx::client
