// The job summary report on SQLite and the PostgreSQL fixture: the edge cases of the definition
// file as one table (each a definition, a template written by python-docx and what python-docx
// reads back), and the shipped definition and template filled for a journaled run, read by
// python-docx and by LibreOffice.
#include "DocxPython.h"
#include "JobRunTestTemplate.h"
#include "client/jobs/ucReports.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

using namespace vxtest;
using namespace vx::client;

namespace {

// The template of the edge cases: one paragraph per placeholder, a table under bookmark T0 and
// one under T1.
const QString kTemplate = QStringLiteral(
    "for name in ['#Plain', '#Rate', '#Money', '#Rows', '#Sum', '#Sum2', '#Calc', '#Name$x']:\n"
    "    doc.add_paragraph(name)\n"
    "for b in ['T0', 'T1']:\n"
    "    t = doc.add_table(rows=1, cols=3)\n"
    "    t.rows[0].cells[0].text = b\n"
    "    bookmark(t.rows[0].cells[0].paragraphs[0], b)\n");

// Each test runs once per backend, on a repository and a temporary folder of its own. SetUp
// journals one run and makes the template t.docx; run() then turns a definition text into a file
// and prints it for that run, so a case needs no more than the text of its definition.
class SummaryReportTest : public ::testing::TestWithParam<Backend> {
protected:
    // The repository is built from the parameter in the constructor, so it is ready when SetUp
    // inserts its rows.
    SummaryReportTest() : repo(GetParam()) {}
    void SetUp() override
    {
        // The name holds the characters <, > and &, which XML reserves. The test of the shipped
        // files expects them back unchanged, which works only if they are escaped when written
        // into the document.
        repo.insert("IMP_MAIN", {{"iMainCode", 1}, {"iVerNum", 1}, {"sName", "Daily <load> & co"}, {"sCreatedBy", "T"},
                                 {"iErrorSetCode", 0}});
        // The journal row carries the pair Job and 1 that the tests pass to PrintReport, and the
        // main code and version of the IMP_MAIN row above. Changing one of these values here
        // breaks the link between the run and its name.
        repo.insert("Sys_Jobs_Jnl", {{"iJobCode", Job}, {"iJobRunSeq", 1}, {"iMainCode", 1}, {"iVerNum", 1},
                                     {"sStatus", "Completed"}, {"sProcSvr", "SRV"}, {"iJobType", 0}, {"sSubmitedBy", "ANN"}, {"sJobType", "ETL"}});
        // The values are picked for their formats: 1234.5 rounds to $1,235, 0.125 to 0.13, the two
        // amounts add up to 1244.50, and the null NAME must give an empty cell.
        repo.exec("create table RPT (K integer, AMT numeric(12,2), RATE numeric(12,4), NAME varchar(20))");
        repo.exec("insert into RPT values (1, 1234.5, 0.125, 'one')");
        repo.exec("insert into RPT values (2, 10, 2, null)");
        // Printing writes to out.docx, so this one template serves all the cases of a test in
        // turn.
        MakeDocx(dir.filePath("t.docx"), kTemplate);
    }
    // Writes the definition to d.rep and prints the journaled run with it. An empty templateFile
    // stands for t.docx. The result holds the error text and the path of the document, which the
    // caller reads back itself.
    TSummaryResult run(const QString &definition, const QString &templateFile = QString())
    {
        // The same file is used for each call; Truncate keeps the end of a longer earlier
        // definition from staying behind a shorter one.
        QFile rep(dir.filePath("d.rep"));
        rep.open(QIODevice::WriteOnly | QIODevice::Truncate);
        rep.write(definition.toUtf8());
        // Closing flushes the text to disk before PrintReport opens the file by its path.
        rep.close();
        // Without this a document left by the previous case could be read as the result of this
        // one.
        QFile::remove(dir.filePath("out.docx"));
        TucReports report(repo.dm->Main());
        return report.PrintReport(templateFile.isEmpty() ? dir.filePath("t.docx") : templateFile, dir.filePath("d.rep"),
                                  Job, 1, dir.filePath("out.docx"));
    }
    ServerRepo repo;
    QTemporaryDir dir;
};

// The document as LibreOffice's text conversion gives it; empty when LibreOffice could not open it.
QString LibreOfficeText(const QTemporaryDir &dir, const QString &document)
{
    // The converter names its output after the input and puts it in the --outdir folder, so
    // summary.docx becomes summary.txt in the same temporary folder.
    const QString txt = dir.filePath(QFileInfo(document).completeBaseName() + ".txt");
    // An old text file would hide a failed conversion, because the existence of the file is what
    // is tested below.
    QFile::remove(txt);
    QProcess lo;
    // A user profile inside the temporary folder keeps the conversion apart from a LibreOffice
    // that is already running and from the settings of the user.
    lo.start("soffice", {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("lo")).toString(), "--headless",
                         "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.path(), document});
    // The wait is up to three minutes, since the first start with an empty profile has to create
    // that profile.
    EXPECT_TRUE(lo.waitForFinished(180000));
    QFile file(txt);
    // A missing output file is taken as the failure to open the document; the failure message then
    // carries what soffice wrote to its error output.
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "LibreOffice did not open " << document.toStdString() << ": " << lo.readAllStandardError().constData();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Both run values appear in the condition because a statement that names only one of them fails,
// as a case below shows. For the journaled run the condition holds and both rows come back in the
// order of K.
const QString kRows = QStringLiteral("select K, AMT, RATE, NAME from RPT where :JobCode > 0 and :iJobRunSeq > 0 order by K");
// The same columns with a condition that is false for the run, so the statement is valid but gives
// no row.
const QString kNoRows = QStringLiteral("select K, AMT, RATE, NAME from RPT where :JobCode < 0 and :iJobRunSeq > 0");

} // namespace

// Runs the table of definitions one after the other, then checks two situations that need another
// template or a missing definition file.
TEST_P(SummaryReportTest, EdgeCasesOfTheDefinition)
{
    // One definition with its expected outcome. A case fills in just the parts it is about; the
    // loop skips the comparison of an empty list.
    struct Case {
        const char *what;
        QString definition;
        QString error;                 // a part of the error text; empty: none
        QStringList paragraphs;        // the first eight paragraphs; empty: not checked
        QList<QStringList> table0;     // rows of the first table; empty: not checked
    };
    // The common start of a section 0. It ends after the SQL line, so a case goes on with Fields
    // and the other keys of the same section.
    const QString T0 = "[BOOK_MARK0]\nName=T0\nSQL=" + kRows + "\n";
    // Placeholders that a definition does not fill stay in the text, so the paragraph lists show
    // both what was replaced and what was left alone. With Two=2 the sum 1234.5 + 10 = 1244.5
    // gives Calc = $2,489. With two sections that both sum AMT$, Sum shows 1244.50 after the
    // first, while Sum2, calculated at the end, shows $2,489, the two sums added. Rows+One gives 1
    // although Rows itself is 2, because the row count does not enter the calculation.
    const Case cases[] = {
        {"no [BOOK_MARK_CNT]: only section 0",
         T0 + "Fields=K,NAME\nCount_Field=Rows\n[BOOK_MARK1]\nName=T1\nSQL=" + kRows + "\nFields=K,NAME\n",
         {}, {"#Plain", "#Rate", "#Money", "2", "#Sum", "#Sum2", "#Calc", "#Name$x"},
         {{"T0", "", ""}, {"1", "one", ""}, {"2", "", ""}}},
        {"count 3 with section 0 missing",
         "[BOOK_MARK_CNT]\ncount=3\n[BOOK_MARK2]\nName=T0\nSQL=" + kRows + "\nFields=K\nCount_Field=Rows\n",
         {}, {"#Plain", "#Rate", "#Money", "2", "#Sum", "#Sum2", "#Calc", "#Name$x"}, {}},
        {"fields without a row",
         "[FIELDS]\nK,RATE%,AMT$=" + kNoRows + "\n", {}, {}, {}},
        {"a table without rows: count 0, sums 0",
         "[BOOK_MARK0]\nName=T0\nSQL=" + kNoRows + "\nFields=K,AMT$\nCount_Field=Rows\nAMT$=Sum\n",
         {}, {"#Plain", "#Rate", "#Money", "0", "0", "#Sum2", "#Calc", "#Name$x"}, {{"T0", "", ""}}},
        {"money and rate cells keep their blanks; sums; a calculated field over a sum and a value",
         "[CONST]\nTwo=2\n[BOOK_MARK0]\nName=T0\nSQL=" + kRows +
             "\nFields=AMT$,RATE%,NAME\nAMT$=Sum\n[CALCFIELDS]\nCalc$=Sum*Two\n",
         {}, {"#Plain", "#Rate", "#Money", "#Rows", "1244.50", "#Sum2", "$2,489", "#Name$x"},
         {{"T0", "", ""},
          {QString("$1,235").rightJustified(15), QString("0.13").rightJustified(15), "one"},
          {QString("$10").rightJustified(15), QString("2.00").rightJustified(15), ""}}},
        {"a NULL in a money column stops the report",
         "[BOOK_MARK0]\nName=T0\nSQL=select NAME from RPT where :JobCode > 0 and :iJobRunSeq > 0 order by K\nFields=NAME$,NAME\n",
         "is not a valid floating point value", {}, {}},
        {"a blank after a comma names another column", "[FIELDS]\nK, NAME=" + kRows + "\n", "not found", {}, {}},
        {"a name with both markers is a rate keeping its $",
         "[CONST]\nName$x=3\n[CALCFIELDS]\nName$x%=Name$x\n", {}, {"#Plain", "#Rate", "#Money", "#Rows", "#Sum", "#Sum2", "#Calc", "3.00"}, {}},
        {"a statement naming one run value fails on the other",
         "[FIELDS]\nK=select K from RPT where K = :JobCode\n", "iJobRunSeq", {}, {}},
        {"a target of two sections is filled after the first",
         "[BOOK_MARK_CNT]\ncount=1\n" + T0 + "Fields=K,AMT$\nAMT$=Sum\n[BOOK_MARK1]\nName=T1\nSQL=" + kRows +
             "\nFields=K,AMT$\nAMT$=Sum\n[CALCFIELDS]\nSum2$=Sum\n",
         {}, {"#Plain", "#Rate", "#Money", "#Rows", "1244.50", "$2,489", "#Calc", "#Name$x"}, {}},
        {"a row count is no field",
         "[CONST]\nOne=1\n" + T0 + "Fields=K,NAME\nCount_Field=Rows\n[CALCFIELDS]\nCalc=Rows+One\n", {},
         {"#Plain", "#Rate", "#Money", "2", "#Sum", "#Sum2", "1", "#Name$x"}, {}},
        {"a missing bookmark stops the report", "[BOOK_MARK0]\nName=Nowhere\nSQL=" + kRows + "\nFields=K\n", "Nowhere", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TSummaryResult r = run(c.definition);
        // The expected error is a fragment, such as the name of the unbound run value, so the
        // wording around it may differ between the backends.
        if (c.error.isEmpty())
            EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        else
            EXPECT_TRUE(r.error.contains(c.error)) << r.error.toStdString();
        // This is an ASSERT because the lines below read the document; when it fails, the
        // remaining cases are not run either.
        ASSERT_EQ(r.document, dir.filePath("out.docx")) << "what was filled is saved, also after an error";
        const DocxText text = ReadDocx(r.document);
        if (!c.paragraphs.isEmpty())
            EXPECT_EQ(text.paragraphs.mid(0, 8), c.paragraphs);
        // value(0) gives an empty table when the document has none, so the comparison fails
        // instead of reading past the end of the list.
        if (!c.table0.isEmpty())
            EXPECT_EQ(text.tables.value(0), c.table0);
    }
    // Fields without a row: a plain field 0, a rate 0.00, money $0.
    {
        // The three placeholders share one paragraph here, which also shows that they are replaced
        // separately within one text.
        MakeDocx(dir.filePath("f.docx"), "doc.add_paragraph('#K #RATE #AMT')");
        const TSummaryResult r = run("[FIELDS]\nK,RATE%,AMT$=" + kNoRows + "\n", dir.filePath("f.docx"));
        EXPECT_EQ(ReadDocx(r.document).paragraphs.value(0), "0 0.00 $0");
    }
    // A definition file that does not exist is different from a faulty definition: the error names
    // the path and no document is produced.
    const TSummaryResult missing = TucReports(repo.dm->Main()).PrintReport(dir.filePath("t.docx"), dir.filePath("none.rep"),
                                                                            Job, 1, dir.filePath("x.docx"));
    EXPECT_EQ(missing.error, "Report definition file:" + dir.filePath("none.rep") + " not found");
    EXPECT_TRUE(missing.document.isEmpty());
}

// Fills the shipped definition and template from journal rows with known totals and reads the
// result with two independent readers.
TEST_P(SummaryReportTest, ShippedFilesGiveADocumentBothReadersOpen)
{
    // The sequences are inserted out of order, so Step 1 in the first data row and Step 3 in the
    // last must come from sorting and not from the order of insertion.
    for (int seq : {2, 1, 3})
        repo.insert("IMP_CFG", {{"iCfgCode", seq}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", seq},
                                {"sDescription", "Step " + QString::number(seq)}});
    // The counts give 100 + 200 + 300 = 600 rows read and 1 + 2 + 3 = 6 rejected, so 594 of 600
    // are accepted, which is 99.00 %.
    for (int seq : {1, 2, 3})
        repo.insert("Sys_Jobs_SrcCnt", {{"iJobCode", Job}, {"iJobRunSeq", 1}, {"iCfgCode", seq},
                                        {"iSourceCnt", 100 * seq}, {"iRejcted", seq}});
    // One destination row gives the line with one table and 590 inserted; with the 4 updates it
    // matches the 594 accepted rows.
    repo.insert("Sys_Jobs_DstCnt", {{"iJobCode", Job}, {"iJobRunSeq", 1}, {"iCfgCode", 1}, {"sTblName", "DST"},
                                    {"iInserted", 590}, {"iUpdated", 4}, {"iDeleted", 0}, {"iRejcted", 0}});
    const TSummaryResult r = TucReports(repo.dm->Main()).PrintReport(
        VX_REPORTS_DIR "/Job_Summary.docx", VX_REPORTS_DIR "/Job_Summary.rep", Job, 1, dir.filePath("summary.docx"));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    const DocxText text = ReadDocx(r.document);
    EXPECT_EQ(text.paragraphs.value(0), "Job Summary: Daily <load> & co");
    EXPECT_TRUE(text.paragraphs.contains("Status: Completed"));
    EXPECT_TRUE(text.paragraphs.contains("Sequences: 3   Read: 600   Rejected: 6   Accepted: 99.00 %"));
    EXPECT_TRUE(text.paragraphs.contains("Tables: 1   Inserted: 590"));
    // The table is indexed below without a range check, so the number of tables has to be right
    // before going on.
    ASSERT_EQ(text.tables.size(), 2);
    // One heading row and one row for each of the three sequences.
    EXPECT_EQ(text.tables[0].size(), 4);
    EXPECT_EQ(text.tables[0][1], (QStringList{"1", "Step 1", "100", "1"}));
    EXPECT_EQ(text.tables[0][3], (QStringList{"3", "Step 3", "300", "3"}));
    // A # left in the text would be a placeholder that the shipped definition does not fill.
    for (const QString &p : text.paragraphs)
        EXPECT_FALSE(p.contains('#')) << p.toStdString();

    const QString all = LibreOfficeText(dir, r.document);
    EXPECT_TRUE(all.contains("Job Summary: Daily <load> & co"));
    EXPECT_TRUE(all.contains("Step 2"));
}

// Placeholders as the word processor stores text: the blank between two words as a run of its
// own, a tab or a line break right after a placeholder. Values holding the word processor's
// manual line break and a character XML cannot hold, in a placeholder and in a table cell.
TEST_P(SummaryReportTest, BlanksTabsBreaksAndControlCharacters)
{
    // \x0b is the manual line break and \x01 the character XML cannot hold. Each escape is
    // followed by a t, which is no hex digit, so the escape ends where it should; a letter from a
    // to f there would be read as part of it.
    repo.insert("RPT", {{"K", 3}, {"AMT", 1}, {"RATE", 1}, {"NAME", QString("one\x0btwo\x01three")}});
    MakeDocx(dir.filePath("w.docx"),
             "p = doc.add_paragraph('Name:')\n"
             "for text in [' ', '#Name', ' ', 'end']:\n"
             "    p.add_run(text)\n"
             "p = doc.add_paragraph('Total: #Total')\n"
             "p.add_run().add_tab()\n"
             "p.add_run('EUR')\n"
             "r = doc.add_paragraph().add_run('#Total')\n"
             "r.add_break()\n"
             "r.add_text('per run')\n"
             "doc.add_paragraph('Note: #Note.')\n"
             "t = doc.add_table(rows=1, cols=2)\n"
             "t.rows[0].cells[0].text = 'K'\n"
             "bookmark(t.rows[0].cells[0].paragraphs[0], 'T0')\n");
    // Restricts the statements to the row inserted above and still names both run values.
    const QString row3 = QStringLiteral(" from RPT where K = 3 and :JobCode > 0 and :iJobRunSeq > 0");
    // The key lists the placeholders and the statement follows the first equals sign; the later
    // one in K = 3 belongs to the SQL.
    const TSummaryResult r = run("[FIELDS]\nName,Total,Note=select 'Ann Lee' as Name, 12 as Total, NAME as Note" + row3 +
                                     "\n[BOOK_MARK0]\nName=T0\nSQL=select K, NAME" + row3 + "\nFields=K,NAME\n",
                                 dir.filePath("w.docx"));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    const DocxText text = ReadDocx(r.document);
    // The line break in the value comes back as a newline and the control character is dropped, so
    // two and three join up. The full stop after #Note is not taken as part of the name.
    EXPECT_EQ(text.paragraphs.mid(0, 4),
              (QStringList{"Name: Ann Lee end", "Total: 12\tEUR", "12\nper run", "Note: one\ntwothree."}));
    EXPECT_EQ(text.tables.value(0), (QList<QStringList>{{"K", ""}, {"3", "one\ntwothree"}}));
    const QString all = LibreOfficeText(dir, r.document);
    // The texts are searched for in pieces without line ends, so the check does not depend on how
    // the conversion writes a line break.
    for (const char *line : {"Name: Ann Lee end", "Total: 12\tEUR", "per run", "twothree."})
        EXPECT_TRUE(all.contains(QLatin1String(line))) << line << " in " << all.toStdString();
    EXPECT_FALSE(all.contains('#')) << all.toStdString();
}

// Needs no database, so it is a plain test outside the fixture and runs once.
TEST(SummaryReportNames, MarkersAndNames)
{
    // With both markers in a name the percent sign decides. It is then also the one that is
    // stripped, which is why the $ survives in A$b below.
    EXPECT_EQ(TucReports::MarkerOf("A%$b"), "%");
    EXPECT_EQ(TucReports::WithoutMarkers("A%$b%"), "A$b");
    EXPECT_EQ(TucReports::WithoutMarkers("$Amt$"), "Amt");
    // Without a configured folder the name is derived from the path of the program: its last part
    // is replaced by Reports/.
    EXPECT_EQ(TucReports::ReportsFolder("", "/opt/app/Verantix"), "/opt/app/Reports/");
    QTemporaryDir dir;
    const QString first = TucReports::NewDocumentName(dir.path(), 7, 2);
    EXPECT_TRUE(first.endsWith("Job_Summary_7_2.docx"));
    // Opening for writing creates the file, and the temporary object closes it at the end of the
    // statement. The name is now taken, so the next call has to add _2.
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_TRUE(TucReports::NewDocumentName(dir.path(), 7, 2).endsWith("Job_Summary_7_2_2.docx"));
}

INSTANTIATE_TEST_SUITE_P(Backends, SummaryReportTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
