#pragma once
// The master/detail windows of the reference lists: "Translation Tables" (Tfc_Dictionary),
// "Business Groups" (Tfc_Groups) and "Regular Expressions" (Tfc_PattrnGrps). The headers above
// with their buttons, the current header's items below with theirs, a search bar over each;
// the folder import, the exports and the Nimbrix refresh run behind the wait form on a worker
// with its own connection. Thin over TMasterDetailStore / TPatternStore.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class QSplitter;

namespace vx::client {

class Tfc_FindRecord;
class TGridSearchBar;
class TMasterDetailStore;
class TMyDBGrid;
struct TMasterDetailSpec;

class Tfc_RefLists : public Tfc_base {
    Q_OBJECT
public:
    Tfc_RefLists(const TShellContext &context, const TMasterDetailSpec &spec, QWidget *parent = nullptr);
    ~Tfc_RefLists() override;

    TMasterDetailStore &Store() { return *store_; }

    QSplitter *Splitter1;
    QGroupBox *grpHeaders, *grpItems;
    TMyDBGrid *dbgHeaders, *dbgItems;
    TGridSearchBar *searchHeaders, *searchItems;
    QPushButton *btnEdit, *btnNew, *btnDelete, *btnImportFolder, *BitBtn1, *btnNimbrix = nullptr;
    QPushButton *btnDetEdit, *btnDetNew, *btnDetDelete, *btnDetDeleteAll, *btnImport, *btnExport, *btnClose;
    QPushButton *btnResequence = nullptr, *btnMvUp = nullptr, *btnMvDown = nullptr;
    // The items grid's pop-up menu of translation tables and business groups: "Find..." and
    // "Find Next" (enabled once "Find..." has run).
    QMenu *pumItems = nullptr;
    QAction *FindRecord1 = nullptr, *mnuHdrFindNext = nullptr;
    QString sNimbrix_Translation_Tables;

    void FormShow();
    void UpdateButtons();
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnDetNewClick();
    void btnDetEditClick();
    void btnDetDeleteClick();
    void btnDetDeleteAllClick();
    // The folder import; an empty folder (or mode) asks for it. mode "Merge" or "Purge".
    void btnImportFolderClick(QString folder = QString(), QString mode = QString());
    void BitBtn1Click(QString folder = QString());
    void btnNimbrixClick();
    void btnImportClick();
    void btnExportClick(QString fileName = QString());
    void FindRecord1Click();
    void mnuHdrFindNextClick();
    Tfc_FindRecord *FindDialog() const { return find_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshCaptions();
    void walkFolder(const QString &folder, bool merge, const QString &logText);
    void showColumns();

    TShellContext context_;
    const TMasterDetailSpec &spec_;
    std::unique_ptr<TMasterDetailStore> store_;
    Tfc_FindRecord *find_ = nullptr;
    bool shown_ = false;
};

} // namespace vx::client
