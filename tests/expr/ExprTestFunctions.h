#pragma once
// Functions that exercise the registration table and the call-argument stack the way the
// built-in families do, for the engine's tests and its fuzz target: a direct function that
// catches an unknown variable (as existvar( does), eval(, functions that join the values they
// take from the stack (a trimming family and a non-trimming one), an aggregate, and a function
// with a minimum of five values.
#include "expr/ucExprErrors.h"
#include "expr/ucUniCodeExpression.h"

namespace vxtest {

inline QString fnCatch(vx::TExprRun &run, const vx::TExprNode &node, const vx::TFuncArgs &)
{
    try {
        return run.EvalArgument(node);
    } catch (const vx::EExprError &e) {
        if (e.code() != 1022)
            throw;
        return QStringLiteral("a");
    }
}

inline QString fnEval(vx::TExprRun &run, const vx::TExprNode &node, const vx::TFuncArgs &)
{
    bool isNull = false;
    return run.EvalSubExpression(run.EvalArgument(node), isNull);
}

inline QString fnJoin(vx::TExprRun &, const vx::TExprNode &, const vx::TFuncArgs &args)
{
    return args.join(u'|');
}

inline QString fnSumAll(vx::TExprRun &run, const vx::TExprNode &, const vx::TFuncArgs &args)
{
    vx::TExprNumber sum = 0;
    for (const QString &a : args)
        sum += run.StrToNumber(a);
    return vx::ExprNumberToText(sum);
}

// not( and logic(, and: catch( (service, direct), eval( (direct), join( (service, 2 values),
// textjoin( (text, 2), sumall( (mathematics, aggregate, error 1028), five( (file, 5 values).
inline std::shared_ptr<const vx::TFunctionTable> ExprTestFunctions()
{
    using vx::TArgMode;
    static const auto table = [] {
        auto t = std::make_shared<vx::TFunctionTable>();
        vx::RegisterOperatorFunctions(*t);
        t->Register({QStringLiteral("catch("), 83, TArgMode::Direct, 1, true, 0, &fnCatch});
        t->Register({QStringLiteral("eval("), 85, TArgMode::Direct, 1, true, 0, &fnEval});
        t->Register({QStringLiteral("join("), 103, TArgMode::Stack, 2, true, 0, &fnJoin});
        t->Register({QStringLiteral("textjoin("), 165, TArgMode::Stack, 2, true, 0, &fnJoin});
        t->Register({QStringLiteral("sumall("), 141, TArgMode::Aggregate, 1, true, 1028, &fnSumAll});
        t->Register({QStringLiteral("five("), 217, TArgMode::Stack, 5, true, 0, &fnJoin});
        return std::shared_ptr<const vx::TFunctionTable>(t);
    }();
    return table;
}

} // namespace vxtest
