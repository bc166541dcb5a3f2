#include "expr/ucExprRun.h"

#include "common/ucTextRoutines.h"
#include "expr/ucCryptoUtils.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprMask.h"
#include "expr/ucExprResult.h"
#include "expr/ucExprTokenizer.h"
#include "expr/ucExprTree.h"
#include "expr/ucUniCodeExpression.h"

#include <climits>
#include <cmath>
#include <new>

namespace vx {

namespace {

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

inline const QString &boolText(bool b) { return b ? kOne : kZero; }

// Equal to TExprRun::FrameMarker().
inline bool isFrameMarker(const QString &s)
{
    return s.size() == 2 && s[0].unicode() == 0x1C && s[1].unicode() == 0x1B;
}

// l followed by r in the node's buffer. Appending to l instead would detach a text shared with
// a variable into a buffer as large as the variable's own capacity.
QString joinTexts(const TExprNode &node, const QString &l, const QString &r)
{
    // The empty and null cases as QString's own append gives them.
    if (r.isNull())
        return l;
    if (l.isNull())
        return r;
    if (r.isEmpty())
        return l;
    if (l.isEmpty())
        return r;
    QChar *p = BeginResult(node, l.size() + r.size());
    std::copy(l.constBegin(), l.constEnd(), p);
    std::copy(r.constBegin(), r.constEnd(), p + l.size());
    return EndResult(node);
}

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

// Qt's string hashing (QHash<QString> lookups, as in compiling a rule or setting a variable by
// name) can leave the upper halves of the AVX registers in use. Every SSE instruction after that
// (the text copies of Qt and libc) pays a state transition, which made a two-variable
// concatenation four times slower than a plain join. One instruction per run clears them.
inline void clearUpperVectorState()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        __asm__ volatile("vzeroupper");
#endif
}

} // namespace

const QString &TExprRun::FrameMarker()
{
    static const QString marker = QString(QChar(0x1C)) + QChar(0x1B);
    return marker;
}

// Every node counts itself: inlined, as it runs several times per rule.
inline void TExprRun::countEvaluation()
{
    // Ordering comparisons in the latched state evaluate their operands again, and nested
    // ones double the work at every level: a text can ask for more evaluations than any job
    // can wait for. Past the limit every node fails at once, also where a function catches.
    if (++engine_.nodeEvaluations_ > kMaxNodeEvaluations) [[unlikely]]
        raiseTooComplex();
}

