// The highlighting files of the code editor: parsing and the styled runs of a text.
#include "client/common/ucHighlightRules.h"

#include <gtest/gtest.h>

using namespace vx::client;
using S = THighlightStyle;

TEST(ucHighlightRules, RulesAndSchemeFilesAreRead)
{
    const THighlightRules rules = ParseHighlightRules(QStringLiteral(
        "; comment\n[Settings]\nLineComment=//\nBlockComment=\nStrings=\"\nParameters=\n"
        "[Keywords]\nif then\n  else\n[Functions]\nUpper Trim\n"));
    EXPECT_EQ(rules.lineComment, "//");
    EXPECT_TRUE(rules.blockCommentStart.isEmpty());
    EXPECT_EQ(rules.keywords, (QSet<QString>{"IF", "THEN", "ELSE"}));
    EXPECT_EQ(rules.functions, (QSet<QString>{"UPPER", "TRIM"}));

    const TColorScheme scheme = ParseColorScheme(
        QStringLiteral("[Colors]\nKeyword=#102030 bold\nString=nonsense\nModifiedLine=#EAEAEA\nBackground=#FFFFF0\n"));
    EXPECT_EQ(scheme.styles[int(S::Keyword)].rgb, 0x102030u);
    EXPECT_TRUE(scheme.styles[int(S::Keyword)].bold);
    // A value it cannot read keeps the default.
    EXPECT_EQ(scheme.styles[int(S::String)].rgb, ParseColorScheme(QString()).styles[int(S::String)].rgb);
    EXPECT_EQ(scheme.background, 0xFFFFF0u);
}

TEST(ucHighlightRules, TextSplitsIntoStyledRuns)
{
    THighlightRules sql;
    sql.keywords = {"SELECT", "FROM", "WHERE"};
    sql.functions = {"UPPER"};
    const struct {
        QString text;
        QList<THighlightRun> runs;
    } cases[] = {
        {"select Upper(a) from T",
         {{0, 6, S::Keyword}, {6, 1, S::Default}, {7, 5, S::Function}, {12, 1, S::Operator}, {13, 1, S::Default},
          {14, 1, S::Operator}, {15, 1, S::Default}, {16, 4, S::Keyword}, {20, 2, S::Default}}},
        {"where x = :P1 -- from", {{0, 5, S::Keyword}, {5, 3, S::Default}, {8, 1, S::Operator}, {9, 1, S::Default},
                                   {10, 3, S::Parameter}, {13, 1, S::Default}, {14, 7, S::Comment}}},
        // A keyword inside a string or an open block comment stays string or comment.
        {"'from' /* where\nselect", {{0, 6, S::String}, {6, 1, S::Default}, {7, 15, S::Comment}}},
        // A time is not a parameter: the colon follows a digit.
        {"12:30", {{0, 2, S::Number}, {2, 1, S::Operator}, {3, 2, S::Number}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HighlightText(c.text, sql), c.runs) << c.text.toStdString();
}
