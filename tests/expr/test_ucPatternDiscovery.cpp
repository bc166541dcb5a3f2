// getpattern( and getwordatposition(: shapes, counts, words, and key words of a business group
// kept literally (also key words with characters that regular expressions treat specially).
#include "expr/ucExprErrors.h"
#include "expr/ucUniCodeExpression.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// Each test gets a fresh fixture and so a fresh engine; within one test the calls share it. That
// matters because getpattern( leaves its words and counts in the engine, where getwordatposition(
// and the QV_Pattern variables read them afterwards.
class Patterns : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.AddGroup(QStringLiteral("Qualifiers"));
        for (const char *item : {"Main Rd", "St.", "Pty"})
            engine.AddGroupItem(QStringLiteral("Qualifiers"), QString::fromLatin1(item));
    }
    QString run(const QString &text)
    {
        bool isNull = false;
        return engine.ExecExpression(text, isNull);
    }
    QString var(const char *name)
    {
        bool isNull = false;
        TFieldType type = ftUnknown;
        return engine.GetVariable(QStringLiteral("QV_Pattern.") + QLatin1String(name), isNull, type);
    }
    TExpression engine;
};

TEST_F(Patterns, Shapes)
{
    struct Case {
        const char *value, *group;
        int noCounts;
        // The words are split at "|", so a word in this table cannot contain that character. Their
        // number also decides which positions the loop asks for.
        const char *pattern, *words;  // words joined by "|"
        int wordCount, otherCount, qualifierCount;
    } cases[] = {
        {"ABC123-XY", "", 0, "[A-Z]{3}\\d{3}\\-[A-Z]{2}", "ABC123-|XY", 2, 1, 0},
        {"ABC123-XY", "", 1, "[A-Z]\\d\\-[A-Z]", "ABC123-|XY", 2, 1, 0},
        {"A  B", "", 0, "[A-Z]{1}\\s\\s[A-Z]{1}", "A|B", 2, 0, 0},
        {"--", "", 0, "\\-\\-", "--", 1, 2, 0},
        {" x", "", 0, "\\s[A-Z]{1}", "x", 1, 0, 0},
        {"12 Main Rd Sydney", "Qualifiers", 0, "\\d{2}\\sMain Rd\\s[A-Z]{6}", "12|Main Rd|Sydney", 3, 0, 1},
        // "." of the key word must not match the x of "Stx".
        {"Stx St. Y", "Qualifiers", 0, "[A-Z]{3}\\sSt.\\s[A-Z]{1}", "Stx|St.|Y", 3, 0, 1},
        {"Acme pty", "Qualifiers", 1, "[A-Z]\\spty", "Acme|pty", 2, 0, 1},
    };
    for (const Case &c : cases) {
        // The two-string arg() fills %1 and %2 in one pass, so a value holding a percent sign is
        // not substituted again; the second arg() then fills %3.
        const QString rule = QStringLiteral("getpattern(\"%1\", \"%2\", %3, 0)")
                                 .arg(QString::fromUtf8(c.value), QString::fromUtf8(c.group))
                                 .arg(c.noCounts);
        // The pattern has to run first, since every check below reads what it left behind. For
        // "ABC123-XY" that is the words "ABC123-" and "XY", with the hyphen as the one other
        // character; blanks are not counted as such.
        EXPECT_EQ(run(rule), QString::fromUtf8(c.pattern)) << c.value;
        const QStringList words = QString::fromUtf8(c.words).split(u'|');
        for (int i = 0; i < words.size(); ++i)
            EXPECT_EQ(run(QStringLiteral("getwordatposition(%1)").arg(i + 1)), words[i]) << c.value;
        // One position past the last word gives an empty text, not an error.
        EXPECT_EQ(run(QStringLiteral("getwordatposition(%1)").arg(words.size() + 1)), QString()) << c.value;
        EXPECT_EQ(var("WordCount"), QString::number(c.wordCount)) << c.value;
        EXPECT_EQ(var("NoneAlphaNumericCount"), QString::number(c.otherCount)) << c.value;
        EXPECT_EQ(var("QualifierCount"), QString::number(c.qualifierCount)) << c.value;
    }
}

TEST_F(Patterns, EmptyValueLeavesTheCounts)
{
    // The count reads 0 before any pattern has been taken.
    EXPECT_EQ(var("WordCount"), QStringLiteral("0"));
    run(QStringLiteral("getpattern(\"a-b\", \"\", 0, 0)"));
    EXPECT_EQ(run(QStringLiteral("getpattern(\"\", \"\", 0, 0)")), QString());
    // The 2 still comes from "a-b": an empty value empties the word list but does not reset the
    // counts.
    EXPECT_EQ(var("WordCount"), QStringLiteral("2"));
    EXPECT_EQ(run(QStringLiteral("getwordatposition(0)")), QString());
    EXPECT_EQ(run(QStringLiteral("getwordatposition(1)")), QString());  // the word list was emptied
}

TEST_F(Patterns, Errors)
{
    // Returns 0 when nothing is raised; exceptions of other types pass through and fail the test.
    auto codeOf = [&](const char *rule) {
        try {
            run(QString::fromUtf8(rule));
        } catch (const EExprError &e) {
            return e.code();
        }
        return 0;
    };
    EXPECT_EQ(codeOf("getwordatposition(1.5)"), 1046);  // a strict whole number
    EXPECT_EQ(codeOf("getpattern(\"a\", \"NoGroup\", 0, 0)"), 1046);
}

} // namespace
