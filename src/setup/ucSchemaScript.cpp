/*
 * Cuts script text without parsing SQL, so a ";" inside quotes cuts too; "a;;b;" gives "a", an
 * empty piece and "b".
 */
#include "ucSchemaScript.h"

#include "platform/vxAnsiCodec.h"

namespace vx::setup {

QStringList CutScript(const QStringList &lines)
{
    QString text = lines.join(QString());
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text = platform::fromAnsi(platform::toAnsi(text));
    QStringList pieces = text.split(QLatin1Char(';'));
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

} // namespace vx::setup
