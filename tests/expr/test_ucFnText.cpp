/*
 * Runs the text rules through the engine, mostly as tables of a rule and its expected text.
 * Positions in these rules count from 1, and the tables dwell on the edges: empty text, positions
 * before the start or past the end, and optional arguments left out. Out-of-range positions are
 * mostly absorbed, whereas arguments that are missing or not numeric raise numbered errors, which
 * have a table of their own at the end.
 */
#include "FnTestEngine.h"
#include "expr/ucFnText.h"

using vxtest::FnTest;

namespace {

class TextFunctions : public FnTest {};

TEST_F(TextFunctions, SingleArgument)
{
    // The bar appended to some results makes trailing blanks visible. firstcharupper( leaves the
    // rest of the text alone, while tittlecase( also lowers it. stripcrlf( gets real line-break
    // characters, but stripcontrolchar( gets a backslash followed by a letter, in either case.
    expectResults({
        {"length(\"abc\")", "3"}, {"length(\"\")", "0"},
        {"trimleft(\"  a b  \") | \"|\"", "a b  |"}, {"trimright(\"  a b  \") | \"|\"", "  a b|"},
        {"trim(\"  a b  \")", "a b"}, {"trim(\"\")", ""},
        {"char(65)", "A"}, {"ascii(\"A\")", "65"}, {"ascii(\"\")", ""},
        {"ascii(\"\u0141\")", "65"},  // U+0141: the low 8 bits of its code
        {"upper(\"abc é\")", "ABC É"}, {"lower(\"ÀB\")", "àb"}, {"upper(\"\")", ""},
        {"string(\"x y\")", "x y"}, {"string(\"\")", ""},
        {"tittlecase(\"hELLO wORLD\")", "Hello World"}, {"tittlecase(\"\")", ""},
        {"firstcharupper(\"hELLO\")", "HELLO"},
        {"isnull(\"\")", "1"}, {"isnull(\" \")", "0"},
        {"stripnonascii(\"aé\tb\")", "ab"},
        {"stripcrlf(\"a\r\nb\")", "ab"},
        {"stripcontrolchar(\"a\\nb\\Tc\")", "abc"},
    });
}

TEST_F(TextFunctions, Extraction)
{
    // The third argument is a length for substr( but the last position, included, for substrto(: 2
    // and 4 give "bcd". Without it both run to the end of the text, and delete( likewise removes
    // everything from the start position on.
    expectResults({
        {"substr(\"abcdef\", 2, 3)", "bcd"}, {"substr(\"abcdef\", 7)", ""}, {"substr(\"abcdef\", 0, 2)", "ab"},
        {"substr(\"abcdef\", 4)", "def"}, {"substr(\"abcdef\", 2, 0)", ""}, {"substr(\"abcdef\", 5, 99)", "ef"},
        {"substr(\"\", 1, 2)", ""},
        {"substrto(\"abcdef\", 2, 4)", "bcd"}, {"substrto(\"abcdef\", 4, 2)", ""}, {"substrto(\"abcdef\", 4)", "def"},
        {"substrto(\"abcdef\", 0, 2)", "ab"}, {"substrto(\"abcdef\", 5, 99)", "ef"},
        {"pos(\"cd\", \"abcdcd\")", "3"}, {"pos(\"x\", \"abc\")", "0"}, {"pos(\"\", \"abc\")", "0"},
        {"pos(\"C\", \"abc\")", "0"},
        {"delete(\"abcdef\", 2, 3)", "aef"}, {"delete(\"abcdef\", 3)", "ab"}, {"delete(\"abc\", 4, 1)", "abc"},
        {"delete(\"abc\", 2, 0)", "abc"},
        {"rightstr(\"abcdef\", 2)", "ef"}, {"rightstr(\"ab\", 5)", "ab"}, {"rightstr(\"ab\", 0)", ""},
        {"leftstr(\"abcdef\", 2)", "ab"}, {"leftstr(\"ab\", 5)", "ab"}, {"leftstr(\"ab\", (-1))", ""},
        {"leftstr(\"\", 3)", ""},
        {"insert(\"abc\", \"X\", 10)", "abcX"}, {"insert(\"abc\", \"X\", 0)", "Xabc"},
        {"insert(\"abc\", \"X\", 2)", "aXbc"}, {"insert(\"\", \"X\", 5)", "X"},
    });
}

TEST_F(TextFunctions, ReplaceAndSections)
{
    // The optional arguments of replace( are "replace all" and "ignore case", both on by default.
    // Replaced text is not searched again, or "xab" for "ab" would never end. Text without the
    // separator has no sections at all, so section 1 of "abc" is empty, while "a," has two.
    expectResults({
        {"replace(\"aAa\", \"a\", \"x\")", "xxx"}, {"replace(\"aAa\", \"a\", \"x\", 0)", "xAa"},
        {"replace(\"aAa\", \"a\", \"x\", 1, 0)", "xAx"}, {"replace(\"abc\", \"\", \"x\")", "abc"},
        {"replace(\"abAB\", \"ab\", \"xab\")", "xabxab"}, {"replace(\"abc\", \"z\", \"x\")", "abc"},
        {"sectioncount(\"a,b,c\", \",\")", "3"}, {"sectioncount(\"abc\", \",\")", "0"},
        {"sectioncount(\"a,\", \",\")", "2"}, {"sectioncount(\"a b\", \"\")", "2"}, {"sectioncount(\"\", \",\")", "0"},
        {"section(\"a,b,c\", 1, \",\")", "a"}, {"section(\"a,b,c\", 2, \",\")", "b"},
        {"section(\"a,b,c\", 3, \",\")", "c"}, {"section(\"a,b,c\", 4, \",\")", ""},
        {"section(\"a,b,c\", 0, \",\")", ""}, {"section(\"abc\", 1, \",\")", ""}, {"section(\"\", 1, \",\")", ""},
        {"section(\"a,,c\", 2, \",\")", ""}, {"section(\"a,,c\", 3, \",\")", "c"},
    });
    QString message;
    // An empty separator is an error for section(, although sectioncount( above takes it as a
    // blank.
    EXPECT_EQ(errorCode("section(\"a,b\", 1, \"\")", &message), 2178);
    EXPECT_EQ(message, QStringLiteral("[ZIV-2178]   Invalid section seperator: \"\" \r\n"));
}

TEST_F(TextFunctions, ChoicePaddingAndVariables)
{
    // The condition of if( holds when its whole part is 1, so 1.5 chooses the first value and 2
    // the second. In soundex( letters of equal code merge across an h but not across a vowel: the
    // s and c of Ashcraft give one 2, while the cz and k of Tymczak give two. Short codes are
    // filled with zeros.
    expectResults({
        {"if(1, \"a\", \"b\")", "a"}, {"if(1.5, \"a\", \"b\")", "a"}, {"if(0, \"a\", \"b\")", "b"},
        {"if(2, \"a\", \"b\")", "b"},
        {"suffix(\"ab\", 5) | \"|\"", "ab   |"}, {"prefix(\"7\", \"0\", 3)", "007"},
        {"prefix(\"7\", \"\", 3)", "  7"}, {"prefix(\"abcd\", \"0\", 3)", "abcd"},
        {"prefix(\"7\", \"0\", 259)", "007"},  // lengths are taken modulo 256
        {"setvar(\"NEWV\", \"hello\") ; NEWV | \"!\"", "hello!"},
        {"comparestr(\"a\", \"b\")", "-1"}, {"comparestr(\"b\", \"b\")", "0"}, {"comparestr(\"b\", \"a\")", "1"},
        {"soundex(\"Robert\", 4)", "R163"}, {"soundex(\"Ashcraft\", 4)", "A261"},
        {"soundex(\"Tymczak\", 4)", "T522"}, {"soundex(\"Lee\", 6)", "L00000"},
        {"phoneticex(\"SMITH\", 4)", "2573"}, {"phoneticex(\"SMITH\", 6)", "257300"},
        {"phoneticex(\"\", 4)", ""},
    });
}

TEST_F(TextFunctions, Errors)
{
    // An empty argument differs from a missing one: substr( with "" as its start gives 1000
    // because that is no number, and without a start it gives 1031.
    expectErrors({
        {"if(\"x\", 1, 2)", 1000},
        {"char(\"\")", 1000},
        {"char(70000)", 1000},   // no character has that code
        {"char(-1)", 1000},
        {"substr(\"abc\", \"\")", 1000},
        {"substr(\"abc\")", 1031},
        {"replace(\"a\", \"b\")", 1031},
    });
}

} // namespace
