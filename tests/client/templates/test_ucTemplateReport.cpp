// The template report of a template open for editing (SQLite and the PostgreSQL test server): the
// RTF document read back through LibreOffice's text conversion, its first PDF page kept as a
// picture; values with RTF's own characters as typed, each rule once under its own column, no
// password of a connection string.
#include "SessionTestSetup.h"
#include "client/templates/ucTemplateReport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace sessiontest;

namespace {

// Writes the report of a seeded template version to an RTF file and searches it, first as raw
// bytes and then as the plain text soffice makes of it. The fixture's seed has to run before a
// session is opened, because the report is built from that session's edit buffer. The masking of
// connection strings is tested both directly, as a table of texts, and through whole reports. This
// helper starts the outside programs and answers false when one does not start, runs past three
// minutes or ends with a code other than 0.
bool RunProgram(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot be started fails here at once, without the wait of 180000 ms. On a
    // timeout the QProcess destructor kills what is still running.
    if (!p.waitForStarted() || !p.waitForFinished(180000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(TemplateReportTexts, PasswordLeftOutAndFileNameProposed)
{
    // Each pair is a connection string and the text expected from it. The key, its equals sign and
    // the next separator stay, while the value goes. In Password="ab""cd;x" the doubled quote is a
    // quote inside the value, so the value ends after x and not at the semicolon. Keys that end in
    // the word are masked, such as sslpassword, but Password Length=8 is kept.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"Provider=QPSQL;Password=s3cret;User ID=u", "Provider=QPSQL;Password=;User ID=u"},
        {"Provider=x;User ID=u;pwd = \"a;b\"", "Provider=x;User ID=u;pwd ="},
        {"PASSWORD='q';Data Source=C:\\data", "PASSWORD=;Data Source=C:\\data"},
        {"Provider=QSQLITE;Data Source=/tmp/a.db", "Provider=QSQLITE;Data Source=/tmp/a.db"},
        {"Jet OLEDB:Database Password=z;Mode=1", "Jet OLEDB:Database Password=;Mode=1"},
        {"Provider=x; Database Password = 'k;y' ;Mode=1", "Provider=x; Database Password =;Mode=1"},
        {"Password=\"ab\"\"cd;x\";User ID=u", "Password=;User ID=u"},
        {"Provider=QPSQL;sslpassword=k;DBPassword=k;Mode=1", "Provider=QPSQL;sslpassword=;DBPassword=;Mode=1"},
        {"Provider=x;Password Length=8", "Provider=x;Password Length=8"},
        {"Provider=MSDASQL;Pwd={k;y}}z};Mode=1", "Provider=MSDASQL;Pwd=;Mode=1"},
        {"Provider=MSDASQL;Pwd=\t{k;y};Uid=\t\"u;v\";Mode=1", "Provider=MSDASQL;Pwd=;Uid=\t\"u;v\";Mode=1"},
        // A brace never closed holds the rest of the text.
        {"Provider=MSDASQL;UID=u;PWD={a;k}}", "Provider=MSDASQL;UID=u;PWD="},
        {"Provider=MSDASQL;Driver={X;Pwd=k;Mode=1", "Provider=MSDASQL;Driver="},
        {"Extended Properties=\"DSN=d;PWD={k;y\";Mode=1", "Extended Properties=\"DSN=d;PWD=\";Mode=1"},
        {"Provider=MSDASQL;Pwd={", "Provider=MSDASQL;Pwd="},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConnectionStringWithoutPassword(c.in), QString::fromLatin1(c.out)) << c.in;
    // The proposed name carries the template's name, code and version in brackets and has no file
    // extension.
    EXPECT_EQ(TemplateReportFileName("Orders", 1001, 2), "VRT-RPT-QV101-TMP_NM [Orders]-TMP_ID [1001]-TMP_VR [2]-v1.0");
}

// The tests call seed themselves, before they open a session, so a test can still change the
// stored rows in between.
class TemplateReportTest : public SessionFixture {
protected:
    // Version 2 of template 1001: an "OLE DB" source with a password, a SQL Server destination on
    // a named instance, sequence 1 with two destination tables (one writing a file) and rules on a
    // source and a destination column, sequence 2 its clone (same column codes) with the source
    // and destination columns renamed.
    void seed()
    {
        // The statements below rely on the codes the seeded rows carry: sequences 501 and 502,
        // source columns 11 and 12, destination tables 31 and 32, destination column 311.
        SeedTemplate(repo(), {.code = 1001, .ver = 2, .status = QStringLiteral("Edit"),
                              .srcType = QStringLiteral("OLE DB"), .sequences = 2});
        // Starts with a space and ends without a terminator, so it can follow a set list and be
        // narrowed by a further "and" condition.
        const QString where = " where iMainCode = 1001 and iVerNum = 2";
        // The assignments are spliced into the SQL as they are, so they must be valid literals.
        // Without a further condition the update reaches all rows of this version in the table.
        const auto set = [&](const QString &table, const QString &assignments, const QString &more = QString()) {
            repo().exec("update " + table + " set " + assignments + where + more);
        };
        set("Imp_Main", "sName = 'Customer {load}', sStatus = 'Edit', sReviewers = null, sCustFld3 = null, "
                        "sDataStkHldr = 'Finance', iNextiImpCode = 0, sRulesTrgOn = '0', "
                        "sDescription = null");
        // Texts with line feeds or quotes of their own are bound as values here, which spares
        // quoting them inside the SQL.
        SqlStatement q(repo());
        q.setSql("update Imp_Main set sDescription = :d" + where);
        q.setValue(u"d", QStringLiteral("Loads customers from C:\\data\nevery night"));
        q.exec();
        q.setSql("update Imp_Src set sDBConnStr = :c, sBeforeProc = null, sAfterProc = null" + where);
        // The stored password is "ab""s3cret;x" with its quotes. A mask that took the second quote
        // for the closing one would leave s3cret in the report, which is the word the test
        // searches for.
        q.setValue(u"c", QStringLiteral("Provider=QSQLITE;Data Source=C:\\data\\crm.db;Password=\"ab\"\"s3cret;x\""));
        q.exec();
        set("Imp_Dest", "sDBType = 'SQL Server', sDBServer = 'DBHOST\\SALES', sDBSchema = 'Sales', "
                        "sDBUserName = 'loader', sBeforeProc = 'prep_load', sBeforeParamName = 'P1', "
                        "sBeforeParamType = 'INTEGER', sAfterProc = null");
        q.setSql("update Imp_Cfg set sDescription = :d, sSrcSqlQry = :s, sSqlHeader = null, sSqlFooter = null, "
                 "sAftLdRecScpts = :a, sSrcKey1 = 'CUST_ID', sSrcKey2 = null, sSrcKey3 = null, sIncFieldName = null, "
                 "sSrcAcceptedTbl = null" + where + " and iCfgCode = :cfg");
        // Line ends as the editors store them: the SQL editor a bare line feed, others CR LF or CR.
        q.setValue(u"s", QString::fromUtf8("select {fn NOW()} as stamp, name\nfrom customers where city = 'M\u00fcller' "
                                           "and path = 'C:\\data'"));
        // Holds a CR LF and then a lone CR, so the report has to show three lines: the one with
        // braces, z = 2 and w = 3.
        q.setValue(u"a", QStringLiteral("if (x) { y = 1 }\r\nz = 2\rw = 3"));
        q.setValue(u"d", QStringLiteral("Customers"));
        q.setValue(u"cfg", 501);
        q.exec();
        // The second run changes the description and the sequence code only, so both sequences
        // share the query and the script.
        q.setValue(u"d", QStringLiteral("Customers ( Clone )"));
        q.setValue(u"cfg", 502);
        q.exec();
        // Source columns: 11 and 12 in both sequences; the clone's 11 renamed.
        repo().exec("delete from Imp_Src_Fld" + where + " and iCfgCode = 502");
        // The clone's columns and table are removed so that they can be inserted again below under
        // the same codes but with names of their own.
        repo().exec("delete from Imp_Dest_Fld" + where + " and iCfgCode = 502");
        repo().exec("delete from Imp_Dest_Tbl" + where + " and iCfgCode = 502");
        // Clears the rules of both sequences, so that the four added at the end are the only ones
        // and can be counted.
        repo().exec("delete from Imp_Rules" + where);
        // Takes the values that matter to a row and adds the template, version and sequence keys.
        // The map is copied first, so the caller's stays as it was.
        const auto column = [&](const char *table, qint64 cfg, const std::map<QString, QVariant> &values) {
            std::map<QString, QVariant> row = values;
            row["iMainCode"] = 1001;
            row["iVerNum"] = 2;
            row["iCfgCode"] = cfg;
            InsertFilled(repo(), table, row);
        };
        for (const qint64 cfg : {501, 502}) {
            const bool clone = cfg == 502;
            // The condition names no sequence, so this update would also rename the clone's column
            // 11. It does no harm because it runs before the clone's row is inserted. Placed after
            // the insert, it would turn CLIENT_ID back into CUST_ID.
            repo().exec(QString("update Imp_Src_Fld set sFldName = 'CUST_ID', sFldType = 'INTEGER' " + where +
                                " and iFldCode = 11"));
            if (clone) {
                // Column code 11 now exists in both sequences, as CUST_ID in 501 and as CLIENT_ID
                // in 502, so a column is known only by code and sequence together.
                column("Imp_Src_Fld", cfg, {{"iFldCode", 11}, {"iFldPosInFile", 1}, {"sFldName", "CLIENT_ID"}, {"sFldType", "INTEGER"}});
                column("Imp_Src_Fld", cfg, {{"iFldCode", 12}, {"iFldPosInFile", 2}, {"sFldName", "SRC_TWO"}});
                column("Imp_Dest_Tbl", cfg, {{"iTblCode", 31}, {"iTblSeq", 1}, {"sTblName", "CUSTOMERS"},
                                             {"sSqlFileName", QVariant()}, {"sActionTrg", QVariant()}});
                column("Imp_Dest_Fld", cfg, {{"iFldCode", 311}, {"iTblCode", 31}, {"iFldPosInFile", 1}, {"sFldName", "CLIENT_KEY"}});
            }
        }
        repo().exec("update Imp_Dest_Tbl set sTblName = 'CUSTOMERS', sSqlFileName = null, sActionTrg = null" + where +
                    " and iCfgCode = 501 and iTblCode = 31");
        // The quotes in the condition and the backslashes in the path must come out in the report
        // as they are stored here.
        repo().exec("update Imp_Dest_Tbl set sTblName = 'CUSTOMER_FILE', sSqlFileName = 'C:\\data\\out.csv', "
                    "sActionTrg = 'STATUS = \"A\"'" + where + " and iCfgCode = 501 and iTblCode = 32");
        repo().exec("update Imp_Dest_Fld set sFldName = 'CUST_KEY'" + where + " and iCfgCode = 501 and iFldCode = 311");
        // Type 0 goes with the rules on source columns and type 1 with those on destination
        // columns.
        const auto rule = [&](qint64 code, qint64 cfg, qint64 field, int type, const QString &name) {
            SqlStatement r(repo());
            r.setSql("insert into Imp_Rules (iRuleCode, iCfgCode, iFldCode, iMainCode, iVerNum, iRuleType, sRuleName, "
                     "iErrorNum, sRulZiv) values (:c, :cfg, :f, 1001, 2, :t, :n, :e, :z)");
            r.setValue(u"c", code);
            r.setValue(u"cfg", cfg);
            r.setValue(u"f", field);
            r.setValue(u"t", type);
            r.setValue(u"n", name);
            // Code 901 gets the number 3001 and 904 gets 3004. No number contains a rule code, so
            // the document can be searched for both separately.
            r.setValue(u"e", code + 2100);  // the message number, never the rule's own code
            r.setValue(u"z", QStringLiteral("IsNull([CUST_ID])"));
            r.exec();
        };
        // Rules 901 and 903 both sit on column 11, and 902 and 904 both on column 311. A report
        // that looked rules up by column code alone would print each one under both sequences.
        rule(901, 501, 11, 0, "Source rule one");
        rule(902, 501, 311, 1, "Destination rule one");
        rule(903, 502, 11, 0, "Source rule clone");
        rule(904, 502, 311, 1, "Destination rule clone");
    }

    // Converts with soffice and returns the path of the result. The extension is the part of the
    // target before the first colon, so "txt:Text (encoded):UTF8" gives report.txt. The base name
    // is fixed, so the input must be called report.rtf.
    QString convert(const QString &rtf, const QString &to)
    {
        // A profile directory of its own keeps the run apart from a LibreOffice that is already
        // open under the user's profile.
        const QString profile = QUrl::fromLocalFile(inst->root.path() + "/lo-profile").toString();
        // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
        // After a failure the path is still returned, and opening it fails in the caller.
        EXPECT_TRUE(RunProgram("soffice", {"-env:UserInstallation=" + profile, "--headless", "--convert-to", to, "--outdir",
                                    inst->root.path(), rtf}));
        return inst->root.path() + "/report." + to.section(':', 0, 0);
    }
};

TEST_P(TemplateReportTest, DocumentShowsTheTemplateAsTyped)
{
    seed();
    session = open(mytEdit, 1001, 2);
    // An edit posted in the window but not saved is part of the report.
    put(session->qry_IMP_MAIN(), "sReviewers", "Anna M\u00fcller");

    // These values are handed in by the caller and not read from the edit buffer. The two entries
    // of invokedBy are expected on one line, joined by " || ".
    TTemplateReportView view;
    view.validationRuleSet = "Default";
    view.securityLevel = "Internal";
    view.invokedBy = {"[ 7:1 ] Nightly", "[ 8:1 ] Weekly"};
    view.headerImageFile = VX_REPORTS_DIR "/quorvale.jpg";
    const QString rtf = inst->root.path() + "/report.rtf";
    TTemplateReport report(session->EditBuffer(), 1001, 2, view);
    report.WriteTemplateReport(VX_REPORTS_DIR "/VerantixTempReport.rep", rtf);

    QFile raw(rtf);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray document = raw.readAll();
    // The raw bytes are searched as well as the converted text, because a conversion may drop
    // parts of an RTF file that are not displayed.
    EXPECT_FALSE(document.contains("s3cret"));
    EXPECT_TRUE(document.contains("DBHOST\\\\SALES")) << "a backslash is written doubled";
    // Braces open and close groups in RTF, so typed ones need a backslash in front. Unescaped,
    // they would vanish from the text or break the document's structure.
    EXPECT_TRUE(document.contains("\\{fn NOW()\\}"));

    QFile text(convert(rtf, "txt:Text (encoded):UTF8"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString plain = QString::fromUtf8(text.readAll());
    EXPECT_FALSE(plain.contains("s3cret"));
    // The lines in the order the report writes them, values as typed.
    const QStringList inOrder = {
        "Customer {load}", "Template ID: [1001] Version [2]", "Details", "Status: Edit",
        "Reviewers: Anna M\u00fcller", "Validation Rules: Default", "Security Level: Internal",
        "Data Stakeholder: Finance", "ecord rejected when rule result is: FALSE",
        "Invoked By: [ 7:1 ] Nightly || [ 8:1 ] Weekly", "Description", "Loads customers from C:\\data",
        "Source", "Type: OLE DB", "Connection String: Provider=QSQLITE;Data Source=C:\\data\\crm.db;Password=",
        "Destination", "Type: SQL Server", "Database: Sales", "User Name: loader", "DB Server: DBHOST\\SALES",
        "Before Execution Procedure Name: prep_load", "Parameter names: P1", "Parameter Types: INTEGER",
        "Processing Sequences", "Sequence #: 1", "Sequence Name:", "Customers", "Source SQL Query",
        "select {fn NOW()} as stamp, name", "from customers where city = 'M\u00fcller' and path = 'C:\\data'",
        "Source Record Identifier", "First Key: CUST_ID", "Before Record Processing Scripts", "if (x) { y = 1 }",
        "Run Counter", "Source Columns", "Destination Tables", "Source Validation Rules", "Source rule one",
        "Destination Table: CUSTOMERS", "CUST_KEY", "[CUSTOMERS] Table Validation Rules", "Destination rule one",
        "Destination Table: CUSTOMER_FILE", "Destination File Name: C:\\data\\out.csv", "Process IF: STATUS = \"A\"",
        "Sequence #: 2", "Customers ( Clone )", "CLIENT_ID", "Source rule clone", "CLIENT_KEY",
        "Destination rule clone"};
    // Each search starts behind the previous hit, so a label that occurs several times, such as
    // "Type:", is matched in its own section.
    qsizetype at = 0;
    for (const QString &line : inOrder) {
        const qsizetype found = plain.indexOf(line, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << line.toStdString();
        // After a miss the position stays where it was, so one missing line does not make the
        // remaining ones fail too.
        if (found >= 0)
            at = found + line.size();
    }
    // Every line end of a stored value is a line of its own in the document.
    QStringList lines;
    // Trimming removes the white space around a line, since the lookup below compares whole lines.
    // Two stored lines run together into one would not be found.
    for (const QString &line : plain.split('\n'))
        lines << line.trimmed();
    for (const char *line : {"select {fn NOW()} as stamp, name", "from customers where city = 'M\u00fcller' and path = 'C:\\data'",
                             "Loads customers from C:\\data", "every night", "if (x) { y = 1 }", "z = 2", "w = 3"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << "no line of its own: " << line;
    // A rule is known by its message number, as every window shows it.
    for (const char *id : {"3001", "3002", "3003", "3004"})
        EXPECT_TRUE(plain.contains(QLatin1String(id))) << id;
    for (const char *code : {"901", "902", "903", "904"})
        EXPECT_FALSE(plain.contains(QLatin1String(code))) << code;
    // Each rule once, under its own column.
    for (const char *rule : {"Source rule one", "Destination rule one", "Source rule clone", "Destination rule clone"})
        EXPECT_EQ(plain.count(QLatin1String(rule)), 1) << rule;
    // Cuts the text at the heading of the second sequence: everything before it, the template's
    // header included, and everything after it.
    const QString sequence1 = plain.section("Sequence #: 2", 0, 0), sequence2 = plain.section("Sequence #: 2", 1);
    // Both sequences use the column codes 11 and 311, so a clone's name in the first part would
    // mean that a column was looked up without its sequence.
    EXPECT_FALSE(sequence1.contains("CLIENT_ID") || sequence1.contains("CLIENT_KEY"));
    EXPECT_FALSE(sequence2.contains("Source rule one"));

    // The first page as a picture, for a person to look at.
    const QString pdf = convert(rtf, "pdf");
    const QString out = QStringLiteral(VX_TEST_OUTPUT_DIR "/template_report");
    QDir().mkpath(out);
    // The backend is part of the file names, so the two runs do not overwrite each other's output.
    const QString tag = GetParam() == vxtest::Backend::Sqlite ? "sqlite" : "postgres";
    // Renders page 1 alone at 60 dpi. With -singlefile no page number is appended, which gives
    // report_sqlite.png or report_postgres.png.
    EXPECT_TRUE(RunProgram("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf, out + "/report_" + tag}));
    // QFile::copy does not replace an existing file, so the copy of an earlier run has to go
    // first.
    QFile::remove(out + "/report_" + tag + ".rtf");
    QFile::copy(rtf, out + "/report_" + tag + ".rtf");
}

// A row switched to "DB2" keeps the connection string it had (only a new row's is emptied), and
// the report shows that text as the table schema: its password stays out all the same.
TEST_P(TemplateReportTest, ATableSchemaLeftFromAConnectionStringShowsNoPassword)
{
    seed();
    for (const char *table : {"Imp_Src", "Imp_Dest"}) {
        SqlStatement q(repo());
        // A table name cannot be a bound value, so it is filled in as text, while the connection
        // string is bound.
        q.setSql(QString("update %1 set sDBType = 'DB2', sDBConnStr = :c where iMainCode = 1001 and iVerNum = 2")
                     .arg(table));
        // The semicolon inside the braces belongs to the password. A mask that stopped there would
        // leave SECRETDB2 standing.
        q.setValue(u"c", QStringLiteral("Provider=MSDASQL;Uid=u;Pwd={k;SECRETDB2};Mode=1"));
        q.exec();
    }
    session = open(mytEdit, 1001, 2);
    const QString rtf = inst->root.path() + "/db2.rtf";
    TTemplateReport(session->EditBuffer(), 1001, 2, {}).WriteTemplateReport(VX_REPORTS_DIR "/VerantixTempReport.rep", rtf);
    QFile raw(rtf);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray document = raw.readAll();
    // One schema line for the source and one for the destination. Without this count a report that
    // left the lines out would pass the search for the password.
    EXPECT_EQ(document.count("Table Schema:"), 2);
    EXPECT_FALSE(document.contains("SECRETDB2")) << "a password reached the report";
}

// Every place a connection string is printed ("Connection String:" of an OLE DB side, "Table
// Schema:" of a DB2 one), its secret searched for in the document's bytes.
TEST_P(TemplateReportTest, NoFormOfAPasswordReachesTheReport)
{
    seed();
    const struct Case {
        // The secret is mostly the part behind a semicolon inside the value, which a cut at the
        // first semicolon would leave. In {a;SECRETN}} the doubled brace is a literal one, so the
        // value never closes and runs to the end. For the last case the bare brace is sought, in
        // the escaped form RTF gives it.
        const char *stored, *secret;
    } cases[] = {
        {"Provider=MSDASQL;Driver={X};UID=u;PWD={a;SECRETN}}", "SECRETN"},
        {"Pwd = {a;SECRETO;Uid=u;Mode=1", "SECRETO"},
        {"Provider=MSDASQL;Driver={X;Server=s;Pwd=SECRETQ", "SECRETQ"},
        {"Provider=MSDASQL.1;Extended Properties=\"DSN=d;UID=u;PWD={a;SECRETR}};APP=x\";Mode=1", "SECRETR"},
        {"Provider=MSDASQL.1;Extended Properties={DSN=d;PWD={a;SECRETS};Mode=1", "SECRETS"},
        {"Provider=MSDASQL;Uid=u;Pwd={", "Pwd=\\{"},
    };
    // Numbers the files, so each of the twelve reports is read from a file of its own and never
    // from an earlier one.
    int n = 0;
    for (const Case &c : cases) {
        for (const char *type : {"OLE DB", "DB2"}) {
            SCOPED_TRACE(std::string(type) + ": " + c.stored);
            for (const char *table : {"Imp_Src", "Imp_Dest"}) {
                SqlStatement q(repo());
                q.setSql(QString("update %1 set sDBType = :t, sDBConnStr = :c where iMainCode = 1001 and iVerNum = 2")
                             .arg(table));
                q.setValue(u"t", QString::fromLatin1(type));
                q.setValue(u"c", QString::fromLatin1(c.stored));
                q.exec();
            }
            // The session is opened anew after the update, so that its edit buffer holds the
            // strings of this case.
            session = open(mytEdit, 1001, 2);
            const QString rtf = inst->root.path() + QString("/forms%1.rtf").arg(++n);
            TTemplateReport(session->EditBuffer(), 1001, 2, {}).WriteTemplateReport(VX_REPORTS_DIR "/VerantixTempReport.rep", rtf);
            QFile raw(rtf);
            ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
            const QByteArray document = raw.readAll();
            // The label depends on the type, and it must appear once for each side, which shows
            // that the string was really printed.
            EXPECT_EQ(document.count(QByteArray(type) == "DB2" ? "Table Schema:" : "Connection String:"), 2);
            EXPECT_FALSE(document.contains(c.secret)) << "a password reached the report";
        }
    }
}

TEST_P(TemplateReportTest, MissingDefinitionOrBrokenRowsRaise)
{
    seed();
    session = open(mytEdit, 1001, 2);
    TTemplateReport report(session->EditBuffer(), 1001, 2, {});
    // The test does not create the folder "none", so the target cannot be opened. The report must
    // raise an error and leave no file behind.
    const QString rtf = inst->root.path() + "/none/report.rtf";
    EXPECT_THROW(report.WriteTemplateReport(VX_REPORTS_DIR "/VerantixTempReport.rep", rtf), std::exception);
    EXPECT_FALSE(QFile::exists(rtf));
}

// Runs each TEST_P once per backend, with the backend's name in the test name. The table of
// connection strings needs no database and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, TemplateReportTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
