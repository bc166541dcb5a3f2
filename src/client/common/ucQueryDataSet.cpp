/*
 * Runs an SQL statement as a scrollable, editable row set and gives its columns names, types and
 * display texts. Open executes a separate cursor, names the columns, reads a first block and
 * derives the field types; later moves and fetches take more rows from that cursor until it ends.
 * InstallRows reaches the same open state from rows that TDataSetRows::Read gathered, with no
 * cursor. Edits run from Edit or Insert through SetFieldValue to Post or Cancel, with an undo copy
 * of the old row. A change of the current row reopens linked details, which first take the
 * master's value as a parameter.
 */
#include "ucQueryDataSet.h"

#include "common/ucDateRoutines.h"
#include "common/ucWallClock.h"
#include "platform/vxError.h"

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <sqlite3.h>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace vx::client {

namespace {

// ---- display names -------------------------------------------------------------------------

struct Token {
    QString text;
    bool word = false;    // an identifier or keyword, quotes removed
    bool quoted = false;  // written in double quotes or brackets
};

// The statement's tokens outside comments; string literals become one non-word token.
std::vector<Token> Tokenize(const QString &sql)
{
    std::vector<Token> out;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // A comment that is never closed swallows the rest of the text, so the loop still
            // ends.
            const int end = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' ) {
            // A doubled quote inside the literal is stepped over as a pair. In 'it''s' the scan
            // meets the quote at index 3, sees another at 4, goes on at 5 and ends at 6, so the
            // whole literal is one token and a comma or "from" inside it can't disturb the select
            // list. An unclosed literal runs to the end of the text.
            int j = i + 1;
            while (j < n && !(sql[j] == u'\'' && (j + 1 >= n || sql[j + 1] != u'\'')))
                j += sql[j] == u'\'' ? 2 : 1;
            out.push_back({sql.mid(i, j + 1 - i), false, false});
            i = j + 1;
        } else if (c == u'"' || c == u'[' || c == u'`') {
            // The quotes are dropped but remembered in the quoted flag: [from] becomes the word
            // from, which IsKeyword refuses, so a column of that name doesn't end the select list.
            const QChar close = c == u'[' ? u']' : c;
            const int end = int(sql.indexOf(close, i + 1));
            const int stop = end < 0 ? n : end;
            out.push_back({sql.mid(i + 1, stop - i - 1), true, true});
            i = stop + 1;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@') {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$' || sql[j] == u'#' ||
                             sql[j] == u'@'))
                ++j;
            // A run that begins with a digit is no word, so the item in "select 1" gets no name.
            out.push_back({sql.mid(i, j - i), !c.isDigit(), false});
            i = j;
        } else {
            // Other characters stand alone, so t.Id becomes three tokens and the last of them is
            // the column's name.
            out.push_back({QString(c), false, false});
            ++i;
        }
    }
    return out;
}

bool IsKeyword(const Token &t, const char *word)
{
    return t.word && !t.quoted && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// For every item of the outermost select list, the name it gives its column as written: the
// alias, or a bare column's name; empty for "*" and for an expression without an alias.
QStringList SelectListNames(const QString &sql)
{
    const std::vector<Token> tokens = Tokenize(sql);
    size_t i = 0;
    int depth = 0;
    // Only a select outside parentheses counts. In "with a as (select x from t) select y from a"
    // the inner one is at depth 1 and is passed over, so the list found is the one with y.
    for (; i < tokens.size(); ++i) {
        if (tokens[i].text == u"(")
            ++depth;
        else if (tokens[i].text == u")")
            --depth;
        else if (depth == 0 && IsKeyword(tokens[i], "select"))
            break;
    }
    if (i == tokens.size())
        return {};
    ++i;
    while (i < tokens.size() && (IsKeyword(tokens[i], "distinct") || IsKeyword(tokens[i], "all")))
        ++i;
    QStringList names;
    std::vector<const Token *> item;
    // The name is the item's last word, which covers "x as Name", "x Name" and "t.Name". It is
    // empty for count(*), whose last token is a parenthesis, and for qty * price, where a star
    // comes before the word. An expression such as a + b still yields b; DisplayNames uses such a
    // name only if the driver reports the same one.
    auto endItem = [&] {
        QString name;
        if (!item.empty() && item.back()->word && !(item.size() >= 2 && item[item.size() - 2]->text == u"*"))
            name = item.back()->text;
        names << name;
        item.clear();
    };
    depth = 0;
    // Depth keeps commas and keywords inside calls from splitting the list: "coalesce(a, b) c, d
    // from t" gives the two items c and d, and the from inside extract(year from x) doesn't end
    // it.
    for (; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.text == u"(")
            ++depth;
        else if (t.text == u")")
            --depth;
        if (depth == 0 && (IsKeyword(t, "from") || IsKeyword(t, "into")))
            break;
        if (depth == 0 && t.text == u",") {
            endItem();
            continue;
        }
        item.push_back(&t);
    }
    // The last item has no comma after it, so it is closed here.
    endItem();
    return names;
}

