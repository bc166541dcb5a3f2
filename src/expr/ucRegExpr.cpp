/*
 * Runs the rule language's regular expressions on QRegularExpression. The RegZiv_ methods pass a
 * pattern to Compile, which rewrites it with Translate and caches the compiled result; matchAt and
 * nthMatch then step through the text and Substitute fills in replacements. Ignoring case is done
 * by rewriting literal letters, "a" to "[aA]", so a class such as [A-Z] keeps its case. Translate
 * must therefore tell literals from syntax, and its helpers copy classes, escapes and group heads
 * while advancing a shared index. A reference from Compile must not be kept across another
 * Compile, which may clear the cache.
 */
#include "expr/ucRegExpr.h"

#include "platform/vxError.h"

#include <vector>

namespace vx {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Copies pattern[i..] through the closing character (included); i ends after it.
void copyThrough(const QString &p, qsizetype &i, QChar close, QString &out)
{
    // Without a closing character the rest of the pattern is copied and i stops at its end;
    // judging such a pattern is left to QRegularExpression.
    while (i < p.size()) {
        const QChar c = p[i++];
        out += c;
        if (c == close)
            return;
    }
}

// A literal character, folded to a two-letter class when it has another case.
void appendLiteral(QChar c, QString &out, bool escapeIt, bool fold)
{
    // Letters above 0x20AB and letters without another case are written as they are. "a" becomes
    // "[aA]", "A" becomes "[Aa]".
    if (fold && c.unicode() <= 0x20AB && c.isLetter()) {
        const QChar other = c.isUpper() ? c.toLower() : c.toUpper();
        if (other != c) {
            out += u'[';
            out += c;
            out += other;
            out += u']';
            return;
        }
    }
    // Letters and digits must stay without a backslash, because "\d" would mean a digit instead of
    // the letter d.
    if (escapeIt && !c.isLetterOrNumber())
        out += u'\\';
    out += c;
}

// A character class from its "[" on, copied unchanged.
void copyClass(const QString &p, qsizetype &i, QString &out)
{
    out += p[i++];  // "["
    if (i < p.size() && p[i] == u'^')
        out += p[i++];
    if (i < p.size() && p[i] == u']')
        out += p[i++];  // a leading "]" is a member
    while (i < p.size()) {
        const QChar c = p[i];
        // The pair is copied together, so that "\]" does not end the class.
        if (c == u'\\' && i + 1 < p.size()) {
            out += c;
            out += p[i + 1];
            i += 2;
        } else if (c == u'[' && i + 1 < p.size() && p[i + 1] == u':') {
            // A named set is copied whole, or its "]" would end the class early: in "[[:alpha:]x]"
            // the x would then be folded as a literal outside the class.
            const qsizetype end = p.indexOf(QLatin1String(":]"), i + 2);
            // Without a later ":]" the "[" is an ordinary member, and the scan goes on behind it.
            if (end < 0) {
                out += p[i++];
                continue;
            }
            out += p.mid(i, end + 2 - i);
            i = end + 2;
        } else {
            out += c;
            ++i;
            if (c == u']')
                return;
        }
    }
}

// An escape from its backslash on: its arguments (hex digits, property names, group names) are
// not literals.
void copyEscape(const QString &p, qsizetype &i, QString &out)
{
    out += p[i++];  // "\"
    if (i >= p.size())
        return;
    // Copying the letter here keeps it from being folded, since "\d" and "\D" have opposite
    // meanings.
    const QChar c = p[i++];
    out += c;
    // Copies a bracketed argument and tells whether there was one, so the cases below can fall
    // back to the short form.
    auto bracketed = [&](QChar open, QChar close) {
        if (i < p.size() && p[i] == open) {
            copyThrough(p, i, close, out);
            return true;
        }
        return false;
    };
    switch (c.unicode()) {
    case u'x':
        // The short form takes at most two hex digits: in "\x4AB" the escape is "\x4A", and B is a
        // literal that may be folded. Folding the A would change the character meant.
        if (!bracketed(u'{', u'}'))
            for (int n = 0; n < 2 && i < p.size() && isHexDigit(p[i]); ++n)
                out += p[i++];
        break;
    case u'c':
        if (i < p.size())
            out += p[i++];
        break;
    case u'p':
    case u'P':
        if (!bracketed(u'{', u'}') && i < p.size())
            out += p[i++];
        break;
    case u'o':
    case u'N':
        bracketed(u'{', u'}');
        break;
    case u'k':
    case u'g':
        // Names may stand in braces, angle brackets or quotes; otherwise a number with an optional
        // sign follows, as in "\g-1".
        if (!bracketed(u'{', u'}') && !bracketed(u'<', u'>') && !bracketed(u'\'', u'\''))
            while (i < p.size() && (p[i].isDigit() || p[i] == u'-' || p[i] == u'+'))
                out += p[i++];
        break;
    default:
        break;
    }
}

// An option setting "(?on-off)" or "(?on-off:" in the rules' modifier letters: g (greedy) is
// PCRE2's U inverted, r (Russian ranges) has no counterpart and is dropped. While literals are
// folded by hand, i and -i switch that folding (fold) instead of PCRE2's caseless option, which
// would fold classes too. i ends after the setting; false when the text there is none.
bool translateOptions(const QString &p, qsizetype &i, QString &out, bool folding, bool &fold, bool &multiline,
                      bool &opensGroup)
{
    // The scan runs on its own index and writes nothing until the setting is known to be complete,
    // so after false the caller can treat the same "(" as another kind of group.
    qsizetype j = i;
    QString on, off;
    bool negative = false;
    int foldSwitch = -1, multilineSwitch = -1;
    while (j < p.size() && (p[j] == u'-' || QStringLiteral("imsxgrU").contains(p[j]))) {
        const QChar c = p[j++];
        // Recorded besides being passed on to PCRE2 below, because Translate needs the mode to
        // decide what "$" becomes.
        if (c == u'm')
            multilineSwitch = negative ? 0 : 1;
        // The inversion of g swaps the two lists: "(?g)" becomes "(?-U)" and "(?-g)" becomes
        // "(?U)". Without folding, i falls through to the last branch and reaches PCRE2 as its own
        // option.
        if (c == u'-')
            negative = true;
        else if (c == u'g')
            (negative ? on : off) += u'U';
        else if (c == u'i' && folding)
            foldSwitch = negative ? 0 : 1;
        else if (c != u'r')
            (negative ? off : on) += c;
    }
    if (j >= p.size() || (p[j] != u')' && p[j] != u':'))
        return false;
    opensGroup = p[j] == u':';
    if (foldSwitch >= 0)
        fold = foldSwitch == 1;
    if (multilineSwitch >= 0)
        multiline = multilineSwitch == 1;
    // Nothing may be left for PCRE2 once i or r has been taken out: "(?i)" then vanishes, while
    // "(?i:" must still open a group to match its ")".
    if (on.isEmpty() && off.isEmpty())
        out += opensGroup ? QStringLiteral("(?:") : QString();
    else
        out += QStringLiteral("(?") + on + (off.isEmpty() ? QString() : u'-' + off) + p[j];
    i = j + 1;
    return true;
}

// The head of a group from "(?" on: names, flags and conditions are not literals.
void copyGroupHead(const QString &p, qsizetype &i, QString &out)
{
    out += p[i++];  // "("
    out += p[i++];  // "?"
    if (i >= p.size())
        return;
    const QChar c = p[i];
    if (c == u'#') {
        // A comment is copied up to its ")", so its words are not folded.
        copyThrough(p, i, u')', out);
    } else if (c == u'<' && i + 1 < p.size() && (p[i + 1] == u'=' || p[i + 1] == u'!')) {
        // Only the mark of a lookbehind is copied; its content is ordinary pattern text and is
        // folded by the main loop. This test has to precede the one for a named group, which also
        // starts with "<".
        out += p[i++];
        out += p[i++];
    } else if (c == u'<') {
        copyThrough(p, i, u'>', out);
    } else if (c == u'\'') {
        out += p[i++];
        copyThrough(p, i, u'\'', out);
    } else if (c == u'P' && i + 1 < p.size() && p[i + 1] == u'<') {
        copyThrough(p, i, u'>', out);
    } else if ((c == u'P' && i + 1 < p.size()) || c == u'&') {
        // Covers forms such as "(?P=name)" and "(?&name)", which hold nothing but a name up to
        // their ")".
        copyThrough(p, i, u')', out);
    } else if (c == u'(') {
        copyThrough(p, i, u')', out);
    } else {
        // Takes flags and group numbers, as in "(?R" or "(?-1". For "(?=" it copies nothing, and
        // the "=" passes through the main loop unchanged.
        while (i < p.size() && (p[i].isLetterOrNumber() || p[i] == u'-' || p[i] == u'^' || p[i] == u'+'))
            out += p[i++];
    }
}

} // namespace

