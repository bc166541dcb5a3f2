/*
 * Connects trans( and the regular-expression calls of the rule language to the engine.
 * RegisterLookupFunctions enters one adapter per function name; an adapter reads its arguments by
 * position, converts numbers with StrToInteger and hands the work to the engine's tables or to
 * their TRegExpr. The adapters keep no state of their own, since both objects are reached through
 * the run on each call.
 */
#include "expr/ucLookupFunctions.h"

#include "expr/ucEngineTables.h"
#include "expr/ucExprFunctions.h"
#include "expr/ucExprRun.h"
#include "expr/ucUniCodeExpression.h"

namespace vx {

namespace {

TEngineTables &tables(TExprRun &run) { return run.Engine().Tables(); }
TRegExpr &rx(TExprRun &run) { return tables(run).RegExpr(); }

QString fnTrans(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    // Only the exact text "1" sets the flag; "01" or "true" gives 0.
    return tables(run).GetDictionaryItem(run, a.at(0), a.at(1), a.at(2) == QLatin1String("1") ? 1 : 0);
}

QString fnReplaceTbl(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    return tables(run).regexp_replacetbl(run, a.at(0), a.at(1), run.StrToInteger(a.at(2)));
}

QString fnReplaceTbls(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    return tables(run).regexp_replacetbls(run, a.at(0), a.at(1), run.StrToInteger(a.at(2)));
}

QString fnLike(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    const int32_t occurrence = run.StrToInteger(a.at(2));
    // TRegExpr::Compile takes this as its case mode: 1 compares letters as written, any other
    // number lets literals match in either case.
    const int32_t mode = run.StrToInteger(a.at(3));
    return rx(run).RegZiv_like(a.at(0), a.at(1), occurrence, mode);
}

QString fnCount(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    return rx(run).RegZiv_Count(a.at(0), a.at(1), run.StrToInteger(a.at(2)));
}

QString fnInStr(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    const int32_t occurrence = run.StrToInteger(a.at(2));
    const int32_t mode = run.StrToInteger(a.at(3));
    // With text "a1b2" and expression "\d", occurrence 2 gives "4" and occurrence 3 gives "-1".
    return rx(run).RegZiv_InStr(a.at(0), a.at(1), occurrence, mode);
}

QString fnSubStr(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    const int32_t occurrence = run.StrToInteger(a.at(2));
    const int32_t mode = run.StrToInteger(a.at(3));
    return rx(run).RegZiv_SubStr(a.at(0), a.at(1), occurrence, mode);
}

QString fnReplaceAll(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    // The replacement is argument 1 and the expression argument 2, whereas the searching functions
    // take the expression as argument 1.
    return rx(run).RegZiv_ReplaceAll(a.at(0), a.at(1), a.at(2), run.StrToInteger(a.at(3)));
}

QString fnReplace(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    const int32_t occurrence = run.StrToInteger(a.at(3));
    const int32_t mode = run.StrToInteger(a.at(4));
    return rx(run).RegZiv_Replace(a.at(0), a.at(1), a.at(2), occurrence, mode);
}

} // namespace

void RegisterLookupFunctions(TFunctionTable &t)
{
    // Stack goes with adapters that read their values from a; an adapter that evaluates the node
    // itself is registered as Direct.
    const auto S = TArgMode::Stack;
    t.Register({QStringLiteral("trans("), 179, S, 2, true, 0, &fnTrans});
    t.Register({QStringLiteral("regexp_like("), 182, S, 4, true, 0, &fnLike});
    t.Register({QStringLiteral("regexp_count("), 183, S, 3, true, 0, &fnCount});
    t.Register({QStringLiteral("regexp_instr("), 184, S, 4, true, 0, &fnInStr});
    t.Register({QStringLiteral("regexp_substr("), 185, S, 4, true, 0, &fnSubStr});
    t.Register({QStringLiteral("regexp_replaceall("), 186, S, 4, true, 0, &fnReplaceAll});
    t.Register({QStringLiteral("regexp_replace("), 187, S, 5, true, 0, &fnReplace});
    t.Register({QStringLiteral("regexp_replacetbl("), 189, S, 3, true, 0, &fnReplaceTbl});
    t.Register({QStringLiteral("regexp_replacetbls("), 193, S, 3, true, 0, &fnReplaceTbls});
}

} // namespace vx
