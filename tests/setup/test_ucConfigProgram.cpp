// The configuration program's start: nothing installed ends it with its message before any
// window; otherwise the client's configuration comes first.
#include "RecordingReporter.h"
#include "SetupTestDatabases.h"
#include "common/ucSysConfig.h"
#include "setup/ucConfigProgram.h"
#include "setup/ucSetConfigRules.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::setup;

TEST(ConfigProgram, StartFindsTheInstalledComponent)
{
    vxtest::ScopedRoot root;
    vxtest::RecordingReporter reporter;
    TConfigProgram program(root.path() + "/bin");
    EXPECT_FALSE(program.Start(reporter));
    EXPECT_EQ(reporter.messages, QStringList{"Verantix System Configuration: System Not Installed !"});

    // A processing server alone: its settings file exists.
    {
        TSysConfig server(false, QString());
        server.SetConfigurationPath(DefaultConfigurationFolder());
        server.SetPath(root.path() + "/opt/Server");
    }
    reporter.messages.clear();
    ASSERT_TRUE(program.Start(reporter));
    EXPECT_TRUE(reporter.messages.isEmpty());
    EXPECT_FALSE(program.clientInstalled());
    EXPECT_TRUE(program.serverInstalled());
    EXPECT_EQ(program.component(), 1);

    // With the client as well, the client's configuration comes first.
    TSysConfig(true, QString()).SetClientSetup(1);
    ASSERT_TRUE(program.Start(reporter));
    EXPECT_TRUE(program.clientInstalled() && program.serverInstalled());
    EXPECT_EQ(program.component(), 0);
}
