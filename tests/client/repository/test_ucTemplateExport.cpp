// The export of one template version into a repository file, from an edit buffer and from the
// repository itself (SQLite and the PostgreSQL test server): every row as the source holds it,
// codes kept, the values the export sets, no passwords, the duplicate refusal, and a failure
// that leaves the file as it was.
#include "RepositoryFileTestSetup.h"
#include "client/repository/ucTemplateExport.h"

using namespace rftest;
using vx::client::TTemplateExport;

namespace {

using ExportTest = FileFixture;

// What the file must hold of each table: the source's rows, column by column, except for the
// columns the export sets itself (checked apart).
struct TableCheck {
    QString fileTable, sourceTable, where, order;
    QStringList setByExport;
};

const QString kByVersion = QStringLiteral("iMainCode = :c and iVerNum = :v");
const std::vector<TableCheck> kTables = {
    // dtApproved: empty in the source, the zero date-time in the file.
    {"Imp_Main", "Imp_Main", kByVersion, "iMainCode", {"dtCreated", "dtStatusdate", "iOrigVerNum", "dtApproved"}},
    {"IMP_SRC", "Imp_Src", kByVersion, "iMainCode", {"sDBPassword", "sFolderName"}},
    {"IMP_DEST", "Imp_Dest", kByVersion, "iMainCode", {"sDBPassword", "iDestDirCode"}},
    {"IMP_MAIN_PRL", "IMP_MAIN_PRL", kByVersion, "IMAINCODE_PRL", {}},
    {"Xml_List", "Xml_List", kByVersion, "sXmlElement", {}},
    {"IMP_CFG", "Imp_Cfg", kByVersion, "iCfgCode", {"sSrcKey1Type", "sSrcKey2Type", "sSrcKey3Type"}},
    {"IMP_SRC_FLD", "Imp_Src_Fld", kByVersion, "iFldCode", {}},
    {"IMP_DEST_TBL", "Imp_Dest_Tbl", kByVersion, "iTblCode", {"iDestDirCode", "sFolderName"}},
    {"Imp_Dest_Fld", "Imp_Dest_Fld", kByVersion, "iFldCode", {}},
    {"Imp_Rules", "Imp_Rules", kByVersion, "iRuleCode", {}},
};

} // namespace

