#pragma once
// Business groups: named lists of item texts that the processing server loads from the
// reference lists before a job runs its rules (the ingroup operator and the group functions).
// Group names and items compare without regard to case; items keep their order and duplicates.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace vx {

class TBusinessGroups {
public:
    bool Exists(const QString &group) const { return index_.contains(key(group)); }
    // Adds an empty group unless one of that name exists.
    void Add(const QString &group);
    // False when the group does not exist.
    bool AddItem(const QString &group, const QString &item);
    void Delete(const QString &group);
    // The items of a group; null when the group does not exist.
    const QStringList *Items(const QString &group) const;
    // True when the group holds the item (case-insensitive); false for an unknown group.
    bool HasItem(const QString &group, const QString &item) const;
    void Clear();

private:
    struct Group {
        QString name;
        QStringList items;
        QHash<QString, int> folded;  // case-folded item -> occurrences
    };
    static QString key(const QString &text) { return text.toCaseFolded(); }
    QHash<QString, int> index_;  // case-folded name -> position in groups_
    std::vector<Group> groups_;
};

} // namespace vx
