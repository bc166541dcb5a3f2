#pragma once
// The rule editor's engine: a rule engine set up as a job's (the shared set-up), the reference
// lists loaded lazily when a rule names a function that needs them ("Max Buffered Items" + 1
// items per translation table, business group and address list), and the sequence's source
// columns as variables with their test values, set in the processing server's order (real
// columns first, then virtual columns by position, each evaluated from its own rule).
#include "common/vxDbConnection.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx {
class TExpression;
class TScripter;
}

namespace vx::client {

// One source column as the engine receives it.
struct TSourceColumnValue {
    QString sFldName;
    QString sFldType;
    QString sFldDefValue;  // the test value
    QString sFldMap;       // a virtual column's rule
    bool bVirtual = false;
    int iFldPosInFile = 0; // the column's position in the source
};

// The sequence's source columns in the server's order: "order by iVertual, iFldPosInFile".
std::vector<TSourceColumnValue> ReadSourceColumns(DbConnection &db, double iMainCode, double iVerNum, double iCfgCode);

// The result of one evaluation.
struct TEvaluation {
    QString sResult;
    bool isNull = false;
    uint8_t iRetType = 0;
    uint8_t fFunctionResultType = 0;
    bool bFunctionResultBool = false;
    bool isFunctionResultDateTime = false;
};

class TMappingEngine {
public:
    // `repository` serves the reference lists, the engine settings, the key counters and the
    // file roots; userName is the signed-in user.
    TMappingEngine(DbConnection &repository, const QString &userName);
    ~TMappingEngine();
    TMappingEngine(const TMappingEngine &) = delete;
    TMappingEngine &operator=(const TMappingEngine &) = delete;

    TExpression &Expression() { return *OExpression_; }

    // The engine made anew with these formats (blank: "dd/mm/yyyy", "hh:nn:ss") and global
    // variables; once made, only its formats and global variables change.
    void RefreshExpressionObjects(const QString &dateFormat, const QString &timeFormat, const QString &globalVar);
    // Replaces the global variables last set with those of the list (name=value, ",").
    void SetGlobalVariables(const QString &globalVar);

    // ---- reference lists ----
    int iMaxItemsToLoad = 1000;
    bool bLoadedTransTable = false, bLoadedBusGroups = false, bLoadedPatternGrps = false,
         bLoadedParseAddress = false;
    QStringList lstBusGrp, lstTranTbls;
    void LoadTransTables();
    void LoadBusGroups();
    void LoadPatternGrps();
    void LoadParseAddressLists();
    void LoadParseAddress();
    // Loads the lists the text names, each only while its flag is clear. The after-load
    // scripts name translation tables and groups with a double quote after the marker.
    void LoadLists(const QString &text, bool afterLoadScript = false);

    // ---- source columns ----
    // Clears the variables, sets the columns (virtual ones evaluated, the lists their rules
    // need loaded first) and runs the after-load scripts when they are not blank.
    void LoadSourceVariables(const std::vector<TSourceColumnValue> &columns, const QString &afterLoadScripts);
    // Every list reloaded, then the columns as above (the editor's Refresh).
    void ReloadAll(const std::vector<TSourceColumnValue> &columns, const QString &afterLoadScripts);

    // ---- evaluation ----
    TEvaluation Evaluate(const QString &text);
    // Evaluates the text `count` times; the milliseconds taken. Engine errors raise. A run on a
    // worker thread passes the worker's own connection: the key counters use it for the run
    // and the repository connection again afterwards.
    qint64 TimedRun(const QString &text, int count, uint8_t *functionResultType = nullptr,
                    DbConnection *counters = nullptr);

private:
    void makeEngine(const QString &dateFormat, const QString &timeFormat, const QString &globalVar);

    DbConnection &repository_;
    QString userName_;
    QString sEngineConfig_;
    QString sCurrentGlobalVariables_;
    bool bEngineVarParamLoaded_ = false;
    std::unique_ptr<TScripter> OScripter_;
    std::unique_ptr<TExpression> OExpression_;
};

// The information text of a timed run: "Validation Count: ", the count, two line breaks,
// "Execution time: " and the time as hh:nn:ss.zzz.
QString TimedRunText(int count, qint64 elapsedMs);

} // namespace vx::client
