#include "jobmanager/ucSoapEnvelope.h"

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

// Counts start tags and their attributes in one pass over the bytes, so that a body built to
// make the XML reader slow is refused before it is read. Comments, CDATA sections, processing
// instructions and declarations are passed over; quoted attribute values may hold anything.
void CheckSize(const QByteArray &body)
{
    const char *p = body.constData();
    const qsizetype n = body.size();
    const auto skipPast = [&](qsizetype from, const char *end) {
        const qsizetype at = body.indexOf(end, from);
        return at < 0 ? n : at + qsizetype(qstrlen(end));
    };
    int elements = 0, attributes = 0;
    qsizetype i = 0;
    while (i < n) {
        const char *lt = static_cast<const char *>(memchr(p + i, '<', size_t(n - i)));
        if (!lt)
            break;
        i = lt - p + 1;
        if (i >= n)
            break;
        const QByteArrayView rest(p + i, n - i);
        if (rest.startsWith("!--")) {
            i = skipPast(i + 3, "-->");
            continue;
        }
        if (rest.startsWith("![CDATA[")) {
            i = skipPast(i + 8, "]]>");
            continue;
        }
        if (p[i] == '?' || p[i] == '!' || p[i] == '/')
            continue;
        if (++elements > kMaxSoapElements)
            Refuse("The request holds more elements than any operation takes");
        // The start tag: an attribute is a name followed by "=" outside quotes.
        char quote = 0;
        for (; i < n && (quote || p[i] != '>'); ++i) {
            const char c = p[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=' && ++attributes > kMaxSoapAttributes) {
                Refuse("The request holds more attributes than any operation takes");
            }
        }
    }
}

} // namespace

TSoapCall ParseSoapRequest(const QByteArray &body)
{
    CheckSize(body);
    QXmlStreamReader xml(body);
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
