/*
 * Turns the rows of a delimited file or of an open query into the lines of a JSON array, one
 * object per row. Both routes keep one kind per column, starting at ftNoneType, and hand it by
 * reference to convertValue, which settles it at the first value that is not null and holds later
 * values to it. ConverteJSON goes from decoded lines through SplitFields to a file; FetchData
 * takes its values from the cursor through valueText and returns the text.
 */
#include "ucJSON.h"
#include "common/ucDateRoutines.h"
#include "common/ucFormatSettings.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlRecord>
#include <QStringDecoder>

namespace vx::client {

namespace {

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

// The file's text: a byte-order mark selects UTF-16 or UTF-8 (the bytes after a UTF-8 mark that are
// not UTF-8 throughout being Windows-1252 all the same); without one, Windows-1252.
QString decodeFile(const QByteArray &bytes)
{
    return platform::decodeText(bytes, platform::TextEncoding::Ansi);
}

// Windows-1252 bytes; a character the code page lacks, and DEL and the C1 controls (which readers
// of the code page refuse), are written as \uXXXX escapes, which only ever happens inside JSON
// strings.
QByteArray encodeAnsiWithEscapes(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char b = platform::ansiByte(c);
        if ((b == '?' && c != u'?') || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
        else
            out += b;
    }
    return out;
}

// Takes a comma as the decimal point: "3,5" gives 3.5, and "1,234" gives 1.234. "1.234,5" ends up
// with two points and is refused. The pattern is tested before the conversion so that words such
// as "inf" or "nan" stay text.
bool readNumber(const QString &text, double &value)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    QString t = text.trimmed();
    t.replace(u',', u'.');
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    value = QLocale::c().toDouble(t, &ok);
    return ok;
}

// Zero stands for "not a date" here, so a text that converts to the value 0 is refused as well.
bool readDateTime(const QString &text, TDateTime &value)
{
    const TFormatSettings fs = FormatSettingsDefaults();
    value = StrToDateTimeByFormat(text.trimmed(), fs.ShortDateFormat, fs);
    return value != 0;
}

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 is written as 0.3. Longer numbers
// are rounded: 1234567890123456 becomes 1.23456789012346e+15, which is still valid JSON.
QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

QString dateText(TDateTime value)
{
    const TFormatSettings fs = FormatSettingsDefaults();
    QString text = Tuc_JSON::EscapeJson(FormatDateAndTime(fs.ShortDateFormat, fs.LongTimeFormat, value, fs));
    // The slashes are escaped after EscapeJson has run, since it would double the backslashes
    // added here. JSON reads \/ as a plain slash.
    return u'"' + text.replace(u'/', QStringLiteral("\\/")) + u'"';
}

// The text of a query value; dates in the suite's format so that they read back as dates.
QString valueText(const QVariant &v)
{
    const TFormatSettings fs = FormatSettingsDefaults();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return FormatDateText(fs.ShortDateFormat, QDateTimeToDateTime(v.toDate().startOfDay()), fs);
    case QMetaType::QDateTime:
        return FormatDateAndTime(fs.ShortDateFormat, fs.LongTimeFormat, QDateTimeToDateTime(v.toDateTime()), fs);
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(v.toDouble());
    default:
        // convertValue judges this text by its look alone, so a text column whose first value is
        // "12" becomes a number column.
        return v.toString();
    }
}

const QString kLineBreak = QStringLiteral("\r\n");

} // namespace

Tuc_JSON::Tuc_JSON(const QString &csvFileName, const QString &jsonFileName)
    : sCSVFileName(csvFileName), sJSONFileName(jsonFileName)
{
}

Tuc_JSON::Tuc_JSON() = default;

// Each pass of the main loop starts on a character that is not blank. An unquoted field can
// therefore be empty only when it stands on a separator, which is then stepped over, so the loop
// moves on. "a,,b" gives a, an empty field and b; a blank line gives no fields.
QStringList Tuc_JSON::SplitFields(const QString &line, QChar separator)
{
    QStringList fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && isBlankOrControl(line[i]))
        ++i;
    while (i < n) {
        QString field;
        if (line[i] == u'"') {
            ++i;
            // `"a""b"` gives a"b. A quote that is never closed takes the rest of the line.
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
        } else {
            const qsizetype start = i;
            // A blank ends the field even without a separator: "New York,5" gives the three fields
            // New, York and 5.
            while (i < n && line[i] != separator && !isBlankOrControl(line[i]))
                ++i;
            field = line.mid(start, i - start);
        }
        fields << field;
        while (i < n && isBlankOrControl(line[i]))
            ++i;
        if (i < n && line[i] == separator) {
            ++i;
            // Only a separator that is the line's last character adds an empty last field.
            if (i >= n)
                fields << QString();
            while (i < n && isBlankOrControl(line[i]))
                ++i;
        }
    }
    return fields;
}

