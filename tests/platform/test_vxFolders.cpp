/*
 * Checks which folder SpecialFolder returns for a number. Shared folders move under VERANTIX_ROOT,
 * user folders follow HOME and the XDG variables, and numbers without a folder raise EVxError. The
 * environment is the shared state here: each test sets what it needs before the call and clears it
 * at the end.
 */
#include "platform/vxError.h"
#include "platform/vxFolders.h"

#include <QDir>
#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx::platform;

TEST(Folders, SharedFoldersLieUnderTheRoot)
{
    // An empty root gives the plain system path, and a trailing slash on the root does not double
    // the separator: "/srv/vx/" with 35 gives "/srv/vx/etc".
    struct Case { const char *root; int csidl; QString folder; } cases[] = {
        {"", 35, "/etc"},
        {"", 38, "/opt"},
        {"", 43, "/usr/lib"},
        {"", 46, "/var/lib"},
        {"/srv/vx/", 35, "/srv/vx/etc"},
        {"/srv/vx", 38, "/srv/vx/opt"},
        {"/srv/vx", 43, "/srv/vx/usr/lib"},
        {"/srv/vx", 46, "/srv/vx/var/lib"},
    };
    for (const auto &c : cases) {
        // Set anew for each case, which works only because the variable is read at every call and
        // not kept from the first.
        qputenv("VERANTIX_ROOT", c.root);
        EXPECT_EQ(SpecialFolder(c.csidl), c.folder) << c.root << " " << c.csidl;
    }
    qunsetenv("VERANTIX_ROOT");
}

TEST(Folders, UserFoldersFollowXdg)
{
    vxtest::TempDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    // With no XDG_DATA_HOME the default below HOME, .local/share, must come back.
    qunsetenv("XDG_DATA_HOME");
    // The root moves the shared folders only, never the user's own.
    qputenv("VERANTIX_ROOT", "/srv/vx");

    EXPECT_EQ(SpecialFolder(28), home.path() + "/.local/share");
    EXPECT_EQ(SpecialFolder(5), home.path() + "/Documents");
    EXPECT_EQ(SpecialFolder(26), home.path() + "/config");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SpecialFolder(26), home.path() + "/.config");
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());

    QDir().mkpath(home.file("config"));
    // The documents folder is looked up in user-dirs.dirs inside XDG_CONFIG_HOME, with $HOME in
    // its value expanded. Without that file the answer was HOME/Documents above.
    home.write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    qputenv("XDG_DATA_HOME", (home.path() + "/data/").toLocal8Bit());
    EXPECT_EQ(SpecialFolder(5), home.path() + "/Papers");
    EXPECT_EQ(SpecialFolder(28), home.path() + "/data");

    // HOME is put back because the temp folder goes away with this test.
    qputenv("HOME", oldHome);
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("VERANTIX_ROOT");
}

TEST(Folders, NumbersWithoutAFolderRaise)
{
    // 36 and 37 have messages of their own; other numbers, negative ones included, share one text
    // that names the number.
    struct Case { int csidl; QString message; } cases[] = {
        {36, "Could not determine Windows Folder"},
        {37, "Could not determine System Folder"},
        {0, "Could not determine special folder 0: no such folder on this system"},
        {99, "Could not determine special folder 99: no such folder on this system"},
        {-1, "Could not determine special folder -1: no such folder on this system"},
    };
    for (const auto &c : cases) {
        try {
            SpecialFolder(c.csidl);
            ADD_FAILURE() << c.csidl << " did not raise";
        } catch (const vx::EVxError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}