QString TRegExpr::FoldLiterals(const QString &p) { return Translate(p, true); }

QString TRegExpr::Translate(const QString &p, bool fold)
{
    QString out;
    out.reserve(p.size() * 2);
    // Folding and the multi-line mode are switched per group: "(?-i)" holds to the end of its
    // group, "(?-i:" for its own.
    struct Modes {
        bool folding, multiline;
    };
    // Holds the modes in force outside each open group, to be restored at its ")".
    std::vector<Modes> groups;
    Modes modes{fold, false};
    qsizetype i = 0;
    while (i < p.size()) {
        const QChar c = p[i];
        if (c == u'(' && i + 1 < p.size() && p[i + 1] == u'?') {
            qsizetype k = i + 2;
            Modes inner = modes;
            bool opens = false;
            // fold is the setting of the whole call, not the current mode, so folding can be
            // switched back on: with fold true, "(?-i)a(?i)b" becomes "a[bB]".
            if (translateOptions(p, k, out, fold, inner.folding, inner.multiline, opens)) {
                // "(?i:" saves the outer modes for its ")", while "(?i)" opens nothing and changes
                // the modes until the enclosing group ends.
                if (opens)
                    groups.push_back(modes);
                modes = inner;
                i = k;
                continue;
            }
        }
        if (c == u'(') {
            groups.push_back(modes);
        } else if (c == u')' && !groups.empty()) {
            // An unmatched ")" finds the stack empty and is merely copied, leaving the error to
            // the compile step.
            modes = groups.back();
            groups.pop_back();
        }
        const bool folding = modes.folding;
        if (c == u'\\' && i + 1 < p.size() && p[i + 1] == u'Q') {
            // \Q...\E: every character literal, written out escaped.
            i += 2;
            // Without "\E" the literal text runs to the end of the pattern. While folding,
            // "\Qa.b\E" becomes "[aA]\.[bB]".
            while (i < p.size() && !(p[i] == u'\\' && i + 1 < p.size() && p[i + 1] == u'E'))
                appendLiteral(p[i++], out, true, folding);
            i += 2;
        } else if (c == u'\\') {
            copyEscape(p, i, out);
        } else if (c == u'[') {
            copyClass(p, i, out);
        } else if (c == u'(' && i + 1 < p.size() && p[i + 1] == u'?') {
            // Reached when translateOptions has refused the text; the modes were pushed above, as
            // for a plain "(".
            copyGroupHead(p, i, out);
        } else if (c == u'$' && !modes.multiline) {
            // "$" is the end of the text only (PCRE2's dollar-end-only, which QRegularExpression
            // does not offer): PCRE2's own "$" would also match before a final line feed.
            out += QStringLiteral("\\z");
            ++i;
        } else {
            // Metacharacters such as "." and "*" come through here too and stay unescaped; in
            // multi-line mode so does "$".
            appendLiteral(c, out, false, folding);
            ++i;
        }
    }
    return out;
}

