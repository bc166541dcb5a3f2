// Regular expressions of the rule language: substitution forms, empty matches, positions and case
// handling against a golden table made with the regex library the rules were first written for,
// and the occurrence functions through the rule engine.
#include "expr/ucExprErrors.h"
#include "expr/ucRegExpr.h"
#include "expr/ucUniCodeExpression.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

struct GoldenCase {
    const char16_t *input;
    const char16_t *pattern;
    const char16_t *replacement;
    int caseMode;
    int count;
    int firstPos;  // -1: no match
    const char16_t *firstMatch;
    const char16_t *replaced;
};

// Count, first position and match, and replace-all with substitution.
const GoldenCase kGolden[] = {
    {u"abc123def45", u"\\d+", u"<$&>", 1, 2, 4, u"123", u"abc<123>def<45>"},
    {u"abc123def45", u"[a-z]+", u"[$0]", 1, 2, 1, u"abc", u"[abc]123[def]45"},
    {u"John Smith", u"(\\w+) (\\w+)", u"$2, $1", 1, 1, 1, u"John Smith", u"Smith, John"},
    {u"John Smith", u"(\\w+) (\\w+)", u"${2}x${1}", 1, 1, 1, u"John Smith", u"SmithxJohn"},
    {u"aaa", u"a*", u"-", 1, 2, 1, u"aaa", u"--"},
    {u"abc", u"x*", u"-", 1, 4, 1, u"", u"-a-b-c-"},
    {u"a.b.c", u"\\.", u"\\$", 1, 2, 2, u".", u"a$b$c"},
    {u"2024-01-15", u"(\\d{4})-(\\d{2})-(\\d{2})", u"$3/$2/$1", 1, 1, 1, u"2024-01-15", u"15/01/2024"},
    {u"foo bar", u"^\\w+", u"[$&]", 1, 1, 1, u"foo", u"[foo] bar"},
    {u"foo bar", u"\\w+$", u"[$&]", 1, 1, 5, u"bar", u"foo [bar]"},
    {u"aXbXc", u"X", u"\\\\", 1, 2, 2, u"X", u"a\\b\\c"},
    {u"hello", u"(l)", u"$$1", 1, 2, 3, u"l", u"he$l$lo"},
    {u"abab", u"(ab)", u"${1}${1}", 1, 2, 1, u"ab", u"abababab"},
    {u"hello world", u"o\\b", u"0", 1, 1, 5, u"o", u"hell0 world"},
    {u"Hello", u"hello", u"Y", 1, 0, -1, u"", u"Hello"},
    {u"Hello HELLO hello", u"hello", u"<$&>", 0, 3, 1, u"Hello", u"<Hello> <HELLO> <hello>"},
    {u"Hello HELLO hello", u"hello", u"<$&>", 1, 1, 13, u"hello", u"Hello HELLO <hello>"},
    {u"ABC abc", u"b", u"_", 0, 2, 2, u"B", u"A_C a_c"},
    {u"x1Y2z3", u"(y)(\\d)", u"$2$1", 0, 1, 3, u"Y2", u"x12Yz3"},
    {u"MiXeD", u"mixed", u"ok", 2, 1, 1, u"MiXeD", u"ok"},
    {u"aaa", u"(?-g)a+", u"<$&>", 1, 3, 1, u"a", u"<a><a><a>"},
    {u"aaa", u"(?g)a+", u"<$&>", 1, 1, 1, u"aaa", u"<aaa>"},
    {u"ABa", u"(?i)a", u"-", 1, 2, 1, u"A", u"-B-"},
    {u"ABa", u"(?-i)a", u"-", 0, 1, 3, u"a", u"AB-"},
    {u"aXa", u"(?r)x", u"-", 0, 1, 2, u"X", u"a-a"},
    {u"<b>x</b>", u"(?-g)<.*>", u"[]", 1, 2, 1, u"<b>", u"[]x[]"},
};

TEST(TRegExprTest, GoldenTable)
{
    TRegExpr rx;
    for (const GoldenCase &g : kGolden) {
        const QString in = QString::fromUtf16(g.input);
        const QString pat = QString::fromUtf16(g.pattern);
        SCOPED_TRACE((in + QStringLiteral(" / ") + pat).toStdString());
        EXPECT_EQ(rx.RegZiv_Count(in, pat, g.caseMode), QString::number(g.count));
        EXPECT_EQ(rx.RegZiv_InStr(in, pat, 1, g.caseMode), QString::number(g.firstPos));
        EXPECT_EQ(rx.RegZiv_SubStr(in, pat, 1, g.caseMode), QString::fromUtf16(g.firstMatch));
        EXPECT_EQ(rx.RegZiv_ReplaceAll(in, QString::fromUtf16(g.replacement), pat, g.caseMode),
                  QString::fromUtf16(g.replaced));
    }
}

