/*
 * Collects helpers that the client shares: a grid of named texts with objects attached, text and
 * list routines, field-type names, database and ODBC listings, file updating and time arithmetic.
 * Apart from the grid, the routines keep no data that changes between calls. One ODBC listing
 * serves both the source list and the choice of presets, and FileAgeDos supplies the stamps by
 * which the update routines find a newer copy and name the one set aside. Failure is reported in
 * different ways: by EVxError, by a message through the prompter, or by false, 0 or an empty
 * value.
 */
#include "ucVisualLib.h"
#include "common/ucConnector.h"
#include "common/ucScrambler.h"
#include "common/ucTextRoutines.h"
#include "common/vxSqlDialect.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "ucPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <array>
#include <cmath>
#include <sql.h>
#include <sqlext.h>

namespace vx::client {

// ---- TControlMatrix ----

TControlMatrix::TControlMatrix(int columns, int objectRows, const QString &nameValueSeparator)
    : columns_(columns), separator_(nameValueSeparator), rows_(std::max(objectRows, 0))
{
}

// The items hold their objects in unique_ptr, so the objects still in the grid are deleted with
// it.
TControlMatrix::~TControlMatrix() = default;

// Puts the row number in front of the text, padded with dashes and cut to iMaxRows characters. The
// getters skip exactly that many characters, so both sides have to use the same width.
QString TControlMatrix::prefixed(int row, const QString &itemText) const
{
    return PadRightWith(QString::number(row), u'-', iMaxRows).left(iMaxRows) + itemText;
}

// Appends to the row; the column is checked against the range but does not choose the place, so a
// row has to be filled from left to right for item() to find each text under its number. The grid
// owns the object only when the result is 1; after a 0 it still belongs to the caller.
int TControlMatrix::AddItem(int column, int row, const QString &itemText, QObject *object)
{
    if (column < 1 || column > columns_ || row < 1 || row > iObjectRows())
        return 0;
    std::vector<Item> &items = rows_[row - 1];
    const QString stored = prefixed(row, itemText);
    // The same text may appear once per row. The whole stored text is compared, so an equal name
    // with a different value is accepted.
    for (const Item &i : items)
        if (i.stored == stored)
            return 0;
    items.push_back({stored, std::unique_ptr<QObject>(object)});
    return 1;
}

// Works only on a place that is already filled. The assignment deletes the object held there
// before, so the new one must be a different object. Unlike AddItem, this does not look for
// duplicates in the row.
int TControlMatrix::ReplaceItem(int column, int row, const QString &itemText, QObject *object)
{
    if (!item(column, row))
        return 0;
    rows_[row - 1][column - 1] = {prefixed(row, itemText), std::unique_ptr<QObject>(object)};
    return 1;
}

// The one lookup behind the getters and ReplaceItem, with columns and rows counted from 1. The
// pointer goes into the row's vector, so a later AddItem on that row may leave it dangling.
const TControlMatrix::Item *TControlMatrix::item(int column, int row) const
{
    if (column < 1 || column > columns_ || row < 1 || row > iObjectRows())
        return nullptr;
    const std::vector<Item> &items = rows_[row - 1];
    // A row may hold fewer items than the grid has columns; a place not yet filled counts as
    // missing.
    return column <= static_cast<int>(items.size()) ? &items[column - 1] : nullptr;
}

QString TControlMatrix::GetItemName(int column, int row) const
{
    const Item *i = item(column, row);
    if (!i)
        return QString();
    // The search starts behind the row prefix, so a separator such as "-" is not found among the
    // padding dashes. Without a separator the length -1 takes the whole rest as the name.
    const qsizetype at = i->stored.indexOf(separator_, iMaxRows);
    return i->stored.mid(iMaxRows, at < 0 ? -1 : at - iMaxRows);
}

QString TControlMatrix::GetItemValue(int column, int row) const
{
    const Item *i = item(column, row);
    if (!i)
        return QString();
    const qsizetype at = i->stored.indexOf(separator_, iMaxRows);
    // Only the first separator divides: with "=" the text "a=b=c" has the name "a" and the value
    // "b=c". A text without one has an empty value, the same answer as for a missing item.
    return at < 0 ? QString() : i->stored.mid(at + separator_.size());
}

QObject *TControlMatrix::GetItemObject(int column, int row) const
{
    const Item *i = item(column, row);
    // Null means either no such item or an item without an object. The grid keeps ownership of
    // what it returns.
    return i ? i->object.get() : nullptr;
}

// ---- text and list helpers ----

QByteArray CopyFromChar(const QByteArray &text, char c, int count)
{
    const qsizetype at = text.indexOf(c);
    // A missing character means copying from the start. The count is kept from going negative
    // because mid() reads -1 as "up to the end". For example, "ab:cd" with ':' and 2 gives ":c".
    return text.mid(at < 0 ? 0 : at, std::max(count, 0));
}

void JoinListsByIndex(QStringList &list, QChar separator, const QStringList &second)
{
    // Checked before the loop, so a second list that is too short raises with the first one
    // unchanged. Surplus entries in the second list are ignored.
    if (second.size() < list.size())
        throw EVxError(QStringLiteral("List index out of bounds (%1)").arg(second.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i] += separator + second[i];
}

// Moves the marked lines out of the list, keeping only what follows the marker: with the marker
// "--", "x--abc" leaves the list and "abc" goes to out.
void ExtractMarkedLines(QStringList &list, QStringList &out, const QString &marker)
{
    out.clear();
    for (qsizetype i = 0; i < list.size();) {
        const qsizetype at = list[i].indexOf(marker);
        if (at < 0) {
            ++i;
            continue;
        }
        out << list[i].mid(at + marker.size());
        // The next line moves up into this index, so i must not advance here.
        list.removeAt(i);
    }
}

void AppendStringList(QStringList &list, const QStringList &second)
{
    list += second;
}

// Neighbouring separators yield no empty fields: "a,,b;" split at ',' and ';' gives "a" and "b".
// With no separators at all the result is empty, not the whole text.
void SplitByCharList(const QString &text, const QList<QChar> &separators, QStringList &out)
{
    out.clear();
    if (separators.isEmpty())
        return;
    QString run;
    for (QChar c : text) {
        if (separators.contains(c)) {
            if (!run.isEmpty())
                out << run;
            run.clear();
        } else {
            run += c;
        }
    }
    if (!run.isEmpty())
        out << run;
}

QString IntPairToText(int a, int b, const QString &separator)
{
    return QString::number(a) + separator + QString::number(b);
}

bool TryTextToInt(const QString &text, int &value)
{
    // Anchored at the very end: "$" alone would also accept a trailing line break.
    static const QRegularExpression integer(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    // The pattern turns away the surrounding blanks that toInt() would accept. toInt() is still
    // needed for the range: 2147483648 matches the pattern but does not fit an int. In both cases
    // value keeps what it had.
    if (!integer.match(text).hasMatch())
        return false;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

QString GetDelimitedField(const QString &text, QChar delimiter, int n)
{
    // Fields count from 1. A text without the delimiter gives an empty result even for field 1, so
    // "abc" is not treated as a single field.
    if (n < 1 || !text.contains(delimiter))
        return QString();
    const QStringList fields = text.split(delimiter);
    return n <= fields.size() ? fields[n - 1] : QString();
}

// Lists each offending character once, in the order of the table rather than of the name, with the
// apostrophe last. "a.b c" gives " Blank  ." because the blank is tested first.
bool FindSpecialChars(const QString &name, QString &found)
{
    static const QString special = QStringLiteral(" `~!@#%^&*()-+{}|\\:;\"?/<>,.");
    found.clear();
    bool any = false;
    for (QChar c : special) {
        if (!name.contains(c))
            continue;
        found += c == u' ' ? QStringLiteral(" Blank  ") : QString(c);
        any = true;
    }
    if (name.contains(u'\'')) {
        found += u'\'';
        any = true;
    }
    return any;
}

QString GetClientVersionText()
{
    return QStringLiteral("12.0.0");
}

// ---- type names ----

QString NormaliseDBTypeName(const QString &typeName, bool dateAsDateTime)
{
    static const QStringList text{"VARCHAR", "VARCHAR2", "NVARCHAR", "NVARCHAR2"};
    static const QStringList number{"NUMBER", "NUMERIC", "DECIMAL", "FLOAT64", "CURRENCY", "FLOAT"};
    static const QStringList memo{"MEMO", "CLOB", "NCLOB", "LONG", "GEOGRAPHY"};
    if (text.contains(typeName))
        return QStringLiteral("STRING");
    if (number.contains(typeName))
        return QStringLiteral("FLOAT");
    if (typeName == u"INTEGER" || typeName == u"INT64")
        return QStringLiteral("INTEGER");
    if (memo.contains(typeName))
        return QStringLiteral("MEMO");
    if (typeName == u"DATE_TIME")
        return QStringLiteral("DATE_TIME");
    if (typeName == u"DATE")
        return dateAsDateTime ? QStringLiteral("DATE_TIME") : QStringLiteral("DATE");
    if (typeName == u"TIME" || typeName == u"TIMESTAMP")
        return QStringLiteral("TIME");
    for (const char *same : {"BOOL", "BLOB", "AUTO_INC"})
        if (typeName == QLatin1String(same))
            return typeName;
    return QStringLiteral("STRING");
}

QString FieldTypeToTypeName(int fieldType, const QString &databaseKind, int fieldSize)
{
    QString name;
    switch (fieldType) {
    case ftString: case ftBoolean: case ftFixedChar: case ftWideString: case ftGuid: case ftFixedWideChar:
        name = QStringLiteral("STRING");
        break;
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint:
        name = QStringLiteral("INTEGER");
        break;
    case ftFloat: case ftBCD:
        name = QStringLiteral("FLOAT");
        break;
    case ftCurrency: name = QStringLiteral("CURRENCY"); break;
    case ftDate: name = QStringLiteral("DATE"); break;
    case ftTime: case ftTimeStamp: name = QStringLiteral("TIME"); break;
    case ftDateTime: case ftOraTimeStamp: name = QStringLiteral("DATE_TIME"); break;
    case ftBytes: case ftVarBytes: name = QStringLiteral("BYTES"); break;
    case ftAutoInc: name = QStringLiteral("AUTO_INC"); break;
    case ftBlob: case ftGraphic: case ftOraBlob: name = QStringLiteral("BLOB"); break;
    case ftMemo: case ftOraClob: case ftWideMemo: name = QStringLiteral("MEMO"); break;
    default: name = QStringLiteral("UNKNOWN"); break;
    }
    const bool sqlServer = databaseKind == u"SQL Server" || databaseKind == u"SQL Server WA" || databaseKind == u"SQL Azure";
    // Overrides the STRING chosen above, and this is the only place where the field size and the
    // database kind matter.
    if (fieldType == ftWideString && sqlServer && (fieldSize == 27 || fieldSize == 23))
        name = QStringLiteral("DATE_TIME2");
    return name;
}

QString FieldTypeToText(int fieldType)
{
    // The position in the table is the field type's number, so 11 gives "DateTime". Inserting or
    // moving an entry would rename the types after it.
    static const std::array<const char *, 42> names = {
        "Unknown", "AnsiString", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency", "Numeric", "Date",
        "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle",
        "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString", "Largeint", "ADT", "Array", "Reference",
        "DataSet", "OraBlob", "OraClob", "Variant", "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd",
        "FixedWideChar", "WideMemo", "OraTimeStamp", "OraInterval"};
    if (fieldType < 0 || fieldType >= static_cast<int>(names.size()))
        return QStringLiteral("UNKNOWN");
    return QLatin1String(names[fieldType]);
}

// ---- database helpers ----

bool IsSafeTableName(const QString &tableName)
{
    // Each dotted part is an identifier, or one quoted run ("name" or [name]) that holds no quote
    // or bracket and ends where the part ends: text after the closing quote would reach the
    // statement unchecked.
    qsizetype i = 0;
    const qsizetype n = tableName.size();
    while (true) {
        if (i < n && (tableName[i] == u'"' || tableName[i] == u'[')) {
            const QChar closing = tableName[i] == u'"' ? u'"' : u']';
            const qsizetype end = tableName.indexOf(closing, i + 1);
            // Refuses a quote that is never closed and an empty pair such as [].
            if (end < 0 || end == i + 1)
                return false;
            for (qsizetype k = i + 1; k < end; ++k)
                if (tableName[k] == u'"' || tableName[k] == u'[' || tableName[k] == u']')
                    return false;
            i = end + 1;
        } else {
            qsizetype end = tableName.indexOf(u'.', i);
            if (end < 0)
                end = n;
            // An unquoted part runs up to the next dot or the end of the name and has to pass as
            // an identifier by itself.
            if (!IsSqlIdentifier(QStringView(tableName).sliced(i, end - i)))
                return false;
            i = end;
        }
        if (i == n)
            return true;
        // After a part, only the end or a dot may follow. In dbo.[Order Details] the dot at index
        // 3 leads on to the bracketed part, whereas [a]b stops here at the "b".
        if (tableName[i] != u'.')
            return false;
        ++i;
    }
}

bool CanOpenTable(DbConnection &db, const QString &tableName)
{
    // The name goes into the statement as plain text, so this check has to come before the query
    // is built.
    if (!IsSafeTableName(tableName))
        return false;
    return db.tryGuarded([&] {
        QSqlQuery q(db.database());
        // The condition is false for each row, so the table is opened without fetching data. A
        // failed statement is reported to tryGuarded by the exception below.
        if (!q.exec(QStringLiteral("select * from ") + tableName + QStringLiteral(" where 1=2")))
            throw EVxError(q.lastError().text());
        q.finish();
    });
}

void GetDatabaseCatalogs(QStringList &list, const QString &connectString, TPrompter &prompter)
{
    list.clear();
    try {
        const DbConnectInfo info = ParseDbConnectString(connectString);
        const QString provider = info.provider.toUpper();
        // -1 marks a provider that cannot be listed. The numbers are the database types that
        // DbConnection takes: 5 selects PostgreSQL and 6 SQLite.
        int dbType = -1;
        if (provider.startsWith(u"QPSQL") || provider.startsWith(u"POSTGRES"))
            dbType = 5;
        else if (provider.startsWith(u"QSQLITE") || provider.startsWith(u"SQLITE"))
            dbType = 6;
        if (dbType < 0)
            throw EVxError(QStringLiteral("The databases of the provider \"%1\" cannot be listed").arg(provider));
        // Opening a missing SQLite file would create an empty database and list its "main".
        const QString sqliteFile = info.hasInitialCatalog ? info.initialCatalog : info.dataSource;
        if (dbType == 6 && sqliteFile != u":memory:" && !QFileInfo(sqliteFile).isFile())
            throw EVxError(QStringLiteral("The SQLite database file \"%1\" does not exist").arg(sqliteFile));
        // DbConnection names the kind in its errors, never the connection string.
        DbConnection db(dbType, connectString);
        // Declared after the connection, so the query is destroyed first, as Qt requires before a
        // connection is removed.
        QSqlQuery q(db.database());
        const QString sql = dbType == 5
            ? QStringLiteral("select datname from pg_database where datallowconn and not datistemplate order by datname")
            : QStringLiteral("select name from pragma_database_list order by seq");
        if (!q.exec(sql))
            throw EVxError(q.lastError().text());
        while (q.next())
            list << q.value(0).toString();
    } catch (const EVxError &e) {
        // Drops names read before the failure, so the caller gets either a full list or an empty
        // one.
        list.clear();
        prompter.ShowMessage(e.message(), QStringLiteral("Error"));
    }
}

namespace {

// What an ODBC listing call (SQLDataSources, SQLDrivers) hands out, pair by pair. Raises when
// the driver manager cannot be used.
using OdbcListCall = SQLRETURN (*)(SQLHENV, SQLUSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLCHAR *,
                                   SQLSMALLINT, SQLSMALLINT *);
QList<QPair<QString, QString>> odbcListing(OdbcListCall call)
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw EVxError(QStringLiteral("The ODBC driver manager cannot be used"));
    // The driver manager refuses the listing calls until the environment has been given its ODBC
    // version.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    QList<QPair<QString, QString>> list;
    SQLCHAR first[256];
    SQLCHAR second[1024];
    SQLSMALLINT firstLength = 0, secondLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call asks for the first entry and later ones for the next, until the call reports
    // no more data or an error. A text too long for its buffer still counts as success and arrives
    // cut off.
    while (SQL_SUCCEEDED(call(env, direction, first, sizeof first, &firstLength, second, sizeof second, &secondLength))) {
        direction = SQL_FETCH_NEXT;
        // Both texts end with a zero byte, so the lengths are not needed. SQLDrivers returns its
        // attributes as several zero-terminated strings, of which only the first is kept here.
        list.append({QString::fromLocal8Bit(reinterpret_cast<const char *>(first)),
                     QString::fromLocal8Bit(reinterpret_cast<const char *>(second))});
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return list;
}

QStringList installedOdbcDrivers()
{
    QStringList drivers;
    try {
        // Without a usable driver manager the list stays empty, so presets that name an ODBC
        // driver drop out while the others can still be offered.
        for (const auto &[name, attributes] : odbcListing(&SQLDrivers))
            drivers << name;
    } catch (const EVxError &) {
    }
    return drivers;
}

} // namespace

// Both accepted enumerator names lead to the same result: the ODBC data sources set up with the
// SQL Server driver. Names are added to the list without clearing it, and an unusable driver
// manager raises EVxError.
void GetOleDbSources(QStringList &list, const QString &enumerator, const OdbcDriverNames &drivers)
{
    if (enumerator != u"SQLOLEDB Enumerator" && enumerator != u"SQLNCLI Enumerator")
        throw EVxError(QStringLiteral("Unknown source enumerator \"%1\"").arg(enumerator));
    for (const auto &[source, driverName] : odbcListing(&SQLDataSources))
        if (!source.isEmpty() && driverName.compare(drivers.sqlServer, Qt::CaseInsensitive) == 0)
            list << source;
}

// Keeps the presets, in their given order, whose connection string this machine has the drivers
// for. No connection is opened, so an offered preset may still fail to connect.
QList<QPair<QString, QString>> OfferedConnectionPresets(const QList<QPair<QString, QString>> &presets)
{
    const QStringList drivers = installedOdbcDrivers();
    QList<QPair<QString, QString>> offered;
    for (const auto &preset : presets) {
        const TConnTarget target = ResolveConnTarget(QStringLiteral("OLE DB"), preset.second, -1, QString());
        bool reached = false;
        if (target.odbc) {
            const auto pairs = ParseConnectStringPairs(preset.second);
            const QString driver = LocalOdbcDriverName(pairs.value(QStringLiteral("DRIVER")));
            // An ODBC preset needs Qt's QODBC plug-in in any case, and then either a data source
            // name or an installed driver. The name is accepted without looking whether such a
            // source exists.
            reached = QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))
                && (!pairs.value(QStringLiteral("DSN")).isEmpty()
                    || drivers.contains(driver, Qt::CaseInsensitive));
        } else if (target.dbType >= 0) {
            reached = QSqlDatabase::isDriverAvailable(SqlDialect::forType(target.dbType).qtDriver());
        }
        if (reached)
            offered << preset;
    }
    return offered;
}

QString BuildConnectString(const QList<QPair<QString, QString>> &pairs)
{
    QStringList parts;
    for (const auto &[key, value] : pairs) {
        // Pairs with a blank key or an empty value are left out, so an unfilled field does not
        // appear as "key=". A value made only of blanks is kept.
        if (key.trimmed().isEmpty() || value.isEmpty())
            continue;
        parts << key.trimmed() + u'=' + ConnValue(value);
    }
    return parts.join(u';');
}

// ---- files ----

QStringList MatchingFileNames(const QString &folder, const QString &mask, bool recursive)
{
    // Both sides absolute: a relative folder would otherwise come back whole in every name.
    const QDir dir(QFileInfo(folder).absoluteFilePath());
    QStringList names;
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        // The mask is compared with the bare file name, while the result holds the path below the
        // folder, such as "sub/a.txt".
        if (platform::FileMaskMatches(it.fileName(), mask))
            names << dir.relativeFilePath(path);
    }
    // The directory iterator promises no order, so the names are sorted here.
    names.sort(Qt::CaseInsensitive);
    return names;
}

void GetFileList(const QString &folder, const QString &mask, QStringList &list, bool recursive, TPrompter &prompter)
{
    // When the folder is missing the list keeps its old content; otherwise it is replaced.
    if (!QFileInfo(folder).isDir()) {
        prompter.ShowMessage(QStringLiteral("Directory not found"), QStringLiteral("Get File Name"));
        return;
    }
    list = MatchingFileNames(folder, mask, recursive);
}

// Packs the local modification time into the DOS form, date in the high 16 bits, so that a later
// time is also a greater number. Seconds are halved, so times within the same two seconds compare
// as equal. -1 stands for a missing file or a year out of range.
qint64 FileAgeDos(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    const QDateTime t = info.lastModified().toLocalTime();
    const QDate d = t.date();
    const QTime c = t.time();
    // The packed form starts in 1980 and ends in 2107.
    if (d.year() < 1980 || d.year() > 2107)
        return -1;
    const uint32_t date = ((d.year() - 1980) << 9) | (d.month() << 5) | d.day();
    const uint32_t time = (c.hour() << 11) | (c.minute() << 5) | (c.second() / 2);
    // 2024-03-15 10:30:45 gives the date 22639 and the time 21462, together 1483690966. The 64-bit
    // type keeps dates from 2044 on positive, so they cannot be mistaken for -1.
    return (qint64(date) << 16) | time;
}

QString NewerCopyInFolder(const QString &localFile, const QString &updateFolder)
{
    if (updateFolder.trimmed().isEmpty())
        return {};
    // The update folder may be stored in the Windows form; doubled separators become single.
    QString source = platform::toLocalPath(updateFolder) + u'/' + QFileInfo(localFile).fileName();
    // Collapsing the separators also shortens the "//" that opens a network path, so it is noted
    // first and restored afterwards: "//srv/upd//a.exe" becomes "/srv/upd/a.exe" and then
    // "//srv/upd/a.exe".
    const bool share = source.startsWith(QStringLiteral("//"));
    source.replace(QRegularExpression(QStringLiteral("/{2,}")), QStringLiteral("/"));
    if (share)
        source.prepend(u'/');
    const qint64 sourceAge = FileAgeDos(source);
    // A missing local file has the age -1, which is below any real stamp, so an existing source
    // then counts as newer. Equal stamps do not.
    if (sourceAge == -1 || !(FileAgeDos(localFile) < sourceAge))
        return {};
    return source;
}

// Returns true only when the new file is in place; false covers both "nothing newer" and a failed
// step. If no file has the target name yet, the copy goes straight there; otherwise it first gets
// a name with its stamp and is swapped in by renaming.
bool UpdateFileFromFolder(const QString &localFile, const QString &updateFolder, const QString &extension)
{
    try {
        const QFileInfo local(localFile);
        const QString folder = local.absolutePath() + u'/';
        const QString base = local.completeBaseName();
        const QString source = NewerCopyInFolder(localFile, updateFolder);
        if (source.isEmpty())
            return false;
        // Read before any renaming, since the stamp becomes part of the set-aside name, as in
        // "app_1483690966.exe".
        const qint64 localAge = FileAgeDos(localFile);
        const qint64 sourceAge = FileAgeDos(source);
        auto aged = [&](qint64 age) { return folder + base + u'_' + QString::number(age) + u'.' + extension; };
        const QString plain = folder + base + u'.' + extension;
        const bool replacing = QFileInfo::exists(plain);
        const QString target = replacing ? aged(sourceAge) : plain;
        if (!QFile::copy(source, target))
            return false;
        // QFile::rename does not overwrite, so a file left under this name would make the renaming
        // below fail.
        if (QFileInfo::exists(aged(localAge)))
            QFile::remove(aged(localAge));
        if (!replacing)
            return true;
        if (!QFile::rename(localFile, aged(localAge)))
            return false;
        return QFile::rename(target, plain);
    } catch (...) {
        return false;
    }
}

// ---- time ----

bool CompareTimeOfDay(const QString &op, TDateTime a, TDateTime b)
{
    auto msOfDay = [](TDateTime v) {
        int h = 0, m = 0, s = 0, ms = 0;
        DecodeTime(v, h, m, s, ms);
        return ((h * 60 + m) * 60 + s) * 1000 + ms;
    };
    const int x = msOfDay(a), y = msOfDay(b);
    if (op == u"<")
        return x < y;
    if (op == u"<=")
        return x <= y;
    if (op == u"=")
        return x == y;
    if (op == u">")
        return x > y;
    if (op == u">=")
        return x >= y;
    return false;
}

// The result is a minus b in whole seconds, negative when a is earlier. A difference of 1.5 days
// gives 1 day and 43200000 ms, so 86400 + 43200 = 129600.
int64_t SecondsBetweenTimes(TDateTime a, TDateTime b)
{
    const double d = a - b;
    // Infinite, undefined or huge differences give 0, which keeps the conversions below within
    // range.
    if (!std::isfinite(d) || std::fabs(d) > 1e8)
        return 0;
    const double days = std::trunc(d);
    // Rounding to milliseconds first keeps an exact second, stored slightly too small, from being
    // cut to the one before. The division then drops part seconds, so 1.999 s counts as 1.
    const int64_t ms = std::llround((d - days) * 86400000.0);
    return static_cast<int64_t>(days) * 86400 + ms / 1000;
}

void DelayMs(int milliseconds)
{
    int left = milliseconds;
    while (left > 0) {
        if (QCoreApplication::closingDown())
            return;
        // Waits in steps of at most 10 ms, so 25 becomes 10, 10 and 5, with waiting events handled
        // after each. Handlers can therefore run during the delay, and their time is not deducted
        // from it.
        const int slice = std::min(left, 10);
        QThread::msleep(slice);
        left -= slice;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
}

// ---- the password scrambler ----

void EncryptStr(const QByteArray &text, uint16_t key, QByteArray &out)
{
    out = vx::EncryptStr(text, key);
}

QByteArray DecryptStr(const QByteArray &text, uint16_t key)
{
    // The vx:: prefix is needed: without it the name would mean this function and it would call
    // itself without end.
    return vx::DecryptStr(text, key);
}

} // namespace vx::client
