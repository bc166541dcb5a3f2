#include "vxScriptNames.h"

#include "platform/vxError.h"
#include "vxSqlDestinationDialect.h"
#include "vxSqlDialect.h"

#include <QRegularExpression>

namespace vx {

namespace {

const SqlDialect &WordsOf(const SqlDialect *dialect)
{
    return dialect ? *dialect : SqlDialect::forDbms(QSqlDriver::UnknownDbms);
}

// One part of a name as the server's unquoted statements can use it.
bool IsPlainScriptName(const QString &name, const SqlDialect &words)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // PostgreSQL and SQLite take letters, digits and "_" only; the other kinds the server's own
    // identifier rule.
    return ScriptTypesOf(words).known ? plain.match(name).hasMatch() : IsSqlIdentifier(name) && !name.contains(u'.');
}

int PartsTaken(const SqlDialect &words, ScriptTableUse use)
{
    switch (use) {
    case ScriptTableUse::Create: return TableNameParts(words);
    case ScriptTableUse::IndexedOn: return IndexedTableNameParts(words);
    // "IDX1_" + a schema's name and "." is no index name on any database.
    case ScriptTableUse::NamesItsIndex: return 1;
    }
    return 1;
}

// The words of a table's name and its parts, at most `taken` of them.
void CheckTableWords(const QString &table, const SqlDialect &words, int taken)
{
    // A schema may stand before the table, each part a name of its own.
    const QStringList parts = table.split(u'.');
    for (const QString &part : parts) {
        if (!IsPlainScriptName(part, words))
            throw EVxError(QString("The table name \"%1\" cannot name a table: use letters, digits and \"_\" only, "
                                   "not beginning with a digit, and \".\" after a schema's name before it.").arg(table));
        if (IsReservedTableWord(words, part))
            throw EVxError(QString("The table name \"%1\" is reserved by the database.").arg(table));
    }
    if (parts.size() > taken)
        throw EVxError(taken == 1 ? QString("The table name \"%1\" cannot name the table of this script: give the "
                                            "table's name alone, without a schema's name before it.").arg(table)
                                  : QString("The table name \"%1\" has more parts than the database takes: give the "
                                            "table's name, or at most %2 names separated by \".\".").arg(table).arg(taken));
}

// `made` is what the database gets of the `kind` name `given`: the name itself, one of its parts,
// or a name the script makes of it (`madeAs`). A longer one than the database keeps would be read
// as its first bytes, the name of another table, index or column.
void CheckKeptLength(const SqlDialect &words, const char *kind, const QString &given, const QString &made,
                     const QString &madeAs = {})
{
    const int kept = KeptNameBytes(words);
    const qsizetype bytes = made.toUtf8().size();
    if (kept == 0 || bytes <= kept)
        return;
    const QString what = !madeAs.isEmpty() ? madeAs + " \"" + made + "\""
                         : made == given    ? QStringLiteral("it")
                                            : "\"" + made + "\"";
    throw EVxError(QString("The %1 name \"%2\" is too long: %3 has %4 bytes, and the database keeps %5 bytes of a name.")
                       .arg(QLatin1String(kind), given, what)
                       .arg(bytes)
                       .arg(kept));
}

} // namespace

QString ScriptIndexName(const QString &table, int k)
{
    return QString("IDX%1_").arg(k) + table.section(u'.', -1);
}

void CheckScriptTableName(const QString &table, const SqlDialect *dialect, ScriptTableUse use)
{
    const SqlDialect &words = WordsOf(dialect);
    CheckTableWords(table, words, PartsTaken(words, use));
    for (const QString &part : table.split(u'.'))
        CheckKeptLength(words, "table", table, part);
    if (use != ScriptTableUse::Create)
        CheckKeptLength(words, "table", table, ScriptIndexName(table, 1), QStringLiteral("its index's name"));
}

void CheckStagingTableName(const QString &table, const QString &staged, const SqlDialect *dialect)
{
    const SqlDialect &words = WordsOf(dialect);
    // A staging table is the database's own table: no schema stands before it.
    CheckTableWords(staged, words, 1);
    CheckKeptLength(words, "table", table, staged, staged == table ? QString() : QStringLiteral("its staging table's name"));
}

void CheckScriptColumnName(const QString &column, const SqlDialect *dialect)
{
    const SqlDialect &words = WordsOf(dialect);
    if (!IsPlainScriptName(column, words))
        throw EVxError(QString("The column name \"%1\" cannot name a table column: use letters, digits and "
                               "\"_\" only, not beginning with a digit.").arg(column));
    if (IsReservedColumnWord(words, column))
        throw EVxError(QString("The column name \"%1\" is reserved by the database.").arg(column));
    CheckKeptLength(words, "column", column, column);
}

} // namespace vx
