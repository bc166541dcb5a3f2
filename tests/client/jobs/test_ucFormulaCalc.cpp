// The report's value store: stored forms by type, sums, display forms and formulas over fields,
// as one table of cases each run on a fresh store.
#include "client/jobs/ucArithmetic.h"
#include "client/jobs/ucFormulaCalc.h"
#include "platform/vxError.h"

#include <gtest/gtest.h>

#include <functional>

using vx::client::TUcFormula;

// Runs small scenarios against the value store and the arithmetic evaluator beneath its formulas.
// The type given when storing, "$", "%" or empty, fixes how a value is kept, and the type given
// when reading a display form or a formula fixes how the result is written. Formulas work on text:
// field names are replaced by their values and the outcome is evaluated, with empty text as the
// answer when it cannot be. Bad input is treated differently by path: storing a non-numeric amount
// or rate raises, while a formula or the evaluator reports failure through its result.
TEST(FormulaCalc, CasesOfTheStore)
{
    struct Case {
        const char *what;
        // Receives the empty store and returns the text to compare, so one case can make several
        // calls before reading.
        std::function<QString(TUcFormula &)> run;
        QString expected;
    };
    // In the formula cases replacement starts with the last operand. "Total-TotalTax" becomes
    // "Total-12", then "100-12", which is 88. In "TotalTax-Total" the name Total goes first and
    // also matches the start of TotalTax, leaving "100Tax-100", which is no expression, so the
    // result is empty. A literal counts as 0, so "A*100" with A = 7 gives 0. The result type sets
    // the decimals: 1/3 as a rate is 0.3333, and 7/2 as a plain value is 4.
    const Case cases[] = {
        {"a name never stored reads 0", [](TUcFormula &f) { return f.GetFieldValue("Nothing"); }, "0"},
        {"an empty plain value reads 0",
         [](TUcFormula &f) { f.AddField("Empty", "  ", ""); return f.GetFieldValue("Empty"); }, "0"},
        {"an empty rate reads 0.00", [](TUcFormula &f) { f.AddField("R", "", "%"); return f.GetFieldValue("R"); }, "0.00"},
        {"an empty money value reads 0", [](TUcFormula &f) { f.AddField("M", "", "$"); return f.GetFieldValue("M"); }, "0"},
        {"money keeps two decimals, no blanks",
         [](TUcFormula &f) { f.AddField("M", "  12.5  ", "$"); return f.GetFieldValue("M"); }, "12.50"},
        {"a rate keeps four decimals", [](TUcFormula &f) { f.AddField("R", "3.14159", "%"); return f.GetFieldValue("R"); },
         "3.1416"},
        {"a plain value is trimmed, otherwise unchanged",
         [](TUcFormula &f) { f.AddField("S", " Completed ", ""); return f.GetFieldValue("S"); }, "Completed"},
        {"names match regardless of case",
         [](TUcFormula &f) { f.AddField("Amount", "7", ""); return f.GetFieldValue("amount"); }, "7"},
        {"a second store overwrites",
         [](TUcFormula &f) { f.AddField("A", "1", ""); f.AddField("a", "2", ""); return f.GetFieldValue("A"); }, "2"},
        {"AddToField on an absent name",
         [](TUcFormula &f) { f.AddToField("Sum", "5", "$"); return f.GetFieldValue("Sum"); }, "5.00"},
        {"AddToField adds",
         [](TUcFormula &f) { f.AddToField("Sum", "5", "$"); f.AddToField("Sum", "2.25", "$"); return f.GetFieldValue("Sum"); },
         "7.25"},
        {"AddToField with no number leaves the field",
         [](TUcFormula &f) { f.AddToField("Sum", "5", "$"); f.AddToField("Sum", "abc", "$"); return f.GetFieldValue("Sum"); },
         "5.00"},
        {"AddToField on a text field stores 0",
         [](TUcFormula &f) { f.AddField("T", "Done", ""); f.AddToField("T", "3", ""); return f.GetFieldValue("T"); }, "0"},
        {"money display: sign, separators, no decimals",
         [](TUcFormula &f) { f.AddField("V", "1234.40", ""); return f.GetFormatedFieldValue("V", "$"); }, "$1,234"},
        {"rate display: two decimals",
         [](TUcFormula &f) { f.AddField("V", "1234.40", ""); return f.GetFormatedFieldValue("V", "%"); }, "1234.40"},
        {"plain display: thousands separator",
         [](TUcFormula &f) { f.AddField("V", "1234.40", ""); return f.GetFormatedFieldValue("V", ""); }, "1,234"},
        {"a status word passes through every display",
         [](TUcFormula &f) { f.AddField("S", "Completed", ""); return f.GetFormatedFieldValue("S", "$"); }, "Completed"},
        {"a date passes through",
         [](TUcFormula &f) { f.AddField("D", "14/12/2026", ""); return f.GetFormatedFieldValue("D", "%"); }, "14/12/2026"},
        {"a formula over fields, money",
         [](TUcFormula &f) { f.AddField("A", "10", "$"); f.AddField("B", "4", "$"); f.AddField("C", "2", ""); return f.GetValue("(A + B) * C", "$"); },
         "28.00"},
        {"a rate formula has four decimals",
         [](TUcFormula &f) { f.AddField("A", "1", ""); f.AddField("B", "3", ""); return f.GetValue("A/B", "%"); }, "0.3333"},
        {"a plain formula has no decimals",
         [](TUcFormula &f) { f.AddField("A", "7", ""); f.AddField("B", "2", ""); return f.GetValue("A/B", ""); }, "4"},
        {"unary minus", [](TUcFormula &f) { f.AddField("A", "7", ""); f.AddField("B", "1", ""); return f.GetValue("-A+B", ""); }, "-6"},
        {"a numeric constant counts as 0",
         [](TUcFormula &f) { f.AddField("A", "7", ""); return f.GetValue("A*100", ""); }, "0"},
        {"Total-TotalTax: the later operand is replaced first",
         [](TUcFormula &f) { f.AddField("Total", "100", ""); f.AddField("TotalTax", "12", ""); return f.GetValue("Total-TotalTax", ""); },
         "88"},
        {"TotalTax-Total: the shorter name cuts the longer one",
         [](TUcFormula &f) { f.AddField("Total", "100", ""); f.AddField("TotalTax", "12", ""); return f.GetValue("TotalTax-Total", ""); },
         ""},
        {"division by zero gives empty text",
         [](TUcFormula &f) { f.AddField("A", "1", ""); f.AddField("Z", "0", ""); return f.GetValue("A/Z", "$"); }, ""},
        {"a text field in a formula gives empty text",
         [](TUcFormula &f) { f.AddField("S", "Done", ""); return f.GetValue("S+1", ""); }, ""},
        {"an empty formula gives empty text", [](TUcFormula &f) { return f.GetValue("  ", ""); }, ""},
        {"a cleared store reads 0",
         [](TUcFormula &f) { f.AddField("A", "7", ""); f.ClearFields(); return f.GetFieldValue("A"); }, "0"},
    };
    for (const Case &c : cases) {
        // Puts the case's description into any failure message, since all cases share the one
        // EXPECT below.
        SCOPED_TRACE(c.what);
        // Made inside the loop, so no field survives into the next case and the order of the table
        // does not matter.
        TUcFormula f;
        EXPECT_EQ(c.run(f), c.expected);
    }
}

