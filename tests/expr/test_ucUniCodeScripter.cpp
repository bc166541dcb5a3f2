// Scripts: the statements and control structures with the variables they leave, the error codes
// with their texts and positions, and the keyword recognition that leaves names, quoted texts and
// comments alone.
#include "expr/ucUniCodeExpression.h"
#include "expr/ucUniCodeScripter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

class Scripts : public ::testing::Test {
protected:
    void runScript(const QString &text)
    {
        scripter.SetScripts(text);
        scripter.Run();
    }
    QString var(const char *name)
    {
        bool isNull = false;
        TFieldType type = ftUnknown;
        return engine.GetVariable(QString::fromLatin1(name), isNull, type);
    }
    // The code of the error the script raises, 0 when it runs.
    int errorOf(const QString &text)
    {
        try {
            runScript(text);
        } catch (const EScriptError &e) {
            return e.code();
        }
        return 0;
    }
    TExpression engine;
    TScripter scripter{&engine};
};

TEST_F(Scripts, StatementsAndControlStructures)
{
    struct Case {
        const char *script;
        const char *variable;
        const char *value;
    } cases[] = {
        {"a := 1; b := a + 1 END.", "B", "2"},
        {"z := 9", "Z", ""},  // without END. the pending statement never runs
        {"x := 1; IF x = 1 THEN { y := \"then\" } ELSE { y := \"else\" } END.", "Y", "then"},
        {"x := 2; IF x THEN { y := \"then\" } ELSE { y := \"else\" } END.", "Y", "else"},
        {"IF \"\" THEN { y := 1 } ELSE { y := 2 } END.", "Y", "2"},
        {"i := 0; WHILE i < 5 DO { i := i + 1 } END.", "I", "5"},
        {"i := 0; WHILE 1 DO { i := i + 1; IF i >= 3 THEN { BREAK } } END.", "I", "3"},
        {"i := 0; n := 0; WHILE i < 5 DO { i := i + 1; IF i = 2 THEN { CONTINUE }; n := n + 1 } END.", "N", "4"},
        {"WHILE 0 DO { y := 1 } ELSE { y := 5 } END.", "Y", "5"},  // ELSE after an ended loop
        {"c := 0; EXEC inc; EXEC inc; END. PROCEDURE inc { c := c + 1 }", "C", "2"},
        {"c := 0; EXEC p; c := c + 10 END. PROCEDURE p{ c := c + 1; EXIT; c := 100 }", "C", "11"},
        {"c := 1; EXIT; c := 2 END.", "C", "1"},  // EXIT at the outermost level ends the script
        {"i := 0; WHILE i < 9 DO { EXEC stop } END. PROCEDURE stop { i := i + 1; IF i = 3 THEN { BREAK } }", "I",
         "3"},  // BREAK inside a procedure called from a loop leaves both
        {"BREAK; CONTINUE; d := 4 END.", "D", "4"},
        {"IF (1 = 1)THEN {y := 1}ELSE{y := 2};END.", "Y", "1"},
    };
    for (const Case &c : cases) {
        engine.SetVariables(QString());
        runScript(QString::fromUtf8(c.script));
        EXPECT_EQ(var(c.variable), QString::fromUtf8(c.value)) << c.script;
        EXPECT_EQ(scripter.ErrorPos(), 0);
    }
}

