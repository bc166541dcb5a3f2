// XML element documents, persisted recordsets and XML staging tables, on SQLite and PostgreSQL.
#include "DbTestBackends.h"
#include "common/ucFieldTypes.h"
#include "common/xml_lib.h"
#include "platform/vxError.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace vx;
using vxtest::Backend;

namespace {

// Leaves the well-formedness check to the external xmllint program. With --noout it prints no
// document, so the exit code alone carries the verdict: 0 means the file parsed. A run that ends
// in a crash gives -1, which no caller comparing with 0 can take for success.
int xmllint(const QString &file)
{
    QProcess p;
    p.start("xmllint", {"--noout", file});
    p.waitForFinished(30000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Values of all rows as comparable texts: numbers by value, dates as wall-clock text.
QList<QStringList> rowsOf(DbConnection &c, const QString &sql)
{
    SqlStatement q(c);
    q.setSql(sql);
    q.exec();
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) {
            // The number test works on the text of the value, so it does not matter whether a
            // driver delivers a number or a string: the text "1", the integer 1 and the real 1.0
            // all come out as "1", and -12.5000 as "-12.5".
            const QVariant v = q.value(i);
            bool num = false;
            const double d = v.toString().toDouble(&num);
            if (v.isNull())
                row << "<null>";
            else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
                row << WallClockText(q.wallClockValue(i));
            else if (num)
                row << QString::number(d, 'g', 15);
            else
                row << v.toString();
        }
        rows << row;
    }
    return rows;
}

} // namespace

// Every test runs on a backend and connection of its own, made in SetUp for the backend given as
// parameter, so tables left by one test are not cleaned up by hand. Members are destroyed in
// reverse order: the connection goes before the backend that opened it, and that order of
// declaration has to stay.
class XmlLibTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        backend = std::make_unique<vxtest::DbBackend>(GetParam());
        conn = backend->open();
    }
    const vxtest::TempDir &dir() const { return backend->dir(); }
    std::unique_ptr<vxtest::DbBackend> backend;
    std::unique_ptr<DbConnection> conn;
    TXmlLib xml;
};

TEST_P(XmlLibTest, ElementFilesAreStagedByElementName)
{
    // The three records differ on purpose. The second has an empty B and the third has no B at
    // all, and both stage as null. The third also puts C before A and pads the value of A, so the
    // expected row {3, x, null, 9} shows that values go to columns by name and are trimmed.
    dir().write("orders.xml", "<Orders><Order><A>1</A><B>2</B><C>3</C></Order>"
                              "<Order><A>1</A><B/><C>3</C></Order>"
                              "<Order><C>9</C><A> x </A></Order></Orders>");
    const QList<TXmlListEntry> list{{"ORD", "orders.xml", "Order"}};
    // Job code 123 is appended to the list name, so ORD is staged as ORD_123. RecordID_ numbers
    // the records from 1 in document order.
    xml.Gen_xml_Tables(dir().path(), list, *conn, "XML-RS", 123);
    EXPECT_EQ(rowsOf(*conn, "select RecordID_, A, B, C from ORD_123 order by RecordID_"),
              QList<QStringList>({{"1", "1", "2", "3"}, {"2", "1", "<null>", "3"}, {"3", "x", "<null>", "9"}}));
    // Selecting * instead of named columns shows the physical column order: RecordID_ has to be
    // the first. The name is compared in upper case because PostgreSQL folds unquoted names to
    // lower case.
    SqlStatement q(*conn);
    q.setSql("select * from ORD_123");
    q.exec();
    EXPECT_EQ(q.record().fieldName(0).toUpper(), "RECORDID_");
    // The select has not been read to its end. SQLite will not drop a table while a statement is
    // still reading from it, so the query is closed before the tables are dropped below.
    q.close();

    // Job code 0 stages under the list name itself; running again replaces the table.
    xml.Gen_xml_Tables(dir().path(), list, *conn, "XML-RS", 0);
    xml.Gen_xml_Tables(dir().path(), list, *conn, "XML-RS", 0);
    // Two runs over a file of three records give a count of 3. Had the second run added to the
    // table, the count would be 6.
    EXPECT_EQ(rowsOf(*conn, "select count(*) from ORD"), QList<QStringList>({{"3"}}));
    xml.Drop_xml_Tables(list, *conn, 123);
    xml.Drop_xml_Tables(list, *conn, 123);  // already gone: no error
    xml.Drop_xml_Table(list[0], *conn, 0);
}

