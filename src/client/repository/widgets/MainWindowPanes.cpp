/*
 * Lets import and shortcut code work on the main window's folder tree and template list without
 * knowing its widgets. MainWindowTemplatesOf creates the object from the window, and the methods
 * pass each request to the pane concerned. Either pane may be null, in which case most requests do
 * nothing or return false.
 */
#include "MainWindowPanes.h"

#include "client/common/ucQueryDataSet.h"
#include "client/shell/widgets/FolderTreePane.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/fcMain.h"

namespace vx::client {

TMainWindowPanes::TMainWindowPanes(TFolderTreePane *tree, TTemplateListPane *list) : tree_(tree), list_(list) {}

// Needs a list pane: the callers in this class test list_ first.
TQueryDataSet &TMainWindowPanes::TemplateList()
{
    return list_->List().CurrentDataSet();
}

void TMainWindowPanes::ReopenTemplateList()
{
    if (list_)
        list_->ReopenList();
}

void TMainWindowPanes::RefreshBusFolders(bool click)
{
    if (tree_)
        tree_->RefreshBusFolders(click);
}

bool TMainWindowPanes::SelectFolder(double iTempGrpCode)
{
    if (!tree_)
        return false;
    TFolderNode *node = tree_->Folders().tree.FolderByCode(iTempGrpCode);
    QTreeWidgetItem *item = node ? tree_->ItemOf(node) : nullptr;
    if (!item)
        return false;
    // Selecting the node lists its templates, as a click does.
    tree_->Tree()->setCurrentItem(item);
    tree_->Tree()->scrollToItem(item);
    return true;
}

bool TMainWindowPanes::LocateTemplate(double iMainCode, double iVerNum)
{
    if (!list_)
        return false;
    TQueryDataSet &ds = TemplateList();
    if (!ds.Active())
        return false;
    // The loop sees only loaded rows, so the rest are fetched before searching.
    ds.FetchAll();
    const int code = ds.FieldIndex(QStringLiteral("iMainCode"));
    const int ver = ds.FieldIndex(QStringLiteral("iVerNum"));
    for (int row = 0; row < ds.RecordCount(); ++row) {
        if (ds.RowValue(row, code).toDouble() == iMainCode && ds.RowValue(row, ver).toDouble() == iVerNum) {
            ds.MoveTo(row);
            return true;
        }
    }
    return false;
}

bool TMainWindowPanes::AddImportedTemplate(double iMainCode, double iVerNum, const QString &sName,
                                           const QString &sStatus)
{
    // The result tells only whether the tree took the template; the list is reopened either way
    // and moved to its last row.
    const bool added = tree_ && tree_->AddTemplateToBusFolder(tree_->GetBusFolder(), iMainCode, iVerNum, sName, sStatus);
    if (list_) {
        list_->ReopenList();
        TQueryDataSet &ds = TemplateList();
        if (ds.Active())
            ds.Last();
    }
    return added;
}

std::unique_ptr<TMainWindowTemplates> MainWindowTemplatesOf(QWidget *mainWindow)
{
    auto *main = qobject_cast<Tfc_main *>(mainWindow);
    // A missing list pane gives null, but a missing tree pane is passed on and handled by the
    // methods.
    if (!main || !main->templateListPane())
        return nullptr;
    return std::make_unique<TMainWindowPanes>(main->folderTreePane(), main->templateListPane());
}

} // namespace vx::client
