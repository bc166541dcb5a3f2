/*
 * Turns query results into XML text and loads XML files into staging tables of the repository
 * database. An export either writes one element per column value or first copies the query into a
 * TAdoRecordset and writes that as schema plus attribute rows, a form that can be read back.
 * Loading begins in Gen_xml_Tables, which checks the table names, drops the old tables and then
 * hands each file to a recordset loader or an element loader. Both loaders fill the shared lists
 * DataNodeName and DataNodeType, which createStagingTable turns into the table, so the lists must
 * be cleared between files and filled before the create.
 */
#include "xml_lib.h"

#include "common/ucDateRoutines.h"
#include "common/ucFieldTypes.h"
#include "common/ucFormatSettings.h"
#include "common/ucRepositoryTables.h"
#include "common/ucTextRoutines.h"
#include "common/vxScriptNames.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlField>
#include <QXmlStreamWriter>
#include <cmath>
#include <functional>
#include <limits>

namespace vx {

namespace {

// Fallback for columns whose type the caller did not declare. A driver type without a case here,
// such as a decimal delivered as text, is treated as wide text.
int driverFieldType(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: return ftInteger;
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::SChar: return ftSmallint;
    case QMetaType::LongLong: case QMetaType::ULongLong: return ftLargeint;
    case QMetaType::Double: case QMetaType::Float: return ftFloat;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QByteArray: return ftBlob;
    default: return ftWideString;
    }
}

// Column i's data-access type: the declared one when the caller gives the column types.
int fieldTypeOf(const QSqlRecord &rec, int i, const QList<int> &declared)
{
    // The list may be shorter than the record: with two declared types and four columns, columns 2
    // and 3 take the driver's type.
    return i < declared.size() ? declared[i] : driverFieldType(rec.field(i));
}

// Stricter than XML itself: a colon is refused, so a column name cannot bring in a namespace
// prefix. "a-1" passes, while "2nd", "Unit price" and an empty name do not.
bool isXmlName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}._\\-]*$"));
    return re.match(name).hasMatch();
}

// Tells whether XML 1.0 can hold the text at all. Escaping does not help with these characters, as
// a reference to a forbidden control character is invalid too, so callers raise an error instead
// of writing a broken document.
bool xmlCarries(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            // Characters beyond U+FFFF take two UTF-16 units; a high half at the end of the text
            // or without its low half is no character.
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            // Steps over the low half just checked, which the next round would otherwise take for
            // a lone one.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// A CR written raw reaches every XML reader as LF (line ends are normalised); as a character
// reference it stays a CR.
void writeTextElement(QXmlStreamWriter &w, const QString &name, const QString &text)
{
    if (!text.contains(u'\r')) {
        w.writeTextElement(name, text);
        return;
    }
    w.writeStartElement(name);
    // Each gap between two pieces stands for one CR: "a\r\nb" splits into "a" and "\nb" and is
    // written as a, the reference, then the LF and b. A text of a single CR gives two empty pieces
    // and one reference.
    const QStringList pieces = text.split(u'\r');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        if (!pieces[i].isEmpty())
            w.writeCharacters(pieces[i]);
    }
    w.writeEndElement();
}

// The program's general number text: up to 15 significant digits, exponent as "E-5".
QString floatText(double v)
{
    QString s = QString::number(v, 'g', 15);
    const qsizetype e = s.indexOf('e');
    if (e >= 0) {
        // Reading the exponent as an integer drops its plus sign and leading zeros: "1e-05"
        // becomes "1E-5" and "1e+20" becomes "1E20".
        const int exp = s.mid(e + 1).toInt();
        s = s.left(e) + 'E' + QString::number(exp);
    }
    // QString::number writes a dot whatever the locale, so the configured separator has to be put
    // in afterwards.
    const QChar sep = FormatSettingsDefaults().DecimalSeparator;
    if (sep != '.')
        s.replace('.', sep);
    return s;
}

// Adds the day number and the fraction of the day. Without a valid time the fraction stays 0,
// which is midnight.
TDateTime toTDateTime(const WallClock &w)
{
    TDateTime d = 0, t = 0;
    TryEncodeDate(w.date.year(), w.date.month(), w.date.day(), d);
    if (w.time.isValid())
        TryEncodeTime(w.time.hour(), w.time.minute(), w.time.second(), w.time.msec(), t);
    return d + t;
}

// Joins the texts below a node in document order, at whatever depth. Every piece is trimmed by
// itself and nothing is put between them, so " x " followed by a child holding "y z" gives "xy z".
QString collectTexts(const QDomNode &node)
{
    QString out;
    for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling()) {
        if (c.isText() || c.isCDATASection())
            out += c.nodeValue().trimmed();
        else if (c.isElement())
            out += collectTexts(c);
    }
    return out;
}