// The schema's spellings of table columns (SetColumnSpellings); written at start-up, read by
// datasets opened on any thread.
struct SpellingCatalogue {
    QMutex lock;
    QHash<QString, QHash<QString, QString>> byTable;  // upper-case table -> upper-case column -> spelling
    QHash<QString, QString> any;                      // the first spelling given of each column
};
SpellingCatalogue &Spellings()
{
    // A function-local static is built on first use, even when several threads arrive at once;
    // after that the catalogue's own lock guards both maps.
    static SpellingCatalogue catalogue;
    return catalogue;
}

// The spelling of a column the statement gives no name for ("*"): a table the statement names
// first, then any table's; the driver's name when none is known.
QString SchemaSpelling(const QString &name, const std::vector<Token> &tokens)
{
    SpellingCatalogue &c = Spellings();
    QMutexLocker hold(&c.lock);
    if (c.any.isEmpty())
        return name;
    const QString key = name.toUpper();
    // Every word of the statement is tried as a table name, in the order written. Words that are
    // no known table simply miss, so no parsing of the from clause is needed. With two tables that
    // share a column, the one mentioned first decides the spelling.
    for (const Token &t : tokens) {
        if (!t.word)
            continue;
        const auto table = c.byTable.constFind(t.text.toUpper());
        if (table != c.byTable.constEnd()) {
            const auto column = table->constFind(key);
            if (column != table->constEnd())
                return *column;
        }
    }
    return c.any.value(key, name);
}

// PostgreSQL folds unquoted aliases to lower case: a column whose name matches an item of the
// select list without regard to case takes the item's spelling, so titles read alike everywhere.
QStringList DisplayNames(const QStringList &driverNames, const QString &sql)
{
    const QStringList written = SelectListNames(sql);
    // With equal counts the names are matched by position, so "select a.Id, b.ID" keeps both
    // spellings. A star stands for several columns and breaks the count; the names are then
    // searched, and a column without a match gets its spelling from the schema.
    const bool positional = written.size() == driverNames.size();
    const std::vector<Token> tokens = Tokenize(sql);
    QStringList out;
    for (int i = 0; i < driverNames.size(); ++i) {
        const QString &name = driverNames[i];
        QString shown;
        if (positional && written[i].compare(name, Qt::CaseInsensitive) == 0) {
            shown = written[i];
        } else {
            for (const QString &w : written)
                if (w.compare(name, Qt::CaseInsensitive) == 0) {
                    shown = w;
                    break;
                }
        }
        if (shown.isEmpty())
            shown = SchemaSpelling(name, tokens);
        out << shown;
    }
    return out;
}

// ---- field types ---------------------------------------------------------------------------

int DeclaredLength(const QString &declared)
{
    const int open = int(declared.indexOf(u'('));
    if (open < 0)
        return 0;
    // Takes the text between the parenthesis and the first comma or closing parenthesis: 40 from
    // VARCHAR(40), 12 from NUMERIC(12,2). A text that is no number gives 0, which SetFieldSizes
    // treats as undeclared.
    return declared.mid(open + 1).section(QRegularExpression("[,)]"), 0, 0).trimmed().toInt();
}

// The second number of a declaration such as "NUMERIC(12,2)"; 0 without one.
int DeclaredScale(const QString &declared)
{
    const int open = int(declared.indexOf(u'('));
    if (open < 0)
        return 0;
    return declared.mid(open + 1).section(QRegularExpression("[,)]"), 1, 1).trimmed().toInt();
}

// Memo types don't count as text here, so SetFieldSizes leaves their sizes as they are.
bool IsTextType(TFieldType type)
{
    return type == ftString || type == ftWideString || type == ftFixedChar || type == ftFixedWideChar;
}

// Size, precision and scale by the type and the declared length and scale. A text column without
// a declared length reads 255, the width a generated text column gets; a double has 15 digits.
void SetFieldSizes(TFieldDef &f, int length, int scale)
{
    if (IsTextType(f.DataType)) {
        f.Size = length > 0 ? length : 255;
    } else if (f.DataType == ftBCD || f.DataType == ftFMTBcd) {
        // The lower bound turns the driver's -1 for an undeclared precision or scale into 0.
        f.Precision = qMax(length, 0);
        f.Scale = qMax(scale, 0);
        f.Size = f.Precision;
    } else if (f.DataType == ftFloat) {
        f.Precision = 15;
    }
}

// A declared type name (SQLite keeps the text of the create statement) read by SQLite's own
// affinity words, with the date and number names the repository schema uses.
TFieldType TypeOfDeclared(const QString &declared)
{
    // The order of the tests matters because they look for parts of words: BIGINT and SMALLINT
    // also contain INT, and DATETIME and TIMESTAMP also begin with DATE and TIME. An empty
    // declaration gives ftUnknown, which makes readFieldDefs look at a value instead; a name that
    // matches nothing reads as ftWideString.
    const QString t = declared.toUpper();
    if (t.isEmpty())
        return ftUnknown;
    if (t.contains("BIGINT"))
        return ftLargeint;
    if (t.contains("SMALLINT") || t.contains("TINYINT"))
        return ftSmallint;
    if (t.contains("INT"))
        return ftInteger;
    if (t.contains("BOOL"))
        return ftBoolean;
    if (t.contains("DATETIME") || t.contains("TIMESTAMP"))
        return ftDateTime;
    if (t.startsWith("DATE"))
        return ftDate;
    if (t.startsWith("TIME"))
        return ftTime;
    // Only NCHAR without VAR is of fixed width. A plain CHAR(10) and NCHAR VARYING(20) both become
    // ftWideString.
    if (t.contains("CHAR"))
        return t.contains("NCHAR") && !t.contains("VAR") ? ftFixedWideChar : ftWideString;
    if (t.contains("CLOB") || t.contains("TEXT"))
        return ftWideMemo;
    if (t.contains("BLOB") || t.contains("BINARY") || t.contains("BYTEA"))
        return ftBlob;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB"))
        return ftFloat;
    if (t.contains("MONEY"))
        return ftCurrency;
    if (t.contains("NUMERIC") || t.contains("DECIMAL") || t.contains("NUMBER"))
        return ftBCD;
    return ftWideString;
}

