#include "common/ucDailyLog.h"

#include "common/ucDateRoutines.h"
#include "common/ucFormatSettings.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <QFile>
#include <QMutexLocker>

namespace vx {

namespace {

// Log folders may be stored in the Windows form by older installations. The file name goes
// through the 8-bit code page the logs were always named in, so a character without a form
// there becomes "?" as it always did.
QString logFilePath(const QString &folder, const QString &fileName)
{
    return platform::toLocalPath(folder) + QLatin1Char('/') + platform::fromAnsi(platform::toAnsi(fileName));
}

bool appendLines(const QString &path, QStringList &lines, const TLogEncoding &encoding)
{
    if (lines.isEmpty())
        return true;
    QByteArray bytes;
    QFile file(path);
    const bool created = !file.exists();
    if (created && encoding.bUTF_8_BOM)
        bytes.append("\xEF\xBB\xBF", 3);
    for (const QString &line : std::as_const(lines)) {
        bytes.append(ToLogEncoding(line, encoding));
        bytes.append("\r\n", 2);
    }
    // One write of the whole block: lines of one call stay together in the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError(QStringLiteral("Cannot open log file %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EInOutError(QStringLiteral("Cannot write log file %1: %2").arg(path, file.errorString()));
    file.close();
    lines.clear();
    return true;
}

} // namespace

QByteArray ToLogEncoding(const QString &line, const TLogEncoding &encoding)
{
    return encoding.bUTF_8 ? line.toUtf8() : platform::toAnsi(line);
}

QString DailyLogFileName(const QString &name, const QString &folder, const QString &suffix, const QDate &date)
{
    // Joined piece by piece: a name holding "%1" must stay as it is.
    const QChar sep = QLatin1Char('_');
    return logFilePath(folder, name + sep + suffix + sep + QString::number(date.day()) + sep
                                   + QString::number(date.month()) + sep
                                   + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))
                                   + QStringLiteral(".log"));
}

QString LogFileName(const QString &name, const QString &folder)
{
    return logFilePath(folder, name + QStringLiteral(".log"));
}

bool WriteDailyLogFile(const QString &name, const QString &folder, const QString &suffix, QStringList &lines,
                       const TLogEncoding &encoding)
{
    if (lines.isEmpty())
        return true;
    return appendLines(DailyLogFileName(name, folder, suffix, QDate::currentDate()), lines, encoding);
}

bool WriteLogFile(const QString &name, const QString &machineName, const QString &folder, const QString &appId,
                  QStringList &lines, const TLogEncoding &encoding)
{
    if (lines.isEmpty())
        return true;
    return appendLines(LogFileName(name, folder), lines, encoding);
}

void TServiceTextLog::Configure(const QString &machineName, const QString &folder, const QString &appId)
{
    QMutexLocker guard(&lock_);
    machineName_ = machineName;
    folder_ = folder;
    appId_ = appId;
}

QString LogDateTimeText(double value)
{
    const TFormatSettings fs = FormatSettingsDefaults();
    return FormatDateTimeText(fs.ShortDateFormat + " " + fs.LongTimeFormat, value);
}

void TServiceTextLog::Add(const QString &line, double now)
{
    const QString stamp = LogDateTimeText(now);
    QMutexLocker guard(&lock_);
    if (folder_.isEmpty()) {
        pending_.clear();
        return;
    }
    pending_ << stamp + line;
    try {
        WriteDailyLogFile(machineName_, folder_, appId_, pending_);
    } catch (const std::exception &) {
        // A log folder that cannot be written must not stop the service.
        while (pending_.size() > MaxPending)
            pending_.removeFirst();
    }
}

} // namespace vx
