#include "vxTextDriver.h"

#include "vxSqliteStatement.h"
#include "vxWrittenTableNames.h"

#include "common/ucDateRoutines.h"
#include "common/ucIniFile.h"
#include "common/ucTextRoutines.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "platform/vxTextCharset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace vx {

namespace {

sqlite3 *sqliteHandle(const DbConnection &conn)
{
    sqlite3 *h = SqliteHandleOf(conn);
    if (!h)
        throw EVxError("The text-file bridge needs an open QSQLITE connection");
    return h;
}

QString quoteIdent(const QString &name)
{
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

bool hasHighByte(const char *p, size_t n) { return HasHighByte(QByteArrayView(p, qsizetype(n))); }

TextColumn::Type typeFromSchema(const QString &word)
{
    const QString t = word.toUpper();
    if (t == "INTEGER" || t == "SHORT" || t == "LONG" || t == "BYTE")
        return TextColumn::Integer;
    if (t == "DOUBLE" || t == "SINGLE" || t == "FLOAT" || t == "CURRENCY" || t == "DECIMAL")
        return TextColumn::Float;
    if (t == "DATETIME" || t == "DATE")
        return TextColumn::DateTime;
    if (t == "BIT" || t == "BOOLEAN")
        return TextColumn::Bit;
    if (t == "MEMO" || t == "LONGCHAR")
        return TextColumn::Memo;
    return TextColumn::Text;
}

// A column whose values stay the file's texts (no conversion).
bool isTextColumn(const TextColumn &c)
{
    return c.type == TextColumn::Text || c.type == TextColumn::Memo;
}

// A text column is declared with its width (Schema.ini's, else 255, the width the text driver
// gives an untyped column), so that whoever reads the table's column types sees a string of that
// width rather than a memo; a column Schema.ini declares a memo stays one.
QString sqlType(const TextColumn &c)
{
    switch (c.type) {
    case TextColumn::Integer: return QStringLiteral("INTEGER");
    case TextColumn::Float: return QStringLiteral("REAL");
    case TextColumn::DateTime: return QStringLiteral("DATETIME");
    case TextColumn::Bit: return QStringLiteral("INTEGER");
    case TextColumn::Memo: return QStringLiteral("TEXT");
    default: return QStringLiteral("VARCHAR(%1)").arg(c.width > 0 ? c.width : 255);
    }
}

// Receives the records of a delimited file as the parser finds them: the columns once (from
// Schema.ini, the header or the first record), then each record as byte ranges of an arena.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual bool hasColumns() const = 0;
    virtual void createTable(QList<TextColumn> columns) = 0;
    virtual void insert(const char *arena, const std::vector<std::pair<size_t, size_t>> &fields) = 0;
};

// The names a table of these columns gets: trimmed, "F<n>" for a blank one, "_<n>" appended to
// a name already taken.
QList<TextColumn> uniqueColumnNames(QList<TextColumn> columns)
{
    QStringList seen;
    for (int i = 0; i < columns.size(); ++i) {
        QString n = columns[i].name.trimmed();
        if (n.isEmpty())
            n = "F" + QString::number(i + 1);
        while (seen.contains(n, Qt::CaseInsensitive))
            n += "_" + QString::number(i + 1);
        seen << n;
        columns[i].name = n;
    }
    return columns;
}

// Whether a field's bytes need converting from Windows-1252: only in a file decided ANSI, and only
// where a byte is not ASCII. The decision is the file's (DecideTextFileCharset), never the field's.
bool isAnsiField(const char *p, size_t n, const TextFileFormat &format)
{
    return format.charset == TextFileFormat::Ansi && hasHighByte(p, n);
}

// A field's text, decoded as its file was decided. ASCII reads the same in both character sets
// and takes the decoder's cheapest path.
QString decodeField(const char *p, size_t n, const TextFileFormat &format)
{
    if (!hasHighByte(p, n))
        return QString::fromLatin1(p, qsizetype(n));
    return format.charset == TextFileFormat::Ansi ? platform::fromAnsi(QByteArrayView(p, qsizetype(n)))
                                                  : platform::fromUtf8KeepingMark(QByteArrayView(p, qsizetype(n)));
}

// A field's bytes as the UTF-8 its text is, appended to out: a Windows-1252 field converted, a
// UTF-8 field as it is (a sequence that is not UTF-8 replaced, as decoding it would). Decoding
// the result as UTF-8 gives the text decodeField gives for the field's own bytes.
void appendFieldUtf8(std::string &out, const char *p, size_t n, const TextFileFormat &format)
{
    if (!hasHighByte(p, n)) {
        out.append(p, n);
        return;
    }
    if (format.charset == TextFileFormat::Ansi) {
        for (size_t k = 0; k < n; ++k) {
            const unsigned char b = static_cast<unsigned char>(p[k]);
            if (b < 0x80) {
                out.push_back(char(b));
                continue;
            }
            const char16_t u = platform::ansiChar(b).unicode();
            if (u < 0x800) {
                out.push_back(char(0xC0 | (u >> 6)));
                out.push_back(char(0x80 | (u & 0x3F)));
            } else {
                out.push_back(char(0xE0 | (u >> 12)));
                out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
                out.push_back(char(0x80 | (u & 0x3F)));
            }
        }
        return;
    }
    platform::Utf8Scanner check;
    check.scan(reinterpret_cast<const unsigned char *>(p), n);
    check.finish();
    if (check.valid()) {
        out.append(p, n);
        return;
    }
    out.append(platform::fromUtf8KeepingMark(QByteArrayView(p, qsizetype(n))).toUtf8().toStdString());
}

// The text of a field appendFieldUtf8 wrote.
QString decodeUtf8Field(const char *p, size_t n)
{
    if (!hasHighByte(p, n))
        return QString::fromLatin1(p, qsizetype(n));
    return platform::fromUtf8KeepingMark(QByteArrayView(p, qsizetype(n)));
}

// Writes records into one table through a prepared insert on the sqlite3 handle. Fields are
// byte ranges of the record arena, bound without copying.
class TableWriter final : public RecordSink {
public:
    TableWriter(sqlite3 *db, const QString &table, const TextFileFormat &format)
        : db_(db), table_(table), format_(format)
    {
    }
    ~TableWriter()
    {
        if (stmt_)
            sqlite3_finalize(stmt_);
    }
    bool hasColumns() const override { return !columns_.isEmpty(); }