// PostgreSQL's built-in types by their numbers (pg_type.oid), which QPSQL reports as the field's
// type id.
struct PgType {
    int oid;
    TFieldType type;
    const char *name;
};
// FindPgType scans this list, so its order is free. A type id that isn't listed makes
// readFieldDefs use ftWideString and show the number as the declared type.
constexpr PgType kPgTypes[] = {
    {16, ftBoolean, "bool"},       {20, ftLargeint, "int8"},     {21, ftSmallint, "int2"},
    {23, ftInteger, "int4"},       {26, ftInteger, "oid"},       {25, ftWideMemo, "text"},
    {1042, ftFixedWideChar, "bpchar"}, {1043, ftWideString, "varchar"}, {19, ftWideString, "name"},
    {700, ftFloat, "float4"},      {701, ftFloat, "float8"},     {790, ftCurrency, "money"},
    {1700, ftBCD, "numeric"},      {1082, ftDate, "date"},       {1083, ftTime, "time"},
    {1266, ftTime, "timetz"},      {1114, ftDateTime, "timestamp"}, {1184, ftDateTime, "timestamptz"},
    {17, ftBlob, "bytea"},         {2950, ftGuid, "uuid"},
};

const PgType *FindPgType(int oid)
{
    for (const PgType &t : kPgTypes)
        if (t.oid == oid)
            return &t;
    return nullptr;
}

// A value's own type where the database declares none (an expression column on SQLite).
TFieldType TypeOfValue(const QVariant &v)
{
    // One value says nothing about the range of the column's other rows, so the integer kinds
    // listed here all become ftLargeint.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Double: case QMetaType::Float: return ftFloat;
    case QMetaType::QByteArray: return ftBlob;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    default: return ftWideString;
    }
}

// SQLite reports the declared type of a column that comes straight from a table; preparing the
// text again (without running it) reads them.
QStringList SqliteDeclaredTypes(DbConnection &conn, const QString &preparedSql, int columns)
{
    QStringList out;
    sqlite3 *db = SqliteHandleOf(conn);
    if (!db)
        return out;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = preparedSql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return out;
    }
    for (int i = 0; i < columns && i < sqlite3_column_count(stmt); ++i) {
        // SQLite gives null for a column that is an expression. The empty string put in its place
        // keeps the list in step with the column numbers and leads TypeOfDeclared to ftUnknown.
        const char *decl = sqlite3_column_decltype(stmt, i);
        out << (decl ? QString::fromUtf8(decl) : QString());
    }
    // The declared texts belong to the statement, so they had to be copied into the list before it
    // is released.
    sqlite3_finalize(stmt);
    return out;
}

// ---- display texts ---------------------------------------------------------------------------

QString WithDecimalSeparator(QString text, const TFormatSettings &settings)
{
    if (settings.DecimalSeparator != u'.')
        text.replace(u'.', settings.DecimalSeparator);
    return text;
}

// An exact number as its digits: a numeric handed over as text, or a whole number. Doubles
// never carry these, so 19 digits stay 19 digits.
struct TDecimalDigits {
    bool negative = false;
    QString whole;     // without leading zeros, "0" at least
    QString fraction;  // as stored, trailing zeros included
};

bool ReadDecimalText(const QString &text, TDecimalDigits &out)
{
    // Digits may be missing on one side of the point but not on both: ".5" and "5." are read, "."
    // and "-" are refused. "-007.50" gives negative, whole "7" and fraction "50". Exponents such
    // as "1e5" don't match and are left to FormatValue's reading as a double. On refusal the
    // output is untouched.
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = plain.match(text.trimmed());
    if (!m.hasMatch() || m.capturedLength(2) + m.capturedLength(3) == 0)
        return false;
    out.negative = m.captured(1) == u"-";
    out.whole = m.captured(2);
    while (out.whole.size() > 1 && out.whole.front() == u'0')
        out.whole.remove(0, 1);
    if (out.whole.isEmpty())
        out.whole = QStringLiteral("0");
    out.fraction = m.captured(3);
    return true;
}

bool ReadExactDigits(const QVariant &v, TDecimalDigits &out)
{
    // Doubles are refused on purpose of the return value: false sends FormatValue to DoubleText or
    // FormatNumberPattern.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::Long:
        return ReadDecimalText(QString::number(v.toLongLong()), out);
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort: case QMetaType::ULong:
        return ReadDecimalText(QString::number(v.toULongLong()), out);
    case QMetaType::QString: case QMetaType::QByteArray:
        return ReadDecimalText(v.toString(), out);
    default:
        return false;
    }
}

