// libFuzzer target over the rule language's compiler and evaluator. Every input is a rule text
// (UTF-8); each is run twice on a long-lived engine, the second time from the compiled cache, and
// must give the same outcome. The only failure a rule may end in is a rule error ("[ZIV-...]");
// anything else escaping the engine, a crash, a hang or a sanitizer report is a finding.
// Built and run by scripts/fuzz.sh, never by the default build or ctest.
#include "../tests/expr/ExprTestFunctions.h"
#include "expr/ucExprErrors.h"
#include "expr/ucUniCodeExpression.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vx;

namespace {

TExpression &engine()
{
    static int argc = 1;
    static char name[] = "fuzz_expr";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static TExpression *e = [] {
        TExpressionOptions o;
        o.functions = vxtest::ExprTestFunctions();
        o.userName = QStringLiteral("FUZZ");
        o.globalVar = QStringLiteral("g=1");
        auto *x = new TExpression(o);
        x->AddGroup(QStringLiteral("G1"));
        x->AddGroupItem(QStringLiteral("G1"), QStringLiteral("a"));
        return x;
    }();
    return *e;
}

void reset(TExpression &e)
{
    e.SetVariables(QStringLiteral("a=12.5\nb=3\nc=Smith\nd=\nn=x"));
    e.SetVariable(QStringLiteral("nul"), QString(), ftWideString, true);
}

// The outcome of one run: the result, or the error text.
QString outcome(TExpression &e, const QString &text)
{
    try {
        bool isNull = false;
        return QStringLiteral("=") + e.ExecExpression(text, isNull);
    } catch (const EExprError &err) {
        const QString &m = err.message();
        if (!m.startsWith(QLatin1String("[ZIV-")) || !m.endsWith(QLatin1String("\r\n"))) {
            std::fprintf(stderr, "malformed error text: %s\n", qPrintable(m));
            std::abort();
        }
        return QStringLiteral("!") + m;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    TExpression &e = engine();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Both runs start from the same variables, as assignments change them.
    reset(e);
    const QString first = outcome(e, text);
    reset(e);
    const QString again = outcome(e, QString(text.constData(), text.size()));  // another buffer
    const bool clock = text.contains(QLatin1String("_NOW"), Qt::CaseInsensitive) ||
                       text.contains(QLatin1String("_TIME"), Qt::CaseInsensitive) ||
                       text.contains(QLatin1String("_DATE"), Qt::CaseInsensitive);
    if (first != again && !clock) {
        std::fprintf(stderr, "compiled rerun differs:\n%s\n%s\n", qPrintable(first), qPrintable(again));
        std::abort();
    }
    // Leave nothing behind, so that the leak checker sees as many frees as allocations.
    e.Compiler().ClearCache();
    e.SetExpression(QString());
    reset(e);
    return 0;
}