TEST_P(ExportTest, FileRowsEqualTheSourceRowsWithTheValuesTheExportSets)
{
    seed(*buffer, kCode);
    seed(repo(), kCode);
    // A change the editor has not saved: only the buffer holds it.
    buffer->exec("update Imp_Cfg set sDescription = 'changed in the editor' where iCfgCode = 502");

    struct Source {
        const char *name;
        DbConnection *rows;
    } sources[] = {{"edit buffer", buffer.get()}, {"repository", &repo()}};
    for (const Source &s : sources) {
        SCOPED_TRACE(s.name);
        const QString path = newFile(QString("%1.dat").arg(s.name).replace(' ', '_'));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        {
            TTemplateExport exporter(repo(), path);
            ASSERT_TRUE(exporter.CanExport(kCode, kVer));
            exporter.Export(*s.rows, kCode, kVer);
        }
        TRepositoryFile file(path);
        DbConnection &f = file.db();
        for (const TableCheck &t : kTables) {
            SCOPED_TRACE(t.fileTable.toStdString());
            QStringList columns = vx::client::RepositoryFileColumns(t.fileTable);
            for (const QString &c : t.setByExport)
                columns.removeAll(c);
            const QStringList expected = RowTexts(*s.rows, t.sourceTable, t.where, t.order, columns, kCode, kVer);
            EXPECT_FALSE(expected.isEmpty());
            EXPECT_EQ(RowTexts(f, t.fileTable, t.where, t.order, columns, kCode, kVer), expected);
        }
        // The links that name the template as the parallel one are the other template's.
        EXPECT_EQ(Count(f, "select count(*) from IMP_MAIN_PRL"), 1);
        EXPECT_EQ(Count(f, "select count(*) from IMP_CFG where SDESCRIPTION = 'changed in the editor'"),
                  s.rows == buffer.get() ? 1 : 0);

        EXPECT_EQ(One(f, "select iOrigVerNum from Imp_Main"), "-1");
        EXPECT_EQ(One(f, "select dtApproved from Imp_Main"), "1899-12-30 00:00:00.000");
        EXPECT_EQ(One(f, "select dtCreated from Imp_Main"), "null");
        const QDateTime stamped = QDateTime::fromString(One(f, "select dtStatusdate from Imp_Main"), "yyyy-MM-dd HH:mm:ss.zzz");
        EXPECT_TRUE(stamped >= before) << stamped.toString().toStdString();
        EXPECT_EQ(One(f, "select count(*) from IMP_SRC where sDBPassword = ''"), "1");
        EXPECT_EQ(One(f, "select count(*) from IMP_DEST where sDBPassword = '' and iDestDirCode = 0"), "1");
        EXPECT_EQ(One(f, "select sFolderName from IMP_SRC"), "Inbound");
        EXPECT_EQ(One(f, "select group_concat(coalesce(sFolderName, 'null') || ':' || iDestDirCode, ',') from "
                         "(select * from IMP_DEST_TBL order by iTblCode)"),
                  "Outbound:0,:0,:0");
        EXPECT_EQ(One(f, "select count(*) from IMP_CFG where sSrcKey1Type is null and sSrcKey2Type is null and "
                         "sSrcKey3Type is null"),
                  "2");
        EXPECT_EQ(Sqlite3(path, "pragma integrity_check"), "ok");
    }
}

// A file made to be handed on holds no password, not even one inside a connection string: the
// value of every attribute named Password or Pwd (or ending so) is left empty, the rest kept.
TEST_P(ExportTest, PasswordsInsideConnectionStringsAreLeftOut)
{
    seed(repo(), kCode);
    struct Case {
        const char *table, *stored, *exported;
    } cases[] = {
        {"Imp_Src", "Provider=SQLOLEDB.1;Password=secret1;Persist Security Info=True;User ID=sa;Data Source=srv",
         "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa;Data Source=srv"},
        {"Imp_Dest", "Provider=MSDASQL.1;Driver={X};PWD = secret2;Jet OLEDB:Database Password='secret3';Server=s",
         "Provider=MSDASQL.1;Driver={X};PWD =;Jet OLEDB:Database Password=;Server=s"},
    };
    for (const Case &c : cases) {
        SqlStatement q(repo());
        q.setSql(QString("update %1 set sDBConnStr = :s where iMainCode = :c").arg(c.table));
        q.setValue(u"s", QString(c.stored));
        q.setValue(u"c", kCode);
        q.exec();
    }
    const QString path = newFile("handed_on.dat");
    TTemplateExport(repo(), path).Export(repo(), kCode, kVer);
    EXPECT_EQ(Sqlite3(path, "select sDBConnStr from IMP_SRC"), cases[0].exported);
    EXPECT_EQ(Sqlite3(path, "select sDBConnStr from IMP_DEST"), cases[1].exported);
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("secret")) << "a password reached the file";
}

