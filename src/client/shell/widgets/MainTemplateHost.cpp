/*
 * Carries requests from template windows to the main window's template list pane and folder tree.
 * Every method asks its getter for the pane anew and, when there is none, does nothing or returns
 * nullopt. A bookmark is a row number: TemplateListBookmark hands it out and ReopenTemplateList
 * takes it back once the list is loaded again.
 */
#include "MainTemplateHost.h"

#include "FolderTreePane.h"
#include "TemplateListPane.h"

#include "client/common/ucQueryDataSet.h"
#include "client/shell/ucTemplateList.h"

namespace vx::client {

TMainTemplateHost::TMainTemplateHost(std::function<TTemplateListPane *()> listPane,
                                     std::function<TFolderTreePane *()> folderPane)
    : listPane_(std::move(listPane)), folderPane_(std::move(folderPane))
{
}

std::optional<int> TMainTemplateHost::TemplateListBookmark() const
{
    if (TTemplateListPane *list = listPane_())
        return list->List().CurrentDataSet().RecNo();
    return std::nullopt;
}

void TMainTemplateHost::EnableTemplateCommands()
{
    if (TTemplateListPane *list = listPane_())
        list->SetEditNewButtons(true);
}

void TMainTemplateHost::ReopenTemplateList(int bookmark, std::optional<std::pair<qint64, qint64>> newTemplate)
{
    TTemplateListPane *list = listPane_();
    if (!list)
        return;
    // The list is reopened before its data set is fetched; without a new template the cursor then
    // stays at the bookmark.
    list->ReopenList();
    TQueryDataSet &rows = list->List().CurrentDataSet();
    rows.MoveTo(bookmark);
    if (!newTemplate)
        return;
    // Number gives a double, so both codes are compared as doubles; main code and version must
    // both match.
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.Number(QStringLiteral("iMainCode")) == double(newTemplate->first) &&
            rows.Number(QStringLiteral("iVerNum")) == double(newTemplate->second))
            return;
    // No row matched and the scan ran to the end, so the cursor goes back.
    rows.MoveTo(bookmark);
}

void TMainTemplateHost::RefreshTemplateCommands()
{
    if (TTemplateListPane *list = listPane_())
        list->RefreshButtonsStatus();
}

std::optional<bool> TMainTemplateHost::AddTemplateToBusFolder(double pi_TargetNode, double pi_iTempID,
                                                             double pi_iVerNum, const QString &pi_sTempName,
                                                             const QString &pi_sStatus)
{
    TFolderTreePane *tree = folderPane_();
    if (!tree)
        return std::nullopt;
    return tree->AddTemplateToBusFolder(pi_TargetNode, pi_iTempID, pi_iVerNum, pi_sTempName, pi_sStatus);
}

} // namespace vx::client
