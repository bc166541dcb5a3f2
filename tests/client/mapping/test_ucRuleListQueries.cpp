// The validation rule lists: a rule appears once, under its own column, though clones and
// version copies keep the column codes; the list's export reads back as CSV.
#include "MappingTestSetup.h"
#include "client/common/ucQueryDataSet.h"
#include "client/mapping/ucRuleListQueries.h"
#include "client/mapping/ucRuleRows.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace vx::client;
using namespace maptest;

namespace {

// The fixture fills the repository with four copies of one template that share their column codes
// and differ only in main code, version or sequence. The first test opens the source and
// destination rule lists for each copy and expects a single row under that copy's own column name;
// a join on the column code alone would bring in rows of the others. The second test exports one
// list and has Python's csv module read it, so the file is judged by an independent reader. Both
// run on SQLite and PostgreSQL.
class RuleListTest : public MappingFixture {
protected:
    // Template 1 version 1 with sequence 10; its clone (sequence 11, the column renamed) and
    // its next version (version 2) keep the column codes; template 2 reuses them too.
    void SetUp() override
    {
        MappingFixture::SetUp();
        DbConnection &db = repo();
        const struct {
            qint64 main, ver, cfg;
            const char *name;
        } copies[] = {{1, 1, 10, "CUST"}, {1, 1, 11, "CLIENT"}, {1, 2, 10, "CUSTOMER"}, {2, 1, 10, "PATRON"}};
        // Rule codes run from 101 to 108 and are unique, while the field codes 5, 6 and 7 repeat
        // in every copy.
        qint64 rule = 100;
        for (const auto &c : copies) {
            InsertSourceColumn(db, c.main, c.ver, c.cfg, 5, c.name, "STRING", "x", 1);
            // Column 6 has no rule, so it must not add a row to the source list.
            InsertSourceColumn(db, c.main, c.ver, c.cfg, 6, QString(c.name) + "_NO", "STRING", "x", 2);
            // The quotes and the comma in the rule name are there for the export test: a CSV
            // writer that does not quote the field would split it.
            InsertRule(db, ++rule, c.main, c.ver, c.cfg, 5, 0, QString("Say \"hi\", %1").arg(c.name), "Length(x) > 0");
            Insert(db, "Imp_Dest_Fld", {{"iFldCode", 7}, {"iTblCode", 3}, {"iCfgCode", c.cfg}, {"iMainCode", c.main},
                                        {"iVerNum", c.ver}, {"sFldName", QString("D_") + c.name}});
            InsertRule(db, ++rule, c.main, c.ver, c.cfg, 7, 1, "dest", "1 = 1");
        }
    }
};

TEST_P(RuleListTest, EachRuleListedOnceUnderItsOwnColumn)
{
    TQueryDataSet list(repo());
    struct Case {
        qint64 main, ver, cfg;
        const char *source, *dest;
    } cases[] = {{1, 1, 10, "CUST", "D_CUST"}, {1, 1, 11, "CLIENT", "D_CLIENT"}, {1, 2, 10, "CUSTOMER", "D_CUSTOMER"},
                 {2, 1, 10, "PATRON", "D_PATRON"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // The codes go in as sequence, version, main, the reverse of the order in Case.
        OpenSourceRuleList(list, double(c.cfg), double(c.ver), double(c.main));
        // The count must hold before First and Text are used, so a failure ends the test here.
        ASSERT_EQ(list.TotalRecordCount(), 1);
        list.First();
        EXPECT_EQ(list.Text("SFLDNAME"), c.source);
        OpenDestinationRuleList(list, double(c.cfg), double(c.ver), double(c.main), 3);
        ASSERT_EQ(list.TotalRecordCount(), 1);
        list.First();
        EXPECT_EQ(list.Text("SFLDNAME"), c.dest);
    }
}

TEST_P(RuleListTest, ExportReadsBackAsCsv)
{
    TQueryDataSet list(repo());
    // Sequence 10, version 1, template 1: the copy named CUST.
    OpenSourceRuleList(list, 10, 1, 1);
    const QString file = inst->root.path() + "/rules.csv";
    EXPECT_EQ(ExportRuleList(list, file), 1);
    EXPECT_EQ(ExportCompletedText(1), "Export completed successfully\r(1) Records");

    QProcess python;
    // newline='' hands the line ends to the csv module untouched. The header is put in upper case
    // before the lookup, so the case in which a backend returns column names does not matter. The
    // count printed first leaves out the header row.
    python.start("/usr/bin/python3",
                 {"-c", "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline='')))\n"
                        "h=[c.upper() for c in rows[0]]\nprint(len(rows)-1)\nprint(rows[1][h.index('SRULENAME')])\n"
                        "print(rows[1][h.index('SFLDNAME')])",
                  file});
    ASSERT_TRUE(python.waitForFinished());
    const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split('\n');
    ASSERT_GE(out.size(), 3) << python.readAllStandardError().toStdString();
    EXPECT_EQ(out[0].trimmed(), "1");
    EXPECT_EQ(out[1].trimmed(), "Say \"hi\", CUST");
    EXPECT_EQ(out[2].trimmed(), "CUST");
}

INSTANTIATE_TEST_SUITE_P(Backends, RuleListTest, ::testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres),
                         vxtest::BackendName);

} // namespace