QString Tuc_JSON::EscapeJson(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            // Characters above the controls pass unchanged; for the file, encodeAnsiWithEscapes
            // deals with those the code page lacks.
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// A null leaves the kind open, so the next row can still decide it. Once it is settled, a value
// that does not fit a number or date column becomes null: NULL, 12, abc in an undecided column
// give null, 12, null. An empty text is null in a number column and "" in a text column.
QString Tuc_JSON::convertValue(const QString &raw, TFieldType &kind)
{
    QString text = raw;
    // Removes double quotes inside the value too, not just a surrounding pair.
    text.remove(u'"');
    const QString upper = text.toUpper();
    if (upper == u"NULL" || upper == u"NULO")
        return QStringLiteral("null");
    double number = 0;
    TDateTime date = 0;
    switch (kind) {
    case ftCardial:
        return readNumber(text, number) ? numberText(number) : QStringLiteral("null");
    case ftString:
        return u'"' + EscapeJson(text) + u'"';
    case ftDateTime:
        return readDateTime(text, date) ? dateText(date) : QStringLiteral("null");
    case ftNoneType:
        break;
    }
    // Numbers are tried before dates, so 20240101 makes a number column. Text is what remains.
    if (readNumber(text, number)) {
        kind = ftCardial;
        return numberText(number);
    }
    if (readDateTime(text, date)) {
        kind = ftDateTime;
        return dateText(date);
    }
    kind = ftString;
    return u'"' + EscapeJson(text) + u'"';
}

void Tuc_JSON::writeRecordStart(QStringList &out)
{
    out << QStringLiteral("  {");
}

// Only the name is escaped here; `value` must already be finished JSON, as convertValue returns
// it.
void Tuc_JSON::writeColumn(QStringList &out, const QString &name, const QString &value, bool last)
{
    out << QStringLiteral("   \"") + EscapeJson(name) + QStringLiteral("\" : ") + value
            + (last ? QStringLiteral(" ") : QStringLiteral(", "));
}

bool Tuc_JSON::ConverteJSON(QChar separator, QString &error)
{
    error.clear();
    try {
        QFile in(sCSVFileName);
        if (!in.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(sCSVFileName, in.errorString()));
        const QStringList lstCSV = platform::splitTextLines(decodeFile(in.readAll()));
        const QStringList lstHeader = lstCSV.isEmpty() ? QStringList() : SplitFields(lstCSV.first(), separator);
        std::vector<TFieldType> kinds(lstHeader.size(), ftNoneType);
        QStringList lstBody{QStringLiteral("[")};
        for (qsizetype line = 1; line < lstCSV.size(); ++line) {
            const QStringList lstRowItem = SplitFields(lstCSV[line], separator);
            if (lstRowItem.size() < lstHeader.size())
                throw EVxError(QStringLiteral("Line %1 has %2 fields, the header %3")
                                   .arg(line + 1).arg(lstRowItem.size()).arg(lstHeader.size()));
            writeRecordStart(lstBody);
            for (qsizetype j = 0; j < lstHeader.size(); ++j)
                writeColumn(lstBody, lstHeader[j], convertValue(lstRowItem[j], kinds[j]), j + 1 == lstHeader.size());
            // Each line after the header writes one record, so the last line is also the last
            // record and alone goes without a comma.
            lstBody << (line + 1 == lstCSV.size() ? QStringLiteral("  }") : QStringLiteral("  },"));
        }
        lstBody << QStringLiteral("]");

        // Opened only after every row has been converted. QSaveFile replaces the target on commit,
        // so a failure before that leaves an earlier JSON file as it was.
        QSaveFile out(sJSONFileName);
        if (!out.open(QIODevice::WriteOnly))
            throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(sJSONFileName, out.errorString()));
        out.write(encodeAnsiWithEscapes(lstBody.join(kLineBreak) + kLineBreak));
        // Covers the write above as well, since commit fails after a write error.
        if (!out.commit())
            throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(sJSONFileName, out.errorString()));
        return true;
    } catch (const EVxError &e) {
        error = e.message();
        return false;
    }
}

QString Tuc_JSON::FetchData(QSqlQuery &query, int numOfRec, bool &)
{
    try {
        if (!query.isActive() || !query.isSelect())
            return QString();
        // A query already standing on a record starts with that record. When a call stops at
        // `numOfRec`, the caller must therefore call next() before fetching again, or the last
        // record is written twice. A query without records gives an empty array, not an empty
        // text.
        if (!query.isValid() && !query.next())
            return QStringLiteral("[") + kLineBreak + QStringLiteral("]") + kLineBreak;
        const QSqlRecord record = query.record();
        // Made anew for each call, so a column fetched in portions can get a different kind in
        // each.
        std::vector<TFieldType> kinds(record.count(), ftNoneType);
        QStringList lstBody{QStringLiteral("[")};
        int written = 0;
        while (true) {
            writeRecordStart(lstBody);
            for (int j = 0; j < record.count(); ++j) {
                const QVariant v = query.value(j);
                // A database null is JSON null, whatever the column's kind.
                const QString value = v.isNull() ? QStringLiteral("null") : convertValue(valueText(v), kinds[j]);
                writeColumn(lstBody, record.fieldName(j), value, j + 1 == record.count());
            }
            ++written;
            // Tested after writing, so one record is written even when `numOfRec` is 0 or
            // negative.
            if (written >= numOfRec) {
                lstBody << QStringLiteral("  }");
                break;
            }
            // Moves on before the closing brace is written, because only then is it known whether
            // a comma must follow.
            if (!query.next()) {
                lstBody << QStringLiteral("  }");
                break;
            }
            lstBody << QStringLiteral("  },");
        }
        lstBody << QStringLiteral("]");
        return lstBody.join(kLineBreak) + kLineBreak;
    } catch (...) {
        return QString();
    }
}

} // namespace vx::client
