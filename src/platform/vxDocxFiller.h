#pragma once
// A WordprocessingML document (.docx) filled in place of the word processor's automation: a
// copy of a template whose table rows are added below a bookmark's row, whose "#name"
// placeholders are replaced as whole words (also where the word processor split one over
// several runs of text; a tab or a line break ends a word as a blank does), and which is saved as
// a new file. The template's text is kept as it stands, blanks included. Values are written as
// XML text: the manual line break and page break characters become breaks, and the other
// characters that XML cannot hold are dropped.
#include <QByteArray>
#include <QDomDocument>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vx::platform {

class TDocxDocument {
public:
    // Reads the template; raises EInOutError when it cannot be read as a .docx.
    explicit TDocxDocument(const QString &templateFile);

    bool HasBookmark(const QString &name) const;
    // Adds one table row below the rows added so far at the bookmark (the first below the row
    // that holds the bookmark), made like that row: its row and cell properties and each
    // cell's first paragraph and run properties, the values typed into its cells in order
    // (cells beyond the values stay empty). Raises EVxError when the document has no such
    // bookmark or the bookmark is not inside a table row.
    void AddTableRow(const QString &bookmark, const QStringList &values);
    // Replaces every whole-word occurrence of `findText` in the document's paragraphs by
    // `replaceText`; the number of occurrences replaced.
    int ReplaceAll(const QString &findText, const QString &replaceText);
    // The document's paragraphs as plain text, a tab as "\t" and a break as "\n" (tests and checks).
    QStringList ParagraphTexts() const;

    // Writes the document as a new .docx; raises EInOutError when it cannot be written.
    void SaveAs(const QString &fileName) const;

private:
    QDomElement bookmarkRow(const QString &name) const;

    QMap<QString, QByteArray> entries_;  // every part of the package by name, in order
    QStringList order_;
    QDomDocument document_;
    QMap<QString, QDomElement> lastRow_;  // per bookmark, the row the next one goes below
};

} // namespace vx::platform
