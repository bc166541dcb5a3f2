/*
 * Turns a value into a regular expression of its shape and splits it into words on the way.
 * DiscoverPattern swaps the key words of the business group for placeholders, walks the
 * blank-separated tokens while writing pattern and word list together, stores the counts in engine
 * variables and then puts the key words back. The word list lives in the engine tables, where
 * GetWordAtPosition reads it later, so getwordatposition( depends on the latest getpattern( call.
 */
#include "expr/ucPatternDiscovery.h"

#include "common/ucFieldTypes.h"
#include "expr/ucEngineTables.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprFunctions.h"
#include "expr/ucExprRun.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"

namespace vx {

namespace {

// A key word as literal text inside a search expression (its own "." or "(" must not act).
QString escapeLiteral(const QString &text)
{
    // The backslash also steers TRegExpr::Translate: an escaped "$" is copied as an escape instead
    // of becoming the end of the text. "ST. 5" becomes "ST\. 5".
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}/-#&~");
    QString out;
    for (QChar c : text) {
        if (special.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

// Contains no blank, so a key phrase of several words becomes one token in the split. It starts
// with "^", which ends the group number when it follows "$1" in a replacement.
QString placeholder(qsizetype i) { return QStringLiteral("^%~") + QString::number(i) + QStringLiteral("~%^"); }

QString fnGetPattern(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    const int32_t noCounts = run.StrToInteger(a.at(2));
    return DiscoverPattern(run, a.at(0), a.at(1), run.Engine().iSearchWordCount, noCounts);
}

QString fnWordAt(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const QString text = run.EvalArgument(node).trimmed();
    bool ok = false;
    const int32_t n = text.toInt(&ok);
    // Text that is no integer, empty text included, raises an error, while an integer outside the
    // word list gives "".
    if (!ok)
        throw EConvertError(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    return GetWordAtPosition(run, n);
}

} // namespace

QString DiscoverPattern(TExprRun &run, const QString &value, const QString &group, int32_t maxWords,
                        int32_t noCounts)
{
    TExpression &engine = run.Engine();
    TEngineTables &t = engine.Tables();
    QStringList &words = t.fPatternWodrds;
    words.clear();
    // The word list is already cleared here, but an empty value returns before the QV_Pattern
    // variables are set.
    if (value.isEmpty())
        return {};

    QString v = value;
    QStringList keyWords;
    t.fExcludeWords.clear();
    if (!group.trimmed().isEmpty()) {
        QString copy = value;
        // A marker that no phrase can span keeps words either side of a double space apart.
        copy.replace(QLatin1String("  "), QLatin1String(" ^%~37386465890V@%^ "));
        TAddressParsing &parser = t.AddressParsing();
        parser.BuildKeyWords(copy, group, maxWords);
        keyWords = parser.lstKeyWords;
        for (qsizetype i = 0; i < keyWords.size(); ++i) {
            // Groups 1 and 3 take the white space or text end around the key word and are written
            // back, so a key word inside a longer word is not swapped. With the value "12 MAIN ST"
            // and "MAIN" as key word 0, group 1 is "2 ", group 3 is " S", and v becomes "12
            // ^%~0~%^ ST".
            const QString expr = QStringLiteral("(^|.?\\s)(") + escapeLiteral(keyWords[i]) + QStringLiteral(")(\\s.?|$)");
            v = t.RegExpr().RegZiv_Replace(v, QStringLiteral("$1") + placeholder(i) + QStringLiteral("$3"), expr, 1, 0);
            t.fExcludeWords.append(placeholder(i));
        }
    }

    // The split keeps empty tokens: "A  B" gives "A", "" and "B", and the loop writes one "\s" for
    // the empty token and one before "B", so both blanks are kept.
    const QStringList tokens = v.split(u' ');
    t.fDiscoverPatterns = tokens;
    const bool counts = noCounts == 0;
    QString r;
    int32_t wordCount = 0, otherCount = 0, qualifierCount = 0;
    bool seenWord = false;
    for (const QString &token : tokens) {
        if (token.isEmpty()) {
            r += QLatin1String("\\s");
            continue;
        }
        if (seenWord)
            r += QLatin1String("\\s");
        seenWord = true;
        // A placeholder goes into the pattern whole; its own punctuation must not reach otherCount
        // or be escaped, or the final replacement would not find it.
        if (t.fExcludeWords.contains(token)) {
            r += token;
            words.append(token);
            ++wordCount;
            ++qualifierCount;
            continue;
        }
        // Lengths of the open run, of which at most one is above 0, because a change of kind
        // closes the run first. since collects the current word and can span several runs.
        int letters = 0, digits = 0;
        QString since;
        auto close = [&] {
            if (letters > 0) {
                r += QLatin1String("[A-Z]");
                if (counts)
                    r += u'{' + QString::number(letters) + u'}';
            } else if (digits > 0) {
                r += QLatin1String("\\d");
                if (counts)
                    r += u'{' + QString::number(digits) + u'}';
            }
            const bool wasOpen = letters > 0 || digits > 0;
            letters = digits = 0;
            return wasOpen;
        };
        for (qsizetype i = 0; i < token.size(); ++i) {
            const QChar c = token[i];
            since += c;
            if (c.isLetter()) {
                if (digits > 0)
                    close();
                ++letters;
            } else if (c.isDigit()) {
                if (letters > 0)
                    close();
                ++digits;
            } else {
                // An other character right after a run ends the word and belongs to it. "AB12-C"
                // gives the pattern "[A-Z]{2}\d{2}\-[A-Z]{1}" and the words "AB12-" and "C"; the
                // change from B to 1 closes a run but not the word.
                const bool wasOpen = close();
                if (wasOpen) {
                    words.append(since);
                    ++wordCount;
                    since.clear();
                }
                r += u'\\';
                r += c;
                ++otherCount;
                // Further other characters wait in since for a letter or digit to join them, or
                // for the end of the token: "A--B" gives "A-" and "-B", "A--" gives "A-" and "-".
                if (!wasOpen && i == token.size() - 1) {
                    words.append(since);
                    ++wordCount;
                    since.clear();
                }
            }
        }
        close();
        if (!since.isEmpty()) {
            words.append(since);
            ++wordCount;
        }
    }

    engine.SetVariable(QStringLiteral("QV_Pattern.WordCount"), QString::number(wordCount), ftInteger, false);
    engine.SetVariable(QStringLiteral("QV_Pattern.NoneAlphaNumericCount"), QString::number(otherCount), ftInteger,
                       false);
    engine.SetVariable(QStringLiteral("QV_Pattern.QualifierCount"), QString::number(qualifierCount), ftInteger,
                       false);

    // The key words stand literally in the words and in the pattern.
    for (qsizetype i = 0; i < keyWords.size(); ++i) {
        const QString ph = placeholder(i);
        // A key word that was not swapped in as a token of its own has no entry in words and
        // raises this error, after the three variables have been set.
        const qsizetype at = words.indexOf(ph);
        if (at < 0)
            throw EExprRuntimeFault(QStringLiteral("List index out of bounds (-1)"));
        words[at] = keyWords[i];
        r.replace(ph, keyWords[i], Qt::CaseInsensitive);
    }
    return r;
}

QString GetWordAtPosition(TExprRun &run, int32_t n)
{
    const QStringList &words = run.Engine().Tables().fPatternWodrds;
    // Positions count from 1: with three words, 3 reads words[2], while 0 and 4 give "".
    return n >= 1 && n <= words.size() ? words[n - 1] : QString();
}

void RegisterPatternDiscoveryFunctions(TFunctionTable &t)
{
    t.Register({QStringLiteral("getpattern("), 226, TArgMode::Stack, 4, true, 0, &fnGetPattern});
    t.Register({QStringLiteral("getwordatposition("), 95, TArgMode::Direct, 1, true, 0, &fnWordAt});
}

} // namespace vx
