// Destination files byte for byte (byte-order mark, quoting, header, body and footer, merge with
// an earlier file), binary files, the export journal, and the outbound plug-in through the stub.
#include "ServerTestRepo.h"

#include <QDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Fixture for the destination-file tests, run once per backend. Googletest builds a fresh object
// for each test, so a test starts with its own repository and temporary folder, while the cases
// looped over inside one test share both and must clear up between passes.
class DestFilesTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // Directory row 9 is what the tests' iDestDirCode values point to. Both paths lead to the
        // temporary folder, so whatever a destination writes can be read back through out.
        repo.insert("Sys_Dir", {{"iDirCode", 9}, {"sDirName", "OUT"}, {"sPath", out.path()}, {"sClientPath", out.path()}, {"sProcSvr", "ANY"}});
    }
    // A text destination "out.csv" with two columns, written through the population method.
    std::unique_ptr<TbcImp_Dest_Tbl> textTable(const QString &purge, bool bom, const QString &fileName = "out.csv")
    {
        // Clearing the template tables first lets one test call this helper repeatedly with the
        // same codes. Sys_Dir is left alone, because the destination still needs row 9.
        repo.exec("delete from IMP_MAIN");
        repo.exec("delete from IMP_SRC");
        repo.exec("delete from IMP_DEST");
        repo.exec("delete from IMP_CFG");
        repo.exec("delete from IMP_DEST_TBL");
        repo.exec("delete from IMP_DEST_FLD");
        repo.addTemplate("File", "");
        // The two settings take different forms on purpose: the header is plain text and comes out
        // as H1, while the footer is a query whose row (F, 2) is joined with the footer separator
        // into F|2.
        repo.exec("update IMP_CFG set sSqlHeader='H1', sSqlFooter='select ''F'' as a, 2 as n'");
        repo.addDestTable(1, "out", "File", "", "Yes",
                          {{"sDestFileType", "Text"}, {"sSqlFileName", fileName}, {"iDestDirCode", 9},
                           {"sPurge", purge}, {"sBodySep", ","}, {"sBodyQt", "\""}, {"sFooterSep", "|"}});
        repo.addDestField(1, 1, "ID", "STRING", "ID");
        repo.addDestField(1, 2, "NAME", "STRING", "NAME");
        repo.dm->Open_tables(1, 1);
        auto tables = repo.buildTables(100);
        // Ownership of the single table passes to the caller; the emptied vector goes away on
        // return.
        auto t = std::move(tables[0]);
        t->bUTF_8_BOM = bom;
        return t;
    }
    void writeRecords(TbcImp_Dest_Tbl &t, JobRun &job)
    {
        // The first name carries a double quote, which is also the body quote character, so O"Neil
        // must come out as "O""Neil".
        for (const QVariantMap &rec : {QVariantMap{{"ID", "1"}, {"NAME", "O\"Neil"}}, QVariantMap{{"ID", "2"}, {"NAME", "Ab"}}}) {
            job.set(rec);
            // Both are fresh for each record; the running total that the tests check is iInserted
            // on the table object.
            int count = 0;
            bool ok = true;
            job.app.populate_Destination(&t, 100, "", "", "", count, ok);
        }
    }
    // Runs the closing step that turns the populated records into the finished file. A test run
    // returns an empty array, since there is no file to read; a real run always reads out.csv, so
    // it suits only tables that write under that name.
    QByteArray finish(TbcImp_Dest_Tbl &t, bool test = false, int *recCount = nullptr)
    {
        int count = 0;
        QString which;
        SqlStatement source(repo.dm->Main());
        repo.dm->BeginBatch();
        t.Export_DB_FILE_Ftr(source, repo.dm->qry_Main_Hdr_Ftr(), test, 1, count, which);
        repo.dm->CommitBatch();
        repo.dm->EndBatch();
        if (recCount)
            *recCount = count;
        return test ? QByteArray() : out.read("out.csv");
    }
    ServerRepo repo{GetParam()};
    TempDir out;
};

// Expected output without a byte-order mark: header line, two quoted body lines, footer line, each
// ended by CR LF. Tests put the mark or the old content in front of it.
const QByteArray kNewLines = "H1\r\n\"1\",\"O\"\"Neil\"\r\n\"2\",\"Ab\"\r\nF|2\r\n";