// A list row naming a repository table (any case, with or without a schema, or a run log)
// neither drops it nor stages into it; the per-job staging table of the same base name is
// still the library's own.
TEST_P(XmlLibTest, RepositoryTablesAreNeverDroppedOrReplaced)
{
    conn->exec("create table Sys_Log (sMsg varchar(50))");
    conn->exec("create table QV_T12_V3 (sMsg varchar(50))");
    conn->exec("insert into Sys_Log values ('kept')");
    conn->exec("insert into QV_T12_V3 values ('kept')");
    dir().write("log.xml", "<X><R><sMsg>staged</sMsg></R></X>");
    // The schema prefix has to be a real one, so that the qualified name does reach the table:
    // SQLite calls its main database "main", while PostgreSQL is asked for the schema in use.
    const QString schema = GetParam() == Backend::Sqlite ? "main" : rowsOf(*conn, "select current_schema()")[0][0];
    for (const QString &name : {QString("Sys_Log"), QString("SYS_LOG"), schema + ".Sys_Log", QString("QV_T12_V3")}) {
        const QList<TXmlListEntry> list{{name, "log.xml", "R"}};
        // Both drop calls pass over a protected name without an error, while staging under it
        // throws. Job code 0 matters here, because it makes the list name itself the table name.
        xml.Drop_xml_Tables(list, *conn, 0);
        xml.Drop_xml_Table(list[0], *conn, 0);
        EXPECT_THROW(xml.Gen_xml_Tables(dir().path(), list, *conn, "XML-RS", 0), EVxError) << name.toStdString();
    }
    EXPECT_EQ(rowsOf(*conn, "select sMsg from Sys_Log"), QList<QStringList>({{"kept"}}));
    EXPECT_EQ(rowsOf(*conn, "select sMsg from QV_T12_V3"), QList<QStringList>({{"kept"}}));

    // A name with a schema stages nothing and drops nothing, whatever table it names.
    conn->exec("create table Orders_Keep (sMsg varchar(50))");
    conn->exec("insert into Orders_Keep values ('kept')");
    const QList<TXmlListEntry> qualified{{schema + ".Orders_Keep", "log.xml", "R"}};
    xml.Drop_xml_Tables(qualified, *conn, 0);
    EXPECT_THROW(xml.Gen_xml_Tables(dir().path(), qualified, *conn, "XML-RS", 0), EVxError);
    EXPECT_EQ(rowsOf(*conn, "select sMsg from Orders_Keep"), QList<QStringList>({{"kept"}}));

    // The job's own staging table of that name comes and goes.
    const QList<TXmlListEntry> list{{"Sys_Log", "log.xml", "R"}};
    // With job code 9 the same list entry means Sys_Log_9, which is no repository table, so it may
    // be staged and dropped. The failing select afterwards proves that the table is gone, and the
    // last one that Sys_Log still holds its row.
    xml.Gen_xml_Tables(dir().path(), list, *conn, "XML-RS", 9);
    EXPECT_EQ(rowsOf(*conn, "select sMsg from Sys_Log_9"), QList<QStringList>({{"staged"}}));
    xml.Drop_xml_Tables(list, *conn, 9);
    EXPECT_THROW(rowsOf(*conn, "select count(*) from Sys_Log_9"), EVxError);
    EXPECT_EQ(rowsOf(*conn, "select sMsg from Sys_Log"), QList<QStringList>({{"kept"}}));
}