    void createTable(QList<TextColumn> columns) override
    {
        columns_ = uniqueColumnNames(std::move(columns));
        QStringList defs;
        for (const TextColumn &c : columns_)
            defs << quoteIdent(c.name) + ' ' + sqlType(c);
        run("create table " + quoteIdent(table_) + " (" + defs.join(", ") + ")");
        prepareInsert();
    }

    // A record with more fields than columns widens the table rather than losing values.
    void widen(int count)
    {
        while (columns_.size() < count) {
            TextColumn c;
            c.name = "F" + QString::number(columns_.size() + 1);
            for (const TextColumn &o : columns_)
                if (o.name.compare(c.name, Qt::CaseInsensitive) == 0)
                    c.name += "_" + QString::number(columns_.size() + 1);
            run("alter table " + quoteIdent(table_) + " add column " + quoteIdent(c.name) + ' ' + sqlType(c));
            columns_ << c;
        }
        prepareInsert();
    }

    void begin() { run("BEGIN"); }
    void commit() { run("COMMIT"); }

    // Binds the record's fields (offset, length; length 0 is NULL) and inserts the row.
    void insert(const char *arena, const std::vector<std::pair<size_t, size_t>> &fields) override
    {
        if (int(fields.size()) > columns_.size())
            widen(int(fields.size()));
        if (conv_.size() < size_t(columns_.size()))
            conv_.resize(size_t(columns_.size()));
        for (int i = 0; i < columns_.size(); ++i) {
            const int col = i + 1;
            if (size_t(i) >= fields.size() || fields[size_t(i)].second == 0) {
                sqlite3_bind_null(stmt_, col);
                continue;
            }
            const char *p = arena + fields[size_t(i)].first;
            size_t n = fields[size_t(i)].second;
            if (needsConversion(p, n)) {
                conv_[size_t(i)] = platform::fromAnsi(QByteArrayView(p, qsizetype(n))).toUtf8().toStdString();
                p = conv_[size_t(i)].data();
                n = conv_[size_t(i)].size();
            }
            bindTyped(col, columns_[i], p, n);
        }
        if (sqlite3_step(stmt_) != SQLITE_DONE)
            fail("insert");
        sqlite3_reset(stmt_);
    }

private:
    bool needsConversion(const char *p, size_t n) const { return isAnsiField(p, n, format_); }

