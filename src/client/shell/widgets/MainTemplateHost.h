#pragma once
// The main window's side of TTemplateWindowHost: the template windows it opens reach its
// template list pane and business-folder tree through this, never through the window itself.
#include "client/foundation/ucTemplateWindowHost.h"

#include <functional>

namespace vx::client {

class TTemplateListPane;
class TFolderTreePane;

class TMainTemplateHost : public TTemplateWindowHost {
public:
    // The panes are read at each call: the main window makes them after it makes this.
    TMainTemplateHost(std::function<TTemplateListPane *()> listPane, std::function<TFolderTreePane *()> folderPane);

    std::optional<int> TemplateListBookmark() const override;
    void EnableTemplateCommands() override;
    void ReopenTemplateList(int bookmark, std::optional<std::pair<qint64, qint64>> newTemplate) override;
    void RefreshTemplateCommands() override;
    std::optional<bool> AddTemplateToBusFolder(double pi_TargetNode, double pi_iTempID, double pi_iVerNum,
                                               const QString &pi_sTempName, const QString &pi_sStatus) override;

private:
    std::function<TTemplateListPane *()> listPane_;
    std::function<TFolderTreePane *()> folderPane_;
};

} // namespace vx::client
