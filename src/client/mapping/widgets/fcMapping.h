#pragma once
// "Mapping Rule" / "Validation Rule": the editor of rule texts. It offers the function
// catalogue, the sequence's source columns with their test values, the reference lists and
// the operators, evaluates the text once or a chosen number of times, and on OK writes it to
// the row its caller edits (a source or destination column of the template window), or hands
// it back (sColumn_1, bAccepted) to a rule or table dialog, which writes it to its own row.
#include "client/common/widgets/fcbase.h"
#include "client/mapping/ucMappingEditor.h"
#include "client/shell/widgets/ShellContext.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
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
    // The template window the editor opens over (its size and place follow that window's).
    void SetTemplateWindow(QWidget *window);

    CodeEditor *txtEditor;
    QLabel *lblRule, *lblTrigger, *lblPosition;
    std::vector<QComboBox *> catalogueLists;
    QComboBox *cmbExecCount, *cmbMaxItems;
    QPushButton *btnTest, *btnOk, *btnCancel, *btnShowVars, *btnClear;
    TMyDBGrid *dbgSrcFld, *dbgGrps, *dbgrdDictionary, *dbgPatnGrps;
    QPlainTextEdit *memVariables;
    // The editor's popup (Clear, Uppercase, Lowercase, Zoom) and its zoom entries, 75% to 250%.
    QMenu *editorPopup;
    QList<QAction *> zoomActions;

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
    // The source grid's popup: the current column's test value edited (not for a virtual
    // column), the columns by name or by position, Find... and Find Next.
    void EditTestValue();
    void SortSourceColumns(bool byName);
    void FindSourceColumn(bool next);
    // The popup of the source grid as it stands for the current column.
    QMenu *SourceGridPopup();
    // "Max Buffered Items" takes the next value, wrapping to the first, and reloads everything.
    void NextMaxItems();
    // A grid row's name dropped on the editor: at the point (the end with Ctrl or beyond the
    // text), in place of a selection; with Shift followed by ", ".
    void DropOnEditor(const QString &name, const QPoint &at, Qt::KeyboardModifiers modifiers);
    // A catalogue group's help document from the reporting folder.
    void OpenGroupHelp(const QString &fileName);
    // The zoom entry of that step (0: 75%) ticked and its font size given to the editor.
    void SetZoom(int step);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void buildControls();
    void buildReferencePopup(TMyDBGrid *grid, const QStringList &entries, const std::function<void()> &reload);
    // Runs a command of the window; what it raises is shown in the error box.
    void Guarded(const std::function<void()> &command);
    void OpenSourceGrid();
    bool SourceKeys(double &code, double &ver, double &cfgCode) const;
    void LoadSourceVariables();
    void ShowVariables();
    QString CurrentSourceColumn() const;
    bool WriteBack();
    void PlaceOverTemplateWindow();

    TShellContext context_;
    TConfigSession *session_ = nullptr;
    QPointer<QWidget> templateWindow_;
    TMappingTarget target_;
    std::unique_ptr<TMappingEngine> engine_;
    std::unique_ptr<TMappingEditor> editor_;
    std::unique_ptr<TQueryDataSet> qry_Imp_Src_Fld_;
    bool bSortSrcByName_ = true;
    QLabel *lblMaxItems_ = nullptr;
    QMenu *srcPopup_ = nullptr;
    class Tfc_FindRecord *find_ = nullptr;
};

} // namespace vx::client