// PostgreSQL keeps 63 bytes of a name and reads a longer one as its first 63, so the staging
// tables of two jobs could become one. There a staging table's name, the job's "_" and code
// counted, and a column's name are refused when longer, naming the name and the limit, before
// anything is dropped or made; SQLite keeps any length. Each accepted table is staged and read.
TEST_P(XmlLibTest, StagingNamesLongerThanTheDatabaseKeepsAreRefused)
{
    // The lengths are those of the list's table name, without the job suffix, and of the one
    // column. refusedPg is the outcome on PostgreSQL; on SQLite every case has to be accepted.
    struct Case {
        const char *type;
        int tableBytes;
        double job;
        int columnBytes;
        bool refusedPg;
    };
    // The suffix counts toward the limit: 58 bytes plus "_8101" make 63 and pass, 59 make 64 and
    // are refused. With the short code 9 the suffix takes two bytes, so 60 gives 62 and passes,
    // while 62 gives 64.
    const Case cases[] = {
        {"XML-RS", 63, 0, 10, false},      // job 0 stages under the list's name itself
        {"XML-RS", 64, 0, 10, true},
        {"XML-RS", 58, 8101, 10, false},   // with "_8101": 63
        {"XML-RS", 59, 8101, 10, true},    // jobs 8101 and 8102 alike would be "..._810"
        {"XML-RS", 60, 9, 10, false},
        {"XML-RS", 62, 9, 10, true},
        {"XML-RS", 10, 1, 63, false},
        {"XML-RS", 10, 1, 64, true},
        {"XML-ADO-RS", 58, 8101, 63, false},
        {"XML-ADO-RS", 59, 8101, 10, true},
        {"XML-ADO-RS", 10, 1, 64, true},
    };
    const bool pg = GetParam() == Backend::Postgres;
    int n = 0;
    for (const Case &c : cases) {
        // The running number at the front gives each case a table name of its own, such as
        // "S1_xxx...". All characters are ASCII, so the padded length in characters is also the
        // length in bytes.
        const QString table = QString("S%1_").arg(++n).leftJustified(c.tableBytes, 'x');
        const QString column = QString("C").leftJustified(c.columnBytes, 'y');
        const QString staged = TXmlLib::StagingTableName(table, c.job);
        SCOPED_TRACE(QString("%1 %2 as %3, column %4").arg(c.type, table, staged, column).toStdString());
        if (QString(c.type) == "XML-RS") {
            dir().write("s.xml", QString("<R><Row><%1>v</%1></Row></R>").arg(column).toUtf8());
        } else {
            // The recordset form is produced by the library's own writer, so the long column name
            // travels through the same document format that the staging step reads.
            TAdoRecordset rs;
            rs.fields << TAdoField{column, ftWideString, 10};
            rs.rows << QVariantList{"v"};
            dir().write("s.xml", xml.ADORecordsetToXML(&rs, nullptr).toUtf8());
        }
        const QList<TXmlListEntry> list{{table, "s.xml", "Row"}};
        try {
            xml.Gen_xml_Tables(dir().path(), list, *conn, c.type, c.job);
        } catch (const EVxError &e) {
            // On SQLite pg is false, so any exception at all fails the case here. On PostgreSQL it
            // passes only where the table above expects a refusal.
            EXPECT_TRUE(pg && c.refusedPg) << "refused: " << e.message().toStdString();
            // No case has both names too long, so the column's length alone decides which name the
            // message must quote. For a table that is the name from the list, without the job
            // suffix.
            const QString named = c.columnBytes > 63 ? column : table;
            EXPECT_TRUE(e.message().contains("\"" + named + "\"") && e.message().contains("63 bytes"))
                << e.message().toStdString();
            continue;
        }
        EXPECT_FALSE(pg && c.refusedPg) << "not refused";
        EXPECT_EQ(rowsOf(*conn, "select " + column + " from " + staged), QList<QStringList>({{"v"}}));
        xml.Drop_xml_Tables(list, *conn, c.job);
    }
}