// A variable operand, read on every record: inlined where it is read.
inline int TExprRun::namedSlot(const TExprNode *node)
{
    isFunctionResultBool = false;
    isFunctionResultDateTime = false;
    TVariables &vars = engine_.VarObj();
    int slot = node->slot;
    if (node->slotGeneration != vars.Generation() || slot == 0) {
        slot = vars.SlotOfNormal(node->upperName);
        if (slot == 0)
            return 0;
        node->slot = slot;
        node->slotGeneration = vars.Generation();
    }
    bVaraibleisNull = vars.SlotIsNull(slot);
    fResultDBType = vars.SlotType(slot);
    return slot;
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

QString TExprRun::numberText(const TExprNode *node, TExprNumber value)
{
    if (std::isnan(value))
        fault::Raise(fault::InvalidOp);
    if (std::isinf(value))
        fault::Raise(fault::Overflow);
    char buf[48];
    if (const int len = ExprNumberFixedText(value, buf))
        return ResultOfLatin1(*node, buf, len);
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
                // The stored text is read in place, its number once per value of the variable.
                if (const int slot = namedSlot(node)) {
                    const TVariables &vars = engine_.VarObj();
                    TExprNumber v = 0;
                    if (vars.SlotNumber(slot, v))
                        return v;
                    return StrToNumber(vars.SlotValue(slot));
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
    clearUpperVectorState();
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
    RaiseExprError(failure + QStringLiteral(": ") + MaskPassPhrases(*expression_), 1046);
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

void TExprRun::raiseTooComplex()
{
    throw EExprError(1046, FormatExprErrorText(1046, QStringLiteral("Expression too complex: ") +
                                                         MaskPassPhrases(*expression_)));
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
        if (node->operandKind == TOperandKind::Named) {
            if (const int slot = namedSlot(node))
                return engine_.VarObj().SlotValue(slot);
            return unresolvedOperand(node);
        }
        return evalOperand(node);
    case tok::Plus:
    case tok::Minus:
    case tok::Mul:
    case tok::Div:
    case tok::Power:
    case tok::Negate:
        return numberText(node, arithmetic(node));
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
    case tok::Concat:
        return evalConcat(node);
    case tok::IntDiv:
    case tok::Mod:
        return IntegerResult(*node, int32_t(arithmetic(node)));
    default:
        break;
    }
    if (node->function)
        return evalFunction(node);
    if (!ExprFamilyOfCode(node->opId))
        RaiseExprError(QLatin1String(exprmsg::InvalidOpCode) + QString::number(node->opId), 1017);
    return {};  // a code of a family that has no operation for it
}

QString TExprRun::evalConcat(const TExprNode *node)
{
    // A chain a | b | c (left-deep, as the parser builds it) joined in one buffer, with the
    // evaluations of one join per "|" in their order: right operand first, then the left one.
    constexpr int kMaxPieces = 8;
    QString pieces[kMaxPieces];  // the right operands, the outermost first
    int n = 0;
    pieces[n++] = Eval(node->right);
    const TExprNode *cur = node->left;
    QString left;
    for (;;) {
        if (cur->opId != tok::Concat || cur->malformed || n == kMaxPieces) {
            left = Eval(cur);
            break;
        }
        // Eval of the inner "|".
        countEvaluation();
        isFunctionResultBool = false;
        isFunctionResultDateTime = false;
        if (fErr)
            break;  // its value is the empty text
        pieces[n++] = Eval(cur->right);
        cur = cur->left;
    }
    if (n == 1)
        return joinTexts(*node, left, pieces[0]);
    // As the joins one by one give it: the text of every piece, null only when all are null.
    qsizetype total = left.size();
    const QString *only = left.isEmpty() ? nullptr : &left;
    int nonEmpty = only ? 1 : 0;
    for (int i = 0; i < n; ++i) {
        total += pieces[i].size();
        if (!pieces[i].isEmpty()) {
            only = &pieces[i];
            ++nonEmpty;
        }
    }
    if (nonEmpty == 1)
        return *only;
    if (nonEmpty == 0) {
        if (!left.isNull())
            return left;
        for (int i = n - 1; i >= 0; --i)
            if (!pieces[i].isNull())
                return pieces[i];
        return left;
    }
    QChar *p = std::copy(left.constBegin(), left.constEnd(), BeginResult(*node, total));
    for (int i = n - 1; i >= 0; --i)
        p = std::copy(pieces[i].constBegin(), pieces[i].constEnd(), p);
    return EndResult(*node);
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
    return unresolvedOperand(node);
}

QString TExprRun::unresolvedOperand(const TExprNode *node)
{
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
    const int slot = namedSlot(node);
    return slot ? &engine_.VarObj().SlotValue(slot) : nullptr;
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

// A call that gathers its values in place. They arrive in the order the stack would receive
// them, the last argument first. While nothing disturbs the stack (no latched error, nothing left
// on it by an argument) they stay here and the call never touches the stack; once something does,
// the frame is written to the stack where the evaluator would have built it, and the call goes on
// the stack's way, so an error inside an argument leaves the stack exactly as it always did.
struct TExprRun::TBoundFrame {
    TBoundFrame(const TExprNode *n, size_t b) : node(n), base(b) {}
    TBoundFrame(const TBoundFrame &) = delete;
    TBoundFrame &operator=(const TBoundFrame &) = delete;
    ~TBoundFrame()
    {
        for (int i = 0; owned >> i; ++i)
            if (owned & (1u << i))
                slot(i)->~QString();
    }
    // Keeps a computed value at index at (each index takes one value at most, but a trimmed
    // value may replace it).
    void keep(int at, QString &&value)
    {
        if (owned & (1u << at)) {
            *slot(at) = std::move(value);
        } else {
            new (storage[at]) QString(std::move(value));
            owned |= 1u << at;
        }
        args[at] = slot(at);
    }
    QString *slot(int i) { return std::launder(reinterpret_cast<QString *>(storage[i])); }

    const TExprNode *node;
    size_t base;            // the stack's size when the call began
    int count = 0;          // values gathered in place
    bool spilled = false;
    unsigned owned = 0;     // the indexes that hold a computed value
    // The k-th value to arrive sits at boundArgs - 1 - k: a computed value kept here, or a
    // literal text of the rule read in place. Left uninitialised: only gathered ones are read.
    const QString *args[kMaxBoundArgs];
    alignas(QString) unsigned char storage[kMaxBoundArgs][sizeof(QString)];
};

QString TExprRun::evalFunction(const TExprNode *node)
{
    const TFunctionDef &def = *node->function;
    if (def.mode == TArgMode::Direct)
        return def.impl(*this, *node, TFuncArgs());
    if (node->boundArgs > 0 && !fErr)
        return evalBoundCall(node);
    fFParams.push_back(node->codeText);
    fFParams.push_back(FrameMarker());
    insertParam(Eval(node->left));
    return finishFromStack(node);
}

void TExprRun::spillFrame(TBoundFrame &frame)
{
    const int bound = frame.node->boundArgs;
    QString spill[kMaxBoundArgs + 2];
    int n = 0;
    for (int k = 0; k < frame.count; ++k)
        spill[n++] = *frame.args[bound - 1 - k];
    spill[n++] = frame.node->codeText;
    spill[n++] = FrameMarker();
    fFParams.insert(fFParams.begin() + qsizetype(frame.base), spill, spill + n);
    frame.spilled = true;
}

inline bool TExprRun::frameDisturbed(TBoundFrame &frame)
{
    if (!frame.spilled && (fErr || fFParams.size() != frame.base)) [[unlikely]]
        spillFrame(frame);
    return frame.spilled;
}

void TExprRun::gather(TBoundFrame &frame, QString value)
{
    if (frameDisturbed(frame)) {
        insertParam(value);
        return;
    }
    frame.keep(frame.node->boundArgs - 1 - frame.count++, std::move(value));
}

void TExprRun::gatherChain(const TExprNode *node, TBoundFrame &frame)
{
    if (node->opId == tok::Comma) {
        // Eval of a well-formed ",": its right operand's value joins the frame, then its left
        // operand's (in the latched state it yields the empty text, which joins the frame).
        countEvaluation();
        isFunctionResultBool = false;
        isFunctionResultDateTime = false;
        if (fErr) {
            gather(frame, QString());
            return;
        }
        gatherChain(node->right, frame);
        gatherChain(node->left, frame);
        return;
    }
    if ((node->opId == tok::Number || node->opId == tok::Text) && !node->malformed) {
        // Eval of a literal, read in place.
        countEvaluation();
        isFunctionResultBool = false;
        isFunctionResultDateTime = false;
        if (fErr) {
            gather(frame, QString());
            return;
        }
        if (frameDisturbed(frame)) {
            insertParam(node->value);
            return;
        }
        frame.args[frame.node->boundArgs - 1 - frame.count++] = &node->value;
        return;
    }
    gather(frame, Eval(node));
}

QString TExprRun::evalBoundCall(const TExprNode *node)
{
    TBoundFrame frame(node, fFParams.size());
    try {
        gatherChain(node->left, frame);
    } catch (...) {
        if (!frame.spilled)
            spillFrame(frame);
        throw;
    }
    // What the stack's way does with an undisturbed frame, without the stack. A value that reads
    // as the frame marker stops the stack's way early: that rare call takes it.
    bool plain = !frame.spilled && node->stackEntry;
    for (int i = 0; plain && i < frame.count; ++i)
        plain = !isFrameMarker(*frame.args[i]);
    if (!plain) {
        if (!frame.spilled)
            spillFrame(frame);
        return finishFromStack(node);
    }
    const TExprFamilyInfo &family = *node->family;
    if (family.trimArgs) {
        for (int i = 0; i < frame.count; ++i) {
            const QString &v = *frame.args[i];
            if (!v.isEmpty() && (v.front() == u' ' || v.back() == u' '))
                frame.keep(i, UTrim(v));
        }
    }
    const TFunctionDef &rules = *node->stackEntry;
    if (rules.enforceMin && frame.count < rules.minArgs)
        RaiseExprError(QLatin1String(exprmsg::NotEnoughParams) + node->value,
                       rules.notEnoughCode ? rules.notEnoughCode : family.errNotEnoughParams);
    return node->function->impl(*this, *node, TFuncArgs(frame.args, frame.count));
}

QString TExprRun::finishFromStack(const TExprNode *node)
{
    const TFunctionDef &def = *node->function;
    const TExprFamilyInfo &family = *ExprFamilyOfCode(node->opId);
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
    std::vector<QString> args;
    const bool all = def.mode == TArgMode::Aggregate;
    while (!fFParams.empty() && (all || args.size() < 5)) {
        if (fFParams.back() == FrameMarker())
            break;
        args.push_back(family.trimArgs ? UTrim(fFParams.back()) : fFParams.back());
        fFParams.pop_back();
    }
    const TFunctionDef &rules = entry ? *entry : def;
    if (rules.enforceMin && qsizetype(args.size()) < rules.minArgs)
        RaiseExprError(QLatin1String(exprmsg::NotEnoughParams) + node->value,
                       rules.notEnoughCode ? rules.notEnoughCode : family.errNotEnoughParams);
    std::vector<const QString *> views;
    views.reserve(args.size());
    for (const QString &a : args)
        views.push_back(&a);
    return def.impl(*this, *node, TFuncArgs(views.data(), qsizetype(views.size())));
}

} // namespace vx