QString SignedText(bool negative, const QString &digits)
{
    // A zero never shows a minus, so -0.004 rounded to two places reads 0.00. The test knows only
    // the point, so this must run before WithDecimalSeparator replaces it.
    const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0' || c == u'.'; });
    return negative && !zero ? u'-' + digits : digits;
}

// The number as stored: the fraction's trailing zeros dropped, as a numeric(12,2) 1.50 reads 1.5.
QString PlainDecimalText(const TDecimalDigits &d)
{
    QString fraction = d.fraction;
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    return SignedText(d.negative, fraction.isEmpty() ? d.whole : d.whole + u'.' + fraction);
}

// "0", "0.00", "0.######" on the digits themselves, rounded half away from zero.
QString DecimalPatternText(TDecimalDigits d, const QString &pattern, const TFormatSettings &settings)
{
    // Works on one string of digits without the point, so that a carry can run from the fraction
    // into the whole part. With "0.00" and 9.995 the digits are "999" and the first dropped digit
    // is 5; all three nines turn to 0, a 1 goes in front, and "1000" is split again into "10" and
    // "00". The sign is kept apart, which makes the rounding go away from zero for negative
    // numbers too.
    const int point = int(pattern.indexOf(u'.'));
    const QString patternFraction = point < 0 ? QString() : pattern.mid(point + 1);
    const int fixed = int(patternFraction.count(u'0'));
    const int places = fixed + int(patternFraction.count(u'#'));
    // Pads a short fraction with zeros and cuts a long one, so exactly the pattern's number of
    // places follows the whole part.
    QString digits = d.whole + d.fraction.leftJustified(places, u'0', true);
    if (d.fraction.size() > places && d.fraction[places] >= u'5') {
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits[i] == u'9'; --i)
            digits[i] = u'0';
        if (i < 0)
            digits.prepend(u'1');
        else
            digits[i] = QChar(digits[i].unicode() + 1);
    }
    // The split counts from the right, so a digit gained by the carry falls into the whole part.
    QString whole = digits.left(digits.size() - places);
    QString fraction = digits.right(places);
    while (fraction.size() > fixed && fraction.back() == u'0')
        fraction.chop(1);
    return WithDecimalSeparator(SignedText(d.negative, fraction.isEmpty() ? whole : whole + u'.' + fraction), settings);
}

// A double with the fewest digits that read back as the same double: whole values as integers.
QString DoubleText(double d)
{
    if (!std::isfinite(d))
        return QString::number(d);
    // The bound lies just under the largest qint64, about 9.22e18, so the conversion can't
    // overflow. Whole values below it appear without an exponent.
    if (d == std::floor(d) && std::fabs(d) < 9.2e18)
        return QString::number(qint64(d));
    // Plain digits across the range a person reads them in; an exponent beyond it.
    const double magnitude = std::fabs(d);
    const auto format = magnitude >= 1e-5 && magnitude < 1e17 ? std::chars_format::fixed : std::chars_format::general;
    char buffer[400];
    // Called without a precision, to_chars writes the shortest digits that read back as the same
    // double, so 0.1 stays "0.1". It adds no terminating null; r.ptr marks the end.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, d, format);
    return QString::fromLatin1(buffer, int(r.ptr - buffer));
}

// "0", "0.00", "0.######": the digits after the point, fixed ('0') and optional ('#').
QString FormatNumberPattern(double value, const QString &pattern, const TFormatSettings &settings)
{
    const int point = int(pattern.indexOf(u'.'));
    const QString fraction = point < 0 ? QString() : pattern.mid(point + 1);
    const int fixed = int(fraction.count(u'0'));
    const int optional = int(fraction.count(u'#'));
    // Rounds to the greatest number of places, then drops zeros only from the optional ones. With
    // "0.0##" 2.5 becomes "2.500" and is cut to "2.5", since one place is fixed; with "0.##" 3
    // becomes "3.00", loses both zeros and then the bare point.
    QString text = QString::number(value, 'f', fixed + optional);
    if (optional > 0 && text.contains(u'.')) {
        int keep = int(text.size());
        const int minimum = int(text.indexOf(u'.')) + fixed;
        while (keep - 1 > minimum && text[keep - 1] == u'0')
            --keep;
        if (keep - 1 == int(text.indexOf(u'.')) && fixed == 0)
            --keep;
        text.truncate(keep);
    }
    // A small negative value can round to "-0.00"; without a digit from 1 to 9 the minus is
    // removed.
    if (text.startsWith(u'-') && !text.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        text.remove(0, 1);
    return WithDecimalSeparator(text, settings);
}

} // namespace

bool ReadDateTime(const QVariant &v, QDateTime &out)
{
    // Stored date-times are wall-clock readings, as the server and the job manager write and
    // read them: kept with a UTC spec, so that 02:30 on the day clocks go forward is a time too.
    out = QDateTime();
    WallClock w;
    try {
        w = WallClockOf(v);
    } catch (const EConvertError &) {
        // A text with a time alone has no date to convert, so it is read here and put on 30
        // December 1899, day zero of TDateTime. If this fails too, the function returns false and
        // leaves an invalid date-time in out.
        const QTime time = QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
        if (!time.isValid())
            return false;
        w = {QDate(1899, 12, 30), time};
    }
    if (w.isNull())
        return false;
    // A date without a time becomes midnight, which FormatValue shows as the date alone for
    // date-time fields.
    out = QDateTime(w.date, w.time.isValid() ? w.time : QTime(0, 0), Qt::UTC);
    return true;
}


