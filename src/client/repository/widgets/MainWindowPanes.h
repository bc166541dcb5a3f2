#pragma once
// The main window's template list and folder tree as the maintenance windows use them.
#include "client/repository/ucMainWindowTemplates.h"

#include <QPointer>
#include <memory>

class QWidget;

namespace vx::client {

class TFolderTreePane;
class TTemplateListPane;

class TMainWindowPanes : public TMainWindowTemplates {
public:
    TMainWindowPanes(TFolderTreePane *tree, TTemplateListPane *list);

    TQueryDataSet &TemplateList() override;
    void ReopenTemplateList() override;
    void RefreshBusFolders(bool click) override;
    bool SelectFolder(double iTempGrpCode) override;
    bool LocateTemplate(double iMainCode, double iVerNum) override;
    bool AddImportedTemplate(double iMainCode, double iVerNum, const QString &sName, const QString &sStatus) override;

private:
    QPointer<TFolderTreePane> tree_;
    QPointer<TTemplateListPane> list_;
};

// The panes of the main window (a Tfc_main); null for any other window or none.
std::unique_ptr<TMainWindowTemplates> MainWindowTemplatesOf(QWidget *mainWindow);

} // namespace vx::client