// Only "$" and "%" demand a number, and a decimal comma as in "1,5" does not make one. A plain
// field takes any text. Empty text is no error for either type; the table above has it read as
// zero.
TEST(FormulaCalc, MoneyOrRateThatIsNoNumberRaises)
{
    TUcFormula f;
    EXPECT_THROW(f.AddField("M", "twelve", "$"), vx::EConvertError);
    EXPECT_THROW(f.AddField("R", "1,5", "%"), vx::EConvertError);
    EXPECT_NO_THROW(f.AddField("P", "twelve", ""));
}

TEST(FormulaCalc, ArithmeticRefusesWhatIsNotOneExpression)
{
    // The whole text must form one expression: "1 2" and "1)" begin well but leave something over.
    // Division by zero also ends in no value, not in an infinity.
    for (const char *text : {"1+", "(1", "1)", "1 2", "*3", "", "1/0", "2..5"})
        EXPECT_FALSE(vx::client::EvaluateArithmetic(text).has_value()) << text;
    // A minus sign may stand before a bracket and directly after an operator: -(2+3) is -5, times
    // -2 is 10, divided by 4 is 2.5.
    EXPECT_DOUBLE_EQ(*vx::client::EvaluateArithmetic("-(2+3)*-2/4"), 2.5);
}
