#pragma once
// The rule language's regular expressions: PCRE2 (QRegularExpression) driven so that rules keep
// the semantics they were written for:
// - default modifiers: "." matches line breaks, "^" and "$" only at the ends of the text,
//   greedy quantifiers; a pattern may switch them itself ((?i), (?m), (?s), (?x), (?g) for
//   greedy, (?r) accepted and ignored);
// - case mode 1 matches case-sensitively; any other mode lets only the pattern's literal
//   characters (up to U+20AB) match their other case as well; character classes and escapes
//   keep their case (PCRE2's own caseless option would fold the classes too);
// - positions are 1-based; after an empty match the search goes on one character further;
// - in a replacement "$&" and "$0" stand for the whole match, "$n" and "${n}" for group n (any
//   number of digits), and a backslash takes the next character literally.
// Compiled patterns are kept per object, by pattern and case mode, so a rule that runs for every
// record compiles its pattern once. An invalid pattern raises EVxError with PCRE2's message.
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <cstdint>

namespace vx {

class TRegExpr {
public:
    // "1" when the occurrence-th match exists; "0" for an occurrence below 1 or too few matches.
    QString RegZiv_like(const QString &pi_sInputString, const QString &pi_sExpression, int32_t pi_MatchOccurrence,
                        int32_t pi_iCaseSensitive);
    QString RegZiv_Count(const QString &pi_sInputString, const QString &pi_sExpression, int32_t pi_iCaseSensitive);
    // 1-based position of the occurrence-th match, "-1" when it does not exist.
    QString RegZiv_InStr(const QString &pi_sInputString, const QString &pi_sExpression, int32_t pi_MatchOccurrence,
                         int32_t pi_iCaseSensitive);
    QString RegZiv_SubStr(const QString &pi_sInputString, const QString &pi_sExpression, int32_t pi_MatchOccurrence,
                          int32_t pi_iCaseSensitive);
    QString RegZiv_ReplaceAll(const QString &pi_sInputString, const QString &pi_sReplaceString,
                              const QString &pi_sExpression, int32_t pi_iCaseSensitive);
    QString RegZiv_Replace(const QString &pi_sInputString, const QString &pi_sReplaceString,
                           const QString &pi_sExpression, int32_t pi_MatchOccurrence, int32_t pi_iCaseSensitive);

    // The compiled form of a pattern in a case mode (cached); raises on an invalid pattern.
    const QRegularExpression &Compile(const QString &pattern, int32_t caseMode);
    // The pattern with its literal letters folded ("a" -> "[aA]"), classes and escapes kept.
    static QString FoldLiterals(const QString &pattern);
    // The pattern in PCRE2's terms (modifier letters g and r translated), folded when asked.
    static QString Translate(const QString &pattern, bool fold);
    // The replacement text for one match.
    static QString Substitute(const QString &replacement, const QRegularExpressionMatch &match);

private:
    // The match at or after offset, or an invalid match.
    static QRegularExpressionMatch matchAt(const QRegularExpression &re, const QString &text, qsizetype offset);
    // The occurrence-th match (from 1), or an invalid match.
    static QRegularExpressionMatch nthMatch(const QRegularExpression &re, const QString &text, int32_t occurrence);
    // Where the search for the next match starts after m.
    static qsizetype nextOffset(const QRegularExpressionMatch &m)
    {
        return m.capturedLength() == 0 ? m.capturedEnd() + 1 : m.capturedEnd();
    }
    QHash<QString, QRegularExpression> cache_;
};

} // namespace vx
