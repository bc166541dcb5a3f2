#pragma once
// The registration table of the rule language's functions, and the families that give every
// operation code its result category and its argument errors.
//
// A function is written as its name directly followed by "("; the parser binds the name to its
// entry here once, when the rule is compiled. An entry says how the function receives its
// arguments:
// - Direct: the function evaluates its single argument tree itself (TExprRun::EvalArgument);
// - Stack: up to five values through the call-argument stack, first argument first, missing
//   trailing ones empty, with a minimum count checked by the family's errors;
// - Aggregate: every value of its own frame, without the limit of five.
// The table is built once and never changes afterwards, so every engine on every thread shares it.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

class TExprRun;
struct TExprNode;

// Result categories of a node (the engine's ResultType).
enum TExprCategory : uint8_t {
    rcNone = 0,
    rcNumber = 1,
    rcVariable = 2,
    rcLogical = 4,
    rcDate = 5,
    rcService = 6,
    rcText = 8,
    rcNumberBase = 9,
    rcFile = 10,
};

enum class TExprFamily : uint8_t {
    Arithmetic, Operand, Comparison, Logic, Date, Service, Mathematics, Text, NumberBase, File,
};

struct TExprFamilyInfo {
    TExprFamily family;
    TExprCategory category;
    int errFunctionWithParams;  // code of "Function with parameters: "
    int errNotEnoughParams;     // code of "Not enough parameters: "
    bool trimArgs;              // values taken from the stack lose their outer blanks
};

// The family of an operation code; null for a code outside every family.
const TExprFamilyInfo *ExprFamilyOfCode(int code);

// The values a Stack or Aggregate function receives, first argument first: a view of texts the
// evaluator holds for the length of the call (computed values, or literal texts of the rule in
// place), so no list is built per call. An index past the last value reads as the empty text.
class TFuncArgs {
public:
    class const_iterator {
    public:
        explicit const_iterator(const QString *const *p) : p_(p) {}
        const QString &operator*() const { return **p_; }
        const QString *operator->() const { return *p_; }
        const_iterator &operator++() { ++p_; return *this; }
        bool operator==(const const_iterator &o) const { return p_ == o.p_; }
        bool operator!=(const const_iterator &o) const { return p_ != o.p_; }

    private:
        const QString *const *p_;
    };

    TFuncArgs() = default;
    TFuncArgs(const QString *const *values, qsizetype count) : values_(values), count_(count) {}
    qsizetype size() const { return count_; }
    qsizetype count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    const QString &at(qsizetype i) const { return i >= 0 && i < count_ ? *values_[i] : emptyText(); }
    const QString &operator[](qsizetype i) const { return at(i); }
    const_iterator begin() const { return const_iterator(values_); }
    const_iterator end() const { return const_iterator(values_ + count_); }
    QString join(QChar separator) const;

private:
    static const QString &emptyText();
    const QString *const *values_ = nullptr;
    qsizetype count_ = 0;
};

// node is the function's node (its text is the name as written, with "("); args holds the
// values taken from the stack (empty for Direct functions).
using TFunctionImpl = QString (*)(TExprRun &run, const TExprNode &node, const TFuncArgs &args);

enum class TArgMode : uint8_t { Direct, Stack, Aggregate };

struct TFunctionDef {
    QString name;             // lower case, ending with "("
    int code = 0;
    TArgMode mode = TArgMode::Direct;
    int minArgs = 1;
    bool enforceMin = true;   // some file functions take fewer values without complaint
    int notEnoughCode = 0;    // 0: the family's code
    TFunctionImpl impl = nullptr;
};

class TFunctionTable {
public:
    // Several names may share a code (heaviside( and h(); a name is registered once.
    // Throws std::logic_error for a duplicate name or a code outside the function families.
    void Register(const TFunctionDef &def);
    const TFunctionDef *FindByName(const QString &lowerName) const;
    // The entry of a Stack or Aggregate function of the family with that code, or null.
    const TFunctionDef *FindStackByCode(TExprFamily family, int code) const;

    // The table every engine uses unless it is given another one.
    static std::shared_ptr<const TFunctionTable> Standard();

private:
    std::vector<std::unique_ptr<TFunctionDef>> defs_;
    QHash<QString, const TFunctionDef *> byName_;
    QHash<int, const TFunctionDef *> stackByCode_;
};

// The functions that belong to the operators' own families: not( and logic(.
void RegisterOperatorFunctions(TFunctionTable &table);

} // namespace vx
