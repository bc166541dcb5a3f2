/*
 * Checks how a stored Windows DLL name becomes a loaded shared object. MapLibraryName swaps the
 * ending, ResolveLibraryInFolder joins the mapped name to a folder and refuses anything that is
 * not a bare name, and DynamicLibrary opens the resulting path and looks up exports. Failed opens
 * and lookups return false or null and leave their reason in errorText, while a refused name
 * raises EVxError.
 */
#include "platform/vxDynamicLibrary.h"
#include "platform/vxError.h"

#include <QFile>
#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx::platform;

TEST(DynamicLibrary, MapsStoredDllNames)
{
    // Only a final ".dll", in any letter case, becomes ".so". "DLL" has no dot and "a.dll.bak"
    // ends otherwise, so both stay as they are.
    struct Case { QString stored; QString mapped; } cases[] = {
        {"QV0005.DLL", "QV0005.so"},
        {"plugin.dll", "plugin.so"},
        {"Mixed.Dll", "Mixed.so"},
        {"already.so", "already.so"},
        {"nodll", "nodll"},
        {"a.dll.bak", "a.dll.bak"},
        {"DLL", "DLL"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MapLibraryName(c.stored), c.mapped) << c.stored.toStdString();
}

TEST(DynamicLibrary, ResolvesOnlyBareNamesInsideTheFolder)
{
    EXPECT_EQ(ResolveLibraryInFolder("/srv/vx/Template_Plug_Ins", "Claim.DLL"), "/srv/vx/Template_Plug_Ins/Claim.so");
    EXPECT_EQ(ResolveLibraryInFolder("/srv/vx/Template_Plug_Ins/", "claim.so"), "/srv/vx/Template_Plug_Ins/claim.so");
    EXPECT_EQ(ResolveLibraryInFolder("/", "x.dll"), "/x.so");

    // Both slash kinds count as separators. The last name holds a null character, at which a C
    // string would end, so the loader would see a shorter name than the one checked.
    const QString refused[] = {"", ".", "..", "../x.dll", "sub/x.dll", "/etc/x.so", "..\\x.dll", "c:\\x.dll",
                               QString("x.dll") + QChar(0) + ".txt"};
    for (const QString &name : refused)
        EXPECT_THROW(ResolveLibraryInFolder("/srv/vx/Template_Plug_Ins", name), vx::EVxError) << name.toStdString();
    EXPECT_THROW(ResolveLibraryInFolder("", "x.dll"), vx::EVxError);
}

TEST(DynamicLibrary, LoadsAStoredNameAndCallsItsExport)
{
    vxtest::TempDir dir;
    // The copy is named after the mapped form, so the stored "AddPlugin.DLL" has to resolve to it
    // with the case of its stem kept.
    ASSERT_TRUE(QFile::copy(VX_TEST_MODULE, dir.file("AddPlugin.so")));

    DynamicLibrary lib;
    ASSERT_TRUE(lib.open(ResolveLibraryInFolder(dir.path(), "AddPlugin.DLL"))) << lib.errorText().toStdString();
    auto add = lib.function<int (*)(int, int)>("vx_test_add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 40), 42);

    EXPECT_EQ(lib.symbol("vx_missing"), nullptr);
    EXPECT_TRUE(lib.errorText().contains("vx_missing"));

    // A move hands over the open handle: the source reports closed, and lookups after close give
    // null rather than a stale address.
    DynamicLibrary moved = std::move(lib);
    EXPECT_FALSE(lib.isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_TRUE(moved.close());
    EXPECT_FALSE(moved.isOpen());
    EXPECT_EQ(moved.symbol("vx_test_add"), nullptr);
}

TEST(DynamicLibrary, FailuresCarryTheLoaderText)
{
    vxtest::TempDir dir;
    DynamicLibrary lib;
    EXPECT_FALSE(lib.open(dir.file("missing.so")));
    EXPECT_TRUE(lib.errorText().contains("missing.so")) << lib.errorText().toStdString();

    EXPECT_FALSE(lib.open(dir.write("broken.so", "not an object")));
    EXPECT_FALSE(lib.errorText().isEmpty());

    // A bare name would make the loader search its own folders.
    EXPECT_FALSE(lib.open("libc.so.6"));
    EXPECT_FALSE(lib.isOpen());
}