    void bindTyped(int col, const TextColumn &c, const char *p, size_t n)
    {
        if (!isTextColumn(c)) {
            std::string_view s(p, n);
            while (!s.empty() && s.front() == ' ')
                s.remove_prefix(1);
            while (!s.empty() && s.back() == ' ')
                s.remove_suffix(1);
            if (s.empty()) {
                sqlite3_bind_null(stmt_, col);
                return;
            }
            if (s.front() == '+')
                s.remove_prefix(1);
            if (c.type == TextColumn::Integer) {
                long long v = 0;
                const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
                if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
                    sqlite3_bind_int64(stmt_, col, v);
                    return;
                }
            } else if (c.type == TextColumn::Float) {
                double v = 0;
                const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
                if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
                    sqlite3_bind_double(stmt_, col, v);
                    return;
                }
            } else if (c.type == TextColumn::Bit) {
                const QString t = QString::fromUtf8(s.data(), qsizetype(s.size())).toUpper();
                if (t == "1" || t == "-1" || t == "TRUE" || t == "YES") {
                    sqlite3_bind_int(stmt_, col, 1);
                    return;
                }
                if (t == "0" || t == "FALSE" || t == "NO") {
                    sqlite3_bind_int(stmt_, col, 0);
                    return;
                }
            } else if (c.type == TextColumn::DateTime) {
                const QString text = QString::fromUtf8(s.data(), qsizetype(s.size()));
                const QString pattern =
                    format_.dateTimeFormat.isEmpty() ? QStringLiteral("yyyy-mm-dd hh:nn:ss") : format_.dateTimeFormat;
                // Read as a record's value is: a compact date fills its pattern (a longer text
                // cut to its date would lose the rest), and midnight of 30/12/1899 is a date.
                TDateTime v = 0;
                if (TryReadDateTimeByFormat(text, pattern, v)) {
                    date_ = FormatDateTimeText(QStringLiteral("yyyy-mm-dd hh:nn:ss"), v).toStdString();
                    sqlite3_bind_text(stmt_, col, date_.data(), int(date_.size()), SQLITE_TRANSIENT);
                    return;
                }
            }
            // A value the type does not fit is kept as the text it was, never dropped.
        }
        sqlite3_bind_text(stmt_, col, p, int(n), SQLITE_STATIC);
    }

    void prepareInsert()
    {
        if (stmt_)
            sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        QStringList marks;
        for (int i = 0; i < columns_.size(); ++i)
            marks << "?";
        const QByteArray sql = ("insert into " + quoteIdent(table_) + " values (" + marks.join(',') + ")").toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
            fail("prepare");
    }

    void run(const QString &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : "unknown error");
            sqlite3_free(err);
            throw EVxError("Text file bridge: " + msg);
        }
    }

    [[noreturn]] void fail(const char *what)
    {
        throw EVxError(QString("Text file bridge (%1): %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db_))));
    }

    sqlite3 *db_;
    QString table_;
    const TextFileFormat &format_;
    QList<TextColumn> columns_;
    sqlite3_stmt *stmt_ = nullptr;
    std::vector<std::string> conv_;
    std::string date_;
};

constexpr qint64 kChunk = 1 << 22;

// Delimited records: quoted fields with doubled quotes, line breaks inside quotes, CR LF, LF
// or CR line ends. Reads the file a chunk at a time, keeping its state between chunks.
class DelimitedParser {
public:
    DelimitedParser(QFile &file, const TextFileFormat &f) : file_(file), f_(f), headerPending_(f.header)
    {
        special_[static_cast<unsigned char>(f.delimiter)] = true;
        special_['\n'] = special_['\r'] = special_['"'] = true;
    }

    // Parses the next chunk into the sink; false once the file has ended (its last record and,
    // for an empty file, a single column F1 given to the sink).
    bool read(RecordSink &w, qint64 chunk)
    {
        if (done_)
            return false;
        // One buffer for every chunk: a fresh one per chunk costs the allocator more than the
        // parse.
        if (buf_.size() < chunk)
            buf_.resize(chunk);
        const qint64 got = file_.read(buf_.data(), chunk);
        if (got < 0)
            throw EInOutError("Cannot read \"" + file_.fileName() + "\": " + file_.errorString());
        if (got == 0) {
            finish(w);
            return false;
        }
        const char *p = buf_.constData();
        size_t n = size_t(got), i = 0;
        if (firstChunk_) {
            firstChunk_ = false;
            if (n >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF')
                i = 3;
        }
        while (i < n) {
            const char c = p[i];
            if (skipLF_) {
                skipLF_ = false;
                if (c == '\n') {
                    ++i;
                    continue;
                }
            }
            if (inQuotes_) {
                if (afterQuote_) {
                    afterQuote_ = false;
                    if (c == '"') {
                        arena_.push_back('"');
                        ++i;
                        continue;
                    }
                    inQuotes_ = false;  // the closing quote; c is read as unquoted below
                } else {
                    const void *q = memchr(p + i, '"', n - i);
                    const size_t end = q ? size_t(static_cast<const char *>(q) - p) : n;
                    arena_.append(p + i, end - i);
                    i = end;
                    if (i < n) {
                        afterQuote_ = true;
                        ++i;
                    }
                    continue;
                }
            }
            if (!special_[static_cast<unsigned char>(c)]) {
                size_t j = i + 1;
                while (j < n && !special_[static_cast<unsigned char>(p[j])])
                    ++j;
                arena_.append(p + i, j - i);
                i = j;
                continue;
            }
            if (c == f_.delimiter) {
                endField();
            } else if (c == '\n' || c == '\r') {
                endField();
                endRecord(w);
                skipLF_ = c == '\r';
            } else if (c == '"') {
                if (arena_.size() == fieldStart_ && !quotedField_) {
                    inQuotes_ = quotedField_ = true;
                } else {
                    arena_.push_back('"');
                }
            }
            ++i;
        }
        return true;
    }

    // Whether the file held no record at all (no header either).
    bool empty() const { return !sawRecord_; }

private:
    void endField()
    {
        fields_.emplace_back(fieldStart_, arena_.size() - fieldStart_);
        fieldStart_ = arena_.size();
        recordQuoted_ = recordQuoted_ || quotedField_;
        quotedField_ = false;
    }

    void endRecord(RecordSink &w)
    {
        // Only an empty line is skipped: a line holding "" is a record with one empty field. Where
        // the header is due, such a line names no column and is skipped as before.
        const bool empty = fields_.size() == 1 && fields_[0].second == 0;
        const bool blank = empty && (!recordQuoted_ || headerPending_);
        recordQuoted_ = false;
        if (!blank) {
            sawRecord_ = true;
            if (headerPending_) {
                headerPending_ = false;
                if (!w.hasColumns()) {
                    QList<TextColumn> cols;
                    for (const auto &fr : fields_) {
                        TextColumn c;
                        c.name = decodeField(arena_.data() + fr.first, fr.second, f_);
                        cols << c;
                    }
                    w.createTable(cols);
                }
            } else {
                if (!w.hasColumns()) {
                    QList<TextColumn> cols;
                    for (size_t i = 0; i < fields_.size(); ++i)
                        cols << TextColumn{"F" + QString::number(i + 1), TextColumn::Text, 0};
                    w.createTable(cols);
                }
                w.insert(arena_.data(), fields_);
            }
        }
        fields_.clear();
        arena_.clear();
        fieldStart_ = 0;
    }

    void finish(RecordSink &w)
    {
        done_ = true;
        if (inQuotes_ && !afterQuote_)
            throw EVxError("Text file bridge: " + file_.fileName() + " ends inside a quoted field");
        if (arena_.size() > fieldStart_ || !fields_.empty() || quotedField_) {
            endField();
            endRecord(w);
        }
        if (!w.hasColumns())
            w.createTable(QList<TextColumn>{TextColumn{"F1", TextColumn::Text, 0}});
    }

    QFile &file_;
    const TextFileFormat &f_;
    bool special_[256] = {};
    QByteArray buf_;
    std::string arena_;
    std::vector<std::pair<size_t, size_t>> fields_;
    size_t fieldStart_ = 0;
    bool inQuotes_ = false, afterQuote_ = false, quotedField_ = false, recordQuoted_ = false, skipLF_ = false,
         firstChunk_ = true;
    bool headerPending_;
    bool done_ = false;
    bool sawRecord_ = false;
};

// A file without a single record has no columns to offer where they come from the file (its
// header, or its first record), and lacks the header where one is declared.
bool lacksColumns(const TextFileFormat &f) { return f.header || f.columns.isEmpty(); }

bool isTextFileExtension(const QString &ext)
{
    static const QStringList known{"csv", "txt", "tab", "tsv", "asc", "prn", "dat"};
    return known.contains(ext, Qt::CaseInsensitive);
}

[[noreturn]] void emptySource(const QString &name) { throw EVxError("Source file is empty: " + name); }

void loadDelimited(QFile &file, TableWriter &w, const TextFileFormat &f, const QString &name)
{
    DelimitedParser parser(file, f);
    while (parser.read(w, kChunk)) {
    }
    if (parser.empty() && lacksColumns(f))
        emptySource(name);
}

// The lines of a file, read a piece at a time, each without its end: CR LF, LF or a lone CR, as
// the delimited parser ends records and the charset scan counts lines.
class LineReader {
public:
    explicit LineReader(QFile &file) : file_(file) {}
    bool next(QByteArray &line)
    {
        for (;;) {
            qsizetype end = pos_;
            while (end < buf_.size() && buf_[end] != '\n' && buf_[end] != '\r')
                ++end;
            // A CR at the end of what is read may have its LF in the next piece.
            if (end < buf_.size() && (buf_[end] == '\n' || end + 1 < buf_.size() || atEnd_)) {
                line = buf_.mid(pos_, end - pos_);
                pos_ = end + 1;
                if (buf_[end] == '\r' && pos_ < buf_.size() && buf_[pos_] == '\n')
                    ++pos_;
                return true;
            }
            if (atEnd_) {
                if (pos_ >= buf_.size())
                    return false;
                line = buf_.mid(pos_);
                pos_ = buf_.size();
                return true;
            }
            buf_.remove(0, pos_);
            pos_ = 0;
            const QByteArray piece = file_.read(kChunk);
            if (piece.isEmpty() && file_.error() != QFileDevice::NoError)
                throw EInOutError("Cannot read \"" + file_.fileName() + "\": " + file_.errorString());
            atEnd_ = piece.isEmpty();
            buf_ += piece;
        }
    }

private:
    QFile &file_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    bool atEnd_ = false;
};

// Fixed-length records: one line each, fields cut at the widths of Schema.ini and trimmed.
void loadFixed(QFile &file, TableWriter &w, const TextFileFormat &f, const QString &name)
{
    if (f.columns.isEmpty())
        throw EVxError("Fixed-length file " + file.fileName() + " has no column widths in Schema.ini");
    w.createTable(f.columns);
    std::string arena;
    std::vector<std::pair<size_t, size_t>> fields;
    bool skipHeader = f.header, first = true, sawLine = false;
    LineReader lines(file);
    QByteArray line;
    while (lines.next(line)) {
        if (first && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        first = false;
        // A line of blanks is a record of empty fields; only a line without a character is none.
        if (line.isEmpty())
            continue;
        sawLine = true;
        if (skipHeader) {
            skipHeader = false;
            continue;
        }
        arena.clear();
        fields.clear();
        // Widths count characters: an ANSI line is one byte per character, a UTF-8 line is cut
        // after decoding.
        const bool bytes = f.charset == TextFileFormat::Ansi || !hasHighByte(line.constData(), size_t(line.size()));
        const QString text = bytes ? QString() : platform::fromUtf8KeepingMark(line);
        qsizetype at = 0;
        for (const TextColumn &c : f.columns) {
            QByteArray piece = bytes ? line.mid(at, c.width) : text.mid(at, c.width).toUtf8();
            at += c.width;
            piece = piece.trimmed();
            fields.emplace_back(arena.size(), size_t(piece.size()));
            arena.append(piece.constData(), size_t(piece.size()));
        }
        w.insert(arena.data(), fields);
    }
    if (!sawLine && f.header)
        emptySource(name);
}

} // namespace

TextFileFormat ReadTextFileFormat(const QString &folder, const QString &fileName, const TextFileFormat &defaults)
{
    TextFileFormat f = defaults;
    QString ini;
    for (const QString &e : QDir(folder).entryList(QDir::Files))
        if (e.compare("Schema.ini", Qt::CaseInsensitive) == 0)
            ini = QDir(folder).filePath(e);
    if (ini.isEmpty())
        return f;
    Tuc_IniFile schema(ini);
    if (!schema.ValueExists(fileName, "ColNameHeader") && !schema.ValueExists(fileName, "Format")
        && !schema.ValueExists(fileName, "Col1") && !schema.ValueExists(fileName, "CharacterSet")
        && !schema.ValueExists(fileName, "DateTimeFormat"))
        return f;
    const QString hdr = schema.ReadString(fileName, "ColNameHeader", QString()).trimmed();
    if (!hdr.isEmpty())
        f.header = hdr.compare("True", Qt::CaseInsensitive) == 0 || hdr == "1" || hdr.compare("Yes", Qt::CaseInsensitive) == 0;
    const QString fmt = schema.ReadString(fileName, "Format", QString()).trimmed();
    if (fmt.compare("TabDelimited", Qt::CaseInsensitive) == 0) {
        f.kind = TextFileFormat::Delimited;
        f.delimiter = '\t';
    } else if (fmt.compare("CSVDelimited", Qt::CaseInsensitive) == 0) {
        f.kind = TextFileFormat::Delimited;
        f.delimiter = ',';
    } else if (fmt.compare("FixedLength", Qt::CaseInsensitive) == 0) {
        f.kind = TextFileFormat::FixedLength;
    } else if (fmt.startsWith("Delimited(", Qt::CaseInsensitive) && fmt.endsWith(')') && fmt.size() == 12) {
        f.kind = TextFileFormat::Delimited;
        f.delimiter = char(fmt[10].toLatin1());
    }
    const QString cs = schema.ReadString(fileName, "CharacterSet", QString()).trimmed().toUpper();
    if (cs == "ANSI" || cs == "1252" || cs == "OEM")
        f.charset = TextFileFormat::Ansi;
    else if (cs == "UTF-8" || cs == "UTF8" || cs == "65001")
        f.charset = TextFileFormat::Utf8;
    else if (cs == "UNICODE")
        f.charset = TextFileFormat::Utf16;
    const QString dtf = schema.ReadString(fileName, "DateTimeFormat", QString()).trimmed();
    if (!dtf.isEmpty())
        f.dateTimeFormat = dtf;
    QList<TextColumn> cols;
    static const QRegularExpression colRe(R"(^\s*("[^"]*"|\S+)(?:\s+(\w+))?(?:\s+Width\s+(\d+))?\s*$)",
                                          QRegularExpression::CaseInsensitiveOption);
    for (int i = 1;; ++i) {
        const QString key = "Col" + QString::number(i);
        if (!schema.ValueExists(fileName, key))
            break;
        const auto m = colRe.match(schema.ReadString(fileName, key, QString()));
        if (!m.hasMatch())
            throw EVxError("Schema.ini: cannot read " + key + " of [" + fileName + "]");
        TextColumn c;
        c.name = m.captured(1);
        if (c.name.startsWith('"'))
            c.name = c.name.mid(1, c.name.size() - 2);
        c.type = typeFromSchema(m.captured(2));
        c.width = m.captured(3).toInt();
        cols << c;
    }
    if (!cols.isEmpty())
        f.columns = cols;
    return f;
}

EUnreadableEncoding::EUnreadableEncoding(const QString &fileName, const QString &encoding)
    : EVxError("File " + fileName + " is " + encoding
               + " text, which text sources do not read: save it as UTF-8 or ANSI (Windows-1252)")
{
}

void DecideTextFileCharset(const QString &path, TextFileFormat &format)
{
    format.mixedCharsetLine = 0;
    format.utf8Mark = false;
    const QString name = QFileInfo(path).fileName();
    if (format.charset == TextFileFormat::Utf16)
        throw EUnreadableEncoding(name, "UTF-16 (CharacterSet=Unicode)");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError("Cannot open \"" + path + "\": " + file.errorString());
    // Whatever Schema.ini declares, a UTF-16 file read as 8-bit text would give a NUL after
    // every letter of a Western text and complete as if nothing were wrong.
    QByteArray buf = file.read(3);
    auto marked = platform::TextEncoding::Ansi;
    const qsizetype mark = platform::byteOrderMark(buf, marked);
    if (mark && marked != platform::TextEncoding::Utf8)
        throw EUnreadableEncoding(name, platform::textEncodingName(marked));
    if (format.charset != TextFileFormat::AutoCharset)
        return;
    // A mark is what an editor writes, not proof of what follows it: the bytes after it decide,
    // and the mark itself is no character (the readers skip it too).
    format.utf8Mark = mark > 0;
    file.seek(mark);
    buf.resize(kChunk);
    platform::Utf8Scanner scanner;
    for (;;) {
        const qint64 got = file.read(buf.data(), kChunk);
        if (got < 0)
            throw EInOutError("Cannot read \"" + path + "\": " + file.errorString());
        if (got == 0)
            break;
        scanner.scan(reinterpret_cast<const unsigned char *>(buf.constData()), size_t(got));
    }
    scanner.finish();
    format.charset = scanner.valid() ? TextFileFormat::Utf8 : TextFileFormat::Ansi;
    format.mixedCharsetLine = format.utf8Mark ? scanner.firstInvalidLine() : scanner.mixedLine();
}

QString MixedCharsetNotice(const QString &fileName, const TextFileFormat &format)
{
    if (format.charset != TextFileFormat::Ansi || format.mixedCharsetLine == 0)
        return {};
    const QString line = QString::number(format.mixedCharsetLine);
    if (format.utf8Mark)
        return "File " + fileName + " is read as ANSI (Windows-1252): it begins with a UTF-8 byte-order mark, yet line "
            + line + " is not UTF-8";
    return "File " + fileName
        + " is read as ANSI (Windows-1252): it is not UTF-8 throughout, yet holds UTF-8 sequences; the two meet at line "
        + line;
}

TextFolderSource::TextFolderSource(const QString &folder, const TextFileFormat &defaults)
    : folder_(folder), defaults_(defaults)
{
    if (!QFileInfo(folder_).isDir())
        throw EVxError("Text source folder \"" + folder_ + "\" does not exist");
    if (!temp_.isValid())
        throw EInOutError("Cannot create a temporary folder for the text-file bridge");
    conn_ = DbConnection::openSqliteFile(temp_.filePath("text.db"));
    // A scratch copy of the files: nothing here needs to survive a crash.
    conn_->exec("PRAGMA journal_mode=OFF");
    conn_->exec("PRAGMA synchronous=OFF");
    conn_->exec("PRAGMA query_only=1");
}

TextFolderSource::~TextFolderSource() { conn_.reset(); }

std::unique_ptr<TextFolderSource> TextFolderSource::fromConnectString(const QString &connectString)
{
    const auto pairs = ParseConnectStringPairs(connectString);
    TextFileFormat f;
    const QString ext = pairs.value("EXTENDED PROPERTIES");
    static const QRegularExpression hdr(R"(HDR\s*=\s*(\w+))", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fmt(R"(FMT\s*=\s*(Delimited\((.)\)|\w+))", QRegularExpression::CaseInsensitiveOption);
    const auto h = hdr.match(ext);
    if (h.hasMatch())
        f.header = h.captured(1).compare("Yes", Qt::CaseInsensitive) == 0 || h.captured(1).compare("True", Qt::CaseInsensitive) == 0;
    const auto m = fmt.match(ext);
    if (m.hasMatch()) {
        const QString kind = m.captured(1);
        if (!m.captured(2).isEmpty())
            f.delimiter = char(m.captured(2)[0].toLatin1());
        else if (kind.compare("TabDelimited", Qt::CaseInsensitive) == 0)
            f.delimiter = '\t';
        else if (kind.compare("FixedLength", Qt::CaseInsensitive) == 0)
            f.kind = TextFileFormat::FixedLength;
    }
    return std::make_unique<TextFolderSource>(platform::toLocalPath(pairs.value("DATA SOURCE")), f);
}

QString TextFolderSource::resolveFile(const QString &name) const
{
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == "." || name == "..")
        return {};
    if (QFileInfo(QDir(folder_).filePath(name)).isFile())
        return name;
    for (const QString &e : QDir(folder_).entryList(QDir::Files))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

QString TextFolderSource::loadFile(const QString &name)
{
    const QString fileName = resolveFile(name);
    if (fileName.isEmpty())
        throw EVxError("Source file not found: " + name + " in the folder \"" + QDir::cleanPath(folder_) + "\"");
    const QFileInfo info(QDir(folder_).filePath(fileName));
    auto it = loaded_.find(fileName.toLower());
    if (it != loaded_.end() && it->modified == info.lastModified() && it->size == info.size())
        return it->table;

    QString table;
    if (it != loaded_.end()) {
        table = it->table;
    } else {
        QString base = fileName;
        base.replace(QRegularExpression("[^A-Za-z0-9_]"), "_");
        table = "t" + QString::number(++tableCounter_) + "_" + base;
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError("Cannot open \"" + info.filePath() + "\": " + file.errorString());
    TextFileFormat format = ReadTextFileFormat(folder_, fileName, defaults_);
    DecideTextFileCharset(info.filePath(), format);
    sqlite3 *db = sqliteHandle(*conn_);
    conn_->exec("PRAGMA query_only=0");
    try {
        conn_->exec("drop table if exists " + quoteIdent(table));
        TableWriter w(db, table, format);
        w.begin();
        try {
            if (format.kind == TextFileFormat::FixedLength) {
                loadFixed(file, w, format, fileName);
            } else {
                if (!format.columns.isEmpty()) {
                    // Schema.ini names the columns; a header line, if any, is skipped.
                    w.createTable(format.columns);
                }
                loadDelimited(file, w, format, fileName);
            }
            w.commit();
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        conn_->exec("PRAGMA query_only=1");
        throw;
    }
    conn_->exec("PRAGMA query_only=1");
    loaded_.insert(fileName.toLower(), Loaded{table, info.lastModified(), info.size()});
    if (const QString notice = MixedCharsetNotice(fileName, format); !notice.isEmpty())
        notices_ << notice;
    return table;
}

// ---- TextFileStream ----

// The records of one chunk: the selected fields in one byte buffer, with offset and length of
// each. A batch keeps its memory when it is filled again.
struct StreamBatch {
    std::string bytes;
    std::vector<std::pair<size_t, size_t>> spans;  // one per selected column and record
    size_t records = 0;
    bool last = false;             // the file has ended after these records
    std::exception_ptr error;      // the parse failed: raised in place of the records
    void clear()
    {
        bytes.clear();
        spans.clear();
        records = 0;
        last = false;
        error = nullptr;
    }
};

// Parses the file ahead of its reader on a thread of its own, a chunk per batch, into a few
// batches that go round between the two threads, so that the reader only decodes the fields
// it asks for. The reader receives the records and a failure where parsing on its own thread
// would have given them: a failure comes after the batches before it, in place of its own.
class StreamReadAhead {
public:
    static constexpr int kBatches = 4;

    // parse(batch) fills one batch; it runs on the thread only.
    StreamReadAhead(std::function<void(StreamBatch &)> parse, std::function<void()> onStart)
        : parse_(std::move(parse))
    {
        for (int i = 0; i < kBatches; ++i)
            free_.push_back(std::make_unique<StreamBatch>());
        thread_ = std::thread([this, onStart = std::move(onStart)] {
            if (onStart)
                onStart();
            run();
        });
    }
    // Abandons whatever is parsed and not taken.
    ~StreamReadAhead()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // The next batch, once parsed; the previous one goes back to the parse.
    StreamBatch &take()
    {
        std::unique_lock<std::mutex> g(m_);
        if (taken_)
            free_.push_back(std::move(taken_));
        cv_.notify_all();
        cv_.wait(g, [this] { return !full_.empty(); });
        taken_ = std::move(full_.front());
        full_.pop_front();
        return *taken_;
    }

private:
    void run()
    {
        for (;;) {
            std::unique_ptr<StreamBatch> b;
            {
                std::unique_lock<std::mutex> g(m_);
                cv_.wait(g, [this] { return stop_ || !free_.empty(); });
                if (stop_)
                    return;
                b = std::move(free_.back());
                free_.pop_back();
            }
            b->clear();
            try {
                parse_(*b);
            } catch (...) {
                b->error = std::current_exception();
                b->last = true;
            }
            const bool last = b->last;
            {
                std::lock_guard<std::mutex> g(m_);
                full_.push_back(std::move(b));
            }
            cv_.notify_all();
            if (last)
                return;
        }
    }

    std::function<void(StreamBatch &)> parse_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<StreamBatch>> full_;
    std::vector<std::unique_ptr<StreamBatch>> free_;
    std::unique_ptr<StreamBatch> taken_;
    bool stop_ = false;
    std::thread thread_;
};

// The file, its parser and the records of the last chunk, as the sink the parser fills.
struct TextFileStream::Reader final : RecordSink {
    Reader(const QString &path, const TextFileFormat &format, const QStringList &names)
        : file(path), format(format), names(names), parser(file, this->format)
    {
    }
    // The thread stops before the file and the parser go.
    ~Reader() { ahead.reset(); }
    bool hasColumns() const override { return haveColumns; }
    void createTable(QList<TextColumn> columns) override
    {
        haveColumns = true;
        columns = uniqueColumnNames(std::move(columns));
        // A result column takes the name the file gives the column, whatever the statement's
        // spelling.
        for (QString &name : names) {
            int found = -1;
            for (int i = 0; i < columns.size() && found < 0; ++i)
                if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    found = i;
            if (found < 0)
                missing = true;
            else
                name = columns[found].name;
            indices.push_back(found);
        }
    }
    // The selected fields of each record go into the batch being filled; a field becomes a
    // text only when the caller asks for it.
    void insert(const char *arena, const std::vector<std::pair<size_t, size_t>> &fields) override
    {
        StreamBatch &b = *filling;
        for (const int i : indices) {
            if (i < 0 || size_t(i) >= fields.size() || fields[size_t(i)].second == 0) {
                b.spans.emplace_back(0, 0);
                continue;
            }
            // Converted to UTF-8 here, on the parsing thread: the caller takes the bytes as
            // they are, or decodes them as UTF-8 only.
            const size_t at = b.bytes.size();
            appendFieldUtf8(b.bytes, arena + fields[size_t(i)].first, fields[size_t(i)].second, format);
            b.spans.emplace_back(at, b.bytes.size() - at);
        }
        ++b.records;
    }
    // One chunk or more, until the batch holds a record or the file has ended.
    void parseInto(StreamBatch &b)
    {
        filling = &b;
        while (b.records == 0 && !b.last)
            b.last = !parser.read(*this, kStreamChunk);
    }
    // Parses (or takes the parsed batch) until a record is waiting or the file has ended.
    bool fill()
    {
        if (nextRecord < current->records)
            return true;
        if (ended || current->last) {
            ended = true;
            return false;
        }
        nextRecord = 0;
        if (readAhead) {
            if (!ahead) {
                // The records the opening parsed are all taken: from here the parse runs ahead.
                ahead = std::make_unique<StreamReadAhead>([this](StreamBatch &b) { parseInto(b); }, onThreadStart);
            }
            current = &ahead->take();
            if (current->error) {
                ended = true;
                std::rethrow_exception(current->error);
            }
        } else {
            own.clear();
            current = &own;
            parseInto(own);
        }
        ended = current->records == 0;
        return !ended;
    }
    // Moves to the next parsed record.
    void take()
    {
        first = nextRecord++ * indices.size();
        made.assign(indices.size(), 0);
        current_.resize(indices.size());
        texts_.resize(indices.size());
        hasCurrent = true;
    }
    // A field is decoded once, into its text; the value around it is made only when asked for.
    const QString &text(size_t column)
    {
        if (!(made[column] & kTextMade)) {
            const auto [at, n] = current->spans[first + column];
            texts_[column] = n == 0 ? QString() : decodeUtf8Field(current->bytes.data() + at, n);
            made[column] |= kTextMade;
        }
        return texts_[column];
    }
    QByteArrayView bytes(size_t column) const
    {
        const auto [at, n] = current->spans[first + column];
        return QByteArrayView(current->bytes.data() + at, qsizetype(n));
    }
    const QVariant &value(size_t column)
    {
        if (!(made[column] & kValueMade)) {
            const QString &t = text(column);
            current_[column] = t.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(t);
            made[column] |= kValueMade;
        }
        return current_[column];
    }

    static constexpr qint64 kStreamChunk = 1 << 18;
    QFile file;
    TextFileFormat format;
    QStringList names;
    DelimitedParser parser;
    std::vector<int> indices;
    // The batch parsed on this thread (the opening's, and every one without a read-ahead), the
    // batch the parser fills and the batch the records are taken from.
    StreamBatch own;
    StreamBatch *filling = &own;
    StreamBatch *current = &own;
    size_t nextRecord = 0;
    bool readAhead = false;
    std::function<void()> onThreadStart;
    std::unique_ptr<StreamReadAhead> ahead;
    // The current record: where its spans start and its texts and values made so far.
    static constexpr char kTextMade = 1, kValueMade = 2;
    size_t first = 0;
    bool hasCurrent = false;
    std::vector<QString> texts_;
    std::vector<QVariant> current_;
    std::vector<char> made;
    bool haveColumns = false, missing = false, ended = false;
};

TextFileStream::TextFileStream(const QString &path, const TextFileFormat &format, const QStringList &names)
    : path_(path), format_(format), names_(names)
{
}

TextFileStream::~TextFileStream() = default;

bool TextFileStream::start()
{
    reader_ = std::make_unique<Reader>(path_, format_, names_);
    if (!reader_->file.open(QIODevice::ReadOnly))
        throw EInOutError("Cannot open \"" + path_ + "\": " + reader_->file.errorString());
    if (!format_.columns.isEmpty())
        reader_->createTable(format_.columns);
    // The columns are known once the header (or the first record) has been read.
    Reader &r = *reader_;
    while (!r.haveColumns && !r.own.last)
        r.own.last = !r.parser.read(r, Reader::kStreamChunk);
    r.ended = r.own.last && r.own.records == 0;
    if (r.own.last)
        checkNotEmpty();
    r.readAhead = readAhead_;
    r.onThreadStart = onThreadStart_;
    names_ = reader_->names;
    return !reader_->missing;
}

void TextFileStream::readAhead(std::function<void()> onThreadStart)
{
    readAhead_ = true;
    onThreadStart_ = std::move(onThreadStart);
    if (reader_ && !reader_->ahead) {
        reader_->readAhead = true;
        reader_->onThreadStart = onThreadStart_;
    }
}

void TextFileStream::checkNotEmpty() const
{
    if (reader_->parser.empty() && lacksColumns(format_))
        emptySource(QFileInfo(path_).fileName());
}

void TextFileStream::restart()
{
    if (!start())
        throw EVxError("File \"" + path_ + "\" has changed its columns");
}

bool TextFileStream::next()
{
    if (!reader_->fill()) {
        checkNotEmpty();
        reader_->hasCurrent = false;
        return false;
    }
    reader_->take();
    return true;
}

QVariant TextFileStream::value(int column) const { return valueRef(column); }

const QVariant &TextFileStream::valueRef(int column) const
{
    static const QVariant none;
    Reader &r = *reader_;
    return r.hasCurrent && column >= 0 && size_t(column) < r.indices.size() ? r.value(size_t(column)) : none;
}

const QString &TextFileStream::textRef(int column) const
{
    static const QString none;
    Reader &r = *reader_;
    return r.hasCurrent && column >= 0 && size_t(column) < r.indices.size() ? r.text(size_t(column)) : none;
}

bool TextFileStream::bytesRef(int column, QByteArrayView &bytes, const QString *&text) const
{
    const Reader &r = *reader_;
    if (!r.hasCurrent || column < 0 || size_t(column) >= r.indices.size())
        return false;
    text = r.made[size_t(column)] & Reader::kTextMade ? &r.texts_[size_t(column)] : nullptr;
    if (!text)
        bytes = r.bytes(size_t(column));
    return true;
}

std::unique_ptr<TextFileStream> TextFolderSource::openStream(const QString &sql)
{
    static const QRegularExpression plain(
        R"(^\s*select\s+([A-Za-z_]\w*(?:\s*,\s*[A-Za-z_]\w*)*)\s+from\s+(?:\[([^\]]+)\]|(\w+[.#]\w+))\s*;?\s*$)",
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = plain.match(sql);
    if (!m.hasMatch())
        return nullptr;
    const QString named = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
    const QString fileName = resolveFile(QString(named).replace('#', '.'));
    if (fileName.isEmpty())
        return nullptr;
    TextFileFormat format = ReadTextFileFormat(folder_, fileName, defaults_);
    if (format.kind != TextFileFormat::Delimited)
        return nullptr;
    for (const TextColumn &c : format.columns)
        if (!isTextColumn(c))
            return nullptr;
    const QString path = QDir(folder_).filePath(fileName);
    DecideTextFileCharset(path, format);
    QStringList names;
    for (const QString &n : m.captured(1).split(','))
        names << n.trimmed();
    std::unique_ptr<TextFileStream> stream(new TextFileStream(path, format, names));
    if (!stream->start())
        return nullptr;
    if (const QString notice = MixedCharsetNotice(fileName, format); !notice.isEmpty())
        notices_ << notice;
    return stream;
}

// orders#csv, or a name with a text file's extension, is a file even when the folder lacks it
// (table.column is not): loading it then fails with the file's name rather than as an unknown
// table of the bridge.
QString TextFolderSource::namedFile(const QString &name, bool existing) const
{
    const qsizetype dot = std::max(name.lastIndexOf('.'), name.lastIndexOf('#'));
    if (dot <= 0 || name.contains('/') || name.contains('\\'))
        return {};
    QString candidate = name;
    candidate[dot] = '.';
    const QString file = resolveFile(candidate);
    if (existing)
        return file;
    if (!file.isEmpty() || name[dot] == '#' || isTextFileExtension(name.mid(dot + 1)))
        return file.isEmpty() ? candidate : file;
    return {};
}

QString TextFolderSource::prepare(const QString &sql)
{
    // A name the folder lacks is a missing file only where a table stands: elsewhere o.dat is the
    // column dat of the table o.
    QList<qsizetype> tablePlaces;
    for (const TWrittenTableName &table : WrittenTableNames(sql))
        tablePlaces << table.at;
    QString out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == '_'; };
    while (i < n) {
        const QChar c = sql[i];
        if ((c == '-' || c == '/') && i + 1 < n && sql[i + 1] == (c == '-' ? '-' : '*')) {
            // Comments are copied as they are: a quote or a file's name in one is no part of the
            // statement.
            const qsizetype end = c == '-' ? sql.indexOf('\n', i) : sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : (c == '-' ? end : end + 2);
            out += sql.mid(i, stop - i);
            i = stop;
        } else if (c == '\'' || c == '"') {
            // Text literals and quoted names are copied as they are.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == '[' || c == '`') {
            const QChar close = c == '[' ? QChar(']') : QChar('`');
            const qsizetype j = sql.indexOf(close, i + 1);
            if (j < 0) {
                out += sql.mid(i);
                break;
            }
            const QString inner = sql.mid(i + 1, j - i - 1);
            const QString file = namedFile(inner, !tablePlaces.contains(i));
            out += file.isEmpty() ? sql.mid(i, j + 1 - i) : quoteIdent(loadFile(file));
            i = j + 1;
        } else if (isWord(c) && (i == 0 || !isWord(sql[i - 1]))) {
            // A bare name with its extension: orders.csv or orders#csv. Of a name of several dots,
            // the longest part from its start that is a file of the folder (my.data.csv, and
            // ubuntu.csv of ubuntu.csv.ID); else the whole name when it ends in a text file's
            // extension and does not begin with a schema (my.other.csv is missing as a whole);
            // else its first two parts, as for a name of one dot. Where no table stands, only a
            // file of the folder.
            const bool existing = !tablePlaces.contains(i);
            std::vector<qsizetype> ends;
            for (qsizetype k = i;;) {
                while (k < n && isWord(sql[k]))
                    ++k;
                ends.push_back(k);
                if (k + 1 >= n || (sql[k] != '.' && sql[k] != '#') || !isWord(sql[k + 1]))
                    break;
                ++k;
            }
            QString file;
            qsizetype end = ends[0];
            for (size_t parts = ends.size(); parts >= 2 && file.isEmpty(); --parts) {
                file = namedFile(sql.mid(i, ends[parts - 1] - i), true);
                end = ends[parts - 1];
            }
            if (file.isEmpty() && ends.size() > 2) {
                static const QStringList schemas{"main", "temp"};
                if (!schemas.contains(sql.mid(i, ends[0] - i), Qt::CaseInsensitive)) {
                    file = namedFile(sql.mid(i, ends.back() - i), existing);
                    end = ends.back();
                }
            }
            if (file.isEmpty() && ends.size() > 1) {
                file = namedFile(sql.mid(i, ends[1] - i), existing);
                end = ends[1];
            }
            if (file.isEmpty())
                end = ends[0];
            out += file.isEmpty() ? sql.mid(i, end - i) : quoteIdent(loadFile(file));
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace vx