// The connection is referred to, not owned, so it must outlive the dataset. statement_ holds the
// text and parameters; the rows come from a cursor that Open builds from it.
TQueryDataSet::TQueryDataSet(DbConnection &connection, QObject *parent)
    : QObject(parent), conn_(&connection), statement_(std::make_unique<SqlStatement>(connection))
{
}

TQueryDataSet::~TQueryDataSet()
{
    SetMaster(nullptr, QString());
}

// Closes first, because an open cursor still reads from the old connection. The text and parameter
// values move to the new statement, but the dataset stays closed until Open is called.
void TQueryDataSet::SetConnection(DbConnection &connection)
{
    Close();
    auto fresh = std::make_unique<SqlStatement>(connection);
    fresh->setSql(statement_->sql());
    for (const QString &name : statement_->paramNames())
        fresh->setValue(name, statement_->paramValue(name));
    statement_ = std::move(fresh);
    conn_ = &connection;
}

// Leaves the old master's list before joining the new one, so a dataset follows one master at a
// time. Nothing is read here; the link takes effect at the next Open or RowsRequest.
void TQueryDataSet::SetMaster(TQueryDataSet *master, const QString &field)
{
    if (master_)
        master_->details_.removeAll(QPointer<TQueryDataSet>(this));
    master_ = master;
    masterField_ = field;
    if (master)
        master->details_.append(QPointer<TQueryDataSet>(this));
}

void TQueryDataSet::followMaster()
{
    if (!master_)
        return;
    // The link field names both the master's column and this statement's parameter. With the
    // master closed or past its last row the parameter is null, and an SQL comparison such as "id
    // = :id" then matches no row.
    const bool onRow = master_->State() != TDataSetState::Inactive && !master_->Eof();
    statement_->setValue(masterField_, onRow ? master_->Value(masterField_) : QVariant());
}

int TQueryDataSet::TotalRecordCount()
{
    FetchAll();
    return RecordCount();
}

void TQueryDataSet::SetColumnSpellings(const QString &table, const QStringList &columns)
{
    SpellingCatalogue &c = Spellings();
    QMutexLocker hold(&c.lock);
    QHash<QString, QString> &own = c.byTable[table.toUpper()];
    // A later call for the same table replaces that table's spelling, while the general map keeps
    // the first one it was given. If one table brings Id and a later one ID, each keeps its own
    // and a column of an unknown table reads Id.
    for (const QString &column : columns) {
        own.insert(column.toUpper(), column);
        if (!c.any.contains(column.toUpper()))
            c.any.insert(column.toUpper(), column);
    }
}

void TQueryDataSet::SetSQL(const QString &sql)
{
    Close();
    statement_->setSql(sql);
}

void TQueryDataSet::Open()
{
    Close();
    followMaster();
    DbConnection *on = conn_;
    // Rows are streamed while the dataset is open. A connection that can't run other statements
    // meanwhile gets a sibling connection for the cursor, which leaves the main one free.
    if (!conn_->streamsBesideOtherStatements()) {
        sibling_ = conn_->openSibling();
        on = sibling_.get();
    }
    cursor_ = std::make_unique<SqlStatement>(*on);
    cursor_->setSql(statement_->sql());
    for (const QString &name : statement_->paramNames())
        cursor_->setValue(name, statement_->paramValue(name));
    cursor_->setForwardOnly(true);
    cursor_->setNativeStream(true);
    // A PostgreSQL numeric comes as its own text, not as a double that keeps 15 to 17 digits.
    cursor_->query().setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Close has already made the dataset inactive, so a failed statement only has to give back the
    // cursor and sibling before the error goes on.
    try {
        cursor_->exec();
    } catch (...) {
        finishCursor();
        throw;
    }
    // The record is copied before any row is read, because a short result ends the cursor within
    // the first block.
    const QSqlRecord rec = cursor_->record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    SetColumns(DisplayNames(names, statement_->sql()));
    // The rows come before the field definitions, since an undeclared column takes its type from
    // the first row's value. The state is still Inactive here, so fetchRows sends no signal and
    // listeners hear of the rows once, when the fields are ready.
    fetchRows(kFetchBlock);
    readFieldDefs(rec);
    setState(TDataSetState::Browse);
    notifyRows(0);
    if (AfterOpen)
        AfterOpen(*this);
    notifyCurrent();
}

// Copies the text and parameter values, the master's included, so that Read needs nothing from the
// dataset. InstallRows then takes the filled result back.
TDataSetRows TQueryDataSet::RowsRequest()
{
    followMaster();
    TDataSetRows rows;
    rows.Sql = statement_->sql();
    for (const QString &name : statement_->paramNames())
        rows.Params.emplace_back(name, statement_->paramValue(name));
    return rows;
}

