/*
 * Binds the record-file operations to rule-language calls. Handlers registered as Stack receive
 * their values in args, while the Direct one evaluates its own node. Integer arguments are
 * converted first, and a conversion that leaves run.fErr set ends the call before the file
 * operation is reached. The operation's text becomes the result of the rule function.
 */
#include "expr/ucFnFile.h"

#include "common/ucTextRoutines.h"
#include "expr/ucExprRun.h"
#include "expr/ucFnCommon.h"
#include "expr/ucRecordFiles.h"

namespace vx {

namespace {

// An index past the end reads as an empty text, so a value the rule left out does not run off the
// list.
inline QString argAt(const TFuncArgs &args, qsizetype i)
{
    return i < args.size() ? args[i] : QString();
}

QString fnOpenBinFile(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const int32_t length = fn::ToInteger(run, args[2]);
    if (run.fErr)
        return {};
    return OpenBinFile(run, args[0], args[1], length, args[3], args[4]);
}

QString fnOpenTxtFile(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    return OpenTxtFile(run, argAt(args, 0), argAt(args, 1));
}

QString fnCloseFile(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    // The identifier is trimmed here, while openbinfile( and firstrec( pass theirs on as received.
    const QString id = UTrim(run.EvalArgument(node));
    if (run.fErr)
        return {};
    return CloseFile(run, id);
}

// The flag picks FirstRec or NextRec; both get the first value unchanged and the second as an
// integer.
template <bool First>
QString fnReadRec(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const int32_t base = fn::ToInteger(run, args[1]);
    if (run.fErr)
        return {};
    return First ? FirstRec(run, args[0], base) : NextRec(run, args[0], base);
}

QString fnSaveToFile(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    return SaveValueToFile(run, args[0], args[1], args[2]);
}

QString fnEncodeBase64File(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    // With fewer than three values nothing is written.
    if (args.size() < 3)
        return argAt(args, 0);
    return EncodeToBase64File(run, args[0], args[1], args[2]);
}

} // namespace

void RegisterFileFunctions(TFunctionTable &t)
{
    using M = TArgMode;
    t.Register({QStringLiteral("openbinfile("), 217, M::Stack, 5, true, 0, &fn::Guarded<&fnOpenBinFile>});
    t.Register({QStringLiteral("opentxtfile("), 218, M::Stack, 2, false, 0, &fn::Guarded<&fnOpenTxtFile>});
    t.Register({QStringLiteral("closefile("), 219, M::Direct, 1, true, 0, &fnCloseFile});
    t.Register({QStringLiteral("firstrec("), 220, M::Stack, 2, true, 0, &fn::Guarded<&fnReadRec<true>>});
    t.Register({QStringLiteral("nextrec("), 221, M::Stack, 2, true, 0, &fn::Guarded<&fnReadRec<false>>});
    t.Register({QStringLiteral("savetofile("), 222, M::Stack, 3, true, 0, &fn::Guarded<&fnSaveToFile>});
    t.Register({QStringLiteral("encodebase64file("), 240, M::Stack, 3, false, 0, &fn::Guarded<&fnEncodeBase64File>});
}

} // namespace vx
