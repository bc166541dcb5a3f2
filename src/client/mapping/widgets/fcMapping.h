#pragma once
// "Mapping Rule" / "Validation Rule": the editor of rule texts. It offers the function
// catalogue, the sequence's source columns with their test values, the reference lists and
// the operators, evaluates the text once or a chosen number of times, and on OK writes it to
// the row its caller edits (a source or destination column of the template window), or hands
// it back (sColumn_1, bAccepted) to a rule or table dialog, which writes it to its own row.
#include "client/common/widgets/fcbase.h"
#include "client/mapping/ucMappingEditor.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vx::client {

class CodeEditor;
class TConfigSession;
class TMyDBGrid;
class TQueryDataSet;

class Tfc_Mapping : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_Mapping(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_Mapping() override;

    // The caller's target and the template window's session whose current rows the editor
    // reads (and, for column rules, writes). Set before showing.
    void SetCaller(const TMappingTarget &target, TConfigSession *session);
    TMappingEditor &Editor() { return *editor_; }

    CodeEditor *txtEditor;
    QLabel *lblRule, *lblTrigger, *lblPosition;
    std::vector<QComboBox *> catalogueLists;
    QComboBox *cmbExecCount, *cmbMaxItems;
    QPushButton *btnTest, *btnOk, *btnCancel, *btnShowVars;
    TMyDBGrid *dbgSrcFld, *dbgGrps, *dbgrdDictionary, *dbgPatnGrps;
    QPlainTextEdit *memVariables;

    // The results read by the caller after closing.
    QString sColumn_1;
    bool bAccepted = false;

    void btnTestClick();
    void btnOkClick();
    void BitBtn3Click();
    // A catalogue entry chosen from a list or a menu.
    void InsertCatalogueEntry(const QString &entry);
    // Text inserted at the caret (replacing the selection), leading blanks dropped.
    void InsertText(const QString &text);
    // "Refresh": every list and the source columns loaded again.
    void ResfreshObjects();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void LoadSourceVariables();
    void ShowVariables();
    QString CurrentSourceColumn() const;
    bool WriteBack();

    TShellContext context_;
    TConfigSession *session_ = nullptr;
    TMappingTarget target_;
    std::unique_ptr<TMappingEngine> engine_;
    std::unique_ptr<TMappingEditor> editor_;
    std::unique_ptr<TQueryDataSet> qry_Imp_Src_Fld_;
};

} // namespace vx::client