// A job whose staging table is refused drops nothing: on PostgreSQL its name cut to 63 bytes
// would be another job's staging table.
TEST_P(XmlLibTest, ARefusedJobLeavesAnotherJobsStagingTable)
{
    // The 58 bytes are chosen for the collision: with "_8102" the name has exactly 63 and is
    // accepted, with "_81020" it has 64, and its first 63 bytes are the name of job 8102's table.
    const QString table = QString("N").leftJustified(58, 'x');
    dir().write("n.xml", "<R><Row><V>kept</V></Row></R>");
    const QList<TXmlListEntry> list{{table, "n.xml", "Row"}};
    xml.Gen_xml_Tables(dir().path(), list, *conn, "XML-RS", 8102);
    // SQLite keeps the long name whole and would stage the table, so the refusal is expected on
    // PostgreSQL only.
    if (GetParam() == Backend::Postgres)
        EXPECT_THROW(xml.Gen_xml_Tables(dir().path(), list, *conn, "XML-RS", 81020), EVxError);
    // The drop must hold back for the overlong name as well. Passed on to PostgreSQL, it would be
    // cut to "..._8102" and remove the other job's table, which the next line reads.
    xml.Drop_xml_Tables(list, *conn, 81020);
    EXPECT_EQ(rowsOf(*conn, "select V from " + table + "_8102"), QList<QStringList>({{"kept"}}));
}

TEST_P(XmlLibTest, RecordsThatDoNotFitAreReportedNotDropped)
{
    // Each body goes wrong in its second record: an element Z that the first record lacks, a value
    // of 101 characters where 100 fit, and an element A given twice. The reason is a part of the
    // message that must be raised.
    struct Case {
        const char *body;
        const char *reason;
    } cases[] = {
        {"<R><A>1</A></R><R><A>1</A><Z>2</Z></R>", "Record 2 of"},
        {"<R><A>1</A></R><R><A>%1</A></R>", "longer than 100 characters"},
        {"<R><A>1</A></R><R><A>1</A><A>2</A></R>", "occurs twice"},
    };
    for (const Case &c : cases) {
        // Only the second body has a %1 to fill with the 101 characters; for the others arg
        // returns the text unchanged.
        dir().write("f.xml", ("<X>" + QString::fromLatin1(c.body).arg(QString(101, 'v')) + "</X>").toUtf8());
        try {
            xml.Gen_xml_Tables(dir().path(), {{"FIT", "f.xml", "R"}}, *conn, "XML-RS", 1);
            // Reaching this line means the records were accepted. ADD_FAILURE records that and
            // goes on, so the remaining cases still run.
            ADD_FAILURE() << c.body;
        } catch (const EVxError &e) {
            EXPECT_TRUE(e.message().contains(c.reason)) << e.message().toStdString();
        }
    }
    // Names from the file must be identifiers before they reach SQL.
    dir().write("bad.xml", "<X><R><A_x>1</A_x><B-y>2</B-y></R></X>");
    // B-y is a valid XML element name but no SQL identifier, so a file can be well-formed and
    // still be refused. The next line puts the same demand on the table name from the list.
    EXPECT_THROW(xml.Gen_xml_Tables(dir().path(), {{"BAD", "bad.xml", "R"}}, *conn, "XML-RS", 1), EVxError);
    EXPECT_THROW(xml.Gen_xml_Tables(dir().path(), {{"T;drop", "f.xml", "R"}}, *conn, "XML-RS", 1), EVxError);
}

