// The client's dataset and its grid model on SQLite and PostgreSQL: display names, field types,
// display texts, rows read as needed, bookmarks and editing.
#include "GridTestData.h"
#include "client/common/ucDataSetModel.h"
#include "client/common/ucQueryDataSet.h"
#include "platform/vxError.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using vxtest::Backend;

class QueryDataSetTest : public vxtest::TemplatesTest {
};

TEST_P(QueryDataSetTest, TitlesKeepTheStatementsSpellingAndTypesComeFromTheDeclaredTypes)
{
    TQueryDataSet ds(*conn);
    ds.SetSQL(vxtest::kTemplatesSql);
    ds.Open();
    ASSERT_EQ(ds.FieldCount(), 4);
    const char *titles[] = {"ID", "Version", "Name", "Description"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ds.FieldDef(i).Name, QString(titles[i]));
    EXPECT_EQ(ds.FieldDef(0).DataType, ftBCD);
    EXPECT_EQ(ds.FieldDef(2).DataType, ftWideString);
    EXPECT_EQ(ds.FieldDef(2).Size, 50);
    EXPECT_EQ(ds.Text("version"), "1");  // field names are found without regard to case

    // A column without an alias keeps its table spelling; a quoted alias its own; "*" the
    // database's names.
    ds.SetSQL("select A.sName, dCreated as \"When\", count(*) from Imp_Main A group by A.sName, dCreated");
    ds.Open();
    EXPECT_EQ(ds.FieldDef(0).Name, "sName");
    EXPECT_EQ(ds.FieldDef(1).Name, "When");
    EXPECT_EQ(ds.FieldDef(1).DataType, ftDateTime);
}

// Size, precision and scale from each database's declaration: a numeric keeps its digits and
// decimals, a double 15 digits, a text without a length reads 255, fixed-size types 0.
TEST_P(QueryDataSetTest, FieldSizesPrecisionAndScaleComeFromTheDeclaration)
{
    const bool pg = conn->dialect().typeCode() == 5;
    conn->exec(QString("create table Sizes (a integer, b numeric(12,2), c double precision, d date, e %1, "
                       "f text, g %2, h varchar(30), i varchar, j numeric)")
                   .arg(pg ? "timestamp" : "datetime", pg ? "bytea" : "blob"));
    TQueryDataSet ds(*conn);
    ds.SetSQL("select a, b, c, d, e, f, g, h, i, j from Sizes");
    ds.Open();
    struct Case {
        TFieldType type;
        int size, precision, scale;
    };
    const Case cases[] = {
        {ftInteger, 0, 0, 0},    {ftBCD, 12, 12, 2},  {ftFloat, 0, 15, 0},        {ftDate, 0, 0, 0},
        {ftDateTime, 0, 0, 0},   {ftWideMemo, 0, 0, 0}, {ftBlob, 0, 0, 0},        {ftWideString, 30, 0, 0},
        {ftWideString, 255, 0, 0}, {ftBCD, 0, 0, 0},
    };
    ASSERT_EQ(ds.FieldCount(), int(std::size(cases)));
    for (int i = 0; i < ds.FieldCount(); ++i) {
        SCOPED_TRACE(ds.FieldDef(i).Name.toStdString());
        EXPECT_EQ(ds.FieldDef(i).DataType, cases[i].type);
        EXPECT_EQ(ds.FieldDef(i).Size, cases[i].size);
        EXPECT_EQ(ds.FieldDef(i).Precision, cases[i].precision);
        EXPECT_EQ(ds.FieldDef(i).Scale, cases[i].scale);
    }
}

TEST_P(QueryDataSetTest, DisplayTextsFollowTheSuitesFormatSettings)
{
    const TFormatSettings saved = FormatSettingsDefaults();
    TFormatSettings fs = saved;
    fs.DecimalSeparator = u',';
    SetFormatSettingsDefaults(fs);
    TQueryDataSet ds(*conn);
    ds.SetSQL("select iMainCode, dCreated, sDescription, iMainCode / 4.0 as Quarter from Imp_Main order by iMainCode");
    ds.Open();
    struct Case {
        int row;
        const char *created, *description, *quarter;
    };
    const Case cases[] = {
        {0, "05/03/2024", "Loads customers", "0,25"},  // midnight shows the date alone
        {1, "06/03/2024 14:30:15", "", "0,5"},        // null shows an empty text
        {2, "", "Cleans xABCy products", "0,75"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ds.RowDisplayText(c.row, 0), QString::number(c.row + 1));
        EXPECT_EQ(ds.RowDisplayText(c.row, 1), c.created) << c.row;
        EXPECT_EQ(ds.RowDisplayText(c.row, 2), c.description) << c.row;
        EXPECT_EQ(ds.RowDisplayText(c.row, 3), c.quarter) << c.row;
    }
    ds.SetDisplayFormat(3, "0.00");
    EXPECT_EQ(ds.RowDisplayText(1, 3), "0,50");
    SetFormatSettingsDefaults(saved);
}

