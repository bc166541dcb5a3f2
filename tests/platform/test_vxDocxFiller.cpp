// The .docx filler on templates written by python-docx, read back by python-docx: a placeholder
// split over runs, a placeholder that is the start of a longer one, rows added below a bookmark
// in a table row in order with the row's look, texts with XML's special characters, and the
// errors of a missing bookmark and of a bookmark outside a table.
#include "DocxPython.h"
#include "platform/vxDocxFiller.h"
#include "platform/vxError.h"

#include <QTemporaryDir>

using vx::platform::TDocxDocument;

TEST(DocxFiller, PlaceholdersRowsAndErrors)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("template.docx");
    vxtest::MakeDocx(source,
                     "p = doc.add_paragraph('Total: #To')\n"
                     "p.add_run('ta').bold = True\n"
                     "p.add_run('l and #TotalTax, #Total.')\n"
                     "head = doc.add_paragraph('Report #Name')\n"
                     "bookmark(head, 'Start')\n"
                     "t = doc.add_table(rows=2, cols=3)\n"
                     "t.rows[0].cells[0].text = 'Seq'\n"
                     "t.rows[1].cells[0].text = 'footer row'\n"
                     "r = t.rows[0].cells[1].paragraphs[0].add_run('Name')\n"
                     "r.bold = True\n"
                     "bookmark(t.rows[0].cells[0].paragraphs[0], 'Rows')\n");
    TDocxDocument doc(source);
    EXPECT_EQ(doc.ReplaceAll("#Total", "1,234"), 2) << "#TotalTax is another word";
    EXPECT_EQ(doc.ReplaceAll("#Name", "<a & \"b\">"), 1);
    EXPECT_TRUE(doc.HasBookmark("Rows"));
    doc.AddTableRow("Rows", {"1", "first", "x"});
    doc.AddTableRow("Rows", {"2", "second"});
    try {
        doc.AddTableRow("Missing", {"1"});
        ADD_FAILURE() << "no such bookmark";
    } catch (const vx::EVxError &e) {
        EXPECT_TRUE(e.message().contains("Missing"));
    }
    EXPECT_THROW(doc.AddTableRow("Start", {"1"}), vx::EVxError) << "not in a table row";
    const QString out = dir.filePath("filled.docx");
    doc.SaveAs(out);

    const vxtest::DocxText text = vxtest::ReadDocx(out);
    ASSERT_GE(text.paragraphs.size(), 2);
    EXPECT_EQ(text.paragraphs[0], "Total: 1,234 and #TotalTax, 1,234.");
    EXPECT_EQ(text.paragraphs[1], "Report <a & \"b\">");
    ASSERT_EQ(text.tables.size(), 1);
    const QList<QStringList> expected{{"Seq", "Name", ""}, {"1", "first", "x"}, {"2", "second", ""}, {"footer row", "", ""}};
    EXPECT_EQ(text.tables[0], expected);
    EXPECT_THROW(TDocxDocument(dir.filePath("none.docx")), vx::EInOutError);
}