TEST_P(DestFilesTest, TextFileWithHeaderBodyFooterAndByteOrderMark)
{
    auto t = textTable("No", true);
    JobRun job(*repo.dm);
    // This has to come before the records are written, since it settles the destination's file
    // name.
    t->SetTableObject(repo.dm->qry_Main_Hdr_Ftr(), nullptr, nullptr);
    writeRecords(*t, job);
    EXPECT_EQ(t->iInserted, 2);
    int counted = 0;
    // The test run comes first on the same table object, so the real run below also proves that
    // counting did not use up the records already populated. The count of 2 is one header row plus
    // one footer row.
    finish(*t, true, &counted);
    EXPECT_EQ(counted, 2);  // test mode: header and footer rows counted, nothing written
    EXPECT_FALSE(QFile::exists(out.file("out.csv")));
    EXPECT_EQ(finish(*t), "\xEF\xBB\xBF" + kNewLines);
    // Neither of these side files may remain once the final file is in place.
    EXPECT_FALSE(QFile::exists(out.file("out.csv_H")));
    EXPECT_FALSE(QFile::exists(out.file("out.csv_B")));
    // Exactly one journal row is expected: header 1, body 2, footer 1, table code 1. A row left by
    // the test run would make the list longer and fail the comparison.
    EXPECT_EQ(repo.rows("select iHeaderRecCount, iBodyRecCount, iFooterRecCount, iTblCode from Sys_DestTbl_Jnl"),
              QStringList{"1|2|1|1"});
}

TEST_P(DestFilesTest, EarlierFileIsMergedOrMovedAside)
{
    // With purge "Yes" the earlier content stays at the top of the new file and nothing is set
    // aside. With "No" the new file stands alone and the earlier one survives under another name
    // ending in _out.csv.
    struct Case {
        const char *purge;
        QByteArray expected;
        int asideFiles;
    } cases[] = {{"Yes", "OLD\r\n" + kNewLines, 0}, {"No", kNewLines, 1}};
    for (const Case &c : cases) {
        // The first pass leaves its output behind, and in the second pass a leftover would be
        // taken for an earlier or set-aside file.
        for (const QString &f : QDir(out.path()).entryList(QDir::Files))
            QFile::remove(out.file(f));
        out.write("out.csv", "OLD\r\n");
        repo.exec("delete from Sys_DestTbl_Jnl");
        auto t = textTable(c.purge, false);
        JobRun job(*repo.dm);
        t->SetTableObject(repo.dm->qry_Main_Hdr_Ftr(), nullptr, nullptr);
        writeRecords(*t, job);
        EXPECT_EQ(finish(*t), c.expected) << c.purge;
        // The pattern also matches ###_out.csv, so a held file left behind would upset this count
        // as well as the check below.
        const QStringList aside = QDir(out.path()).entryList({"*_out.csv"}, QDir::Files);
        EXPECT_EQ(aside.size(), c.asideFiles) << c.purge;
        if (!aside.isEmpty())
            EXPECT_EQ(out.read(aside.first()), "OLD\r\n");
        EXPECT_FALSE(QFile::exists(out.file("###_out.csv")));
    }
}

TEST_P(DestFilesTest, PlaceholdersAreQuotedValues)
{
    auto t = textTable("No", false);
    // The description is stored as it's. Its placeholder stands outside any literal in the header
    // query, so the value has to be put in as 'it''s'; pasted in raw, the apostrophe would break
    // the statement.
    repo.exec("update IMP_CFG set sDescription='it''s', sSqlHeader='select @_DESCRIPTION as d, @_REC_COUNT as n'");
    // The tables are opened again so that the changed header and description are picked up.
    repo.dm->Open_tables(1, 1);
    t->sHeaderSep = ";";
    JobRun job(*repo.dm);
    t->SetTableObject(repo.dm->qry_Main_Hdr_Ftr(), nullptr, nullptr);
    writeRecords(*t, job);
    // The 2 is the number of body records, which is known only after population, so the header
    // query has to be evaluated in the finishing step.
    EXPECT_TRUE(finish(*t).startsWith("it's;2\r\n"));
}

TEST_P(DestFilesTest, ARenameThatWouldLeaveStaleOutputRaises)
{
    // An earlier file and an earlier held file: the new file cannot take its name.
    out.write("out.csv", "OLD\r\n");
    out.write("###_out.csv", "HELD\r\n");
    auto t = textTable("Yes", false);
    JobRun job(*repo.dm);
    t->SetTableObject(repo.dm->qry_Main_Hdr_Ftr(), nullptr, nullptr);
    writeRecords(*t, job);
    // Set-up and population must succeed with both files present; only the final step may raise,
    // and the earlier file must keep its content.
    EXPECT_THROW(finish(*t), EInOutError);
    EXPECT_EQ(out.read("out.csv"), "OLD\r\n");
}

