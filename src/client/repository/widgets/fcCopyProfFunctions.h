#pragma once
// "Generate Configuration": processing sequences of the open template generated from the tables
// the exploration product profiled. The profile list (registrations of the template's source
// type, newest first), the available and the chosen tables, the options, and the two Import
// buttons: generation by the destination type's variant, or data masking. The rows go into the
// calling template window's edit buffer behind the wait form; a successful run closes the window
// and the template window shows the new sequences. Thin over TProfileGeneration.
#include "client/common/widgets/fcbase.h"
#include "client/repository/ucProfileGeneration.h"
#include "client/shell/widgets/ShellContext.h"

#include <functional>
#include <memory>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vx::client {

class TGridSearchBar;
class TMyDBGrid;
class TQueryDataSet;
class TSequenceEditorCaller;

class Tfc_CopyProfFunctions : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_CopyProfFunctions(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_CopyProfFunctions() override;

    // The SQL statement dialog (Tfc_AutoGenConfig) by default; empty cancels. Tests replace it.
    std::function<QString()> askStatement;

    double iSourceDBCode = 0;
    TGenerationRunType iRunType = TGenerationRunType::Migration;

    QGroupBox *grpbxMain, *gpxWhere, *grpScripts, *grpFldrCode, *gpPungIn, *brpbxSrcTables, *grSelectedTables,
        *grMasking, *grpFunction, *grpMethod;
    TMyDBGrid *dbgTemplates, *dbgMasking;
    TGridSearchBar *searchBar;
    QRadioButton *rbMigration, *rbMasking, *rbInsert, *rbCopy;
    QLineEdit *edtWhere, *edtScripts, *edtFoldrCode, *edtPlugIn_Name, *edtFrom, *edtTo;
    QListWidget *SrcList, *DstList;
    QPushButton *IncludeBtn, *IncAllBtn, *ExcludeBtn, *ExAllBtn, *IncAllBtn2, *btnAddJoin, *btnGenerate,
        *btnDataMasking, *btnClose;

    // The chosen tables, in the order they are generated.
    QStringList ChosenTables() const;
    QStringList AvailableTables() const;
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExAllBtnClick();
    void IncAllBtn2Click();
    void ckSelectClick();
    void btnGenerateClick();
    void btnDataMaskingClick();
    void SetButtons();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void profileChanged();
    void moveSelected(QListWidget *from, QListWidget *to);
    static void setItems(QListWidget *list, const QStringList &items);
    static QStringList itemsOf(const QListWidget *list);
    // Runs the generation behind the wait form on connections of its own; true when it ended well.
    bool runGeneration(const std::function<void(TProfileGeneration &)> &work);
    QString destType() const;

    TShellContext context_;
    TSequenceEditorCaller *editor_ = nullptr;
    std::unique_ptr<TQueryDataSet> qry_AllPth_SourceDB_, Qry_Masking_;
    QWidget *pnlListButtons_;
    bool shown_ = false;
};

} // namespace vx::client
