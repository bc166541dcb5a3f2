/*
 * Cuts the text of a rule into tokens, which a caller pulls one by one with Next.
 * NormaliseExpression is meant to run first: it removes blanks between a name and a following "("
 * or ":=", because the name reader sees a function or an assignment only when these touch the
 * name. Next then moves a single read position forward, picks a reader by the first character that
 * is not blank, and leaves the result in public fields that the following call overwrites. An
 * assignment comes out as one token with its body as unread text. Malformed input ends in an
 * EExprError thrown by raise.
 */
#include "expr/ucExprTokenizer.h"

#include "expr/ucCryptoUtils.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprFunctions.h"

namespace vx {

namespace {

// The read that returns End counts too, so a text may hold at most 99 tokens before it.
constexpr int kMaxTokenReads = 100;
// A name may also be written between two of these, to hold characters a bare name cannot.
constexpr char16_t kNameDelimiter = 0x00FF;

// Covers tab, line feed and carriage return as well as the space, whereas NormaliseExpression
// removes nothing but spaces.
inline bool isBlank(QChar c) { return c.unicode() <= 13 || c.unicode() == u' '; }
inline bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
inline bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
// Digits and "." can continue a name but not start one: Next enters readName on a letter or "_",
// and a leading digit goes to readNumber.
inline bool isNameChar(QChar c) { return isAsciiLetter(c) || isDigit(c) || c == u'_' || c == u'.'; }

struct Keyword {
    const char *word;
    int code;
};
// The words must be in lower case, since both lookups lower the name before comparing.
constexpr Keyword kKeywords[] = {
    {"and", tok::And}, {"div", tok::IntDiv},  {"in", tok::In},   {"ingroup", tok::InGroup},
    {"like", tok::Like}, {"lf", tok::RParen}, {"mod", tok::Mod}, {"or", tok::Or},
    {"wildcard", tok::Wildcard},
};

} // namespace

bool IsRuleKeyword(const QString &name)
{
    const QString lower = name.toLower();
    for (const Keyword &k : kKeywords)
        if (lower == QLatin1String(k.word))
            return true;
    return false;
}

QString NormaliseExpression(const QString &text, QChar quote)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u';'))
        --end;
    QString out;
    out.reserve(end);
    bool inLiteral = false;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text[i];
        // A doubled quote inside a literal flips the flag twice, so the scan is still inside the
        // literal after it.
        if (c == quote)
            inLiteral = !inLiteral;
        if (!inLiteral) {
            if (c == u':' && i + 1 < end && text[i + 1] == u'=') {
                // Every blank before ":=" goes; they were copied just before.
                while (out.endsWith(u' '))
                    out.chop(1);
            } else if (c == u'(') {
                // Two passes of replacing " (" by "(" remove at most two blanks.
                for (int k = 0; k < 2 && out.endsWith(u' '); ++k)
                    out.chop(1);
            }
        }
        out += c;
    }
    return out;
}

// The text and the function table are held by reference, so both must outlive the tokenizer.
TExprTokenizer::TExprTokenizer(const QString &text, QChar quote, const TFunctionTable &functions)
    : text_(text), quote_(quote), functions_(functions)
{
}

void TExprTokenizer::raise(int errCode, const char *message, const QString &item) const
{
    // Parse errors quote the text: pass phrases never reach the error.
    throw EExprError(errCode, FormatExprErrorText(errCode, QString::fromLatin1(message) + MaskPassPhrases(item)));
}

