/*
 * Builds the bracketed rule-error text and throws runtime faults, whose message bytes are read as
 * Latin-1.
 */
#include "expr/ucExprErrors.h"

namespace vx {

QString FormatExprErrorText(int code, const QString &text)
{
    return QStringLiteral("[ZIV-") + QString::number(code) + QStringLiteral("]   ") + text +
           QStringLiteral("\r\n");
}

namespace fault {
void Raise(const char *text)
{
    throw EExprRuntimeFault(QString::fromLatin1(text));
}
} // namespace fault

} // namespace vx
