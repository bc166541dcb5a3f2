#pragma once
// The SQL and script editor: one text of the current processing sequence (source SQL, file
// header or footer SQL, server-side scripts, before-record scripts) edited in the code editor and
// written back into the caller's sequence row. Hand-over (properties): "sDBFldName", "sPrefix",
// "bAddIncClause", "sIncFieldName", "bViewMode", "bTemplateEditable", "bPlugInSource",
// "sSourceQry" (the sequence's source SQL), "ds_Imp_Cfg" (the sequence row, a TQueryDataSet) and
// "MemoEditHooks" (what the sequence editor does for it: SQL test, source columns, triggers),
// "Ofc_Config" (the template window it opens over).
#include "client/common/widgets/fcbase.h"
#include "client/mapping/ucMemoEditSave.h"
#include "client/mapping/ucScriptCheck.h"
#include "client/common/ucTextFileEncoding.h"
#include "client/shell/widgets/ShellContext.h"

#include <QMetaType>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace vx::client {

class CodeEditor;
class TMyDBGrid;
class TQueryDataSet;

struct TMemoEditHooks {
    // Runs an SQL section's text in the source SQL window; its error text, empty after a good run.
    std::function<QString(const QString &prefix, const QString &text)> testSql;
    // The template's source columns of the sequence, in their current order.
    std::function<QList<TScriptColumn>()> sourceColumns;
    // Sets every destination table's processing trigger of the sequence to "_FALSE"; their count.
    std::function<int()> destinationTriggersOff;
    // The current destination table's name (the INSERT INTO's proposal).
    QString destinationTable;
    TExpressionOptions engineOptions;
    // The repository: the engine's key counters and reference lists. Timed runs and list
    // loadings run behind the wait form on a worker's own connection to it.
    vx::DbConnection *repository = nullptr;
};

class Tfc_MemoEdit : public Tfc_base {
    Q_OBJECT
    Q_PROPERTY(QString sDBFldName MEMBER sDBFldName)
    Q_PROPERTY(QString sPrefix MEMBER sPrefix)
    Q_PROPERTY(bool bAddIncClause MEMBER bAddIncClause)
    Q_PROPERTY(QString sIncFieldName MEMBER sIncFieldName)
    Q_PROPERTY(bool bViewMode MEMBER bViewMode)
    Q_PROPERTY(bool bTemplateEditable MEMBER bTemplateEditable)
    Q_PROPERTY(bool bPlugInSource MEMBER bPlugInSource)
    Q_PROPERTY(QString sSourceQry MEMBER sSourceQry)
    Q_PROPERTY(QObject *ds_Imp_Cfg MEMBER ds_Imp_Cfg)
    Q_PROPERTY(QObject *Ofc_Config MEMBER Ofc_Config)
    Q_PROPERTY(vx::client::TMemoEditHooks MemoEditHooks READ memoEditHooks WRITE setMemoEditHooks)
public:
    // The context's data module gives the reference grids and the parameter dialog, its state
    // the editor font choice; without them the script editor offers neither.
    explicit Tfc_MemoEdit(QWidget *parent = nullptr, const TShellContext &context = TShellContext{});
    ~Tfc_MemoEdit() override;

    QString sDBFldName, sPrefix, sIncFieldName, sSourceQry;
    bool bAddIncClause = false, bViewMode = false, bTemplateEditable = true, bPlugInSource = false;
    QObject *ds_Imp_Cfg = nullptr;
    QObject *Ofc_Config = nullptr;
    TMemoEditHooks Hooks;
    TMemoEditHooks memoEditHooks() const { return Hooks; }
    void setMemoEditHooks(const TMemoEditHooks &hooks) { Hooks = hooks; }

    CodeEditor *txtEditor;
    QGroupBox *pnlParams;
    QLineEdit *edtParamName;
    QComboBox *cmbParamType;
    QPushButton *btnAddParam, *btnDelParam;
    QTableWidget *grdParams;
    QPushButton *btnValidate, *btnRunCount, *btnSave;
    QComboBox *cmbRunCount;
    QLabel *lblLine, *lblColumn;
    QGroupBox *grpVariables;
    QPlainTextEdit *memVariables;
    // The reference panel of the scripts: source columns, operator and statement buttons.
    QWidget *pnlReference;
    QTableWidget *grdSrcFields;
    QMenu *popupMenu;
    QAction *actFind, *actReplace, *actImport, *actUpperCase, *actLowerCase, *actSourceColumns;
    // The scripts' function catalogue above the editor, and the reference grids of the reference
    // panel (their rows, like the source columns, can be dragged into the text).
    QWidget *pnlCatalogue;
    std::vector<QComboBox *> catalogueLists;
    TMyDBGrid *dbgPatnGrps, *dbgrdDictionary, *dbgGrps;
    // The zoom list, "75%" to "200%".
    QComboBox *cmbZoom;
    // The file dialog of "Import...": false when cancelled; tests answer it.
    std::function<bool(QString &fileName, TTextEncoding &encoding)> ChooseImportFile;

    // "Import...", "Uppercase"/"Lowercase", "Source Columns" of the pop-up menu.
    void ImportClick();
    void ConvertSelection(bool upper);
    void SourceColumnsClick();
    // An operator button's text through the clipboard at the caret; a statement button's text.
    void InsertOperator(const QString &text);
    void StatementClick(const QString &caption);
    // A catalogue entry chosen: the current source column's name or the parameter dialog's
    // answer, the reference placeholders filled, " ;" appended, inserted at the caret.
    void InsertCatalogueEntry(const QString &entry);

    // "Save": false when a test or a check kept the text from being stored.
    bool SaveClick();
    // "Validate" (F5).
    void ValidateClick();
    void AddParamClick();
    void DelParamClick();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TQueryDataSet *row() const;
    bool rowEditing() const;
    void showParams();
    void generateInsertInto();
    QList<TScriptColumn> columns() const;
    TScriptCheck &check();
    // Puts the caller's sequence row into editing when it is not; false when it cannot be.
    bool editRow();
    QWidget *buildReferencePanel();
    void fillSourceFields();
    QString runTimed(const QString &text, int count);
    QWidget *buildCatalogue();
    QString currentSourceColumn() const;
    QStringList selectedGroups() const;
    // Leading blanks of the whole text removed, the caret kept on its character.
    void dropLeadingBlanks();
    // Size and place over the template window, the font from the main window's choice.
    void placeOverTemplateWindow();

    TShellContext context_;

    std::unique_ptr<TMemoEditSave> save_;
    std::unique_ptr<TScriptCheck> check_;
    bool closing_ = false;
    // The sequence row was being inserted when the editor was shown.
    bool bInsert = false;
};

} // namespace vx::client

Q_DECLARE_METATYPE(vx::client::TMemoEditHooks)
