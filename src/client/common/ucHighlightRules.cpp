/*
 * Reads the two sectioned texts into a rule set and a colour scheme, and splits source text into
 * styled runs by those rules. Both parsers walk their text through ForEachLine and overwrite a
 * default only when a recognised entry names it. HighlightText needs just the text and the rules;
 * the integer value of a run's style is also the index of its colour in the scheme. Words are
 * found only because ParseHighlightRules and HighlightText fold case in the same way. Nothing is
 * kept between calls.
 */
#include "ucHighlightRules.h"

#include <QRegularExpression>
#include <QStringList>

namespace vx::client {

namespace {

// Calls `onEntry(section, line)` for every meaningful line of a sectioned text.
template <class F>
void ForEachLine(const QString &text, F onEntry)
{
    // Entries before the first header carry an empty section name, which neither parser accepts.
    QString section;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // Comments are recognised only at the start of the trimmed line, so the # of a colour
        // after an equals sign survives.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        onEntry(section, line);
    }
}

// Splits at the first equals sign, so the value may hold more of them. A line without one, or with
// nothing before it, is refused and leaves both outputs untouched. The value may be empty:
// "LineComment=" turns line comments off.
bool SplitKeyValue(const QString &line, QString &key, QString &value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0)
        return false;
    key = line.left(eq).trimmed().toLower();
    value = line.mid(eq + 1).trimmed();
    return true;
}

// Takes # and six hexadecimal digits, so "#00007F" gives 0x00007F. `rgb` is written only on
// success.
bool ParseRgb(const QString &text, quint32 &rgb)
{
    QString t = text.trimmed();
    if (!t.startsWith(u'#') || t.size() != 7)
        return false;
    bool ok = false;
    const uint v = t.mid(1).toUInt(&ok, 16);
    if (ok)
        rgb = v;
    return ok;
}

// Decides both where a word ends and whether a mark begins a parameter. With $ included, v$session
// stays one word.
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

} // namespace

THighlightRules ParseHighlightRules(const QString &text)
{
    THighlightRules rules;
    // The words are gathered first and put into the sets after the last line, because
    // CaseSensitive may stand below the word lists and decides whether they are upper-cased.
    QStringList keywords, functions;
    ForEachLine(text, [&](const QString &section, const QString &line) {
        if (section == u"settings") {
            QString key, value;
            if (!SplitKeyValue(line, key, value))
                return;
            if (key == u"casesensitive")
                rules.caseSensitive = value == u"1" || value.compare(u"true", Qt::CaseInsensitive) == 0;
            else if (key == u"linecomment")
                rules.lineComment = value;
            else if (key == u"blockcomment") {
                const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
                rules.blockCommentStart = parts.value(0);
                rules.blockCommentEnd = parts.value(1);
            } else if (key == u"strings")
                rules.stringDelimiters = value;
            else if (key == u"parameters")
                rules.parameterMarks = value;
        } else if (section == u"keywords") {
            keywords << line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        } else if (section == u"functions") {
            functions << line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        }
    });
    for (const QString &w : keywords)
        rules.keywords.insert(rules.caseSensitive ? w : w.toUpper());
    for (const QString &w : functions)
        rules.functions.insert(rules.caseSensitive ? w : w.toUpper());
    return rules;
}

TColorScheme ParseColorScheme(const QString &text)
{
    // In the order of THighlightStyle, since the position found here is used as the style index.
    // The names are lower case because SplitKeyValue lower-cases the keys.
    static const char *const kNames[kHighlightStyleCount] = {"default", "keyword", "function", "number",
                                                             "string",  "comment", "parameter", "operator"};
    TColorScheme scheme;
    // The Default style has no line here and keeps the black, not bold, of TStyleColor.
    scheme.styles[int(THighlightStyle::Keyword)] = {0x00007F, true};
    scheme.styles[int(THighlightStyle::Function)] = {0x7F007F, false};
    scheme.styles[int(THighlightStyle::Number)] = {0x007F7F, false};
    scheme.styles[int(THighlightStyle::String)] = {0x7F0000, false};
    scheme.styles[int(THighlightStyle::Comment)] = {0x007F00, false};
    scheme.styles[int(THighlightStyle::Parameter)] = {0xA65E00, false};
    scheme.styles[int(THighlightStyle::Operator)] = {0x000000, false};
    ForEachLine(text, [&](const QString &section, const QString &line) {
        QString key, value;
        if (section != u"colors" || !SplitKeyValue(line, key, value))
            return;
        const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
        quint32 rgb = 0;
        // An unreadable colour drops the whole entry, so the default stays.
        if (parts.isEmpty() || !ParseRgb(parts.first(), rgb))
            return;
        for (int i = 0; i < kHighlightStyleCount; ++i) {
            if (key == QLatin1String(kNames[i])) {
                // Colour and weight are replaced together: "Keyword=#00007F" without "bold" also
                // takes away the default bold of keywords.
                scheme.styles[i] = {rgb, parts.size() > 1 && parts.at(1).compare(u"bold", Qt::CaseInsensitive) == 0};
                return;
            }
        }
        if (key == u"background")
            scheme.background = rgb;
        else if (key == u"caretline")
            scheme.caretLine = rgb;
        else if (key == u"marginback")
            scheme.marginBack = rgb;
        else if (key == u"marginfore")
            scheme.marginFore = rgb;
        else if (key == u"modifiedline")
            scheme.modifiedLine = rgb;
        else if (key == u"match")
            scheme.match = rgb;
    });
    return scheme;
}

