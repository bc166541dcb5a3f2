// The sequence editor's rules without a window: the processed-records table script per source
// type, the layout by template kind, file headers that are queries, the incremental column's
// starting values in the source formats, and the text buttons' look.
#include "client/templates/ucSequenceEditor.h"
#include "client/templates/ucSourceFormatScope.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;

namespace {

// The editor's free functions are called with fixed inputs and their script lines, layout flags,
// colours and starting values are compared exactly, blanks and tabs included. Tables of cases
// drive the script and layout tests. The last test also depends on shared format settings, which a
// scope object replaces for the length of a block and which must be back once the block ends.
TEST(AcceptedTableScript, ColumnTypesFollowTheSourceTypeBlanksIncluded)
{
    // The middle key has a type but no name, and the expected script has no line for it: WHEN
    // follows ID directly.
    const std::array<TAcceptedKey, 3> keys = {{{"ID", "INTEGER"}, {"", "STRING"}, {"WHEN", "DATE_TIME"}}};
    struct Case {
        // The blanks at the end of these texts are part of the script. The loop adds the comma to
        // job and id, giving "ID Numeric(19) ,", while when is the last column and takes none.
        const char *srcType, *job, *id, *when;
    } const cases[] = {
        {"Oracle", "JobID\tNumeric(19)", "ID Numeric(19) ", "WHEN Date "},
        {"SQL Server", "JobID\tNumeric(19)", "ID Numeric(19) ", "WHEN datetime "},
        {"Microsoft Access", "JobID\tNumeric(19)", "ID Numeric(19) ", "WHEN datetime "},
        {"DB2", "JobID DECIMAL(19) ", "ID DECIMAL(19) ", "WHEN DATE "},
        {"ODBC", "JobID\tNumeric(19)", "ID VARCHAR(50)", "WHEN VARCHAR(50)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.srcType);
        EXPECT_EQ(AcceptedTableScript(c.srcType, "ACC", keys),
                  QStringList({"create table ACC", "(", QString(c.job) + ",", QString(c.id) + ",", c.when, ");", "",
                               "CREATE INDEX IDX1_ACC ON ACC (JobID);"}));
    }
    // The other key types of each row.
    const std::array<TAcceptedKey, 3> others = {{{"F", "FLOAT"}, {"S", "STRING"}, {"", ""}}};
    // mid(3, 2) skips the create line, the bracket and the JobID line, leaving the two named keys.
    // S ends without a comma because the nameless third key adds no line after it.
    EXPECT_EQ(AcceptedTableScript("Oracle", "T", others).mid(3, 2), QStringList({"F Numeric(19,4) ,", "S VARCHAR2(50)"}));
    EXPECT_EQ(AcceptedTableScript("Microsoft Access", "T", others)[4], "S Text(50)");
    EXPECT_EQ(AcceptedTableScript("DB2", "T", others)[3], "F DECIMAL(19,4) ,");
    EXPECT_EQ(AcceptedTableCaption("ACC"), " Table \"ACC\" Create Scripts");
}

TEST(CfgLayout, ButtonsAndPanelsFollowTheTemplateKind)
{
    struct Case {
        TMyTemplateType type;
        const char *src;
        bool serverSide;
        int height;
        // header stands for both the header and the footer button, which are expected to be
        // enabled together.
        bool sql, header, server, incremental, filePanel;
        const char *label;
        bool processedVisible, processedEnabled;
    } const cases[] = {
        {myTtDB_DB, "Oracle", true, 380, true, false, true, true, false, "", true, true},
        {myTtDB_DB, "Oracle", false, 380, true, false, false, true, false, "", true, true},
        {myTtDB_File, "Delimited", true, 380, true, true, false, true, false, "", false, false},
        {myTtFile_DB, "Text", true, 0, false, false, true, false, true, "Source File Name", true, false},
        {myTtPI_File, "Plug-in", true, 410, true, true, false, false, true, "DLL Plug-in", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.src);
        // The first two rows differ only in serverSide, and only the server flag changes with it.
        // The "Delimited" row passes true and still expects that flag off, so the template kind
        // counts as well.
        const TCfgLayout l = CfgLayout(c.type, c.src, c.serverSide);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.sqlEnabled, c.sql);
        EXPECT_EQ(l.headerEnabled, c.header);
        EXPECT_EQ(l.footerEnabled, c.header);
        EXPECT_EQ(l.serverSideEnabled, c.server);
        EXPECT_EQ(l.incrementalEnabled, c.incremental);
        EXPECT_EQ(l.fileNamePanel, c.filePanel);
        EXPECT_EQ(l.fileNameLabel, c.label);
        EXPECT_EQ(l.processedGroupVisible, c.processedVisible);
        EXPECT_EQ(l.processedEnabled, c.processedEnabled);
    }
}

TEST(SequenceTexts, HeadersThatAreQueriesAndButtonLooks)
{
    // Blanks, tabs and line breaks before the word are skipped, but the word itself must be
    // followed by a blank: "selected,header" and "select" with a line break after it both count as
    // plain header text.
    EXPECT_TRUE(HeaderIsQuery(" \t\r\n select a from b"));
    EXPECT_FALSE(HeaderIsQuery("selected,header"));
    EXPECT_FALSE(HeaderIsQuery("select\na from b"));
    EXPECT_FALSE(HeaderIsQuery("ID,NAME"));
    // With the first argument true, the underline is expected where the other two arguments agree,
    // and not for (true, false, true). With it false, the look is the dark grey without an
    // underline.
    EXPECT_EQ(TextButtonLook(true, true, true).colour, QColor(0, 123, 183));
    EXPECT_TRUE(TextButtonLook(true, true, true).underline);
    EXPECT_FALSE(TextButtonLook(true, false, true).underline);
    EXPECT_TRUE(TextButtonLook(true, false, false).underline);
    EXPECT_EQ(TextButtonLook(false, true, false).colour, QColor(34, 34, 34));
    EXPECT_FALSE(TextButtonLook(false, true, false).underline);
}

// The starting values are written in the source formats while the editor holds them, and the
// suite's formats come back afterwards.
TEST(IncrementalStartValue, NumbersStartAtZeroAndDatesAtNowInTheSourceFormats)
{
    // A copy taken before the scope exists, to compare with once it has ended.
    const TFormatSettings before = FormatSettingsDefaults();
    // A fixed moment is passed in as "now", so the expected texts do not depend on the clock.
    const TDateTime moment = QDateTimeToDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    {
        // The scope has a block of its own so that its destructor has run before the formats are
        // compared below.
        TSourceFormatScope scope("yyyy-mm-dd", "hh.nn");
        EXPECT_EQ(IncrementalStartValue("INTEGER", "yyyy-mm-dd", "hh.nn", moment), "0");
        EXPECT_EQ(IncrementalStartValue("FLOAT", "yyyy-mm-dd", "hh.nn", moment), "0");
        EXPECT_EQ(IncrementalStartValue("STRING", "yyyy-mm-dd", "hh.nn", moment), "0");
        // Date and time are joined by one blank. In "hh.nn" the nn is the minutes, so 05:06:07
        // becomes 05.06 and the seconds are dropped.
        EXPECT_EQ(IncrementalStartValue("DATE_TIME", "yyyy-mm-dd", "hh.nn", moment), "2026-03-04 05.06");
        EXPECT_EQ(IncrementalStartValue("DATE", "yyyy-mm-dd", "hh.nn", moment), "2026-03-04");
        EXPECT_EQ(IncrementalStartValue("TIME", "yyyy-mm-dd", "hh.nn", moment), "05.06");
    }
    EXPECT_EQ(FormatSettingsDefaults().ShortDateFormat, before.ShortDateFormat);
    EXPECT_EQ(FormatSettingsDefaults().LongTimeFormat, before.LongTimeFormat);
}

} // namespace
