/*
 * Turns the chosen item into a set of columns and rewrites those columns row by row through the
 * data set. The item is an index into the list from TargetItems, so TargetColumns must be given
 * the same destination type: index 2 is the footer for a file, but both scripts for other
 * destinations. Replace takes the resulting columns and moves the data set's own cursor as it
 * works.
 */
#include "ucFindReplaceInSql.h"

#include "common/ucAppConstants.h"

namespace vx::client {

QStringList TFindReplaceInSql::TargetItems(const QString &destDBType)
{
    if (destDBType == QLatin1String("File"))
        return {QStringLiteral(" All \"Source SQL Scripts\""), QStringLiteral(" All Destination \"File Header Scripts\""),
                QStringLiteral(" All Destination \"File Footer Scripts\""), QStringLiteral(" All Scripts ")};
    return {QStringLiteral(" All \"Source SQL Scripts\""), QStringLiteral(" All Destination \"Server-Side Scripts\" "),
            QStringLiteral(" All Scripts ")};
}

QStringList TFindReplaceInSql::TargetColumns(const QString &destDBType, int item)
{
    const QString source = QStringLiteral("sSrcSqlQry"), header = QStringLiteral("sSqlHeader"),
                  footer = QStringLiteral("sSqlFooter");
    if (destDBType == QLatin1String("File")) {
        switch (item) {
        case 0: return {source};
        case 1: return {header};
        case 2: return {footer};
        case 3: return {source, header, footer};
        default: return {};
        }
    }
    switch (item) {
    case 0: return {source};
    case 1: return {header};
    case 2: return {source, header};
    default: return {};
    }
}

int TFindReplaceInSql::Replace(TQueryDataSet &sequences, const QStringList &columns, const QString &find,
                               const QString &replace)
{
    // Returns before the cursor moves, so a closed data set or an empty text leaves the current
    // row as it was.
    if (!sequences.Active() || !CanReplace(find, replace))
        return 0;
    int changed = 0;
    try {
        for (sequences.First(); !sequences.Eof(); sequences.Next()) {
            sequences.Edit();
            bool rowChanged = false;
            for (const QString &column : columns) {
                const QString before = sequences.Text(column);
                const QString after = ReplaceAllOccurrences(before, find, replace, false);
                // An untouched text keeps its value (a null stays null).
                if (after != before) {
                    sequences.SetFieldValue(sequences.FieldIndex(column), after);
                    rowChanged = true;
                }
            }
            sequences.Post();
            // Counts rows, not hits: a row with matches in two columns adds 1, and a row posted
            // without a match adds 0.
            changed += rowChanged ? 1 : 0;
        }
    } catch (...) {
        // The row that failed may still be in edit state, so it is cancelled before the cursor
        // leaves it.
        if (sequences.State() != TDataSetState::Browse)
            sequences.Cancel();
        sequences.First();
        throw;
    }
    sequences.First();
    return changed;
}

} // namespace vx::client