// Scans once from left to right, and the order of the branches is their precedence: comments come
// before operators and strings, so "--" is not two operators and a quote inside a comment opens
// nothing. The runs follow one another without gaps. With the default rules "a=1 -- x" gives
// Default 0 to 1, Operator 1 to 2, Number 2 to 3, Default 3 to 4 and Comment 4 to 8, ends
// excluded.
QList<THighlightRun> HighlightText(const QString &text, const THighlightRules &rules)
{
    QList<THighlightRun> runs;
    // Joining looks only at the last run, so runs must be added in ascending order.
    auto add = [&runs](qsizetype start, qsizetype length, THighlightStyle style) {
        if (length <= 0)
            return;
        if (!runs.isEmpty() && runs.last().style == style && runs.last().start + runs.last().length == start)
            runs.last().length += length;
        else
            runs.append({start, length, style});
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (!rules.lineComment.isEmpty() && QStringView(text).mid(i).startsWith(rules.lineComment)) {
            // The line break is left out of the comment and is styled as a blank on the next pass.
            qsizetype end = i;
            while (end < n && text.at(end) != u'\n' && text.at(end) != u'\r')
                ++end;
            add(i, end - i, THighlightStyle::Comment);
            i = end;
        } else if (!rules.blockCommentStart.isEmpty() && QStringView(text).mid(i).startsWith(rules.blockCommentStart)) {
            qsizetype end = rules.blockCommentEnd.isEmpty()
                                ? -1
                                : text.indexOf(rules.blockCommentEnd, i + rules.blockCommentStart.size());
            end = end < 0 ? n : end + rules.blockCommentEnd.size();
            add(i, end - i, THighlightStyle::Comment);
            i = end;
        } else if (rules.stringDelimiters.contains(c)) {
            // Only the character that opened the string closes it. A doubled quote needs no case
            // of its own: 'it''s' is read as two strings of 4 and 3 characters, which `add` joins
            // into one run of 7.
            qsizetype end = i + 1;
            while (end < n && text.at(end) != c && text.at(end) != u'\n')
                ++end;
            if (end < n && text.at(end) == c)
                ++end;
            add(i, end - i, THighlightStyle::String);
            i = end;
        } else if (rules.parameterMarks.contains(c) && i + 1 < n && IsWordChar(text.at(i + 1))
                   && !(i > 0 && IsWordChar(text.at(i - 1)))) {
            // ":id" is one parameter of 3 characters, while the colon in ":=" or "a:b" fails the
            // test above and becomes an operator.
            qsizetype end = i + 1;
            while (end < n && IsWordChar(text.at(end)))
                ++end;
            add(i, end - i, THighlightStyle::Parameter);
            i = end;
        } else if (c.isDigit()) {
            // Takes digits and dots only: "1.5" is one number, "1e5" is the number 1 followed by
            // the word e5. The digit in "tab1" never gets here, as the word branch takes it along.
            qsizetype end = i;
            while (end < n && (text.at(end).isDigit() || text.at(end) == u'.'))
                ++end;
            add(i, end - i, THighlightStyle::Number);
            i = end;
        } else if (IsWordChar(c)) {
            qsizetype end = i;
            while (end < n && IsWordChar(text.at(end)))
                ++end;
            // Must be folded just as ParseHighlightRules folded the sets, or no word would be
            // found. A word in both sets counts as a keyword.
            QString word = text.mid(i, end - i);
            if (!rules.caseSensitive)
                word = word.toUpper();
            const THighlightStyle style = rules.keywords.contains(word)    ? THighlightStyle::Keyword
                                          : rules.functions.contains(word) ? THighlightStyle::Function
                                                                           : THighlightStyle::Default;
            add(i, end - i, style);
            i = end;
        } else if (c.isSpace()) {
            add(i, 1, THighlightStyle::Default);
            ++i;
        } else {
            add(i, 1, THighlightStyle::Operator);
            ++i;
        }
    }
    return runs;
}

} // namespace vx::client
