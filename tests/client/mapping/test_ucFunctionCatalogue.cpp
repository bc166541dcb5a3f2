// Choosing catalogue entries and filling the parameter dialog's rows.
#include "client/mapping/ucFunctionCatalogue.h"
#include "client/mapping/ucFunctionParams.h"

#include <gtest/gtest.h>

using namespace vx::client;

// Checks the shape that the insertion code relies on: list entries carry a leading blank, which
// InsertIntoRule later drops.
TEST(FunctionCatalogue, ListsHoldTheirEntriesWithTheLeadingBlank)
{
    const auto &lists = FunctionCatalogue();
    ASSERT_EQ(lists.size(), 9u);
    for (const TCatalogueList &l : lists) {
        SCOPED_TRACE(l.name.toStdString());
        for (const QString &item : l.items) {
            // Separator lines are exempt. The comparison works both ways, so an entry of ComboBox1
            // fails if it has a leading blank, and an entry of another list fails if it lacks one.
            if (!IsSeparatorEntry(item))
                EXPECT_EQ(item.startsWith(' '), l.name != "ComboBox1") << item.toStdString();
        }
    }
    EXPECT_TRUE(lists[0].items.contains(" Trim(var%Field)"));
    EXPECT_EQ(lists[0].items.size(), 29);
}

