// The delimited export over real datasets on SQLite and PostgreSQL: exact bytes of each form,
// the grid and dataset put back, files Python's csv module reads back in both encodings, the
// master-detail and multi-list forms, appending, and files that cannot be created.
#include "client/foundation/ucExportToFile.h"
#include "client/common/ucGridServices.h"
#include "client/common/ucGridServices.h"
#include "platform/vxError.h"

#include <DbTestBackends.h>
#include <PythonCsv.h>
#include <ScriptedPrompter.h>
#include <TestSupport.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <csignal>
#include <sys/resource.h>

using namespace vx;
using namespace vx::client;
using vxtest::Backend;

namespace {

using Rows = QList<QStringList>;

// A grid as the exporter sees it: a dataset and its columns in display order.
class ColumnListGrid : public TExportGrid {
public:
    // The grid keeps a reference to the dataset and owns only the column list, so the dataset must
    // outlive the grid.
    ColumnListGrid(TQueryDataSet &dataSet, std::vector<TGridColumnInfo> columns)
        : dataSet_(dataSet), columns_(std::move(columns))
    {
    }
    TQueryDataSet *DataSet() const override { return &dataSet_; }
    // Columns named by field, as the tests write them; a name the dataset lacks shows nothing.
    std::vector<TExportColumn> Columns() const override
    {
        // Field names are looked up anew on each call, so the indices match the fields the dataset
        // has at that moment; the 64 given by Shown and Hidden is not passed on.
        std::vector<TExportColumn> out;
        for (const TGridColumnInfo &c : columns_)
            out.push_back({dataSet_.FieldIndex(c.FieldName), c.Title, c.Visible});
        return out;
    }
    // These overrides only record what the exporter asked for: the last state of the two switches,
    // and a running count of refreshes that is never reset.
    void SetControlEnabled(bool on) override { enabled = on; }
    void Refresh() override { ++refreshes; }
    void SetBusy(bool on) override { busy = on; }

    // The starting values are the resting state of a grid, so a test that finds enabled true and
    // busy false after an export knows the grid was not left locked.
    bool enabled = true;
    bool busy = false;
    int refreshes = 0;

private:
    TQueryDataSet &dataSet_;
    std::vector<TGridColumnInfo> columns_;
};

TGridColumnInfo Shown(const char *field, const char *title) { return {field, title, 64, true}; }
TGridColumnInfo Hidden(const char *field, const char *title) { return {field, title, 64, false}; }

// The file is opened without text translation, so carriage returns stay visible to the byte
// comparisons. A failed open is recorded with EXPECT, because ASSERT cannot be used in a function
// that returns a value; the test then goes on with the bytes of an unopened file.
QByteArray ReadBytes(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Shared ground of the export tests: a database of the backend under test with a filled table
// t_exp. GoogleTest builds a new fixture for each test, so rows or tables added by one test body
// do not rely on another having run.
class DelimitedExport : public testing::TestWithParam<Backend> {
protected:
    DelimitedExport() : backend_(GetParam()), db_(backend_.open())
    {
        // The binary column is the one type in the table that the two databases name differently.
        const char *blob = GetParam() == Backend::Sqlite ? "blob" : "bytea";
        db_->exec(QString("create table t_exp (id integer, name varchar(50), note text, price numeric(10,2), "
                          "born date, stamp timestamp, pic %1)")
                      .arg(blob));
        SqlStatement ins(*db_);
        ins.setSql("insert into t_exp values (:id, :name, :note, :price, :born, :stamp, :pic)");
        const QVariant null;
        // Row 1 fills every column, row 2 leaves all but id and name null, and row 3 holds a euro
        // sign, a snowman and a time of midnight. The blob is given its length of 2 because its
        // first byte is zero and would otherwise end the string.
        const QList<QVariantList> rows = {
            {1, "plain", "line one\r\nline two", 12.5, QDate(2024, 3, 5), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)),
             QByteArray("\x00\xFF", 2)},
            {2, "say \"hi\"", null, null, null, null, null},
            {3, QString::fromUtf8("Zo\u00eb \u20ac5 \u2603"), "a, b", 0, QDate(1999, 12, 31),
             QDateTime(QDate(1999, 12, 31), QTime(0, 0)), null},
        };
        // Values are matched to parameters by position, so this relies on paramNames() giving the
        // names in the order of the insert statement, which is also the order inside the rows.
        const QStringList columns = ins.paramNames();
        for (const QVariantList &row : rows) {
            for (int i = 0; i < columns.size(); ++i)
                ins.setValue(columns[i], row[i]);
            ins.exec();
        }
    }
    // Returns an opened dataset that works on the fixture's connection. The test body owns it as a
    // local, so it is gone before the fixture closes db_.
    std::unique_ptr<TQueryDataSet> query(const QString &sql)
    {
        auto ds = std::make_unique<TQueryDataSet>(*db_);
        ds->SetSQL(sql);
        ds->Open();
        return ds;
    }
    QString file(const QString &name) const { return backend_.tempFile(name); }

