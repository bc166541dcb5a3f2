// Which failures the main window treats as a lost repository connection (the code the database
// reported, asked of the repository's dialect, or "CONNECTION" in the text), and the help guides
// opened from the program folder.
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "client/shell/ucHelpGuides.h"
#include "client/shell/ucRepositoryReconnect.h"
#include "common/vxDbError.h"
#include "platform/vxDesktop.h"
#include "platform/vxError.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;

TEST(RepositoryReconnect, ALostConnectionIsToldByItsCodeOrByItsText)
{
    // Reported as a statement error, so only the code 57P01 can tell that the session is gone.
    const EDbError terminated("FATAL: the server ended the session", QSqlError::StatementError, "57P01");
    const EDbError brokenLink("server closed the link unexpectedly", QSqlError::ConnectionError, "08006");
    const EDbError duplicate("duplicate key value violates unique constraint", QSqlError::StatementError, "23505");
    // The opposite case: the driver's type says connection error, but the code does not, and the
    // connection is still good.
    const EDbError sqliteMissing("no such table: IMP_MAIN", QSqlError::ConnectionError, "1");
    const EVxError plain("Cannot open the list");
    struct Case {
        const char *name;
        const std::exception *error;
        int dbType;
        bool lost;
    };
    // The type code picks the dialect that judges the error code: 5 is PostgreSQL and 6 is SQLite.
    // For 42 there is no dialect, so 57P01 means nothing and the text lacks the word.
    const Case cases[] = {
        {"PostgreSQL session ended", &terminated, 5, true},
        {"link broken", &brokenLink, 5, true},
        {"unique violation", &duplicate, 5, false},
        {"SQLite error that its driver calls a connection error", &sqliteMissing, 6, false},
        {"an error without a code", &plain, 5, false},
        {"no exception at hand", nullptr, 5, false},
        {"unknown type code: the text decides", &terminated, 42, false},
    };
    for (const Case &c : cases) {
        // Without an exception the text is "failed", which does not match the text rule.
        const QString text = c.error ? QString::fromUtf8(c.error->what()) : QStringLiteral("failed");
        EXPECT_EQ(IsConnectionFailure(text, c.error, c.dbType), c.lost) << c.name;
    }
    // The text rule, in any case.
    EXPECT_TRUE(IsConnectionFailure("[DBNETLIB][ConnectionWrite (send()).]General network error", nullptr, 1));
    // The exception has no code, so the lower-case "connection" in the text decides.
    EXPECT_TRUE(IsConnectionFailure("lost connection to the server", &plain, 5));
}

TEST(HelpGuides, AMissingGuideIsNamedAndAnExistingOneOpensWithTheDesktop)
{
    vxtest::TempDir folder;
    QStringList opened;
    const auto previous = platform::SetDesktopOpener([&opened](const QString &target) { opened << target; });
    vxtest::ScriptedPrompter prompter;

    EXPECT_FALSE(OpenHelpGuide(folder.path(), kUserGuide));
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text,
              "File \"" + QDir(folder.path()).filePath("Verantix User Guide.pdf") + "\" \r\nDoes not exist");
    EXPECT_TRUE(opened.isEmpty());

    vxtest::writeFile(folder.path() + "/Quorvale ZRB Security Guide.pdf", "%PDF-1.4");
    // The slash at the end of the folder does not change the path that is opened.
    EXPECT_TRUE(OpenHelpGuide(folder.path() + "/", kSecurityGuide));
    EXPECT_EQ(opened, QStringList{QDir(folder.path()).filePath("Quorvale ZRB Security Guide.pdf")});
    EXPECT_EQ(prompter.shown().size(), 1u);
    // The opener is shared by the whole process and the test's one refers to a local list, so it
    // must be put back before that list goes.
    platform::SetDesktopOpener(previous);
}
