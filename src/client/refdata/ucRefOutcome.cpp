#include "ucRefOutcome.h"

#include "client/common/ucVisualLib.h"

namespace vx::client {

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
    name.remove(QStringLiteral(".csv"), Qt::CaseInsensitive);
    if (asWritten)
        *asWritten = name;
    return name.toUpper();
}

} // namespace vx::client
