// The source columns windows' rules without a display: the list's buttons by template kind, the
// column editor's type and test-value rules, and the list's commands on a session's edit buffer
// (SQLite and the PostgreSQL test server): a virtual column added, checked, deleted with the gap
// closed, the selected column's rules, the sequence's rule list after a clone, the plug-in file.
#include "SessionTestSetup.h"
#include "client/mapping/ucRuleListQueries.h"
#include "client/templates/ucSourceColumns.h"
#include "platform/vxError.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace sessiontest;

namespace {

// Drives the source-column rules at two levels. Plain tests feed tables of cases to free functions
// that need no data, while the parameterised fixture opens an editing session on a seeded template
// and builds one TSourceColumns on it. Its tests act through that object and through the session's
// own datasets, which share one current row, then read the edit buffer by SQL to see what was
// stored. The session must be on a sequence with its column list open before columns are located,
// added or deleted.
TEST(SourceColumnButtons, ByTemplateKindRowAndMode)
{
    struct Case {
        const char *what;
        TMyTemplateType type;
        bool viewing;
        // The row index is the list position, and current points into it; an empty list goes with
        // -1.
        QList<bool> rows;  // iVertual per row
        int current;
        TSrcColumnButtons expected;  // edit, add, del, up, down
    };
    // Movement depends on the neighbour as well as the row. In a database source with {false,
    // true, true} and row 1, the row above is generated, so up is off, while the virtual row below
    // leaves down on. A file source lets a virtual row pass a generated one: {false, true} at row
    // 1 has up on.
    const Case cases[] = {
        {"database source, generated column", myTtDB_DB, false, {false, false, true, true}, 1, {true, true, false, false, false}},
        {"database source, first virtual below generated", myTtDB_File, false, {false, true, true}, 1, {true, true, true, false, true}},
        {"database source, virtual below virtual", myTtDB_DB, false, {false, true, true}, 2, {true, true, true, true, false}},
        // Only virtual columns: the first one moves down among them.
        {"database source, all virtual, first row", myTtDB_DB, false, {true, true}, 0, {true, true, true, false, true}},
        {"file source, empty list", myTtFile_DB, false, {}, -1, {false, true, false, false, false}},
        {"file source, generated middle row", myTtFile_DB, false, {false, false, false}, 1, {true, true, false, true, true}},
        {"file source, virtual last row", myTtFile_File, false, {false, true}, 1, {true, true, true, true, false}},
        {"viewing", myTtFile_DB, true, {true, true}, 0, {false, false, false, false, false}},
        {"viewing a database source", myTtDB_DB, true, {false, true, true}, 2, {false, false, false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TSrcColumnButtons b = SourceColumnButtons(c.type, c.viewing, c.rows, c.current);
        EXPECT_EQ(b.edit, c.expected.edit);
        EXPECT_EQ(b.add, c.expected.add);
        EXPECT_EQ(b.del, c.expected.del);
        EXPECT_EQ(b.up, c.expected.up);
        EXPECT_EQ(b.down, c.expected.down);
    }
}

TEST(SourceColumnEditorRules, TypesLengthsAndTestValues)
{
    // The flag decides whether BYTE is offered; with false it closes the list of 12.
    EXPECT_EQ(SourceColumnTypes(false).size(), 12);
    EXPECT_EQ(SourceColumnTypes(false).last(), "BYTE");
    EXPECT_FALSE(SourceColumnTypes(true).contains("BYTE"));
    // In these cases -1 goes with an enabled field, whose value is the user's, and a fixed number
    // with a disabled one. CURRENCY shows both: a free length, but decimals held at 2.
    struct TypeCase {
        const char *type;
        int len, decimals;
        bool lengthEnabled, decimalsEnabled;
        int maxLength;  // test value, length "10" and decimals "2"
    };
    // Only STRING and FLOAT take the test value's limit from the typed length. STRING gives 10;
    // FLOAT gives 10 + 2 + 1 = 13, the extra place being room for the separator. CURRENCY stays at
    // 50 although its length can be edited.
    const TypeCase types[] = {
        {"STRING", -1, 0, true, false, 10}, {"FLOAT", -1, -1, true, true, 13},  {"CURRENCY", -1, 2, true, false, 50},
        {"DATE", 0, 0, false, false, 50},   {"INTEGER", 0, 0, false, false, 20}, {"MEMO", 0, 0, false, false, 100},
        {"DATE_TIME", 0, 0, false, false, 30},
    };
    for (const TypeCase &c : types) {
        SCOPED_TRACE(c.type);
        const TSrcTypeRule r = SourceTypeRule(c.type);
        EXPECT_EQ(r.len, c.len);
        EXPECT_EQ(r.decimals, c.decimals);
        EXPECT_EQ(r.lengthEnabled, c.lengthEnabled);
        EXPECT_EQ(r.decimalsEnabled, c.decimalsEnabled);
        EXPECT_EQ(TestValueMaxLength(c.type, "10", "2"), c.maxLength);
    }
    // An empty length and unreadable decimals count as zero, which leaves 0 + 0 + 1 = 1 and no
    // error.
    EXPECT_EQ(TestValueMaxLength("FLOAT", "", "x"), 1);
    struct ValueCase {
        const char *type, *value;
        bool ok;
    };
    // The shape of a value is not enough: 31/02/2022 is written like a date but is no day of the
    // calendar, and 25:00 has no such hour. STRING and BLOB put no condition on the text.
    const ValueCase values[] = {
        {"INTEGER", "1234567890", true},   {"INTEGER", "12.5", false},      {"FLOAT", "1234567890.99", true},
        {"FLOAT", "abc", false},           {"CURRENCY", "12.50", true},     {"DATE", "28/02/2022", true},
        {"DATE", "31/02/2022", false},     {"DATE_TIME", "28/02/2022 13:50:40", true},
        {"DATE_TIME", "tomorrow", false},  {"TIME", "13:50:40", true},      {"TIME", "25:00", false},
        {"STRING", "anything at all", true}, {"BLOB", "x", true},
    };
    for (const ValueCase &c : values) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        // An empty string means the value is accepted; otherwise the text opens with the refused
        // value in quotes, such as 'abc'.
        const QString error = TestValueError(c.type, c.value);
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
        if (!c.ok)
            EXPECT_TRUE(error.startsWith(QString("'") + c.value + "'"));
    }
}

class SourceColumnsTest : public SessionFixture {
protected:
    // The base fixture comes first because repo() and open() rely on it. The two columns are
    // renamed in the repository before the session is opened, so the buffer starts with ID and
    // NAME, both generated.
    void SetUp() override
    {
        SessionFixture::SetUp();
        SeedTemplate(repo(), {.status = QStringLiteral("Edit")});
        repo().exec("update Imp_Src_Fld set sFldName = 'ID', sFldType = 'STRING', iVertual = 0 where iFldCode = 11");
        repo().exec("update Imp_Src_Fld set sFldName = 'NAME', sFldType = 'STRING', iVertual = 0 where iFldCode = 12");
        session = open(mytEdit);
        columns = std::make_unique<TSourceColumns>(*session);
        // Column list and new columns belong to the current sequence, so the cursor is set first;
        // the tests then expect sequence 501.
        session->qry_Imp_Cfg().First();
        session->OpenDestTblSrcFlds(false);
    }
    void TearDown() override
    {
        // The column object works on the session, so it goes before the base fixture takes its own
        // state down.
        columns.reset();
        SessionFixture::TearDown();
    }
    TQueryDataSet &src() { return session->qry_Imp_Src_Fld(); }
    // A virtual column added through the editor's save.
    TSrcColumnFault addVirtual(const QString &name, const QString &type = "STRING", const QVariant &len = 5,
                               const QString &rule = "1")
    {
        // NewVirtual starts a new row in the shared dataset; the values below go into that pending
        // row until SaveColumn checks it.
        columns->NewVirtual();
        const auto set = [&](const char *field, const QVariant &v) { src().SetFieldValue(src().FieldIndex(field), v); };
        set("sFldName", name);
        set("sFldType", type);
        set("iFldLen", len);
        set("sFldMap", rule);
        // A null length becomes an empty string here, so a length left blank and a typed 0 are
        // distinct inputs, and both must be refused for STRING.
        const TSrcColumnFault fault = columns->SaveColumn(len.toString(), false);
        // A refused row is still pending. Without Cancel it would run into the next NewVirtual and
        // spoil the record count checked later.
        if (fault != TSrcColumnFault::None)
            src().Cancel();
        return fault;
    }
    // Reads by a separate query, so the result shows what was posted and not what a dataset still
    // holds. Cells are joined by a bar, as in "V3|3|1".
    QStringList inBuffer(const QString &sql)
    {
        TRowSet rows = Rows(session->EditBuffer(), sql);
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            QStringList cells;
            for (int c = 0; c < rows.FieldNames().size(); ++c)
                cells << TRowSet::VariantText(rows.Value(c));
            out << cells.join('|');
        }
        return out;
    }
    std::unique_ptr<TSourceColumns> columns;
};

TEST_P(SourceColumnsTest, VirtualColumnsAreCheckedAddedAndDeletedWithoutGaps)
{
    ASSERT_EQ(column(src(), "sFldName"), QStringList({"ID", "NAME"}));
    struct Refusal {
        const char *name, *type;
        QVariant len;
        const char *rule;
        TSrcColumnFault fault;
    };
    // Each row breaks one rule and keeps the rest valid, so the fault is unambiguous. INTEGER
    // passes with length 0, which lets its empty rule surface as Mapping, and "id" clashes with ID
    // because names are compared without case.
    const Refusal refused[] = {
        {"", "STRING", 5, "1", TSrcColumnFault::Name},       {"X", "", 5, "1", TSrcColumnFault::Type},
        {"X", "STRING", 0, "1", TSrcColumnFault::Length},    {"X", "STRING", QVariant(), "1", TSrcColumnFault::Length},
        {"X", "INTEGER", 0, "", TSrcColumnFault::Mapping},   {"id", "INTEGER", 0, "1", TSrcColumnFault::Duplicate},
    };
    for (const Refusal &r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(addVirtual(r.name, r.type, r.len, r.rule), r.fault);
    }
    EXPECT_EQ(src().RecordCount(), 2);
    for (const char *name : {"V3", "V4", "V5"})
        ASSERT_EQ(addVirtual(name), TSrcColumnFault::None);
    EXPECT_EQ(inBuffer("select sFldName, iFldPosInFile, iVertual from Imp_Src_Fld where iCfgCode = 501 "
                       "order by iFldPosInFile"),
              QStringList({"ID|1|0", "NAME|2|0", "V3|3|1", "V4|4|1", "V5|5|1"}));
    // A generated column is not deleted one by one; the virtual one at 3 of 5 is.
    ASSERT_TRUE(columns->Locate("name"));
    // The lower-case name has found NAME, so Locate ignores case too. The refusal is a false
    // result, not an exception.
    EXPECT_FALSE(columns->DeleteVirtual());
    ASSERT_TRUE(columns->Locate("V3"));
    EXPECT_EQ(columns->VirtualCount(), 3);
    EXPECT_TRUE(columns->DeleteVirtual());
    // V3 leaves position 3, so V4 moves from 4 to 3 and V5 from 5 to 4.
    EXPECT_EQ(inBuffer("select sFldName, iFldPosInFile from Imp_Src_Fld where iCfgCode = 501 order by iFldPosInFile"),
              QStringList({"ID|1", "NAME|2", "V4|3", "V5|4"}));
    // Deleting also refreshes the name list, whose entries pair a name with its new position.
    EXPECT_EQ(columns->lstDuplicates, QStringList({"ID=1", "NAME=2", "V4=3", "V5=4"}));
    // The name list is read without moving the cursor: the grids over the list see no row change
    // while it is built, and the selected column stays selected.
    ASSERT_TRUE(columns->Locate("V4"));
    // The probe is the context of both connections: when it goes, they are cut, and the
    // longer-lived dataset cannot call lambdas that refer to dead counters. Connecting after
    // Locate keeps that move out of the count.
    QObject probe;
    int moves = 0, updates = 0;
    QObject::connect(&src(), &TQueryDataSet::CurrentChanged, &probe, [&moves] { ++moves; });
    QObject::connect(&src(), &TQueryDataSet::RowsChanged, &probe, [&updates] { ++updates; });
    columns->RebuildNameList();
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(src().Text("sFldName"), "V4");
    // A plug-in source takes the name as the mapping rule.
    columns->NewVirtual();
    src().SetFieldValue(src().FieldIndex("sFldName"), "P6");
    src().SetFieldValue(src().FieldIndex("sFldType"), "DATE");
    // No mapping rule was set, which would be a Mapping fault with the flag false.
    EXPECT_EQ(columns->SaveColumn("0", true), TSrcColumnFault::None);
    EXPECT_EQ(inBuffer("select sFldMap from Imp_Src_Fld where sFldName = 'P6'"), QStringList({"P6"}));
}

TEST_P(SourceColumnsTest, RulesOfTheColumnAndOfTheSequenceAfterAClone)
{
    ASSERT_TRUE(columns->Locate("ID"));
    columns->OpenRules();
    EXPECT_EQ(columns->qry_IMP_RULES().RecordCount(), 1);
    // A new rule takes its code and the column's keys.
    TQueryDataSet &rules = columns->qry_IMP_RULES();
    // Only name and error number are filled in; the remaining keys must come from the located
    // column ID, whose code is 11.
    rules.Insert();
    rules.SetFieldValue(rules.FieldIndex("sRuleName"), "must be set");
    rules.SetFieldValue(rules.FieldIndex("iErrorNum"), 7);
    rules.Post();
    EXPECT_EQ(inBuffer("select iFldCode, iCfgCode, iMainCode, iVerNum, iRuleType from Imp_Rules "
                       "where sRuleName = 'must be set'"),
              QStringList({"11|501|12|2|0"}));
    // The clone keeps the column codes; each sequence's list shows its own rules once.
    session->uc_Config().copy_SingleConfiguration();
    TRowSet twin = Rows(session->EditBuffer(),
                        "select iCfgCode from Imp_Cfg where iMainCode = 12 and iCfgCode not in (501, 502)");
    ASSERT_EQ(twin.RecordCount(), 1);
    const qint64 twinCode = twin.Integer("iCfgCode");
    // Both sequences now hold column code 11. A list that matched rules to columns by that code
    // alone would show each rule twice, 4 rows instead of 2.
    for (const qint64 cfg : {qint64(501), twinCode}) {
        SCOPED_TRACE(cfg);
        TQueryDataSet list(session->EditBuffer());
        OpenSourceRuleList(list, double(cfg), double(kVer), double(kCode));
        QStringList names;
        for (list.First(); !list.Eof(); list.Next())
            names << list.Text("SFLDNAME") + ":" + list.Text("sRuleName");
        EXPECT_EQ(names.size(), 2);
        // removeDuplicates returns how many entries it took out, so 0 means no column and rule
        // pair was repeated.
        EXPECT_EQ(names.removeDuplicates(), 0);
        for (list.First(); !list.Eof(); list.Next())
            EXPECT_EQ(list.Integer("iCfgCode"), cfg);
    }
}

TEST_P(SourceColumnsTest, ThePlugInFileNamedButMissingIsReportedWithItsPath)
{
    QTemporaryDir folder;
    // One arg call fills both %1 marks, so the server path and the client path are the same
    // folder.
    repo().exec(QString("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr, sDescription) "
                        "values (9901, 'PLUGS', '%1', '%1', 'HOST', 'plug-ins')")
                    .arg(folder.path()));
    session->qry_IMP_SRC().Edit();
    session->qry_IMP_SRC().SetFieldValue(session->qry_IMP_SRC().FieldIndex("iSrcDirCode"), 9901);
    session->qry_IMP_SRC().Post();
    const auto fileName = [&](const QVariant &name) {
        TQueryDataSet &cfg = session->qry_Imp_Cfg();
        cfg.Edit();
        cfg.SetFieldValue(cfg.FieldIndex("sSrcFileName"), name);
        cfg.Post();
    };
    QString missing;
    fileName("inbound.so");
    // The path is returned even when no file is there; the out parameter alone tells that it is
    // missing.
    EXPECT_EQ(columns->PlugInFile(&missing), folder.path() + "/inbound.so");
    EXPECT_EQ(missing, folder.path() + "/inbound.so");
    // The temporary QFile closes at the end of the statement and leaves an empty file, enough for
    // a check of existence.
    QFile(folder.path() + "/inbound.so").open(QIODevice::WriteOnly);
    // The variable still holds the earlier path, so an empty value proves that the call resets it.
    columns->PlugInFile(&missing);
    EXPECT_TRUE(missing.isEmpty());
    fileName(QVariant());
    columns->PlugInFile(&missing);
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(dm->Get_Message(37, folder.path() + "/inbound.so"),
              "File \"" + folder.path() + "/inbound.so\" does not exist");

    // The name is a row's value: any library outside the folder is refused before it is loaded.
    for (const QString name : {"../inbound.so", "sub/../../inbound.so", "..\\inbound.so", "/../inbound.so"}) {
        // "sub/../../inbound.so" enters one folder and climbs two, ending outside; a backslash
        // counts as a separator too.
        SCOPED_TRACE(name.toStdString());
        fileName(name);
        EXPECT_THROW(columns->PlugInFile(&missing), EVxError);
    }
    // An absolute name is read inside the folder too.
    fileName("/usr/lib/inbound.so");
    // cleanPath resolves the steps before the prefix is compared, and the closing slash keeps a
    // sibling folder with a longer name from matching.
    EXPECT_TRUE(QDir::cleanPath(columns->PlugInFile(&missing)).startsWith(folder.path() + "/"));
    fileName("sub/inbound.so");
    EXPECT_EQ(columns->PlugInFile(&missing), folder.path() + "/sub/inbound.so");
    // A folder code that names no folder is no folder, not the root.
    session->qry_IMP_SRC().Edit();
    // The file name set next is a valid one, so the exception can come only from the unknown
    // folder code.
    session->qry_IMP_SRC().SetFieldValue(session->qry_IMP_SRC().FieldIndex("iSrcDirCode"), 9999);
    session->qry_IMP_SRC().Post();
    fileName("inbound.so");
    EXPECT_THROW(columns->PlugInFile(&missing), EVxError);
}

INSTANTIATE_TEST_SUITE_P(Backends, SourceColumnsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
