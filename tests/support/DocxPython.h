#pragma once
// .docx files made and read by python-docx (Debian's /usr/bin/python3): templates written the
// way a word processor writes them, and documents read back by an independent reader.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace vxtest {

// Runs `body` with `path` bound to the file and `doc` a new python-docx Document, then saves it.
// `bookmark(paragraph, name)` wraps a paragraph in a bookmark.
inline void MakeDocx(const QString &path, const QString &body)
{
    const QString script = QStringLiteral(
        "import sys\n"
        "from docx import Document\n"
        "from docx.oxml import OxmlElement\n"
        "from docx.oxml.ns import qn\n"
        "path = sys.argv[1]\n"
        "doc = Document()\n"
        "_ids = [0]\n"
        "def bookmark(paragraph, name):\n"
        "    s = OxmlElement('w:bookmarkStart'); s.set(qn('w:id'), str(_ids[0])); s.set(qn('w:name'), name)\n"
        "    e = OxmlElement('w:bookmarkEnd'); e.set(qn('w:id'), str(_ids[0])); _ids[0] += 1\n"
        "    paragraph._p.insert(0, s); paragraph._p.append(e)\n") +
                           body + QStringLiteral("\ndoc.save(path)\n");
    QProcess py;
    py.start("/usr/bin/python3", {"-c", script, path});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
}

struct DocxText {
    QStringList paragraphs;
    QList<QList<QStringList>> tables;  // table, row, cells
};

// The document's body paragraphs and tables as python-docx reads them.
inline DocxText ReadDocx(const QString &path)
{
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, json\nfrom docx import Document\nd = Document(sys.argv[1])\n"
              "print(json.dumps({'p': [p.text for p in d.paragraphs], 't': [[[c.text for c in r.cells] for r in t.rows] "
              "for t in d.tables]}))",
              path});
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    DocxText out;
    for (const QJsonValue &p : o.value("p").toArray())
        out.paragraphs << p.toString();
    for (const QJsonValue &t : o.value("t").toArray()) {
        QList<QStringList> rows;
        for (const QJsonValue &r : t.toArray()) {
            QStringList cells;
            for (const QJsonValue &c : r.toArray())
                cells << c.toString();
            rows << cells;
        }
        out.tables << rows;
    }
    return out;
}

} // namespace vxtest