// These replace the cases in which keywords were found inside names, quoted texts and comments,
// and statement text before a comment was dropped.
TEST_F(Scripts, KeywordsOnlyAtWordStartsOutsideTextsAndComments)
{
    struct Case {
        const char *script;
        const char *variable;
        const char *value;
    } cases[] = {
        {"s := \"IF x THEN\"; t := \"done END. here\" END.", "T", "done END. here"},
        {"valEXIT := 2; endif := 3 END.", "VALEXIT", "2"},
        {"myIF := 5; t := myIF END.", "T", "5"},
        {"a := 1; /* a := 5; END. */ b := 2 END.", "A", "1"},
        {"a := 7 /* a note */ END.", "A", "7"},
        {"a := \"/* not a comment */\" END.", "A", "/* not a comment */"},
        {"IF 1 = 1 THEN { k := \"} ELSE {\" } END.", "K", "} ELSE {"},
        // Comments around ELSE and inside conditions are passed over as in statements.
        {"x := 1; IF x = 1 THEN { y := 1 } /* otherwise */ ELSE { y := 2 } END.", "Y", "1"},
        {"x := 2; IF x = 1 THEN { y := 1 }\n/* otherwise */\nELSE /* two */ { y := 2 } END.", "Y", "2"},
        // Comments do not nest: a "/*" inside one is text of that comment.
        {"x := 2; IF x = 1 THEN { y := 1 } /* as /* above; see */ ELSE { y := 2 } END.", "Y", "2"},
        {"x := 1; IF x /* the flag */ = 1 THEN /* then */ { y := 3 } END.", "Y", "3"},
        {"i := 0; WHILE i < 3 /* three rounds */ DO { i := i + 1 } END.", "I", "3"},
        {"i := 0; WHILE i < 9 /* stops at 3 */ DO { i := i + 1; IF i = 3 /* x */ THEN { BREAK } } END.", "I", "3"},
    };
    for (const Case &c : cases) {
        engine.SetVariables(QString());
        runScript(QString::fromUtf8(c.script));
        EXPECT_EQ(var(c.variable), QString::fromUtf8(c.value)) << c.script;
    }
}

TEST_F(Scripts, ErrorCodes)
{
    struct Case {
        const char *script;
        int code;
    } cases[] = {
        {"} END.", 1000},
        {"PROCEDURE abc x END.", 1001},
        {"PROCEDURE 1abc { } END.", 1002},
        {"{ END.", 1003},
        {"IF x = 1 { y := 1 } END.", 1004},
        {"IF 1 = 1 THEN y := 1 END.", 1005},
        {"IF 1 = 1 END.", 1006},
        {"x := nosuch + 1 END.", 1010},
        {"IF THEN { } END.", 1011},
        {"a := 1 ELSE { } END.", 1012},
        {"a := 1 /* } */ ELSE { } END.", 1012},
        {"IF /* nothing */ THEN { } END.", 1011},
        {"WHILE /* nothing */ DO { } END.", 1017},
        {"IF 1 THEN { } ELSE x END.", 1013},
        {"EXEC p; { } ELSE { } END. PROCEDURE p { a := 1 }", 1015},
        {"EXEC nope END.", 1016},
        {"WHILE DO { } END.", 1017},
        {"EXEC r END. PROCEDURE r { EXEC r }", 1018},  // calls without end stop at the depth limit
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(QString::fromUtf8(c.script)), c.code) << c.script;
}

TEST_F(Scripts, ErrorTextsAndPositions)
{
    try {
        runScript(QStringLiteral("EXEC nope END."));
        FAIL();
    } catch (const EScriptError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("[SCR-1016] Invalid EXEC procedure name from: 10\n"));
    }
    EXPECT_EQ(scripter.ErrorPos(), 10);

    // The rule engine's message is followed by the statement's last line.
    try {
        runScript(QStringLiteral("a := 1;\n  b := nosuch + 1\nEND."));
        FAIL();
    } catch (const EScriptError &e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("[SCR-1010] [ZIV-"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(QLatin1String("b := nosuch + 1\n"))) << e.message().toStdString();
    }

    // The next run starts clean.
    runScript(QStringLiteral("q := 1 END."));
    EXPECT_EQ(scripter.ErrorPos(), 0);

    TScripter unbound(nullptr);
    try {
        unbound.Run();
        FAIL();
    } catch (const EScriptError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("[SCR-1007] Expression engine is not initialised: \n"));
    }
}

TEST_F(Scripts, WhileLimitCountsReTestsAtTheClosingBrace)
{
    EXPECT_EQ(errorOf(QStringLiteral("n := 0; WHILE \"\" DO { n := n + 1 } END.")), 1009);
    EXPECT_EQ(var("N"), QStringLiteral("65001"));
    EXPECT_EQ(scripter.ErrorText(), QStringLiteral("[SCR-1009] Overflow WHILE count limit (set max. 65000): \n"));
}

TEST_F(Scripts, ProceduresAreFoundAnywhere)
{
    runScript(QStringLiteral("END. PROCEDURE One{ } /* PROCEDURE Two { } */ PROCEDURE one { }"));
    EXPECT_EQ(scripter.Procedures(), QStringList{QStringLiteral("ONE=18")});
}

} // namespace
