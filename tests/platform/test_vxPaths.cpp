/*
 * Checks the turning of Windows paths into local ones and the form of the program's own folder.
 */
#include "platform/vxPaths.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx::platform;

TEST(Paths, ConvertsWindowsFormsUnderTheRoot)
{
    // A drive letter with its colon is replaced by the root, even for the drive-relative
    // "D:rel\x". Share names, relative paths and local paths get no root; only their backslashes
    // turn.
    struct Case { const char *root; QString in; QString out; } cases[] = {
        {"", "C:\\Data\\in.csv", "/Data/in.csv"},
        {"/srv/vx", "c:\\Data\\in.csv", "/srv/vx/Data/in.csv"},
        {"/srv/vx/", "D:rel\\x", "/srv/vx/rel/x"},
        {"/srv/vx", "\\\\host\\share\\f.txt", "//host/share/f.txt"},
        {"/srv/vx", "sub\\f.txt", "sub/f.txt"},
        {"/srv/vx", "/already/local", "/already/local"},
        {"/srv/vx", "", ""},
    };
    for (const auto &c : cases) {
        qputenv("VERANTIX_ROOT", c.root);
        EXPECT_EQ(toLocalPath(c.in), c.out) << c.in.toStdString();
    }
    qunsetenv("VERANTIX_ROOT");
}

TEST(Paths, ExecutableFolderHasNoTrailingSeparator)
{
    const QString f = executableFolder();
    ASSERT_FALSE(f.isEmpty());
    EXPECT_FALSE(f.endsWith('/'));
    // Holds only while the test program is built into tests/platform.
    EXPECT_TRUE(f.endsWith("tests/platform"));
}