void TDataSetRows::Read(DbConnection &connection)
{
    SqlStatement query(connection);
    query.setSql(Sql);
    for (const auto &[name, value] : Params)
        query.setValue(name, value);
    query.setForwardOnly(true);
    // As Open reads them: a PostgreSQL numeric as its own text.
    query.query().setNumericalPrecisionPolicy(QSql::HighPrecision);
    query.exec();
    Record = query.record();
    // Clearing first lets the same request be read again without doubling its rows.
    Rows.clear();
    while (query.next()) {
        QVariantList values;
        values.reserve(Record.count());
        for (int c = 0; c < Record.count(); ++c)
            values << query.value(c);
        Rows.push_back(std::move(values));
    }
    query.close();
}

// Without a cursor fetchRows returns false at once, so moves stay within the installed rows. The
// column names come from the rows' own text, but SQLite's declared types come from this dataset's
// statement and connection, so both must describe the same query.
void TQueryDataSet::InstallRows(TDataSetRows rows)
{
    Close();
    QStringList names;
    for (int i = 0; i < rows.Record.count(); ++i)
        names << rows.Record.fieldName(i);
    SetColumns(DisplayNames(names, rows.Sql));
    for (QVariantList &values : rows.Rows) {
        insertRow(RecordCount(), values);
        bookmarks_.push_back(nextBookmark_++);
    }
    readFieldDefs(rows.Record);
    setState(TDataSetState::Browse);
    notifyRows(0);
    if (AfterOpen)
        AfterOpen(*this);
    notifyCurrent();
}

void TQueryDataSet::readFieldDefs(const QSqlRecord &rec)
{
    fields_.clear();
    const QStringList names = FieldNames();
    QStringList declared;
    if (SqliteHandleOf(*conn_))
        declared = SqliteDeclaredTypes(*conn_, statement_->preparedSql(), int(names.size()));
    const bool pg = conn_->database().driverName() == u"QPSQL";
    for (int i = 0; i < names.size(); ++i) {
        TFieldDef f;
        f.Name = names[i];
        if (pg && i < rec.count()) {
            const QSqlField field = rec.field(i);
            const PgType *type = FindPgType(field.typeID());
            f.DataType = type ? type->type : ftWideString;
            f.DeclaredType = type ? QString::fromLatin1(type->name) : QString::number(field.typeID());
            // QPSQL reads the type modifier: a text's declared length, a numeric's precision as
            // the length and its scale as the precision (-1 each when undeclared). Fixed-size
            // types report their byte size, which says nothing here.
            if (f.DataType == ftBCD)
                SetFieldSizes(f, field.length(), field.precision());
            else
                SetFieldSizes(f, IsTextType(f.DataType) ? field.length() : 0, 0);
        } else {
            f.DeclaredType = declared.value(i);
            f.DataType = TypeOfDeclared(f.DeclaredType);
            // An SQLite expression column has no declaration, so the first row decides its type;
            // an empty result makes it ftWideString.
            if (f.DataType == ftUnknown)
                f.DataType = RecordCount() > 0 ? TypeOfValue(RowValue(0, i)) : ftWideString;
            SetFieldSizes(f, DeclaredLength(f.DeclaredType), DeclaredScale(f.DeclaredType));
        }
        fields_.push_back(f);
    }
}

// Returns true only if at least one row was added, which is what ends the loops in FetchAll and
// MoveTo. When the cursor runs out it is released at once, and later calls return false without
// touching the database. Each row gets its bookmark here, so the two lists stay the same length.
bool TQueryDataSet::fetchRows(int count)
{
    if (!cursor_)
        return false;
    const int before = RecordCount();
    try {
        const int columns = int(FieldNames().size());
        for (int n = 0; n < count; ++n) {
            if (!cursor_->next()) {
                finishCursor();
                break;
            }
            QVariantList values;
            values.reserve(columns);
            for (int c = 0; c < columns; ++c)
                values << cursor_->value(c);
            insertRow(RecordCount(), values);
            bookmarks_.push_back(nextBookmark_++);
        }
    } catch (...) {
        finishCursor();
        throw;
    }
    if (RecordCount() > before && state_ != TDataSetState::Inactive)
        notifyRows(before);
    return RecordCount() > before;
}

void TQueryDataSet::finishCursor()
{
    // The cursor runs on the sibling connection, so it must be closed and destroyed before the
    // sibling. A second call finds nothing to do.
    if (cursor_)
        cursor_->close();
    cursor_.reset();
    sibling_.reset();
}

void TQueryDataSet::Close()
{
    finishCursor();
    const bool wasOpen = state_ != TDataSetState::Inactive;
    renameColumns({});
    TRowSet::Close();
    fields_.clear();
    // The counter for new bookmarks runs on, so a bookmark kept from before a reopen matches no
    // row instead of pointing to a different one.
    bookmarks_.clear();
    undo_.clear();
    setState(TDataSetState::Inactive);
    if (wasOpen)
        notifyRows(0);
}

void TQueryDataSet::First()
{
    TRowSet::First();
    notifyCurrent();
}

void TQueryDataSet::Next()
{
    TRowSet::Next();
    notifyCurrent();
}

void TQueryDataSet::Prior()
{
    if (RecNo() > 0)
        setRecNo(RecNo() - 1);
    // Announced on the first row too, where the position doesn't change, so AfterScroll still
    // runs.
    notifyCurrent();
}

