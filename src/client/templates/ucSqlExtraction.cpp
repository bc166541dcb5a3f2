/*
 * Fetches every sequence row, then appends each one's scripts by row index to a single text,
 * leaving the data set on its first row whether the work succeeds or fails.
 */
#include "ucSqlExtraction.h"

#include "client/common/ucQueryDataSet.h"

namespace vx::client {

QString ExtractAllSqlStatements(TQueryDataSet &cfg, const QString &templateName, bool destFilesShown)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = "-- Template Name: [ " + templateName + " ]" + crlf;
    try {
        cfg.FetchAll();
        const auto value = [&cfg](int row, const char *field) {
            return TRowSet::VariantText(cfg.RowValue(row, cfg.FieldIndex(QString::fromLatin1(field))));
        };
        for (int row = 0; row < cfg.RecordCount(); ++row) {
            text += "-- Sequence # " + value(row, "ICFGSEQ") + ": [" + value(row, "SDESCRIPTION") + " ]" + crlf;
            text += "-- Source SQL Statements --  " + crlf + crlf;
            // A blank query still gives a line holding only ";".
            text += value(row, "SSRCSQLQRY").trimmed() + ";" + crlf;
            const QString header = value(row, "sSqlHeader").trimmed();
            if (!destFilesShown && !header.isEmpty())
                text += "-- Destination Server-Side Scripts --  " + crlf + crlf + header + crlf;
        }
    } catch (...) {
        // The caller gets its cursor back on the first row before the error travels on; the partly
        // built text is lost.
        cfg.First();
        throw;
    }
    cfg.First();
    return text;
}

} // namespace vx::client
