/*
 * Turns the text of a rule into a tree that can be evaluated for many records without parsing it
 * again. Compile in the header tries recent_ first; compileAndRemember then looks in cache_ and
 * calls CompileNested for a new text. CompileNested normalises the text, runs a Parser over its
 * tokens and stores the root, or the error code and message, in a TCompiledExpr. The Parser's
 * descent from expression to term to factor shares one tokenizer position, so the order of the
 * Next calls matters. Assignment bodies go back into CompileNested one level deeper and bypass the
 * cache.
 */
#include "expr/ucExprTree.h"

#include "common/ucTextRoutines.h"
#include "expr/ucCryptoUtils.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprRun.h"
#include "expr/ucExprTokenizer.h"

namespace vx {

namespace {

// Texts compiled and kept per engine; rules of a job are far fewer, scripts that build texts
// for eval( cycle through the oldest entries.
constexpr int kCacheCapacity = 2048;
// Calls with more values than this would shift the arguments of an enclosing call.
constexpr int kMaxStackArgs = 5;
// Calls with up to this many values gather them in place (aggregates may have more).
constexpr int kMaxBoundArgs = TExprRun::kMaxBoundArgs;

// makeNode marks a node malformed when its code is neither a function, Negate nor listed here, so
// a new binary operator has to be added to this list. Comma and semicolon count as operators with
// two operands too.
bool isBinaryCode(int code)
{
    switch (code) {
    case tok::Plus: case tok::Minus: case tok::Mul: case tok::Div:
    case tok::Eq: case tok::Ne: case tok::Lt: case tok::Le: case tok::Gt: case tok::Ge:
    case tok::In: case tok::InGroup: case tok::And: case tok::Or:
    case tok::Like: case tok::Wildcard: case tok::Semicolon: case tok::Comma:
    case tok::Power: case tok::IntDiv: case tok::Mod: case tok::Concat:
        return true;
    default:
        return false;
    }
}

bool isLeafCode(int code) { return code == tok::Number || code == tok::Text || code == tok::Operand; }

struct SystemName {
    const char *name;
    TSystemVar var;
};
// The names are in upper case because makeLeaf and IsReservedRuleName compare them with
// upper-cased text. A name added here becomes a system variable and a reserved name at the same
// time.
constexpr SystemName kSystemNames[] = {
    {"_LF", TSystemVar::LF}, {"_CR", TSystemVar::CR}, {"_CRLF", TSystemVar::CRLF},
    {"_TAB", TSystemVar::TAB}, {"_PI", TSystemVar::PI}, {"_NOW", TSystemVar::NOW},
    {"_DATE", TSystemVar::DATE}, {"_TIME", TSystemVar::TIME}, {"_SYSDATE", TSystemVar::SYSDATE},
    {"_TRUE", TSystemVar::TRUE_}, {"_FALSE", TSystemVar::FALSE_}, {"_JOBID", TSystemVar::JOBID},
    {"_JOB_RUN_SEQ", TSystemVar::JOB_RUN_SEQ}, {"_PHRASE_LENGTH", TSystemVar::PHRASE_LENGTH},
};

// ParseExpression and ParseTerm start on the token before their text and advance themselves, while
// ParseFactor starts on its own first token. All three stop on the first token they did not use;
// for ParseExpression that is End or a closing parenthesis, which ParseFactor skips.
class Parser {
public:
    Parser(TCompiledExpr &out, TExprTokenizer &tk, TExprCompiler &compiler, int depth)
        : out_(out), tk_(tk), compiler_(compiler), depth_(depth)
    {
    }

    // Whatever ParseTerm does not take is joined here on one level, from left to right: 3 = 1 + 2
    // becomes ((3 = 1) + 2), and a, b + c becomes ((a , b) + c).
    const TExprNode *ParseExpression()
    {
        const TExprNode *node = ParseTerm();
        while (tk_.code != tok::End && tk_.code != tok::RParen) {
            const int code = tk_.code;
            const TExprNode *right = ParseTerm();
            node = makeNode(code, QString(), nullptr, node, right);
        }
        // ParseFactor adds one for an opening parenthesis and the closing one takes it off here:
        // "(1" ends at 1 and "1)" at -1. At the top level a stray ")" also ends the parse, and the
        // text after it is not read.
        if (tk_.code == tok::RParen)
            --nodeCount;
        return node;
    }

