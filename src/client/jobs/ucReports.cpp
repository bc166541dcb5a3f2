/*
 * Fills a .docx template for one job run from the sections of an INI definition. PrintReport loads
 * the constants, runs the procedures and then the preparing statements, and only then opens the
 * template and calls fill. Single fields, table sums and calculated fields all go through
 * formula_, so each later step can use the values stored before it. An exception stops the
 * filling, but a document that was already opened is still saved.
 */
#include "ucReports.h"

#include "common/ucDBRoutines.h"
#include "common/ucIniFile.h"
#include "common/ucTextRoutines.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlDialect.h"
#include "common/vxSqlStatement.h"
#include "platform/vxDocxFiller.h"
#include "platform/vxError.h"

#include <QDir>
#include <QFileInfo>

namespace vx::client {

namespace {

// Text that is no number raises an error, which ends the filling in PrintReport instead of
// counting as zero.
double ReadNumber(const QString &text)
{
    double v = 0;
    if (!TUcFormula::ReadNumber(text, v))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}

QString Formatted(const QString &pattern, double value)
{
    // 17 significant digits carry a double through text without loss, so rounding is left to the
    // pattern.
    return FormatText(pattern, {QString::number(value, 'g', 17)});
}

// Comma lists are split at every comma, without trimming; a trailing comma adds nothing.
QStringList CommaList(const QString &text)
{
    QStringList out;
    SplitText(text, u',', out);
    return out;
}

} // namespace

TucReports::TucReports(DbConnection &db) : db_(db) {}

TucReports::~TucReports() = default;

QString TucReports::MarkerOf(const QString &name)
{
    // "%" is tested first, so "%$RATE" has the marker "%" and WithoutMarkers gives "$RATE".
    if (name.contains(u'%'))
        return QStringLiteral("%");
    if (name.contains(u'$'))
        return QStringLiteral("$");
    return QString();
}

QString TucReports::WithoutMarkers(QString name)
{
    // Only the marker found is removed: a rate field keeps a "$" in its name.
    const QString marker = MarkerOf(name);
    if (!marker.isEmpty())
        name.remove(marker);
    return name;
}

QString TucReports::ReportsFolder(const QString &sReportingPath, const QString &sProgramPath)
{
    if (!sReportingPath.isEmpty())
        return AddTrailingBackslash(sReportingPath);
    return AddTrailingBackslash(QFileInfo(sProgramPath).path()) + QStringLiteral("Reports/");
}

QString TucReports::NewDocumentName(const QString &folder, qint64 iJobCode, qint64 iJobRunSeq)
{
    const QString base = AddTrailingBackslash(folder) + "Job_Summary_" + QString::number(iJobCode) + "_" +
                         QString::number(iJobRunSeq);
    // For job 105, run 2 the first try is "Job_Summary_105_2.docx", then
    // "Job_Summary_105_2_2.docx", "Job_Summary_105_2_3.docx" and so on. The name is only looked
    // up, not reserved.
    QString name = base + ".docx";
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = base + "_" + QString::number(i) + ".docx";
    return name;
}

void TucReports::prepare(SqlStatement &q, const QString &sql)
{
    // One statement object serves many queries in turn, so the previous result is closed before
    // the text changes.
    q.close();
    q.setSql(sql);
    // Both run values are set by name whenever the statement has a parameter: a statement that
    // names only one of them fails on the other.
    if (!FindParamNames(sql).isEmpty()) {
        q.setValue(u"JobCode", iJobCode_);
        q.setValue(u"iJobRunSeq", iJobRunSeq_);
    }
}

void TucReports::runProcedure(const QString &name)
{
    // The name comes from the definition file and becomes part of the call's text, so anything but
    // an identifier is refused.
    if (!IsSqlIdentifier(name))
        throw EVxError("Invalid procedure name: " + name);
    SqlStatement q(db_);
    q.setSql(db_.dialect().procedureCallSql(name, {}));
    q.exec();
}

void TucReports::replace(platform::TDocxDocument &doc, const QString &name, const QString &value)
{
    doc.ReplaceAll("#" + name, value);
}

TSummaryResult TucReports::PrintReport(const QString &sReportName, const QString &sDefinitionFile, qint64 iJobCode,
                                       qint64 iJobRunSeq, const QString &outputFile)
{
    TSummaryResult result;
    // This return comes before any state is reset, so formula_ still holds the values of the
    // previous report.
    if (!QFileInfo::exists(sDefinitionFile)) {
        result.error = "Report definition file:" + sDefinitionFile + " not found";
        return result;
    }
    iJobCode_ = iJobCode;
    iJobRunSeq_ = iJobRunSeq;
    // Fields and sum targets are members and would otherwise carry over into the next report of
    // the same object.
    formula_.ClearFields();
    sumTargets_.clear();
    Tuc_IniFile ini(sDefinitionFile);
    std::unique_ptr<platform::TDocxDocument> doc;
    try {
        for (const QString &key : ini.ReadSection(QStringLiteral("CONST")))
            formula_.AddField(key, ini.ReadString(QStringLiteral("CONST"), key, QString()), QString());
        for (const QString &key : ini.ReadSection(QStringLiteral("EXECUTE_PROC")))
            runProcedure(ini.ReadString(QStringLiteral("EXECUTE_PROC"), key, QString()).trimmed());
        // These statements finish before fill reads anything, so they can prepare data that the
        // later queries select. An error up to this point leaves doc null, and no document is
        // saved.
        SqlStatement q(db_);
        for (const QString &key : ini.ReadSection(QStringLiteral("EXECUTE"))) {
            prepare(q, ini.ReadString(QStringLiteral("EXECUTE"), key, QString()));
            q.exec();
        }
        doc = std::make_unique<platform::TDocxDocument>(sReportName);
        fill(ini, *doc);
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    if (doc) {
        try {
            doc->SaveAs(outputFile);
            result.document = outputFile;
        } catch (const std::exception &e) {
            // The first error is kept: a failed save is reported only when the filling itself went
            // through. In either case result.document stays empty if the save fails.
            if (result.error.isEmpty())
                result.error = QString::fromUtf8(e.what());
        }
    }
    return result;
}

void TucReports::fill(Tuc_IniFile &ini, platform::TDocxDocument &doc)
{
    SqlStatement q(db_);
    // [FIELDS]: single values from the first row.
    for (const QString &key : ini.ReadSection(QStringLiteral("FIELDS"))) {
        // The key is itself the comma list of column names and its value is the statement, so one
        // query can supply several fields.
        prepare(q, ini.ReadString(QStringLiteral("FIELDS"), key, QString()));
        q.exec();
        const bool row = q.next();
        for (const QString &written : CommaList(key)) {
            const QString type = MarkerOf(written), name = WithoutMarkers(written);
            // A query without rows still stores each field, with empty text, so its placeholder is
            // replaced and later formulas find the name.
            const QString text = row ? SqlValueText(q.value(name)).trimmed() : QString();
            formula_.AddField(name, text, type);
            replace(doc, name, formula_.GetFormatedFieldValue(name, type));
        }
        q.close();
    }
    // The bookmark sections: one table row per result row, sums and the row count.
    const int count = ini.ReadInteger(QStringLiteral("BOOK_MARK_CNT"), QStringLiteral("count"), 0);
    // The upper bound is included: a count of 2 tries BOOK_MARK0, BOOK_MARK1 and BOOK_MARK2.
    // Sections that are absent or empty are skipped, so numbering may start at 0 or 1.
    for (int n = 0; n <= count; ++n) {
        const QString section = "BOOK_MARK" + QString::number(n);
        if (ini.ReadSection(section).isEmpty())
            continue;
        const QString bookmark = ini.ReadString(section, QStringLiteral("Name"), QString());
        const QStringList fields = CommaList(ini.ReadString(section, QStringLiteral("Fields"), QString()));
        const QString countField = ini.ReadString(section, QStringLiteral("Count_Field"), QString());
        prepare(q, ini.ReadString(section, QStringLiteral("SQL"), QString()));
        q.exec();
        for (const QString &written : fields) {
            // A field name, written with its marker, may also be a key of the section; its value
            // names the sum the column adds to. Columns that name the same target share one sum,
            // and the target is listed once.
            const QString target = ini.ReadString(section, written, QString());
            if (!target.isEmpty() && !sumTargets_.contains(target))
                sumTargets_ << target;
        }
        // Raising here ends the whole filling, including the sections after this one and the
        // calculated fields.
        if (!doc.HasBookmark(bookmark))
            throw EVxError("The bookmark " + bookmark + " does not exist in the document");
        int rows = 0;
        while (q.next()) {
            QStringList display;
            for (const QString &written : fields) {
                const QString type = MarkerOf(written), name = WithoutMarkers(written);
                const QString text = SqlValueText(q.value(name));
                // The cell and the sum get separate texts because the sum keeps more decimals. A
                // "$" value of 1234.56 is shown without decimals but added as 1234.56; a "%" value
                // of 12.34567 is shown as 12.35 and added as 12.3457. Unmarked columns use the
                // text as read for both.
                QString shown = text, sum = text;
                if (type == u"$") {
                    const double v = ReadNumber(text);
                    shown = Formatted(QStringLiteral("%15.0m"), v);
                    sum = Formatted(QStringLiteral("%15.2f"), v);
                } else if (type == u"%") {
                    const double v = ReadNumber(text);
                    shown = Formatted(QStringLiteral("%15.2f"), v);
                    sum = Formatted(QStringLiteral("%15.4f"), v);
                }
                display << shown;
                const QString target = ini.ReadString(section, written, QString());
                if (!target.isEmpty() && sumTargets_.contains(target))
                    formula_.AddToField(target, sum, type);
            }
            doc.AddTableRow(bookmark, display);
            ++rows;
        }
        q.close();
        // Zero rows still write "0" in place of the count's placeholder.
        if (!countField.isEmpty())
            replace(doc, countField, QString::number(rows));
        for (const QString &target : sumTargets_) {
            // If reading a sum raises an error, its placeholder becomes "0" and the report goes
            // on.
            try {
                replace(doc, target, formula_.GetFieldValue(target));
            } catch (const std::exception &) {
                replace(doc, target, QStringLiteral("0"));
            }
        }
    }
    // [CALCFIELDS]: formulas over every value stored so far.
    for (const QString &key : ini.ReadSection(QStringLiteral("CALCFIELDS"))) {
        // Each result is stored before the next key is read, so a formula can use calculated
        // fields that stand earlier in the section.
        const QString type = MarkerOf(key), name = WithoutMarkers(key);
        formula_.AddField(name, formula_.GetValue(ini.ReadString(QStringLiteral("CALCFIELDS"), key, QString()), type),
                          type);
        replace(doc, name, formula_.GetFormatedFieldValue(name, type));
    }
}

} // namespace vx::client
