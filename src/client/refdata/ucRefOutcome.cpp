/*
 * Shared helpers that turn the result of a post into an outcome, test where a dataset stands and
 * derive list names from typed text or file names.
 */
#include "ucRefOutcome.h"

#include "client/common/ucQueryDataSet.h"
#include "client/common/ucVisualLib.h"
#include "common/vxDbError.h"

namespace vx::client {

TRefOutcome PostOrDuplicate(TQueryDataSet &ds)
{
    try {
        ds.Post();
    } catch (const EDbError &e) {
        // Databases report a duplicate in different ways, so the connection's dialect decides;
        // anything else is no answer for the user and raises on.
        if (!ds.Connection().dialect().isUniqueViolation(e))
            throw;
        return TRefOutcome::Message(kMsgDuplicateEntry);
    }
    return {};
}

bool HasCurrentRow(const TQueryDataSet &ds)
{
    return ds.Active() && ds.RecordCount() > 0 && !ds.Eof();
}

bool IsPendingRow(const TQueryDataSet &ds)
{
    return ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert;
}

void ReopenDataSet(TQueryDataSet &ds)
{
    ds.Close();
    ds.Open();
}

QString RefListName(const QString &typed)
{
    QString name = typed;
    return name.replace(QLatin1Char(' '), QLatin1Char('_'));
}

bool RefListNameAllowed(const QString &name)
{
    QString found;
    return !FindSpecialChars(name, found);
}

QString FolderListName(const QString &fileName, QString *asWritten)
{
    QString name = fileName;
    // "Codes.csv" gives "Codes" in asWritten and "CODES" as the result.
    name.remove(QStringLiteral(".csv"), Qt::CaseInsensitive);
    if (asWritten)
        *asWritten = name;
    return name.toUpper();
}

} // namespace vx::client
