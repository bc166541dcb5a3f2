#pragma once
// Small helpers shared by the built-in function families.
#include "expr/ucExprFunctions.h"
#include "expr/ucExprRun.h"

#include <initializer_list>

namespace vx::fn {

// In the latched error state the evaluator still calls a stack function, with whatever values
// reached the stack (possibly fewer than its minimum); the call's result is empty then anyway,
// so the function body never runs on a short argument list.
template <TFunctionImpl F>
QString Guarded(TExprRun &run, const TExprNode &node, const TFuncArgs &args)
{
    if (run.fErr)
        return {};
    return F(run, node, args);
}

// StrToInteger with a fast path for the plain decimal literals most rules pass (counts,
// positions, lengths); anything else goes through the rule language's reading.
inline int32_t ToInteger(TExprRun &run, const QString &text)
{
    const qsizetype n = text.size();
    if (n > 0 && n <= 9) {
        const QChar *p = text.constData();
        qsizetype i = p[0] == u'-' ? 1 : 0;
        int32_t v = 0;
        for (qsizetype k = i; k < n; ++k) {
            const char16_t c = p[k].unicode();
            if (c < u'0' || c > u'9')
                return run.StrToInteger(text);
            v = v * 10 + (c - u'0');
        }
        if (i < n && !run.fErr)
            return i ? -v : v;
    }
    return run.StrToInteger(text);
}

struct TDirectEntry {
    const char *name;
    int code;
    TFunctionImpl impl;
};

struct TStackEntry {
    const char *name;
    int code;
    int minArgs;
    TFunctionImpl impl;
};

inline void RegisterDirect(TFunctionTable &table, std::initializer_list<TDirectEntry> entries)
{
    for (const TDirectEntry &e : entries)
        table.Register({QString::fromLatin1(e.name), e.code, TArgMode::Direct, 1, true, 0, e.impl});
}

// Stack functions whose minimum count is enforced with the family's error code.
inline void RegisterStack(TFunctionTable &table, std::initializer_list<TStackEntry> entries)
{
    for (const TStackEntry &e : entries)
        table.Register({QString::fromLatin1(e.name), e.code, TArgMode::Stack, e.minArgs, true, 0, e.impl});
}

inline QString BoolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace vx::fn