// Every form of a password the connection reads, its secret searched for in the file's bytes:
// the quoted form the suite's own writer produces ("" inside), text the reader skips after a
// closing quote, and attributes whose names only end in password or pwd, in any case.
TEST_P(ExportTest, NoFormOfAPasswordReachesTheFile)
{
    seed(repo(), kCode);
    const struct Case {
        const char *stored, *exported, *secret;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Password=\"ab\"\"SECRETA;x\";User ID=sa", "Provider=SQLOLEDB.1;Password=;User ID=sa",
         "SECRETA"},
        {"Provider=QPSQL;Data Source=h;sslpassword=SECRETB;Initial Catalog=d",
         "Provider=QPSQL;Data Source=h;sslpassword=;Initial Catalog=d", "SECRETB"},
        {"Provider=x;DBPassword=SECRETC;Mode=1", "Provider=x;DBPassword=;Mode=1", "SECRETC"},
        {"Provider=MSDASQL;Driver={X};Pwd=SECRETD;Server=s", "Provider=MSDASQL;Driver={X};Pwd=;Server=s", "SECRETD"},
        {"UID=u;PWD='SECRETE;''y'", "UID=u;PWD=", "SECRETE"},
        {"pAsSwOrD = SECRETF ;User ID=u", "pAsSwOrD =;User ID=u", "SECRETF"},
        {"Provider=x;Password=\"ab\"SECRETG;Mode=1", "Provider=x;Password=;Mode=1", "SECRETG"},
        {"Provider=x;Jet OLEDB:Database PWD=\"\"\"SECRETH\"\"\"", "Provider=x;Jet OLEDB:Database PWD=", "SECRETH"},
        {"Provider=x;junk;Password=SECRETI", "Provider=x;junk;Password=", "SECRETI"},
        // ODBC's braces, "}}" a brace inside: the value runs to the closing brace, ";" and all.
        {"Provider=MSDASQL;Driver={X};PWD={a;SECRETJ}}b};Server=s", "Provider=MSDASQL;Driver={X};PWD=;Server=s",
         "SECRETJ"},
        {"Provider=MSDASQL;Pwd = {SECRETK;x} ;Uid=u", "Provider=MSDASQL;Pwd =;Uid=u", "SECRETK"},
        // An attribute given twice: each value goes.
        {"Password=SECRETL1;User ID=u;password=SECRETL2", "Password=;User ID=u;password=", "SECRETL"},
        // An ODBC string inside an OLE DB one: its own password goes too.
        {"Provider=MSDASQL.1;Extended Properties=\"DSN=d;UID=u;PWD=SECRETM;APP=x\";Mode=1",
         "Provider=MSDASQL.1;Extended Properties=\"DSN=d;UID=u;PWD=;APP=x\";Mode=1", "SECRETM"},
        // A brace never closed: the driver reads the value to the end of the text ("}}" a brace
        // inside), so everything from the brace goes, wherever it stands.
        {"Provider=MSDASQL;Driver={X};UID=u;PWD={a;SECRETN}}", "Provider=MSDASQL;Driver={X};UID=u;PWD=", "SECRETN"},
        {"Provider=MSDASQL;Pwd={a;SECRETO;Uid=u;Mode=1", "Provider=MSDASQL;Pwd=", "SECRETO"},
        {"Pwd = {SECRETP}};Uid=u", "Pwd =", "SECRETP"},
        {"Provider=MSDASQL;Driver={X;Server=s;Pwd=SECRETQ", "Provider=MSDASQL;Driver=", "SECRETQ"},
        {"Provider=MSDASQL.1;Extended Properties=\"DSN=d;UID=u;PWD={a;SECRETR}};APP=x\";Mode=1",
         "Provider=MSDASQL.1;Extended Properties=\"DSN=d;UID=u;PWD=\";Mode=1", "SECRETR"},
        {"Provider=MSDASQL.1;Extended Properties={DSN=d;PWD={a;SECRETS};Mode=1",
         "Provider=MSDASQL.1;Extended Properties=\"DSN=d;PWD=\";Mode=1", "SECRETS"},
        {"Provider=MSDASQL;Uid=u;Pwd={", "Provider=MSDASQL;Uid=u;Pwd=", "Pwd={"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        for (const char *table : {"Imp_Src", "Imp_Dest"}) {
            SqlStatement q(repo());
            q.setSql(QString("update %1 set sDBConnStr = :s where iMainCode = :c").arg(table));
            q.setValue(u"s", QString(c.stored));
            q.setValue(u"c", kCode);
            q.exec();
        }
        const QString path = newFile(QString("secret%1.dat").arg(++n));
        TTemplateExport(repo(), path).Export(repo(), kCode, kVer);
        EXPECT_EQ(Sqlite3(path, "select sDBConnStr from IMP_SRC"), c.exported);
        EXPECT_EQ(Sqlite3(path, "select sDBConnStr from IMP_DEST"), c.exported);
        QFile raw(path);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_FALSE(raw.readAll().contains(c.secret)) << "a password reached the file";
    }
}

