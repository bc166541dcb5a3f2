#pragma once
// One evaluation of a compiled rule: the working state the rule language keeps for the length of
// one call (the error state, the call-argument stack, the flags of the last node) and the
// evaluator of every operator and operand. A master engine runs its texts in one of these;
// assignment bodies and eval( texts run in a nested one that shares the engine's tables but has
// its own error state and argument stack.
//
// The error state latches: once a rule error has been raised (and caught by a function that
// carries on), every later node of the same call yields the empty text and no further error is
// raised, until the next call.
#include "common/ucFieldTypes.h"
#include "expr/ucExprNumbers.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vx {

class TExpression;
struct TCompiledExpr;
struct TExprNode;

class TExprRun {
public:
    explicit TExprRun(TExpression &engine, int depth = 0);

    // Runs a compiled text (the engine's ExecExpression without its date output).
    QString Execute(const TCompiledExpr &expr, bool &pio_isNull);

    // The value of a node; the empty text in the latched error state.
    QString Eval(const TExprNode *node);
    // A direct function's argument tree.
    QString EvalArgument(const TExprNode &functionNode);
    // A text run as an expression in a nested evaluation (eval( and assignment bodies).
    QString EvalSubExpression(const QString &text, bool &pio_isNull);

    // Conversions that report through the rule language's errors (1000). In the latched state
    // a text that is not a number reads as 0 and StrToInteger gives 0 at once.
    TExprNumber StrToNumber(const QString &text);
    int32_t StrToInteger(const QString &text);
    // Records and raises a rule error; does nothing when an error is already recorded.
    void RaiseExprError(const QString &text, int code);

    TExpression &Engine() { return engine_; }
    const QString &Expression() const { return *expression_; }
    int Depth() const { return depth_; }

    // Working state of this run.
    bool fErr = false;
    QString fErrText;
    std::vector<QString> fFParams;  // the call-argument stack
    bool bVaraibleisNull = false;
    bool bisNull = false;
    TFieldType fResultDBType = ftUnknown;
    bool isFunctionResultBool = false;
    bool isFunctionResultDateTime = false;
    uint8_t resultType = 0;         // category of the root after a successful run

    static const QString &FrameMarker();
    // Calls with up to this many values may gather them in place instead of on the stack.
    static constexpr int kMaxBoundArgs = 8;
    // Node evaluations one call (with its nested evaluations) may take.
    static constexpr uint64_t kMaxNodeEvaluations = 250000;

private:
    void countEvaluation();
    [[noreturn, gnu::cold, gnu::noinline]] void raiseTooComplex();
    QString evalOperand(const TExprNode *node);
    // A named operand the store does not hold: the external resolver's value, or error 1022.
    QString unresolvedOperand(const TExprNode *node);
    // A stored variable's text in place (null when the store has no such variable).
    const QString *namedValue(const TExprNode *node);
    // Its slot (0 when the store has no such variable), with the flags namedValue sets.
    int namedSlot(const TExprNode *node);
    QString evalAssignment(const TExprNode *node);
    QString evalFunction(const TExprNode *node);
    struct TBoundFrame;
    QString evalBoundCall(const TExprNode *node);
    void gatherChain(const TExprNode *node, TBoundFrame &frame);
    bool frameDisturbed(TBoundFrame &frame);
    void gather(TBoundFrame &frame, QString value);
    void spillFrame(TBoundFrame &frame);
    QString finishFromStack(const TExprNode *node);
    QString evalIn(const TExprNode *node);
    QString evalInGroup(const TExprNode *node);
    QString evalOrdering(const TExprNode *node);
    QString evalConcat(const TExprNode *node);
    QString systemValue(const TExprNode *node);
    QString runNested(const TCompiledExpr &expr, bool &pio_isNull);
    TExprNumber numberOf(const TExprNode *node);
    TExprNumber arithmetic(const TExprNode *node);
    int32_t integerOf(const TExprNode *node);
    bool truthOf(const TExprNode *node);
    QString numberText(const TExprNode *node, TExprNumber value);
    void insertParam(const QString &value);

    TExpression &engine_;
    int depth_;
    const QString *expression_;  // the running text (held by the caller for the call)
};

} // namespace vx