// Raises EInOutError when the file cannot be opened and EVxError with line and column when it does
// not parse, so callers get a usable document or an exception.
QDomDocument loadXml(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError("Cannot open \"" + fileName + "\": " + f.errorString());
    QDomDocument doc;
    QString err;
    int line = 0, col = 0;
    // The false switches namespace processing off: tags and attributes keep their prefix in the
    // name ("s:AttributeType"), which is why the readers below compare local names or ask for
    // "rs:name" literally.
    if (!doc.setContent(&f, false, &err, &line, &col))
        throw EVxError(QString("%1 (line %2, column %3) in \"%4\"").arg(err).arg(line).arg(col).arg(fileName));
    return doc;
}

// The staging tables live in the repository database, so a list name that would make one of
// the repository's own tables (or a table of another schema) is refused: dropping the
// "staging table" of such an entry would drop repository data.
bool isStagingName(const QString &tableName, const QString &staged)
{
    // The repository test takes the name with its job suffix, since that is the table to be
    // dropped and created; the other two tests look at the name as the list gives it.
    return IsSqlIdentifier(tableName) && !tableName.contains(u'.') && !IsRepositoryTable(staged);
}

// Raises naming the list entry's table when the job cannot stage under it: no plain name, a table
// of the repository, or a name the database cannot take as it stands.
void checkStagingName(const TXmlListEntry &entry, double jobCode, const SqlDialect &dialect)
{
    CheckSqlIdentifier(entry.sTableName, "table");
    const QString staged = TXmlLib::StagingTableName(entry.sTableName, jobCode);
    if (!isStagingName(entry.sTableName, staged))
        throw EVxError("Table \"" + staged + "\" cannot stage an XML file: the name belongs to the repository or another schema");
    CheckStagingTableName(entry.sTableName, staged, &dialect);
}

// Cuts at the first colon: "s:AttributeType" gives "AttributeType", and a tag without a prefix
// comes back unchanged.
QString localName(const QString &tag)
{
    const qsizetype c = tag.indexOf(':');
    return c < 0 ? tag : tag.mid(c + 1);
}

// Finds an attribute whatever its prefix, so both "dt:type" and "type" answer to "type". The
// result is a null string when there is none.
QString attr(const QDomElement &e, const QString &local)
{
    const QDomNamedNodeMap attrs = e.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        if (localName(a.name()) == local)
            return a.value();
    }
    return {};
}

// Walks the descendants in document order and appends the matches to out without clearing it. The
// start element itself is not tested, and a match is searched further for matches inside it.
void collectByLocalName(const QDomElement &e, const QString &local, QList<QDomElement> &out)
{
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (localName(c.tagName()) == local)
            out << c;
        collectByLocalName(c, local, out);
    }
}

// How a field type is described in the schema part of a persisted recordset.
struct AdoType {
    const char *dt;
    // Null when the type needs no rs:dbtype attribute.
    const char *dbtype;
    // 0 means the type has no fixed length; the writer then uses the field's own size.
    int maxLength;
};

// Several field types share one description, so a round trip can return a near relative: ftAutoInc
// is written as "int" and read back as ftInteger. Types without a case are written as plain
// strings.
AdoType adoTypeOf(int ft)
{
    switch (ft) {
    case ftString: case ftFixedChar: return {"string", "str", 0};
    case ftSmallint: case ftShortint: return {"i2", nullptr, 2};
    case ftWord: return {"ui2", nullptr, 2};
    case ftInteger: case ftAutoInc: return {"int", nullptr, 4};
    case ftLargeint: return {"i8", nullptr, 8};
    case ftBoolean: return {"boolean", nullptr, 2};
    case ftFloat: case ftExtended: return {"float", nullptr, 8};
    case ftCurrency: return {"number", "currency", 8};
    case ftBCD: case ftFMTBcd: return {"number", "numeric", 19};
    case ftDate: return {"date", nullptr, 6};
    case ftTime: return {"time", nullptr, 6};
    case ftDateTime: case ftTimeStamp: return {"dateTime", "timestamp", 16};
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftTypedBinary: return {"bin.hex", nullptr, 0};
    case ftGuid: return {"uuid", nullptr, 16};
    default: return {"string", nullptr, 0};
    }
}

