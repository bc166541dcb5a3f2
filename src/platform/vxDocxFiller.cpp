#include "vxDocxFiller.h"

#include "vxError.h"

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

QDomElement Ancestor(QDomNode node, const QString &localName)
{
    for (node = node.parentNode(); !node.isNull(); node = node.parentNode())
        if (node.isElement() && node.toElement().tagName() == "w:" + localName)
            return node.toElement();
    return {};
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
    if (!entries_.contains(kBody) || !document_.setContent(entries_.value(kBody), false))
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
            t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            t.appendChild(document_.createTextNode(values[i]));
            r.appendChild(t);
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
        // The paragraph's text and, per character, the text node it lives in.
        QList<QDomElement> texts;
        for (const QDomElement &t : Elements(p, QStringLiteral("t")))
            if (Ancestor(t, QStringLiteral("p")) == p)
                texts << t;
        QString all;
        QList<QPair<int, int>> at;  // node index, offset
        for (int n = 0; n < texts.size(); ++n) {
            const QString s = texts[n].text();
            for (int k = 0; k < s.size(); ++k)
                at.append({n, k});
            all += s;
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
            if (!startsWord || !endsWord)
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
        for (int n = 0; n < texts.size(); ++n) {
            QDomElement t = texts[n];
            while (t.hasChildNodes())
                t.removeChild(t.firstChild());
            t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            t.appendChild(document_.createTextNode(values[n]));
        }
    }
    return replaced;
}

QStringList TDocxDocument::ParagraphTexts() const
{
    QStringList out;
    for (const QDomElement &p : Elements(document_, QStringLiteral("p"))) {
        QString s;
        for (const QDomElement &t : Elements(p, QStringLiteral("t")))
            s += t.text();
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
