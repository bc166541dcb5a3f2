/*
 * Runs rule texts through complete engines and compares the printed result or the full error
 * message. Most tests use a fixture whose engine has a small set of test functions; texts go in
 * through its helpers, while variables and groups are written straight to the engine. Everything
 * in one test shares that engine, so variables, compiled texts and the state of the last call
 * carry over from one statement to the next, and the order of the checks matters. Tests of the
 * standard functions, of construction options and of threads build engines of their own.
 */
#include "ExprTestFunctions.h"
#include "expr/ucExprErrors.h"
#include "expr/ucUniCodeExpression.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <thread>

using namespace vx;

namespace {

using vxtest::ExprTestFunctions;

// A new object, and with it a new engine, is made for each test, so no variable or group leaks
// from one test to another.
class ExpressionTest : public ::testing::Test {
protected:
    ExpressionTest() : engine(options()) {}

    // Static because the constructor calls it before the engine member exists. Tests that need a
    // second engine start from the same options and change one setting.
    static TExpressionOptions options()
    {
        TExpressionOptions o;
        o.userName = QStringLiteral("JDOE");
        o.functions = ExprTestFunctions();
        return o;
    }

    // Drops the null flag and lets errors escape, so an unexpected error fails the test that
    // called it.
    QString run(const QString &text)
    {
        bool isNull = false;
        return engine.ExecExpression(text, isNull);
    }

