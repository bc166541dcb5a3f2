#include "ucRtfText.h"

#include "platform/vxAnsiCodec.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <vector>

namespace vx::client {

QString RtfUnicode(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u <= 127) {
            out += c;
            continue;
        }
        out += QStringLiteral("\\u%1?").arg(int(static_cast<qint16>(u)));
    }
    return out;
}

QString RtfEscape(const QString &text)
{
    QString out = text;
    // Were the braces done first, "{" would become "\{" and then "\\{", which reads as a backslash
    // followed by an opening group.
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'{', QStringLiteral("\\{"));
    out.replace(u'}', QStringLiteral("\\}"));
    return out;
}

QString RtfParagraphs(const QString &text)
{
    // CR LF stands first in the pattern so that the pair gives one mark, not two. The escaping
    // runs before the replacement because "\par " itself holds a backslash: "a", CR LF, "b"
    // becomes "a\par b".
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    return RtfEscape(text).replace(lineEnd, QStringLiteral("\\par "));
}

namespace {

// Destinations whose content is not text of the document.
const QSet<QString> &SkippedDestinations()
{
    static const QSet<QString> names{
        QStringLiteral("fonttbl"),  QStringLiteral("colortbl"), QStringLiteral("stylesheet"),
        QStringLiteral("info"),     QStringLiteral("pict"),     QStringLiteral("header"),
        QStringLiteral("footer"),   QStringLiteral("headerl"),  QStringLiteral("headerr"),
        QStringLiteral("headerf"),  QStringLiteral("footerl"),  QStringLiteral("footerr"),
        QStringLiteral("footerf"),  QStringLiteral("object"),   QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("revtbl"), QStringLiteral("generator"),
        QStringLiteral("xmlnstbl"), QStringLiteral("themedata"), QStringLiteral("datastore"),
        QStringLiteral("latentstyles"), QStringLiteral("rsidtbl"), QStringLiteral("fldinst")};
    return names;
}

// Control words that stand for one character (word processors write quotes and dashes so).
const QHash<QString, QChar> &SymbolWords()
{
    // Without an entry here a word falls through the reader like a formatting word and its
    // character is lost.
    static const QHash<QString, QChar> words{
        {QStringLiteral("emdash"), QChar(0x2014)},    {QStringLiteral("endash"), QChar(0x2013)},
        {QStringLiteral("bullet"), QChar(0x2022)},    {QStringLiteral("lquote"), QChar(0x2018)},
        {QStringLiteral("rquote"), QChar(0x2019)},    {QStringLiteral("ldblquote"), QChar(0x201C)},
        {QStringLiteral("rdblquote"), QChar(0x201D)}, {QStringLiteral("enspace"), QChar(0x2002)},
        {QStringLiteral("emspace"), QChar(0x2003)}};
    return words;
}

// Control words consist of ASCII letters, so an accented letter must end the word; QChar::isLetter
// would run on into it.
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The state of one open group. A new group starts as a copy of the outer one, so groups nested in
// a skipped destination are skipped as well.
struct GroupState {
    bool skip = false;
    int unicodeSkip = 1;    // fallback characters after \uN (\ucN)
};

} // namespace

