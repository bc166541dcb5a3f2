#pragma once
// The main window's template list as the maintenance steps see it, over the fixture's real
// template list; the folder steps are recorded.
#include "client/common/ucQueryDataSet.h"
#include "client/repository/ucMainWindowTemplates.h"
#include "client/shell/ucTemplateList.h"

#include <QList>

namespace maintest {

class MainListAdapter : public vx::client::TMainWindowTemplates {
public:
    explicit MainListAdapter(vx::client::TTemplateList &list) : list_(list) {}
    vx::client::TQueryDataSet &TemplateList() override { return list_.CurrentDataSet(); }
    void ReopenTemplateList() override { list_.Reopen(); }
    void RefreshBusFolders(bool click) override { refreshes << click; }
    bool SelectFolder(double) override { return false; }
    bool LocateTemplate(double, double) override { return false; }

    QList<bool> refreshes;

private:
    vx::client::TTemplateList &list_;
};

} // namespace maintest
