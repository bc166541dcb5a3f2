#pragma once
// The rule engine: evaluates the mapping expressions, validation rules and script statement texts
// of the suite's rule language. One master engine belongs to each job thread and each editor
// window that tests rules; it owns the variable store, the business groups and the global
// variables, and evaluates thousands of short texts, one ExecExpression call each.
//
// Each distinct text is compiled once into an immutable tree and kept (by text); every call then
// evaluates the kept tree against the current variables. An engine is used by one thread; engines
// share nothing that changes, so any number of them run in parallel.
#include "common/ucDateRoutines.h"
#include "common/ucFieldTypes.h"
#include "common/ucFormatSettings.h"
#include "expr/ucBusinessGroups.h"
#include "expr/ucExprFunctions.h"
#include "expr/ucExprRun.h"
#include "expr/ucExprTree.h"
#include "expr/ucVariables.h"

#include <QCollator>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace vx {

class TEngineTables;

// Resolves a variable name the store does not hold; sets handled when it gave a value.
using TExternalProc =
    std::function<void(const QString &VariableName, QVariant &VariableValue, bool &Handled, int Index)>;

struct TExpressionOptions {
    QString dateFormat = QStringLiteral("dd/mm/yyyy");
    QString timeFormat = QStringLiteral("hh:nn:ss");
    QString srcEncoding = QStringLiteral("ANSI");
    QString destEncoding = QStringLiteral("ANSI");
    double jobId = 0;
    QString engineConfig;   // engine parameters, "|"-separated NAME=value items
    QString globalVar;      // global variables, ","-separated NAME=value pieces
    QString userName;
    std::shared_ptr<const TFunctionTable> functions;  // null: TFunctionTable::Standard()
};

class TExpression {
public:
    explicit TExpression(const TExpressionOptions &options = {});
    TExpression(const TExpression &) = delete;
    TExpression &operator=(const TExpression &) = delete;
    ~TExpression();

    // Evaluates one text. Errors are raised as EExprError with the "[ZIV-...]" text.
    QString ExecExpression(const QString &pi_sExpression, bool &pio_isNull);
    // Compiles a text the way ExecExpression does; false when its parentheses do not balance.
    // Raises the text's parse error.
    bool initExpression(const QString &s);
    // The compiled text when it is no more than the name of a variable (a mapping that takes a
    // column as it is), else null. A caller that runs such a text for every record keeps it and
    // runs it with ExecNamed.
    std::shared_ptr<const TCompiledExpr> CompileNamed(const QString &text);
    // ExecExpression(text) for a text CompileNamed gave: the variable's value read from the
    // store without running the rule, with the same null flag and results of the last call.
    QString ExecNamed(const QString &text, const std::shared_ptr<const TCompiledExpr> &named, bool &pio_isNull);
    // The same value as the UTF-8 bytes it was set as (SetVariableBySlotUtf8), with the same
    // results of the last call, without decoding it; false where ExecNamed must run instead
    // (the variable was set as a text, or the text runs as a rule).
    bool ExecNamedUtf8(const std::shared_ptr<const TCompiledExpr> &named, QByteArrayView &utf8, bool &pio_isNull);

    // Variables.
    void SetVariable(const QString &sVarName, const QString &sValue, TFieldType pi_DataType, bool pi_bNull);
    QString GetVariable(const QString &sVarName, bool &pi_bNull, TFieldType &pio_FieldType) const;
    // Slot access for callers that set the same variables for every record (the record loader):
    // a slot stays valid while VariablesGeneration() is unchanged.
    int VariableSlot(const QString &sVarName) const { return fVariables->SlotOf(sVarName); }
    void SetVariableBySlot(int slot, const QString &sValue, TFieldType pi_DataType, bool pi_bNull)
    {
        fVariables->SetSlot(slot, sValue, pi_bNull, pi_DataType);
    }
    void SetVariableBySlotUtf8(int slot, QByteArrayView utf8, TFieldType pi_DataType, bool pi_bNull)
    {
        fVariables->SetSlotUtf8(slot, utf8, pi_bNull, pi_DataType);
    }
    uint64_t VariablesGeneration() const { return fVariables->Generation(); }
    // The Variables property: NAME=value lines; writing replaces every variable and re-creates
    // the pre-set, user, machine and global variables.
    QString Variables() const { return fVariables->Text(); }
    void SetVariables(const QString &value);
    TVariables &VarObj() { return *fVariables; }
    const TVariables &VarObj() const { return *fVariables; }
    QString GetAllVarables() const { return fVariables->GetAllVarables(); }

    // Global variables.
    int SetAllGlobalVariable(const QString &pi_sGlobalVar);
    int DeleteAllGlobalVariable(const QString &pi_sGlobalVar);
    QString SetGlobalVariable(const QString &name, const QString &value);
    // Pieces of a text split at every separator; an empty last piece counts only after a
    // trailing separator.
    static QStringList SplitByChar(const QString &text, QChar separator);