    // The declaration order matters: the constructor opens db_ from backend_, and members are
    // destroyed in reverse, so the connection goes before the backend it came from.
    vxtest::DbBackend backend_;
    std::unique_ptr<DbConnection> db_;
};

// The edge cases of the grid forms. Both grid forms double quotes inside values, so each case
// is written by both and must give the same bytes.
TEST_P(DelimitedExport, GridFormsWriteTheVisibleExportableColumns)
{
    struct Case {
        const char *name;
        // The condition is pasted into the query's where clause: "1 = 0" gives an empty set and "1
        // = 1" all three rows.
        const char *where;
        std::vector<TGridColumnInfo> columns;
        const char *sep, *qt;
        QByteArray expected;
        int records;
    };
    // In the code page case, \xEB and \x80 are the Windows-1252 bytes of the e with diaeresis and
    // the euro sign. The literal is split before the 5 because a hex escape would otherwise take
    // that digit too. In the last case the quote text is empty, the all-null row 2 becomes "||",
    // and the midnight stamp of row 3 is written as a date without a time.
    const Case cases[] = {
        {"hidden and blob columns are left out", "id = 1",
         {Shown("id", "ID"), Hidden("name", "Name"), Shown("pic", "Picture"), Shown("born", "Born")}, ",", "\"",
         "\"ID\",\"Born\"\r\n\"1\",\"05/03/2024\"\r\n", 1},
        {"columns in display order", "id = 1", {Shown("born", "Born"), Shown("id", "ID")}, ",", "\"",
         "\"Born\",\"ID\"\r\n\"05/03/2024\",\"1\"\r\n", 1},
        {"a double quote inside a value is doubled", "id = 2", {Shown("name", "Name")}, ",", "\"",
         "\"Name\"\r\n\"say \"\"hi\"\"\"\r\n", 1},
        {"with a single quote as quote text the value is unchanged", "id = 2", {Shown("name", "Name")}, ";", "'",
         "'Name'\r\n'say \"hi\"'\r\n", 1},
        {"titles are not changed", "id = 2", {Shown("name", "Say \"Name\""), Shown("id", "ID")}, ",", "\"",
         "\"Say \"Name\"\",\"ID\"\r\n\"say \"\"hi\"\"\",\"2\"\r\n", 1},
        {"an empty dataset gives the title line only", "1 = 0", {Shown("id", "ID"), Shown("name", "Name")}, ",", "\"",
         "\"ID\",\"Name\"\r\n", 0},
        {"a title is cut at its first '='", "id = 1", {Shown("price", "Net=Price=EUR")}, ",", "\"",
         "\"Net\"\r\n\"12.5\"\r\n", 1},
        {"characters outside the code page become '?'", "id = 3", {Shown("name", "Name")}, ",", "\"",
         "\"Name\"\r\n\"Zo\xEB \x80" "5 ?\"\r\n", 1},
        {"dates in display formats, null empty, memo values whole", "1 = 1",
         {Shown("stamp", "Stamp"), Shown("note", "Note"), Shown("price", "Price")}, "|", "",
         "Stamp|Note|Price\r\n05/03/2024 14:07:09|line one\r\nline two|12.5\r\n||\r\n31/12/1999|a, b|0\r\n", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both forms write to the same name, so the bytes are read back and compared before the
        // other form replaces them.
        for (int form = 0; form < 2; ++form) {
            SCOPED_TRACE(form == 0 ? "WriteToFileDirect" : "WriteToFileDLL");
            // The query is opened again for each form, so the second does not depend on where the
            // first left the cursor.
            auto ds = query(QString("select * from t_exp where %1 order by id").arg(c.where));
            ColumnListGrid grid(*ds, c.columns);
            TExportToFile exporter(file("grid.csv"));
            const bool ok = form == 0 ? exporter.WriteToFileDirect(grid, c.sep, c.qt)
                                      : exporter.WriteToFileDLL(grid, c.sep, c.qt, false);
            EXPECT_TRUE(ok);
            EXPECT_EQ(ReadBytes(file("grid.csv")), c.expected);
            // The count covers data records without the title line: the empty dataset gives 0
            // although its file has one line.
            EXPECT_EQ(exporter.iRecordCount, c.records);
        }
    }
}

TEST_P(DelimitedExport, GridFormsPutTheGridBackAndTheDataSetFormLeavesItsCursorAtTheEnd)
{
    auto ds = query("select id, name from t_exp order by id");
    ColumnListGrid grid(*ds, {Shown("id", "ID")});
    // Moving to the last row first makes the check on RecNo meaningful: the grid form must end at
    // 0, so it does not return to the row that was current before.
    ds->Last();
    TExportToFile direct(file("a.csv"));
    ASSERT_TRUE(direct.WriteToFileDirect(grid, ",", "\""));
    EXPECT_EQ(ds->RecNo(), 0);
    EXPECT_FALSE(ds->ControlsDisabled());
    EXPECT_FALSE(grid.busy);
    EXPECT_GT(grid.refreshes, 0);

    // The cursor is moved away again, or the 0 left by the first export would satisfy the check on
    // the second.
    ds->Last();
    TExportToFile queued(file("b.csv"));
    ASSERT_TRUE(queued.WriteToFile(grid, ",", "\"", false));
    EXPECT_EQ(ds->RecNo(), 0);
    EXPECT_TRUE(grid.enabled);

    // This form gets the dataset without a grid. It must still write all three rows although the
    // cursor was not moved to the start by the test itself, and it ends at the end of the set.
    TExportToFile dataSetForm(file("c.csv"));
    ASSERT_TRUE(dataSetForm.DataSetWriteToFileDirect(*ds, ",", "\""));
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(dataSetForm.iRecordCount, 3);
}

TEST_P(DelimitedExport, PlaceholderFormReplacesBlanksThenQuotesInValuesOnly)
{
    // The value of row 2 is: say "hi". Its blank becomes %32% and its two quotes %34%, the decimal
    // character codes, which gives say%32%%34%hi%34%. The title keeps its blank, and the quotes
    // around title and value stay real ones.
    auto ds = query("select id, name from t_exp where id = 2");
    ColumnListGrid grid(*ds, {Shown("name", "Full name")});
    TExportToFile exporter(file("p.csv"));
    ASSERT_TRUE(exporter.WriteToFile(grid, ",", "\"", true));
    EXPECT_EQ(ReadBytes(file("p.csv")), "\"Full name\"\r\n\"say%32%%34%hi%34%\"\r\n");
}

TEST_P(DelimitedExport, DataSetFormWritesEveryExportableFieldUnderItsName)
{
    // The pic column is selected but missing from the expected bytes, since binary fields are not
    // exported. The null price of row 2 still gets its pair of quotes.
    auto ds = query("select id, name, pic, price from t_exp where id < 3 order by id");
    // One exporter serves both passes, and the order false, then true is needed: the text form
    // gets no dataset and uses the one the first pass exported. Its argument "plain" is also the
    // name in row 1, and the expected bytes still contain that name.
    TExportToFile exporter(file("d.csv"));
    // The text form writes the same for the dataset of the last export.
    for (bool textForm : {false, true}) {
        SCOPED_TRACE(textForm);
        ASSERT_TRUE(textForm ? exporter.DataSetCallBackWriteToFileDirectRemoveString("plain")
                             : exporter.DataSetWriteToFileDirect(*ds, ",", "\""));
        EXPECT_EQ(ReadBytes(file("d.csv")), "\"id\",\"name\",\"price\"\r\n\"1\",\"plain\",\"12.5\"\r\n"
                                            "\"2\",\"say \"\"hi\"\"\",\"\"\r\n");
    }
}

// An existing file is replaced, shorter or not; a link at the name is replaced, not followed.
TEST_P(DelimitedExport, AnExistingFileOrLinkIsReplaced)
{
    auto ds = query("select id from t_exp where id = 1");
    const QString target = backend_.dir().write("elsewhere.txt", "keep me");
    // QFile::link makes link.csv a symbolic link to elsewhere.txt, so an export that opened the
    // name for writing in the usual way would overwrite the target.
    ASSERT_TRUE(QFile::link(target, file("link.csv")));
    // The new content is 11 bytes long, so if the old 5000 were not cut off, the rest would show
    // in the comparison.
    const QString longer = backend_.dir().write("long.csv", QByteArray(5000, 'x'));
    for (const QString &name : {longer, file("link.csv")}) {
        TExportToFile exporter(name);
        ASSERT_TRUE(exporter.DataSetWriteToFileDirect(*ds, ",", "\""));
        EXPECT_EQ(ReadBytes(name), "\"id\"\r\n\"1\"\r\n");
    }
    EXPECT_FALSE(QFileInfo(file("link.csv")).isSymLink());
    EXPECT_EQ(ReadBytes(target), "keep me");
}

// Python's csv module reads every value back, line breaks inside values included: Windows-1252
// without a byte-order mark, or UTF-8 with one.
TEST_P(DelimitedExport, PythonReadsBothEncodingsBack)
{
    auto ds = query("select * from t_exp order by id");
    // The picture column is visible here, yet the expected rows have four values: a binary column
    // must leave neither a title nor an empty field behind.
    ColumnListGrid grid(*ds, {Shown("id", "ID"), Shown("name", "Name"), Shown("note", "Note"),
                              Shown("stamp", "Stamp"), Shown("pic", "Picture")});
    struct Case {
        TExportEncoding encoding;
        const char *python;
        // The first bytes of the file are checked apart from the values, because Python's
        // utf-8-sig accepts a file with or without the mark and removes it. Reading the rows back
        // would therefore not show that it is missing.
        QByteArray start;
        // The snowman has no place in Windows-1252 and comes back as "?", while UTF-8 keeps it.
        const char *snowman;
    };
    const Case cases[] = {
        {TExportEncoding::Ansi, "cp1252", "\"ID\"", "?"},
        {TExportEncoding::Utf8Bom, "utf-8-sig", "\xEF\xBB\xBF\"ID\"", "\u2603"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.python);
        TExportToFile exporter(file("py.csv"), c.encoding);
        ASSERT_TRUE(exporter.WriteToFileDirect(grid, ",", "\""));
        EXPECT_TRUE(ReadBytes(file("py.csv")).startsWith(c.start));
        const Rows expected{
            {"ID", "Name", "Note", "Stamp"},
            {"1", "plain", "line one\r\nline two", "05/03/2024 14:07:09"},
            {"2", "say \"hi\"", "", ""},
            {"3", QString::fromUtf8("Zo\u00eb \u20ac5 ") + QString::fromUtf8(c.snowman), "a, b", "31/12/1999"},
        };
        EXPECT_EQ(vxtest::PythonCsvRows(file("py.csv"), c.python), expected);
    }
}

// Exact numbers reach the file with every stored digit: a card number of 16 digits, a numeric
// with four decimals, a 64-bit integer.
TEST_P(DelimitedExport, ExactNumbersKeepEveryDigit)
{
    const bool pg = GetParam() == Backend::Postgres;
    db_->exec("create table t_num (card numeric(19,0), amount numeric(18,4), big bigint)");
    // The last number is 2^53 + 1, the first whole number a double cannot hold: a detour through
    // double would turn its final 3 into a 2. The card number would fit a double, but would lose
    // digits in a format with fewer than 16 significant ones.
    db_->exec("insert into t_num values (4111111111111111, 12345678901234.5678, 9007199254740993)");
    auto ds = query("select card, amount, big from t_num");
    TExportToFile exporter(file("num.csv"), TExportEncoding::Utf8Bom);
    ASSERT_TRUE(exporter.DataSetWriteToFileDirect(*ds, ",", "\""));
    // SQLite keeps a numeric with decimals as a double: its digits are the double's.
    const Rows expected{{"card", "amount", "big"},
                        {"4111111111111111", pg ? "12345678901234.5678" : "12345678901234.568", "9007199254740993"}};
    EXPECT_EQ(vxtest::PythonCsvRows(file("num.csv"), "utf-8-sig"), expected);
}

TEST_P(DelimitedExport, MasterDetailWritesTheTitleLineOnceFromTheFirstDetail)
{
    db_->exec("create table t_master (mid integer, grp varchar(10))");
    db_->exec("create table t_detail (did integer, mid integer, item varchar(20))");
    // Group A has the masters 1, 2 and 4, whose details are none, then 10 and 11, then 13. Master
    // 3 is in group B, so its detail 12 must not appear in the file.
    db_->exec("insert into t_master values (1, 'A'), (2, 'A'), (3, 'B'), (4, 'A')");
    // The first master has no details: its empty set still gives the title line.
    db_->exec("insert into t_detail values (10, 2, 'two \"a\"'), (11, 2, 'two b'), (12, 3, 'other group'), "
              "(13, 4, 'four')");
    // Both datasets are handed over with their SQL set but not opened: the group value goes to
    // :grp and each master's mid to :mid during the export. The name "GRP" differs in letter case
    // from the parameter and must still find it.
    TQueryDataSet master(*db_), detail(*db_);
    master.SetSQL("select mid from t_master where grp = :grp order by mid");
    detail.SetSQL("select did, item from t_detail where mid = :mid order by did");
    TExportToFile exporter(file("md.csv"));
    ASSERT_TRUE(exporter.WriteToFileDirectMasterDetail(master, detail, "GRP", "A", "mid", "mid", ",", "\""));
    EXPECT_EQ(ReadBytes(file("md.csv")), "\"did\",\"item\"\r\n\"10\",\"two \"\"a\"\"\"\r\n\"11\",\"two b\"\r\n"
                                         "\"13\",\"four\"\r\n");
    // The count is the last detail set's.
    EXPECT_EQ(exporter.iRecordCount, 1);
}

TEST_P(DelimitedExport, SeveralListsInOneFileAreNumbered)
{
    auto first = query("select id, name from t_exp where id < 3 order by id");
    auto second = query("select born from t_exp where id = 3");
    auto third = query("select id from t_exp where 1 = 0");
    TExportToFile exporter(file("multi.csv"));
    // The list number keeps its double quotes and comma whatever the export's own.
    ASSERT_TRUE(exporter.PrepareOpenFile(";", "'"));
    // The flag asks for the title line. It is true only for the first list, so the second list's
    // rows follow without a title although its field is a different one.
    exporter.WriteToFileDirectFromQuery(true, *first);
    EXPECT_EQ(exporter.iRecordCount, 2);
    exporter.WriteToFileDirectFromQuery(false, *second);
    // An empty list adds no line to the file, but it does set the record count back to 0.
    exporter.WriteToFileDirectFromQuery(false, *third);
    EXPECT_EQ(exporter.iRecordCount, 0);
    // The file is closed before its bytes are compared, so nothing can still be waiting in a
    // buffer.
    exporter.CloseCSVFile();
    EXPECT_EQ(ReadBytes(file("multi.csv")), "\"List_Number\",'id';'name'\r\n\"1\",'1';'plain'\r\n"
                                            "\"1\",'2';'say \"hi\"'\r\n\"2\",'31/12/1999'\r\n");
    // Without an open file a list cannot be written.
    EXPECT_THROW(exporter.WriteToFileDirectFromQuery(false, *first), EInOutError);
}

// A file below a regular file cannot be created (whoever runs the test): the forms that answer
// show the system's error and answer false; the master-detail form raises it.
TEST_P(DelimitedExport, AFileThatCannotBeCreatedGivesTheMessageAndFalse)
{
    const QString blocker = backend_.dir().write("plain.txt", "x");
    const QString name = blocker + "/out.csv";
    auto ds = query("select id from t_exp");
    ColumnListGrid grid(*ds, {Shown("id", "ID")});
    // The forms share one grid and one dataset, so a form that left either of them disabled would
    // be caught by the checks after its own turn.
    const std::function<bool(TExportToFile &)> forms[] = {
        [&](TExportToFile &e) { return e.WriteToFileDirect(grid, ",", "\""); },
        [&](TExportToFile &e) { return e.WriteToFile(grid, ",", "\"", false); },
        [&](TExportToFile &e) { return e.WriteToFileDLL(grid, ",", "\"", true); },
        [&](TExportToFile &e) { return e.DataSetWriteToFileDirect(*ds, ",", "\""); },
        [&](TExportToFile &e) { return e.PrepareOpenFile(",", "\""); },
    };
    for (size_t i = 0; i < std::size(forms); ++i) {
        SCOPED_TRACE(i);
        // A new prompter for each form means that shown() holds that form's message alone. The
        // answer is queued beforehand because the message appears inside the export call.
        vxtest::ScriptedPrompter prompter;
        prompter.closeNextMessage(TMessageBoxClose::Button);
        TExportToFile exporter(name);
        EXPECT_FALSE(forms[i](exporter));
        // This has to be an ASSERT: the lines below read the first message, which does not exist
        // if none was shown.
        ASSERT_EQ(prompter.shown().size(), 1u);
        EXPECT_EQ(prompter.shown()[0].image, TBoxImage::Error);
        EXPECT_TRUE(prompter.shown()[0].text.contains(name)) << prompter.shown()[0].text.toStdString();
        EXPECT_TRUE(prompter.shown()[0].text.contains("Not a directory")) << prompter.shown()[0].text.toStdString();
        EXPECT_TRUE(grid.enabled);
        EXPECT_FALSE(ds->ControlsDisabled());
    }
    // The master-detail form stands outside the loop because it reports the failure by raising,
    // without a scripted answer to a message.
    TQueryDataSet master(*db_), detail(*db_);
    master.SetSQL("select id from t_exp where id = :id");
    detail.SetSQL("select name from t_exp where id = :id");
    TExportToFile exporter(name);
    EXPECT_THROW(exporter.WriteToFileDirectMasterDetail(master, detail, "id", "1", "id", "id", ",", "\""), EInOutError);
}

// A write that fails (here the process's file-size limit, as a full disk would) ends every form
// with the error, never with success; the grid forms still give the grid back.
TEST_P(DelimitedExport, AFailedWriteRaisesInsteadOfSucceeding)
{
    SqlStatement ins(*db_);
    ins.setSql("insert into t_exp (id, note) values (4, :note)");
    // The note is far longer than the 16384 bytes allowed below, so the export is sure to hit the
    // limit. The row is inserted before the limit is set, because the limit applies to all files
    // this process writes, not just the exported one.
    ins.setValue(u"note", QString(100000, u'x'));
    ins.exec();
    auto ds = query("select id, note from t_exp where id = 4");
    ColumnListGrid grid(*ds, {Shown("note", "Note")});
    TQueryDataSet master(*db_), detail(*db_);
    master.SetSQL("select id from t_exp where id = :id");
    detail.SetSQL("select note from t_exp where id = :id");
    // The last form runs the open, write and close sequence as one call, so the error may come
    // from any of its steps. Its return value is reached only if nothing was raised, and then
    // EXPECT_THROW fails.
    const std::function<bool(TExportToFile &)> forms[] = {
        [&](TExportToFile &e) { return e.WriteToFileDirect(grid, ",", "\""); },
        [&](TExportToFile &e) { return e.WriteToFileDLL(grid, ",", "\"", false); },
        [&](TExportToFile &e) { return e.DataSetWriteToFileDirect(*ds, ",", "\""); },
        [&](TExportToFile &e) { return e.WriteToFileDirectMasterDetail(master, detail, "id", "4", "id", "id", ",", "\""); },
        [&](TExportToFile &e) {
            e.PrepareOpenFile(",", "\"");
            e.WriteToFileDirectFromQuery(true, *ds);
            e.CloseCSVFile();
            return true;
        },
    };
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
    // the write fails with an error instead, which the exporter can report; this must be in place
    // before the limit is lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. With the hard limit unchanged, the process may raise it
    // again without special rights.
    small.rlim_cur = 16384;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Limit and signal handler belong to the whole process, so the guard puts them back however
    // the test body ends; otherwise later tests would fail on their own files.
    const auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    });
    for (size_t i = 0; i < std::size(forms); ++i) {
        SCOPED_TRACE(i);
        TExportToFile exporter(file("full.csv"));
        EXPECT_THROW(forms[i](exporter), EInOutError);
        EXPECT_TRUE(grid.enabled);
        EXPECT_FALSE(grid.busy);
        EXPECT_FALSE(ds->ControlsDisabled());
    }
}

