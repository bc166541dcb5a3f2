#pragma once
// The business-folder tree as a model without widgets: the root "All Templates" and the folders
// below it, children kept in name order without regard to case (as the tree control shows
// them), the selected node, the folder search that steps through the nodes depth first, and the
// texts that name a template shortcut. The folder tree pane mirrors this model into its tree
// control; the commands of TBusinessFolders change it together with the repository.
#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace vx::client {

// What a node of the tree stands for.
enum eNodeType : int { ntUnknown = 0, ntRoot = 1, ntFile = 2, ntFolder = 3 };

// One folder as Sys_Temp_Grps stores it.
struct TFolderRow {
    double iTempGrpCode = 0;
    QString sTempGrpName;
    double iParentCode = 0;
    int iNodeLevel = 0;
};

class TFolderNode {
public:
    TFolderNode(eNodeType type, QString text, double code, TFolderNode *parent)
        : type_(type), text_(std::move(text)), code_(code), parent_(parent)
    {
    }

    eNodeType Type() const { return type_; }
    const QString &Text() const { return text_; }
    // The folder's iTempGrpCode; 0 for the root.
    double Code() const { return code_; }
    TFolderNode *Parent() const { return parent_; }
    const std::vector<std::unique_ptr<TFolderNode>> &Children() const { return children_; }
    // The depth: 0 for the root, 1 for a folder under it.
    int Level() const;

private:
    friend class TFolderTree;
    eNodeType type_;
    QString text_;
    double code_;
    TFolderNode *parent_;
    std::vector<std::unique_ptr<TFolderNode>> children_;
};

// Name order of the tree: without regard to case (a case-sensitive tie-break keeps it total).
bool FolderNameLess(const QString &a, const QString &b);

class TFolderTree {
public:
    static inline const QString kRootText = QStringLiteral("All Templates");
    // Folders deeper than this are stored but not loaded.
    static constexpr int kMaxLoadedLevel = 10;

    // A tree holding the root alone, selected.
    TFolderTree();

    TFolderNode &Root() const { return *root_; }
    TFolderNode *Selected() const { return selected_; }
    void Select(TFolderNode *node) { selected_ = node ? node : root_.get(); }

    // Back to the root alone, selected; the search starts over.
    void Clear();
    // Builds the folders from rows read level by level: each row goes under the folder of its
    // parent code, or under the root when no such folder is known yet.
    void Populate(const QList<TFolderRow> &rows);
    // Adds a folder (sorted into place); null when the parent is neither the root nor a folder.
    TFolderNode *AddFolder(TFolderNode &parent, const QString &name, double code);
    void Rename(TFolderNode &folder, const QString &name);
    // Removes the node and its sub-tree; the selection moves to its parent when it was inside.
    void Remove(TFolderNode &node);

    // The folder of that code (the tree's list of folder nodes); null when none.
    TFolderNode *FolderByCode(double code) const;
    static bool IsNodeAllowed(const TFolderNode *parent) { return parent && parent->Type() != ntFile; }
    // True when `ancestor` is the node itself or one of its ancestors.
    static bool IsAParentNode(const TFolderNode *ancestor, const TFolderNode *node);
    // True when the node (when inclusive; exact text) or one of its siblings (without regard to
    // case) bears the name.
    static bool IsDuplicateName(const TFolderNode &node, const QString &name, bool inclusive);
    // The codes of every folder below the node, parents before their children.
    static QList<double> AllChildCodes(const TFolderNode &node);

    // Every node in tree order (depth first, the root first).
    QList<TFolderNode *> Nodes() const;
    // The folder search: from the node at index iLastSearchItem on, selects the first whose
    // upper-cased text contains the upper-cased search text and continues after it next time;
    // when none is left (also after a match on the last node) the search starts over and the
    // root is selected. An empty text finds
    // nothing. Returns the selected node.
    TFolderNode *Search(const QString &searchText);
    int iLastSearchItem = 0;

private:
    TFolderNode *insertSorted(TFolderNode &parent, std::unique_ptr<TFolderNode> node);

    std::unique_ptr<TFolderNode> root_;
    TFolderNode *selected_ = nullptr;
};

// The text naming a template shortcut: "(" code ":" version ") " name, numbers written plainly.
QString ShortcutText(double iMainCode, double iVerNum, const QString &name);

} // namespace vx::client
