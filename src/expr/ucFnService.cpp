/*
 * Provides rule functions that act on the engine or hand work to helpers: variables, evaluation of
 * expression text, item groups, masking, encryption and identifiers. Handlers reach variables and
 * groups through run.Engine(), so what one call changes there is seen by later calls on the same
 * engine. Group lookups go through groupOrRaise, which turns an unknown name into a rule error.
 * Numbers are converted, and run.fErr tested, before they are used.
 */
#include "expr/ucFnService.h"

#include "common/ucTextRoutines.h"
#include "expr/ucCryptoUtils.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprRun.h"
#include "expr/ucFnCommon.h"
#include "expr/ucFnGuid.h"
#include "expr/ucFnMask.h"
#include "expr/ucFnMath.h"
#include "expr/ucUniCodeExpression.h"

#include <random>

namespace vx {

namespace {

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

QString fnExistVar(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    QString name;
    try {
        name = run.EvalArgument(node);
    } catch (const EExprError &e) {
        // Error 1022 while the name is evaluated counts as "does not exist" and answers 0; other
        // expression errors pass on to the caller.
        if (e.code() != 1022)
            throw;
        return kZero;
    }
    return run.Engine().VarObj().Exists(name) ? kOne : kZero;
}

QString fnFreeVar(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const QString name = run.EvalArgument(node);
    // The answer 0 means that nothing was deleted, either because the name failed to evaluate or
    // because there is no such variable.
    if (run.fErr || !run.Engine().VarObj().Exists(name))
        return kZero;
    run.Engine().VarObj().Delete(run.EvalArgument(node));
    return kOne;
}

QString fnEval(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    QString text = UTrim(run.EvalArgument(node));
    if (run.fErr)
        return {};
    // One enclosing pair of brackets is dropped, so [1+2] is evaluated as 1+2.
    if (text.startsWith(u'[') && text.endsWith(u']'))
        text = UTrim(text.mid(1, text.size() - 2));
    // The null state reported for the inner expression stays in this local variable; the handler
    // passes on only the text.
    bool isNull = false;
    return run.EvalSubExpression(text, isNull);
}

QString fnNumeric(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    QString text = run.EvalArgument(node);
    // Spaces go and a comma becomes a point, so "1 234,5" is parsed as 1234.5.
    text.remove(u' ');
    text.replace(u',', u'.');
    const TExprNumber v = run.StrToNumber(text);
    if (run.fErr)
        return {};
    return ExprNumberToText(v);
}

QString fnSetGlobalVar(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    run.Engine().SetGlobalVariable(args[0], args[1]);
    return args[1];
}

// Returns a reference to the engine's own list, without a copy. An unknown group raises the given
// code and yields a shared empty list, so the reference stays valid. Callers have to test ok,
// because an existing group may be empty as well.
const QStringList &groupOrRaise(TExprRun &run, const QString &group, int code, bool &ok)
{
    static const QStringList none;
    const QStringList *items = run.Engine().Groups().Items(group);
    ok = items != nullptr;
    if (!items) {
        run.RaiseExprError(QLatin1String(exprmsg::InvalidGroupName) + group, code);
        return none;
    }
    return *items;
}

QString fnGetRandGroupItem(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const QString group = UTrim(run.EvalArgument(node)).toUpper();
    if (run.fErr)
        return {};
    bool ok = false;
    const QStringList &items = groupOrRaise(run, group, 1058, ok);
    if (!ok || items.isEmpty())
        return {};
    // Empty groups have returned above; with no items the upper bound would be -1, which the
    // distribution does not allow.
    std::uniform_int_distribution<qsizetype> dist(0, items.size() - 1);
    return items[dist(RuleRandomGenerator())];
}

QString fnShuffle(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const int32_t key = fn::ToInteger(run, args[1]);
    if (run.fErr)
        return {};
    return Shuffle(args[0], key);
}

QString fnGetMaskedGroupItem(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    bool ok = false;
    const QStringList &items = groupOrRaise(run, args[1], 1058, ok);
    if (!ok || items.isEmpty())
        return {};
    const int32_t key = fn::ToInteger(run, args[2]);
    if (run.fErr)
        return {};
    const std::optional<int32_t> index = GetMaskedGroupItemIndex(args[0], key, int32_t(items.size()));
    // The numbers whose computation divides by zero choose no item: the rule learns that its
    // number cannot mask this group instead of every value getting the same substitute.
    if (!index) {
        run.RaiseExprError(QStringLiteral("Masking number %1 cannot be used with a group of %2 items")
                               .arg(key).arg(items.size()), 1058);
        return {};
    }
    // No range test is needed: for a group with items the index lies between 0 and the item count
    // minus 1.
    return items[*index];
}

template <bool Encrypt>
QString fnCrypt(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    // Separate codes let a rule tell a failed encryption, 1059, from a failed decryption, 1060.
    const int code = Encrypt ? 1059 : 1060;
    const int32_t bits = fn::ToInteger(run, args[2]);
    if (run.fErr)
        return {};
    // A key derived from an empty phrase is the same for everyone: new values need a phrase,
    // while values stored that way stay readable.
    if (Encrypt && args[1].isEmpty() && !args[0].isEmpty()) {
        run.RaiseExprError(QStringLiteral("An empty pass phrase cannot be used to encrypt."), code);
        return {};
    }
    try {
        return Encrypt ? AesEncryptToBase64(args[0], args[1], bits) : AesDecryptFromBase64(args[0], args[1], bits);
    } catch (const EExprError &) {
        // An expression error already carries its own code and passes through unchanged. Other
        // exceptions are turned into rule errors with this call's code, so this handler has to
        // stay first.
        throw;
    } catch (const EVxError &e) {
        run.RaiseExprError(e.message(), code);
    } catch (const std::exception &e) {
        run.RaiseExprError(QString::fromLocal8Bit(e.what()), code);
    }
    return {};
}

QString fnGetGuid(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const int32_t flag = fn::ToInteger(run, args[0]);
    if (run.fErr)
        return {};
    return GetGuid(flag);
}

// Group functions; the family marks every result as boolean.

QString fnSetPhraseLength(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const int32_t n = fn::ToInteger(run, UTrim(run.EvalArgument(node)));
    // Set before the error test, so a failed conversion leaves the result marked as boolean too.
    run.isFunctionResultBool = true;
    if (run.fErr)
        return {};
    // Kept on the engine, so the setting outlasts this call.
    run.Engine().iSearchWordCount = n;
    return QString::number(n);
}

QString fnGroupItemCount(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    run.isFunctionResultBool = true;
    bool ok = false;
    // An unknown group raises 1057 here, but 1058 in the functions that fetch an item.
    const QStringList &items = groupOrRaise(run, args[0], 1057, ok);
    return ok ? QString::number(items.size()) : QString();
}

QString fnGetGroupItem(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    run.isFunctionResultBool = true;
    bool ok = false;
    const QStringList &items = groupOrRaise(run, args[0], 1058, ok);
    if (!ok)
        return {};
    const int32_t index = fn::ToInteger(run, args[1]);
    // Rules count items from 1, so index 1 is items[0]. An index of 0, a negative one or one past
    // the last item gives an empty text without an error.
    if (run.fErr || index < 1 || index > items.size())
        return {};
    return items[index - 1];
}

} // namespace

void RegisterServiceFunctions(TFunctionTable &t)
{
    using M = TArgMode;
    t.Register({QStringLiteral("existvar("), 83, M::Direct, 1, true, 0, &fnExistVar});
    t.Register({QStringLiteral("freevar("), 84, M::Direct, 1, true, 0, &fnFreeVar});
    t.Register({QStringLiteral("eval("), 85, M::Direct, 1, true, 0, &fnEval});
    t.Register({QStringLiteral("numeric("), 86, M::Direct, 1, true, 0, &fnNumeric});
    t.Register({QStringLiteral("setglobalvar("), 96, M::Stack, 2, true, 0, &fn::Guarded<&fnSetGlobalVar>});
    t.Register({QStringLiteral("getrandgroupitem("), 97, M::Direct, 1, true, 0, &fnGetRandGroupItem});
    t.Register({QStringLiteral("shuffle("), 98, M::Stack, 2, true, 0, &fn::Guarded<&fnShuffle>});
    t.Register({QStringLiteral("getmaskedgroupitem("), 99, M::Stack, 3, true, 0, &fn::Guarded<&fnGetMaskedGroupItem>});
    t.Register({QStringLiteral("encrypt("), 100, M::Stack, 3, true, 0, &fn::Guarded<&fnCrypt<true>>});
    t.Register({QStringLiteral("decrypt("), 101, M::Stack, 3, true, 0, &fn::Guarded<&fnCrypt<false>>});
    t.Register({QStringLiteral("getguid("), 102, M::Stack, 1, true, 0, &fn::Guarded<&fnGetGuid>});
}

void RegisterGroupFunctions(TFunctionTable &t)
{
    using M = TArgMode;
    t.Register({QStringLiteral("setphraselength("), 56, M::Direct, 1, true, 0, &fnSetPhraseLength});
    t.Register({QStringLiteral("groupitemcount("), 57, M::Stack, 1, true, 0, &fn::Guarded<&fnGroupItemCount>});
    t.Register({QStringLiteral("getgroupitem("), 58, M::Stack, 2, true, 0, &fn::Guarded<&fnGetGroupItem>});
}

} // namespace vx
