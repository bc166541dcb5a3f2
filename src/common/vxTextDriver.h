#pragma once
// The bridge behind "Delimited" and "Fixed-Length" sources: the folder is the data source and
// each file a table. A file the stored SQL names ([orders.csv], orders#csv or orders.csv) is
// loaded on demand into a temporary SQLite database file (never into memory whole: sources can
// be large) and the statement then runs there, read-only. Values stay text unless Schema.ini
// types their column, so "0800" stays "0800".
#include "vxDbConnection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace vx {

struct TextColumn {
    enum Type { Text, Integer, Float, DateTime, Bit };
    QString name;
    Type type = Text;
    int width = 0;  // characters, for fixed-length files
};

struct TextFileFormat {
    enum Kind { Delimited, FixedLength };
    enum Charset { AutoCharset, Ansi, Utf8 };
    bool header = true;
    Kind kind = Delimited;
    char delimiter = ',';
    Charset charset = AutoCharset;  // ANSI unless the bytes are valid UTF-8
    QString dateTimeFormat;         // pattern of typed date-time columns
    QList<TextColumn> columns;      // from Schema.ini; empty: from the header or F1, F2, ...
};

// The format of one file: the defaults, overridden by the file's section of Schema.ini in the
// folder (ColNameHeader, Format, ColN=name type [Width n], CharacterSet, DateTimeFormat).
TextFileFormat ReadTextFileFormat(const QString &folder, const QString &fileName, const TextFileFormat &defaults);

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
    // as it runs on the bridge's database.
    QString prepare(const QString &sql);
    // Loads one file of the folder and returns its table name.
    QString loadFile(const QString &fileName);
    // The temporary database; statements on it are read-only.
    DbConnection &connection() { return *conn_; }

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
};

} // namespace vx
