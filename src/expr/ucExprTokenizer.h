#pragma once
// The tokenizer of the rule language: one pass over the normalised text of a rule, one token at
// a time, at most 100 token reads per text. It also holds the normaliser that runs before it.
#include <QString>

namespace vx {

class TFunctionTable;
struct TFunctionDef;

// Token and node codes that the tokenizer and the parser make.
namespace tok {
enum : int {
    End = 0, LParen = 1, RParen = 2, Plus = 3, Minus = 4, Mul = 5, Div = 6,
    Number = 29, Text = 30, Operand = 31,
    Eq = 32, Ne = 33, Lt = 34, Le = 35, Gt = 36, Ge = 37,
    Not = 49, Logic = 50, In = 51, InGroup = 52, And = 53, Or = 54,
    Like = 87, Wildcard = 88, Semicolon = 89, Comma = 90,
    Power = 114, Negate = 115, IntDiv = 136, Mod = 137, Concat = 164,
};
} // namespace tok

// Deletes trailing blanks and ";", the blanks before ":=", and up to two blanks before every "(".
// Text literals (between quote characters) are left exactly as written.
QString NormaliseExpression(const QString &text, QChar quote);

// Whether the language reads this bare name as something other than a variable: one of its
// words ("in", "like", "mod" ...) or a value of its own ("_DATE", "_NOW" ...).
bool IsReservedRuleName(const QString &name);
bool IsRuleKeyword(const QString &name);

class TExprTokenizer {
public:
    TExprTokenizer(const QString &text, QChar quote, const TFunctionTable &functions);

    // Reads the next token into the public fields below. Raises EExprError on a malformed token.
    void Next();

    int code = tok::End;
    QString text;            // the token's text (see the token table of the language)
    QString assignBody;      // for an assignment operand: the text after ":=" up to ";"
    bool assignment = false;
    const TFunctionDef *function = nullptr;  // for a function name

    int PrevOpId = 0;
    int CurrOpId = 0;
    int iCallCnt = 0;

    const QString &expression() const { return text_; }
    [[noreturn]] void raise(int errCode, const char *message, const QString &item) const;

private:
    void readName();
    void readDelimitedName();
    bool readAssignmentBody();
    void readNumber(qsizetype start);
    void lookupKeyword();

    const QString &text_;
    QChar quote_;
    const TFunctionTable &functions_;
    qsizetype pos_ = 0;  // 0-based read position
};

} // namespace vx
