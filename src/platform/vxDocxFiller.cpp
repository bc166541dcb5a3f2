#include "vxDocxFiller.h"

#include "vxError.h"

#include <QXmlStreamReader>
#include <quazip.h>
#include <quazipfile.h>

namespace vx::platform {

namespace {

const QString kBody = QStringLiteral("word/document.xml");

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The package is read without namespace processing, so that every declaration of the part is
// written back as it was (Word checks the prefixes its "Ignorable" list names); element names
// carry their "w:" prefix.
// Every element of the name below `root`, in document order.
QList<QDomElement> Elements(const QDomNode &root, const QString &localName)
{
    QList<QDomElement> out;
    const QString name = "w:" + localName;
    const QDomNodeList list = root.toElement().isNull() ? root.toDocument().elementsByTagName(name)
                                                        : root.toElement().elementsByTagName(name);
    for (int i = 0; i < list.size(); ++i)
        out << list.at(i).toElement();
    return out;
}

// The part as a DOM, every text node kept as it stands. QDomDocument's own parser drops text
// that is only blanks, and the word processor stores the blank between two words as a run of
// its own (<w:t xml:space="preserve"> </w:t>): those words would run together.
bool ParsePart(const QByteArray &xml, QDomDocument &document)
{
    document = QDomDocument();
    if (xml.startsWith("<?xml")) {
        const qsizetype end = xml.indexOf("?>");
        if (end < 0)
            return false;
        document.appendChild(document.createProcessingInstruction(
            QStringLiteral("xml"), QString::fromUtf8(xml.mid(5, end - 5)).trimmed()));
    }
    QXmlStreamReader reader(xml);
    QDomNode parent = document;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            QDomElement element = document.createElement(reader.qualifiedName().toString());
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations())
                element.setAttribute(ns.prefix().isEmpty() ? QStringLiteral("xmlns") : "xmlns:" + ns.prefix().toString(),
                                     ns.namespaceUri().toString());
            for (const QXmlStreamAttribute &a : reader.attributes())
                element.setAttribute(a.qualifiedName().toString(), a.value().toString());
            parent = parent.appendChild(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            parent = parent.parentNode();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                parent.appendChild(document.createCDATASection(reader.text().toString()));
            else if (!parent.isDocument())
                parent.appendChild(document.createTextNode(reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            parent.appendChild(document.createComment(reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            parent.appendChild(document.createProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                                    reader.processingInstructionData().toString()));
            break;
        default:
            break;
        }
    }
    return !reader.hasError() && !document.documentElement().isNull();
}

QDomElement Ancestor(QDomNode node, const QString &localName)
{
    for (node = node.parentNode(); !node.isNull(); node = node.parentNode())
        if (node.isElement() && node.toElement().tagName() == "w:" + localName)
            return node.toElement();
    return {};
}

// Run content that separates words without being text: a tab and a line break (python-docx and
// the word processor read them as "\t" and "\n").
QChar BoundaryOf(const QDomElement &e)
{
    if (e.parentNode().toElement().tagName() != QLatin1String("w:r"))
        return {};
    const QString name = e.tagName();
    if (name == QLatin1String("w:tab"))
        return u'\t';
    if (name == QLatin1String("w:br") || name == QLatin1String("w:cr"))
        return u'\n';
    return {};
}

// The text elements and word boundaries of a paragraph's own runs (not those of a paragraph
// nested in it), in document order.
void RunContent(const QDomElement &e, QList<QDomElement> &out)
{
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == QLatin1String("w:p"))
            continue;
        if (c.tagName() == QLatin1String("w:t") || !BoundaryOf(c).isNull())
            out << c;
        else
            RunContent(c, out);
    }
}

// XML 1.0 has no place for most control characters: a value holding one would make a document
// that no reader opens. The word processor's manual line break (11) and page break (12) become
// break elements, any other such character is dropped.
bool IsXmlChar(const QString &s, qsizetype i)
{
    const char16_t u = s[i].unicode();
    if (u < 0x20)
        return u == 9 || u == 10 || u == 13;
    if (u == 0xFFFE || u == 0xFFFF)
        return false;
    if (QChar::isHighSurrogate(u))
        return i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode());
    if (QChar::isLowSurrogate(u))
        return i > 0 && QChar::isHighSurrogate(s[i - 1].unicode());
    return true;
}