void TQueryDataSet::Last()
{
    FetchAll();
    // An empty result gives position 0, never -1.
    setRecNo(qMax(0, RecordCount() - 1));
    notifyCurrent();
}

void TQueryDataSet::MoveTo(int recNo)
{
    // Reads blocks until the wanted row exists or the cursor ends: row 700 needs 701 rows. The
    // bound then allows the position just after the last row as well, which LocateNumber may need
    // to restore.
    while (recNo >= RecordCount() && fetchRows(kFetchBlock)) {
    }
    setRecNo(qBound(0, recNo, RecordCount()));
    notifyCurrent();
}

bool TQueryDataSet::FetchMore(int count)
{
    return fetchRows(count);
}

void TQueryDataSet::FetchAll()
{
    while (fetchRows(4096)) {
    }
}

// The format lives in the field definitions, which are rebuilt on every open, so it has to be set
// again each time, for example in AfterOpen.
void TQueryDataSet::SetDisplayFormat(int column, const QString &format)
{
    if (column >= 0 && column < FieldCount())
        fields_[size_t(column)].DisplayFormat = format;
}

QString TQueryDataSet::FormatValue(const QVariant &v, TFieldType type, const QString &displayFormat,
                                   const TFormatSettings &settings)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (type) {
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: {
        QDateTime dt;
        // A value that can't be read as a date or time is shown as its own text rather than as
        // blank.
        if (!ReadDateTime(v, dt))
            return VariantText(v);
        const TDateTime value = QDateTimeToDateTime(dt);
        if (type == ftDate)
            return FormatDateTimeText(settings.ShortDateFormat, value, settings);
        if (type == ftTime)
            return FormatDateTimeText(settings.LongTimeFormat, value, settings);
        // Midnight shows the date alone.
        if (dt.time() == QTime(0, 0))
            return FormatDateTimeText(settings.ShortDateFormat, value, settings);
        return FormatDateAndTime(settings.ShortDateFormat, settings.LongTimeFormat, value, settings);
    }
    case ftBoolean: {
        const QString t = v.toString().trimmed().toLower();
        // Only an empty text, 0, false and f, in either case, read as False; any other text, such
        // as t or -1, reads as True.
        const bool b = v.typeId() == QMetaType::Bool ? v.toBool() : !(t.isEmpty() || t == u"0" || t == u"false" || t == u"f");
        return b ? QStringLiteral("True") : QStringLiteral("False");
    }
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftLargeint: case ftInteger: case ftSmallint:
    case ftWord: {
        TDecimalDigits exact;
        // Exact digits are tried first so that long whole numbers and numerics given as text never
        // pass through a double. Doubles, and texts with an exponent such as "1e5", go on below,
        // where that one shows as 100000.
        if (ReadExactDigits(v, exact))
            return displayFormat.isEmpty() ? WithDecimalSeparator(PlainDecimalText(exact), settings)
                                           : DecimalPatternText(exact, displayFormat, settings);
        bool ok = false;
        const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        if (!ok)
            return VariantText(v);
        if (!displayFormat.isEmpty())
            return FormatNumberPattern(d, displayFormat, settings);
        return WithDecimalSeparator(DoubleText(d), settings);
    }
    default:
        return VariantText(v);
    }
}

QString TQueryDataSet::RowDisplayText(int row, int column) const
{
    if (column < 0 || column >= FieldCount())
        return {};
    const TFieldDef &f = fields_[size_t(column)];
    return FormatValue(RowValue(row, column), f.DataType, f.DisplayFormat, FormatSettingsDefaults());
}

TBookmark TQueryDataSet::RowBookmark(int row) const
{
    return row >= 0 && row < int(bookmarks_.size()) ? bookmarks_[size_t(row)] : -1;
}

int TQueryDataSet::rowOf(TBookmark bookmark) const
{
    if (bookmark < 0)
        return -1;
    // Rows keep the order they were read in, so the bookmark is the row number until an insert
    // or a removal shifts them.
    if (bookmark < TBookmark(bookmarks_.size()) && bookmarks_[size_t(bookmark)] == bookmark)
        return int(bookmark);
    for (size_t i = 0; i < bookmarks_.size(); ++i)
        if (bookmarks_[i] == bookmark)
            return int(i);
    return -1;
}

bool TQueryDataSet::GotoBookmark(TBookmark bookmark)
{
    // Rows not yet fetched have no bookmark, so they aren't found. On failure the position stays
    // and nothing is announced.
    const int row = rowOf(bookmark);
    if (row < 0)
        return false;
    setRecNo(row);
    notifyCurrent();
    return true;
}

void TQueryDataSet::Edit()
{
    // A second call during an edit does nothing, so the undo copy keeps the row as it was before
    // the first change.
    if (state_ != TDataSetState::Browse)
        return;
    if (Eof())
        throw EVxError("Cannot edit: the dataset has no current record");
    undo_ = row(RecNo());
    setState(TDataSetState::Edit);
}

bool TQueryDataSet::EditChanged() const
{
    return state_ == TDataSetState::Edit && row(RecNo()) != undo_;
}

