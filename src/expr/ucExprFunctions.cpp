/*
 * Ties operation codes to their families and keeps the table through which functions are found.
 * Register checks an entry's code against the family ranges, then files it by name and, unless it
 * is Direct, by code as well. Standard fills one table through a series of register functions and
 * hands it out as const, so registration is over before a caller looks anything up.
 */
#include "expr/ucExprFunctions.h"

#include "expr/ucExprRun.h"
#include "expr/ucExprTree.h"
#include "expr/ucFnDate.h"
#include "expr/ucFnFile.h"
#include "expr/ucFnMath.h"
#include "expr/ucFnService.h"
#include "expr/ucFnText.h"
#include "expr/ucAddressFunctions.h"
#include "expr/ucLookupFunctions.h"
#include "expr/ucPatternDiscovery.h"
#include "expr/ucRecordFiles.h"
#include "expr/ucSequenceFunctions.h"

#include <stdexcept>

namespace vx {

namespace {

// Arithmetic, operand and comparison carry 0 for both error codes, because Register accepts no
// function in those families.
constexpr TExprFamilyInfo kArithmetic{TExprFamily::Arithmetic, rcNumber, 0, 0, false};
constexpr TExprFamilyInfo kOperand{TExprFamily::Operand, rcVariable, 0, 0, false};
constexpr TExprFamilyInfo kComparison{TExprFamily::Comparison, rcLogical, 0, 0, false};
constexpr TExprFamilyInfo kLogic{TExprFamily::Logic, rcLogical, 1024, 1025, true};
constexpr TExprFamilyInfo kDate{TExprFamily::Date, rcDate, 1023, 1031, false};
constexpr TExprFamilyInfo kService{TExprFamily::Service, rcService, 1024, 1025, true};
constexpr TExprFamilyInfo kMathematics{TExprFamily::Mathematics, rcNumber, 1024, 1025, true};
constexpr TExprFamilyInfo kText{TExprFamily::Text, rcText, 1030, 1031, false};
constexpr TExprFamilyInfo kNumberBase{TExprFamily::NumberBase, rcNumberBase, 1037, 1038, true};
constexpr TExprFamilyInfo kFile{TExprFamily::File, rcFile, 1039, 1040, true};

// not( x: "1" when x is below 1; logic( x: "1" when x as a whole number is at least 1.
QString fnNot(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const TExprNumber x = run.StrToNumber(run.EvalArgument(node));
    run.isFunctionResultBool = true;
    // The number is compared without being made whole first, so 0.5 still gives "1".
    return x < 1 ? QStringLiteral("1") : QStringLiteral("0");
}

QString fnLogic(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const int32_t x = run.StrToInteger(run.EvalArgument(node));
    run.isFunctionResultBool = true;
    return x < 1 ? QStringLiteral("0") : QStringLiteral("1");
}

} // namespace

const QString &TFuncArgs::emptyText()
{
    // A static text, because at() returns a reference that must stay valid after the call.
    static const QString empty;
    return empty;
}

QString TFuncArgs::join(QChar separator) const
{
    // As a list's join: nothing to join gives the null text.
    qsizetype total = count_ > 0 ? count_ - 1 : 0;
    // The total starts with the separators: three values of two characters need 2 + 6 = 8.
    for (qsizetype i = 0; i < count_; ++i)
        total += values_[i]->size();
    QString out;
    // Also true for a single empty value; two empty values total 1 and give just the separator.
    if (total == 0)
        return out;
    out.reserve(total);
    for (qsizetype i = 0; i < count_; ++i) {
        if (i > 0)
            out += separator;
        out += *values_[i];
    }
    return out;
}

// The ranges do not overlap, so the order of the tests is free. Codes 3 to 245 all have a family;
// 246 to 500 and those above 550 have none, and a function using one is refused by Register until
// a range here covers it.
const TExprFamilyInfo *ExprFamilyOfCode(int code)
{
    if (code >= 3 && code <= 30)
        return &kArithmetic;
    if (code == 31)
        return &kOperand;
    if (code >= 32 && code <= 48)
        return &kComparison;
    if (code >= 49 && code <= 65)
        return &kLogic;
    if ((code >= 66 && code <= 82) || (code >= 227 && code <= 237) || code == 241 || code == 242 ||
        code == 244 || code == 245)
        return &kDate;
    if (code >= 83 && code <= 113)
        return &kService;
    if (code >= 114 && code <= 154)
        return &kMathematics;
    if ((code >= 155 && code <= 195) || (code >= 223 && code <= 226) || code == 238 || code == 239 ||
        (code >= 501 && code <= 550))
        return &kText;
    if ((code >= 196 && code <= 216) || code == 243)
        return &kNumberBase;
    if ((code >= 217 && code <= 222) || code == 240)
        return &kFile;
    return nullptr;
}

void TFunctionTable::Register(const TFunctionDef &def)
{
    const TExprFamilyInfo *family = ExprFamilyOfCode(def.code);
    // FindByName compares exactly, so a name with capitals could never be found by its lower-case
    // form. The null test on family must stand before the tests that read it.
    if (!def.name.endsWith(u'(') || def.name != def.name.toLower() || !def.impl || !family ||
        family->family == TExprFamily::Arithmetic || family->family == TExprFamily::Operand ||
        family->family == TExprFamily::Comparison)
        throw std::logic_error("function entry out of the function families: " + def.name.toStdString());
    if (byName_.contains(def.name))
        throw std::logic_error("function registered twice: " + def.name.toStdString());
    // Each entry has its own allocation, so the pointers held by both maps survive growth of the
    // vector.
    defs_.push_back(std::make_unique<TFunctionDef>(def));
    const TFunctionDef *stored = defs_.back().get();
    byName_.insert(def.name, stored);
    // The first entry of a code keeps it; a later name sharing the code is reachable by name only.
    if (def.mode != TArgMode::Direct && !stackByCode_.contains(def.code))
        stackByCode_.insert(def.code, stored);
}

const TFunctionDef *TFunctionTable::FindByName(const QString &lowerName) const
{
    return byName_.value(lowerName, nullptr);
}

const TFunctionDef *TFunctionTable::FindStackByCode(TExprFamily family, int code) const
{
    // A code asked for under the wrong family gives null even when an entry exists for it.
    const TExprFamilyInfo *f = ExprFamilyOfCode(code);
    if (!f || f->family != family)
        return nullptr;
    return stackByCode_.value(code, nullptr);
}

std::shared_ptr<const TFunctionTable> TFunctionTable::Standard()
{
    // Initialised once even when several threads arrive together; if a registration throws, the
    // next call builds the table again.
    static const std::shared_ptr<const TFunctionTable> table = [] {
        auto t = std::make_shared<TFunctionTable>();
        RegisterOperatorFunctions(*t);
        RegisterGroupFunctions(*t);
        RegisterServiceFunctions(*t);
        RegisterMathFunctions(*t);
        RegisterNumberBaseFunctions(*t);
        RegisterTextFunctions(*t);
        RegisterDateFunctions(*t);
        RegisterFileFunctions(*t);
        RegisterLookupFunctions(*t);
        RegisterAddressFunctions(*t);
        RegisterSequenceFunctions(*t);
        RegisterRecordFileFunctions(*t);
        RegisterPatternDiscoveryFunctions(*t);
        return std::shared_ptr<const TFunctionTable>(std::move(t));
    }();
    return table;
}

void RegisterOperatorFunctions(TFunctionTable &table)
{
    // Both codes lie in the logic range 49 to 65, and the 0 before the function selects that
    // family's own code, 1025, for missing arguments.
    table.Register({QStringLiteral("not("), 49, TArgMode::Direct, 1, true, 0, &fnNot});
    table.Register({QStringLiteral("logic("), 50, TArgMode::Direct, 1, true, 0, &fnLogic});
}

} // namespace vx