// Exact numerics show the digits stored, 64-bit integers stay whole; only a float column is a
// double, shown with the digits that read back as the same double. SQLite keeps a scaled
// numeric as a double, so there the double's own digits are the stored value.
TEST_P(QueryDataSetTest, NumbersShowTheirStoredDigits)
{
    const bool pg = conn->dialect().typeCode() == 5;
    conn->exec("create table Exact (a numeric(19,0), b numeric(18,4), c bigint, d double precision, e numeric(12,2))");
    conn->exec("insert into Exact values (4111111111111111, 12345678901234.5678, 9007199254740993, 0.1, 1.50)");
    conn->exec("insert into Exact values (12345678901234567, -0.0001, -9223372036854775807, 1e20, -2.00)");
    conn->exec("insert into Exact values (9007199254740993, 0.5, 0, 12345678.875, 0)");
    TQueryDataSet ds(*conn);
    ds.SetSQL("select a, b, c, d, e from Exact");
    ds.Open();
    const char *const shown[3][5] = {
        {"4111111111111111", pg ? "12345678901234.5678" : "12345678901234.568", "9007199254740993", "0.1", "1.5"},
        {"12345678901234567", "-0.0001", "-9223372036854775807", "1e+20", "-2"},
        {"9007199254740993", "0.5", "0", "12345678.875", "0"},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(ds.RowDisplayText(row, column), shown[row][column]) << row << "," << column;
    // A display format rounds the stored digits, not a double made of them.
    ds.SetDisplayFormat(0, "0.00");
    ds.SetDisplayFormat(1, "0.00");
    EXPECT_EQ(ds.RowDisplayText(1, 0), "12345678901234567.00");
    EXPECT_EQ(ds.RowDisplayText(0, 1), "12345678901234.57");
    EXPECT_EQ(ds.RowDisplayText(1, 1), "0.00");
    // The text a caller reads for a log is the stored value too.
    ds.MoveTo(2);
    EXPECT_EQ(ds.Text("a"), "9007199254740993");
}

// Rows read away from the dataset (on the wait window's worker, as the source preview reads
// them) keep the stored digits as well as rows the dataset reads itself.
TEST_P(QueryDataSetTest, RowsReadElsewhereShowTheirStoredDigits)
{
    const bool pg = conn->dialect().typeCode() == 5;
    conn->exec("create table ExactElsewhere (a numeric(19,0), b numeric(18,4))");
    conn->exec("insert into ExactElsewhere values (12345678901234567, 12345678901234.5678)");
    TQueryDataSet ds(*conn);
    ds.SetSQL("select a, b from ExactElsewhere");
    TDataSetRows rows = ds.RowsRequest();
    rows.Read(*conn);
    ds.InstallRows(std::move(rows));
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.RowDisplayText(0, 0), "12345678901234567");
    EXPECT_EQ(ds.RowDisplayText(0, 1), pg ? "12345678901234.5678" : "12345678901234.568");
}

TEST_P(QueryDataSetTest, AMillionRowJournalOpensWithoutReadingItsRows)
{
    vxtest::CreateJournal(*conn, 1000000);
    TQueryDataSet ds(*conn);
    ds.SetSQL("select iJobCode as Job, sStatus as Status from Sys_Jobs_Jnl order by iJobCode");
    ds.Open();
    TDataSetModel model;
    model.SetDataSet(&ds);
    EXPECT_LT(ds.RecordCount(), 1000);
    EXPECT_EQ(model.rowCount(), ds.RecordCount());
    EXPECT_TRUE(model.canFetchMore({}));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Status");

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const int before = model.rowCount();
    model.fetchMore({});
    EXPECT_GT(model.rowCount(), before);
    EXPECT_LT(model.rowCount(), 2000);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.data(model.index(before, 0)).toString(), QString::number(before + 1));

    // The cursor reads on as it steps past the rows held.
    ds.MoveTo(5000);
    EXPECT_EQ(ds.Text("Job"), "5001");
    EXPECT_LT(ds.RecordCount(), 6000);
    EXPECT_EQ(model.rowCount(), ds.RecordCount());
}

TEST_P(QueryDataSetTest, RowsStillComeWhileOtherStatementsRunOnTheConnection)
{
    vxtest::CreateJournal(*conn, 1500);
    TQueryDataSet ds(*conn);
    ds.SetSQL("select iJobCode from Sys_Jobs_Jnl where iJobCode > :low order by iJobCode");
    ds.Statement().setValue(u"low", 100);
    ds.Open();
    conn->exec("update Imp_Main set sName = 'x' where iMainCode = 99");
    int rows = 0;
    qint64 sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ++rows;
        sum += ds.Integer("iJobCode");
    }
    EXPECT_EQ(rows, 1400);
    EXPECT_EQ(sum, (101 + 1500) * 1400 / 2);
    EXPECT_TRUE(ds.AllRowsRead());
}

