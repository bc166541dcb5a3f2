#pragma once
// The client's own system routines beside the system library: a small name-value matrix, text
// and list helpers, the mapping of database column types and field types to the suite's type
// names, database helpers (test a table, list catalogs and SQL Server data sources), the file
// lister, the refresh of a file from an update folder, time helpers, a message-pumping delay,
// the client's version text and the password scrambler's two sides. None keeps state. The
// routines that need a window (the connection-string dialog, the date and time pickers, scroll
// bars, key events) are in widgets/fcVisualLib.h.
#include "common/ucDateRoutines.h"
#include "common/ucFieldTypes.h"
#include "common/vxDbConnection.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx::client {

class TPrompter;

// Name-value items addressed by column and row (both from 1). Each row keeps its items in the
// order they were added; an item's column is its position in its row. The stored text of an
// item is its row number padded with "-" to three characters, then "name", the row's separator
// and "value". The matrix owns the objects of its items.
class TControlMatrix {
public:
    TControlMatrix(int columns, int objectRows, const QString &nameValueSeparator);
    ~TControlMatrix();
    TControlMatrix(const TControlMatrix &) = delete;
    TControlMatrix &operator=(const TControlMatrix &) = delete;

    // 1 when added; 0 for a column or row out of range or a text the row holds already (the
    // caller keeps the object then).
    int AddItem(int column, int row, const QString &itemText, QObject *object = nullptr);
    // Replaces the item at that position (its old object is freed): 1 when done, 0 when there
    // is no item there.
    int ReplaceItem(int column, int row, const QString &itemText, QObject *object = nullptr);
    // The item's name (without the row prefix), value and object; empty or null for a position
    // without an item.
    QString GetItemName(int column, int row) const;
    QString GetItemValue(int column, int row) const;
    QObject *GetItemObject(int column, int row) const;

    int iCols() const { return columns_; }
    int iObjectRows() const { return static_cast<int>(rows_.size()); }
    static constexpr int iMaxRows = 3;  // width of the row prefix

private:
    struct Item {
        QString stored;
        std::unique_ptr<QObject> object;
    };
    const Item *item(int column, int row) const;
    QString prefixed(int row, const QString &itemText) const;
    int columns_;
    QString separator_;
    std::vector<std::vector<Item>> rows_;
};

// Text and list helpers.
// `count` bytes from the first occurrence of `c` (from the start when it does not occur).
QByteArray CopyFromChar(const QByteArray &text, char c, int count);
// Item i of `list` becomes item i + separator + item i of `second`; raises EVxError when
// `second` is shorter.
void JoinListsByIndex(QStringList &list, QChar separator, const QStringList &second);
// `out` receives, for each line holding the marker, the text after its first occurrence; those
// lines leave `list`.
void ExtractMarkedLines(QStringList &list, QStringList &out, const QString &marker);
void AppendStringList(QStringList &list, const QStringList &second);
// `out` receives the runs of characters that are not separators; empty runs are skipped, and no
// separators give nothing.
void SplitByCharList(const QString &text, const QList<QChar> &separators, QStringList &out);
QString IntPairToText(int a, int b, const QString &separator);
// True when the whole text is a decimal integer (an optional sign and digits) of 32 bits.
bool TryTextToInt(const QString &text, int &value);
// Field n (from 1) of the delimited text; empty for n = 0, beyond the last field, and for a text
// without the delimiter.
QString GetDelimitedField(const QString &text, QChar delimiter, int n);
// True when the name holds a character that names must not: `found` lists them in a fixed order,
// a blank written " Blank  ", an apostrophe last.
bool FindSpecialChars(const QString &name, QString &found);
QString GetClientVersionText();

