#pragma once
// Tfc_SrcFields ("Source Columns Definition"): the current sequence's source columns with the
// rules of the selected column; New, Edit, Delete (virtual columns), Generate (from the source
// query or an inbound plug-in), moves and the sequence's rule list. Opened by name with
// "Ofc_Config" (the template window), "sCurrentFieldName" and "bEditAdd" (one New or Edit, then
// it closes); "sCurrentFieldName" holds the last saved column's name afterwards.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"
#include "client/common/ucGridServices.h"
#include "client/templates/ucSourceColumns.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace vx::client {

class TMyDBGrid;
class Tfc_Config;
class Tfc_FindRecord;

// Shows the listed fields with their titles and widths, in the listed order, and hides the others.
void ShowGridFields(TMyDBGrid *grid, const std::vector<TGridColumnInfo> &shown);
// The rule grid of both source column windows: "Rule ID", "Message" and "Validation Rule".
void ShowSourceRuleColumns(TMyDBGrid *grid);

class Tfc_SrcFields : public Tfc_base {
    Q_OBJECT
    Q_PROPERTY(QObject *Ofc_Config MEMBER Ofc_Config)
    Q_PROPERTY(QString sCurrentFieldName MEMBER sCurrentFieldName)
    Q_PROPERTY(bool bEditAdd MEMBER bEditAdd)
public:
    explicit Tfc_SrcFields(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_SrcFields() override;

    QObject *Ofc_Config = nullptr;
    QString sCurrentFieldName;
    bool bEditAdd = false;

    TMyDBGrid *dbgrdFields, *dbgrdRules;
    QPushButton *btnNew, *btnEdit, *btnDelete, *btnGenerate, *btnMvUp, *btnMvDown, *BitBtn1;
    QComboBox *cboFieldSearch;
    QLineEdit *edcboFieldSearch;
    QToolButton *btnSearch;
    // The column grid's popup: "Find...", "Show Column Name...", "Show Mapping Rule...",
    // "Show Test Value...".
    QMenu *popupMenu;
    // The find dialog of "Find..." (made on first use, kept for the next find).
    Tfc_FindRecord *FindDialog() const { return find_; }

    TSourceColumns &Columns() const { return *columns_; }
    Tfc_Config *Config() const;

    void RefreshColumnState();
    void New();
    void Edit();
    void Delete();
    void Generate();
    void MoveUp();
    void MoveDown();
    void Rules();
    // "Find...": the find dialog on the column list's SFLDNAME, labelled "Source Column".
    void FindColumn();
    // Opens the column editor on the current row.
    void OpenEditor();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void GenerateFieldsFromDB();
    void GenerateFieldsForDLL();

    TShellContext context_;
    std::unique_ptr<TSourceColumns> columns_;
    bool bRemoveVitualFlds = false;
    bool bbChangeBachSorting = false;
    bool shown_ = false;
    Tfc_FindRecord *find_ = nullptr;
};

} // namespace vx::client
