/*
 * Keeps the groups in a vector and finds them through a hash from folded name to position. Each
 * method that adds or removes groups has to keep the two in step.
 */
#include "expr/ucBusinessGroups.h"

namespace vx {

void TBusinessGroups::Add(const QString &group)
{
    const QString k = key(group);
    // A repeated name keeps the first spelling and the items already there.
    if (index_.contains(k))
        return;
    index_.insert(k, int(groups_.size()));
    groups_.push_back(Group{group, {}, {}});
}

bool TBusinessGroups::AddItem(const QString &group, const QString &item)
{
    const auto it = index_.constFind(key(group));
    if (it == index_.constEnd())
        return false;
    Group &g = groups_[size_t(it.value())];
    g.items.append(item);
    ++g.folded[key(item)];
    return true;
}

void TBusinessGroups::Delete(const QString &group)
{
    const auto it = index_.constFind(key(group));
    if (it == index_.constEnd())
        return;
    const int pos = it.value();
    groups_.erase(groups_.begin() + pos);
    // Groups behind the erased one have moved down a place, so all positions are rebuilt.
    index_.clear();
    for (int i = 0; i < int(groups_.size()); ++i)
        index_.insert(key(groups_[size_t(i)].name), i);
}

// The pointer is good only until groups are added, deleted or cleared.
const QStringList *TBusinessGroups::Items(const QString &group) const
{
    const auto it = index_.constFind(key(group));
    return it == index_.constEnd() ? nullptr : &groups_[size_t(it.value())].items;
}

bool TBusinessGroups::HasItem(const QString &group, const QString &item) const
{
    const auto it = index_.constFind(key(group));
    return it != index_.constEnd() && groups_[size_t(it.value())].folded.contains(key(item));
}

void TBusinessGroups::Clear()
{
    index_.clear();
    groups_.clear();
}

} // namespace vx
