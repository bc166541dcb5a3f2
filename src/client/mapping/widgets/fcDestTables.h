#pragma once
// Tfc_DestTables ("Destination"): the current sequence's destination tables, the current table's
// columns with their rules; tables and columns added, edited, deleted and moved, columns
// generated, mapped to themselves, tested all at once, and the file header row. Opened by name
// with "Ofc_Config" (the template window), "bEditField" / "bInsertField" (one column edited or
// added unseen, then the window closes), "sCurrentDestTable", "sCurrentDestFieldName" and
// "sSrcDestColumnName". Logic in TDestTables and the generator; the dialogs Tfc_DestTbl and
// Tfc_DestFld open over it.
#include "client/common/widgets/fcbase.h"
#include "client/mapping/ucDestTables.h"
#include "client/shell/widgets/ShellContext.h"
#include "common/vxDbConnection.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace vx::client {

class TMyDBGrid;
class Tfc_Config;

// A command of the destination windows: what it raises is shown in the error box.
std::function<void()> GuardedCommand(std::function<void()> command);

class Tfc_DestTables : public Tfc_base {
    Q_OBJECT
    Q_PROPERTY(QObject *Ofc_Config MEMBER Ofc_Config)
    Q_PROPERTY(bool bEditField MEMBER bEditField)
    Q_PROPERTY(bool bInsertField MEMBER bInsertField)
    Q_PROPERTY(QString sCurrentDestTable MEMBER sCurrentDestTable)
    Q_PROPERTY(QString sCurrentDestFieldName MEMBER sCurrentDestFieldName)
    Q_PROPERTY(QString sSrcDestColumnName MEMBER sSrcDestColumnName)
public:
    explicit Tfc_DestTables(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_DestTables() override;

    QObject *Ofc_Config = nullptr;
    bool bEditField = false, bInsertField = false;
    QString sCurrentDestTable, sCurrentDestFieldName, sSrcDestColumnName;

    Tfc_Config *Config() const;
    TDestTables &Logic() const { return *logic_; }
    const TShellContext &Context() const { return context_; }
    // The template's destination database, opened from the destination page on first use; null
    // (the failure shown once) when it cannot be opened or the kind has none.
    DbConnection *Destination();

    TMyDBGrid *dbg_Imp_Dest_Tbl, *dbg_Imp_Dest_Fld, *dbgrdValRules;
    QPushButton *btnTblEdit, *btnTblNew, *btnTblDelete, *btnTblUp, *btnTblDown;
    QPushButton *btnFldEdit, *btnFldNew, *btnDelete, *btnGenerate, *btnRules, *btnMapping, *btnMapAll, *btnTestAll,
        *btnFldUp, *btnFldDown, *btnClose;
    QToolButton *btnSortByPosition, *btnSortByName, *btnSearch;
    QCheckBox *ListAllAvailableTables;
    QComboBox *cboFieldSearch;
    QLineEdit *edcboFieldSearch;
    QMenu *pumColumns;
    QAction *miGenerateHeader;

    void RefreshRulesAndButtons();
    void Set_Grids();
    void NewTable();
    void EditTable();
    void DeleteTable();
    void NewColumn();
    void EditColumn();
    void DeleteColumns();
    void Generate();
    void RuleList();
    void Mapping();
    void MapAll();
    void TestAll();
    void GenerateHeaderRow();

    // The dialogs are shown through these (tests replace them to answer a dialog).
    std::function<void(Tfc_DestTables &)> ShowTableDialog;
    std::function<void(Tfc_DestTables &)> ShowColumnDialog;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void guarded(const std::function<void()> &command);
    bool showWindow(const QString &className, const QString &caption, const QVariantMap &handOver,
                    const std::function<void(QWidget *)> &store = {});

    TShellContext context_;
    std::unique_ptr<TDestTables> logic_;
    std::unique_ptr<DbConnection> destination_;
    bool destinationTried_ = false;
    bool shown_ = false;
};

} // namespace vx::client
