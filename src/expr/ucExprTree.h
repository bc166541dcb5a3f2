#pragma once
// The compiled form of a rule: the tree the parser builds from one normalised text, with
// everything that does not depend on the record bound once (function entries, literal numbers,
// operand kinds, constant lists, assignment bodies). A compiled rule never changes; an engine keeps
// the rules it has compiled, by text, and evaluates the same tree for every record.
#include "expr/ucExprFunctions.h"
#include "expr/ucExprNumbers.h"

#include <QHash>
#include <QString>
#include <deque>
#include <list>
#include <string_view>
#include <unordered_map>
#include <memory>

namespace vx {

struct TCompiledExpr;

// Assignment bodies and eval( texts run nested; deeper nesting than this is a runaway recursion
// (a text that evaluates itself) and ends in an error instead of exhausting the thread's stack.
inline constexpr int kMaxExprNesting = 32;

// How an operand node (code 31) finds its value.
enum class TOperandKind : uint8_t {
    Bracket,    // a bracket text: the text itself, blanks trimmed
    System,     // a computed system variable (_LF, _NOW, ...)
    Named,      // a stored variable
    Assignment, // "name := body"
    Invalid,    // a text no variable can have: error 1020
};

enum class TSystemVar : uint8_t {
    None, LF, CR, CRLF, TAB, PI, NOW, DATE, TIME, SYSDATE, TRUE_, FALSE_, JOBID, JOB_RUN_SEQ,
    PHRASE_LENGTH,
};

struct TExprNode {
    int32_t opId = 0;
    QString value;                  // literal text, operand name, or function name with "("
    const TExprNode *left = nullptr;
    const TExprNode *right = nullptr;
    TExprCategory category = rcNone;
    // A node the parser built from tokens out of place (two operands in a row, an operator
    // without its operands); evaluating it is an error.
    bool malformed = false;
    // The text this node built last (a function's or an operator's result), kept so that the
    // next record's result reuses its buffer once nothing else holds the earlier one (see
    // ucExprResult.h). One engine, one thread, as for the slot below.
    mutable QString built;

    // Literals: the number the text reads as, when it is one.
    bool numberValid = false;
    TExprNumber number = 0;

    // Operands.
    TOperandKind operandKind = TOperandKind::Invalid;
    TSystemVar systemVar = TSystemVar::None;
    QString upperName;              // the store's form of the name
    int unknownCode = 1022;         // the error an unresolved name raises
    std::shared_ptr<const TCompiledExpr> body;  // assignments
    // The variable's slot, remembered with the store's generation (one engine, one thread).
    mutable uint64_t slotGeneration = ~uint64_t(0);
    mutable int slot = 0;

    // Functions.
    const TFunctionDef *function = nullptr;
    QString codeText;               // the code in decimal, as the argument stack holds it
    // Stack and aggregate functions: the family of the code, and the entry the code finds on an
    // undisturbed stack (null: none, the call raises the family's error).
    const TExprFamilyInfo *family = nullptr;
    const TFunctionDef *stackEntry = nullptr;
    // The number of values of a call whose argument is a chain of "," over operands that insert
    // nothing into the call's frame themselves: such a call gathers its values in place while
    // the stack stays undisturbed (0: every value goes through the stack).
    int boundArgs = 0;

    // in: the list of a constant right operand, prepared once; listError is 1032 or 1033 for a
    // malformed one, 0 otherwise.
    bool constList = false;
    int listError = 0;
    QString preparedList;
};

struct TCompiledExpr {
    QString expression;   // the normalised text (the engine's Expression)
    bool empty = false;   // the empty text: the result is empty, nothing is parsed
    bool ok = false;      // the parentheses balance and the text parsed
    int errorCode = 0;    // a parse error, raised whenever the text is run
    QString errorMessage;
    const TExprNode *root = nullptr;
    std::deque<TExprNode> nodes;
};

// Compiles rule texts and keeps the most recently used ones. One per engine; not thread-safe.
class TExprCompiler {
public:
    TExprCompiler(std::shared_ptr<const TFunctionTable> functions, QChar quote);

    // The compiled form of a text as ExecExpression receives it (before normalisation). The
    // reference is valid until the next call; copy it to keep the compiled form.
    const std::shared_ptr<const TCompiledExpr> &Compile(const QString &text)
    {
        // A job passes the same few rule texts for every record: they are found here inline.
        const size_t set = recentSet(text);
        for (size_t k = set; k < set + 2; ++k) {
            const Recent &recent = recent_[k];
            if (recent.compiled && sameText(recent.key, text))
                return recent.compiled;
        }
        return compileAndRemember(text, set);
    }
    QChar Quote() const { return quote_; }
    void SetQuote(QChar quote);
    const TFunctionTable &Functions() const { return *functions_; }
    void ClearCache();
    int CachedCount() const { return int(cache_.size()); }

    // Prepares the list operand of in: "[a, b]" -> ",a,b,"; 0, 1032 or 1033.
    static int PrepareInList(const QString &list, QChar quote, QString &prepared);

    // Compiles without the cache: an assignment body, which belongs to the tree of the text it
    // stands in, at its nesting depth.
    std::shared_ptr<const TCompiledExpr> CompileNested(const QString &text, int depth);

private:

    struct TextHash {
        size_t operator()(const QString &s) const noexcept
        {
            return std::hash<std::u16string_view>()(
                std::u16string_view(reinterpret_cast<const char16_t *>(s.constData()), size_t(s.size())));
        }
    };
    // Callers pass the same rule text object for every record: a text that shares its buffer
    // with a key here is that key (a shared buffer never changes), found without hashing.
    struct Recent {
        QString key;
        std::shared_ptr<const TCompiledExpr> compiled;
    };
    // The buffer test is the cheap filter. Two texts over one shared allocated buffer are equal
    // (a shared buffer never changes); the comparison covers texts over raw buffers.
    static bool sameText(const QString &key, const QString &text)
    {
        if (key.constData() != text.constData() || key.size() != text.size())
            return false;
        return key.data_ptr().isSharedWith(text.data_ptr()) || key == text;
    }
    const std::shared_ptr<const TCompiledExpr> &compileAndRemember(const QString &text, size_t set);
    // Sets of two entries, the more recent first: a job's dozen or so rule texts rarely meet
    // three in one set, so none pushes another out on every record.
    static constexpr size_t kRecent = 256;
    static size_t recentSet(const QString &s)
    {
        // Multiplicative hashing of the buffer address: texts allocated a fixed stride apart
        // would otherwise share the few low address bits.
        const uint64_t p = reinterpret_cast<uintptr_t>(s.constData());
        return size_t((p * 0x9E3779B97F4A7C15ull) >> 57) * 2 % kRecent;
    }

    std::shared_ptr<const TFunctionTable> functions_;
    QChar quote_;
    // Least recently used first.
    using Lru = std::list<std::pair<QString, std::shared_ptr<const TCompiledExpr>>>;
    Lru lru_;
    std::unordered_map<QString, Lru::iterator, TextHash> cache_;
    Recent recent_[kRecent];
};

} // namespace vx