TEST_P(DestFilesTest, FileNamesStayInTheirFolder)
{
    // The names cover a direct climb, a path that goes down one level and up two, and a query that
    // yields a climbing name. The last shows that the result of a statement is checked too, not
    // just the stored text.
    for (const char *name : {"../escape.csv", "sub/../../escape.csv", "select '../escape.csv'"}) {
        auto t = textTable("No", false, name);
        EXPECT_THROW(t->SetTableObject(repo.dm->qry_Main_Hdr_Ftr(), nullptr, nullptr), EVxError) << name;
    }
    // A file-name statement runs alone.
    auto t = textTable("No", false, "select 'a.csv'; delete from Sys_Dir");
    // Sys_Dir still holding its one row shows that the second statement was not executed, rather
    // than merely reported afterwards.
    EXPECT_THROW(t->SetTableObject(repo.dm->qry_Main_Hdr_Ftr(), nullptr, nullptr), EVxError);
    EXPECT_EQ(repo.count("Sys_Dir"), 1);
    // One that yields a name writes there.
    auto named = textTable("No", false, "select 'q.csv' from Sys_Dir where iDirCode = 9");
    named->SetTableObject(repo.dm->qry_Main_Hdr_Ftr(), nullptr, nullptr);
    // sFileName holds the full path, the folder joined with the name from the query.
    EXPECT_EQ(named->sFileName, out.file("q.csv"));
}