// An entry whose only placeholder is var%Field is completed with the current column and can be
// inserted at once. One further placeholder is enough to ask for parameters, and then the text
// comes back untouched, with var%Field still in it for the dialog to fill.
TEST(FunctionCatalogue, ChoosingAnEntry)
{
    // Without a current column, Trim yields Nothing, as a separator does even with one. Entries
    // without placeholders, such as _TRUE, pass through unchanged, and the "%%" of a Like pattern
    // is not taken for a placeholder.
    struct Case {
        const char *entry, *column;
        TCatalogueChoice::Action action;
        const char *text;
    } cases[] = {
        {" Trim(var%Field)", "CustName", TCatalogueChoice::Insert, " Trim(CustName)"},
        {" Substr(var%Field,i%From,i%Length)", "CustName", TCatalogueChoice::AskParameters,
         " Substr(var%Field,i%From,i%Length)"},
        {" Trim(var%Field)", "", TCatalogueChoice::Nothing, ""},
        {" ----------", "CustName", TCatalogueChoice::Nothing, ""},
        {" _TRUE", "CustName", TCatalogueChoice::Insert, " _TRUE"},
        {" var%Field Like \"%%\"", "CustName", TCatalogueChoice::Insert, " CustName Like \"%%\""},
        {" QV_Address.Street", "CustName", TCatalogueChoice::Insert, " QV_Address.Street"},
        {" var%Field InGroup [\"var%BusGrp_1\"]", "CustName", TCatalogueChoice::AskParameters,
         " var%Field InGroup [\"var%BusGrp_1\"]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        const TCatalogueChoice choice = ChooseCatalogueEntry(c.entry, c.column);
        EXPECT_EQ(choice.action, c.action);
        // The text is compared only when there is something to insert or to ask about; for Nothing
        // the test makes no demand on it.
        if (c.action != TCatalogueChoice::Nothing) {
            EXPECT_EQ(choice.text, c.text);
        }
    }
}

TEST(FunctionCatalogue, ReferencePlaceholdersFilledFromTheCurrentRows)
{
    // A missing table name blocks the whole Trans entry: with no name even b%RetainValue stays,
    // while "States" fills both the name and _TRUE. The pattern group's placeholder stands without
    // quotes in the entry, so the quotes come with the name: var%PatternGrp becomes "Digits".
    struct Case {
        const char *text;
        TReferenceNames refs;
        const char *filled;
    } cases[] = {
        {"Trans(\"var%TrnsTbl\",Name,b%RetainValue)", {"States", "", ""}, "Trans(\"States\",Name,_TRUE)"},
        {"Trans(\"var%TrnsTbl\",Name,b%RetainValue)", {"", "", ""}, "Trans(\"var%TrnsTbl\",Name,b%RetainValue)"},
        {"Name InGroup [\"var%BusGrp_1\"]", {"", "FRUIT", ""}, "Name InGroup [\"FRUIT\"]"},
        {"Regexp_ReplaceTbl(var%PatternGrp,Name,b%CaseSensitive)", {"", "", "Digits"},
         "Regexp_ReplaceTbl(\"Digits\",Name,_FALSE)"},
        {"GetGroupItem(\"VAR%BUSGRP\",i%ItemIndex)", {"", "", "Digits"}, "GetGroupItem(\"\"\"\",1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FillReferencePlaceholders(c.text, c.refs), c.filled);
    }
}

TEST(FunctionCatalogue, InsertionDropsLeadingBlanks)
{
    int caret = -1;
    // The numbers are the selection's start and length. Dropping the blank leaves 14 characters,
    // so the caret lands at 0 + 14, directly behind the inserted text.
    EXPECT_EQ(InsertIntoRule("", 0, 0, " Trim(CustName)", &caret), "Trim(CustName)");
    EXPECT_EQ(caret, 14);
    // The selected X at position 6 is replaced, not pushed aside; the caret goes to 6 + 8 = 14,
    // before the closing bracket.
    EXPECT_EQ(InsertIntoRule("Upper(X)", 6, 1, "CustName", &caret), "Upper(CustName)");
    EXPECT_EQ(caret, 14);
}

TEST(FunctionParams, SplittingParameters)
{
    // Parameters lose their surrounding quotes and the blank after a comma, so the pieces are bare
    // placeholders that can be matched by name.
    EXPECT_EQ(SplitFunctionParams(" Insert(var%Field,\"s%Insert_String\", i%Insert_Position)"),
              (QStringList{"var%Field", "s%Insert_String", "i%Insert_Position"}));
    // An operator entry has no argument list in round brackets: the operand before InGroup and the
    // quoted name in square brackets are both found as parameters.
    EXPECT_EQ(SplitFunctionParams(" var%Field InGroup [\"var%BusGrp_1\"]"),
              (QStringList{"var%Field", "var%BusGrp_1"}));
}

TEST(FunctionParams, RowsOfTheParameterDialog)
{
    TParamSources sources;
    sources.sDataField = "CustName";
    sources.srcFields = {"CustName", "CustNo"};

    // Both i%Number rows ask for an integer; the first value replaces both placeholders.
    auto rows = LayoutParamRows(" Bitwise(i%Number,\"s%BitOp\",i%Number)", sources);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "Enter an integer");
    EXPECT_EQ(rows[2].text, "Enter an integer");
    EXPECT_EQ(FocusParamRow(rows), 0);
    // Rows 0 and 2 get different values on purpose: the composed text holds 12 twice, which shows
    // that the 10 in the last row is never used for a repeated placeholder.
    rows[0].text = "12";
    rows[1].text = "AND";
    rows[2].text = "10";
    EXPECT_EQ(ComposeParamEntry(" Bitwise(i%Number,\"s%BitOp\",i%Number)", rows), " Bitwise(12,\"AND\",12)");

    // Six parameters: five rows, the sixth placeholder stays in the text.
    const QString six = " F(i%Count,s%Value,f%Number,i%Base,i%Position,i%Occurrence)";
    rows = LayoutParamRows(six, sources);
    // Stops the test here if the count is wrong, since the code below depends on the number of
    // rows.
    ASSERT_EQ(rows.size(), 5u);
    // The same value in each row makes the result easy to read: five ones, followed by the one
    // placeholder that had no row.
    for (TParamRow &r : rows)
        r.text = "1";
    EXPECT_EQ(ComposeParamEntry(six, rows), " F(1,1,1,1,1,i%Occurrence)");

    // IF: every row offers the columns; the condition also the truth constants.
    rows = LayoutParamRows(" IF(b%Boolean,var%True, var%False)", sources);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "(X = Y)");
    // The truth constants come before the columns, and the order matters because the lists are
    // compared item by item.
    EXPECT_EQ(rows[0].items, (QStringList{"_TRUE", "_FALSE", "CustName", "CustNo"}));
    EXPECT_EQ(rows[1].items, sources.srcFields);
    EXPECT_EQ(rows[2].text, "Enter when false");
    // The condition row already holds a sample text, and the focus goes to the row after it.
    EXPECT_EQ(FocusParamRow(rows), 1);

    // i%KeyBit matches before i%Key; var%Field starts with the current column.
    rows = LayoutParamRows(" Encrypt(var%Field,\"s%Password\",i%KeyBit)", sources);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "CustName");
    EXPECT_EQ(rows[1].text, "Enter password");
    // If the shorter i%Key were tried first it would also match the start of i%KeyBit, and this
    // row would not get the key lengths to choose from.
    EXPECT_EQ(rows[2].items, (QStringList{"128", "192", "256"}));
    EXPECT_TRUE(rows[2].text.isEmpty());
    EXPECT_EQ(DateFormatItems().size(), 27);
}

