#pragma once
// The commands of the business-folder tree, without widgets: loading, adding, renaming and
// deleting folders, template shortcuts added by a drop or by the template editor and deleted
// from the template list, and what a click on a node means for the template list. The tree
// model and the repository change together; boxes go through the prompter, texts come from the
// message catalogue, every change writes its action log entry. The folder tree pane shows the
// model and calls these.
#include "ucFolderStore.h"
#include "ucFolderTree.h"

namespace vx::client {

class TMainState;
class Tdm_main;

// How a template dropped on the tree ended.
enum class TDropResult {
    Ignored,          // no node under the mouse, or the root: the drag ends silently
    Added,            // the shortcut row was written
    AlreadyInFolder,  // the repository holds the shortcut already
    DuplicateName,    // a child of the folder bears the shortcut's text (the pane beeps)
    NotAFolder,
};

// How an in-place rename ended.
enum class TRenameResult {
    Unchanged,  // not a folder, or an empty name
    Renamed,
    Refused,    // invalid characters: the pane reloads the tree a moment later
};

class TBusinessFolders {
public:
    TBusinessFolders(TMainState &state, Tdm_main &dm);

    TFolderTree tree;
    // This tree's fields of the main window.
    double iTempGrpCode = 0;      // code of the node selected at the last click
    double iLastTempGrpCode = 0;  // folder whose templates the list holds; 0 for the root
    bool bRootTree = true;        // the root is selected
    bool bInEdit = false;         // a folder name is being edited in place
    bool bTreeviewCollapsing = false;
    QString sAction;              // name of the last folder added

    // Loads the folders on the repository connection (the first showing).
    void PopulateFromDB();
    // The tree rebuilt from rows read elsewhere (the refresh's worker); the root selected.
    void RefreshFromRows(const QList<TFolderRow> &rows);

    // "New Folder...": asks for a name when none is given; the folder goes under the selected
    // node. Null when nothing was added.
    TFolderNode *AddFolder(const QString &name = QString());
    // "Delete Folder": the selected folder and every folder below it, with their shortcuts,
    // after the question. False when nothing was deleted.
    bool DeleteFolder();
    // The in-place editor's result for a folder.
    TRenameResult RenameFolder(TFolderNode &folder, const QString &newName);

    // A template row dropped on a node (null: no node under the mouse).
    TDropResult DropTemplate(TFolderNode *target, double iMainCode, double iVerNum);
    // The editor's call after a new template or version is saved: a shortcut in the folder of
    // that code, silently nothing for the root, an unknown folder or a name taken. A second
    // shortcut of the version in one folder is refused by the repository's key and the error
    // reaches the caller. True when a shortcut was added. The status chose the shortcut's
    // picture; shortcuts are not lasting nodes, so it changes nothing.
    bool AddTemplateToBusFolder(double pi_TargetNode, double pi_iTempID, double pi_iVerNum,
                                const QString &pi_sTempName, const QString &pi_sStatus);
    // "Delete Shortcut..." of the template list for its selected row: nothing while the root is
    // selected; asks "Delete Shortcut?" and, unless the answer is "No", logs and deletes. True
    // when the shortcut was deleted (the list is then reopened).
    bool DeleteShortcut(double rowFolderCode, double iMainCode, double iVerNum, const QString &sName);

    // A click on the selected node: false, and nothing changes, while a next-template submission
    // runs. Otherwise bRootTree and iLastTempGrpCode say which list to show.
    bool FolderClick();
    // The folder that receives a new template's shortcut: the selected folder, 0 for the root.
    double GetBusFolder() const;
    // The folder search of the "Find Folder" button; nothing for a blank text or the box's
    // prompt.
    TFolderNode *FindFolder(const QString &searchText, const QString &prompt);

private:
    // The characters a folder name must not hold, blank allowed; empty when the name is good.
    static QString InvalidCharacters(const QString &name);

    TMainState &state_;
    Tdm_main &dm_;
};

} // namespace vx::client
