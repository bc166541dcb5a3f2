// The options file: execute options by name and the cache size, with their defaults.
#include "client/foundation/ucDBParams.h"

#include <QDir>
#include <TestSupport.h>

using namespace vx;
using namespace vx::client;

namespace {

TEST(DBParams, ExecuteOptionsAndCacheSize)
{
    vxtest::TempDir dir;
    const QString file = dir.write("ado.ini", "[Grid]\nExecuteOptions=[eoAsyncFetchNonBlocking]\nCacheSize=50\n"
                                              "[Fetch]\nExecuteOptions=[eoAsyncFetch]\n"
                                              "[Exec]\nExecuteOptions=[eoAsyncExecute]\n"
                                              "[Lower]\nexecuteoptions=asyncfetch\n");
    struct Case {
        const char *section;
        TExecuteOptions options;
        int cacheSize;
    };
    const Case cases[] = {
        {"Grid", eoAsyncFetch | eoAsyncFetchNonBlocking, 50},
        {"Fetch", eoAsyncFetch, 1},
        {"Exec", 0, 1},
        {"Lower", eoAsyncFetch, 1},
        {"Missing", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        TDBIniFile ini(c.section, file);
        EXPECT_EQ(ini.GetExecuteOptions(), c.options);
        EXPECT_EQ(ini.GetCacheSize(), c.cacheSize);
    }
    TDBIniFile missing("Grid", dir.file("none.ini"));
    EXPECT_EQ(missing.GetExecuteOptions(), 0);
    EXPECT_EQ(missing.GetCacheSize(), 1);
    // A file that cannot be read (a folder in its place) reads as a missing one.
    ASSERT_TRUE(QDir().mkpath(dir.file("unreadable.ini")));
    TDBIniFile unreadable("Grid", dir.file("unreadable.ini"));
    EXPECT_EQ(unreadable.GetExecuteOptions(), 0);
    EXPECT_EQ(unreadable.GetCacheSize(), 1);
}

} // namespace