// For "{\rtf1\ansi a\par b}" the words rtf1 and ansi add nothing, each word takes the one space
// after it, and the result is "a", CR LF, "b".
QString RtfToPlainText(const QString &rtf)
{
    if (!rtf.trimmed().startsWith(QLatin1String("{\\rtf")))
        return rtf;

    QString out;
    // The bottom entry stands for text outside any group and is never popped, so stack.back() is
    // valid even when closing braces outnumber the opening ones.
    std::vector<GroupState> stack{GroupState{}};
    int pendingSkip = 0;        // fallback characters still to drop after a \uN
    const auto put = [&](const QString &s) {
        if (!stack.back().skip)
            out += s;
    };

    const int n = int(rtf.size());
    int i = 0;
    bool groupStart = false;    // right after "{": a control word there names a destination
    while (i < n) {
        const QChar c = rtf[i];
        if (c == '{') {
            stack.push_back(stack.back());
            groupStart = true;
            // Fallback characters do not reach across a brace, so a count still open ends here and
            // at "}".
            pendingSkip = 0;
            ++i;
            continue;
        }
        if (c == '}') {
            if (stack.size() > 1)
                stack.pop_back();
            groupStart = false;
            pendingSkip = 0;
            ++i;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= n)
                break;
            const QChar d = rtf[i + 1];
            if (d == '\'') {
                bool ok = false;
                // Takes the two hex digits after \' as one byte: \'e9 is 0xE9, "é". Digits that do
                // not parse give no character, but all four positions are still passed.
                const int byte = rtf.mid(i + 2, 2).toInt(&ok, 16);
                i += 4;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                if (ok)
                    put(QString(platform::ansiChar(static_cast<unsigned char>(byte))));
                groupStart = false;
                continue;
            }
            if (d == '*') {
                // An optional destination: skipped unless we know it, and we do not.
                stack.back().skip = true;
                i += 2;
                continue;
            }
            if (!isAsciiLetter(d)) {
                // A control symbol: escaped characters, non-breaking space and hyphen.
                i += 2;
                groupStart = false;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                // A backslash before a line end is a paragraph mark. With CR LF only the CR is
                // taken here; the LF is dropped later as a bare line end, so one mark comes out.
                // Symbols not listed give nothing.
                if (d == '\\' || d == '{' || d == '}')
                    put(QString(d));
                else if (d == '~')
                    put(QStringLiteral(" "));
                else if (d == '_')
                    put(QStringLiteral("-"));
                else if (d == '\n' || d == '\r')
                    put(QStringLiteral("\r\n"));
                continue;
            }
            int j = i + 1;
            while (j < n && isAsciiLetter(rtf[j]))
                ++j;
            const QString word = rtf.mid(i + 1, j - i - 1);
            int k = j;
            if (k < n && (rtf[k] == '-' || isAsciiDigit(rtf[k]))) {
                ++k;
                while (k < n && isAsciiDigit(rtf[k]))
                    ++k;
            }
            const bool hasParam = k > j;
            const int param = hasParam ? rtf.mid(j, k - j).toInt() : 0;
            // One space after a control word is its delimiter and no text; a second space would be
            // kept.
            if (k < n && rtf[k] == ' ')
                ++k;
            i = k;

            const bool wasGroupStart = groupStart;
            groupStart = false;
            // The name counts only directly after "{"; the same word elsewhere in a group does not
            // hide the text that follows.
            if (wasGroupStart && SkippedDestinations().contains(word)) {
                stack.back().skip = true;
                continue;
            }
            if (word == QLatin1String("par") || word == QLatin1String("line"))
                put(QStringLiteral("\r\n"));
            else if (word == QLatin1String("tab"))
                put(QStringLiteral("\t"));
            else if (word == QLatin1String("uc"))
                stack.back().unicodeSkip = param;
            else if (word == QLatin1String("u") && hasParam) {
                put(QString(QChar(ushort(param < 0 ? param + 65536 : param))));
                pendingSkip = stack.back().unicodeSkip;
            } else if (const auto symbol = SymbolWords().constFind(word); symbol != SymbolWords().cend())
                put(QString(*symbol));
            continue;
        }
        // Bare line ends only lay out the RTF source. They neither count as fallback characters
        // nor end the group start.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        groupStart = false;
        if (pendingSkip > 0) {
            --pendingSkip;
            ++i;
            continue;
        }
        put(QString(c));
        ++i;
    }
    // A document ends with a paragraph mark that is no content of its own.
    while (out.endsWith(QLatin1String("\r\n")))
        out.chop(2);
    return out;
}

} // namespace vx::client
