#include "expr/ucExprRun.h"

#include "common/ucTextRoutines.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprMask.h"
#include "expr/ucExprTokenizer.h"
#include "expr/ucExprTree.h"
#include "expr/ucUniCodeExpression.h"

#include <climits>
#include <cmath>

namespace vx {

namespace {

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

inline const QString &boolText(bool b) { return b ? kOne : kZero; }

// Integral powers by repeated squaring, the general power function's way for whole exponents.
TExprNumber intPower(TExprNumber base, long long exponent)
{
    unsigned long long e = exponent < 0 ? 0ULL - (unsigned long long)exponent : (unsigned long long)exponent;
    TExprNumber result = 1;
    TExprNumber b = base;
    while (e) {
        if (e & 1)
            result *= b;
        b *= b;
        e >>= 1;
    }
    if (exponent < 0) {
        if (result == 0)
            fault::Raise(fault::ZeroDivide);
        result = 1 / result;
    }
    return result;
}

// Truncating division or its remainder (with the sign of the dividend), with the run-time's
// faults where the processor would trap.
TExprNumber integerDivision(int32_t l, int32_t r, bool remainder)
{
    if (r == 0)
        fault::Raise(fault::IntDivideByZero);
    if (l == INT32_MIN && r == -1)
        throw EExprRuntimeFault(QStringLiteral("Integer overflow"));
    return remainder ? l % r : l / r;
}

TExprNumber power(TExprNumber base, TExprNumber exponent)
{
    if (exponent == 0)
        return 1;
    if (base == 0 && exponent > 0)
        return 0;
    if (std::trunc(exponent) == exponent && std::fabs(exponent) <= TExprNumber(INT_MAX))
        return intPower(base, (long long)exponent);
    if (base < 0)
        fault::Raise(fault::InvalidOp);
    if (base == 0)
        fault::Raise(fault::ZeroDivide);
    return std::exp(exponent * std::log(base));
}

} // namespace

const QString &TExprRun::FrameMarker()
{
    static const QString marker = QString(QChar(0x1C)) + QChar(0x1B);
    return marker;
}

TExprRun::TExprRun(TExpression &engine, int depth) : engine_(engine), depth_(depth)
{
    static const QString none;
    expression_ = &none;
}

void TExprRun::RaiseExprError(const QString &text, int code)
{
    if (fErr)
        return;
    fErrText = FormatExprErrorText(code, text);
    fErr = true;
    throw EExprError(code, fErrText);
}

TExprNumber TExprRun::StrToNumber(const QString &text)
{
    TExprNumber v = 0;
    if (!TryParseExprNumber(text, v)) {
        RaiseExprError(QLatin1String(exprmsg::ConvertToNumeric) + text, 1000);
        return 0;
    }
    return v;
}

int32_t TExprRun::StrToInteger(const QString &text)
{
    if (fErr)
        return 0;
    return ExprNumberToInt32(StrToNumber(text));
}

QString TExprRun::numberText(TExprNumber value)
{
    if (std::isnan(value))
        fault::Raise(fault::InvalidOp);
    if (std::isinf(value))
        fault::Raise(fault::Overflow);
    return ExprNumberToText(value);
}

TExprNumber TExprRun::numberOf(const TExprNode *node)
{
    // What Eval would print and StrToNumber read back, without the text where that is possible:
    // a literal's number was read when the rule was compiled, and an arithmetic result is read
    // back from its printed digits.
    if (!fErr && !node->malformed) {
        if (node->numberValid) {
            isFunctionResultBool = false;
            isFunctionResultDateTime = false;
            return node->number;
        }
        switch (node->opId) {
        case tok::Operand:
            if (node->operandKind == TOperandKind::Named) {
                // The stored text is read in place.
                const QString *text = namedValue(node);
                if (text) {
                    TExprNumber v = 0;
                    if (TryParseExprNumber(*text, v))
                        return v;
                    return StrToNumber(*text);
                }
            }
            break;
        case tok::Plus: case tok::Minus: case tok::Mul: case tok::Div:
        case tok::Power: case tok::Negate: case tok::IntDiv: case tok::Mod: {
            isFunctionResultBool = false;
            isFunctionResultDateTime = false;
            const TExprNumber x = arithmetic(node);
            if (std::isnan(x))
                fault::Raise(fault::InvalidOp);
            if (std::isinf(x))
                fault::Raise(fault::Overflow);
            return ExprNumberReadBack(x);
        }
        default:
            break;
        }
    }
    return StrToNumber(Eval(node));
}

int32_t TExprRun::integerOf(const TExprNode *node)
{
    // StrToInteger(Eval(node)): the node is evaluated first, and a latched error then gives 0.
    const TExprNumber x = numberOf(node);
    return fErr ? 0 : ExprNumberToInt32(x);
}

TExprNumber TExprRun::arithmetic(const TExprNode *node)
{
    countEvaluation();
    switch (node->opId) {
    case tok::Plus: {
        const TExprNumber l = numberOf(node->left);
        return l + numberOf(node->right);
    }
    case tok::Minus: {
        const TExprNumber l = numberOf(node->left);
        return l - numberOf(node->right);
    }
    case tok::Mul: {
        const TExprNumber l = numberOf(node->left);
        return l * numberOf(node->right);
    }
    case tok::Div: {
        const TExprNumber l = numberOf(node->left);
        const TExprNumber r = numberOf(node->right);
        if (r == 0)
            fault::Raise(l == 0 ? fault::InvalidOp : fault::ZeroDivide);
        return l / r;
    }
    case tok::Power: {
        const TExprNumber l = numberOf(node->left);
        return power(l, numberOf(node->right));
    }
    case tok::Negate:
        return -numberOf(node->left);
    case tok::IntDiv: {
        // div reads its right operand first, mod its left.
        const int32_t r = integerOf(node->right);
        return integerDivision(integerOf(node->left), r, false);
    }
    default: {  // mod
        const int32_t l = integerOf(node->left);
        return integerDivision(l, integerOf(node->right), true);
    }
    }
}

bool TExprRun::truthOf(const TExprNode *node)
{
    return numberOf(node) >= 1;
}

void TExprRun::insertParam(const QString &value)
{
    // The value goes just below the innermost frame's code and marker.
    const qsizetype at = qsizetype(fFParams.size()) - 2;
    if (at < 0)
        throw EExprRuntimeFault(QStringLiteral("List index out of bounds (%1)").arg(at));
    fFParams.insert(fFParams.begin() + at, value);
}

QString TExprRun::Execute(const TCompiledExpr &expr, bool &pio_isNull)
{
    fResultDBType = ftUnknown;
    // A stale null flag from an earlier call would write NULL for a value that is not null.
    bVaraibleisNull = false;
    if (expr.empty)
        return {};
    expression_ = &expr.expression;
    fFParams.clear();
    fErr = false;
    fErrText.clear();
    if (expr.errorCode != 0) {
        fErr = true;
        fErrText = expr.errorMessage;
        throw EExprError(expr.errorCode, expr.errorMessage);
    }
    if (!expr.ok || !expr.root)
        return {};  // the parentheses do not balance: nothing to evaluate
    QString result;
    QString failure;
    try {
        result = Eval(expr.root);
        resultType = expr.root->category;
        pio_isNull = bVaraibleisNull;
        return result;
    } catch (const EExprError &) {
        throw;
    } catch (const EVxError &e) {
        failure = e.message();
    } catch (const std::bad_alloc &) {
        failure = QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (failure.startsWith(QLatin1String("[ZIV-")))
        throw EExprError(failure.mid(5, 4).toInt(), failure);
    // In the latched state this records nothing and the call ends with the empty text.
    RaiseExprError(failure + QStringLiteral(": ") + *expression_, 1046);
    return {};
}

QString TExprRun::runNested(const TCompiledExpr &expr, bool &pio_isNull)
{
    if (depth_ >= kMaxExprNesting)
        throw EExprRuntimeFault(QStringLiteral("Stack overflow"));
    TExprRun nested(engine_, depth_ + 1);
    return nested.Execute(expr, pio_isNull);
}

QString TExprRun::EvalSubExpression(const QString &text, bool &pio_isNull)
{
    const auto compiled = engine_.Compiler().Compile(text);
    return runNested(*compiled, pio_isNull);
}

QString TExprRun::EvalArgument(const TExprNode &functionNode)
{
    return Eval(functionNode.left);
}

void TExprRun::countEvaluation()
{
    // Ordering comparisons in the latched state evaluate their operands again, and nested
    // ones double the work at every level: a text can ask for more evaluations than any job
    // can wait for. Past the limit every node fails at once, also where a function catches.
    if (++engine_.nodeEvaluations_ > kMaxNodeEvaluations)
        throw EExprError(1046, FormatExprErrorText(1046, QStringLiteral("Expression too complex: ") + *expression_));
}

QString TExprRun::Eval(const TExprNode *node)
{
    countEvaluation();
    isFunctionResultBool = false;
    isFunctionResultDateTime = false;
    if (fErr)
        return {};
    if (node->malformed) {
        RaiseExprError(QLatin1String(exprmsg::InvalidOpCode) + QString::number(node->opId), 1017);
        return {};
    }
    switch (node->opId) {
    case tok::Number:
    case tok::Text:
        return node->value;
    case tok::Operand:
        return evalOperand(node);
    case tok::Plus:
    case tok::Minus:
    case tok::Mul:
    case tok::Div:
    case tok::Power:
    case tok::Negate:
        return numberText(arithmetic(node));
    case tok::Eq:
    case tok::Ne: {
        const QString l = Eval(node->left);
        const QString r = Eval(node->right);
        isFunctionResultBool = true;
        return boolText((l == r) == (node->opId == tok::Eq));
    }
    case tok::Lt:
    case tok::Le:
    case tok::Gt:
    case tok::Ge:
        return evalOrdering(node);
    case tok::And: {
        bool result = truthOf(node->left);
        if (result)
            result = truthOf(node->right);
        isFunctionResultBool = true;
        return boolText(result);
    }
    case tok::Or: {
        bool result = truthOf(node->left);
        if (!result)
            result = truthOf(node->right);
        isFunctionResultBool = true;
        return boolText(result);
    }
    case tok::In:
        return evalIn(node);
    case tok::InGroup:
        return evalInGroup(node);
    case tok::Like:
    case tok::Wildcard: {
        const QString mask = Eval(node->right);
        const QString value = Eval(node->left);
        const bool match = MatchesFileMask(value, mask, node->opId == tok::Like);
        isFunctionResultBool = true;
        return boolText(match);
    }
    case tok::Semicolon:
        Eval(node->left);
        return Eval(node->right);
    case tok::Comma: {
        insertParam(Eval(node->right));
        return Eval(node->left);
    }
    case tok::Concat: {
        const QString r = Eval(node->right);
        return Eval(node->left) + r;
    }
    case tok::IntDiv:
    case tok::Mod:
        return QString::number(int32_t(arithmetic(node)));
    default:
        break;
    }
    if (node->function)
        return evalFunction(node);
    if (!ExprFamilyOfCode(node->opId))
        RaiseExprError(QLatin1String(exprmsg::InvalidOpCode) + QString::number(node->opId), 1017);
    return {};  // a code of a family that has no operation for it
}

QString TExprRun::evalOrdering(const TExprNode *node)
{
    auto holds = [&](int sign) {
        switch (node->opId) {
        case tok::Lt: return sign < 0;
        case tok::Le: return sign <= 0;
        case tok::Gt: return sign > 0;
        default: return sign >= 0;
        }
    };
    const TExprNumber l = numberOf(node->left);
    const TExprNumber r = numberOf(node->right);
    // Numbers are compared at double precision.
    const double ld = double(l);
    const double rd = double(r);
    bool result = holds(ld < rd ? -1 : (ld > rd ? 1 : 0));
    if (fErr) {
        // An error was caught inside an operand: compare the operands as texts instead.
        fErr = false;
        fErrText.clear();
        const QString ls = Eval(node->left);
        const QString rs = Eval(node->right);
        result = holds(engine_.CompareTexts(ls, rs));
    }
    isFunctionResultBool = true;
    return boolText(result);
}

QString TExprRun::evalIn(const TExprNode *node)
{
    QString value = Eval(node->left);
    QString prepared;
    int listError;
    if (node->constList && !fErr) {
        prepared = node->preparedList;
        listError = node->listError;
    } else {
        const QString list = Eval(node->right);
        if (fErr)
            return kZero;
        listError = TExprCompiler::PrepareInList(list, engine_.QuoteChar(), prepared);
    }
    if (listError != 0) {
        RaiseExprError(QLatin1String(exprmsg::InvalidInList), listError);
        return kZero;
    }
    // 3.0 and 3.00 stand for 3, as the list items' ".0" and ".00" were removed too.
    qsizetype at = value.indexOf(QLatin1String(".0"));
    if (at >= 0 && at == value.size() - 2)
        value.chop(2);
    at = value.indexOf(QLatin1String(".00"));
    if (at >= 0 && at == value.size() - 3)
        value.chop(3);
    // "," value "," within the list, searched without building the needle.
    bool found = false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype hit = prepared.indexOf(value, from);
        if (hit < 0)
            break;
        if (hit > 0 && prepared[hit - 1] == u',' && hit + value.size() < prepared.size() &&
            prepared[hit + value.size()] == u',') {
            found = true;
            break;
        }
        from = hit + 1;
    }
    isFunctionResultBool = true;
    return boolText(found);
}

QString TExprRun::evalInGroup(const TExprNode *node)
{
    const QString value = Eval(node->left);
    QString list = UTrim(Eval(node->right));
    if (fErr)
        return kZero;
    if (list.isEmpty() || list[0] != u'[') {
        RaiseExprError(QLatin1String(exprmsg::InvalidInList), 1034);
        return kZero;
    }
    if (!list.endsWith(u']')) {
        RaiseExprError(QLatin1String(exprmsg::InvalidInList), 1035);
        return kZero;
    }
    list[0] = u' ';
    list[list.size() - 1] = u' ';
    list = UTrim(list);
    const QChar quote = engine_.QuoteChar();
    list.replace(QLatin1String(" ,"), QLatin1String(","));
    list.replace(QLatin1String(", "), QLatin1String(","));
    list.replace(QString(u',') + quote, QLatin1String(","));
    list.replace(QString(quote) + u',', QLatin1String(","));
    list.remove(quote);
    // Commas separate group names, and so do blanks.
    QStringList names;
    if (!list.isEmpty()) {
        for (const QString &piece : list.split(u',')) {
            const QStringList words = piece.split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty())
                names.append(QString());
            else
                names.append(words);
        }
    }
    const TBusinessGroups &groups = engine_.Groups();
    for (const QString &name : names) {
        if (!groups.Exists(name)) {
            RaiseExprError(QLatin1String(exprmsg::InvalidGroupName) + name, 1052);
            return kZero;
        }
    }
    bool found = false;
    for (const QString &name : names) {
        if (groups.HasItem(name, value)) {
            found = true;
            break;
        }
    }
    isFunctionResultBool = true;
    return boolText(found);
}