const QRegularExpression &TRegExpr::Compile(const QString &pattern, int32_t caseMode)
{
    const bool sensitive = caseMode == 1;
    // The prefix keeps the two translations of one pattern apart in the cache.
    const QString key = (sensitive ? QStringLiteral("1:") : QStringLiteral("0:")) + pattern;
    auto it = cache_.constFind(key);
    if (it != cache_.constEnd())
        return *it;
    // Rules use a handful of patterns; a rule that builds patterns from data must not grow
    // the cache without end.
    if (cache_.size() >= 512)
        cache_.clear();
    QRegularExpression re(Translate(pattern, !sensitive),
                          QRegularExpression::DotMatchesEverythingOption);
    // An invalid pattern throws before it is cached. The offset counts in the translated text: in
    // "ab(" the bracket stands at 8 instead of 2 once the letters are folded.
    if (!re.isValid())
        throw EVxError(QStringLiteral("TRegExpr compile: ") + re.errorString() + QStringLiteral(" at offset ") +
                       QString::number(re.patternErrorOffset()));
    re.optimize();
    return *cache_.insert(key, re);
}

QRegularExpressionMatch TRegExpr::matchAt(const QRegularExpression &re, const QString &text, qsizetype offset)
{
    // An offset equal to the length is still tried, since an empty match can stand at the end of
    // the text.
    if (offset > text.size())
        return {};
    // The whole text is passed with an offset, not a cut-off piece, so "^" and lookbehinds still
    // see what comes before.
    QRegularExpressionMatch m = re.match(text, offset);
    return m.hasMatch() ? m : QRegularExpressionMatch();
}

QRegularExpressionMatch TRegExpr::nthMatch(const QRegularExpression &re, const QString &text, int32_t occurrence)
{
    QRegularExpressionMatch m = matchAt(re, text, 0);
    // An occurrence below 1 would give the first match here, so the callers rule it out
    // themselves.
    for (int32_t k = 1; k < occurrence && m.hasMatch(); ++k)
        m = matchAt(re, text, nextOffset(m));
    return m;
}