// Type names.
// The suite's type name of a database column type name (upper case expected; unknown names give
// "STRING"). dateAsDateTime: "DATE" gives "DATE_TIME".
QString NormaliseDBTypeName(const QString &typeName, bool dateAsDateTime);
// The suite's type name of a field type; a WideString of size 23 or 27 on the SQL Server kinds
// is "DATE_TIME2" (the server's precise date-times delivered as text).
QString FieldTypeToTypeName(int fieldType, const QString &databaseKind, int fieldSize);
// The readable name of a field type ("WideString"); "UNKNOWN" for an unknown ordinal.
QString FieldTypeToText(int fieldType);

// Database helpers.
// True when the table name is one or more dotted parts, each an identifier or enclosed in double
// quotes or brackets without a quote or bracket inside.
bool IsSafeTableName(const QString &tableName);
// True when "select * from <name> where 1=2" runs. Any other name, and any error, gives false;
// an unsafe name runs no statement at all.
bool CanOpenTable(DbConnection &db, const QString &tableName);
// The list receives the names of the databases the connection string reaches: PostgreSQL's
// databases, SQLite's attached ones. An error is shown through the prompter (never with the
// connection string) and leaves the list empty.
void GetDatabaseCatalogs(QStringList &list, const QString &connectString, TPrompter &prompter);
// Appends the names of the ODBC data sources whose driver is the configured SQL Server driver.
// The enumerators "SQLOLEDB Enumerator" and "SQLNCLI Enumerator" both list them; another name
// raises EVxError.
void GetOleDbSources(QStringList &list, const QString &enumerator, const OdbcDriverNames &drivers = {});
// The ready-made connection strings whose database this machine reaches: a QtSql driver it has,
// or through ODBC a data source or a driver the driver manager lists. A preset for a product
// without a driver here is not offered.
QList<QPair<QString, QString>> OfferedConnectionPresets(const QList<QPair<QString, QString>> &presets);
// The connection string of key-value pairs (ParseConnectStringPairs reads it back): values are
// quoted where they need it, pairs with an empty key or value are left out.
QString BuildConnectString(const QList<QPair<QString, QString>> &pairs);

// Files.
// The names of the files (no folders) of `folder` that match the mask, sorted; with `recursive`
// the files of its sub-folders too, as paths relative to `folder`.
QStringList MatchingFileNames(const QString &folder, const QString &mask, bool recursive = false);
// Fills `list` with MatchingFileNames. A missing folder is told with the plain message
// "Directory not found" ("Get File Name") and leaves the list as it was. The process's current
// folder is never changed.
void GetFileList(const QString &folder, const QString &mask, QStringList &list, bool recursive, TPrompter &prompter);
// A file's modification time as a packed DOS date-time (date in the high 16 bits, time in the
// low 16, local time); -1 when the file is missing.
qint64 FileAgeDos(const QString &path);
// The full name of the copy of `localFile` in `updateFolder` when that copy is newer than the
// local file (or the local file is missing); empty otherwise, and for an empty folder name.
QString NewerCopyInFolder(const QString &localFile, const QString &updateFolder);
// Refreshes `localFile` from a newer copy of the same name in `updateFolder`: the old file stays
// beside the new one as <base>_<age>.<ext>, the newest copy takes the plain name. True when the
// local file was replaced; false when nothing newer was found and on any error.
bool UpdateFileFromFolder(const QString &localFile, const QString &updateFolder, const QString &extension);

// Time.
// a op b on the times of day only (hours to milliseconds), for "<", "<=", "=", ">", ">=";
// false for any other operator.
bool CompareTimeOfDay(const QString &op, TDateTime a, TDateTime b);
// Whole seconds of a - b; 0 when the values are not dates.
int64_t SecondsBetweenTimes(TDateTime a, TDateTime b);
// Waits in slices of 10 ms, processing events after each, until the time is used up or the
// application is closing.
void DelayMs(int milliseconds);

// The password scrambler (ucScrambler.h): the stored form of an ANSI text and its reading.
void EncryptStr(const QByteArray &text, uint16_t key, QByteArray &out);
QByteArray DecryptStr(const QByteArray &text, uint16_t key);

} // namespace vx::client
