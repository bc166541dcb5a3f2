#pragma once
// TFindReplaceInSql: one text replaced by another, letter case ignored, in the SQL texts and
// scripts of every processing sequence of a template: the source queries, the file header (or,
// for a database destination, the server-side scripts) and the file footer, as the chosen item
// names them. Rows are posted one by one into the template window's edit buffer, so the change
// is saved or discarded with the rest of the template.
#include "client/common/ucQueryDataSet.h"

#include <QStringList>

namespace vx::client {

class TFindReplaceInSql {
public:
    // The items offered, by the destination's type text ("File" or any other).
    static QStringList TargetItems(const QString &destDBType);
    // The columns an item covers, in the order they are changed.
    static QStringList TargetColumns(const QString &destDBType, int item);
    // The button needs both texts, so a text is never replaced by nothing.
    static bool CanReplace(const QString &find, const QString &replace)
    {
        return !find.isEmpty() && !replace.isEmpty();
    }
    // Every sequence row in order: the columns replaced and the row posted. The first row is
    // current afterwards, also after an error (the rows posted before it keep their change).
    // The number of rows whose texts changed.
    static int Replace(TQueryDataSet &sequences, const QStringList &columns, const QString &find,
                       const QString &replace);
};

} // namespace vx::client
