/*
 * Implements the numeric functions of the rule language, where arguments and results are both
 * texts. A handler parses its values through the run, calculates, and writes the result back as
 * text; floating-point results pass through numberResult, which refuses NaN and infinity. Direct
 * handlers evaluate their own node, Stack and Aggregate handlers find the values in args. A failed
 * conversion shows in run.fErr, so a number must not be relied on, or a variable changed, before
 * that flag is tested. The two registration functions at the end tie names and numbers to the
 * handlers.
 */
#include "expr/ucFnMath.h"

#include "common/ucNumberBase.h"
#include "common/ucTextRoutines.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprRun.h"
#include "expr/ucFnCommon.h"
#include "expr/ucFnText.h"
#include "expr/ucRecordFiles.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <QByteArray>
#include <cmath>

namespace vx {

namespace {

// Pi/180 and 180/pi, written with more digits than a double holds, so that the conversion between
// degrees and radians does not limit long double results.
constexpr long double kDegToRad = 0.017453292519943295769L;
constexpr long double kRadToDeg = 57.295779513082320877L;

// Common exit for calculated values. NaN is raised as an invalid operation and infinity as an
// overflow, so ziv(100000) ends in a fault instead of a text such as "inf".
QString numberResult(TExprNumber value)
{
    if (std::isnan(value))
        fault::Raise(fault::InvalidOp);
    if (std::isinf(value))
        fault::Raise(fault::Overflow);
    return ExprNumberToText(value);
}

TExprNumber argNumber(TExprRun &run, const TExprNode &node)
{
    return run.StrToNumber(UTrim(run.EvalArgument(node)));
}

int32_t argInteger(TExprRun &run, const TExprNode &node)
{
    return fn::ToInteger(run, UTrim(run.EvalArgument(node)));
}

// The tangent of x radians; error 1026 where the cosine vanishes.
TExprNumber tanChecked(TExprRun &run, TExprNumber x)
{
    // The cosine is rounded at twelve decimals before the test because pi/2 has no exact binary
    // value: for 90 degrees the cosine is a tiny non-zero number, and dividing by it would give a
    // huge tangent instead of the error.
    const TExprNumber c = std::cos(x);
    if (std::round(c * 1e12L) == 0) {
        // x is in radians here, so the message converts it back to the degrees the rule used.
        run.RaiseExprError(QStringLiteral("Invalid function input: tan(") + ExprNumberToText(x * kRadToDeg) +
                               QStringLiteral(")"), 1026);
        return 0;
    }
    return std::sin(x) / c;
}

// A single-argument function of x.
using TUnary = TExprNumber (*)(TExprRun &run, TExprNumber x);

// Wraps a plain function of one number as a table handler. F is a template argument, so each
// instance is an ordinary function with the handler signature, and F is not called at all when the
// argument failed to convert.
template <TUnary F>
QString unary(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const TExprNumber x = argNumber(run, node);
    if (run.fErr)
        return {};
    return numberResult(F(run, x));
}

TExprNumber mCos(TExprRun &, TExprNumber x) { return std::cos(x * kDegToRad); }
TExprNumber mSin(TExprRun &, TExprNumber x) { return std::sin(x * kDegToRad); }
TExprNumber mTan(TExprRun &run, TExprNumber x) { return tanChecked(run, x * kDegToRad); }
TExprNumber mCtan(TExprRun &run, TExprNumber x)
{
    const TExprNumber t = tanChecked(run, x * kDegToRad);
    // Without this test the 0 that tanChecked returns after an error would be taken for a real
    // tangent and reported as a zero divide.
    if (run.fErr)
        return 0;
    if (t == 0)
        fault::Raise(fault::ZeroDivide);
    return 1 / t;
}
TExprNumber mAbs(TExprRun &, TExprNumber x) { return std::fabs(x); }
// A narrow band around 0 counts as 0, so a rounding residue such as 0.000000001 has no sign.
TExprNumber mSign(TExprRun &, TExprNumber x) { return x < -0.0000001L ? -1 : (x > 0.00000001L ? 1 : 0); }
TExprNumber mSqrt(TExprRun &, TExprNumber x)
{
    if (x < 0)
        fault::Raise(fault::InvalidOp);
    return std::sqrt(x);
}
TExprNumber mLn(TExprRun &, TExprNumber x)
{
    if (x < 0)
        fault::Raise(fault::InvalidOp);
    // Zero is caught before std::log, which would return minus infinity; numberResult would then
    // report an overflow rather than a zero divide.
    if (x == 0)
        fault::Raise(fault::ZeroDivide);
    return std::log(x);
}
TExprNumber mExp(TExprRun &, TExprNumber x) { return std::exp(x); }
TExprNumber mArcTan(TExprRun &, TExprNumber x) { return std::atan(x) * kRadToDeg; }
// Subtracting from 90 gives angles between 0 and 180 without a jump at x = 0: arcctan(1) is 45 and
// arcctan(-1) is 90 + 45 = 135.
TExprNumber mArcCtan(TExprRun &, TExprNumber x) { return 90 - std::atan(x) * kRadToDeg; }
TExprNumber mSh(TExprRun &, TExprNumber x) { return (std::exp(x) - std::exp(-x)) / 2; }
TExprNumber mArcSin(TExprRun &, TExprNumber x)
{
    // No angle has a sine outside -1 to 1, so the input is refused before std::asin could return
    // NaN. The same limits hold for the arccosine below.
    if (x < -1 || x > 1)
        fault::Raise(fault::InvalidOp);
    return std::asin(x) * kRadToDeg;
}
TExprNumber mArcCos(TExprRun &, TExprNumber x)
{
    if (x < -1 || x > 1)
        fault::Raise(fault::InvalidOp);
    return std::acos(x) * kRadToDeg;
}
TExprNumber mCh(TExprRun &, TExprNumber x) { return (std::exp(-x) + std::exp(x)) / 2; }
TExprNumber mTh(TExprRun &, TExprNumber x) { return (std::exp(x) - std::exp(-x)) / (std::exp(-x) + std::exp(x)); }
TExprNumber mCth(TExprRun &, TExprNumber x)
{
    const TExprNumber d = std::exp(x) - std::exp(-x);
    // At x = 0 both exponentials are 1 and their difference is exactly 0, where the hyperbolic
    // cotangent has no value.
    if (d == 0)
        fault::Raise(fault::ZeroDivide);
    return (std::exp(x) + std::exp(-x)) / d;
}
// The step includes 0 itself: h(0) is 1.
TExprNumber mHeaviside(TExprRun &, TExprNumber x) { return x >= 0 ? 1 : 0; }
// Truncation goes towards zero, so the fraction keeps the sign of x: frac(-2.75) is -2.75 + 2 =
// -0.75.
TExprNumber mFrac(TExprRun &, TExprNumber x) { return x - std::trunc(x); }
TExprNumber mTrunc(TExprRun &, TExprNumber x) { return std::trunc(x); }

// Through the stack.

QString fnRound(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const TExprNumber value = run.StrToNumber(args[0]);
    const int32_t d = fn::ToInteger(run, args[1]);
    if (run.fErr)
        return {};
    // The limit also keeps the power built below, at most 10^20, within the range that long double
    // holds exactly.
    if (d < -20 || d > 20)
        throw EConvertError(QStringLiteral("Range check error"));
    // Rounded by the binary value at double precision, halves to even; the whole number is then
    // scaled back in extended precision, whose powers of ten up to 10^27 are exact, because a
    // double cannot hold 18 significant digits (1234567.89 would print as 1234567.8899999999).
    const double scale = std::pow(10.0, -d);
    // A negative d counts decimals and a positive one counts whole places. For 1234.5678 and d =
    // -2 the scale is 100, 123456.78 rounds to 123457, and dividing by 100 gives 1234.57. With d =
    // 2 the scale is 0.01, 12.345678 rounds to 12, and multiplying by 100 gives 1200.
    const double scaled = std::nearbyint(double(value) * scale);  // default mode: ties to even
    TExprNumber power = 1;
    for (int i = 0; i < std::abs(d); ++i)
        power *= 10;
    return numberResult(d < 0 ? TExprNumber(scaled) / power : TExprNumber(scaled) * power);
}

// One body for four aggregates: Kind 0 is the maximum, 1 the minimum, 2 the sum and 3 the average,
// which is the sum divided by the number of values. Values 2, 4 and 9 give 9, 2, 15 and 5.
template <int Kind>
QString fnAggregate(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    if (args.isEmpty())
        return {};
    // Held at double precision, as the aggregates always were.
    double acc = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const double v = double(run.StrToNumber(args[i]));
        // Maximum and minimum start from the first value instead of 0; otherwise the maximum of -5
        // and -3 would come out as 0. Sum and average start from 0 and add the first value like
        // the others.
        if (i == 0 && Kind != 2 && Kind != 3)
            acc = v;
        else if (Kind == 0)
            acc = std::max(acc, v);
        else if (Kind == 1)
            acc = std::min(acc, v);
        else
            acc += v;
    }
    if (Kind == 3)
        acc /= double(args.size());
    return numberResult(acc);
}

QString fnNumBase(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const int32_t n = fn::ToInteger(run, args[0]);
    // A base outside 2 to 16 is moved to the nearer limit, not refused: base 1 writes binary and
    // base 20 writes hexadecimal.
    const int32_t base = std::clamp(fn::ToInteger(run, args[1]), 2, 16);
    if (n < 0) {
        // A negative number has no digits in this notation.
        run.RaiseExprError(QLatin1String(exprmsg::ConvertToNumeric) + args[0], 1000);
        return {};
    }
    return IntToBaseText(n, base);
}

QString fnBaseNum(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const int32_t base = std::clamp(fn::ToInteger(run, args[1]), 2, 16);
    const QString digits = args[0].toUpper();
    // Leading zeros add nothing to the value and are skipped; a text of zeros alone leaves value
    // at 0, which gives an empty result below.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0')
        ++first;
    uint64_t value = 0;
    for (qsizetype i = first; i < digits.size(); ++i) {
        const char16_t c = digits[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return {};
        // Each digit shifts the earlier ones up by one place: 1A in base 16 becomes 1, then 1 * 16
        // + 10 = 26.
        value = value * uint64_t(base) + uint64_t(d);
    }
    // The low 32 bits are read as a signed number and must be positive. FFFFFFFF in base 16 turns
    // into -1 and therefore gives an empty text.
    const int32_t v = int32_t(uint32_t(value));
    if (v < 1)
        return {};
    return QString::number(v);
}

// Reports bad text by throwing, not through run.fErr, so random( needs no test after it.
int32_t strictInteger(const QString &text)
{
    int32_t v = 0;
    if (!TryParseIntText(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

QString fnRandom(TExprRun &, const TExprNode &, const TFuncArgs &args)
{
    const int32_t a = strictInteger(args[0]);
    const int32_t b = strictInteger(args[1]);
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    if (lo == hi)
        return QString::number(lo);
    // The larger bound is exclusive and the order of the bounds does not matter: random(1, 4) and
    // random(4, 1) both give 1, 2 or 3. Equal bounds have returned above because hi - 1 would then
    // lie below lo, which the distribution does not allow.
    std::uniform_int_distribution<int64_t> dist(lo, hi - 1);
    return QString::number(dist(RuleRandomGenerator()));
}

QString fnInc(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    TExpression &engine = run.Engine();
    bool isNull = false;
    TFieldType type = ftUnknown;
    const QString value = engine.GetVariable(args[0], isNull, type);
    // The run takes over the variable's null state and type as they were before the addition.
    run.bisNull = isNull;
    run.fResultDBType = type;
    // Adding as unsigned makes an overflow wrap, 2147483647 plus 1 giving -2147483648, where a
    // signed addition would be undefined behaviour.
    const int32_t sum = int32_t(uint32_t(fn::ToInteger(run, value)) + uint32_t(fn::ToInteger(run, args[1])));
    if (run.fErr)
        return {};
    const QString result = QString::number(sum);
    // Stored only after both conversions succeeded, so a failed inc( leaves the variable as it
    // was. The new value is an integer and not null, whatever the variable held before.
    engine.SetVariable(args[0], result, ftInteger, false);
    return result;
}

QString fnToNumber(TExprRun &, const TExprNode &, const TFuncArgs &args)
{
    return KeepNumericChars(args[0]);
}

QString fnIsInteger(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    run.isFunctionResultBool = true;
    return fn::BoolText(IsIntText(args[0]));
}

QString fnIsFloat(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    run.isFunctionResultBool = true;
    TExprNumber v;
    // The parsed number is dropped; only whether the whole conversion succeeded counts.
    return fn::BoolText(TryParseExprNumber(args[0], v));
}

QString fnInRange(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    // The value is parsed on trial first, with a comma accepted as the decimal sign, so that a
    // text that is no number answers 0 instead of raising a conversion error. The two limits get
    // no such trial.
    QString test = UTrim(args[0]);
    test.replace(u',', u'.');
    TExprNumber v;
    if (!TryParseExprNumber(test, v)) {
        run.isFunctionResultBool = true;
        return QStringLiteral("0");
    }
    const TExprNumber value = run.StrToNumber(args[0]);
    const TExprNumber low = run.StrToNumber(args[1]);
    const TExprNumber high = run.StrToNumber(args[2]);
    run.isFunctionResultBool = true;
    // Both limits belong to the range: inrange(5, 5, 9) is true.
    return fn::BoolText(low <= value && value <= high);
}

QString fnSoundexCompare(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const int32_t n = fn::ToInteger(run, args[2]);
    // Both codes are made with the same n, so they can be compared. Only the sign of
    // QString::compare is defined, which is why the result is reduced to -1, 0 or 1.
    const int c = QString::compare(SoundexCode(args[0], n), SoundexCode(args[1], n));
    return QString::number(c < 0 ? -1 : (c > 0 ? 1 : 0));
}

QString fnPhoneticEx(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    return PhoneticCode(args[0], fn::ToInteger(run, args[1]));
}

// Number bases, single argument.

QString fnHexToDec(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    return HexToDecText(UTrim(run.EvalArgument(node)));
}

QString fnHexToStr(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    return HexPairsToText(UTrim(run.EvalArgument(node)));
}

QString fnHexToAscii(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    return HexCodesToText(UTrim(run.EvalArgument(node)));
}

QString fnAsciiToHex(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    return TextToHexCodes(UTrim(run.EvalArgument(node)));
}

QString fnLo(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    // Only the low byte of the number counts: 300 is treated as 300 - 256 = 44, and -1 as 255.
    return LowNibbleBits(uint32_t(argInteger(run, node)) & 0xFF);
}

QString fnHi(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    return HighNibbleBits(uint32_t(argInteger(run, node)) & 0xFF);
}

QString fnDecToHex(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const QString text = UTrim(run.EvalArgument(node));
    QString result;
    int errorPos = 0;
    ConvertNumberBase(text, 10, 16, result, errorPos);
    // A conversion that reports an error position gives an empty text here, whereas radix( hands
    // back its input.
    return errorPos == 0 ? result : QString();
}

QString fnHexToBin(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    // The converter works on bytes, so the text goes in through the ANSI codec and its result is
    // widened back as Latin-1.
    return QString::fromLatin1(HexToBinText(platform::toAnsi(UTrim(run.EvalArgument(node)))));
}

QString fnBinToDec(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    return QString::fromLatin1(BinTextToDecText(platform::toAnsi(UTrim(run.EvalArgument(node)))));
}

QString fnDecToBin(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const QString text = UTrim(run.EvalArgument(node));
    const int32_t v = fn::ToInteger(run, text);
    if (run.fErr)
        return {};
    // Negative numbers raise the conversion error 1000, as in numbase(.
    if (v < 0) {
        run.RaiseExprError(QLatin1String(exprmsg::ConvertToNumeric) + text, 1000);
        return {};
    }
    return Int64ToBinaryText(v);
}

QString fnColumnToHex(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const QString column = UTrim(run.EvalArgument(node));
    if (run.fErr)
        return {};
    return ColumnToHex(run, column);
}

// Number bases, through the stack.

QString fnToHex(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const uint32_t n = uint32_t(fn::ToInteger(run, args[0]));
    // With a single value only the low byte is written: 300 is 0x12C, which leaves 0x2C.
    if (args.size() == 1)
        return ByteToHexText(uint8_t(n & 0xFF));
    if (args.size() == 2) {
        // An empty separator writes the two pairs side by side.
        if (args[1].isEmpty())
            return ByteToHexText(uint8_t((n >> 16) & 0xFF)) + ByteToHexText(uint8_t(n & 0xFF));
        // Only the first character of the separator is used.
        return WordToHexText(n, args[1][0]);
    }
    return {};
}

QString fnRadix(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const int32_t from = fn::ToInteger(run, args[1]);
    const int32_t to = fn::ToInteger(run, args[2]);
    if (run.fErr)
        return {};
    // The source base may be negative and is passed on with its sign; only its magnitude must lie
    // within 2 to 36. It is taken in 64 bits because the magnitude of the least 32-bit number does
    // not fit in 32.
    const int64_t fromAbs = from < 0 ? -int64_t(from) : from;
    // Whatever cannot be converted is returned unchanged, without an error: bases out of range and
    // empty text here, a failed or empty conversion below.
    if (fromAbs < 2 || fromAbs > 36 || to < 2 || to > 36 || args[0].isEmpty())
        return args[0];
    QString result;
    int errorPos = 0;
    ConvertNumberBase(args[0].toUpper(), from, to, result, errorPos);
    return errorPos == 0 && !result.isEmpty() ? result : args[0];
}

// Common body of shr( and shl(. The value is cut to its low byte before shifting, so 257 shifts as
// 1.
QString shiftBits(TExprRun &run, const TFuncArgs &args, bool right)
{
    const uint32_t byte = uint32_t(fn::ToInteger(run, args[0])) & 0xFF;
    const int32_t count = fn::ToInteger(run, args[1]);
    if (run.fErr)
        return {};
    // A negative count is refused before it reaches the shift routines and is reported as a
    // conversion error on the count itself.
    if (count < 0) {
        run.RaiseExprError(QLatin1String(exprmsg::ConvertToNumeric) + args[1], 1000);
        return {};
    }
    return right ? ShiftRightBitText(byte, count) : ShiftLeftBitText(byte, count);
}

QString fnShr(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    return shiftBits(run, args, true);
}

QString fnShl(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    return shiftBits(run, args, false);
}

QString fnBitwise(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const uint32_t a = uint32_t(fn::ToInteger(run, args[0]));
    const QString op = args[1].toUpper();
    const uint32_t b = uint32_t(fn::ToInteger(run, args[2]));
    if (run.fErr)
        return {};
    uint32_t r;
    // The operands are unsigned, so SHR fills with zeros from the left even for a negative number.
    // Shift counts are taken modulo 32, since shifting by 32 or more is undefined in C++: a count
    // of 33 shifts by 1.
    if (op == QLatin1String("OR"))
        r = a | b;
    else if (op == QLatin1String("AND"))
        r = a & b;
    else if (op == QLatin1String("XOR"))
        r = a ^ b;
    else if (op == QLatin1String("SHR"))
        r = a >> (b % 32);
    else if (op == QLatin1String("SHL"))
        r = a << (b % 32);
    else {
        run.RaiseExprError(QStringLiteral("Invalid bitwise operator: ") + args[1], 1001);
        return {};
    }
    // The bits go back out as a signed number: 1 SHL 31 prints as -2147483648.
    return QString::number(int32_t(r));
}

QString fnBit(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const uint32_t byte = uint32_t(fn::ToInteger(run, args[0])) & 0xFF;
    const int32_t k = fn::ToInteger(run, args[1]);
    if (run.fErr)
        return {};
    // The position is forced into 1 to 8: 0 reads as position 1 and 12 as position 8.
    return GetBitText(byte, std::clamp(k, 1, 8));
}

QString fnFormat(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const QString &fmt = args[0];
    QString value = args[1];
    // The format decides how the value is converted: to an integer for %d, %u or %x, unchanged for
    // %s, otherwise to a floating-point text with 17 significant digits, enough to restore the
    // same double. FormatRuleValue repeats these tests to learn the kind, so both places must
    // change together.
    if (fmt.contains(QLatin1String("%d")) || fmt.contains(QLatin1String("%u")) || fmt.contains(QLatin1String("%x")))
        value = QString::number(fn::ToInteger(run, value));
    else if (!fmt.contains(QLatin1String("%s")))
        value = QString::number(double(run.StrToNumber(value)), 'g', 17);
    if (run.fErr)
        return {};
    return FormatRuleValue(fmt, value);
}

// What the single value of format( was converted to; each specifier letter is checked against it.
enum class TValueKind { Integer, Float, Text };

} // namespace

std::mt19937_64 &RuleRandomGenerator()
{
    // Seeded on the first call in each thread, with four words of system entropy spread over the
    // generator's state by seed_seq. No lock is needed as long as the returned reference stays in
    // the thread that asked for it.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return generator;
}

// Walks the quoted pattern once and throws at the first specifier that does not suit the value, so
// FormatText is reached only when all of them have passed.
QString FormatRuleValue(const QString &format, const QString &valueText)
{
    const QString pattern = QLatin1Char('\'') + format + QLatin1Char('\'');
    const auto bad = [&format]() {
        return EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
    };
    // The value's kind, as chosen by the caller's conversion.
    TValueKind kind = TValueKind::Text;
    if (format.contains(QLatin1String("%d")) || format.contains(QLatin1String("%u")) ||
        format.contains(QLatin1String("%x")))
        kind = TValueKind::Integer;
    else if (!format.contains(QLatin1String("%s")))
        kind = TValueKind::Float;
    // "%" ["N:"] ["-"] [width] ["." precision] type; only argument 0 exists, widths are bounded
    // so that a rule cannot ask for an enormous text.
    constexpr int kMaxWidth = 1024;
    // Index of the argument the next specifier takes. Only 0 is accepted, so a second plain
    // specifier fails, but an explicit index may name the value again: "%d of %0:d" passes because
    // 0: sets next back to 0.
    int next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%')
            continue;
        ++i;
        // A doubled percent sign is literal text and uses no argument. A single one at the end of
        // the format meets the added closing quote, which is no type letter, and is refused.
        if (i < pattern.size() && pattern[i] == u'%')
            continue;
        auto readNumber = [&](int &out) {
            bool any = false;
            out = 0;
            while (i < pattern.size() && pattern[i].isDigit() && pattern[i].unicode() < 128) {
                out = out * 10 + (pattern[i].unicode() - u'0');
                // Tested after each digit, so a long row of digits is refused at the first value
                // over 1024 and out cannot overflow.
                if (out > kMaxWidth)
                    throw bad();
                any = true;
                ++i;
            }
            return any;
        };
        int n = 0;
        // Digits after the percent sign may be an argument index or a width, and only a following
        // colon tells which. Without it the position returns to the mark and the digits are read
        // again as the width.
        const qsizetype mark = i;
        if (readNumber(n) && i < pattern.size() && pattern[i] == u':') {
            next = n;
            ++i;
        } else {
            i = mark;
        }
        if (i < pattern.size() && pattern[i] == u'-')
            ++i;
        readNumber(n);
        if (i < pattern.size() && pattern[i] == u'.') {
            ++i;
            readNumber(n);
        }
        if (i >= pattern.size() || next != 0)
            throw bad();
        // Type letters are matched without regard to case.
        const char16_t type = pattern[i].toLower().unicode();
        bool fits = false;
        switch (type) {
        case u'd': case u'u': case u'x': fits = kind == TValueKind::Integer; break;
        case u'e': case u'f': case u'g': case u'n': case u'm': fits = kind == TValueKind::Float; break;
        case u's': fits = kind == TValueKind::Text; break;
        default: break;
        }
        if (!fits)
            throw bad();
        ++next;
    }
    return FormatText(pattern, {valueText});
}

void RegisterMathFunctions(TFunctionTable &t)
{
    using M = TArgMode;
    // heaviside( and h( are two names for one handler under the same number, 133.
    fn::RegisterDirect(t, {
        {"cos(", 116, &unary<mCos>}, {"sin(", 117, &unary<mSin>}, {"tan(", 118, &unary<mTan>},
        {"ctan(", 119, &unary<mCtan>}, {"abs(", 120, &unary<mAbs>}, {"sign(", 121, &unary<mSign>},
        {"sqrt(", 122, &unary<mSqrt>}, {"ln(", 123, &unary<mLn>}, {"ziv(", 124, &unary<mExp>},
        {"arctan(", 125, &unary<mArcTan>}, {"arcctan(", 126, &unary<mArcCtan>}, {"sh(", 127, &unary<mSh>},
        {"arcsin(", 128, &unary<mArcSin>}, {"arccos(", 129, &unary<mArcCos>}, {"ch(", 130, &unary<mCh>},
        {"th(", 131, &unary<mTh>}, {"cth(", 132, &unary<mCth>}, {"heaviside(", 133, &unary<mHeaviside>},
        {"h(", 133, &unary<mHeaviside>}, {"frac(", 134, &unary<mFrac>}, {"trunc(", 135, &unary<mTrunc>},
    });
    fn::RegisterStack(t, {
        {"round(", 138, 2, &fn::Guarded<&fnRound>}, {"numbase(", 143, 2, &fn::Guarded<&fnNumBase>},
        {"basenum(", 144, 2, &fn::Guarded<&fnBaseNum>}, {"random(", 145, 2, &fn::Guarded<&fnRandom>},
        {"inc(", 146, 2, &fn::Guarded<&fnInc>}, {"tonumber(", 147, 1, &fn::Guarded<&fnToNumber>},
        {"isinteger(", 148, 1, &fn::Guarded<&fnIsInteger>}, {"isfloat(", 149, 1, &fn::Guarded<&fnIsFloat>},
        {"inrange(", 150, 3, &fn::Guarded<&fnInRange>},
        {"soundexcompare(", 151, 3, &fn::Guarded<&fnSoundexCompare>},
        {"phoneticex(", 152, 2, &fn::Guarded<&fnPhoneticEx>},
    });
    // No value at all raises a code of its own per aggregate.
    t.Register({QStringLiteral("maxval("), 139, M::Aggregate, 1, true, 1026, &fn::Guarded<&fnAggregate<0>>});
    t.Register({QStringLiteral("minval("), 140, M::Aggregate, 1, true, 1027, &fn::Guarded<&fnAggregate<1>>});
    t.Register({QStringLiteral("sumval("), 141, M::Aggregate, 1, true, 1028, &fn::Guarded<&fnAggregate<2>>});
    t.Register({QStringLiteral("avgval("), 142, M::Aggregate, 1, true, 1029, &fn::Guarded<&fnAggregate<3>>});
}

void RegisterNumberBaseFunctions(TFunctionTable &t)
{
    // The two lists below share one run of numbers, 196 to 213: a number absent from the Direct
    // list, 200 or 204 to 209, is used in the Stack list.
    fn::RegisterDirect(t, {
        {"hextodec(", 196, &fnHexToDec}, {"hextostr(", 197, &fnHexToStr}, {"hextoascii(", 198, &fnHexToAscii},
        {"asciitohex(", 199, &fnAsciiToHex}, {"lo(", 201, &fnLo}, {"hi(", 202, &fnHi},
        {"dectohex(", 203, &fnDecToHex}, {"hextobin(", 210, &fnHexToBin}, {"bintodec(", 211, &fnBinToDec},
        {"dectobin(", 212, &fnDecToBin}, {"columntohex(", 213, &fnColumnToHex},
    });
    fn::RegisterStack(t, {
        {"tohex(", 200, 1, &fn::Guarded<&fnToHex>}, {"radix(", 204, 3, &fn::Guarded<&fnRadix>},
        {"shr(", 205, 2, &fn::Guarded<&fnShr>}, {"shl(", 206, 2, &fn::Guarded<&fnShl>},
        {"bitwise(", 207, 3, &fn::Guarded<&fnBitwise>}, {"bit(", 208, 2, &fn::Guarded<&fnBit>},
        {"format(", 209, 2, &fn::Guarded<&fnFormat>},
    });
}

} // namespace vx