QString TExprRun::evalOperand(const TExprNode *node)
{
    switch (node->operandKind) {
    case TOperandKind::Bracket:
        return node->upperName;
    case TOperandKind::System:
        return systemValue(node);
    case TOperandKind::Assignment:
        return evalAssignment(node);
    case TOperandKind::Invalid:
        RaiseExprError(QLatin1String(exprmsg::UnknownVariable) + node->value, 1020);
        return {};
    case TOperandKind::Named:
        break;
    }
    if (const QString *value = namedValue(node))
        return *value;
    {
        if (node->unknownCode == 1022 && engine_.ExternalProc()) {
            QVariant v;
            bool handled = false;
            engine_.ExternalProc()(node->value, v, handled, 0);
            if (handled) {
                QString text = v.toString();
                const QChar quote = engine_.QuoteChar();
                if (text.startsWith(quote)) {
                    text.remove(0, 1);
                    if (text.endsWith(quote))
                        text.chop(1);
                }
                return text;
            }
        }
        RaiseExprError(QLatin1String(exprmsg::UnknownVariable) + node->value, node->unknownCode);
        return {};
    }
}

const QString *TExprRun::namedValue(const TExprNode *node)
{
    isFunctionResultBool = false;
    isFunctionResultDateTime = false;
    TVariables &vars = engine_.VarObj();
    int slot = node->slot;
    if (node->slotGeneration != vars.Generation() || slot == 0) {
        slot = vars.SlotOfNormal(node->upperName);
        if (slot == 0)
            return nullptr;
        node->slot = slot;
        node->slotGeneration = vars.Generation();
    }
    bVaraibleisNull = vars.SlotIsNull(slot);
    fResultDBType = vars.SlotType(slot);
    return &vars.SlotValue(slot);
}

