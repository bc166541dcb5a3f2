// The result check by rule kind and column type.
#include "client/mapping/ucRuleTypeCheck.h"

#include <gtest/gtest.h>

using namespace vx::client;

// One table of cases runs through validateTypeValue, each giving the caller, column type, value
// and default, and the expected verdict, result text and error. The caller decides how a value is
// read: rules and destination tables must give exactly "1" or "0", while field values are checked
// against the column type. Every case gets a fresh target with the same destination formats, so
// the cases do not depend on their order.
TEST(RuleTypeCheck, ByKindAndType)
{
    // The caller of the check supplies this text; it comes back as the error when a rule's result
    // is no truth value.
    const QString msg44 = "Validation rule result must be Boolean [True , False] only";
    // A null error stands for a failure whose wording is left open: any text will do, but it must
    // not be empty.
    struct Case {
        TMappingCaller caller;
        const char *type, *value, *defValue;
        uint8_t category;
        bool passed, usedDefault;
        const char *result, *error;
    } cases[] = {
        {TMappingCaller::Rule, "", "1", "", 0, true, false, "True", ""},
        {TMappingCaller::DestTbl, "", "0", "", 0, true, false, "False", ""},
        // The processing server compares a rule's text with "1" or "0" exactly: other spellings
        // of a truth value never fire there.
        {TMappingCaller::Rule, "", "TRUE", "", 0, false, false, "TRUE", "Validation rule result must be Boolean [True , False] only"},
        {TMappingCaller::Rule, "", "false", "", 0, false, false, "false", "Validation rule result must be Boolean [True , False] only"},
        {TMappingCaller::DestTbl, "", "FALSE", "", 0, false, false, "FALSE", "Validation rule result must be Boolean [True , False] only"},
        // A mapping rule's truth value is still read as a number.
        {TMappingCaller::SrcFld, "INTEGER", "TRUE", "", 0, true, false, "1", ""},
        {TMappingCaller::Rule, "", "5", "", 0, false, false, "5", "Validation rule result must be Boolean [True , False] only"},
        {TMappingCaller::SrcFld, "INTEGER", "42", "", 0, true, false, "42", ""},
        {TMappingCaller::SrcFld, "INTEGER", "4.2", "", 0, false, false, "4.2", nullptr},
        {TMappingCaller::SrcFld, "FLOAT", "4.25", "", 0, true, false, "4.25", ""},
        {TMappingCaller::SrcFld, "DATE", "31/12/2020", "", 0, true, false, "31/12/2020", ""},
        {TMappingCaller::SrcFld, "DATE", "2020-99-99", "", 0, false, false, "2020-99-99", "Invalid Date"},
        {TMappingCaller::SrcFld, "INTEGER", "", "", 0, true, false, "", ""},
        {TMappingCaller::Config, "INTEGER", "", "7", 0, true, true, "7", ""},
        {TMappingCaller::Config, "INTEGER", "", "x", 0, false, true, "x", nullptr},
        {TMappingCaller::DestFld, "STRING", "", "x", 0, true, false, "", ""},
        {TMappingCaller::DestFld, "DATE", "2020/12/31", "", 0, true, false, "2020/12/31", ""},
        {TMappingCaller::DestFld, "DATE", "31/12/2020", "", 0, false, false, "31/12/2020", "Invalid Date"},
        {TMappingCaller::DestFld, "DATE_TIME", "44000.5", "", kDateTimeFunctionCategory, true, false, "44000.5", ""},
        {TMappingCaller::DestFld, "TIME", "10:20:30", "", 0, true, false, "10:20:30", ""},
        // Number columns: what the processing server refuses to bind is no pass here either.
        {TMappingCaller::DestFld, "FLOAT", "1e3", "", 0, true, false, "1e3", ""},
        {TMappingCaller::DestFld, "FLOAT", "NaN", "", 0, false, false, "NaN", "'NaN' is not a valid floating point value"},
        {TMappingCaller::DestFld, "NUMERIC", "inf", "", 0, false, false, "inf", nullptr},
        {TMappingCaller::DestFld, "NUMERIC", "1e400", "", 0, false, false, "1e400", nullptr},
        {TMappingCaller::DestFld, "NUMERIC", "1,5", "", 0, false, false, "1,5", nullptr},
        {TMappingCaller::DestFld, "CURRENCY", "922337203685477.5807", "", 0, true, false, "922337203685477.5807", ""},
        {TMappingCaller::DestFld, "CURRENCY", "922337203685477.5808", "", 0, false, false, "922337203685477.5808", "'922337203685477.5808' is not a valid currency value"},
        // The processing server puts the default in place of a blank value, not only of an empty one.
        {TMappingCaller::DestFld, "FLOAT", "  ", "5", 0, true, true, "5", ""},
        // NUMBER is the template's type name of the server's number columns.
        {TMappingCaller::DestFld, "NUMBER", "NaN", "", 0, false, false, "NaN", "'NaN' is not a valid floating point value"},
        {TMappingCaller::DestFld, "NUMBER", "-1.5E3", "", 0, true, false, "-1.5E3", ""},
        {TMappingCaller::DestFld, "CURRENCY", " ", "", 0, false, false, " ", "' ' is not a valid currency value"},
    };
    // The two CURRENCY cases sit on the edge of a 64-bit integer counted in ten-thousandths:
    // 922337203685477.5807 is 9223372036854775807 units and just fits, and one unit more is
    // refused.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        // Built anew for each case, so no default or type is left over from the one before.
        TMappingTarget target;
        target.caller = c.caller;
        target.sFldType = c.type;
        target.sFldDefValue = c.defValue;
        // This format binds destination fields only: 2020/12/31 passes and 31/12/2020 is an
        // invalid date for DestFld, yet SrcFld accepts 31/12/2020 under the same setting.
        target.sDestDateFmt = "yyyy/mm/dd";
        // In this notation nn are the minutes, so 10:20:30 fits.
        target.sDestTimeFmt = "hh:nn:ss";
        // The category can change the verdict: with kDateTimeFunctionCategory the plain number
        // 44000.5 passes for a DATE_TIME column.
        const TTypeCheck check = validateTypeValue(target, c.value, c.category, msg44);
        EXPECT_EQ(check.passed, c.passed);
        // Taking the default and passing are separate answers. An empty INTEGER value with default
        // "x" takes the default and then fails on it, while an empty STRING value stays empty and
        // leaves its default unused.
        EXPECT_EQ(check.usedDefault, c.usedDefault);
        // A rule's "1" is shown as "True", and a mapping rule's TRUE for an INTEGER column becomes
        // "1". A refused value comes back as it was checked, so the user sees what failed.
        EXPECT_EQ(check.sResult, c.result);
        if (c.error)
            EXPECT_EQ(check.error, c.error);
        else
            EXPECT_FALSE(check.error.isEmpty());
    }
}