    int nodeCount = 0;  // the parenthesis balance

private:
    const TExprNode *ParseTerm()
    {
        tk_.Next();
        bool negate = false;
        const int prev = tk_.PrevOpId;
        // A sign is taken only where the previous token is End, an opening parenthesis, plus or
        // minus. One minus and then one plus are accepted, so -+3 is a negated 3.
        if (prev == tok::End || prev == tok::LParen || prev == tok::Plus || prev == tok::Minus) {
            if (tk_.code == tok::Minus) {
                negate = true;
                tk_.Next();
            }
            if (tk_.code == tok::Plus)
                tk_.Next();
        }
        const TExprNode *node = ParseFactor();
        // These operators share one level that binds tighter than comparison and addition, so a =
        // b and c groups as a = (b and c). The chain grows to the left: 8 / 4 * 2 is ((8 / 4) *
        // 2).
        for (;;) {
            const int code = tk_.code;
            if (code != tok::Mul && code != tok::Div && code != tok::In && code != tok::InGroup &&
                code != tok::And && code != tok::Or && code != tok::Like && code != tok::Wildcard &&
                code != tok::IntDiv && code != tok::Mod)
                break;
            tk_.Next();
            const TExprNode *right = ParseFactor();
            node = makeNode(code, QString(), nullptr, node, right);
        }
        // The minus covers the whole chain read above, powers included: -2 * 3 becomes -(2 * 3).
        if (negate)
            node = makeNode(tok::Negate, QString(), nullptr, node, nullptr);
        return node;
    }

    const TExprNode *ParseFactor()
    {
        const TExprNode *node = nullptr;
        if (tk_.code == tok::LParen) {
            ++nodeCount;
            node = ParseExpression();
        } else if (isLeafCode(tk_.code)) {
            node = makeLeaf();
        } else {
            // Whatever is neither a parenthesis nor a leaf is taken for a function name, so an
            // operator out of place fails with 1002 for want of a parenthesis. Code, text and
            // function are copied first because reading the arguments moves the tokenizer on.
            const int code = tk_.code;
            const QString text = tk_.text;
            const TFunctionDef *function = tk_.function;
            tk_.Next();
            if (tk_.code != tok::LParen)
                tk_.raise(1002, exprmsg::InvalidOperation, tk_.expression());
            ++nodeCount;
            const TExprNode *args = ParseExpression();
            node = makeNode(code, text, function, args, nullptr);
        }
        tk_.Next();
        // Powers group from the left: 2^3^2 is ((2^3)^2). The exponent must be a single leaf, bare
        // or in parentheses, so 2^(1+2) fails with 1004. This pair is matched on the spot and does
        // not enter nodeCount.
        while (tk_.code == tok::Power) {
            tk_.Next();
            bool paren = false;
            if (tk_.code == tok::LParen) {
                paren = true;
                tk_.Next();
            }
            if (!isLeafCode(tk_.code))
                tk_.raise(1003, exprmsg::InvalidValues, tk_.expression());
            const TExprNode *exponent = makeLeaf();
            node = makeNode(tok::Power, QString(), nullptr, node, exponent);
            if (paren) {
                tk_.Next();
                if (tk_.code != tok::RParen)
                    tk_.raise(1004, exprmsg::InvalidOperation, tk_.expression());
            }
            tk_.Next();
        }
        return node;
    }

    TExprNode &newNode(int code, const QString &text)
    {
        // A deque leaves its elements in place when it grows at the end, so the raw left and right
        // pointers between nodes stay valid; a vector would move the nodes.
        TExprNode &n = out_.nodes.emplace_back();
        n.opId = code;
        n.value = text;
        const TExprFamilyInfo *family = ExprFamilyOfCode(code);
        n.category = family ? family->category : rcNone;
        return n;
    }

    const TExprNode *makeLeaf()
    {
        TExprNode &n = newNode(tk_.code, tk_.text);
        if (n.opId != tok::Operand) {
            n.numberValid = TryParseExprNumber(n.value, n.number);
            return &n;
        }
        if (tk_.assignment) {
            n.operandKind = TOperandKind::Assignment;
            n.upperName = n.value.mid(2, 255).toUpper();
            // A failing body does not stop this parse, because CompileNested keeps the error in
            // the body's own TCompiledExpr.
            n.body = compiler_.CompileNested(UTrim(tk_.assignBody), depth_ + 1);
        } else if (n.value.startsWith(u'[')) {
            n.operandKind = TOperandKind::Bracket;
            n.upperName = UTrim(n.value);  // the value of a bracket text is the text itself
        } else if (n.value.startsWith(u'_')) {
            n.upperName = n.value.toUpper();
            n.operandKind = TOperandKind::Named;
            // The name starts out as a stored variable whose absence raises 1021 instead of 1022;
            // a match in the table turns it into a system variable.
            n.unknownCode = 1021;
            for (const SystemName &s : kSystemNames) {
                if (n.upperName == QLatin1String(s.name)) {
                    n.operandKind = TOperandKind::System;
                    n.systemVar = s.var;
                }
            }
        } else if (!n.value.isEmpty() && n.value[0].isLetter()) {
            n.upperName = n.value.toUpper();
            n.operandKind = TOperandKind::Named;
        } else {
            n.operandKind = TOperandKind::Invalid;
        }
        return &n;
    }

