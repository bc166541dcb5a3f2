/*
 * Runs rule texts on an expression engine set up like a job's. makeEngine builds the expression
 * object and the scripter on top of it, LoadLists fills the reference lists a text names,
 * LoadSourceVariables sets the columns, and Evaluate or TimedRun then executes the text. The
 * bLoaded flags describe the current engine object, so building a new one clears them, and its
 * lists and column variables must be loaded again before rules that use them run.
 */
#include "ucMappingEngine.h"

#include "common/ucAppConstants.h"
#include "common/ucDBRoutines.h"
#include "common/vxSqlStatement.h"
#include "expr/ucJobEngineSetup.h"
#include "expr/ucUniCodeExpression.h"
#include "expr/ucUniCodeScripter.h"

#include "common/ucSequence.h"
#include "expr/ucEngineTables.h"

#include <QElapsedTimer>
#include <QScopeGuard>

namespace vx::client {

// LoadSourceVariables depends on this order: with iVertual 0 for real columns and 1 for virtual
// ones, the pairs (1, 1), (0, 2), (0, 1) of iVertual and position come back as (0, 1), (0, 2), (1,
// 1).
std::vector<TSourceColumnValue> ReadSourceColumns(DbConnection &db, double iMainCode, double iVerNum, double iCfgCode)
{
    SqlStatement q(db);
    q.setSql(QStringLiteral("select * from Imp_Src_Fld where iMainCode = :iMainCode and iVerNum = :iVerNum "
                            "and iCfgCode = :iCfgCode order by iVertual, iFldPosInFile"));
    q.setValue(u"iMainCode", iMainCode);
    q.setValue(u"iVerNum", iVerNum);
    q.setValue(u"iCfgCode", iCfgCode);
    q.exec();
    std::vector<TSourceColumnValue> columns;
    while (q.next()) {
        TSourceColumnValue c;
        c.sFldName = SqlValueText(q.value(QStringLiteral("sFldName")));
        c.sFldType = SqlValueText(q.value(QStringLiteral("sFldType")));
        c.sFldDefValue = SqlValueText(q.value(QStringLiteral("sFldDefValue")));
        c.sFldMap = SqlValueText(q.value(QStringLiteral("sFldMap")));
        c.bVirtual = q.numberValue(QStringLiteral("iVertual")) != 0;
        c.iFldPosInFile = int(q.numberValue(QStringLiteral("iFldPosInFile")));
        columns.push_back(c);
    }
    return columns;
}

TMappingEngine::TMappingEngine(DbConnection &repository, const QString &userName)
    : repository_(repository), userName_(userName)
{
    sEngineConfig_ = ReadEngineSettings(repository_).sEngineConfig;
    makeEngine(QString(), QString(), QString());
    // The first template window to refresh the engine builds it anew with its own formats.
    bEngineVarParamLoaded_ = false;
}

// The explicit resets matter because members are destroyed in reverse order of declaration, which
// would take OExpression_ before OScripter_.
TMappingEngine::~TMappingEngine()
{
    // The scripter evaluates through the engine: it goes first.
    OScripter_.reset();
    OExpression_.reset();
}

void TMappingEngine::makeEngine(const QString &dateFormat, const QString &timeFormat, const QString &globalVar)
{
    OScripter_.reset();
    OExpression_.reset();
    TJobEngineSetup setup;
    setup.jobId = 1;
    setup.userName = userName_;
    setup.engineConfig = sEngineConfig_;
    OExpression_ = CreateJobEngine(repository_, setup);
    const QString date = dateFormat.trimmed().isEmpty() ? QStringLiteral("dd/mm/yyyy") : dateFormat;
    const QString time = timeFormat.trimmed().isEmpty() ? QStringLiteral("hh:nn:ss") : timeFormat;
    OExpression_->SetSrcDateTimeFormat(date, time);
    OExpression_->SetDestDateTimeFormat(date, time);
    OExpression_->sGlobalVar = globalVar;
    OExpression_->SetAllGlobalVariable(globalVar);
    // Remembered so that SetGlobalVariables can later delete the variables this list defined.
    sCurrentGlobalVariables_ = globalVar;
    OScripter_ = std::make_unique<TScripter>(OExpression_.get());
    // A new engine holds no lists and no source columns.
    bLoadedTransTable = bLoadedBusGroups = bLoadedPatternGrps = bLoadedParseAddress = false;
    bEngineVarParamLoaded_ = true;
}

// The first call after construction builds a new engine and so drops lists and columns loaded
// before it; later calls keep them. Blank formats then mean the engine's current ones, not the
// defaults: with date "yyyy-mm-dd", a blank time and a current time format of "hh:nn:ss",
// sDateTimeFormat becomes "yyyy-mm-dd hh:nn:ss".
void TMappingEngine::RefreshExpressionObjects(const QString &dateFormat, const QString &timeFormat,
                                              const QString &globalVar)
{
    if (!bEngineVarParamLoaded_) {
        makeEngine(dateFormat, timeFormat, globalVar);
        return;
    }
    const QString date = dateFormat.trimmed().isEmpty() ? OExpression_->sDateFormat : dateFormat;
    const QString time = timeFormat.trimmed().isEmpty() ? OExpression_->sTimeFormat : timeFormat;
    OExpression_->SetSrcDateTimeFormat(date, time);
    OExpression_->SetDestDateTimeFormat(date, time);
    OExpression_->sDateTimeFormat = date + QLatin1Char(' ') + time;
    SetGlobalVariables(globalVar);
}

void TMappingEngine::SetGlobalVariables(const QString &globalVar)
{
    // Deletion comes first: done after the set, it would also remove new variables that share a
    // name with an old one.
    OExpression_->DeleteAllGlobalVariable(sCurrentGlobalVariables_);
    OExpression_->SetAllGlobalVariable(globalVar);
    OExpression_->sGlobalVar = globalVar;
    sCurrentGlobalVariables_ = globalVar;
}

// The flag is set only after the load returns, so a load that throws is tried again by the next
// text that needs it. A later change to iMaxItemsToLoad does not reach lists already loaded.
void TMappingEngine::LoadTransTables()
{
    lstTranTbls = LoadTranslationTables(*OExpression_, repository_, ItemsLoadedAtLimit(iMaxItemsToLoad));
    bLoadedTransTable = true;
}

void TMappingEngine::LoadBusGroups()
{
    lstBusGrp = LoadBusinessGroups(*OExpression_, repository_, ItemsLoadedAtLimit(iMaxItemsToLoad));
    bLoadedBusGroups = true;
}

void TMappingEngine::LoadPatternGrps()
{
    LoadPatternTables(*OExpression_, repository_, 0);
    bLoadedPatternGrps = true;
}

// Differs from LoadParseAddress only in the last argument and sets the same flag, so LoadLists
// does not load the address lists again after either one.
void TMappingEngine::LoadParseAddressLists()
{
    LoadAddressLists(*OExpression_, repository_, ItemsLoadedAtLimit(iMaxItemsToLoad), false);
    LoadPatternGrps();
    bLoadedParseAddress = true;
}

void TMappingEngine::LoadParseAddress()
{
    LoadAddressLists(*OExpression_, repository_, ItemsLoadedAtLimit(iMaxItemsToLoad), true);
    LoadPatternGrps();
    bLoadedParseAddress = true;
}

// Marks are searched as plain substrings ignoring case, so a mark inside a quoted string also
// triggers a load. Once a list is loaded, its flag keeps later texts from reading it from the
// repository again.
void TMappingEngine::LoadLists(const QString &text, bool afterLoadScript)
{
    const auto has = [&text](std::initializer_list<const char *> marks) {
        for (const char *m : marks) {
            if (text.contains(QLatin1String(m), Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    const bool groups = afterLoadScript
        ? has({"InGroup [\"", "InGroup[\"", "ClassifyString(", "GetPattern(", "GroupItemCount(", "GetRandGroupItem(",
               "GetMaskedGroupItem(", "GetGroupItem("})
        : has({"InGroup [", "InGroup[", "ClassifyString(", "GetPattern(", "GroupItemCount(", "GetRandGroupItem(",
               "GetMaskedGroupItem(", "GetGroupItem("});
    if (groups && !bLoadedBusGroups)
        LoadBusGroups();
    if ((afterLoadScript ? has({"Trans(\""}) : has({"Trans("})) && !bLoadedTransTable)
        LoadTransTables();
    // This test stands before the pattern test because LoadParseAddress loads the pattern tables
    // too: "ParseStreetAddress(x)" with both flags clear loads them once, and the last test is
    // then false.
    if (has({"ParseLocalityAddress(", "ParseStreetAddress("}) && !bLoadedParseAddress)
        LoadParseAddress();
    if (has({"Regexp_ReplaceTbl(", "Regexp_ReplaceTbls(", "ParseStreetAddress(", "ParseLocalityAddress("})
        && !bLoadedPatternGrps)
        LoadPatternGrps();
}

// The columns are set in one pass, so the caller must pass real ones before virtual ones, as
// ReadSourceColumns returns them; a virtual rule sees only the columns set before it.
void TMappingEngine::LoadSourceVariables(const std::vector<TSourceColumnValue> &columns,
                                         const QString &afterLoadScripts)
{
    LoadLists(afterLoadScripts, true);
    OExpression_->SetVariables(QString());
    // Real columns take their test values first; virtual columns then evaluate by position, so
    // a virtual column reads every real column whatever their codes (as a job loads a record).
    for (const TSourceColumnValue &c : columns) {
        QString value = c.sFldDefValue;
        if (c.bVirtual) {
            LoadLists(c.sFldMap);
            bool isNull = false;
            value = OExpression_->ExecExpression(c.sFldMap, isNull);
        }
        OExpression_->SetVariable(c.sFldName, value, StrToFieldType(c.sFldType), false);
    }
    // The scripts run last, when the variables of all columns are set.
    if (!afterLoadScripts.trimmed().isEmpty()) {
        OScripter_->SetScripts(afterLoadScripts);
        OScripter_->Run();
    }
}

// Ignores the flags and reads the lists anew. They go before the columns because virtual rules may
// use them during LoadSourceVariables.
void TMappingEngine::ReloadAll(const std::vector<TSourceColumnValue> &columns, const QString &afterLoadScripts)
{
    LoadBusGroups();
    LoadTransTables();
    LoadParseAddress();
    LoadPatternGrps();
    LoadSourceVariables(columns, afterLoadScripts);
}

TEvaluation TMappingEngine::Evaluate(const QString &text)
{
    TEvaluation r;
    // Cleared by hand so that a true value left by an earlier text is not reported for this one.
    OExpression_->isFunctionResultDateTime = false;
    r.sResult = OExpression_->ExecExpression(text, r.isNull);
    r.iRetType = OExpression_->ResultType();
    r.fFunctionResultType = OExpression_->FunctionResultType();
    r.bFunctionResultBool = OExpression_->isFunctionResultBool;
    r.isFunctionResultDateTime = OExpression_->isFunctionResultDateTime;
    return r;
}

qint64 TMappingEngine::TimedRun(const QString &text, int count, uint8_t *functionResultType, DbConnection *counters)
{
    // On a worker's connection the run draws from counters of its own: a counter keeps the
    // connection it was made on, and the worker's closes when the run ends. They give back
    // their unused blocks on that connection before it closes, and the editor's counters,
    // made on the repository connection, are not touched from the worker's thread.
    TEngineTables &tables = OExpression_->Tables();
    TSequenceList runCounters;
    TSequenceList *const ownCounters = &tables.Sequences();
    DbConnection *const own = tables.SequenceConnection();
    if (counters) {
        tables.SetSequenceList(&runCounters);
        tables.SetSequenceConnection(counters);
    }
    // Runs on a throw as well as on return. Being declared after runCounters, it is destroyed
    // first, so the tables point back to the editor's list before the local one is gone.
    const auto restore = qScopeGuard([&tables, own, ownCounters] {
        tables.SetSequenceConnection(own);
        tables.SetSequenceList(ownCounters);
    });
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        bool isNull = false;
        OExpression_->ExecExpression(text, isNull);
    }
    if (functionResultType)
        *functionResultType = OExpression_->FunctionResultType();
    return timer.elapsed();
}

QString TimedRunText(int count, qint64 elapsedMs)
{
    // Minutes, seconds and milliseconds wrap but hours do not: 3723004 ms splits into 1, 2, 3 and
    // 4 and shows as 01:02:03.004, while 90000000 ms shows as 25:00:00.000.
    const qint64 h = elapsedMs / 3600000, m = elapsedMs / 60000 % 60, s = elapsedMs / 1000 % 60, z = elapsedMs % 1000;
    return QStringLiteral("Validation Count: %1\r\n\r\nExecution time: %2:%3:%4.%5")
        .arg(count)
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(z, 3, 10, QLatin1Char('0'));
}

} // namespace vx::client