TEST_P(ExportTest, ASecondExportIsRefusedAndAFailedOneLeavesTheFileAsItWas)
{
    seed(repo(), kCode);
    seed(*buffer, 13);
    const QString path = newFile("library.dat");
    TTemplateExport(repo(), path).Export(repo(), kCode, kVer);
    auto raw = DbConnection::openSqliteFile(path, vx::SqliteOpenMode::ExistingOnly);
    const QStringList before = FileContent(*raw);

    {
        TTemplateExport exporter(repo(), path);
        EXPECT_FALSE(exporter.CanExport(kCode, kVer));
        EXPECT_EQ(TTemplateExport::DuplicateMessage(kCode, kVer), "Duplicate Template ID and Version Number: [ 12:3 ]");
        try {
            exporter.Export(repo(), kCode, kVer);
            ADD_FAILURE() << "exported twice";
        } catch (const vx::client::EDuplicateTemplate &e) {
            EXPECT_EQ(e.message(), "Duplicate Template ID and Version Number: [ 12:3 ]");
        }
    }
    EXPECT_EQ(FileContent(*raw), before);

    // The rules are written last: everything else of template 13 was in the file when it failed.
    tstest::FailOn(*raw, "insert", "Imp_Rules");
    EXPECT_THROW(TTemplateExport(repo(), path).Export(*buffer, 13, kVer), vx::EDbError);
    EXPECT_EQ(FileContent(*raw), before);
    // A version the source does not hold.
    EXPECT_THROW(TTemplateExport(repo(), path).Export(*buffer, 14, kVer), vx::EVxError);
    EXPECT_EQ(FileContent(*raw), before);

    raw->exec("drop trigger vx_fail_imp_rules");
    TTemplateExport(repo(), path).Export(*buffer, 13, kVer);
    EXPECT_EQ(Count(*raw, "select count(*) from Imp_Rules where iMainCode = 13"), 4);
    EXPECT_EQ(Count(*raw, "select count(*) from Imp_Main"), 2);
}

TEST_P(ExportTest, AFileWithoutFolderNamesOrNotesTakesTheTemplateWithoutThem)
{
    seed(repo(), kCode);
    const QString path = newFile("old.dat");
    {
        auto raw = DbConnection::openSqliteFile(path, vx::SqliteOpenMode::ExistingOnly);
        raw->exec("alter table IMP_SRC drop column sFolderName");
        raw->exec("alter table IMP_DEST_TBL drop column sFolderName");
        raw->exec("alter table Imp_Main drop column sNotes");
        raw->exec("drop table IMP_MAIN_PRL");
    }
    TTemplateExport exporter(repo(), path);
    EXPECT_FALSE(exporter.file().bHasFolderName);
    EXPECT_FALSE(exporter.file().bHasNotes);
    exporter.Export(repo(), kCode, kVer);
    DbConnection &f = exporter.file().db();
    EXPECT_EQ(Count(f, "select count(*) from IMP_SRC"), 1);
    EXPECT_EQ(Count(f, "select count(*) from IMP_DEST_TBL"), 3);
    EXPECT_EQ(Count(f, "select count(*) from Imp_Rules"), 4);
    // Made again on opening, the parallel links are exported into it.
    EXPECT_EQ(Count(f, "select count(*) from IMP_MAIN_PRL"), 1);
}

INSTANTIATE_TEST_SUITE_P(repofile, ExportTest, testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres),
                         vxtest::BackendName);