TEST_P(QueryDataSetTest, BookmarksNavigationAndEditing)
{
    TQueryDataSet ds(*conn);
    ds.SetSQL("select iMainCode as ID, sName as Name from Imp_Main order by iMainCode");
    ds.Open();
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    ds.MoveTo(2);
    const TBookmark third = ds.GetBookmark();
    ds.Last();
    EXPECT_EQ(ds.Text("ID"), "5");
    EXPECT_FALSE(ds.Eof());
    ds.Prior();
    EXPECT_EQ(ds.Text("ID"), "4");

    // An insert before the bookmarked row leaves the bookmark on its row.
    ds.First();
    ds.Insert();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    ds.SetFieldValue(0, 0);
    ds.SetFieldValue(1, "New");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 6);
    ASSERT_TRUE(ds.GotoBookmark(third));
    EXPECT_EQ(ds.Text("Name"), "Products");

    ds.Edit();
    ds.SetFieldValue(1, "Changed");
    EXPECT_EQ(ds.Text("Name"), "Changed");
    ds.Cancel();
    EXPECT_EQ(ds.Text("Name"), "Products");
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_THROW(ds.SetFieldValue(1, "x"), EVxError);

    ds.First();
    ds.Insert();
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 6);

    // Controls disabled: no moves reported until they are enabled again, then one.
    QSignalSpy moved(&ds, &TQueryDataSet::CurrentChanged);
    ds.DisableControls();
    ds.Next();
    ds.Next();
    EXPECT_EQ(moved.count(), 0);
    ds.EnableControls();
    EXPECT_EQ(moved.count(), 1);

    ds.Close();
    EXPECT_FALSE(ds.BookmarkValid(third));
    EXPECT_EQ(ds.State(), TDataSetState::Inactive);
}

TEST_P(QueryDataSetTest, AStatementErrorRaisesAndLeavesTheDataSetClosed)
{
    TQueryDataSet ds(*conn);
    ds.SetSQL("select nothing from No_Such_Table");
    EXPECT_THROW(ds.Open(), EVxError);
    EXPECT_EQ(ds.State(), TDataSetState::Inactive);
}

TEST_P(QueryDataSetTest, HandlersMasterDetailAndRowWriting)
{
    conn->exec("create table Imp_Note (iMainCode Numeric(15) not null, sNote VARCHAR(20))");
    conn->exec("insert into Imp_Note values (1, 'one a')");
    conn->exec("insert into Imp_Note values (1, 'one b')");
    conn->exec("insert into Imp_Note values (2, 'two')");
    TQueryDataSet master(*conn), detail(*conn);
    master.SetSQL("select * from Imp_Main order by iMainCode");
    detail.SetSQL("select sNote from Imp_Note where iMainCode = :iMainCode order by sNote");
    detail.SetMaster(&master, "iMainCode");
    int opened = 0, scrolled = 0;
    master.AfterOpen = [&](TQueryDataSet &) { ++opened; };
    master.AfterScroll = [&](TQueryDataSet &) { ++scrolled; };
    master.Open();
    detail.Open();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(scrolled, 1);
    EXPECT_EQ(detail.TotalRecordCount(), 2);
    master.Next();
    EXPECT_EQ(scrolled, 2);
    EXPECT_EQ(detail.Text("sNote"), "two");
    // While the master's controls are disabled the detail waits, and catches up once.
    master.DisableControls();
    master.Next();
    EXPECT_EQ(detail.Text("sNote"), "two");
    master.EnableControls();
    EXPECT_EQ(detail.TotalRecordCount(), 0);

    // "*" columns take the spelling the schema was told, where the database folded them.
    TQueryDataSet::SetColumnSpellings("Imp_Main", {"iMainCode", "iVerNum", "sName", "sDescription", "dCreated"});
    master.Open();
    EXPECT_EQ(master.FieldDef(0).Name, "iMainCode");
    EXPECT_EQ(master.FieldDef(4).Name, "dCreated");

    // Post: BeforePost may set values, then WriteRow gets the row as it was; a failing writer
    // keeps the state and the values.
    QVariantList seenBefore;
    master.BeforePost = [](TQueryDataSet &ds) { ds.SetFieldValue(ds.FieldIndex("sDescription"), "checked"); };
    master.WriteRow = [&](TQueryDataSet &ds, const QVariantList &before) {
        seenBefore = before;
        if (ds.Text("sName") == "refused")
            throw EVxError("refused");
    };
    master.Edit();
    master.SetFieldValue(master.FieldIndex("sName"), "Renamed");
    master.Post();
    EXPECT_EQ(seenBefore.value(2).toString(), "Customers");
    EXPECT_EQ(master.Text("sDescription"), "checked");
    master.Insert();
    master.SetFieldValue(master.FieldIndex("sName"), "refused");
    EXPECT_THROW(master.Post(), EVxError);
    EXPECT_TRUE(seenBefore.isEmpty());
    EXPECT_EQ(master.State(), TDataSetState::Insert);
    master.Cancel();

    // Another connection to the same database takes over text and parameters.
    auto other = backend->open();
    detail.SetParam("iMainCode", 1);
    detail.SetMaster(nullptr, QString());
    detail.SetConnection(*other);
    EXPECT_EQ(detail.State(), TDataSetState::Inactive);
    detail.Open();
    EXPECT_EQ(&detail.Connection(), other.get());
    EXPECT_EQ(detail.TotalRecordCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryDataSetTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