// Counterpart of adoTypeOf that also accepts type names the writer does not produce, such as "r8"
// or "ui1". An unknown or missing type is read as wide text, so the column is kept.
int fieldTypeFromAdo(const QString &dt, const QString &dbtype)
{
    // The writer emits "dateTime" in mixed case; lowering it first lets the comparisons below use
    // one spelling.
    const QString t = dt.toLower();
    if (t == "string")
        return dbtype.compare("str", Qt::CaseInsensitive) == 0 ? ftString : ftWideString;
    if (t == "i2" || t == "i1" || t == "ui1")
        return ftSmallint;
    if (t == "ui2")
        return ftWord;
    if (t == "int" || t == "i4" || t == "ui4")
        return ftInteger;
    if (t == "i8" || t == "ui8")
        return ftLargeint;
    if (t == "boolean")
        return ftBoolean;
    if (t == "float" || t == "r8" || t == "r4")
        return ftFloat;
    // "number" covers two field types, and only rs:dbtype tells them apart: "currency" gives
    // ftCurrency, everything else including a missing attribute gives ftBCD.
    if (t == "number")
        return dbtype.compare("currency", Qt::CaseInsensitive) == 0 ? ftCurrency : ftBCD;
    if (t == "date")
        return ftDate;
    if (t == "time")
        return ftTime;
    if (t == "datetime" || t == "datetime.tz")
        return ftDateTime;
    if (t == "bin.hex" || t == "bin.base64")
        return ftBlob;
    if (t == "uuid")
        return ftGuid;
    return ftWideString;
}

// The column's type, not the variant's, decides the form, because a driver may deliver a value in
// another type than the column has. Nulls are left out by the caller before this point.
QString adoValueText(const QVariant &v, int ft)
{
    switch (ft) {
    case ftBoolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // A numeric column may hand an integer over as a floating-point value.
    case ftSmallint: case ftShortint: case ftWord: case ftInteger: case ftAutoInc: case ftLargeint:
        return QString::number(v.toLongLong());
    case ftFloat: case ftExtended: case ftCurrency: case ftBCD: case ftFMTBcd:
        // Uses a dot as decimal separator, unlike floatText, because adoValueFrom reads the number
        // back in the C locale.
        return QString::number(v.toDouble(), 'g', 15);
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: {
        QDate d;
        QTime t(0, 0);
        if (v.typeId() == QMetaType::QDateTime) {
            d = v.toDateTime().date();
            t = v.toDateTime().time();
        } else if (v.typeId() == QMetaType::QDate) {
            d = v.toDate();
        } else if (v.typeId() == QMetaType::QTime) {
            // 1899-12-30 is day zero of TDateTime; adoValueFrom puts a bare time on the same day.
            d = QDate(1899, 12, 30);
            t = v.toTime();
        } else {
            // A value that is no date or time variant, for instance a text from the driver, is
            // passed on unchanged.
            return v.toString();
        }
        // Milliseconds appear only when there are some: 08:30:00 stays as it is, and a quarter of
        // a second more gives 08:30:00.250.
        const QString time = t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
        if (ft == ftDate)
            return d.toString(QStringLiteral("yyyy-MM-dd"));
        if (ft == ftTime)
            return time;
        return d.toString(QStringLiteral("yyyy-MM-dd")) + 'T' + time;
    }
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftTypedBinary:
        return QString::fromLatin1(v.toByteArray().toHex());
    default: return v.toString();
    }
}

// Handles just the types fieldTypeFromAdo can return, hence fewer cases than in adoValueText. A
// number that cannot be read becomes 0, not an error.
QVariant adoValueFrom(const QString &text, int ft)
{
    switch (ft) {
    case ftSmallint: case ftWord: case ftInteger: case ftLargeint: return text.toLongLong();
    case ftFloat: case ftCurrency: case ftBCD: return QLocale::c().toDouble(text);
    // Accepts the written "True" in any case as well as 1 and -1; other texts count as false.
    case ftBoolean: return text.compare("True", Qt::CaseInsensitive) == 0 || text == "1" || text == "-1";
    case ftDate: case ftTime: case ftDateTime: {
        QString s = text;
        s.replace('T', ' ');
        QDate d = QDate(1899, 12, 30);
        QTime t(0, 0);
        // The date takes the first 10 characters and the time starts at 11, past the separator:
        // "2024-03-05T08:30:00" splits into "2024-03-05" and "08:30:00". A date alone leaves
        // nothing for the time, which then stays midnight.
        if (ft != ftTime) {
            d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
            s = s.mid(11);
        }
        if (!s.isEmpty()) {
            // More than 8 characters suggests milliseconds, and digits after the third are cut
            // off. If that does not parse, the first 8 characters are tried: "08:30:00+01:00"
            // fails as "08:30:00+01:" and is then read as 08:30:00, without its offset.
            t = QTime::fromString(s.left(12), s.size() > 8 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(s.left(8), QStringLiteral("HH:mm:ss"));
        }
        // UTC carries the wall-clock value through without daylight-saving gaps.
        return QDateTime(d, t, Qt::UTC);
    }
    case ftBlob: return QByteArray::fromHex(text.toLatin1());
    default: return text;
    }
}

// Placeholders are numbered by column position: table t with columns a and b gives "insert into t
// (a, b) values (:p0, :p1)". Callers bind by these numbers, so their values must follow the same
// order. Names go in unquoted, as they stand.
QString insertSql(const QString &table, const QStringList &columns)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << ":p" + QString::number(i);
    return "insert into " + table + " (" + columns.join(", ") + ") values (" + marks.join(", ") + ")";
}

} // namespace