    const TExprNode *makeNode(int code, const QString &text, const TFunctionDef *function,
                              const TExprNode *left, const TExprNode *right)
    {
        TExprNode &n = newNode(code, text);
        n.left = left;
        n.right = right;
        n.function = function;
        if (function) {
            n.malformed = right != nullptr;
            n.codeText = QString::number(code);
            // Four commas make five values and pass; a fifth comma makes six and raises 1046 while
            // the text is being parsed.
            if (function->mode == TArgMode::Stack && frameValues(left) > kMaxStackArgs)
                tk_.raise(1046, exprmsg::TooManyParams, text + QStringLiteral("...): ") + tk_.expression());
            if (function->mode != TArgMode::Direct && !n.malformed) {
                n.family = ExprFamilyOfCode(code);
                n.stackEntry = compiler_.Functions().FindStackByCode(n.family->family, code);
                // f(a + b, c) parses as ((a + b) , c) and can be bound with 2 values, while f(a, b
                // + c) has the plus on top of the comma and keeps boundArgs at 0.
                if (left && boundChain(left)) {
                    const int values = frameValues(left);
                    if (values <= kMaxBoundArgs)
                        n.boundArgs = values;
                }
            }
        } else if (code == tok::Negate) {
            n.malformed = !left;
        } else if (isBinaryCode(code)) {
            n.malformed = !left || !right;
        } else {
            n.malformed = true;  // an operand or a function code in operator position
        }
        // A bad list does not fail the parse; its code waits in listError. A number such as 5 does
        // not start with a bracket and gets 1032.
        if (code == tok::In && right && (right->opId == tok::Text || right->opId == tok::Number ||
                                          right->operandKind == TOperandKind::Bracket)) {
            n.constList = true;
            const QString list = right->opId == tok::Operand ? right->upperName : right->value;
            n.listError = TExprCompiler::PrepareInList(list, compiler_.Quote(), n.preparedList);
        }
        return &n;
    }

    // The values a call receives: its argument and one more per "," that inserts into its frame
    // (those of nested direct functions included, as they have no frame of their own).
    static int frameValues(const TExprNode *args) { return args ? 1 + commas(args) : 0; }
    // Searches the whole subtree, since a comma can sit below another operator. With a stack
    // function g, f(a, g(b, c)) has one comma and two values; with a direct g it has two commas
    // and three values.
    static int commas(const TExprNode *n)
    {
        if (!n || n->operandKind == TOperandKind::Assignment)
            return 0;
        if (n->function)
            return n->function->mode == TArgMode::Direct ? commas(n->left) : 0;
        return (n->opId == tok::Comma ? 1 : 0) + commas(n->left) + commas(n->right);
    }

    // A chain of well-formed "," whose other operands insert nothing into the enclosing frame.
    static bool boundChain(const TExprNode *n)
    {
        // A comma that is not malformed has both operands, so the recursion never passes null.
        if (n->opId == tok::Comma)
            return !n->function && !n->malformed && boundChain(n->left) && boundChain(n->right);
        return commas(n) == 0;
    }

