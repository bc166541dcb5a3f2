#include "FnTestEngine.h"

using vxtest::FnTest;

namespace {

class FileFunctions : public FnTest {};

TEST_F(FileFunctions, ArgumentRules)
{
    QString message;
    EXPECT_EQ(errorCode("openbinfile(\"F\", \"/x\", 10, \"\")", &message), 1040);
    EXPECT_EQ(message, QStringLiteral("[ZIV-1040]   Not enough parameters: openbinfile(\r\n"));
    expectErrors({{"firstrec(\"F\")", 1040}, {"nextrec(\"F\")", 1040}, {"savetofile(\"C\", \"/x\")", 1040}});
    expectResults({
        {"closefile(\"NEVER\")", "1"},
        {"firstrec(\"NEVER\", 0)", ""},
        {"nextrec(\" never \", 16)", ""},
        // Fewer than three values: nothing is written and the first value comes back.
        {"encodebase64file(\"COL\", \"/tmp/x\")", "COL"},
    });
}

} // namespace