QString TExprRun::evalAssignment(const TExprNode *node)
{
    // The assignment's own entry reads as a text that is not null.
    bVaraibleisNull = false;
    fResultDBType = ftWideString;
    TVariables &vars = engine_.VarObj();
    QString result;
    try {
        result = runNested(*node->body, bisNull);
    } catch (...) {
        vars.SetValue(node->upperName, QString(), false, ftWideString);
        throw;
    }
    vars.SetValue(node->upperName, result, false, ftWideString);
    return result;
}

QString TExprRun::systemValue(const TExprNode *node)
{
    TExpression &e = engine_;
    switch (node->systemVar) {
    case TSystemVar::LF: return QStringLiteral("\n");
    case TSystemVar::CR: return QStringLiteral("\r");
    case TSystemVar::CRLF: return QStringLiteral("\r\n");
    case TSystemVar::TAB: return QStringLiteral("\t");
    case TSystemVar::PI: return QStringLiteral("3.14159265");
    case TSystemVar::NOW:
        return FormatDateAndTime(e.sDateFormat, e.sTimeFormat, NowDateTime(), e.DateSettings());
    case TSystemVar::DATE:
        return FormatDateTimeText(e.sDateFormat, NowDateTime(), e.DateSettings());
    case TSystemVar::TIME:
        return FormatDateTimeText(e.sTimeFormat, NowDateTime(), e.DateSettings());
    case TSystemVar::SYSDATE:
        return FormatDateAndTime(e.sDateFormat, e.sTimeFormat, e.fSysDate, e.DateSettings());
    case TSystemVar::TRUE_:
        isFunctionResultBool = true;
        return kOne;
    case TSystemVar::FALSE_:
        isFunctionResultBool = true;
        return kZero;
    case TSystemVar::JOBID: return ExprIntegerText(e.iJobID);
    case TSystemVar::JOB_RUN_SEQ: return ExprIntegerText(e.iJobRunSeq);
    case TSystemVar::PHRASE_LENGTH: return ExprIntegerText(e.iSearchWordCount);
    case TSystemVar::None: break;
    }
    return {};
}

