#include "ucTextSourceStatement.h"

#include "vxSqlStatement.h"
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

// Where a quoted name or text that begins at i ends (past its closing character; a doubled
// closing quote stands for one inside), or the end of the statement.
qsizetype quotedEnd(const QString &s, qsizetype i)
{
    const QChar close = s[i] == '[' ? QChar(']') : s[i];
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s[j] != close)
            continue;
        if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return s.size();
}

bool isQuote(QChar c) { return c == '"' || c == '\'' || c == '`' || c == '['; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

void skipSpace(const QString &s, qsizetype &i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
}

QString readWord(const QString &s, qsizetype &i)
{
    const qsizetype from = i;
    while (i < s.size() && isWordChar(s[i]))
        ++i;
    return s.mid(from, i - from);
}

// The name of a table that begins at i, as written without its quotes or brackets; unquoted, it
// runs to a blank or to one of ",;()", so that a path stays one name.
QString readTableName(const QString &s, qsizetype &i)
{
    if (i >= s.size())
        return {};
    if (isQuote(s[i])) {
        const qsizetype end = quotedEnd(s, i);
        const QString name = s.mid(i + 1, end - i - 2);
        i = end;
        return name;
    }
    const qsizetype from = i;
    while (i < s.size() && !s[i].isSpace() && !QStringView(u",;()").contains(s[i]))
        ++i;
    return s.mid(from, i - from);
}

// The names a statement reads its tables by: each after FROM, after JOIN and after a comma of a
// FROM list, and the statement itself when it is a name alone.
QStringList tableNames(const QString &sql)
{
    static const QStringList notAlias = {"WHERE", "JOIN",   "LEFT",  "RIGHT",     "FULL",   "INNER",  "OUTER",
                                         "CROSS", "NATURAL", "ON",   "USING",     "GROUP",  "ORDER",  "HAVING",
                                         "LIMIT", "UNION",  "EXCEPT", "INTERSECT", "WINDOW", "INDEXED", "NOT"};
    const QString s = withoutComments(sql);
    QStringList names;
    qsizetype i = 0;
    skipSpace(s, i);
    if (QString alone = readTableName(s, i); !alone.isEmpty()) {
        qsizetype rest = i;
        while (rest < s.size() && (s[rest].isSpace() || s[rest] == ';'))
            ++rest;
        if (rest == s.size())
            return {alone};
    }
    i = 0;
    QString previous;
    while (i < s.size()) {
        const QChar c = s[i];
        if (isQuote(c)) {
            i = quotedEnd(s, i);
            previous.clear();
            continue;
        }
        if (!isWordChar(c) || (i > 0 && isWordChar(s[i - 1]))) {
            if (!c.isSpace())
                previous.clear();
            ++i;
            continue;
        }
        const QString word = readWord(s, i);
        // "x IS [NOT] DISTINCT FROM y" compares values: y is no table.
        const bool afterDistinct = previous.compare("DISTINCT", Qt::CaseInsensitive) == 0;
        previous = word;
        if (afterDistinct
            || (word.compare("FROM", Qt::CaseInsensitive) != 0 && word.compare("JOIN", Qt::CaseInsensitive) != 0))
            continue;
        for (;;) {
            skipSpace(s, i);
            const QString name = readTableName(s, i);
            if (name.isEmpty())
                break;  // a sub-query: its own FROM follows
            names << name;
            // An alias, with or without AS, then perhaps the next table of the list.
            skipSpace(s, i);
            qsizetype at = i;
            QString alias = i < s.size() && isWordChar(s[i]) ? readWord(s, at) : QString();
            if (alias.compare("AS", Qt::CaseInsensitive) == 0) {
                i = at;
                skipSpace(s, i);
                at = i;
                alias = i < s.size() && isWordChar(s[i]) ? readWord(s, at) : QString();
                if (alias.isEmpty() && i < s.size() && isQuote(s[i]))
                    at = quotedEnd(s, i);
                i = at;
            } else if (!alias.isEmpty() && !notAlias.contains(alias.toUpper())) {
                i = at;
            } else if (alias.isEmpty() && i < s.size() && isQuote(s[i])) {
                i = quotedEnd(s, i);
            }
            skipSpace(s, i);
            if (i >= s.size() || s[i] != ',')
                break;
            ++i;
        }
    }
    return names;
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

// A bare name runs to a blank, a quote, a parenthesis, a list's comma or an operator other than
// "/" and "-", so that a path stays one name: sub/x.csv, ..\x.csv, C:\data\x.csv.
bool isBareNameChar(QChar c) { return !c.isSpace() && !QStringView(u",;()'\"[]`=<>+*|!%&~^").contains(c); }

// A name written with a path where the bridge would read a file: a drive, a "." or ".." step, or
// a last step that is a file's name (x.csv, orders#csv, one of the folder). A "/" that divides
// (ID/2, u.ID/m.ID) and a name that merely holds a slash ([Price/Unit]) are none.
bool isFilePath(const TextFolderSource &source, const QString &name)
{
    if (!isPath(name))
        return false;
    static const QRegularExpression separator(R"([/\\])");
    static const QRegularExpression drive(R"(^[A-Za-z]:[/\\])");
    const QStringList steps = name.split(separator);
    return drive.match(name).hasMatch() || steps.contains(".") || steps.contains("..")
           || !source.namedFile(steps.last()).isEmpty();
}

// Every name the statement writes outside its texts and comments, quoted ("..", [..], `..`) or
// bare, with its qualifiers joined by "." as the bridge's database names it (main.sub/x.csv),
// and the steps of a path kept together however each is written (sub/"x.csv", "sub"\[x.csv]):
// each place a table may stand, and every other name besides.
QStringList writtenNames(const QString &sql)
{
    const QString s = withoutComments(sql);
    const auto quotedName = [&s](qsizetype at) { return at < s.size() && isQuote(s[at]) && s[at] != '\''; };
    const auto isSeparator = [](QChar c) { return c == '/' || c == '\\'; };
    QStringList names;
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] == '\'') {
            i = quotedEnd(s, i);
            continue;
        }
        if (!quotedName(i) && !isBareNameChar(s[i])) {
            ++i;
            continue;
        }
        QString name;
        while (i < s.size()) {
            if (quotedName(i)) {
                const qsizetype end = quotedEnd(s, i);
                name += s.mid(i + 1, end - i - 2);
                i = end;
                const bool more = i + 1 < s.size() && (quotedName(i + 1) || isBareNameChar(s[i + 1]));
                if (more && s[i] == '.') {
                    name += '.';
                    ++i;
                    continue;
                }
                // The separator goes on as the start of the next bare part.
                if (more && isSeparator(s[i]))
                    continue;
            } else {
                const qsizetype from = i;
                while (i < s.size() && isBareNameChar(s[i]))
                    ++i;
                const QString part = s.mid(from, i - from);
                name += part;
                if ((part.endsWith('.') || isSeparator(part.back())) && quotedName(i))
                    continue;
            }
            break;
        }
        names << name;
    }
    return names;
}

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
    // The bridge would take a name with "/" or "\" for a table of its own and fail on it as one:
    // any name where a table stands, and a file's name with a path wherever it is written.
    for (const QString &name : tableNames(sql))
        if (isPath(name))
            refusePath(source, name);
    for (const QString &name : writtenNames(sql))
        if (isFilePath(source, name))
            refusePath(source, name);
    CheckTextSourceStatement(sql);
    TTextSourceStatement out;
    if (mayStream)
        out.stream = source.openStream(sql);
    if (out.stream)
        return out;
    out.sql = source.prepare(sql);
    // A table named where the reading above does not look (in parentheses, after a schema, after
    // IN, after a sub-query of a list) is named by the bridge's database as missing; any other
    // error is reported where the statement runs, as before.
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