// A file-name statement that yields no row leaves no file to finish: the sequence fails with a
// clear error instead of writing the header through a file that was never opened. The run is in
// a child process, so that a crash fails this test rather than the whole binary.
TEST_P(DestFilesTest, AFileNameStatementWithoutARowFailsTheSequence)
{
    // In this style the child starts the test binary again and runs this test from the top, so it
    // builds its own fixture instead of inheriting a forked copy of the parent's state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both conditions must hold: exit code 0 and the message on stderr. The brackets are escaped
    // because the last argument is a regular expression. If nothing is thrown, the message stays
    // empty and the child exits with 1.
    EXPECT_EXIT(
        {
            auto t = textTable("No", false, "select 'x' where 1=0");
            QString message;
            try {
                // Either call may raise the error; the test only requires that the sequence does
                // not get through both.
                t->SetTableObject(repo.dm->qry_Main_Hdr_Ftr(), nullptr, nullptr);
                finish(*t);  // an empty source: nothing written between the two
            } catch (const EVxError &e) {
                message = e.message();
            }
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::_Exit(message.contains("The file-name statement gives no file name") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Table : \\[out\\] The file-name statement gives no file name");
}

// Global variables in an XML file-name statement: inside a literal the value itself (its quotes
// doubled), outside one a quoted literal.
TEST_P(DestFilesTest, GlobalVariablesInAFileNameStatement)
{
    // One statement, the variables given to it and the file name expected. For example,
    // GV_NAME=a'b outside a literal becomes 'a''b', and the query then yields a'b.xml. The
    // gv_name_ case shows that names match without regard to letter case.
    struct Case {
        const char *statement;
        // Entries have the form NAME=value. With GV_A=one and GV_AB=two, GV_AB_ must give two_;
        // replacing the shorter name first would give oneB_.
        QStringList globals;
        const char *file;
    } cases[] = {
        {"select 'GV_NAME.xml'", {"GV_NAME=daily"}, "daily.xml"},
        {"select 'gv_name_' || 'x.xml'", {"GV_NAME=it's"}, "it's_x.xml"},
        {"select GV_NAME || '.xml'", {"GV_NAME=a'b"}, "a'b.xml"},
        {"select 'GV_A' || GV_B || '.xml'", {"GV_A=one", "GV_B=two"}, "onetwo.xml"},
        // A name that begins another name: the longer one is meant where it stands.
        {"select 'GV_AB_' || 'GV_A.xml'", {"GV_A=one", "GV_AB=two"}, "two_one.xml"},
        {"select GV_AB || '_GV_A.xml'", {"GV_A=one", "GV_AB=two"}, "two_one.xml"},
        // A doubled quote stays inside its literal, before and after a name.
        {"select 'it''s_GV_NAME.xml'", {"GV_NAME=x"}, "it's_x.xml"},
        {"select 'a''' || GV_NAME || '.xml'", {"GV_NAME=b"}, "a'b.xml"},
    };
    for (const Case &c : cases) {
        auto t = textTable("No", false, c.statement);
        // Set_Filename is called directly, so the globals can be passed in and no records or
        // output are needed.
        ASSERT_TRUE(t->Set_Filename(repo.dm->qry_General(), c.globals)) << c.statement;
        EXPECT_EQ(t->sFileName, out.file(c.file)) << c.statement;
    }
}

TEST_P(DestFilesTest, BinaryFilePerRecord)
{
    // For a binary destination the file-name setting FNAME|DATA names two destination columns: the
    // first gives the name of the file, the second its content.
    repo.addTemplate("File", "");
    repo.addDestTable(1, "bin", "File", "", "Yes",
                      {{"sDestFileType", "Binary"}, {"sSqlFileName", "FNAME|DATA"}, {"iDestDirCode", 9}});
    repo.addDestField(1, 1, "FNAME", "STRING", "FN");
    repo.addDestField(1, 2, "DATA", "BLOB", "PICTURE");
    TdcImp_Src_Fld picture;
    picture.sFldName = "PICTURE";
    // The length is explicit because the data begins with a zero byte; taken as a C string it
    // would be empty.
    picture.BlobValue = QByteArray("\x00\x01\xFFpng", 6);
    // The list keeps a pointer, so picture must outlive the population calls below.
    repo.srcFields << &picture;
    repo.dm->Open_tables(1, 1);
    auto tables = repo.buildTables(100);
    tables[0]->SetBinaryFileObjects(repo.dm->qry_Main_Hdr_Ftr(), nullptr, nullptr);
    JobRun job(*repo.dm);
    int count = 0;
    bool ok = true;
    // The record supplies only the file name. The content comes from the PICTURE source field, to
    // which DATA is mapped.
    job.set({{"FN", "p1.bin"}});
    job.app.populate_Destination(tables[0].get(), 100, "", "", "", count, ok);
    EXPECT_EQ(out.read("p1.bin"), picture.BlobValue);
    EXPECT_EQ(tables[0]->iInserted, 1);
    // The name comes from the record here, so a climbing path can be caught only during
    // population, and the error has to say which table it belongs to.
    job.set({{"FN", "../p2.bin"}});
    try {
        job.app.populate_Destination(tables[0].get(), 100, "", "", "", count, ok);
        ADD_FAILURE();
    } catch (const EVxError &e) {
        EXPECT_TRUE(e.message().contains(" Table Name: bin ")) << e.message().toStdString();
    }
}

TEST_P(DestFilesTest, OutboundPlugIn)
{
    // Expected totals after two records. The second library reports 7 for one insert, as the
    // per-method test below shows, so iInserted reaches 14: it adds up what the plug-in reports,
    // not the number of records.
    struct Case {
        const char *library;
        int inserted, rejected, rejectionRows;
    } cases[] = {{VX_STUB_QV0005, 0, 2, 2}, {VX_OUTBOUND_PLUGIN, 14, 0, 0}};
    for (const Case &c : cases) {
        repo.exec("delete from Sys_Rejected");
        repo.exec("delete from IMP_DEST_TBL");
        repo.exec("delete from IMP_DEST_FLD");
        repo.exec("delete from IMP_MAIN");
        repo.exec("delete from IMP_SRC");
        repo.exec("delete from IMP_DEST");
        repo.exec("delete from IMP_CFG");
        const QFileInfo lib(c.library);
        // The stored name keeps its Windows form; it maps to the shared object in the folder.
        repo.addTemplate("Plug-in", "");
        repo.addDestTable(1, lib.completeBaseName() + ".DLL", "Plug-in");
        repo.addDestField(1, 1, "ID", "STRING", "ID");
        repo.dm->Open_tables(1, 1);
        ASSERT_TRUE(repo.dm->Set_Dest_DB(100, 1));
        auto tables = repo.buildTables(100);
        // The check is fatal because the plug-in interface set up next makes sense only for this
        // population type.
        ASSERT_EQ(tables[0]->populateType, myPt_PI);
        tables[0]->SetDLLInterface(lib.absolutePath(), 0, "");
        JobRun job(*repo.dm);
        repo.dm->BeginBatch();
        for (const char *id : {"1", "2"}) {
            job.set({{"ID", id}});
            int count = 0;
            bool ok = true;
            job.app.populate_Destination(tables[0].get(), 100, "ID", "", "", count, ok);
        }
        repo.dm->CommitBatch();
        repo.dm->EndBatch();
        // A close the plug-in refuses is reported; the adapter is gone either way.
        try {
            tables[0]->ClearDLLInterface();
        } catch (const EVxError &) {
        }
        // The first close may raise, but a second must find nothing left to close.
        EXPECT_NO_THROW(tables[0]->ClearDLLInterface());
        EXPECT_EQ(tables[0]->iInserted, c.inserted) << c.library;
        EXPECT_EQ(tables[0]->iRejcted, c.rejected) << c.library;
        EXPECT_EQ(repo.count("Sys_Rejected", "iRuleCode = 0 and sParam1 = 'ID'"), c.rejectionRows);
        // Rows that report nothing are logged but not counted against the cap.
        EXPECT_EQ(job.app.iCurrRejCnt, 0);
    }
    // A library name that leaves the folder is refused.
    repo.exec("update IMP_DEST_TBL set sTblName='../qv0005.DLL'");
    // The loop's last pass left one destination row, whose name now climbs out of the folder;
    // loading is refused even though the folder passed in is the right one.
    auto tables = repo.buildTables(100);
    EXPECT_THROW(tables[0]->SetDLLInterface(QFileInfo(VX_STUB_QV0005).absolutePath(), 0, ""), EVxError);
}

// A plug-in destination goes to the plug-in whatever its method: each method text calls its own
// export of the recording plug-in (which has no "update").
TEST_P(DestFilesTest, PlugInDestinationsCallThePlugInForEachMethod)
{
    // The call field is the export name expected at the end of the plug-in's record. A non-empty
    // error means the method must raise, and call is then not looked at.
    struct Case {
        const char *method;
        const char *call;
        int inserted, rejected;
        const char *error;
    } cases[] = {
        {"Insert", "insert", 7, 0, ""},
        {"Update/Insert", "update_insert", 0, 1, ""},
        {"Delete", "delete_record", 0, 1, ""},
        {"Update", "", 0, 0, "Update function not found"},
    };
    const QFileInfo lib(VX_OUTBOUND_PLUGIN);
    for (const Case &c : cases) {
        for (const char *table : {"IMP_DEST_TBL", "IMP_DEST_FLD", "IMP_MAIN", "IMP_SRC", "IMP_DEST", "IMP_CFG"})
            repo.exec(QString("delete from ") + table);
        repo.addTemplate("Plug-in", "");
        repo.addDestTable(1, lib.completeBaseName() + ".DLL", c.method);
        repo.addDestField(1, 1, "ID", "STRING", "ID");
        repo.dm->Open_tables(1, 1);
        ASSERT_TRUE(repo.dm->Set_Dest_DB(100, 1));
        auto tables = repo.buildTables(100);
        TbcImp_Dest_Tbl &t = *tables[0];
        // The method text alone would suggest ordinary SQL; the Plug-in template must still decide
        // the population type.
        EXPECT_EQ(t.populateType, myPt_PI) << c.method;
        t.SetDLLInterface(lib.absolutePath(), 0, "");
        JobRun job(*repo.dm);
        job.set({{"ID", "41"}});
        int count = 0;
        bool ok = true;
        QString error;
        try {
            job.app.populate_Destination(&t, 100, "ID", "", "", count, ok);
        } catch (const EVxError &e) {
            error = e.message();
        }
        if (*c.error) {
            EXPECT_TRUE(error.contains(c.error)) << c.method << ": " << error.toStdString();
        } else {
            EXPECT_EQ(error, QString()) << c.method;
            ASSERT_TRUE(t.ODestDLLInterface) << c.method;
            // The recording plug-in hands back its call log through GetFieldsDef. For Insert it
            // reads "open 0 ;ID=41;insert": opened, given the field value, then called once.
            EXPECT_EQ(t.ODestDLLInterface->GetFieldsDef(), QString("open 0 ;ID=41;") + c.call) << c.method;
        }
        // The totals are checked for the failing method as well: a missing export counts as
        // neither inserted nor rejected.
        EXPECT_EQ(t.iInserted, c.inserted) << c.method;
        EXPECT_EQ(t.iRejcted, c.rejected) << c.method;
        try {
            t.ClearDLLInterface();
        } catch (const EVxError &) {
        }
    }
}

// Checks how text values become statement parameters, column type by column type. Only the bound
// parameters are inspected; no row is written to T_VAL.
TEST_P(DestFilesTest, DestinationValuesByColumnType)
{
    repo.exec(QString("create table T_VAL (DT varchar(30), B varchar(10), S varchar(10), I integer, P %1)")
                  .arg(GetParam() == Backend::Postgres ? "bytea" : "blob"));
    repo.addTemplate("OLE DB", repo.backend.connectString());
    repo.addDestTable(1, "T_VAL", "Insert");
    repo.addDestField(1, 1, "DT", "DATE_TIME", "DT");
    repo.addDestField(1, 2, "B", "BYTES", "B");
    repo.addDestField(1, 3, "S", "STRING", "S");
    repo.addDestField(1, 4, "I", "INTEGER", "I");
    repo.addDestField(1, 5, "P", "BLOB", "PICTURE");
    TdcImp_Src_Fld picture;
    picture.sFldName = "PICTURE";
    repo.srcFields << &picture;
    repo.dm->Open_tables(1, 1);
    ASSERT_TRUE(repo.dm->Set_Dest_DB(100, 1));
    auto tables = repo.buildTables(100);
    TbcImp_Dest_Tbl &t = *tables[0];
    // The type is overridden without changing the real connection, and SetFieldsType is called
    // again so that the column types follow it.
    t.myDestDBType = Dest_Type_SQLSERVER;  // date-times go to SQL Server as text
    t.SetFieldsType();
    const auto field = [&](int i) { return t.doaImp_Dest_Fld[size_t(i)].get(); };
    // Input dates are day first, so 31/12/2025 becomes 2025-12-31, with milliseconds added.
    t.Set_DBDestParamValue("DT", ftQVDateTime, "31/12/2025 23:59:58", false, field(0));
    EXPECT_EQ(t.qry_Dest().paramValue(u"DT").toString(), "2025-12-31 23:59:58.000");
    // Bytes are bound as hexadecimal text: A is 41 and B is 42.
    t.Set_DBDestParamValue("B", ftQVBytes, "AB", false, field(1));
    EXPECT_EQ(t.qry_Dest().paramValue(u"B").toString(), "4142");
    // The fourth argument decides what an empty string means: with false it stays an empty string,
    // with true it becomes null.
    t.Set_DBDestParamValue("S", ftQVString, "", false, field(2));
    EXPECT_FALSE(t.qry_Dest().paramValue(u"S").isNull());
    t.Set_DBDestParamValue("S", ftQVString, "", true, field(2));
    EXPECT_TRUE(t.qry_Dest().paramValue(u"S").isNull());
    // An empty integer is null even with the flag off, as there is no empty number. Text such as
    // 12a raises instead of being cut to 12.
    t.Set_DBDestParamValue("I", ftQVInt, "", false, field(3));
    EXPECT_TRUE(t.qry_Dest().paramValue(u"I").isNull());
    EXPECT_THROW(t.Set_DBDestParamValue("I", ftQVInt, "12a", false, field(3)), EConvertError);
    // The text "BLOB" is not the value. The bytes are taken from the mapped source field, which is
    // still empty, so the parameter is null; once BlobValue is filled, the same call binds its two
    // bytes.
    t.Set_DBDestParamValue("P", ftQVBlob, "BLOB", false, field(4));
    EXPECT_TRUE(t.qry_Dest().paramValue(u"P").isNull());
    picture.BlobValue = "\x01\x02";
    t.Set_DBDestParamValue("P", ftQVBlob, "BLOB", false, field(4));
    EXPECT_EQ(t.qry_Dest().paramValue(u"P").toByteArray(), picture.BlobValue);
    // On other destinations a date-time is a date-time value.
    t.myDestDBType = Dest_Type_ORACLE;
    t.SetFieldsType();
    // Both 01 and 02 could be a month, so this date proves the day-first reading: 1 February, not
    // 2 January.
    t.Set_DBDestParamValue("DT", ftQVDateTime, "01/02/2025 10:00:00", false, field(0));
    EXPECT_EQ(t.sFormatedDateValue, "01/02/2025 10:00:00");
    EXPECT_EQ(t.qry_Dest().paramValue(u"DT").toString(), "2025-02-01 10:00:00.000");
    // No source field has this name, so the lookup fails; the message gives the destination
    // column, then the mapping.
    field(4)->sFldMap = "NOPE";
    try {
        t.Set_DBDestParamValue("P", ftQVBlob, "BLOB", false, field(4));
        ADD_FAILURE();
    } catch (const EVxError &e) {
        EXPECT_EQ(e.message(), "P:NOPE: Invalid field mapping");
    }
}

// Each test runs on both backends, and BackendName supplies the suffix that tells the two runs
// apart.
INSTANTIATE_TEST_SUITE_P(Backends, DestFilesTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
