#include "ucTextSourceStatement.h"

#include "vxSqlStatement.h"
#include "vxWrittenTableNames.h"
#include "platform/vxError.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace vx {

namespace {

// The statement without its comments; quoted texts and names are kept whole, so a "--" inside
// them is no comment.
QString withoutComments(const QString &sql)
{
    QString out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const qsizetype eol = sql.indexOf('\n', i);
            i = eol < 0 ? n : eol;
            out += ' ';
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out += ' ';
        } else if (c == '\'' || c == '"' || c == '[' || c == '`') {
            const QChar close = c == '[' ? QChar(']') : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += sql.mid(i, stop - i);
            i = stop;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

void CheckTextSourceStatement(const QString &sql)
{
    QString body = withoutComments(sql).trimmed();
    while (body.endsWith(';'))
        body = body.chopped(1).trimmed();
    // ubuntu.csv, orders#csv; [my file.csv], `my file.csv`, "my file.csv"
    static const QRegularExpression bare(R"(^\w+(?:[.#]\w+)+$)", QRegularExpression::UseUnicodePropertiesOption);
    // A name with a path is no file of the folder: ReadTextSourceStatement says so.
    static const QRegularExpression quoted(
        R"re(^(?:\[([^\]/\\]*[.#][^\]/\\]*)\]|`([^`/\\]*[.#][^`/\\]*)`|"([^"/\\]*[.#][^"/\\]*)")$)re");
    QString form;
    if (bare.match(body).hasMatch()) {
        form = body;
    } else if (const QRegularExpressionMatch m = quoted.match(body); m.hasMatch()) {
        form = body.startsWith('[') ? body : '[' + (m.captured(2) + m.captured(3)) + ']';
    } else {
        return;
    }
    throw EVxError("The source statement " + body + " is a file name, not a query; to read the file write: select * from "
                   + form);
}

namespace {

bool isPath(const QString &name) { return name.contains('/') || name.contains('\\'); }

void refusePath(const TextFolderSource &source, const QString &name)
{
    throw EVxError("The source statement names the file by a path (" + name
                   + "); the files of a text source are read from its folder \"" + QDir::cleanPath(source.folder())
                   + "\": name the file alone.");
}

// What the bridge's database says of the statement when it compiles it; no error when it does.
QSqlError compileError(TextFolderSource &source, const QString &bridgeSql)
{
    DbConnection &db = source.connection();
    SqlStatement statement(db);
    statement.setSql(bridgeSql);
    QSqlQuery query(db.database());
    return query.prepare(statement.preparedSql()) ? QSqlError() : query.lastError();
}

} // namespace

TTextSourceStatement ReadTextSourceStatement(TextFolderSource &source, const QString &sql, bool mayStream)
{
    // The bridge would take a name with "/" or "\" where a table stands for a table of its own
    // and fail on it as one. Elsewhere a "/" divides or is a character of a name or text.
    for (const TWrittenTableName &table : WrittenTableNames(sql))
        if (isPath(table.name))
            refusePath(source, table.name);
    CheckTextSourceStatement(sql);
    TTextSourceStatement out;
    if (mayStream)
        out.stream = source.openStream(sql);
    if (out.stream)
        return out;
    out.sql = source.prepare(sql);
    // A table named where the reading above does not look is named by the bridge's database as
    // missing; any other error is reported where the statement runs, as before.
    static const QString missing = QStringLiteral("no such table: ");
    if (const QString text = compileError(source, out.sql).databaseText(); text.startsWith(missing)) {
        if (const QString name = text.mid(missing.size()); isPath(name))
            refusePath(source, name);
    }
    return out;
}

void CompileTextSourceStatement(TextFolderSource &source, const QString &bridgeSql)
{
    if (const QSqlError error = compileError(source, bridgeSql); error.isValid())
        throw source.connection().error(error);
}

} // namespace vx