TEST_P(XmlLibTest, MissingFolderFileOrElementRaiseTheirTexts)
{
    const QString missing = dir().file("nowhere");
    try {
        xml.Gen_xml_Tables(missing, {}, *conn, "XML-RS", 1);
        FAIL();
    } catch (const EVxError &e) {
        // The message texts are compared whole, including spelling, double blanks and the slash
        // added to the folder, so any change to the wording in the library has to be made here
        // too.
        EXPECT_EQ(e.message(), "Dirrectory \" " + missing + "/\"  does not exists!");
    }
    try {
        xml.Gen_xml_Tables(dir().path(), {{"T", "none.xml", "R"}}, *conn, "XML-RS", 1);
        FAIL();
    } catch (const EVxError &e) {
        EXPECT_EQ(e.message(), "File \" " + dir().path() + "/none.xml\"  does not exists!");
    }
    dir().write("e.xml", "<X><R><A>1</A></R></X>");
    try {
        xml.Gen_xml_Tables(dir().path(), {{"T", "e.xml", "Nope"}}, *conn, "XML-RS", 1);
        FAIL();
    } catch (const EVxError &e) {
        EXPECT_EQ(e.message(), "Invalid XML Element");
    }
    // A record element without children is itself the one column.
    dir().write("flat.xml", "<X><Code>A1</Code><Code>B2</Code></X>");
    xml.Gen_xml_Tables(dir().path(), {{"FLAT", "flat.xml", "Code"}}, *conn, "XML-RS", 2);
    EXPECT_EQ(rowsOf(*conn, "select Code from FLAT_2 order by RecordID_"), QList<QStringList>({{"A1"}, {"B2"}}));
}