// The script editor has its own catalogue, so a change to one editor's lists must not reach the
// other's. The counts below have to be adjusted whenever an entry is added or removed.
TEST(ScriptFunctionCatalogue, ListsDifferFromTheRuleEditorsAndEndEmpty)
{
    const auto &lists = ScriptFunctionCatalogue();
    // Entries per list, without the separators and the empty last item.
    const struct {
        const char *title;
        int entries;
    } expected[] = {{"Text", 26},   {"Date & Time", 14},     {"Mathematical", 30},
                    {"Common", 24}, {"Data Masking | Data Encryption", 7}, {"Regular Expression", 8},
                    {"Logical & Binary", 20}, {"Address Matching", 13}, {"Constants", 15}};
    // This must hold before the loop, because expected is indexed with the catalogue's own
    // position and a longer catalogue would read past its end.
    ASSERT_EQ(lists.size(), std::size(expected));
    for (size_t i = 0; i < lists.size(); ++i) {
        const TCatalogueList &l = lists[i];
        SCOPED_TRACE(l.title.toStdString());
        EXPECT_EQ(l.title, expected[i].title);
        // Guards the call of last() below, which needs a list with at least one item.
        ASSERT_FALSE(l.items.isEmpty());
        EXPECT_TRUE(l.items.last().isEmpty());
        int entries = 0;
        for (const QString &item : l.items) {
            // The empty last item has to count as a separator too; otherwise it would raise the
            // count by one and fail the check for a leading blank.
            if (IsSeparatorEntry(item))
                continue;
            ++entries;
            EXPECT_TRUE(item.startsWith(' ')) << item.toStdString();
        }
        EXPECT_EQ(entries, expected[i].entries);
    }
    // Searches all lists for one whole entry. The match is exact, including case and the leading
    // blank.
    const auto offers = [&lists](const char *entry) {
        for (const TCatalogueList &l : lists)
            if (l.items.contains(QString::fromLatin1(entry)))
                return true;
        return false;
    };
    EXPECT_TRUE(offers(" Trim(var%Field)"));
    EXPECT_TRUE(offers(" QV_Address.UnParsedText"));
    EXPECT_TRUE(offers(" QV_Pattern.WordCount"));  // Common's pattern part keeps it
    for (const char *gone : {" ColumnToHex(\"var%Field\")", " AddDay(var%Field,\"dt%Format\",i%Increment)",
                             " GetGUID(b%Separator)", " StripCRLF(var%Field)", "QV_Address.Street"})
        EXPECT_FALSE(offers(gone)) << gone;
    // The rule editor's own lists are unchanged.
    EXPECT_EQ(FunctionCatalogue()[0].items.size(), 29);
}

// ScriptEntryText ends the entry with " ;" as a statement. Unlike InsertIntoRule it leaves a
// leading blank in place, as the Trim case shows.
TEST(ScriptFunctionCatalogue, PlaceholdersFilledAndTheStatementEnded)
{
    const TReferenceNames none{"", "", ""};
    const TReferenceNames all{"Codes", "FRUIT", "Digits"};
    // Trans still needs a table name before b%RetainValue is filled, but b%IgnoreLength and
    // i%ItemIndex are filled with no group name given. In GetPattern the quotes around s%Inc_Chr
    // stay and only the placeholder goes, which leaves an empty string literal.
    struct Case {
        const char *text;
        TReferenceNames refs;
        QStringList selectedGroups;
        const char *result;
    } cases[] = {
        {" Trim(CustName)", none, {}, " Trim(CustName) ;"},
        {"Trans(\"var%TrnsTbl\",CustName,b%RetainValue)", none, {}, "Trans(\"var%TrnsTbl\",CustName,b%RetainValue) ;"},
        {"Trans(\"var%TrnsTbl\",CustName,b%RetainValue)", {"Codes", "", ""}, {}, "Trans(\"Codes\",CustName,_TRUE) ;"},
        {"GetPattern(CustName,\"var%BusGrp\",b%Ign_Len,\"s%Inc_Chr\")", {"", "FRUIT", ""}, {},
         "GetPattern(CustName,\"FRUIT\",_TRUE,\"\") ;"},
        {"Regexp_ReplaceTbl(var%PatternGrp,CustName,b%CaseSensitive)", {"", "", "Digits"}, {},
         "Regexp_ReplaceTbl(\"Digits\",CustName,_FALSE) ;"},
        {"F(var%Field,b%IgnoreLength,i%ItemIndex)", {"", "", "Digits"}, {}, "F(var%Field,_TRUE,1) ;"},
        // The group-name lists: one group, or every group selected.
        {"InGroups(CustName,var%Group_Name_1,var%Group_Name_N)", all, {"FRUIT"}, "InGroups(CustName,\"FRUIT\") ;"},
        {"InGroups(CustName,var%Group_Name_1,var%Group_Name_N)", all, {"FRUIT", "VEG", "NUTS"},
         "InGroups(CustName,\"FRUIT\",\"VEG\",\"NUTS\") ;"},
        {"InGroups(CustName,var%Group_Name_1,var%Group_Name_N)", none, {"FRUIT", "VEG"},
         "InGroups(CustName,var%Group_Name_1,var%Group_Name_N) ;"},
    };
    for (const Case &c : cases) {
        // For InGroups the two group-name placeholders are replaced together by the selected
        // names, each quoted and joined by commas: three groups give three arguments. With an
        // empty current group name the selection is ignored and both placeholders stay.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScriptEntryText(c.text, c.refs, c.selectedGroups), c.result);
    }
    // The rule editor leaves the script functions' options alone.
    EXPECT_EQ(FillReferencePlaceholders("F(b%IgnoreLength,s%Inc_Chr)", all), "F(b%IgnoreLength,s%Inc_Chr)");
}