void TQueryDataSet::Insert()
{
    if (state_ == TDataSetState::Inactive)
        throw EVxError("Cannot insert: the dataset is not open");
    // A pending edit is posted first. If BeforePost or WriteRow throws, no new row is added.
    if (state_ != TDataSetState::Browse)
        Post();
    // The new row goes before the current one, or to the end when the position is after the last
    // row. The bookmark is inserted at the same index to keep both lists in step.
    const int at = qMin(RecNo(), RecordCount());
    insertRow(at, {});
    bookmarks_.insert(bookmarks_.begin() + at, nextBookmark_++);
    setRecNo(at);
    undo_.clear();
    setState(TDataSetState::Insert);
    // A detail's new row belongs to its master's current row: it takes the link field's value.
    const int link = master_ ? FieldIndex(masterField_) : -1;
    if (link >= 0 && master_->State() != TDataSetState::Inactive && !master_->Eof()) {
        QVariantList values = row(at);
        values[link] = master_->Value(masterField_);
        replaceRow(at, values);
    }
    notifyRows(at);
    notifyCurrent();
}

void TQueryDataSet::SetFieldValue(int column, const QVariant &value)
{
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
        throw EVxError("Dataset not in edit or insert mode");
    if (column < 0 || column >= FieldCount())
        throw EVxError(QString("Field index %1 out of range").arg(column));
    QVariantList values = row(RecNo());
    values[column] = value;
    replaceRow(RecNo(), values);
    if (!ControlsDisabled())
        emit RowUpdated(RecNo());
}

void TQueryDataSet::Post()
{
    if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
        return;
    if (BeforePost)
        BeforePost(*this);
    // WriteRow gets the old values for an edit and an empty list for a new row, which is how it
    // can tell them apart. BeforePost runs earlier, so its changes are written too. If either
    // throws, the state and undo copy remain, and Cancel or another Post is still possible.
    if (WriteRow)
        WriteRow(*this, state_ == TDataSetState::Insert ? QVariantList() : undo_);
    undo_.clear();
    setState(TDataSetState::Browse);
}

void TQueryDataSet::Cancel()
{
    if (state_ == TDataSetState::Edit) {
        replaceRow(RecNo(), undo_);
        undo_.clear();
        setState(TDataSetState::Browse);
        if (!ControlsDisabled())
            emit RowUpdated(RecNo());
    } else if (state_ == TDataSetState::Insert) {
        const int at = RecNo();
        // The row and its bookmark go together. The following row moves up to this position and
        // becomes current, hence both notices.
        removeRow(at);
        bookmarks_.erase(bookmarks_.begin() + at);
        setState(TDataSetState::Browse);
        notifyRows(at);
        notifyCurrent();
    }
}

void TQueryDataSet::EnableControls()
{
    // Calls nest: after two DisableControls only the second EnableControls sends anything, and a
    // surplus call does nothing. Listeners hear of changed rows before the current row, and open
    // details reopen once, however many moves were made.
    if (disabled_ > 0 && --disabled_ == 0) {
        if (pendingRows_) {
            pendingRows_ = false;
            emit RowsChanged(pendingFirst_);
        }
        emit CurrentChanged(RecNo());
        if (pendingDetails_) {
            pendingDetails_ = false;
            for (const QPointer<TQueryDataSet> &d : QList<QPointer<TQueryDataSet>>(details_))
                if (d && d->State() != TDataSetState::Inactive)
                    d->Open();
        }
    }
}

void TQueryDataSet::notifyRows(int first)
{
    if (ControlsDisabled()) {
        // Several changes merge into one notice from the lowest row: 200 and then 40 gives 40.
        pendingFirst_ = pendingRows_ ? qMin(pendingFirst_, first) : first;
        pendingRows_ = true;
        return;
    }
    emit RowsChanged(first);
}

void TQueryDataSet::notifyCurrent()
{
    if (!ControlsDisabled())
        emit CurrentChanged(RecNo());
    // AfterScroll runs even while controls are disabled; only the signal and the details wait.
    if (AfterScroll)
        AfterScroll(*this);
    // Details follow only while controls are enabled; enabling them again catches up once.
    if (ControlsDisabled()) {
        pendingDetails_ = !details_.isEmpty();
        return;
    }
    // Walks a copy of the list, so a detail may join or leave while another reopens, and skips
    // details that were destroyed. A detail's Open ends in its own notifyCurrent, which carries
    // the change on to its details.
    for (const QPointer<TQueryDataSet> &d : QList<QPointer<TQueryDataSet>>(details_))
        if (d && d->State() != TDataSetState::Inactive)
            d->Open();
}

void TQueryDataSet::setState(TDataSetState state)
{
    if (state_ == state)
        return;
    // The state is set before the signal, so a slot that asks for it sees the new one.
    state_ = state;
    emit StateChanged(state);
}

bool LocateNumber(TQueryDataSet &ds, const QString &field, double value)
{
    if (!ds.Active())
        return false;
    // With controls disabled the search neither redraws listeners nor reopens details for each row
    // passed; they catch up once at the end. The match is exact equality of doubles, so it suits
    // whole numbers such as keys. Without a match the earlier position is restored.
    ds.DisableControls();
    const int before = ds.RecNo();
    bool found = false;
    for (ds.First(); !ds.Eof(); ds.Next())
        if (ds.Number(field) == value) {
            found = true;
            break;
        }
    if (!found)
        ds.MoveTo(before);
    ds.EnableControls();
    return found;
}

} // namespace vx::client
