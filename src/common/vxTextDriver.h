#pragma once
// The bridge behind "Delimited" and "Fixed-Length" sources: the folder is the data source and
// each file a table. A file the stored SQL names ([orders.csv], orders#csv or orders.csv) is
// loaded on demand into a temporary SQLite database file (never into memory whole: sources can
// be large) and the statement then runs there, read-only. Values stay text unless Schema.ini
// types their column, so "0800" stays "0800". A statement that only selects columns of one
// delimited file reads that file straight from disk instead (TextFileStream).
#include "vxDbConnection.h"

#include "platform/vxError.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vx {

struct TextColumn {
    // Text is a string of the column's width; Memo (Schema.ini's "Memo", "LongChar") a long text.
    enum Type { Text, Integer, Float, DateTime, Bit, Memo };
    QString name;
    Type type = Text;
    int width = 0;  // characters, for fixed-length files
};

struct TextFileFormat {
    enum Kind { Delimited, FixedLength };
    // Utf16: declared so by Schema.ini ("CharacterSet=Unicode"), and refused.
    enum Charset { AutoCharset, Ansi, Utf8, Utf16 };
    bool header = true;
    Kind kind = Delimited;
    char delimiter = ',';
    Charset charset = AutoCharset;  // decided once per file by DecideTextFileCharset
    // Set by that decision for a file read as ANSI, the line (1-based) its notice names: for a
    // file that begins with a UTF-8 byte-order mark, its first line that is not UTF-8; for any
    // other, the line by which both valid UTF-8 sequences and other bytes have appeared (0 when
    // it holds no UTF-8 sequence).
    qint64 mixedCharsetLine = 0;
    bool utf8Mark = false;          // the file begins with a UTF-8 byte-order mark
    QString dateTimeFormat;         // pattern of typed date-time columns
    QList<TextColumn> columns;      // from Schema.ini; empty: from the header or F1, F2, ...
};

// The format of one file: the defaults, overridden by the file's section of Schema.ini in the
// folder (ColNameHeader, Format, ColN=name type [Width n], CharacterSet, DateTimeFormat).
TextFileFormat ReadTextFileFormat(const QString &folder, const QString &fileName, const TextFileFormat &defaults);

// A file in an encoding text sources do not read (UTF-16), named with its encoding.
class EUnreadableEncoding : public EVxError {
public:
    EUnreadableEncoding(const QString &fileName, const QString &encoding);
};

// Decides how the whole file is decoded, where Schema.ini leaves it open: bytes that are valid
// UTF-8 throughout (after a leading byte-order mark, which is no character) make it UTF-8,
// whether or not it has a mark; anything else is ANSI (Windows-1252).
// Every reader of a file (the bridge's loads, the stream, fixed-length files) decodes by this one
// decision, never field by field. Reads the file once; raises EInOutError when it cannot, and
// EUnreadableEncoding for a file with a UTF-16 mark or declared UTF-16, whatever else is declared.
void DecideTextFileCharset(const QString &path, TextFileFormat &format);

// The notice for the job's log when the decision read a file as ANSI that begins with a UTF-8
// byte-order mark or also holds UTF-8 sequences (empty otherwise), so that a UTF-8 file with a
// stray byte is not garbled in silence.
QString MixedCharsetNotice(const QString &fileName, const TextFileFormat &format);

// A delimited file read straight from disk, record by record, for a statement that only names
// columns of one file: its rows read as the bridge's table would give them (texts, NULL for an
// empty field), without loading the file first.
class TextFileStream {
public:
    ~TextFileStream();
    // The selected columns, spelled as the statement names them.
    const QStringList &names() const { return names_; }
    // Moves to the next record (the first, after opening); false at the end. Raises EVxError
    // for a malformed file.
    bool next();
    // A column of the current record (a null text for an empty field).
    QVariant value(int column) const;
    // The same value in place, without a copy; valid until the next move.
    const QVariant &valueRef(int column) const;
    // The column's text in place (null for an empty field), without a value around it; valid
    // until the next move.
    const QString &textRef(int column) const;
    // The column's field as the UTF-8 bytes of that text (empty for an empty field), converted
    // once when the file was parsed (a Windows-1252 file's fields, the leading mark dropped);
    // valid until the next move. Where textRef has already made the text, text points to it
    // instead (bytes untouched), so that the field is not decoded twice. False where there is
    // no such column or record.
    bool bytesRef(int column, QByteArrayView &bytes, const QString *&text) const;
    // Back to the start of the file.
    void restart();
    // From the next record on the file is parsed ahead on a thread of its own (onThreadStart
    // runs first on that thread), in batches of a chunk each, a few ahead of the caller; the
    // records, values and errors are the same as without. Also after a restart.
    void readAhead(std::function<void()> onThreadStart = {});

private:
    friend class TextFolderSource;
    struct Reader;
    TextFileStream(const QString &path, const TextFileFormat &format, const QStringList &names);
    // Reads up to the first record; false when the file lacks one of the names.
    bool start();
    // Raises "Source file is empty: <name>" for a file that has ended without a record where
    // its columns come from it.
    void checkNotEmpty() const;
    QString path_;
    TextFileFormat format_;
    QStringList names_;
    bool readAhead_ = false;
    std::function<void()> onThreadStart_;
    std::unique_ptr<Reader> reader_;
};

class TextFolderSource {
public:
    TextFolderSource(const QString &folder, const TextFileFormat &defaults);
    // From the text driver's connection string: Data Source is the folder; Extended Properties
    // carry HDR and FMT (Delimited(x), TabDelimited, CSVDelimited, FixedLength).
    static std::unique_ptr<TextFolderSource> fromConnectString(const QString &connectString);
    ~TextFolderSource();

    const QString &folder() const { return folder_; }
    const TextFileFormat &defaults() const { return defaults_; }
    // Loads the files the statement names (again when they changed) and returns the statement
    // as it runs on the bridge's database. A name of a file the folder lacks is read as one
    // where a table stands (WrittenTableNames) and left to the database elsewhere.
    QString prepare(const QString &sql);
    // Loads one file of the folder and returns its table name.
    QString loadFile(const QString &fileName);
    // For a statement that only selects named columns of one delimited file whose columns are
    // all text ("select A, B from [file.csv]"): the file as a stream. Null for any other
    // statement (it goes through prepare) or when the file lacks one of the columns.
    std::unique_ptr<TextFileStream> openStream(const QString &sql);
    // The temporary database; statements on it are read-only.
    DbConnection &connection() { return *conn_; }
    // What the files read so far gave to note in the job's log (see MixedCharsetNotice); each
    // notice is handed out once.
    QStringList takeNotices() { return std::exchange(notices_, {}); }
    // The file a name of a statement stands for ([orders.csv], orders#csv, orders.csv): one of
    // the folder, or, unless `existing`, one named by a text file's extension or "#"; empty when
    // the name is no file's (a path is none).
    QString namedFile(const QString &name, bool existing = false) const;

private:
    struct Loaded {
        QString table;
        QDateTime modified;
        qint64 size = 0;
    };
    QString resolveFile(const QString &name) const;
    QString folder_;
    TextFileFormat defaults_;
    QTemporaryDir temp_;
    std::unique_ptr<DbConnection> conn_;
    QHash<QString, Loaded> loaded_;
    int tableCounter_ = 0;
    QStringList notices_;
};

} // namespace vx
