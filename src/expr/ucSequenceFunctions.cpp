/*
 * Gives rules their five key-counter functions and the helpers that check and find counter names.
 * RegisterSequenceFunctions ties each function text to a small handler; the handler fetches its
 * arguments and passes them to the public function of the same purpose, which asks the counter
 * itself for the value. Counters live in the engine's list, so later calls in the same engine meet
 * the same object. The repository connection and the name check come into play only when a name is
 * not in that list yet.
 */
#include "expr/ucSequenceFunctions.h"

#include "common/ucSequence.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlDialect.h"
#include "expr/ucEngineTables.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprFunctions.h"
#include "expr/ucExprRun.h"
#include "expr/ucUniCodeExpression.h"

namespace vx {

namespace {

// Reached only when a counter has to be created, so an engine without a repository connection
// fails at the first draw from a new name, not when it is built.
DbConnection &connection(TEngineTables &t)
{
    if (!t.SequenceConnection())
        throw EVxError(QStringLiteral("No repository connection for key sequences"));
    return *t.SequenceConnection();
}

// The repository connection for a counter drawn from for the first time.
DbConnection &newCounterConnection(TEngineTables &t, const QString &name)
{
    // The connection comes first because the name limit depends on its dialect; without a
    // connection that error is raised, whatever the name.
    DbConnection &db = connection(t);
    CheckCheckPointCounterName(db.dialect(), name);
    return db;
}

// The counter of a name, created (starting at 0, no reset) on its first use.
TSequence &counter(TExprRun &run, const QString &name)
{
    TExpression &engine = run.Engine();
    TEngineTables &t = engine.Tables();
    // A counter already listed skips the name check and the connection, so both cost nothing on
    // later draws.
    if (TSequence *s = t.Sequences().Find(name))
        return *s;
    // The name is checked while the arguments are built, before Add runs, so a refused name leaves
    // the list as it was.
    return *t.Sequences().Add(name, std::make_unique<TSequence>(name, engine.iJobID, 0,
                                                                newCounterConnection(t, name), false));
}

QString fnNext(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    // Registered as Direct, so the handler evaluates the node's argument itself instead of reading
    // the argument list. Upper-casing here makes "abc" and "Abc" both draw from "ABC".
    return GetNextSequence(run, run.EvalArgument(node).toUpper());
}

QString fnCurrent(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    return GetCurrentSequence(run, run.EvalArgument(node).toUpper());
}

QString fnNextComb(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    return GetNextCombSequence(run, a.at(0), a.at(1));
}

QString fnCurrentComb(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    return GetCurrentCombSequence(run, a.at(0), a.at(1));
}

QString fnSet(TExprRun &run, const TExprNode &, const TFuncArgs &a)
{
    // Converted outside the try block, so a failed conversion keeps its own error instead of being
    // turned into 1060.
    const int32_t number = run.StrToInteger(a.at(1));
    try {
        return SetSequence(run, a.at(0), number);
    } catch (const EExprError &) {
        // An error that already has a rule error code passes unchanged; the handlers below give
        // code 1060 to the others.
        throw;
    } catch (const EVxError &e) {
        run.RaiseExprError(e.message(), 1060);
    } catch (const std::exception &e) {
        run.RaiseExprError(QString::fromLocal8Bit(e.what()), 1060);
    }
    return {};
}

} // namespace

// Angle brackets keep them apart from the names rules are written with.
const QString kCheckPointLogCountNames[2] = {QStringLiteral("<Sys_Rejected rows logged>"),
                                             QStringLiteral("<Sys_DB_Rejected rows logged>")};

void CheckCheckPointCounterName(const SqlDialect &repository, const QString &name)
{
    // Compared by key, so "<SYS_REJECTED ROWS LOGGED>" is refused too, on every repository.
    for (const QString &own : kCheckPointLogCountNames)
        if (SequenceNameKey(name) == SequenceNameKey(own))
            throw EVxError(QStringLiteral("The key counter name \"%1\" is kept by a job's check-point for itself "
                                          "(SysResumeJobsSeq.sSequenceName)")
                               .arg(name));
    // The size counts UTF-16 units: 50 pass and 51 are refused. Other dialects have no length
    // limit here.
    if ((repository.isSqlServer() || repository.isOracle()) && name.size() > kDeliveredCheckPointCounterNameWidth)
        throw EVxError(QStringLiteral("The key counter name \"%1\" is longer than the %2 characters a job's "
                                      "check-point keeps on this repository (SysResumeJobsSeq.sSequenceName)")
                           .arg(name)
                           .arg(kDeliveredCheckPointCounterNameWidth));
}

// Upper-casing comes first because it turns "straße" into "STRASSE"; folding then gives "strasse",
// the key that "Strasse" gets as well.
QString SequenceNameKey(const QString &name) { return name.toUpper().toCaseFolded(); }

// Searches the text without compiling it. Names come grouped by function in the order of the
// table, not by their place in the rule, and a name used twice is listed twice.
QStringList SequenceNamesInRule(const QString &rule)
{
    static const QLatin1String functions[] = {QLatin1String("getnextsequence("), QLatin1String("getcurrentsequence("),
                                              QLatin1String("getnextcombsequence("),
                                              QLatin1String("getcurrentcombsequence(")};
    QStringList names;
    for (const QLatin1String &function : functions) {
        for (qsizetype at = rule.indexOf(function, 0, Qt::CaseInsensitive); at >= 0;
             at = rule.indexOf(function, at + 1, Qt::CaseInsensitive)) {
            qsizetype i = at + function.size();
            // Even a blank between the parenthesis and the quote means that no name is taken.
            if (i >= rule.size() || rule[i] != u'"')
                continue;
            // A quote inside the name is doubled, as the rule language writes it.
            QString name;
            for (++i; i < rule.size(); ++i) {
                if (rule[i] == u'"') {
                    // The written name "a""b" is read as a"b: the first inner quote adds one quote
                    // and the second is skipped.
                    if (i + 1 < rule.size() && rule[i + 1] == u'"') {
                        name += u'"';
                        ++i;
                        continue;
                    }
                    // Added only at the closing quote, so a name the text never closes is dropped.
                    names << name;
                    break;
                }
                name += rule[i];
            }
        }
    }
    return names;
}

QString GetNextSequence(TExprRun &run, const QString &name) { return counter(run, name).GetNextSeq(); }
// Asking for the current value also creates a counter that is not listed yet.
QString GetCurrentSequence(TExprRun &run, const QString &name) { return counter(run, name).GetCurrentSeq(); }

QString GetNextCombSequence(TExprRun &run, const QString &name, const QString &format)
{
    return counter(run, name).GetNextComSeq(format);
}

QString GetCurrentCombSequence(TExprRun &run, const QString &name, const QString &format)
{
    return counter(run, name).GetCurrentComSeq(format);
}

QString SetSequence(TExprRun &run, const QString &name, int32_t number)
{
    TExpression &engine = run.Engine();
    TEngineTables &t = engine.Tables();
    // A listed counter is moved by its own update, and that call's text is the result; a new one
    // answers with the number it was given.
    if (TSequence *s = t.Sequences().Find(name))
        return s->UpdateSequence(name, number);
    // A new counter starts at the number, moving an existing row there.
    t.Sequences().Add(name, std::make_unique<TSequence>(name, engine.iJobID, number, newCounterConnection(t, name), true));
    return QString::number(number);
}

void RegisterSequenceFunctions(TFunctionTable &t)
{
    // The first two rows are Direct because their handlers evaluate the node; the Stack rows
    // receive their two arguments ready in the list.
    t.Register({QStringLiteral("getnextsequence("), 91, TArgMode::Direct, 1, true, 0, &fnNext});
    t.Register({QStringLiteral("getcurrentsequence("), 92, TArgMode::Direct, 1, true, 0, &fnCurrent});
    t.Register({QStringLiteral("getnextcombsequence("), 93, TArgMode::Stack, 2, true, 0, &fnNextComb});
    t.Register({QStringLiteral("getcurrentcombsequence("), 94, TArgMode::Stack, 2, true, 0, &fnCurrentComb});
    t.Register({QStringLiteral("setsequence("), 103, TArgMode::Stack, 2, true, 0, &fnSet});
}

} // namespace vx