// A case mode other than 1 folds the pattern's literal characters only: classes, escapes, group
// names and property names keep their meaning.
TEST(TRegExprTest, CaseModeFoldsOnlyLiterals)
{
    struct Case {
        const char16_t *input, *pattern;
        int mode;
        const char16_t *match;
    } cases[] = {
        {u"ABC", u"[a-z]+", 0, u""},            // a class keeps its case
        {u"ABC", u"abc", 0, u"ABC"},
        {u"ABC", u"abc", 1, u""},
        {u"xAy", u"\\x41", 0, u"A"},            // hex digits are not literals
        {u"xay", u"\\x41", 0, u""},
        {u"ab", u"(?<Name>B)", 0, u"b"},        // a group name is not folded
        {u"a.B", u"\\Qa.b\\E", 0, u"a.B"},      // quoted literals are folded and stay literal
        {u"aXb", u"\\Qa.b\\E", 0, u""},
        {u"éÉ", u"É+", 0, u"éÉ"},
        {u"dD", u"\\p{Lu}", 0, u"D"},
        {u"ABC", u"(?i)abc", 1, u"ABC"},        // the pattern may switch modifiers itself
        {u"AB aB", u"(?-i:a)b", 0, u"aB"},      // folding off for one group only
        {u"AB", u"(?-i)a(?i)b", 0, u""},
        {u"a\nb", u"a.b", 1, u"a\nb"},          // "." matches line breaks by default
        {u"a\nb", u"^b", 1, u""},               // "^" only at the start of the text
        {u"abc\n", u"abc$", 1, u""},            // "$" only at the end, not before a final line feed
        {u"abc", u"abc$", 1, u"abc"},
        {u"a$", u"a\\$", 1, u"a$"},            // an escaped "$" and one in a class stay literal
        {u"a$", u"a[$]", 1, u"a$"},
        {u"abc\nd", u"(?m)abc$", 1, u"abc"},    // the m modifier: "$" at every line end
        {u"abc\n", u"(?m:c$)|x$", 1, u"c"},
        {u"x\n", u"(?m:c$)|x$", 1, u""},        // m ends with its group
    };
    TRegExpr rx;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.pattern).toStdString());
        EXPECT_EQ(rx.RegZiv_SubStr(QString::fromUtf16(c.input), QString::fromUtf16(c.pattern), 1, c.mode),
                  QString::fromUtf16(c.match));
    }
}

TEST(TRegExprTest, SubstitutionForms)
{
    const QRegularExpression re(QStringLiteral("(a)(b)?"));
    const QRegularExpressionMatch m = re.match(QStringLiteral("xa"));
    EXPECT_EQ(TRegExpr::Substitute(QStringLiteral("[$&|$0|$1|${1}|$2|\\$1|\\\\|$x|${x}]"), m),
              QStringLiteral("[a|a|a|a||$1|\\|$x|${x}]"));
}

class RegexRules : public ::testing::Test {
protected:
    QString run(const QString &text)
    {
        bool isNull = false;
        return engine.ExecExpression(text, isNull);
    }
    int errorCode(const QString &text)
    {
        try {
            run(text);
        } catch (const EExprError &e) {
            return e.code();
        }
        return 0;
    }
    TExpression engine;
};

TEST_F(RegexRules, Occurrences)
{
    struct Case {
        const char *rule, *result;
    } cases[] = {
        {"regexp_like(\"abc\"|char(10), \"abc$\", 1, 1)", "0"},
        {"regexp_like(\"a1b22c333\", \"\\d+\", 3, 1)", "1"},
        {"regexp_like(\"a1b22c333\", \"\\d+\", 4, 1)", "0"},
        {"regexp_like(\"abc\", \"\\d\", 2, 1)", "0"},       // no first match: "0", not an error
        {"regexp_like(\"abc\", \"b\", 0, 1)", "0"},
        {"regexp_instr(\"a1b22c333\", \"\\d+\", 2, 1)", "4"},
        {"regexp_instr(\"a1b22c333\", \"\\d+\", 4, 1)", "-1"},
        {"regexp_instr(\"a1b22c333\", \"\\d+\", 0, 1)", "-1"},  // never a stale position
        {"regexp_substr(\"a1b22c333\", \"\\d+\", 3, 1)", "333"},
        {"regexp_substr(\"a1b22c333\", \"\\d+\", 0, 1)", ""},
        {"regexp_count(\"Aaa\", \"a\", 0)", "3"},
        {"regexp_count(\"Aaa\", \"a\", 1)", "2"},
        {"regexp_replace(\"a1b22c333\", \"<$0>\", \"\\d+\", 2, 1)", "a1b<22>c333"},
        {"regexp_replace(\"a1b\", \"#\", \"\\d+\", 2, 1)", "a1b"},  // too few matches: unchanged
        {"regexp_replaceall(\"John Smith\", \"$2 $1\", \"(\\w+) (\\w+)\", 1)", "Smith John"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.rule)), QString::fromUtf8(c.result)) << c.rule;
}

TEST_F(RegexRules, InvalidPatternReportsTheLibraryMessage)
{
    try {
        run(QStringLiteral("regexp_count(\"x\", \"(\", 1)"));
        FAIL() << "no error";
    } catch (const EExprError &e) {
        EXPECT_EQ(e.code(), 1046);
        EXPECT_TRUE(e.message().contains(QLatin1String("TRegExpr compile: "))) << e.message().toStdString();
    }
    EXPECT_EQ(errorCode(QStringLiteral("regexp_like(\"x\", \"x\", 1)")), 1031);  // too few arguments
}

} // namespace
