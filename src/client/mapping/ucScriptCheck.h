#pragma once
// Checking a sequence's script in the script engine against the source columns' test values:
// once (errors and a missing "End." are shown) or many times with timings. The engine and the
// script engine are made on first use and kept while the editor is open.
#include "expr/ucUniCodeExpression.h"

#include <QList>
#include <QString>
#include <memory>

namespace vx {
class TScripter;
}

namespace vx::client {

// One source column as the script sees it: its name, test value and type text.
struct TScriptColumn {
    QString sFldName;
    QString sFldDefValue;
    QString sFldType;
};

class TScriptCheck {
public:
    explicit TScriptCheck(TExpressionOptions options);
    ~TScriptCheck();

    // Runs the script once with the columns set as variables. A failure or a missing "End." is
    // shown in the error box and gives false; "Executed successfully" is shown when asked.
    bool ValidateScript(const QString &script, const QList<TScriptColumn> &columns, bool reportSuccess);
    // The engine's variables after the last run.
    QString Variables() const;

    // Loads the columns and runs the script `count` times; the three timing lines of the
    // information box, or the first error (raised).
    QString RunTimed(const QString &script, const QList<TScriptColumn> &columns, int count);

private:
    void prepare();
    void loadColumns(const QList<TScriptColumn> &columns);

    TExpressionOptions options_;
    std::unique_ptr<TExpression> engine_;
    std::unique_ptr<TScripter> scripter_;
};

// A duration as "hh:nn:ss.zzz".
QString FormatRunTime(qint64 milliseconds);

} // namespace vx::client
