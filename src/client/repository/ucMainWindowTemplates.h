#pragma once
// What the maintenance windows use of the main window: the template list it shows, its
// reloading, and the folder tree's selection. The main window's panes implement it; a window
// opened without a main window gets none and leaves these steps out.
#include <QString>

namespace vx::client {

class TQueryDataSet;

class TMainWindowTemplates {
public:
    virtual ~TMainWindowTemplates() = default;
    // The dataset of the template list as the main window shows it (all templates, or the
    // selected business folder's).
    virtual TQueryDataSet &TemplateList() = 0;
    // Reopens that list (after a restore).
    virtual void ReopenTemplateList() = 0;
    // Reloads the business-folder tree, then lists the selected node when `click`.
    virtual void RefreshBusFolders(bool click) = 0;
    // Selects the folder of that code in the tree (the list then shows its templates); false
    // when the tree does not hold it.
    virtual bool SelectFolder(double iTempGrpCode) = 0;
    // Moves the template list to the version's row; false when the list does not hold it.
    virtual bool LocateTemplate(double iMainCode, double iVerNum) = 0;
    // An imported template: its shortcut into the business folder selected in the tree, then the
    // template list reopened on its last row. False when no shortcut was added.
    virtual bool AddImportedTemplate(double iMainCode, double iVerNum, const QString &sName, const QString &sStatus)
    {
        (void)iMainCode, (void)iVerNum, (void)sName, (void)sStatus;
        return false;
    }
};

} // namespace vx::client