// Puts `value` into the text element `t` of a run: its text up to the first break stays in `t`;
// each break and the text after it follow as elements of their own in the same run.
void SetRunText(QDomDocument &document, QDomElement t, const QString &value)
{
    while (t.hasChildNodes())
        t.removeChild(t.firstChild());
    t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    QDomElement current = t;
    QString text;
    const auto flush = [&] {
        current.appendChild(document.createTextNode(text));
        text.clear();
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t u = value[i].unicode();
        if (u == 11 || u == 12) {
            flush();
            QDomElement br = document.createElement(QStringLiteral("w:br"));
            if (u == 12)
                br.setAttribute(QStringLiteral("w:type"), QStringLiteral("page"));
            current.parentNode().insertAfter(br, current);
            QDomElement next = document.createElement(QStringLiteral("w:t"));
            next.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            br.parentNode().insertAfter(next, br);
            current = next;
        } else if (IsXmlChar(value, i)) {
            text += value[i];
        }
    }
    flush();
}

} // namespace

TDocxDocument::TDocxDocument(const QString &templateFile)
{
    QuaZip zip(templateFile);
    if (!zip.open(QuaZip::mdUnzip))
        throw EInOutError("Cannot open the document template " + templateFile);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile part(&zip);
        if (!part.open(QIODevice::ReadOnly))
            throw EInOutError("Cannot read the document template " + templateFile);
        const QString name = zip.getCurrentFileName();
        entries_.insert(name, part.readAll());
        order_ << name;
    }
    if (!entries_.contains(kBody) || !ParsePart(entries_.value(kBody), document_))
        throw EInOutError("The document template " + templateFile + " is not a Word document");
}

bool TDocxDocument::HasBookmark(const QString &name) const
{
    for (const QDomElement &b : Elements(document_, QStringLiteral("bookmarkStart")))
        if (b.attribute(QStringLiteral("w:name")) == name)
            return true;
    return false;
}

QDomElement TDocxDocument::bookmarkRow(const QString &name) const
{
    for (const QDomElement &b : Elements(document_, QStringLiteral("bookmarkStart")))
        if (b.attribute(QStringLiteral("w:name")) == name) {
            const QDomElement row = Ancestor(b, QStringLiteral("tr"));
            if (row.isNull())
                throw EVxError("The bookmark " + name + " is not in a table row");
            return row;
        }
    throw EVxError("The requested member of the collection does not exist: bookmark " + name);
}

void TDocxDocument::AddTableRow(const QString &bookmark, const QStringList &values)
{
    QDomElement after = lastRow_.value(bookmark);
    const QDomElement model = bookmarkRow(bookmark);
    if (after.isNull())
        after = model;
    QDomElement row = document_.createElement(QStringLiteral("w:tr"));
    const QDomElement trPr = model.firstChildElement(QStringLiteral("w:trPr"));
    if (!trPr.isNull())
        row.appendChild(trPr.cloneNode(true));
    int i = 0;
    for (QDomElement tc = model.firstChildElement(QStringLiteral("w:tc")); !tc.isNull();
         tc = tc.nextSiblingElement(QStringLiteral("w:tc")), ++i) {
        QDomElement cell = document_.createElement(QStringLiteral("w:tc"));
        const QDomElement tcPr = tc.firstChildElement(QStringLiteral("w:tcPr"));
        if (!tcPr.isNull())
            cell.appendChild(tcPr.cloneNode(true));
        QDomElement p = document_.createElement(QStringLiteral("w:p"));
        const QDomElement modelP = tc.firstChildElement(QStringLiteral("w:p"));
        const QDomElement pPr = modelP.firstChildElement(QStringLiteral("w:pPr"));
        if (!pPr.isNull())
            p.appendChild(pPr.cloneNode(true));
        if (i < values.size() && !values[i].isEmpty()) {
            QDomElement r = document_.createElement(QStringLiteral("w:r"));
            const QList<QDomElement> runs = Elements(modelP, QStringLiteral("r"));
            if (!runs.isEmpty()) {
                const QDomElement rPr = runs.first().firstChildElement(QStringLiteral("w:rPr"));
                if (!rPr.isNull())
                    r.appendChild(rPr.cloneNode(true));
            }
            QDomElement t = document_.createElement(QStringLiteral("w:t"));
            r.appendChild(t);
            SetRunText(document_, t, values[i]);
            p.appendChild(r);
        }
        cell.appendChild(p);
        row.appendChild(cell);
    }
    after.parentNode().insertAfter(row, after);
    lastRow_.insert(bookmark, row);
}