// Runs each test of the fixture once per database, with the backend's name as part of the test
// name.
INSTANTIATE_TEST_SUITE_P(Backends, DelimitedExport, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

// Appending copies every byte across block boundaries; missing files, a file appended to itself
// and a write that fails raise.
TEST(AppendFiles, CopiesEveryByteAndRaisesOnMissingOrSameFiles)
{
    vxtest::TempDir dir;
    // The bytes repeat the multiples of 7 modulo 256. As 7 is odd, the pattern passes through all
    // 256 values, zero and line breaks included, so text handling or a stop at a zero byte would
    // show.
    QByteArray tail(10000, Qt::Uninitialized);
    for (int i = 0; i < tail.size(); ++i)
        tail[i] = char(i * 7);
    const QString from = dir.write("from.csv", tail);
    const QString to = dir.write("to.csv", "head\r\n");
    TExportToFile::AppendFiles(from, to);
    EXPECT_EQ(dir.read("to.csv"), "head\r\n" + tail);
    EXPECT_EQ(dir.read("from.csv"), tail);

    const QString missing = dir.file("missing.csv");
    // A device that takes no more bytes stands for a full disk.
    const std::pair<QString, QString> failing[] = {{missing, to}, {from, missing}, {to, to}, {from, "/dev/full"}};
    // In each pair the first file is the source and the second the one appended to. Writing to
    // /dev/full fails on Linux with "no space left".
    for (const auto &[a, b] : failing) {
        SCOPED_TRACE(a.toStdString() + " -> " + b.toStdString());
        EXPECT_THROW(TExportToFile::AppendFiles(a, b), EInOutError);
    }
    // A missing target is an error and must not be created on the way; the file appended to itself
    // must be left as the first, successful append made it.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(dir.read("to.csv"), "head\r\n" + tail);
}

} // namespace