void TExprTokenizer::Next()
{
    if (++iCallCnt > kMaxTokenReads)
        raise(1012, exprmsg::InvalidSyntax, text_);
    text.clear();
    assignBody.clear();
    assignment = false;
    function = nullptr;
    const qsizetype n = text_.size();
    while (pos_ < n && isBlank(text_[pos_]))
        ++pos_;
    int newCode = tok::End;
    if (pos_ < n) {
        const QChar c = text_[pos_];
        if (c == quote_) {
            ++pos_;
            for (;;) {
                if (pos_ >= n)
                    raise(1013, exprmsg::StringTermination, text_);
                if (text_[pos_] == quote_) {
                    // The doubled quote has to be tested before the closing one. With ' as the
                    // quote, 'it''s' gives the text it's; an empty literal gives an empty text and
                    // is told apart by its code.
                    if (pos_ + 1 < n && text_[pos_ + 1] == quote_) {
                        text += quote_;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                text += text_[pos_++];
            }
            newCode = tok::Text;
        } else if (isDigit(c)) {
            readNumber(pos_);
            newCode = tok::Number;
        } else if (isAsciiLetter(c) || c == u'_') {
            readName();
            newCode = code;
        } else if (c.unicode() == kNameDelimiter) {
            readDelimitedName();
            newCode = code;
        } else {
            ++pos_;
            switch (c.unicode()) {
            case u'(': newCode = tok::LParen; break;
            case u')': newCode = tok::RParen; break;
            case u'*': newCode = tok::Mul; break;
            case u'+': newCode = tok::Plus; break;
            case u',': newCode = tok::Comma; break;
            case u'/': newCode = tok::Div; break;
            case u';': newCode = tok::Semicolon; break;
            case u'=': newCode = tok::Eq; break;
            case u'^': newCode = tok::Power; break;
            case u'-':
                // A "-" at the start or right after "(" that a digit follows is a negative number.
                if (pos_ < n && isDigit(text_[pos_]) && (CurrOpId == tok::End || CurrOpId == tok::LParen)) {
                    readNumber(pos_ - 1);
                    newCode = tok::Number;
                } else {
                    newCode = tok::Minus;
                }
                break;
            case u'<':
                if (pos_ < n && text_[pos_] == u'=') {
                    ++pos_;
                    newCode = tok::Le;
                } else if (pos_ < n && text_[pos_] == u'>') {
                    ++pos_;
                    newCode = tok::Ne;
                } else {
                    newCode = tok::Lt;
                }
                break;
            case u'>':
                if (pos_ < n && text_[pos_] == u'=') {
                    ++pos_;
                    newCode = tok::Ge;
                } else {
                    newCode = tok::Gt;
                }
                break;
            case u'|':
                if (pos_ < n && text_[pos_] == u'|')
                    ++pos_;
                newCode = tok::Concat;
                break;
            case u'[': {
                // The bracket text ends at the first "] ", else the first "];", else a final "]".
                const qsizetype start = pos_ - 1;
                // A "]" followed by anything else stays part of the text: "[a]b] = 1" gives
                // "[a]b]", brackets included, and reading goes on at the blank.
                qsizetype close = text_.indexOf(QLatin1String("] "), start);
                if (close < 0)
                    close = text_.indexOf(QLatin1String("];"), start);
                if (close < 0 && text_.endsWith(u']'))
                    close = n - 1;
                if (close < 0)
                    raise(1014, exprmsg::InvalidBracketSet, text_);
                text = text_.mid(start, close - start + 1);
                pos_ = close + 1;
                newCode = tok::Operand;
                break;
            }
            default:
                // A character that starts no token ends the expression.
                newCode = tok::End;
                break;
            }
        }
    }
    code = newCode;
    // This shift must stay after the switch, as the test for a negative number needs the previous
    // token.
    PrevOpId = CurrOpId;
    CurrOpId = newCode;
}

// Checks the form and keeps the characters as written, sign included; nothing is converted here.
// "1.5e-3" is one token, "2." raises 1009, "2e" at the end of the text raises 1010 and "2e+"
// raises 1011.
void TExprTokenizer::readNumber(qsizetype start)
{
    const qsizetype n = text_.size();
    qsizetype i = start;
    if (text_[i] == u'-')
        ++i;
    while (i < n && isDigit(text_[i]))
        ++i;
    if (i < n && text_[i] == u'.') {
        ++i;
        if (i >= n || !isDigit(text_[i]))
            raise(1009, exprmsg::WrongNumber, text_);
        while (i < n && isDigit(text_[i]))
            ++i;
    }
    if (i < n && (text_[i] == u'e' || text_[i] == u'E')) {
        ++i;
        if (i >= n)
            raise(1010, exprmsg::WrongNumber, text_);
        if (text_[i] == u'+' || text_[i] == u'-')
            ++i;
        if (i >= n || !isDigit(text_[i]))
            raise(1011, exprmsg::WrongNumber, text_);
        while (i < n && isDigit(text_[i]))
            ++i;
    }
    text = text_.mid(start, i - start);
    pos_ = i;
}

void TExprTokenizer::readName()
{
    const qsizetype n = text_.size();
    const qsizetype start = pos_;
    while (pos_ < n && isNameChar(text_[pos_]))
        ++pos_;
    text = text_.mid(start, pos_ - start);
    code = tok::Operand;
    if (pos_ < n && text_[pos_] == u'(') {
        // The added "(" marks the name as a function for lookupKeyword. As the real one is read
        // next, a "-" after it still counts as following "(".
        text += u'(';  // the "(" itself stays unread and is the next token
    } else if (readAssignmentBody()) {
        return;
    }
    // No keyword has fewer than two letters, while a function with a one-letter name still passes
    // because its "(" is counted.
    if (text.size() >= 2)
        lookupKeyword();
}

void TExprTokenizer::readDelimitedName()
{
    // A name between two U+00FF characters may hold any other character; it is always a
    // variable (or an assignment), never a keyword or a function.
    const qsizetype n = text_.size();
    // Steps over the opening delimiter. There is no escape for the delimiter, so the next one
    // closes the name.
    const qsizetype start = ++pos_;
    while (pos_ < n && text_[pos_].unicode() != kNameDelimiter)
        ++pos_;
    if (pos_ >= n)
        raise(1015, exprmsg::InvalidVariableName, text_.mid(start));
    text = text_.mid(start, pos_ - start);
    ++pos_;
    code = tok::Operand;
    readAssignmentBody();
}

// Expects the read position right after the name and moves nothing when ":=" is not there. For
// "x:=1+2;y" it sets the body to "1+2" and the text to "@@x", and leaves ";" as the next token.
// The whole body costs a single read of the token limit.
bool TExprTokenizer::readAssignmentBody()
{
    // "name :=": the body runs to the next ";" outside text literals, or to the end.
    const qsizetype n = text_.size();
    if (!(pos_ + 1 < n && text_[pos_] == u':' && text_[pos_ + 1] == u'='))
        return false;
    qsizetype i = pos_ + 2;
    bool inLiteral = false;
    while (i < n && (inLiteral || text_[i] != u';')) {
        if (text_[i] == quote_)
            inLiteral = !inLiteral;
        ++i;
    }
    assignBody = text_.mid(pos_ + 2, i - pos_ - 2);
    assignment = true;
    text = QStringLiteral("@@") + text;
    pos_ = i;
    return true;
}

void TExprTokenizer::lookupKeyword()
{
    const QString lower = text.toLower();
    // A word with "(" is looked up among the functions and never among the keywords. Since the
    // normaliser turns "and (" into "and(", such a word must be in the function table with its
    // "(", or 1016 is raised.
    if (!lower.endsWith(u'(')) {
        for (const Keyword &k : kKeywords) {
            if (lower == QLatin1String(k.word)) {
                code = k.code;
                return;
            }
        }
        return;
    }
    function = functions_.FindByName(lower);
    if (!function)
        raise(1016, exprmsg::InvalidFunction, text + QStringLiteral("...)"));
    code = function->code;
}

} // namespace vx
