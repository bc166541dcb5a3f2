#include "vxWrittenTableNames.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace vx {

namespace {

bool isNameQuote(QChar c) { return c == '"' || c == '`' || c == '['; }
bool isSeparator(QChar c) { return c == '/' || c == '\\'; }

// Past a comment that begins at i; i when none does.
qsizetype commentEnd(const QString &s, qsizetype i)
{
    if (i + 1 >= s.size())
        return i;
    if (s[i] == '-' && s[i + 1] == '-') {
        const qsizetype eol = s.indexOf('\n', i);
        return eol < 0 ? s.size() : eol;
    }
    if (s[i] == '/' && s[i + 1] == '*') {
        const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? s.size() : end + 2;
    }
    return i;
}

// Past a quoted name or text that begins at i (a doubled closing quote stands for one inside).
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

// A bare name runs to a blank, a comment, a quote, a parenthesis, a list's comma or an operator
// other than "/" and "-", so that a path stays one name: sub/x.csv, ..\x.csv, C:\data\x.csv.
bool isBareNameChar(const QString &s, qsizetype i)
{
    return !s[i].isSpace() && !QStringView(u",;()'\"[]`=<>+*|!%&~^").contains(s[i]) && commentEnd(s, i) == i;
}

struct Token {
    enum Kind { Name, Text, Mark } kind = Mark;
    QString text;  // a name or text without its quotes; a mark ("(", ",", "=" ...)
    qsizetype at = 0;
    bool bare = false;  // a name written without quotes: it may be a keyword
};

// One name from i, its quoted and bare parts joined.
Token readName(const QString &s, qsizetype &i)
{
    Token t{Token::Name, {}, i, true};
    const auto quotedAt = [&s](qsizetype at) { return at < s.size() && isNameQuote(s[at]); };
    while (i < s.size()) {
        if (quotedAt(i)) {
            const qsizetype end = quotedEnd(s, i);
            t.text += s.mid(i + 1, end - i - 2);
            t.bare = false;
            i = end;
            const bool more = i + 1 < s.size() && (quotedAt(i + 1) || isBareNameChar(s, i + 1));
            if (more && s[i] == '.') {
                t.text += '.';
                ++i;
                continue;
            }
            // The separator goes on as the start of the next bare part.
            if (more && isSeparator(s[i]))
                continue;
        } else {
            const qsizetype from = i;
            while (i < s.size() && isBareNameChar(s, i))
                ++i;
            const QString part = s.mid(from, i - from);
            t.text += part;
            if ((part.endsWith('.') || isSeparator(part.back())) && quotedAt(i)) {
                t.bare = false;
                continue;
            }
        }
        break;
    }
    return t;
}

QList<Token> tokens(const QString &s)
{
    QList<Token> out;
    qsizetype i = 0;
    while (i < s.size()) {
        if (const qsizetype end = commentEnd(s, i); end != i) {
            i = end;
        } else if (s[i].isSpace()) {
            ++i;
        } else if (s[i] == '\'') {
            const qsizetype end = quotedEnd(s, i);
            out << Token{Token::Text, s.mid(i + 1, end - i - 2), i, false};
            i = end;
        } else if (isNameQuote(s[i]) || isBareNameChar(s, i)) {
            out << readName(s, i);
        } else {
            out << Token{Token::Mark, QString(s[i]), i, false};
            ++i;
        }
    }
    return out;
}

// The words that end a FROM list.
const QStringList kClauseWords{"WHERE", "GROUP", "ORDER",  "HAVING", "LIMIT",     "UNION",
                               "EXCEPT", "INTERSECT", "WINDOW", "SELECT", "VALUES", "RETURNING"};

} // namespace

QList<TWrittenTableName> WrittenTableNames(const QString &sql)
{
    const QList<Token> all = tokens(sql);
    // A name alone is read as the table it names.
    if (!all.isEmpty() && all.front().kind != Token::Mark
        && std::all_of(all.begin() + 1, all.end(), [](const Token &t) { return t.text == ";" && t.kind == Token::Mark; }))
        return {{all.front().text, all.front().at}};

    // What the next token of a parenthesis level is: a table (after FROM, JOIN, a comma of a FROM
    // list, or first inside parentheses standing where a table does), the table of an IN, or
    // neither.
    enum class Next { Other, Table, AfterIn };
    struct Level {
        bool fromList = false;
        Next next = Next::Other;
    };
    QList<Level> levels{Level{}};
    QList<TWrittenTableName> names;
    QString previousWord;
    for (const Token &t : all) {
        Level &level = levels.back();
        const Next next = std::exchange(level.next, Next::Other);
        if (t.kind == Token::Mark) {
            previousWord.clear();
            if (t.text == "(") {
                levels << (next == Next::Table ? Level{true, Next::Table} : Level{});
            } else if (t.text == ")") {
                if (levels.size() > 1)
                    levels.removeLast();
            } else if (t.text == ",") {
                level.next = level.fromList ? Next::Table : Next::Other;
            } else if (t.text == ";") {
                levels = {Level{}};
            }
            continue;
        }
        const QString word = t.kind == Token::Name && t.bare ? t.text.toUpper() : QString();
        if (kClauseWords.contains(word)) {
            level.fromList = false;
        } else if ((word == "FROM" && previousWord != "DISTINCT") || word == "JOIN") {
            // "x IS [NOT] DISTINCT FROM y" compares values: y is no table.
            level.fromList = true;
            level.next = Next::Table;
        } else if (word == "IN") {
            level.next = Next::AfterIn;
        } else if (next != Next::Other) {
            // Where a table stands SQLite reads a text as the table's name.
            names << TWrittenTableName{t.text, t.at};
        }
        previousWord = word;
    }
    return names;
}

} // namespace vx