int TDocxDocument::ReplaceAll(const QString &findText, const QString &replaceText)
{
    if (findText.isEmpty())
        return 0;
    int replaced = 0;
    for (const QDomElement &p : Elements(document_, QStringLiteral("p"))) {
        // The paragraph's text and, per character, the text element it lives in; a tab or a
        // break stands in the text as a word boundary that belongs to no element.
        QList<QDomElement> content;
        RunContent(p, content);
        QList<QDomElement> texts;
        QString all;
        QList<QPair<int, int>> at;  // text element index (-1 for a boundary), offset
        for (const QDomElement &e : content) {
            const QChar boundary = BoundaryOf(e);
            if (!boundary.isNull()) {
                at.append({-1, 0});
                all += boundary;
                continue;
            }
            const QString s = e.text();
            for (int k = 0; k < s.size(); ++k)
                at.append({int(texts.size()), k});
            all += s;
            texts << e;
        }
        QStringList values;
        for (const QDomElement &t : texts)
            values << t.text();
        bool changed = false;
        // From the end, so that the offsets of earlier matches stay valid; matches do not overlap.
        const qsizetype size = findText.size();
        for (qsizetype pos = all.lastIndexOf(findText); pos >= 0;
             pos = pos < size ? -1 : all.lastIndexOf(findText, pos - size)) {
            const qsizetype end = pos + findText.size();
            const bool startsWord = pos == 0 || !IsWordChar(all[pos - 1]) || !IsWordChar(findText[0]);
            const bool endsWord = end >= all.size() || !IsWordChar(all[end]);
            bool acrossBoundary = false;
            for (qsizetype c = pos; c < end; ++c)
                acrossBoundary = acrossBoundary || at[c].first < 0;
            if (!startsWord || !endsWord || acrossBoundary)
                continue;
            // The replacement goes where the match begins; its other characters are removed.
            for (qsizetype c = end - 1; c > pos; --c) {
                const auto [n, k] = at[c];
                values[n].remove(k, 1);
            }
            const auto [n0, k0] = at[pos];
            values[n0].replace(k0, 1, replaceText);
            ++replaced;
            changed = true;
        }
        if (!changed)
            continue;
        for (int n = 0; n < texts.size(); ++n)
            if (values[n] != texts[n].text())
                SetRunText(document_, texts[n], values[n]);
    }
    return replaced;
}

QStringList TDocxDocument::ParagraphTexts() const
{
    QStringList out;
    for (const QDomElement &p : Elements(document_, QStringLiteral("p"))) {
        QList<QDomElement> content;
        RunContent(p, content);
        QString s;
        for (const QDomElement &e : content)
            s += BoundaryOf(e).isNull() ? e.text() : QString(BoundaryOf(e));
        out << s;
    }
    return out;
}

void TDocxDocument::SaveAs(const QString &fileName) const
{
    QuaZip zip(fileName);
    if (!zip.open(QuaZip::mdCreate))
        throw EInOutError("Cannot create the document " + fileName);
    for (const QString &name : order_) {
        QuaZipFile part(&zip);
        if (!part.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            throw EInOutError("Cannot write the document " + fileName);
        part.write(name == kBody ? document_.toByteArray(-1) : entries_.value(name));
        part.close();
    }
    zip.close();
    if (zip.getZipError() != 0)
        throw EInOutError("Cannot write the document " + fileName);
}

} // namespace vx::platform