QString TExprRun::evalFunction(const TExprNode *node)
{
    const TFunctionDef &def = *node->function;
    if (def.mode == TArgMode::Direct)
        return def.impl(*this, *node, TFuncArgs());

    const TExprFamilyInfo &family = *ExprFamilyOfCode(node->opId);
    fFParams.push_back(node->codeText);
    fFParams.push_back(FrameMarker());
    insertParam(Eval(node->left));
    // The code is read back from the stack: a disturbed stack shows here.
    const TFunctionDef *entry = nullptr;
    bool ok = false;
    const int code = fFParams[fFParams.size() - 2].toInt(&ok);
    if (ok)
        entry = engine_.Functions().FindStackByCode(family.family, code);
    if (!entry)
        RaiseExprError(QLatin1String(exprmsg::FunctionWithParams) + node->value, family.errFunctionWithParams);
    if (!fErr)
        fFParams.resize(fFParams.size() - 2);
    TFuncArgs args;
    const bool all = def.mode == TArgMode::Aggregate;
    while (!fFParams.empty() && (all || args.size() < 5)) {
        if (fFParams.back() == FrameMarker())
            break;
        args.append(family.trimArgs ? UTrim(fFParams.back()) : fFParams.back());
        fFParams.pop_back();
    }
    const TFunctionDef &rules = entry ? *entry : def;
    if (rules.enforceMin && args.size() < rules.minArgs)
        RaiseExprError(QLatin1String(exprmsg::NotEnoughParams) + node->value,
                       rules.notEnoughCode ? rules.notEnoughCode : family.errNotEnoughParams);
    return def.impl(*this, *node, args);
}

} // namespace vx