// Copies the rows from the query's current position to its end into memory; the query is used up
// afterwards.
std::unique_ptr<TAdoRecordset> TAdoRecordset::fromQuery(SqlStatement &query, const QList<int> &fieldTypes)
{
    auto rs = std::make_unique<TAdoRecordset>();
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        // A driver reports an unknown length as a value below 1; it is stored as 0 so that the
        // loop further down can recognise it.
        rs->fields << TAdoField{f.name(), fieldTypeOf(rec, i, fieldTypes), f.length() > 0 ? f.length() : 0};
    }
    // A query already standing on a row starts with that row; calling next() first would lose it.
    bool ok = query.query().isValid() || query.next();
    while (ok) {
        QVariantList row;
        for (int i = 0; i < rec.count(); ++i) {
            const int ft = rs->fields[i].dataType;
            // Dates and times are taken as wall-clock values and labelled UTC, so a time that
            // daylight saving skips in the local zone is kept as it is.
            if (ft == ftDate || ft == ftTime || ft == ftDateTime) {
                const WallClock w = query.wallClockValue(i);
                row << (w.isNull() ? QVariant() : QVariant(QDateTime(w.date, w.time, Qt::UTC)));
            } else {
                row << query.value(i);
            }
        }
        rs->rows << row;
        ok = query.next();
    }
    // Text columns whose size the driver does not know get the longest value's length.
    for (int i = 0; i < rs->fields.size(); ++i) {
        TAdoField &f = rs->fields[i];
        if (f.size > 0 || (f.dataType != ftWideString && f.dataType != ftString))
            continue;
        for (const QVariantList &row : rs->rows)
            f.size = std::max<int>(f.size, int(row[i].toString().size()));
        // A column with no rows or only empty texts still gets length 1, so text columns do not
        // end up with size 0.
        f.size = std::max(f.size, 1);
    }
    return rs;
}

// The job code keeps the tables of different jobs apart: "items" becomes "items_42" for job 42. A
// code of 0 or less gives the plain name. The format without decimals avoids an exponent in large
// codes.
QString TXmlLib::StagingTableName(const QString &tableName, double jobCode)
{
    return jobCode > 0 ? tableName + '_' + QString::number(jobCode, 'f', 0) : tableName;
}

// Checks a name before a job exists, by trying the two extremes: no suffix, and the longest one a
// 64-bit code can give. Raises like checkStagingName when either is refused.
void TXmlLib::CheckStagingNameForEveryJob(const QString &tableName, const SqlDialect &dialect)
{
    const TXmlListEntry entry{tableName, {}, {}};
    checkStagingName(entry, 0, dialect);
    // As a double this is 9223372036854775808, so the suffix has 19 digits plus the underscore; a
    // name that fits with it also fits with shorter codes.
    checkStagingName(entry, double(std::numeric_limits<qint64>::max()), dialect);
}

