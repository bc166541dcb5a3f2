// The installer's command line and its secrets: what is accepted, what is refused, and that a
// refusal never repeats a password.
#include "platform/vxError.h"
#include "setup/ucInstallOptions.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::setup;

TEST(InstallOptions, ParsesActionsDatabasesAndInstances)
{
    // The first element is the program's name, as in argv, and is not read as an action.
    const TInstallOptions o = ParseInstallOptions({"Install", "--install-server", "--register", "--db-type", "5",
                                                   "--db-name", "verantix", "--db-server", "db1:5433", "--instance",
                                                   "ALPHA2", "--instance", "ALPHA3", "--no-sample-folders"});
    EXPECT_TRUE(o.installServer && o.registerMachine && o.noSampleFolders);
    EXPECT_FALSE(o.createRepository || o.installClient || o.configureComponent);
    EXPECT_EQ(o.system.type, 5);
    EXPECT_EQ(o.system.server, "db1:5433");
    // An option that was not given stays unset, which differs from one given as an empty string.
    EXPECT_FALSE(o.system.user.has_value());
    EXPECT_EQ(o.instances, (QStringList{"ALPHA2", "ALPHA3"}));
    EXPECT_EQ(ParseInstallOptions({"Install", "--configure", "server"}).configureComponent, 1);
    EXPECT_EQ(ParseInstallOptions({"Install", "--add-web-user", "SOAPUSER"}).webUser, "SOAPUSER");

    // Each list breaks one rule: no action at all, an unknown database type, a password on the
    // command line, an unknown component, and an argument that belongs to no option.
    const QStringList refused[] = {
        {"Install"},
        {"Install", "--register", "--db-type", "7"},
        {"Install", "--register", "--db-password", "x"},
        {"Install", "--configure", "both"},
        {"Install", "--register", "stray"},
    };
    for (const QStringList &args : refused)
        EXPECT_THROW(ParseInstallOptions(args), EVxError) << args.join(' ').toStdString();
}

TEST(InstallOptions, SecretsComeAsKeyValueLines)
{
    TInstallOptions o;
    // Only the first equals sign separates key from value, so "db-password=a=b; c" gives "a=b; c".
    // The carriage return is dropped, comment and blank lines are skipped, and spaces around a
    // value are kept as part of the password.
    ApplySecrets(o, "# passwords\r\ndb-password=a=b; c\r\n\nsec-password=\nadmin-password= spaced \nuser-password=u\n");
    EXPECT_EQ(o.webUserPassword, "u");
    EXPECT_EQ(o.system.password, "a=b; c");
    EXPECT_EQ(o.security.password, "");
    EXPECT_EQ(o.adminPassword, " spaced ");

    try {
        ApplySecrets(o, "db-pasword=TopSecret\n");
        FAIL() << "accepted a misspelt key";
    } catch (const EVxError &e) {
        EXPECT_FALSE(e.message().contains("TopSecret"));
    }
    // A line without an equals sign is refused too, not skipped like a blank one.
    EXPECT_THROW(ApplySecrets(o, "TopSecret\n"), EVxError);
}