    // The full error message a text raises, or "(no error)".
    QString errorOf(const QString &text)
    {
        // Only EExprError becomes text; another exception type would still fail the test.
        try {
            run(text);
        } catch (const EExprError &e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }

    // Reads the store directly, without evaluating a text, to see what an assignment really left
    // there.
    QString var(const char *name)
    {
        bool isNull = false;
        TFieldType type = ftUnknown;
        return engine.GetVariable(QString::fromLatin1(name), isNull, type);
    }

    // Stores every value as non-null text, numbers too, so arithmetic on it also exercises the
    // conversion from text.
    void set(const char *name, const char *value)
    {
        engine.SetVariable(QString::fromUtf8(name), QString::fromUtf8(value), ftWideString, false);
    }

    TExpression engine;
};

// Both sides are compared as exact text, so "2.5" and "2.50" are different results.
struct ResultCase {
    const char *text;
    const char *expected;
};

// The runner is passed in because the fixture's run() is protected and out of reach for a free
// function. Cases run in the listed order on one engine.
void expectResults(ExpressionTest *t, const std::vector<ResultCase> &cases,
                   const std::function<QString(const QString &)> &run)
{
    for (const ResultCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(run(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
}

} // namespace

TEST_F(ExpressionTest, NumbersAndLiterals)
{
    // Results are rounded to twelve decimals at every step. So 1 / 3 becomes 0.333333333333, and
    // three times that is 0.999999999999, not 1; likewise -1e-13 + 0 prints as 0. Of several
    // statements the last one that is not blank gives the result.
    expectResults(this, {
        {"", ""},
        {"1 + 2 ;  ; ", "3"},
        {"10 / 4", "2.5"},
        {"1 / 3", "0.333333333333"},
        {"2 / 3", "0.666666666667"},
        {"(1 / 3) * 3", "0.999999999999"},   // each result is the printed text
        {"0.1 + 0.2", "0.3"},
        {"-1e-13 + 0", "0"},
        {"2.50", "2.50"},                    // a literal alone is returned as written
        {"2.50 + 0", "2.5"},
        {"007", "007"},
        {"\".5\" + 0", "0.5"},
        {"1e3 * 2", "2000"},
        {"\"say \"\"hi\"\"\"", "say \"hi\""},
        {"\"a\" | \"b\" || \"c\"", "abc"},
        {"1 + 2 # 3", "3"},                  // an unknown character ends the text
        {"1 + 2 é 3", "3"},
        {"1; 2", "2"},
        {"[ a, b ]", "[ a, b ]"},
    }, [this](const QString &s) { return run(s); });
}

TEST_F(ExpressionTest, PrecedenceQuirks)
{
    set("x", "2");
    set("a", "1");
    set("b", "2");
    // "=" and "+" share one level and are taken from left to right: 3 = 1 + 2 is (3 = 1) + 2, that
    // is 0 + 2. "and" binds tighter than "=", so a = 1 and b = 2 first makes 1 and 2 into 1, then
    // a = 1 into 1, and last 1 = 2 into 0. Powers also group from the left: 2^3^2 is 8^2, 64, not
    // 2^9.
    expectResults(this, {
        {"1 + 2 = 3", "1"},        // (1 + 2) = 3
        {"3 = 1 + 2", "2"},        // (3 = 1) + 2
        {"2 + 3 * 4", "14"},
        {"2 * 3 + 4", "10"},
        {"2^3^2", "64"},
        {"-2^2", "4"},             // the literal -2 squared
        {"-x^2", "-4"},            // negation of the whole term
        {"- 2 * 3", "-6"},
        {"1 - -1", "2"},
        {"(-5) * 2", "-10"},
        {"(1 + 2 lf * 3", "9"},    // lf closes a parenthesis
        {"a = 1 and b = 2", "0"},  // (a = (1 and b)) = 2
        {"(a = 1) and logic(b = 2)", "1"},
        {"(a = 1) and   (b = 2)", "1"},    // three blanks keep and a keyword
        {"not (0)", "1"},                   // up to two blanks before "(" are removed
        {"not  (0)", "1"},
        {"(1 + 2", ""},                     // unbalanced: nothing evaluated
        {"1 + 2)", ""},
        {"join(1, 2 + 3)", "4|2"},          // the "," chain is left-leaning: (1, 2) + 3
        {"join(1, (2 + 3))", "1|5"},
        {"join(1, not(0, 7), 3)", "1|1|7|3"},  // a direct function's "," lands in the open frame
    }, [this](const QString &s) { return run(s); });
}

TEST_F(ExpressionTest, ComparisonLogicAndLists)
{
    set("x", "3");
    set("y", "3.0");
    set("z", "3.00");
    set("w", "3.5");
    set("s", "Smith");
    set("m", "-2");
    // "=" compares texts while the ordering operators compare numbers, so 2 = 2.0 is false but 2
    // <= 2.0 is true. "in" matches 3, 3.0 and 3.00 alike, yet keeps the case of texts; "like" and
    // "wildcard" ignore it. Logic takes 0.5 as false and 0.9999999 as true. "div" cuts towards
    // zero and "mod" takes the sign of the left side: -7 gives -3 and -1.
    expectResults(this, {
        {"\"a\" = \"A\"", "0"},
        {"2 = 2.0", "0"},
        {"2 <= 2.0", "1"},
        {"10 > 9", "1"},
        {"2 <> 3", "1"},
        {"0 and logic(1 / 0)", "0"},   // the right operand is never evaluated
        {"1 or logic(1 / 0)", "1"},
        {"0.5 or 2", "1"},
        {"not(0.5)", "1"},
        {"logic(0.9999999)", "1"},
        {"x in [1, 2, 3]", "1"},
        {"y in [1, 2, 3]", "1"},
        {"z in [1, 2, 3]", "1"},
        {"w in [1, 2, 3]", "0"},
        {"x in [\"1\",\"3\"]", "1"},
        {"x in [1.0, 3.0]", "1"},
        {"s in [smith]", "0"},
        {"x in [1, 2] | x in [3, 4]", "01"},
        {"\"ABC\" like \"a%\"", "1"},
        {"\"ABC\" like \"a_\"", "0"},
        {"\"ABC\" like \"a__\"", "1"},
        {"\"ABC\" wildcard \"a*\"", "1"},
        {"\"ABC\" wildcard \"[a-b]?C\"", "1"},
        {"\"ABC\" wildcard \"a%\"", "0"},
        {"7 div 2", "3"},
        {"-7 div 2", "-3"},
        {"-7 mod 2", "-1"},
        {"7 mod m", "1"},
        {"7 mod   (-2)", "1"},
        {"7.9999999 div 2", "4"},
    }, [this](const QString &s) { return run(s); });
}

TEST_F(ExpressionTest, GroupsAndIngroup)
{
    // Group names and their items are both found in any case, which the mixed spellings here rely
    // on.
    engine.AddGroup(QStringLiteral("Fruit"));
    engine.AddGroupItem(QStringLiteral("fruit"), QStringLiteral("Apple"));
    engine.AddGroup(QStringLiteral("Veg"));
    engine.AddGroupItem(QStringLiteral("VEG"), QStringLiteral("Leek"));
    EXPECT_EQ(run(QStringLiteral("\"apple\" ingroup [fruit]")), QStringLiteral("1"));
    EXPECT_EQ(run(QStringLiteral("\"leek\" ingroup [\"Fruit\", \"Veg\"]")), QStringLiteral("1"));
    // Blanks separate names as commas do. Were "fruit veg" taken as one name, this would raise
    // error 1052 instead of answering 0.
    EXPECT_EQ(run(QStringLiteral("\"pear\" ingroup [fruit veg]")), QStringLiteral("0"));
    // An unknown name is an error even when a valid group stands before it in the list.
    EXPECT_EQ(errorOf(QStringLiteral("\"a\" ingroup [fruit, nuts]")),
              QStringLiteral("[ZIV-1052]   Invalid group name: nuts\r\n"));
    // The first name is the source and the second the target. Items are copied: after the target
    // is deleted below, the source still holds its own.
    engine.MergeGroups(QStringLiteral("veg"), QStringLiteral("fruit"));
    EXPECT_EQ(run(QStringLiteral("\"LEEK\" ingroup [fruit]")), QStringLiteral("1"));
    engine.DeleteGroup(QStringLiteral("FRUIT"));
    EXPECT_FALSE(engine.Groups().Exists(QStringLiteral("fruit")));
    EXPECT_EQ(run(QStringLiteral("\"leek\" ingroup [veg]")), QStringLiteral("1"));

    // These calls go to the engine directly and not through a rule text, so errorOf() cannot be
    // used. The code tells which argument was wrong: 1007 for the source of a merge, 1008 for its
    // target.
    struct Case { std::function<void()> call; const char *message; } cases[] = {
        {[&] { engine.AddGroupItem(QStringLiteral("nuts"), QStringLiteral("x")); },
         "[ZIV-1005]   Invalid group name: nuts\r\n"},
        {[&] { engine.MergeGroups(QStringLiteral("nuts"), QStringLiteral("veg")); },
         "[ZIV-1007]   Invalid group name: nuts\r\n"},
        {[&] { engine.MergeGroups(QStringLiteral("veg"), QStringLiteral("nuts")); },
         "[ZIV-1008]   Invalid group name: nuts\r\n"},
    };
    for (const Case &c : cases) {
        try {
            c.call();
            // Reached only if the call raised nothing; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EExprError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
}

TEST_F(ExpressionTest, AssignmentsAndSubEvaluations)
{
    // Statements run in order on one store: x becomes 3, y reads it and becomes 6, and the last
    // value is the result.
    EXPECT_EQ(run(QStringLiteral("x := 1 + 2; y := x * 2")), QStringLiteral("6"));
    EXPECT_EQ(var("X"), QStringLiteral("3"));
    EXPECT_EQ(var("Y"), QStringLiteral("6"));
    // The same name assigned twice in one text: each body runs in turn.
    EXPECT_EQ(run(QStringLiteral("x := 1; x := x + 1")), QStringLiteral("2"));
    EXPECT_EQ(var("x"), QStringLiteral("2"));
    // No @@X entry may be left in the store once the text has run.
    EXPECT_FALSE(engine.VarObj().Exists(QStringLiteral("@@X")));
    // A body reads the old value of the variable it assigns; ";" inside a literal stays.
    EXPECT_EQ(run(QStringLiteral("x := x | \"a;b\"; x")), QStringLiteral("2a;b"));
    // A failing body empties the variable, and its own error reaches the caller unchanged.
    EXPECT_EQ(errorOf(QStringLiteral("x := 1 / 0")),
              QStringLiteral("[ZIV-1046]   Floating point division by zero: 1 / 0\r\n"));
    // The variable held "2a;b" before the failing assignment, so the empty value shows that the
    // failure cleared it.
    EXPECT_EQ(var("x"), QString());
    // A text in square brackets is a literal, so eval( returns it without adding.
    EXPECT_EQ(run(QStringLiteral("eval(\"[1 + 2]\")")), QStringLiteral("[1 + 2]"));
    // The inner text writes to the same store, so the statement after it sees v.
    EXPECT_EQ(run(QStringLiteral("eval(\"v := 5\"); v")), QStringLiteral("5"));
    // Arguments are evaluated from the last to the first, and so are the operands of "|".
    EXPECT_EQ(run(QStringLiteral("join(eval(\"v := 1\"), eval(\"v := 2\")); v")), QStringLiteral("1"));
    // The right side sets v to 4 first, then the left side sets it to 3, which the last statement
    // reads.
    EXPECT_EQ(run(QStringLiteral("eval(\"v := 3\") | eval(\"v := 4\"); v")), QStringLiteral("3"));
    // A body runs to the next ";": inside a call it takes the call's ")" with it, and the text
    // no longer balances (nothing is evaluated).
    EXPECT_EQ(run(QStringLiteral("join(w := 1, 2); 5")), QString());
    // The unbalanced text was refused as a whole, so its assignment did not run either.
    EXPECT_FALSE(engine.VarObj().Exists(QStringLiteral("w")));
    EXPECT_EQ(errorOf(QStringLiteral("eval(\"nosuch\")")),
              QStringLiteral("[ZIV-1022]   Unknown variable: nosuch\r\n"));
    // Runaway nesting is an error, not a crashed job.
    set("loop", "eval(loop)");
    // Only the start is compared, since what follows the colon is not the point of this check.
    EXPECT_TRUE(errorOf(QStringLiteral("eval(loop)")).startsWith(QStringLiteral("[ZIV-1046]   Stack overflow: ")));
}

TEST_F(ExpressionTest, NormalisingLeavesLiteralsAlone)
{
    // Outside a literal, blanks before "(" are removed, ":=" assigns and ";" ends a statement.
    // Each of these stands inside quotes here and has to survive untouched.
    expectResults(this, {
        {"\"Smith (Jr)\"", "Smith (Jr)"},
        {"\"a  (b)\" | \"c :=\"", "a  (b)c :="},
        {"\"x;  \"", "x;  "},
    }, [this](const QString &s) { return run(s); });
    // The engine keeps the last text as it was given, including the blanks within the quotes.
    EXPECT_EQ(engine.Expression(), QStringLiteral("\"x;  \""));
}

TEST_F(ExpressionTest, SystemVariables)
{
    set("_TRUE", "no");
    EXPECT_EQ(run(QStringLiteral("_PI")), QStringLiteral("3.14159265"));
    EXPECT_EQ(run(QStringLiteral("_true")), QStringLiteral("1"));  // a stored _TRUE is never read
    // Describes the call just made, so it has to be read before anything else runs.
    EXPECT_TRUE(engine.isFunctionResultBool);
    EXPECT_EQ(run(QStringLiteral("_CR | _LF | _CRLF | _TAB")), QStringLiteral("\r\n\r\n\t"));
    EXPECT_EQ(run(QStringLiteral("_JOB_RUN_SEQ | _PHRASE_LENGTH | _JOBID")), QStringLiteral("150"));
    EXPECT_EQ(errorOf(QStringLiteral("_USER_NAME")),  // set when Variables is written
              QStringLiteral("[ZIV-1021]   Unknown variable: _USER_NAME\r\n"));
    // The value follows the clock, so only its shape can be checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(run(QStringLiteral("_SYSDATE"))).hasMatch());
    // The last text was a single variable, and the result type says so.
    EXPECT_EQ(engine.ResultType(), rcVariable);
}

TEST_F(ExpressionTest, LatchedErrorState)
{
    set("y", "Y");
    // The caught error latches: later nodes of the call are empty, then the next call is clean.
    EXPECT_EQ(run(QStringLiteral("y | catch(nosuch)")), QStringLiteral("a"));
    // The state belongs to the latest call and is cleared when the next one starts, so each check
    // must directly follow the run it is about.
    EXPECT_TRUE(engine.ErrorState());
    EXPECT_EQ(run(QStringLiteral("y")), QStringLiteral("Y"));
    EXPECT_FALSE(engine.ErrorState());
    EXPECT_EQ(run(QStringLiteral("catch(\"lit\") | y")), QStringLiteral("litY"));
    // Ordering comparisons then compare texts instead of raising error 1000.
    EXPECT_EQ(run(QStringLiteral("catch(nosuch) > \"\"")), QStringLiteral("1"));
    // A fault after the latch is swallowed like every later error of the call.
    EXPECT_EQ(run(QStringLiteral("catch(nosuch) / 0")), QString());
    // Nested comparisons re-evaluate at every level: a long chain is stopped, not run for hours.
    QString chain = QStringLiteral("catch(nosuch)");
    for (int i = 0; i < 10; ++i)
        chain += QStringLiteral(" > \"\"");
    // Ten comparisons still finish: the caught text is greater than "", which gives 1, and each
    // further 1 > "" gives 1 again.
    EXPECT_EQ(run(chain), QStringLiteral("1"));
    // Continues the same text from ten comparisons to forty, enough to be stopped; the message
    // then quotes the whole chain.
    for (int i = 10; i < 40; ++i)
        chain += QStringLiteral(" > \"\"");
    EXPECT_EQ(errorOf(chain), QStringLiteral("[ZIV-1046]   Expression too complex: ") + chain + QStringLiteral("\r\n"));
}

TEST_F(ExpressionTest, ErrorTexts)
{
    // Messages carry the code in brackets, three blanks, the text and a CR LF, all compared
    // exactly. Some end with the whole rule, others with just the name or value at fault. The
    // bytes C3 BF are the UTF-8 form of one character, U+00FF; the literal is split after them
    // because a following "a" or "1" would be read as part of the hex escape.
    struct Case { const char *text; const char *message; } cases[] = {
        {"1 + \"\"", "[ZIV-1000]   Convert to numeric value: \r\n"},
        {"\"abc\" < 1", "[ZIV-1000]   Convert to numeric value: abc\r\n"},
        {"\"x\" and 1", "[ZIV-1000]   Convert to numeric value: x\r\n"},
        {"1 + 2 * -3", "[ZIV-1002]   Invalid operation: 1 + 2 * -3\r\n"},
        {"1 = -1", "[ZIV-1002]   Invalid operation: 1 = -1\r\n"},
        {"#", "[ZIV-1002]   Invalid operation: #\r\n"},
        {"2 ^ +", "[ZIV-1003]   Invalid values: 2 ^ +\r\n"},
        {"2^(1+1)", "[ZIV-1004]   Invalid operation: 2^(1+1)\r\n"},
        {"1. + 2", "[ZIV-1009]   Wrong number in: 1. + 2\r\n"},
        {"1e", "[ZIV-1010]   Wrong number in: 1e\r\n"},
        {"1e+", "[ZIV-1011]   Wrong number in: 1e+\r\n"},
        {"\"abc", "[ZIV-1013]   String termination error: \"abc\r\n"},
        {"x in [1,2])", "[ZIV-1014]   Invalid set of parameter [..]: x in [1,2])\r\n"},
        {"\xc3\xbf" "abc", "[ZIV-1015]   Invalid varaible name: abc\r\n"},
        {"abc(1)", "[ZIV-1016]   Invalid function: abc(...)\r\n"},
        {"(1 = 1) and (2 = 2)", "[ZIV-1016]   Invalid function: and(...)\r\n"},
        {"1 2", "[ZIV-1002]   Invalid operation: 1 2\r\n"},
        {"1 2 3", "[ZIV-1017]   Invalid operation / function code: 29\r\n"},
        {"a b c", "[ZIV-1017]   Invalid operation / function code: 31\r\n"},
        {"1 + *(2)", "[ZIV-1017]   Invalid operation / function code: 5\r\n"},
        {".5", "[ZIV-1002]   Invalid operation: .5\r\n"},
        {"\xc3\xbf" "1a\xc3\xbf", "[ZIV-1020]   Unknown variable: 1a\r\n"},
        {"_nosuch", "[ZIV-1021]   Unknown variable: _nosuch\r\n"},
        {"nosuch + 1", "[ZIV-1022]   Unknown variable: nosuch\r\n"},
        {"1 in \"1]\"", "[ZIV-1032]   Invalid parameter for operation in [..]: \r\n"},
        {"1 in \"[1\"", "[ZIV-1033]   Invalid parameter for operation in [..]: \r\n"},
        {"1 in \"\"", "[ZIV-1032]   Invalid parameter for operation in [..]: \r\n"},
        {"1 ingroup \"1]\"", "[ZIV-1034]   Invalid parameter for operation in [..]: \r\n"},
        {"1 ingroup \"[1\"", "[ZIV-1035]   Invalid parameter for operation in [..]: \r\n"},
        {"1 / 0", "[ZIV-1046]   Floating point division by zero: 1 / 0\r\n"},
        {"0 / 0", "[ZIV-1046]   Invalid floating point operation: 0 / 0\r\n"},
        {"7 div 0", "[ZIV-1046]   Division by zero: 7 div 0\r\n"},
        {"(-2) ^ 0.5", "[ZIV-1046]   Invalid floating point operation: (-2) ^ 0.5\r\n"},
        {"1e4000 * 1e4000", "[ZIV-1046]   Floating point overflow: 1e4000 * 1e4000\r\n"},
        {"1, 2", "[ZIV-1046]   List index out of bounds (-2): 1, 2\r\n"},
        {"\"ABC\" like \"[a\"", "[ZIV-1046]   '[a' is an invalid mask at (1): \"ABC\" like \"[a\"\r\n"},
        {"join(1, 2, 3, 4, 5, 6)",
         "[ZIV-1046]   Too many parameters: join(...): join(1, 2, 3, 4, 5, 6)\r\n"},
        {"join(1)", "[ZIV-1025]   Not enough parameters: join(\r\n"},
        {"five(1, 2, 3, 4)", "[ZIV-1040]   Not enough parameters: five(\r\n"},
        {"sumall()", "[ZIV-1002]   Invalid operation: sumall()\r\n"},
        {"textjoin(1)", "[ZIV-1031]   Not enough parameters: textjoin(\r\n"},
        {"sumall(\"\")", "[ZIV-1000]   Convert to numeric value: \r\n"},
        {"join(\" a \", b)", "[ZIV-1022]   Unknown variable: b\r\n"},
    };
    // Two rows look valid but are not. In (1 = 1) and (2 = 2) the blank before the parenthesis is
    // removed, so "and(" is looked up as a function and gives 1016. An empty text is no zero, so 1
    // + "" gives 1000. Division by zero has three wordings: for 1 / 0, for 0 / 0 and for div.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorOf(QString::fromUtf8(c.text)), QString::fromUtf8(c.message));
    }
}

TEST_F(ExpressionTest, TokenReadLimit)
{
    // n ones joined by "+" take 2n token reads, the final end included; 100 are allowed.
    auto sum = [](int n) {
        QStringList ones;
        for (int i = 0; i < n; ++i)
            ones << QStringLiteral("1");
        return ones.join(u'+');
    };
    // Fifty ones, 49 plus signs and the end make exactly 100 reads. One more term makes 102, and
    // the text is refused with its full content in the message.
    EXPECT_EQ(run(sum(50)), QStringLiteral("50"));
    EXPECT_EQ(errorOf(sum(51)), QStringLiteral("[ZIV-1012]   Invalid syntax: ") + sum(51) + QStringLiteral("\r\n"));
}

TEST_F(ExpressionTest, FunctionArgumentsThroughTheStack)
{
    // The join( family stops at five values, as the error table shows with six, while sumall(
    // takes seven here. In the nested case the inner results are themselves passed on as values.
    expectResults(this, {
        {"join(\" a \", \" b \")", "a|b"},          // the service family trims its values
        {"textjoin(\" a \", \" b \")", " a | b "},  // the text family does not
        {"join(1, 2, 3, 4, 5)", "1|2|3|4|5"},
        {"sumall(1, 2, 3, 4, 5, 6, 7)", "28"},      // aggregates take every value
        {"join(join(1, 2), join(3, 4))", "1|2|3|4"},
    }, [this](const QString &s) { return run(s); });
    // The compiler's search by name and the engine's search by family and code must lead to the
    // same function.
    EXPECT_EQ(engine.Compiler().Functions().FindByName(QStringLiteral("join(")),
              engine.Functions().FindStackByCode(TExprFamily::Service, 103));
}

TEST_F(ExpressionTest, NullFlagIsResetForEveryCall)
{
    engine.SetVariable(QStringLiteral("n"), QString(), ftWideString, true);
    bool isNull = false;
    engine.ExecExpression(QStringLiteral("n"), isNull);
    EXPECT_TRUE(isNull);
    // Set to true beforehand, so that a call which merely left the flag alone would be noticed.
    isNull = true;
    engine.ExecExpression(QStringLiteral("1"), isNull);
    EXPECT_FALSE(isNull);
}

TEST_F(ExpressionTest, CompiledOnceAndSlotsFollowTheStore)
{
    set("a", "1");
    set("b", "2");
    EXPECT_EQ(run(QStringLiteral("a + b")), QStringLiteral("3"));
    const int cached = engine.Compiler().CachedCount();
    EXPECT_EQ(run(QStringLiteral("a + b")), QStringLiteral("3"));
    // Running the same text again adds no compiled entry.
    EXPECT_EQ(engine.Compiler().CachedCount(), cached);
    // A new owner of the remembered slot must not be read as a.
    engine.VarObj().Delete(QStringLiteral("a"));
    set("c", "30");
    set("a", "10");
    // The compiled text has remembered where a was stored. After the delete, c may take that
    // place, and reading it blindly would give 30 + 2 = 32 instead of 10 + 2.
    EXPECT_EQ(run(QStringLiteral("a + b")), QStringLiteral("12"));
    engine.SetVariables(QStringLiteral("b=5\r\na=7"));
    EXPECT_EQ(run(QStringLiteral("a + b")), QStringLiteral("12"));
    // Asked for only after SetVariables, because replacing the store may give a variable another
    // slot.
    const int slot = engine.VariableSlot(QStringLiteral("a"));
    engine.SetVariableBySlot(slot, QStringLiteral("8"), ftWideString, false);
    EXPECT_EQ(run(QStringLiteral("a + b")), QStringLiteral("13"));
}

// A variable's number is read once per value: every way of changing the value is seen by the
// next rule that reads it as a number, also within one text.
TEST(ExpressionNumbersTest, FollowEveryChangeOfAVariable)
{
    TExpression e;  // the standard functions: setvar( and eval(
    const auto run = [&](const char *text) {
        bool isNull = false;
        return e.ExecExpression(QString::fromUtf8(text), isNull);
    };
    const auto errorOf = [&](const char *text) {
        try {
            run(text);
        } catch (const EExprError &error) {
            return error.message();
        }
        return QStringLiteral("(no error)");
    };
    const auto set = [&](const char *name, const char *value) {
        e.SetVariable(QString::fromUtf8(name), QString::fromUtf8(value), ftWideString, false);
    };
    set("x", "2");
    EXPECT_EQ(run("x + 0"), QStringLiteral("2"));
    // One read of x comes before setvar( and one after it, so the sum is 2 + 3 + 3 = 8. A number
    // kept from before the change would make it 7.
    EXPECT_EQ(run("x + setvar(\"x\", \"3\") + x"), QStringLiteral("8"));
    EXPECT_EQ(run("x * 1; x := 5; x * 10"), QStringLiteral("50"));
    // Here x is 5 before the inner assignment and 6 after it: 5 + 6 + 6 = 17, where a stale number
    // would give 16.
    EXPECT_EQ(run("x * 1 + eval(\"x := 6\") + x"), QStringLiteral("17"));
    set("x", "abc");
    // A variable that is no number must fail with the same message as the literal. The next line
    // rules out that both sides simply had no error.
    EXPECT_EQ(errorOf("x + 1"), errorOf("\"abc\" + 1"));
    EXPECT_NE(errorOf("x + 1"), QStringLiteral("(no error)"));
    set("x", "4");
    // A failed conversion must not stick to the variable once it holds a number again.
    EXPECT_EQ(run("x + 1"), QStringLiteral("5"));
    e.SetVariableBySlot(e.VariableSlot(QStringLiteral("x")), QStringLiteral("1.5"), ftWideString, false);
    EXPECT_EQ(run("x + 1"), QStringLiteral("2.5"));
    ASSERT_TRUE(e.VarObj().Rename(QStringLiteral("x"), QStringLiteral("y")));
    // The value moves with the new name: 1.5 + 1.
    EXPECT_EQ(run("y + 1"), QStringLiteral("2.5"));
    // The deleted variable's slot goes to the next one created.
    e.VarObj().Delete(QStringLiteral("y"));
    set("z", "20");
    // The slot last held 1.5, so a number remembered by slot alone would give 2.5 here.
    EXPECT_EQ(run("z + 1"), QStringLiteral("21"));
    e.SetVariables(QStringLiteral("z=7"));
    EXPECT_EQ(run("z + 1"), QStringLiteral("8"));
}

TEST_F(ExpressionTest, VariablesPropertyAndGlobals)
{
    TExpressionOptions o = options();
    // Globals are given as name=value pairs separated by commas.
    o.globalVar = QStringLiteral("g1=one,g2=two");
    TExpression e(o);
    e.SetVariables(QStringLiteral("city=Paris"));
    bool isNull = false;
    // Writing the variables also adds the globals and _USER_NAME, which a fresh engine does not
    // know until then.
    EXPECT_EQ(e.ExecExpression(QStringLiteral("city | g1 | g2 | _USER_NAME"), isNull),
              QStringLiteral("ParisonetwoJDOE"));
    EXPECT_TRUE(e.VarObj().Exists(QStringLiteral("_MACHINE_NAME")));
    // The address field is empty and the word count starts at 0, so the joined text is just "0".
    EXPECT_EQ(e.ExecExpression(QStringLiteral("QV_Address.Country | QV_Pattern.WordCount"), isNull),
              QStringLiteral("0"));
    // Returns the number of entries handled, not a status.
    EXPECT_EQ(e.SetAllGlobalVariable(QStringLiteral("x=1,y=2")), 2);
    EXPECT_EQ(e.ExecExpression(QStringLiteral("x + y"), isNull), QStringLiteral("3"));
    e.SetVariables(QString());
    // Emptying the variables keeps both kinds of globals: x, added later by a call, and g2, from
    // the options.
    EXPECT_EQ(e.ExecExpression(QStringLiteral("x | g2"), isNull), QStringLiteral("1two"));
    // Empty pieces are kept, also after a trailing separator, so "a,b," has three. Only an empty
    // text has no pieces at all.
    EXPECT_EQ(TExpression::SplitByChar(QStringLiteral("a,,b"), u','),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_EQ(TExpression::SplitByChar(QStringLiteral("a,b,"), u',').size(), 3);
    EXPECT_TRUE(TExpression::SplitByChar(QString(), u',').isEmpty());
    EXPECT_EQ(e.SetAllGlobalVariable(QStringLiteral("z")), 1);  // no "=": empty name and value
    // An entry counts with or without "=", and the name is what stands before it.
    EXPECT_EQ(e.DeleteAllGlobalVariable(QStringLiteral("x=,y")), 2);
    EXPECT_FALSE(e.VarObj().Exists(QStringLiteral("x")));
}

TEST_F(ExpressionTest, ExternalResolverAndEngineParameters)
{
    // Asked for a name the store lacks. The answer is itself quoted rule text, which is why the
    // result comes back without the quotes; leaving handled false keeps the usual error 1022.
    engine.SetExternalProc([](const QString &name, QVariant &value, bool &handled, int index) {
        if (name == QLatin1String("ext") && index == 0) {
            value = QStringLiteral("\"hello\"");
            handled = true;
        }
    });
    EXPECT_EQ(run(QStringLiteral("ext")), QStringLiteral("hello"));
    EXPECT_EQ(errorOf(QStringLiteral("other")), QStringLiteral("[ZIV-1022]   Unknown variable: other\r\n"));

    TExpressionOptions o = options();
    // Settings are separated by "|", and one the engine does not know, such as A, does no harm.
    o.engineConfig = QStringLiteral("A=1|SEARCH_WORD_COUNT=7");
    TExpression e(o);
    EXPECT_EQ(e.iSearchWordCount, 7);
    o.engineConfig = QStringLiteral("SEARCH_WORD_COUNT=x");
    TExpression e2(o);
    // A value that is no number is ignored and the count stays at 5.
    EXPECT_EQ(e2.iSearchWordCount, 5);
}

TEST_F(ExpressionTest, DateOutputForFiles)
{
    // Both variables hold the same text and differ only in type, which later decides whether the
    // time is written.
    engine.SetVariable(QStringLiteral("d"), QStringLiteral("31/12/2024 10:20:30"), ftDateTime, false);
    engine.SetVariable(QStringLiteral("dd"), QStringLiteral("31/12/2024 10:20:30"), ftDate, false);
    engine.SetDestDateTimeFormat(QStringLiteral("YYYY-MM-DD"), QStringLiteral("hh:nn:ss"));
    // The separator is taken from the date pattern.
    EXPECT_EQ(engine.DestDateTimeFormat().DateSeparator, QChar(u'-'));
    // The output format is already set but has no effect until bFileOutput is switched on.
    EXPECT_EQ(run(QStringLiteral("d")), QStringLiteral("31/12/2024 10:20:30"));
    engine.bFileOutput = true;
    EXPECT_EQ(run(QStringLiteral("d")), QStringLiteral("2024-12-31 10:20:30"));
    EXPECT_EQ(run(QStringLiteral("dd")), QStringLiteral("2024-12-31"));
    EXPECT_EQ(run(QStringLiteral("dd | \"\"")), QStringLiteral("31/12/2024 10:20:30"));  // not a variable
}

// Every thread has an engine of its own, so wrong results would point to state shared between
// engines.
TEST(ExpressionThreads, EnginesRunInParallel)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // The thread's number is captured by value because the loop goes on changing it; the
        // counter can be captured by reference since all threads are joined before it goes out of
        // scope.
        threads.emplace_back([t, &failures] {
            TExpression e;
            for (int i = 0; i < 2000; ++i) {
                e.SetVariable(QStringLiteral("a"), QString::number(i), ftWideString, false);
                bool isNull = false;
                // Each thread runs a slightly different text with a changing variable: thread 3 at
                // i = 10 must get 23. Mixed-up values or compiled texts would show as a wrong
                // number.
                const QString r = e.ExecExpression(QStringLiteral("a * 2 + %1").arg(t), isNull);
                if (r != QString::number(i * 2 + t))
                    ++failures;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

// A text that is only a variable's name is recognised once and read without running it: the
// value, the null flag, the results of the last call and the errors are those of its run, also
// after the store changed, for a null variable, a date variable written to a file and a name
// the store lacks. Texts that are more than a name are not recognised.
TEST_F(ExpressionTest, NamedTextsReadAsTheirRunGives)
{
    // Recognition depends on the text alone: "missing" qualifies although the store has no such
    // variable, and "_JOBID" does not because it is a system variable. Blanks around a name are
    // allowed.
    struct Case {
        const char *text;
        bool named;
    } cases[] = {
        {"a", true},          {"A", true},         {" a ", true},          {"n", true},     {"d", true},
        {"missing", true},    {"a | \"\"", false}, {"_JOBID", false},      {"\"a\"", false}, {"1", false},
        {"", false},          {"b := a", false},   {"(a", false},          {"a b", false},
    };
    // Holds what a caller can observe after a call, not just the value. The defaulted comparison
    // covers every member, so a difference in any of them fails the check.
    struct Outcome {
        QString value, error, expression;
        bool isNull = false, variableNull = false;
        TFieldType type = ftUnknown;
        uint8_t resultType = 0;
        bool operator==(const Outcome &) const = default;
    };
    // The engine's fields are read after the catch, so a call that raised an error is compared on
    // them too; its value then stays empty.
    const auto outcome = [&](const std::function<QString(bool &)> &call) {
        Outcome o;
        try {
            o.value = call(o.isNull);
        } catch (const EExprError &e) {
            o.error = e.message();
        }
        o.expression = engine.Expression();
        o.variableNull = engine.bVaraibleisNull;
        o.type = engine.fResultDBType;
        o.resultType = engine.ResultType();
        return o;
    };
    // Puts the three variables back before every round, including a null one of integer type.
    // "missing" is left out on purpose, so that its error is compared.
    const auto fill = [&](const char *a) {
        engine.SetVariable(QStringLiteral("a"), QString::fromUtf8(a), ftWideString, false);
        engine.SetVariable(QStringLiteral("n"), QString(), ftInteger, true);
        engine.SetVariable(QStringLiteral("d"), QStringLiteral("31/12/2024 10:20:30"), ftDateTime, false);
    };
    engine.SetDestDateTimeFormat(QStringLiteral("YYYY-MM-DD"), QStringLiteral("hh:nn:ss"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // Compiled once and used for all rounds below, so whatever it remembers about the store
        // has to survive changes to it.
        const auto named = engine.CompileNamed(text);
        EXPECT_EQ(named != nullptr, c.named);
        if (!named)
            continue;
        int round = 0;
        for (const bool fileOutput : {false, true}) {
            for (const char *a : {"x1", " padded ", ""}) {
                SCOPED_TRACE(a);
                engine.bFileOutput = fileOutput;
                // Six rounds run, three values for each output mode. The fourth is the first with
                // file output, and there the store is replaced while the compiled name stays in
                // use.
                if (++round == 4)
                    engine.SetVariables(QString());  // a new store: every slot is found again
                fill(a);
                run(QStringLiteral("1 + 1"));  // another text ran last
                const Outcome byRun = outcome([&](bool &n) { return engine.ExecExpression(text, n); });
                // Without another text in between, the fields would still hold the results of the
                // run above, and a read that forgot to set them would pass.
                run(QStringLiteral("1 + 1"));
                const Outcome read = outcome([&](bool &n) { return engine.ExecNamed(text, named, n); });
                EXPECT_EQ(read, byRun) << read.value.toStdString() << " / " << byRun.value.toStdString();
            }
        }
    }
}
