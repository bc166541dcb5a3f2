/*
 * Keeps a sorted tree of folders in memory, with one selected node and a resumable text search.
 * Each node owns its children through unique_ptr, while parent links, the selection and returned
 * nodes are plain pointers that die with the node. Insertions and renames go through insertSorted,
 * which relies on the siblings being in order already. The search position is an index into the
 * list Nodes() builds, so it depends on the tree's current shape.
 */
#include "ucFolderTree.h"

#include <algorithm>
#include <functional>

namespace vx::client {

int TFolderNode::Level() const
{
    int level = 0;
    for (const TFolderNode *n = parent_; n; n = n->parent_)
        ++level;
    return level;
}

bool FolderNameLess(const QString &a, const QString &b)
{
    // Case matters only between names that are otherwise equal: "alpha" comes before "Beta", and
    // "Sales" before "sales".
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

TFolderTree::TFolderTree()
{
    Clear();
}

void TFolderTree::Clear()
{
    // Replacing the root frees the whole old tree, so the selection must be pointed at the new
    // root at once, and node pointers held elsewhere become invalid.
    root_ = std::make_unique<TFolderNode>(ntRoot, kRootText, 0, nullptr);
    selected_ = root_.get();
    iLastSearchItem = 0;
}

TFolderNode *TFolderTree::insertSorted(TFolderNode &parent, std::unique_ptr<TFolderNode> node)
{
    auto &children = parent.children_;
    // The upper bound places a node after siblings of the same name, so equal names keep their
    // order of insertion.
    const auto at = std::upper_bound(children.begin(), children.end(), node->text_,
                                     [](const QString &text, const std::unique_ptr<TFolderNode> &child) {
                                         return FolderNameLess(text, child->text_);
                                     });
    // Growing the vector moves the owning pointers, not the nodes, so existing node pointers stay
    // valid.
    return children.insert(at, std::move(node))->get();
}

void TFolderTree::Populate(const QList<TFolderRow> &rows)
{
    for (const TFolderRow &row : rows) {
        // The lookup sees only folders inserted so far. With rows (code 5, parent 0) and then
        // (code 8, parent 5), 5 finds no parent folder and goes under the root, then 8 goes under
        // 5. Existing nodes are kept, so a reload needs Clear first.
        TFolderNode *parent = FolderByCode(row.iParentCode);
        insertSorted(parent ? *parent : *root_,
                     std::make_unique<TFolderNode>(ntFolder, row.sTempGrpName, row.iTempGrpCode,
                                                   parent ? parent : root_.get()));
    }
}

TFolderNode *TFolderTree::AddFolder(TFolderNode &parent, const QString &name, double code)
{
    if (!IsNodeAllowed(&parent))
        return nullptr;
    return insertSorted(parent, std::make_unique<TFolderNode>(ntFolder, name, code, &parent));
}

void TFolderTree::Rename(TFolderNode &folder, const QString &name)
{
    TFolderNode *parent = folder.parent_;
    if (!parent) {
        folder.text_ = name;
        return;
    }
    auto &siblings = parent->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto &c) { return c.get() == &folder; });
    // Ownership is taken out before the erase, which would otherwise destroy the folder. The node
    // object survives, so the caller's reference and the selection stay valid.
    std::unique_ptr<TFolderNode> own = std::move(*it);
    siblings.erase(it);
    // The text changes while the node is outside the list, because changing it in place could
    // break the order insertSorted searches by.
    own->text_ = name;
    insertSorted(*parent, std::move(own));
}

void TFolderTree::Remove(TFolderNode &node)
{
    TFolderNode *parent = node.parent_;
    if (!parent)
        return;
    // This has to come before the erase: it walks up from the selected node, which may be freed
    // with the sub-tree.
    if (IsAParentNode(&node, selected_))
        selected_ = parent;
    auto &siblings = parent->children_;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto &c) { return c.get() == &node; }));
}

TFolderNode *TFolderTree::FolderByCode(double code) const
{
    // The type test keeps the root, whose code is 0, from being taken for a folder. If two folders
    // share a code, the first in tree order wins.
    for (TFolderNode *n : Nodes())
        if (n->type_ == ntFolder && n->code_ == code)
            return n;
    return nullptr;
}

bool TFolderTree::IsAParentNode(const TFolderNode *ancestor, const TFolderNode *node)
{
    for (const TFolderNode *n = node; n; n = n->parent_)
        if (n == ancestor)
            return true;
    return false;
}

bool TFolderTree::IsDuplicateName(const TFolderNode &node, const QString &name, bool inclusive)
{
    // The node's own name is compared exactly and skipped among the siblings, so changing "sales"
    // to "Sales" is no duplicate unless another sibling bears the name.
    if (inclusive && node.text_ == name)
        return true;
    if (!node.parent_)
        return false;
    for (const auto &sibling : node.parent_->children_)
        if (sibling.get() != &node && QString::compare(sibling->text_, name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<double> TFolderTree::AllChildCodes(const TFolderNode &node)
{
    QList<double> codes;
    // The starting node's own code is not included, so a caller deleting the whole sub-tree has to
    // add it. A code met twice is listed once.
    const std::function<void(const TFolderNode &)> walk = [&](const TFolderNode &n) {
        for (const auto &child : n.children_) {
            if (child->type_ == ntFolder && !codes.contains(child->code_))
                codes.append(child->code_);
            walk(*child);
        }
    };
    walk(node);
    return codes;
}

QList<TFolderNode *> TFolderTree::Nodes() const
{
    QList<TFolderNode *> out;
    const std::function<void(TFolderNode &)> walk = [&](TFolderNode &n) {
        out.append(&n);
        for (const auto &child : n.children_)
            walk(*child);
    };
    walk(*root_);
    return out;
}

TFolderNode *TFolderTree::Search(const QString &searchText)
{
    // An empty text returns null and leaves both the selection and the search position as they
    // were.
    const QString wanted = searchText.toUpper();
    if (wanted.isEmpty())
        return nullptr;
    const QList<TFolderNode *> nodes = Nodes();
    // With nodes "All Templates", "Alpha" and "Beta", searching "al" selects index 0, then index
    // 1, then finds nothing and returns to the root. The lower bound of 0 guards the public
    // position field against negative values.
    for (int i = std::max(0, iLastSearchItem); i < nodes.size(); ++i) {
        if (nodes[i]->text_.toUpper().contains(wanted)) {
            selected_ = nodes[i];
            // After a match on the last node the next search finds nothing from there and
            // returns to the root, as after any other last match.
            iLastSearchItem = i + 1;
            return selected_;
        }
    }
    // The root is also returned for a real match on it; the position tells the two apart, being 1
    // after that match and 0 here.
    iLastSearchItem = 0;
    selected_ = root_.get();
    return selected_;
}

QString ShortcutText(double iMainCode, double iVerNum, const QString &name)
{
    // Format 'f' with no decimals keeps large codes out of exponent form: 1234567, 2 and "Orders"
    // give "(1234567:2) Orders". Passing all three texts in one arg call keeps a "%1" inside a
    // name from being replaced.
    return QStringLiteral("(%1:%2) %3").arg(QString::number(iMainCode, 'f', 0), QString::number(iVerNum, 'f', 0), name);
}

} // namespace vx::client
