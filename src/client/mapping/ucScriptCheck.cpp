/*
 * Tries a sequence's script in the script engine against the source columns' test values, either
 * one time with message boxes or many times with timings. Both ways have prepare() build the
 * expression engine and the script engine on top of it, then put the columns and the reference
 * lists that the text names into the engine before the script runs. The engines, the loaded-list
 * flags and the running total of loading time are kept between calls, so a list loaded by one call
 * is there for the next.
 */
#include "ucScriptCheck.h"

#include "ucMemoEditText.h"

#include "client/common/ucPrompter.h"
#include "common/ucAppConstants.h"
#include "expr/ucJobEngineSetup.h"
#include "expr/ucUniCodeScripter.h"
#include "platform/vxError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>

namespace vx::client {

namespace {

// A plain substring search, so a trigger inside a comment or a longer name counts too. The text
// must already be in upper case, because the triggers are and the match is case-sensitive.
bool Names(const QString &upperText, std::initializer_list<const char *> triggers)
{
    return std::any_of(triggers.begin(), triggers.end(),
                       [&](const char *t) { return upperText.contains(QLatin1String(t)); });
}

} // namespace

TScriptCheck::TScriptCheck(TExpressionOptions options, DbConnection *repository)
    : options_(std::move(options)), repository_(repository)
{
    // Without a repository the load is skipped silently. The flags are set inside the load, so
    // they stay false and a later call asks again.
    RunLoading = [this](const TReferenceLoad &load) {
        if (repository_)
            load(*repository_);
    };
}

TScriptCheck::~TScriptCheck()
{
    // The script engine evaluates through the engine: it goes first.
    scripter_.reset();
    engine_.reset();
}

void TScriptCheck::prepare()
{
    if (!engine_) {
        if (repository_) {
            TJobEngineSetup setup;
            setup.jobId = 1;
            setup.userName = options_.userName;
            setup.engineConfig = options_.engineConfig;
            engine_ = CreateJobEngine(*repository_, setup);
            engine_->SetSrcDateTimeFormat(options_.dateFormat, options_.timeFormat);
            engine_->SetDestDateTimeFormat(options_.dateFormat, options_.timeFormat);
            engine_->sGlobalVar = options_.globalVar;
            engine_->SetAllGlobalVariable(options_.globalVar);
        } else {
            engine_ = std::make_unique<TExpression>(options_);
        }
    }
    // The script engine is given a bare pointer to the engine, so the engine must exist first and
    // must not be replaced while the script engine lives.
    if (!scripter_)
        scripter_ = std::make_unique<TScripter>(engine_.get());
}

void TScriptCheck::LoadReferenceData(const QString &text, bool ruleTriggers)
{
    prepare();
    const QString upper = text.toUpper();
    const bool trans = !flags_.bLoadedTransTable && Names(upper, {"TRANS(\""});
    const bool locality = !flags_.bLoadedParseAddress && Names(upper, {"PARSELOCALITYADDRESS("});
    const bool street = !flags_.bLoadedParseStreetAddress && Names(upper, {"PARSESTREETADDRESS("});
    const bool patterns = !flags_.bLoadedPatternGrps && Names(upper, {"REGEXP_REPLACETBL(\"", "REGEXP_REPLACETBLS(\""});
    const bool groups = !flags_.bLoadedBusGroups
        && (ruleTriggers ? Names(upper, {"INGROUP [\"", "INGROUP[\"", "CLASSIFYSTRING(", "GETPATTERN("})
                         : Names(upper, {"INGROUP [\"", "INGROUP[\"", "CLASSIFYSTRING(", "GETPATTERN(", "GROUPITEMCOUNT(",
                                         "GETGROUPITEM(", "GETRANDGROUPITEM("}));
    if (!(trans || locality || street || patterns || groups))
        return;
    TExpression &engine = *engine_;
    // The load refers to this call's locals, so a replacement runner has to finish it before
    // returning. Each flag is set after its list has loaded: a load that throws leaves it false,
    // and the list is tried again next time.
    RunLoading([&](DbConnection &db) {
        QElapsedTimer timer;
        timer.start();
        if (trans) {
            LoadTranslationTables(engine, db);
            flags_.bLoadedTransTable = true;
        }
        // Both address parsers read the regular-expression tables after their lists.
        if (locality || street) {
            LoadAddressLists(engine, db, 0, street);
            LoadPatternTables(engine, db);
            flags_.bLoadedPatternGrps = true;
            flags_.bLoadedParseAddress = flags_.bLoadedParseAddress || locality;
            flags_.bLoadedParseStreetAddress = flags_.bLoadedParseStreetAddress || street;
        }
        // `patterns` was worked out before the address branch ran, so the flag is read again: a
        // text naming both PARSELOCALITYADDRESS( and REGEXP_REPLACETBL(" loads the pattern tables
        // once.
        if (patterns && !flags_.bLoadedPatternGrps) {
            LoadPatternTables(engine, db);
            flags_.bLoadedPatternGrps = true;
        }
        if (groups) {
            LoadBusinessGroups(engine, db);
            flags_.bLoadedBusGroups = true;
        }
        // Timed inside the load, so a runner's wait for its connection is not counted.
        referenceTime_ += timer.elapsed();
    });
}

// Virtual columns get their test value here too; their rules are evaluated in loadEngineVariables.
// prepare() must have run, as engine_ is used unchecked.
void TScriptCheck::loadColumns(const QList<TScriptColumn> &columns)
{
    for (const TScriptColumn &c : columns)
        engine_->SetVariable(c.sFldName, c.sFldDefValue, StrToFieldType(c.sFldType), false);
}

void TScriptCheck::loadEngineVariables(const QString &script, const QList<TScriptColumn> &columns)
{
    // The lists go in before any rule is evaluated below, since a virtual column's rule may look
    // things up in them.
    LoadReferenceData(script);
    for (const TScriptColumn &c : columns) {
        if (c.bVirtual)
            LoadReferenceData(c.sFldMap, true);
    }
    engine_->SetVariables(QString());
    // As a job loads a record: real columns first, then the virtual ones in their order, so a
    // virtual column reads every real column whatever its position.
    for (const bool virtualPass : {false, true}) {
        for (const TScriptColumn &c : columns) {
            if (c.bVirtual != virtualPass)
                continue;
            QString value = c.sFldDefValue;
            if (c.bVirtual) {
                bool isNull = false;
                value = engine_->ExecExpression(c.sFldMap, isNull);
            }
            engine_->SetVariable(c.sFldName, value, StrToFieldType(c.sFldType), false);
        }
    }
}

bool TScriptCheck::ValidateScript(const QString &script, const QList<TScriptColumn> &columns, bool reportSuccess)
{
    try {
        prepare();
        loadColumns(columns);
        scripter_->SetScripts(script);
        LoadReferenceData(script);
        scripter_->Run();
    } catch (const EVxError &e) {
        DisplayErrorBox(e.message());
        return false;
    }
    // Checked after the run, so an error in the script itself is shown first, and a script without
    // its terminator has already run when this gives false.
    if (const QString missing = ScriptTerminatorError(script); !missing.isEmpty()) {
        DisplayErrorBox(missing);
        return false;
    }
    if (reportSuccess)
        DisplayInformationBox(QStringLiteral("Executed successfully"));
    return true;
}

QString TScriptCheck::Variables() const { return engine_ ? engine_->GetAllVarables() : QString(); }

QString TScriptCheck::RunTimed(const QString &script, const QList<TScriptColumn> &columns, int count)
{
    prepare();
    const qint64 referenceBefore = referenceTime_;
    QElapsedTimer timer;
    timer.start();
    int pass = 0;
    for (int i = 0; i < count; ++i) {
        loadEngineVariables(script, columns);
        // `pass` counts on through both loops: with a count of 60, events are handled after
        // loading pass 51 and again after running pass 42 (102 in all).
        if (++pass % 51 == 0)
            QCoreApplication::processEvents();
    }
    const qint64 loading = timer.elapsed();
    // The lists were loaded inside the loop just timed, so their share is taken out of the column
    // time below: 5000 ms of loading with 3000 ms for lists leaves 2000 ms for columns.
    const qint64 referenceTime = referenceTime_ - referenceBefore;
    QCoreApplication::processEvents();
    timer.restart();
    for (int i = 0; i < count; ++i) {
        scripter_->SetScripts(script);
        scripter_->Run();
        if (++pass % 51 == 0)
            QCoreApplication::processEvents();
    }
    const qint64 running = timer.elapsed();
    QCoreApplication::processEvents();
    return QStringLiteral("Scripts execution time: ") + FormatRunTime(running) + QStringLiteral("\r\n")
           + QStringLiteral("Source Columns loading time: ") + FormatRunTime(loading - referenceTime)
           + QStringLiteral("\r\n") + QStringLiteral("Reference data loading time: ") + FormatRunTime(referenceTime);
}

QString FormatRunTime(qint64 ms)
{
    // 3723004 ms gives "01:02:03.004". The widths are minimums and the hours do not wrap, so 100
    // hours gives "100:00:00.000".
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace vx::client
