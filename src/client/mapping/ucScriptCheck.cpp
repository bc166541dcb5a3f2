#include "ucScriptCheck.h"

#include "ucMemoEditText.h"

#include "client/common/ucPrompter.h"
#include "common/ucAppConstants.h"
#include "expr/ucUniCodeScripter.h"
#include "platform/vxError.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace vx::client {

TScriptCheck::TScriptCheck(TExpressionOptions options) : options_(std::move(options)) {}

TScriptCheck::~TScriptCheck() = default;

void TScriptCheck::prepare()
{
    if (!engine_)
        engine_ = std::make_unique<TExpression>(options_);
    if (!scripter_)
        scripter_ = std::make_unique<TScripter>(engine_.get());
}

void TScriptCheck::loadColumns(const QList<TScriptColumn> &columns)
{
    for (const TScriptColumn &c : columns)
        engine_->SetVariable(c.sFldName, c.sFldDefValue, StrToFieldType(c.sFldType), false);
}

bool TScriptCheck::ValidateScript(const QString &script, const QList<TScriptColumn> &columns, bool reportSuccess)
{
    try {
        prepare();
        loadColumns(columns);
        scripter_->SetScripts(script);
        scripter_->Run();
    } catch (const EVxError &e) {
        DisplayErrorBox(e.message());
        return false;
    }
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
    // Reference lists are not loaded here, so their share of the time is zero.
    const qint64 referenceTime = 0;
    QElapsedTimer timer;
    timer.start();
    int pass = 0;
    for (int i = 0; i < count; ++i) {
        loadColumns(columns);
        if (++pass % 51 == 0)
            QCoreApplication::processEvents();
    }
    const qint64 loading = timer.elapsed();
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
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace vx::client
