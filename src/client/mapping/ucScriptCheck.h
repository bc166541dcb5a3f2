#pragma once
// Checking a sequence's script in the script engine against the source columns' test values:
// once (errors and a missing "End." are shown) or many times with timings. The engine and the
// script engine are made on first use and kept while the editor is open; the reference lists a
// script names are loaded into it once, when first named.
#include "ucMappingEngine.h"
#include "expr/ucUniCodeExpression.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace vx {
class DbConnection;
class TScripter;
}

namespace vx::client {

// One source column as the script sees it: the rule editor's source column (name, type, test
// value; a virtual column's value is its mapping rule evaluated, in timed runs).
using TScriptColumn = TSourceColumnValue;

// The reference lists the script editor loads when a text names them.
struct TReferenceDataFlags {
    bool bLoadedTransTable = false;
    bool bLoadedBusGroups = false;
    bool bLoadedPatternGrps = false;
    bool bLoadedParseAddress = false;
    bool bLoadedParseStreetAddress = false;
};

// Runs a loading of reference lists on a repository connection: at once on the check's own
// repository, or (the editor's way) behind the wait form on a worker's connection.
using TReferenceLoad = std::function<void(DbConnection &)>;
using TReferenceLoadRunner = std::function<void(const TReferenceLoad &)>;

class TScriptCheck {
public:
    // Without a repository the engine has no key counters and no reference lists; with one, the
    // engine is set up as a job's (its counters and file roots on that connection) with
    // `userName`, and the lists a script names are read from it.
    explicit TScriptCheck(TExpressionOptions options, DbConnection *repository = nullptr);
    ~TScriptCheck();

    // Runs the script once with the columns set as variables. A failure or a missing "End." is
    // shown in the error box and gives false; "Executed successfully" is shown when asked.
    bool ValidateScript(const QString &script, const QList<TScriptColumn> &columns, bool reportSuccess);
    // The engine's variables after the last run.
    QString Variables() const;

    // Loads the columns and runs the script `count` times; the three timing lines of the
    // information box, or the first error (raised). The lists that the script and the virtual
    // columns' rules name are loaded on the way, and their time is told apart.
    QString RunTimed(const QString &script, const QList<TScriptColumn> &columns, int count);

    // Loads the reference lists the text names that are not loaded yet. `ruleTriggers` judges a
    // virtual column's rule, where only the InGroup forms, "ClassifyString(" and "GetPattern("
    // ask for the business groups.
    void LoadReferenceData(const QString &text, bool ruleTriggers = false);
    const TReferenceDataFlags &Flags() const { return flags_; }
    // Milliseconds spent loading reference lists.
    qint64 ReferenceDataTime() const { return referenceTime_; }
    // How loadings run; by default at once on the repository given.
    TReferenceLoadRunner RunLoading;

private:
    void prepare();
    void loadColumns(const QList<TScriptColumn> &columns);
    void loadEngineVariables(const QString &script, const QList<TScriptColumn> &columns);

    TExpressionOptions options_;
    DbConnection *repository_;
    std::unique_ptr<TExpression> engine_;
    std::unique_ptr<TScripter> scripter_;
    TReferenceDataFlags flags_;
    qint64 referenceTime_ = 0;
};

// A duration as "hh:nn:ss.zzz".
QString FormatRunTime(qint64 milliseconds);

} // namespace vx::client
