/*
 * Loads a CSV file as a table of a TextFolderSource and hands its lines out one by one from a
 * select over that table. The constructor does all the opening, so Next() can follow at once, and
 * Value() reads the line Next() last moved to. The source is declared before the statement, so the
 * statement is destroyed before the connection it runs on.
 */
#include "ucCsvListFile.h"

#include "platform/vxError.h"

#include <QFile>
#include <QFileInfo>

namespace vx::client {

QString CsvOpenErrorText(const QString &fileName)
{
    return QLatin1Char('"') + fileName
        + QStringLiteral("\" Is already opened exclusively by another user, or you need permission to view the file ");
}

TCsvListFile::TCsvListFile(const QString &path, bool hasHeader, const QString &shownName)
{
    const QFileInfo info(path);
    try {
        QFile probe(info.filePath());
        if (!info.isFile() || !probe.open(QIODevice::ReadOnly))
            throw EVxError(QStringLiteral("cannot open"));
        probe.close();
        TextFileFormat format;
        format.header = hasHeader;
        format.delimiter = ',';
        format.charset = TextFileFormat::AutoCharset;
        source_ = std::make_unique<TextFolderSource>(info.absolutePath(), format);
        const QString table = source_->loadFile(info.fileName());
        rows_ = std::make_unique<SqlStatement>(source_->connection());
        rows_->setSql(QStringLiteral("select * from \"") + table + QLatin1Char('"'));
        rows_->setNativeStream(true);
        rows_->exec();
        columns_ = rows_->record().count();
    } catch (const EUnreadableEncoding &) {
        throw;  // the file opens; what it holds is named
    } catch (const EVxError &) {
        throw EVxError(CsvOpenErrorText(shownName.isEmpty() ? info.fileName() : shownName));
    }
}

TCsvListFile::~TCsvListFile() = default;

bool TCsvListFile::Next()
{
    return rows_->next();
}

QString TCsvListFile::Value(int column) const
{
    if (column < 0 || column >= columns_)
        return QString();
    // A null field becomes an empty text that is not null, so callers can bind it as text.
    const QVariant v = rows_->value(column);
    return v.isNull() ? QString(QLatin1String("")) : v.toString();
}

} // namespace vx::client
