// The about box's texts: the product title, the program's version and the computer name the
// main window holds, whatever state the installation's configuration files are in.
#include "TestSupport.h"
#include "client/shell/ucAbout.h"

#include <gtest/gtest.h>

using namespace vx::client;

namespace {

TEST(AboutTexts, ShowTheProductVersionAndComputerWithoutReadingTheConfiguration)
{
    vxtest::TempDir root;
    const vxtest::ScopedEnv underRoot("VERANTIX_ROOT", root.path());
    // An installation whose connection file is damaged: the about box has nothing to read there.
    vxtest::writeFile(root.path() + "/etc/Verantix/VerantixiniCfg.cfg",
                      "[Main]\r\nPath=" + root.path().toUtf8() + "/cfg\r\n");
    vxtest::writeFile(root.path() + "/cfg/Verantix/Client/VerantixDBCfg2.dat", "cut");

    TAboutTexts texts;
    ASSERT_NO_THROW(texts = AboutTexts("NODE7"));
    EXPECT_EQ(texts.sProductName, "Verantix");
    EXPECT_EQ(texts.sVersion, "Version: 12.0.0");
    EXPECT_EQ(texts.sComputerName, "NODE7");
    EXPECT_TRUE(texts.sWebAddress.startsWith("https://"));
}

} // namespace