QString TXmlLib::GenMSXmlFromQuery(SqlStatement &query, const QString &tableName, const QString &element,
                                   const QString &dateFmt, const QString &timeFmt, QTextStream *stream,
                                   const QList<int> &fieldTypes)
{
    const QString recordName = RemoveSpecialChars(element);
    // The record name is tested after its special characters are removed, the table name as it was
    // passed. Column names are tested next, before a row is fetched, so a bad name fails even on
    // an empty result.
    if (!isXmlName(tableName) || !isXmlName(recordName))
        throw EVxError("Invalid XML element name: \"" + (isXmlName(tableName) ? recordName : tableName) + "\"");
    const QSqlRecord rec = query.record();
    QList<int> types;
    for (int i = 0; i < rec.count(); ++i) {
        if (!isXmlName(rec.fieldName(i)))
            throw EVxError("Invalid XML element name: \"" + rec.fieldName(i) + "\"");
        types << fieldTypeOf(rec, i, fieldTypes);
    }
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartElement(tableName);
    int recordNo = 0;
    bool ok = query.query().isValid() || query.next();
    while (ok) {
        ++recordNo;
        w.writeStartElement(recordName);
        for (int i = 0; i < rec.count(); ++i) {
            const QVariant v = query.value(i);
            const bool isNull = v.isNull();
            QString text;
            switch (types[i]) {
            case ftSmallint: case ftInteger: case ftWord: case ftLargeint:
                text = isNull ? QStringLiteral("0") : QString::number(v.toLongLong());
                break;
            case ftFloat: case ftCurrency: case ftBCD:
                text = isNull ? QStringLiteral("0") : floatText(v.toDouble());
                break;
            case ftBoolean:
                if (isNull)
                    throw EConvertError("Could not convert variant of type (Null) into type (Boolean)");
                text = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
                break;
            case ftDate:
                text = isNull ? QStringLiteral("31/12/9999") : FormatDateTimeText(dateFmt, toTDateTime(query.wallClockValue(i)));
                break;
            case ftTime:
                text = isNull ? QStringLiteral("00:00:00") : FormatDateTimeText(timeFmt, toTDateTime(query.wallClockValue(i)));
                break;
            case ftDateTime:
                text = isNull ? QStringLiteral("01/01/1800 00:00:00")
                              : FormatDateTimeText(dateFmt + ' ' + timeFmt, toTDateTime(query.wallClockValue(i)));
                break;
            case ftBlob:
                // Base64 here, while the recordset form writes binary data as hex. A null gives an
                // empty element.
                text = QString::fromLatin1(v.toByteArray().toBase64());
                break;
            default:
                // Also takes the types without a case of their own, such as ftGuid. Null and empty
                // text both come out as "null", the same as a real text of that spelling.
                text = v.toString();
                if (isNull || text.isEmpty())
                    text = QStringLiteral("null");
            }
            if (!xmlCarries(text))
                throw EVxError(QString("Record %1, field %2: the value holds a character XML cannot carry")
                                   .arg(recordNo)
                                   .arg(rec.fieldName(i)));
            writeTextElement(w, rec.fieldName(i), text);
        }
        w.writeEndElement();
        ok = query.next();
    }
    w.writeEndElement();
    // Written only once the document is complete, so an export that raises midway leaves the
    // stream untouched.
    if (stream)
        *stream << out;
    return out;
}

