/*
 * Checks the security wrapper in two situations: with no library in its folder, and with a fake
 * library copied there under the expected name. Without a library the rights questions answer
 * false, while init and closedb raise an error. With the fake one, numbers and lists come back
 * through the wrapper, and an export it lacks is handled in the same two ways.
 */
#include "client/common/ucSecurity.h"

#include "platform/vxError.h"

#include <QFile>
#include <gtest/gtest.h>
#include <TestSupport.h>

using vx::client::TSecurity;

namespace {

// A folder holding the stand-in library under the name the client loads.
struct FakeFolder {
    // The test declares the folder before the TSecurity that loads from it, so the folder is
    // destroyed last.
    vxtest::TempDir dir;
    FakeFolder() { EXPECT_TRUE(QFile::copy(VX_FAKE_PERMGATE, dir.file("permgate.so"))); }
    // The closing backslash matters, as the library name is appended straight to this path.
    QString path() const { return dir.path() + "\\"; }
};

} // namespace

TEST(Security, MissingLibraryMakesRightsFalseAndInitNamesTheDatabase)
{
    vxtest::TempDir empty;
    TSecurity security(empty.path() + "\\Lib\\");
    EXPECT_TRUE(security.DLLName().endsWith("\\Lib\\permgate.dll"));
    EXPECT_FALSE(security.has_permission("DPT", "20", "EDIT", 1, 1));
    EXPECT_FALSE(security.has_fun_permission("CONFIG", 0, 0));
    EXPECT_FALSE(security.is_single_sign_on("ADMIN"));
    try {
        security.init("secdb", "host", "user", "pw", "OMNIVELA", 6);
        ADD_FAILURE() << "init did not raise";
    } catch (const vx::EVxError &e) {
        EXPECT_EQ(e.message(), "Can't connect to security DB: secdb");
    }
    try {
        security.closedb();
        ADD_FAILURE() << "closedb did not raise";
    } catch (const vx::EVxError &e) {
        EXPECT_TRUE(e.message().startsWith("Load of library ")) << e.message().toStdString();
    }
}

TEST(Security, AnswersOfTheLibraryAreReadAsThePartsSay)
{
    FakeFolder fake;
    TSecurity security(fake.path());
    EXPECT_EQ(security.init("secdb", "", "", "", "OMNIVELA", 6), 1);

    // Filled beforehand, so an empty list afterwards shows that the call cleared it.
    QStringList list{"left over"}, levels{"9"};
    EXPECT_FALSE(security.get_classifications(list, levels, 0, 1, "VIEW", "DPT"));
    EXPECT_TRUE(list.isEmpty());

    EXPECT_EQ(security.get_message(3), QString());

    QStringList caveats{"old"}, ids{"old"};
    // The return value is the number of entries; names and ids pair up by index, Finance with 5
    // and Legal with 7.
    EXPECT_EQ(security.get_caveats(caveats, ids, 0), 2);
    EXPECT_EQ(caveats, QStringList({"Finance", "Legal"}));
    EXPECT_EQ(ids, QStringList({"5", "7"}));

    // An export the library lacks: false for the rights question, the error text elsewhere.
    EXPECT_FALSE(security.has_permission("DPT", "10", "VIEW", 0, 0));
    try {
        security.is_admin("ADMIN");
        ADD_FAILURE() << "is_admin did not raise";
    } catch (const vx::EVxError &e) {
        EXPECT_EQ(e.message(), "Proc is_admin not found in library " + security.DLLName());
    }
}