QString TRegExpr::Substitute(const QString &r, const QRegularExpressionMatch &m)
{
    QString out;
    const qsizetype n = r.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = r[i];
        // A backslash makes the next character literal, so "\$1" gives "$1"; a single one at the
        // end is kept as text.
        if (c == u'\\' && i + 1 < n) {
            out += r[++i];
        } else if (c == u'$' && i + 1 < n && r[i + 1] == u'&') {
            out += m.captured(0);
            ++i;
        } else if (c == u'$' && i + 1 < n && r[i + 1].isDigit() && r[i + 1].unicode() < 128) {
            qsizetype j = i + 1;
            // Every digit that follows belongs to the number: "$12" is group 12, and group 1
            // followed by a 2 has to be written "${1}2". A group that does not exist adds nothing.
            while (j < n && r[j].isDigit() && r[j].unicode() < 128)
                ++j;
            out += m.captured(r.mid(i + 1, j - i - 1).toInt());
            i = j - 1;
        } else if (c == u'$' && i + 2 < n && r[i + 1] == u'{') {
            qsizetype j = i + 2;
            while (j < n && r[j].isDigit() && r[j].unicode() < 128)
                ++j;
            if (j > i + 2 && j < n && r[j] == u'}') {
                out += m.captured(r.mid(i + 2, j - i - 2).toInt());
                i = j;
            } else {
                // An incomplete "${" is ordinary text: the "$" is written here and the rest by the
                // following rounds.
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

QString TRegExpr::RegZiv_like(const QString &text, const QString &expr, int32_t occurrence, int32_t caseMode)
{
    // Returns before the pattern is compiled, so an invalid pattern raises no error in this case.
    if (occurrence < 1)
        return QStringLiteral("0");
    const QRegularExpression &re = Compile(expr, caseMode);
    const QRegularExpressionMatch m = nthMatch(re, text, occurrence);
    return m.hasMatch() ? QStringLiteral("1") : QStringLiteral("0");
}

QString TRegExpr::RegZiv_Count(const QString &text, const QString &expr, int32_t caseMode)
{
    const QRegularExpression &re = Compile(expr, caseMode);
    int64_t count = 0;
    for (QRegularExpressionMatch m = matchAt(re, text, 0); m.hasMatch(); m = matchAt(re, text, nextOffset(m)))
        ++count;
    return QString::number(count);
}

QString TRegExpr::RegZiv_InStr(const QString &text, const QString &expr, int32_t occurrence, int32_t caseMode)
{
    if (occurrence < 1)
        return QStringLiteral("-1");
    const QRegularExpression &re = Compile(expr, caseMode);
    const QRegularExpressionMatch m = nthMatch(re, text, occurrence);
    // capturedStart counts from 0 and the rule language from 1, so a match at the start of the
    // text gives "1".
    return m.hasMatch() ? QString::number(m.capturedStart() + 1) : QStringLiteral("-1");
}

QString TRegExpr::RegZiv_SubStr(const QString &text, const QString &expr, int32_t occurrence, int32_t caseMode)
{
    if (occurrence < 1)
        return {};
    const QRegularExpression &re = Compile(expr, caseMode);
    const QRegularExpressionMatch m = nthMatch(re, text, occurrence);
    return m.hasMatch() ? m.captured(0) : QString();
}

QString TRegExpr::RegZiv_ReplaceAll(const QString &text, const QString &replacement, const QString &expr,
                                    int32_t caseMode)
{
    const QRegularExpression &re = Compile(expr, caseMode);
    QString out;
    // End of the part of text already carried over. Matching runs on the original text, so
    // replacements are not searched again: "a1b2" with "\d" and "[$&]" gives "a[1]b[2]".
    qsizetype copied = 0;
    for (QRegularExpressionMatch m = matchAt(re, text, 0); m.hasMatch(); m = matchAt(re, text, nextOffset(m))) {
        out += QStringView(text).mid(copied, m.capturedStart() - copied);
        out += Substitute(replacement, m);
        copied = m.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString TRegExpr::RegZiv_Replace(const QString &text, const QString &replacement, const QString &expr,
                                 int32_t occurrence, int32_t caseMode)
{
    // Compiled before the occurrence is tested, so an invalid pattern raises its error even for
    // occurrence 0, which otherwise returns the text unchanged.
    const QRegularExpression &re = Compile(expr, caseMode);
    if (occurrence < 1)
        return text;
    const QRegularExpressionMatch m = nthMatch(re, text, occurrence);
    if (!m.hasMatch())
        return text;
    return text.left(m.capturedStart()) + Substitute(replacement, m) + text.mid(m.capturedEnd());
}

} // namespace vx