    // Business groups (filled before a job runs its rules). Unknown groups raise 1005, 1007, 1008.
    void AddGroup(const QString &sGroupName);
    void AddGroupItem(const QString &sGroupName, const QString &sItem);
    void DeleteGroup(const QString &sGroupName);
    void MergeGroups(const QString &SourceGroup, const QString &DestGroup);
    TBusinessGroups &Groups() { return fGroups; }
    // Translation and pattern tables, open record files, key counters, the address parser and
    // the regular-expression cache (created on first use, released with the engine).
    TEngineTables &Tables();

    // Formats and encodings.
    void SetSrcDateTimeFormat(const QString &pi_sDateFormat, const QString &pi_sTimeFormat);
    void SetEncoding(const QString &pi_sSrcEncoding, const QString &pi_sDestEncoding);
    void SetDestDateTimeFormat(const QString &pi_sDateFmt, const QString &pi_sTimeFmt);
    const TFormatSettings &DestDateTimeFormat() const { return fDestDataTimeFormat; }
    // The engine's own copy of the format settings the date reader and the date printing use.
    const TFormatSettings &DateSettings() const { return fDateSettings; }

    // Engine parameters.
    void SetEngineParameters();
    const QStringList &EngineParameters() const { return fEngineParameters; }

    // Properties.
    // The normalised text of the last call (or the text set here).
    QString Expression() const { return lastCompiled_ ? lastCompiled_->expression : fExpression; }
    void SetExpression(const QString &text)
    {
        fExpression = text;
        lastCompiled_.reset();
    }
    uint8_t ResultType() const { return fResultType; }
    uint8_t FunctionResultType() const { return fFunctionResultType; }
    QChar QuoteChar() const { return compiler_.Quote(); }
    void SetQuoteChar(QChar quote) { compiler_.SetQuote(quote); }
    void SetExternalProc(TExternalProc proc) { FExternalProc = std::move(proc); }
    const TExternalProc &ExternalProc() const { return FExternalProc; }
    const TFunctionTable &Functions() const { return compiler_.Functions(); }
    TExprCompiler &Compiler() { return compiler_; }
    // The error state of the last call (its latched state is visible here after it returned).
    bool ErrorState() const { return run_.fErr; }
    QString ErrorText() const { return run_.fErrText; }
    // Compares two texts for the ordering operators' text fallback (case-sensitive, English
    // collation, never the process locale).
    int CompareTexts(const QString &a, const QString &b);

    // Job context and formats.
    double iJobID = 0;
    int32_t iJobRunSeq = 1;
    int32_t iSearchWordCount = 5;
    QString sUserName;
    QString sGlobalVar;
    QString sSrcEncoding;
    QString sDestEncoding;
    QString sDateFormat;
    QString sTimeFormat;
    QString sDateTimeFormat;
    TDateTime fSysDate = 0;
    double dtDateResult = 0;
    bool bFileOutput = false;
    bool bTesting = false;

    // Results of the last call.
    TFieldType fResultDBType = ftUnknown;
    bool bVaraibleisNull = false;
    bool bisNull = false;
    bool isFunctionResultBool = false;
    bool isFunctionResultDateTime = false;

private:
    // The slot a text CompileNamed gave reads, with the results of the last call set as running
    // it would; 0 where the text must run as a rule.
    int namedSlot(const std::shared_ptr<const TCompiledExpr> &named);
    friend class TExprRun;
    void InitSystemVariables();
    void ApplyGlobalVariables();
    void applyDateOutput(QString &result);
    void takeRunResults();
    [[noreturn]] void raiseApiError(int code, const char *text, const QString &item);

    TExprCompiler compiler_;
    std::unique_ptr<TVariables> fVariables;
    TBusinessGroups fGroups;
    QStringList fEngineParameters;
    QStringList fGOBAL_Variables_Names;
    QStringList fGOBAL_Variables_Values;
    QStringList fGlobalVar;
    TFormatSettings fDateSettings;
    TFormatSettings fDestDataTimeFormat;
    bool destFormatsSet_ = false;  // the texts SetDestDateTimeFormat applied last
    QString lastDestDateFmt_, lastDestTimeFmt_;
    TExternalProc FExternalProc;
    std::optional<QCollator> collator_;
    QString fExpression = QStringLiteral("0");
    uint8_t fResultType = 0;
    uint8_t fFunctionResultType = 0;
    std::shared_ptr<const TCompiledExpr> lastCompiled_;
    uint64_t nodeEvaluations_ = 0;  // in the current call, nested evaluations included
    TExprRun run_;
    std::shared_ptr<TEngineTables> tables_;  // shared_ptr: destroyed without its full type here
};

} // namespace vx