TEST_P(XmlLibTest, ElementDocumentOfAQuery)
{
    conn->exec(QString("create table src (ID integer, NAME varchar(20), AMT %1, DT %2)")
                   .arg(GetParam() == Backend::Sqlite ? "real" : "float8", GetParam() == Backend::Sqlite ? "text" : "date"));
    conn->exec("insert into src values (-5, 'a<b', -1.25, '2024-02-29')");
    // This row shows what stands in for missing values: a null number is written as 0, and the
    // empty NAME as the word null.
    conn->exec("insert into src values (null, '', null, null)");
    SqlStatement q(*conn);
    // The quoted aliases keep the element names in upper case on PostgreSQL. Descending order puts
    // 'a<b' before the empty name, which fixes the order of the two records.
    q.setSql("select ID as \"ID\", NAME as \"NAME\", AMT as \"AMT\" from src order by NAME desc");
    q.exec();
    const QString path = dir().file("out.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QTextStream ts(&f);
    // The document is both returned and written to the stream. The row element comes from "Dest
    // Table!" with the blank and the exclamation mark taken out, giving DestTable.
    const QString text = xml.GenMSXmlFromQuery(q, "XML_DOC", "Dest Table!", "dd/mm/yyyy", "hh:nn:ss", &ts);
    // QTextStream buffers its output, so without the flush xmllint could find an incomplete file.
    ts.flush();
    f.close();
    EXPECT_EQ(text, "<XML_DOC><DestTable><ID>-5</ID><NAME>a&lt;b</NAME><AMT>-1.25</AMT></DestTable>"
                    "<DestTable><ID>0</ID><NAME>null</NAME><AMT>0</AMT></DestTable></XML_DOC>");
    EXPECT_EQ(xmllint(path), 0);
    // Only PostgreSQL has DT as a real date column; on SQLite it was created as text. The unquoted
    // name gives the element dt in lower case, and a null date is written as 31/12/9999.
    if (GetParam() == Backend::Postgres) {
        q.setSql("select DT from src order by NAME desc");
        q.exec();
        EXPECT_EQ(xml.GenMSXmlFromQuery(q, "XML_DOC", "R", "dd/mm/yyyy", "hh:nn:ss", nullptr),
                  "<XML_DOC><R><dt>29/02/2024</dt></R><R><dt>31/12/9999</dt></R></XML_DOC>");
    }
}

TEST_P(XmlLibTest, RecordsetWrittenAndStagedBackGivesTheSameRows)
{
    const bool lite = GetParam() == Backend::Sqlite;
    conn->exec(QString("create table src (ID integer, NAME varchar(30), AMT numeric(15,4), AT %1, ON_ %2)")
                   .arg(lite ? "datetime" : "timestamp", lite ? "integer" : "boolean"));
    // The name needs escaping in SQL as well as in XML. The time 02:30 on 31 March 2024 was
    // skipped by the change to summer time in Central Europe, so a conversion through local time
    // there would shift it, and the comparison would show it.
    conn->exec("insert into src values (1, 'O''Brien & <Co>', -12.5, '2024-03-31 02:30:00', " + QString(lite ? "1" : "true") + ")");
    conn->exec("insert into src values (2, null, null, null, null)");
    // An empty name next to the null name of row 2 checks that the two stay distinct on the way
    // through the file; 0.0001 is the smallest step that the column's four decimals allow.
    conn->exec("insert into src values (-3, '', 0.0001, '1999-12-31 23:59:59', " + QString(lite ? "0" : "false") + ")");
    SqlStatement q(*conn);
    q.setSql("select * from src order by ID");
    q.exec();
    const auto rs = TAdoRecordset::fromQuery(q);
    ASSERT_EQ(rs->rows.size(), 3);
    const QString path = dir().file("rs.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QTextStream ts(&f);
    xml.ADORecordsetToXML(rs.get(), &ts);
    ts.flush();
    f.close();
    EXPECT_EQ(xmllint(path), 0);
    // Without a recordset the result is an empty string, even though a stream is passed.
    EXPECT_EQ(xml.ADORecordsetToXML(nullptr, &ts), "");

    xml.Gen_xml_Tables(dir().path(), {{"RS", "rs.xml", "row"}}, *conn, "XML-ADO-RS", 7);
    auto staged = rowsOf(*conn, "select ID, NAME, AMT, AT, ON_ from RS_7 order by ID");
    auto source = rowsOf(*conn, "select ID, NAME, AMT, AT, ON_ from src order by ID");
    // Booleans stage as numbers; compare them as such.
    for (auto *rows : {&staged, &source})
        for (QStringList &r : *rows)
            r[4] = r[4] == "true" ? "1" : r[4] == "false" ? "0" : r[4];
    EXPECT_EQ(staged, source);
}

TEST_P(XmlLibTest, InsertByOrderAndElementNames)
{
    conn->exec("create table ordt (a varchar(5), b varchar(5), c varchar(5))");
    // Two values for three columns fill a and b from the left and leave c null. The result is 1
    // for the one row inserted.
    EXPECT_EQ(xml.InsertIntoTableByOrder(*conn, "ordt", {"1", "2"}), 1);
    // SQLite does not enforce the length in varchar(5) and takes the seven characters, while
    // PostgreSQL rejects them. Errors come back as -1 and not as an exception, as the missing
    // table on the next line shows too.
    EXPECT_EQ(xml.InsertIntoTableByOrder(*conn, "ordt", {"toolong", "2"}), GetParam() == Backend::Sqlite ? 1 : -1);
    EXPECT_EQ(xml.InsertIntoTableByOrder(*conn, "no_such", {"1"}), -1);
    EXPECT_EQ(rowsOf(*conn, "select a, b, c from ordt where a = '1'"), QList<QStringList>({{"1", "2", "<null>"}}));

    dir().write("n.xml", "<Root><R><A/><B><A/></B></R><R><C/></R></Root>");
    // The list starts with an entry to show that names are added behind what is there. The root
    // element is left out, and A is listed once, where it first occurs, although it appears again
    // inside B.
    QStringList names{"X"};
    xml.GetNodesList(dir().file("n.xml"), names);
    EXPECT_EQ(names, QStringList({"X", "R", "A", "B", "C"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, XmlLibTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
