#include "jobmanager/ucSoapEnvelope.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vx::jobmanager {

namespace {

[[noreturn]] void Refuse(const QString &why)
{
    throw ESoapRequestError(why);
}

// Moves to the next start or end element; a document type declaration is refused, since
// nothing a SOAP client sends needs one and its entities could blow up the text.
QXmlStreamReader::TokenType NextElement(QXmlStreamReader &xml)
{
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            Refuse("A document type declaration is not accepted");
        if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::EndElement)
            return token;
    }
    if (xml.hasError())
        Refuse("Malformed request: " + xml.errorString());
    return QXmlStreamReader::EndDocument;
}

// Text of a simple element whose start tag was just read; raises on child elements. Any
// ProviderName element met on the way is remembered.
QString SimpleText(QXmlStreamReader &xml)
{
    QString text;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            Refuse("A document type declaration is not accepted");
        if (token == QXmlStreamReader::Characters)
            text += xml.text();
        else if (token == QXmlStreamReader::EndElement)
            return text;
        else if (token == QXmlStreamReader::StartElement)
            Refuse("Argument " + xml.name().toString() + " is not a simple value");
    }
    Refuse("Malformed request: " + xml.errorString());
}

// Elements and attributes a body may hold: every operation of the interface fits within a few
// dozen of each (envelope, namespace declarations, up to five typed arguments, multi-ref parts),
// and the XML reader's cost per start tag grows with the square of its attributes.
constexpr int kMaxSoapElements = 256;
constexpr int kMaxSoapAttributes = 256;

// One pass over the text the reader will read, following the reader's grammar, so that a body
// built to make the reader slow is refused before it is read. Start tags and their attributes are
// counted. A document type declaration or processing instruction (the XML declaration aside) is
// refused where it begins: a SOAP message holds neither, and the first could blow up the text.
// Comments and CDATA sections end where the reader ends them, at the first closing mark, so
// nothing inside one hides what follows it; quoted attribute values may hold anything. At any
// other "<!" the reader stops with an error, and so does the pass. A comment, CDATA section,
// attribute value or XML declaration still open at the end of the text is refused here: the
// reader would scan it to the end first, at a cost growing faster than the text.
void CheckMarkup(QStringView text)
{
    const qsizetype n = text.size();
    const auto startsAt = [&](qsizetype i, QLatin1StringView s) { return text.sliced(i).startsWith(s); };
    const auto skipPast = [&](qsizetype from, QLatin1StringView end, const char *what) {
        const qsizetype at = text.indexOf(end, from);
        if (at < 0)
            Refuse(QStringLiteral("Malformed request: %1 is not closed").arg(QLatin1StringView(what)));
        return at + end.size();
    };
    const auto isSpace = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    int elements = 0, attributes = 0;
    qsizetype i = 0;
    // Attributes are names followed by "=" outside quotes, counted up to the tag's end (where
    // `ends` holds outside quotes); returns where the end begins, or n.
    const auto countAttributes = [&](qsizetype from, auto ends) {
        char16_t quote = 0;
        for (; from < n && (quote || !ends(from)); ++from) {
            const char16_t c = text[from].unicode();
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'=' && ++attributes > kMaxSoapAttributes) {
                Refuse("The request holds more attributes than any operation takes");
            }
        }
        if (quote)
            Refuse("Malformed request: an attribute value is not closed");
        return from;
    };
    // The reader reads the declaration's pseudo-attributes as attributes (namespace declarations
    // among them), so they count as a start tag's do.
    if (startsAt(0, QLatin1StringView("<?xml")) && n > 5 && isSpace(text[5])) {
        i = countAttributes(5, [&](qsizetype at) { return startsAt(at, QLatin1StringView("?>")); });
        if (i >= n)
            Refuse("Malformed request: the XML declaration is not closed");
        i += 2;
    }
    while (i < n) {
        const qsizetype lt = text.indexOf(QLatin1Char('<'), i);
        if (lt < 0)
            break;
        i = lt + 1;
        if (startsAt(i, QLatin1StringView("?")))
            Refuse("A processing instruction is not accepted");
        if (startsAt(i, QLatin1StringView("!--"))) {
            i = skipPast(i + 3, QLatin1StringView("-->"), "a comment");
            continue;
        }
        if (startsAt(i, QLatin1StringView("![CDATA["))) {
            i = skipPast(i + 8, QLatin1StringView("]]>"), "a CDATA section");
            continue;
        }
        if (startsAt(i, QLatin1StringView("!DOCTYPE")))
            Refuse("A document type declaration is not accepted");
        if (startsAt(i, QLatin1StringView("!")))
            return;
        if (startsAt(i, QLatin1StringView("/")))
            continue;  // an end tag holds a name and blanks only
        if (i >= n)
            break;
        if (++elements > kMaxSoapElements)
            Refuse("The request holds more elements than any operation takes");
        i = countAttributes(i, [&](qsizetype at) { return text[at] == u'>'; });
    }
}

// The encoding named by the XML declaration at the start of the text; empty without one.
QString DeclaredEncoding(QStringView text)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^<\?xml\s[^>]*?\sencoding\s*=\s*(["'])(.*?)\1)"));
    const qsizetype end = text.indexOf(QLatin1StringView("?>"));
    if (!text.startsWith(QLatin1StringView("<?xml")) || end < 0)
        return {};
    return declaration.match(text.first(end)).captured(2);
}