// Writes a schema describing the columns, then one z:row element per record with the values as
// attributes. A null recordset gives an empty string and writes nothing to the stream.
QString TXmlLib::ADORecordsetToXML(const TAdoRecordset *rs, QTextStream *stream)
{
    if (!rs)
        return {};
    QStringList attrNames;
    // Column names become attribute names here, so one that XML refuses is replaced by its
    // zero-based position: "Unit price" as the third column is written as "c2". Its own name then
    // goes into rs:name.
    for (int i = 0; i < rs->fields.size(); ++i)
        attrNames << (isXmlName(rs->fields[i].name) ? rs->fields[i].name : "c" + QString::number(i));
    QString out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartElement("xml");
    w.writeAttribute("xmlns:s", "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
    w.writeAttribute("xmlns:dt", "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
    w.writeAttribute("xmlns:rs", "urn:schemas-microsoft-com:rowset");
    w.writeAttribute("xmlns:z", "#RowsetSchema");
    w.writeStartElement("s:Schema");
    w.writeAttribute("id", "RowsetSchema");
    w.writeStartElement("s:ElementType");
    w.writeAttribute("name", "row");
    w.writeAttribute("content", "eltOnly");
    for (int i = 0; i < rs->fields.size(); ++i) {
        const TAdoField &f = rs->fields[i];
        const AdoType t = adoTypeOf(f.dataType);
        w.writeStartElement("s:AttributeType");
        w.writeAttribute("name", attrNames[i]);
        if (attrNames[i] != f.name)
            w.writeAttribute("rs:name", f.name);
        // Counted from 1, unlike the substitute names, which count from 0.
        w.writeAttribute("rs:number", QString::number(i + 1));
        w.writeAttribute("rs:nullable", "true");
        w.writeAttribute("rs:writeunknown", "true");
        w.writeStartElement("s:datatype");
        w.writeAttribute("dt:type", t.dt);
        if (t.dbtype)
            w.writeAttribute("rs:dbtype", t.dbtype);
        // Types of fixed length state their own and are marked as such below; texts and binaries
        // state the field's size, at least 1.
        w.writeAttribute("dt:maxLength", QString::number(t.maxLength ? t.maxLength : std::max(f.size, 1)));
        if (t.maxLength)
            w.writeAttribute("rs:fixedlength", "true");
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEmptyElement("s:extends");
    w.writeAttribute("type", "rs:rowbase");
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement("rs:data");
    int recordNo = 0;
    for (const QVariantList &row : rs->rows) {
        ++recordNo;
        // The start tag stays open after this call, so the attributes written in the loop still
        // belong to this row.
        w.writeEmptyElement("z:row");
        for (int i = 0; i < rs->fields.size() && i < row.size(); ++i) {
            // Null is expressed by leaving the attribute out, which keeps it distinct from an
            // empty text; ADORecordsetFromXML reads a missing attribute as null.
            if (row[i].isNull())
                continue;
            const QString text = adoValueText(row[i], rs->fields[i].dataType);
            if (!xmlCarries(text))
                throw EVxError(QString("Record %1, field %2: the value holds a character XML cannot carry")
                                   .arg(recordNo)
                                   .arg(rs->fields[i].name));
            w.writeAttribute(attrNames[i], text);
        }
    }
    w.writeEndElement();
    w.writeEndElement();
    out += '\n';
    if (stream)
        *stream << out;
    return out;
}

// Reads the schema first, since the field types it yields decide how each row attribute is
// converted. The caller owns the result.
std::unique_ptr<TAdoRecordset> TXmlLib::ADORecordsetFromXML(const QString &fileName)
{
    const QDomDocument doc = loadXml(fileName);
    const QDomElement root = doc.documentElement();
    QList<QDomElement> attrTypes, rows, datas;
    collectByLocalName(root, "AttributeType", attrTypes);
    collectByLocalName(root, "data", datas);
    // Both the column descriptions and a data section must be present; a data section without rows
    // is fine and gives an empty recordset.
    if (attrTypes.isEmpty() || datas.isEmpty())
        throw EVxError("\"" + fileName + "\" is no persisted recordset");
    auto rs = std::make_unique<TAdoRecordset>();
    QStringList attrNames;
    for (const QDomElement &a : attrTypes) {
        TAdoField f;
        // Keeps the name used in the rows, which can differ from the field's name. The list runs
        // parallel to rs->fields, and the rows are read through it.
        attrNames << a.attribute("name");
        // A field whose name is no XML name is written under another and keeps its own in rs:name.
        const QString original = attr(a, "name") != a.attribute("name") ? QString() : a.attribute("rs:name");
        f.name = original.isEmpty() ? a.attribute("name") : original;
        QDomElement dt = a.firstChildElement();
        while (!dt.isNull() && localName(dt.tagName()) != "datatype")
            dt = dt.nextSiblingElement();
        // The type may stand in a datatype child or directly on the AttributeType element; without
        // the child, the element's own attributes are read.
        const QDomElement &typed = dt.isNull() ? a : dt;
        f.dataType = fieldTypeFromAdo(attr(typed, "type"), attr(typed, "dbtype"));
        f.size = attr(typed, "maxLength").toInt();
        rs->fields << f;
    }
    // Rows come from the first data section only, at any depth inside it.
    collectByLocalName(datas.first(), "row", rows);
    for (const QDomElement &r : rows) {
        QVariantList row;
        for (int i = 0; i < rs->fields.size(); ++i)
            row << (r.hasAttribute(attrNames[i]) ? adoValueFrom(r.attribute(attrNames[i]), rs->fields[i].dataType)
                                                 : QVariant());
        rs->rows << row;
    }
    return rs;
}

// Stages each listed file in a table of its own. An exception at one entry ends the run, so later
// entries are not loaded.
void TXmlLib::Gen_xml_Tables(const QString &path, const QList<TXmlListEntry> &list, DbConnection &repo,
                             const QString &xmlType, double jobCode)
{
    DataNodeName.clear();
    DataNodeType.clear();
    // Every name is checked before the first drop, so one refused entry stops the job while the
    // existing tables are still there.
    for (const TXmlListEntry &entry : list)
        checkStagingName(entry, jobCode, repo.dialect());
    // Comes before the folder and file checks, so a run that stops at a missing folder has already
    // gone through the drops.
    Drop_xml_Tables(list, repo, jobCode);
    QString folder = platform::toLocalPath(path);
    if (!folder.endsWith('/'))
        folder += '/';
    if (!QFileInfo(folder).isDir())
        throw EVxError("Dirrectory \" " + folder + "\"  does not exists!");
    for (const TXmlListEntry &entry : list) {
        // The loaders append to these lists and count on from iRecordID; without the reset a
        // second file would inherit the first one's columns and numbering.
        iRecordID = 0;
        DataNodeName.clear();
        DataNodeType.clear();
        const QString file = folder + entry.sXmlFile;
        // The name is split at both kinds of slash and refused if one step is exactly "..", so it
        // cannot climb out of the folder that way. "a..b.xml" is still allowed.
        if (entry.sXmlFile.split(QRegularExpression("[/\\\\]")).contains("..") || !QFileInfo(file).isFile())
            throw EVxError("File \" " + file + "\"  does not exists!");
        const QString table = StagingTableName(entry.sTableName, jobCode);
        // Only this exact spelling selects the recordset form; other values are loaded as plain
        // elements.
        if (xmlType == "XML-ADO-RS")
            genRecordsetTable(file, table, repo);
        else
            genElementTable(file, entry, table, repo);
    }
    DataNodeName.clear();
    DataNodeType.clear();
}

// Builds the table from DataNodeName and DataNodeType, read by the same index, so the caller must
// have filled both to equal length.
void TXmlLib::createStagingTable(DbConnection &repo, const QString &table, bool withRecordId)
{
    // No columns means the file held no matching element or no named field; the error is raised
    // before any SQL is sent.
    if (DataNodeName.isEmpty())
        throw EVxError("Invalid XML Element");
    QStringList lines{"create table " + table + "("};
    // The comma can stand here because at least one column follows; later columns bring their own
    // in front.
    if (withRecordId)
        lines << "RecordID_  Numeric(15),";
    for (int i = 0; i < DataNodeName.size(); ++i)
        lines << QString(i ? "," : "") + DataNodeName[i] + ' ' + DataNodeType[i];
    lines << ")";
    repo.exec(lines.join('\n'));
}

void TXmlLib::genRecordsetTable(const QString &file, const QString &table, DbConnection &repo)
{
    const auto rs = ADORecordsetFromXML(file);
    // Maps a staged column to its field, as fields with blank names are left out. With fields A,
    // blank and B it holds 0 and 2, so p1 takes its value from row[2].
    QList<int> used;
    for (int i = 0; i < rs->fields.size(); ++i) {
        const TAdoField &f = rs->fields[i];
        if (IsBlank(f.name))
            continue;
        // The names go unquoted into the create and insert statements, so each must pass as an
        // identifier before it is added.
        CheckSqlIdentifier(f.name, "column");
        CheckScriptColumnName(f.name, &repo.dialect());
        DataNodeName << f.name;
        DataNodeType << repo.dialect().stagingColumnType(f.dataType, f.size);
        used << i;
    }
    createStagingTable(repo, table, false);
    repo.inOwnTransaction([&] {
        SqlStatement ins(repo);
        ins.setSql(insertSql(table, DataNodeName));
        int recordNo = 0;
        for (const QVariantList &row : rs->rows) {
            ++recordNo;
            for (int k = 0; k < used.size(); ++k) {
                const QVariant v = row.value(used[k]);
                // Flags stage as 1 and 0: every dialect's number column takes them.
                ins.setValue(QString("p%1").arg(k), v.typeId() == QMetaType::Bool ? QVariant(v.toBool() ? 1 : 0) : v);
            }
            try {
                ins.exec();
            } catch (const EVxError &e) {
                // Adds the record number and the file, which the database's own message cannot
                // know.
                throw EVxError(QString("Record %1 of \"%2\": %3").arg(recordNo).arg(file, e.message()));
            }
        }
    });
}

// Loads records that hold one child element per column. The first record alone decides the
// columns; later ones must fit them, and a record that does not raises an error instead of losing
// data.
void TXmlLib::genElementTable(const QString &file, const TXmlListEntry &entry, const QString &table, DbConnection &repo)
{
    const QDomDocument doc = loadXml(file);
    // Finds the record element at any depth, by its tag as written, prefix included.
    const QDomNodeList records = doc.elementsByTagName(entry.sXmlElement);
    // Columns: the element children of the first record, up to a repeated name or a text.
    auto scan = [&](const QDomNodeList &nodes) {
        for (int i = 0; i < nodes.count(); ++i) {
            const QDomNode n = nodes.at(i);
            if (n.isText() || n.isCDATASection())
                break;
            if (!n.isElement())
                continue;
            const QString name = n.nodeName().trimmed();
            if (DataNodeName.contains(name))
                break;
            DataNodeName << name;
        }
    };
    if (records.count() > 0)
        scan(records.at(0).childNodes());
    // Without element children in the first record, the record element is itself the column: a
    // list of Code elements with plain text gives one column, Code. With no records at all the
    // list stays empty and createStagingTable raises.
    const bool recordIsColumn = DataNodeName.isEmpty();
    if (recordIsColumn)
        scan(records);
    DataNodeName.removeAll(QString());
    for (const QString &name : DataNodeName) {
        CheckSqlIdentifier(name, "column");
        CheckScriptColumnName(name, &repo.dialect());
        // The width of 100 matches the length limit tested below; change both together.
        DataNodeType << repo.dialect().stagingColumnType(ftWideString, 100);
    }
    createStagingTable(repo, table, true);

    repo.inOwnTransaction([&] {
        SqlStatement ins(repo);
        // RecordID_ takes p0, so the column at index k is bound as p(k+1).
        ins.setSql(insertSql(table, QStringList{"RecordID_"} + DataNodeName));
        for (int r = 0; r < records.count(); ++r) {
            const QDomElement rec = records.at(r).toElement();
            // Counted before empty records are skipped, so RecordID_ gives the record's place in
            // the file and may have gaps.
            const qlonglong recordNo = qlonglong(++iRecordID);
            auto misfit = [&](const QString &why) {
                return EVxError(QString("Record %1 of \"%2\" does not fit table %3: %4").arg(recordNo).arg(file, table, why));
            };
            QList<QVariant> values(DataNodeName.size());
            bool any = false;
            auto put = [&](const QString &name, const QString &text) {
                const qsizetype col = DataNodeName.indexOf(name);
                if (col < 0)
                    throw misfit("element " + name + " is no column");
                // Only a stored value counts as a first occurrence: an empty element leaves the
                // column null, and a later one of the same name may still fill it.
                if (!values[col].isNull())
                    throw misfit("element " + name + " occurs twice");
                // Updated before the limit is tested, so it also reflects a value that is then
                // refused.
                iMaxLength = std::max<int>(iMaxLength, int(text.size()));
                if (text.size() > 100)
                    throw misfit("the value of " + name + " is longer than 100 characters");
                // Empty text is not stored: the column stays null, and a record with nothing else
                // is skipped.
                if (!text.isEmpty()) {
                    values[col] = text;
                    any = true;
                }
            };
            // When the first record gave the columns, a later record without children also comes
            // this way, so text directly inside it is reported as a misfit.
            if (!rec.firstChildElement().isNull() || !recordIsColumn) {
                for (QDomNode c = rec.firstChild(); !c.isNull(); c = c.nextSibling()) {
                    if (c.isElement())
                        put(c.nodeName().trimmed(), collectTexts(c));
                    else if ((c.isText() || c.isCDATASection()) && !c.nodeValue().trimmed().isEmpty())
                        throw misfit("text outside the column elements");
                }
            } else {
                put(rec.nodeName().trimmed(), collectTexts(rec));
            }
            if (!any)
                continue;  // nothing to store for this record
            ins.setValue(u"p0", recordNo);
            // Every placeholder is bound for each record, nulls included, so no value of the
            // previous record remains in the reused statement.
            for (int k = 0; k < values.size(); ++k)
                ins.setValue(QString("p%1").arg(k + 1), values[k]);
            try {
                ins.exec();
            } catch (const EVxError &e) {
                throw misfit(e.message());
            }
        }
    });
}

void TXmlLib::Drop_xml_Tables(const QList<TXmlListEntry> &list, DbConnection &repo, double jobCode)
{
    for (const TXmlListEntry &entry : list) {
        // A name the staging refuses was never staged: on PostgreSQL one over-long, cut short,
        // may be another job's staging table.
        try {
            checkStagingName(entry, jobCode, repo.dialect());
        } catch (const EVxError &) {
            continue;
        }
        const QString table = StagingTableName(entry.sTableName, jobCode);
        repo.tryGuarded([&] { repo.exec(repo.dialect().dropTableSql(table)); });
    }
}

void TXmlLib::Drop_xml_Table(const TXmlListEntry &entry, DbConnection &repo, int jobCode)
{
    Drop_xml_Tables({entry}, repo, jobCode);
}

// Collects the distinct tag names below the root, which is itself left out. Names already in the
// caller's list stay and are not added again.
void TXmlLib::GetNodesList(const QString &fileName, QStringList &list)
{
    const QDomDocument doc = loadXml(fileName);
    std::function<void(const QDomElement &)> walk = [&](const QDomElement &e) {
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString name = c.tagName().trimmed();
            if (!list.contains(name))
                list << name;
        }
        // A second pass, so that siblings are listed before their descendants: a root with a
        // (holding c) and b gives a, b, c.
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            walk(c);
    };
    walk(doc.documentElement());
}

// Pairs the values with the table's columns by position. Returns 1 after the insert and -1 when a
// step raises a standard exception, whose message is dropped.
int TXmlLib::InsertIntoTableByOrder(DbConnection &conn, const QString &table, const QStringList &values)
{
    try {
        CheckSqlIdentifier(table, "table");
        SqlStatement sel(conn);
        // The condition is false for every row, so the query delivers the column names and no
        // data.
        sel.setSql("select * from " + table + " where 1 = 0");
        sel.exec();
        const QSqlRecord rec = sel.record();
        sel.close();
        QStringList columns;
        // The shorter side decides: three values for five columns fill the first three, and values
        // beyond the last column are ignored.
        for (int i = 0; i < rec.count() && i < values.size(); ++i)
            columns << rec.fieldName(i);
        SqlStatement ins(conn);
        ins.setSql(insertSql(table, columns));
        for (int i = 0; i < columns.size(); ++i)
            ins.setValue(QString("p%1").arg(i), values[i]);
        ins.exec();
        return 1;
    } catch (const std::exception &) {
        return -1;
    }
}

} // namespace vx