    TCompiledExpr &out_;
    TExprTokenizer &tk_;
    TExprCompiler &compiler_;
    std::shared_ptr<const TCompiledExpr> (*compileBody_)(TExprCompiler &, const QString &, int);
    int depth_;
};

} // namespace

TExprCompiler::TExprCompiler(std::shared_ptr<const TFunctionTable> functions, QChar quote)
    : functions_(std::move(functions)), quote_(quote)
{
}

void TExprCompiler::SetQuote(QChar quote)
{
    if (quote == quote_)
        return;
    quote_ = quote;
    ClearCache();  // literals and normalisation depend on the quote character
}

// recent_ holds its own references to compiled rules, so it must be emptied with the cache, or
// Compile could go on returning rules built for the former quote. A caller that copied the shared
// pointer keeps its rule alive.
void TExprCompiler::ClearCache()
{
    cache_.clear();
    lru_.clear();
    for (Recent &r : recent_)
        r = Recent();
}

// The slow path of Compile. Texts that failed are kept like good ones, so their error comes back
// without a new parse. A hit in recent_ does not get here and leaves the order of lru_ unchanged.
const std::shared_ptr<const TCompiledExpr> &TExprCompiler::compileAndRemember(const QString &text, size_t set)
{
    std::shared_ptr<const TCompiledExpr> compiled;
    const auto it = cache_.find(text);
    if (it != cache_.end()) {
        // Splicing keeps the iterator stored in cache_ valid and puts the entry at the back, where
        // the return statement picks it up.
        lru_.splice(lru_.end(), lru_, it->second);
        compiled = it->second->second;
    } else {
        compiled = CompileNested(text, 0);
        if (int(cache_.size()) >= kCacheCapacity) {
            // The key is read from the front entry, so the erase must come before pop_front
            // destroys it.
            cache_.erase(lru_.front().first);
            lru_.pop_front();
        }
        lru_.emplace_back(text, compiled);
        cache_.emplace(text, std::prev(lru_.end()));
    }
    // Empty texts share one static buffer; they never reach here (ExecExpression returns first)
    // but a null buffer must not stand for every empty text.
    if (!text.isEmpty()) {
        // recentSet returns an even number of at most 254, so set + 1 is still inside the array.
        recent_[set + 1] = std::move(recent_[set]);
        recent_[set] = Recent{text, std::move(compiled)};
    }
    return lru_.back().second;  // the entry just found or added
}

std::shared_ptr<const TCompiledExpr> TExprCompiler::CompileNested(const QString &text, int depth)
{
    auto out = std::make_shared<TCompiledExpr>();
    if (text.isEmpty()) {
        out->empty = true;
        out->ok = true;
        return out;
    }
    out->expression = NormaliseExpression(text, quote_);
    // Depth 32 still compiles; depth 33 is recorded as error 1046 before any parsing, which ends
    // the recursion through makeLeaf.
    if (depth > kMaxExprNesting) {
        out->errorCode = 1046;
        out->errorMessage = FormatExprErrorText(1046, QStringLiteral("Stack overflow: ") + MaskPassPhrases(out->expression));
        return out;
    }
    TExprTokenizer tk(out->expression, quote_, *functions_);
    Parser parser(*out, tk, *this, depth);
    try {
        // The inner block turns other standard exceptions into code 1047 and passes an EExprError
        // on unchanged. The outer one stores either kind in the result instead of letting it reach
        // the caller.
        try {
            out->root = parser.ParseExpression();
        } catch (const EExprError &) {
            throw;
        } catch (const std::exception &e) {
            const int code = 1047;
            throw EExprError(code, FormatExprErrorText(code, QString::fromLocal8Bit(e.what()) + QStringLiteral(": ") +
                                                                 MaskPassPhrases(out->expression)));
        }
        // Unbalanced parentheses leave ok false with errorCode still 0, so a caller has to look at
        // ok as well.
        out->ok = parser.nodeCount == 0;
    } catch (const EExprError &e) {
        out->errorCode = e.code();
        out->errorMessage = e.message();
        out->root = nullptr;
        out->nodes.clear();
    }
    if (!out->ok)
        out->root = nullptr;
    return out;
}

// With a single quote as the quote character, [1.0, 'a' , b] becomes ,1,a,b, so that each element
// has a comma on both sides. prepared is written only on success.
int TExprCompiler::PrepareInList(const QString &listText, QChar quote, QString &prepared)
{
    QString list = UTrim(listText);
    if (list.isEmpty() || list[0] != u'[')
        return 1032;
    if (!list.endsWith(u']'))
        return 1033;
    list[0] = u',';
    list[list.size() - 1] = u',';
    // Blanks go first because a quote is removed only where it touches a comma. The decimals go
    // last because a quote may follow them: '1.0' has to lose its quotes before .0 meets the
    // comma.
    list.replace(QLatin1String(" ,"), QLatin1String(","));
    list.replace(QLatin1String(", "), QLatin1String(","));
    list.replace(QString(u',') + quote, QLatin1String(","));
    list.replace(QString(quote) + u',', QLatin1String(","));
    list.replace(QLatin1String(".0,"), QLatin1String(","));
    list.replace(QLatin1String(".00,"), QLatin1String(","));
    prepared = list;
    return 0;
}

// Case and surrounding blanks do not matter, so " _now " is reserved too.
bool IsReservedRuleName(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    for (const SystemName &s : kSystemNames)
        if (upper == QLatin1String(s.name))
            return true;
    return IsRuleKeyword(upper);
}

} // namespace vx