// The body as text. Only UTF-8 and UTF-16 (either byte order, with or without a byte-order mark)
// are read: the XML reader would take any encoding a declaration names, EBCDIC among them, and
// its text must be the text the counts were made on. The reader is given the decoded text, so
// that it reads what was counted and nothing else.
QString DecodeRequest(const QByteArray &body)
{
    using E = QStringConverter;
    // Found as the reader finds it: a byte-order mark, or the bytes of "<" in UTF-16 or UTF-32.
    const E::Encoding found = E::encodingForData(body, u'<').value_or(E::Utf8);
    const auto written = [found] {
        switch (found) {
        case E::Utf8: return QStringLiteral("UTF-8");
        case E::Utf16LE: return QStringLiteral("UTF-16LE");
        case E::Utf16BE: return QStringLiteral("UTF-16BE");
        default: return QStringLiteral("UTF-32");
        }
    };
    if (found != E::Utf8 && found != E::Utf16LE && found != E::Utf16BE)
        Refuse("The request is written in " + written() + "; only UTF-8 and UTF-16 are accepted");
    // Stateless: the body is whole, so a character cut short at its end is an error, not one to
    // be continued.
    QStringDecoder decoder(found, E::Flag::Stateless);
    QString text = decoder(body);
    const QString declared = DeclaredEncoding(text);
    if (!declared.isEmpty()) {
        // Names as the reader matches them: "utf-8", "UTF8" and "utf_16le" are UTF-8 and UTF-16LE.
        const auto named = E::encodingForName(declared.toLatin1().constData());
        const bool utf16 = found == E::Utf16LE || found == E::Utf16BE;
        if (!named || (*named != E::Utf8 && *named != E::Utf16 && *named != E::Utf16LE && *named != E::Utf16BE))
            Refuse("The request's encoding " + declared + " is not accepted; only UTF-8 and UTF-16 are");
        const bool fits = *named == E::Utf16 ? utf16 : *named == found;
        if (!fits)
            Refuse("The request declares the encoding " + declared + " but is written in " + written());
    }
    // The UTF-16 decoder lets a lone surrogate through, and the reader would take it.
    if (decoder.hasError() || !QStringView(text).isValidUtf16())
        Refuse("Malformed request: the text is not valid " + written());
    return text;
}

} // namespace

TSoapCall ParseSoapRequest(const QByteArray &body)
{
    const QString text = DecodeRequest(body);
    CheckMarkup(text);
    QXmlStreamReader xml(text);
    TSoapCall call;
    if (NextElement(xml) != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Envelope"))
        Refuse("The request is no SOAP envelope");

    // Header (ignored) and Body.
    bool inBody = false;
    while (!inBody) {
        if (NextElement(xml) != QXmlStreamReader::StartElement)
            Refuse("The SOAP envelope has no Body");
        if (xml.name() == QLatin1String("Body"))
            inBody = true;
        else
            xml.skipCurrentElement();
    }
    if (NextElement(xml) != QXmlStreamReader::StartElement)
        Refuse("The SOAP Body holds no operation");
    call.operation = xml.name().toString();
    call.operationNs = xml.namespaceUri().toString();

    // Arguments: the operation element's children, each a simple value.
    while (NextElement(xml) == QXmlStreamReader::StartElement) {
        const QString name = xml.name().toString();
        const QString value = SimpleText(xml);
        if (name == QLatin1String("ProviderName"))
            call.providerName = value;
        // One value per argument: a service that took the first or the last of two would read
        // the call otherwise than a filter in front of it may have.
        if (call.arguments.contains(name))
            Refuse("Argument " + name + " is repeated");
        call.arguments.insert(name, value);
    }
    // Whatever follows the operation in the body (multi-ref parts of encoded clients) may name
    // a provider as well.
    while (!xml.atEnd()) {
        if (NextElement(xml) == QXmlStreamReader::StartElement && xml.name() == QLatin1String("ProviderName")) {
            call.providerName = SimpleText(xml);
        }
    }
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        Refuse("Malformed request: " + xml.errorString());
    return call;
}

namespace {

void BeginEnvelope(QXmlStreamWriter &xml)
{
    xml.writeStartDocument();
    xml.writeNamespace(kSoapEnvelopeNs, QStringLiteral("SOAP-ENV"));
    xml.writeNamespace(kXsdNs, QStringLiteral("xsd"));
    xml.writeNamespace(kXsiNs, QStringLiteral("xsi"));
    xml.writeNamespace(kSoapEncodingNs, QStringLiteral("SOAP-ENC"));
    xml.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Envelope"));
    xml.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Body"));
}

QByteArray EndEnvelope(QXmlStreamWriter &xml, QByteArray &out)
{
    xml.writeEndElement(); // Body
    xml.writeEndElement(); // Envelope
    xml.writeEndDocument();
    return out;
}

} // namespace

QByteArray SoapResponse(const TSoapCall &call, const QString &answer)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    BeginEnvelope(xml);
    const QString ns = call.operationNs.isEmpty() ? kQVInterfaceNs : call.operationNs;
    xml.writeNamespace(ns, QStringLiteral("NS1"));
    xml.writeStartElement(ns, call.operation + QStringLiteral("Response"));
    xml.writeAttribute(kSoapEnvelopeNs, QStringLiteral("encodingStyle"), kSoapEncodingNs);
    // The part is unqualified, as rpc clients expect; its type is stated for encoded clients.
    xml.writeStartElement(QStringLiteral("return"));
    xml.writeAttribute(kXsiNs, QStringLiteral("type"), QStringLiteral("xsd:string"));
    xml.writeCharacters(answer);
    xml.writeEndElement();
    xml.writeEndElement();
    return EndEnvelope(xml, out);
}

QByteArray SoapFault(const QString &faultCode, const QString &message)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    BeginEnvelope(xml);
    xml.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Fault"));
    xml.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("SOAP-ENV:") + faultCode);
    xml.writeTextElement(QStringLiteral("faultstring"), message);
    xml.writeEndElement();
    return EndEnvelope(xml, out);
}

} // namespace vx::jobmanager
