// Reading the SOAP requests of different kinds of clients, and the answers they get back.
#include "jobmanager/ucSoapEnvelope.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace vx::jobmanager;

TEST(SoapEnvelope, ReadsEncodedAndLiteralCallsWithAnyPrefix)
{
    struct Case {
        const char *what;
        QByteArray body;
        QString operation;
        QMap<QString, QString> arguments;
        QString provider;
    };
    const Case cases[] = {
        {"rpc/encoded with xsi:type",
         R"(<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"
            xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
            <SOAP-ENV:Body><NS1:SubmitVerantixJob xmlns:NS1="urn:uIntf-IQVInterface">
            <Session_ID xsi:type="xsd:string">123</Session_ID><Template_ID xsi:type="xsd:int">7</Template_ID>
            <VersionNum xsi:type="xsd:int">2</VersionNum></NS1:SubmitVerantixJob></SOAP-ENV:Body></SOAP-ENV:Envelope>)",
         "SubmitVerantixJob",
         {{"Session_ID", "123"}, {"Template_ID", "7"}, {"VersionNum", "2"}},
         {}},
        {"literal with a header, other prefixes and escaped text",
         R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Header><x>1</x></s:Header>
            <s:Body><Echo xmlns="urn:other"><AString>a &amp; &lt;b&gt; &#x20AC;</AString></Echo></s:Body></s:Envelope>)",
         "Echo",
         {{"AString", QString::fromUtf8("a & <b> \u20AC")}},
         {}},
        {"an empty argument and a provider name",
         R"(<e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/"><e:Body><m:Logout xmlns:m="u">
            <Session_ID/><ProviderName xsi:type="xsd:string" xmlns:xsi="x">dsp</ProviderName></m:Logout></e:Body></e:Envelope>)",
         "Logout",
         {{"Session_ID", ""}, {"ProviderName", "dsp"}},
         "dsp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TSoapCall call = ParseSoapRequest(c.body);
        EXPECT_EQ(call.operation, c.operation);
        EXPECT_EQ(call.arguments, c.arguments);
        EXPECT_EQ(call.providerName, c.provider);
    }
}

TEST(SoapEnvelope, RefusesWhatIsNoPlainCall)
{
    const QByteArray bodies[] = {
        "",
        "not xml",
        "<a/>",
        R"(<Envelope><Header/></Envelope>)",
        R"(<Envelope><Body></Body></Envelope>)",
        R"(<Envelope><Body><Echo><AString><x>nested</x></AString></Echo></Body></Envelope>)",
        R"(<Envelope><Body><Echo><AString>cut)",
        R"(<!DOCTYPE e [<!ENTITY a "aaaa">]><Envelope><Body><Echo><AString>&a;</AString></Echo></Body></Envelope>)",
        R"(<Envelope><Body><Login><sUserName>a</sUserName><sUserName>b</sUserName></Login></Body></Envelope>)",
        "<Envelope><Body><Echo><AString>x</AString>" + QByteArray(300, ' ').replace(" ", "<x/>") + "</Echo></Body></Envelope>",
    };
    for (const QByteArray &body : bodies)
        EXPECT_THROW(ParseSoapRequest(body), ESoapRequestError) << body.toStdString();
}

namespace {

QByteArray Encoded(const QString &text, QStringConverter::Encoding encoding, bool bom)
{
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder(text);
}

// An XML declaration naming the encoding (none when empty), then an Echo of the text.
QString EchoDocument(const QString &encoding, const QString &text)
{
    const QString declaration =
        encoding.isEmpty() ? QString() : "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
    return declaration + "<Envelope><Body><Echo><AString>" + text + "</AString></Echo></Body></Envelope>";
}

} // namespace

// A request comes in UTF-8 or UTF-16 of either byte order, with or without a byte-order mark,
// declared or found from its first character; any other encoding, one the bytes contradict, or
// bytes that are not the encoding they claim are refused before the XML reader sees them.
TEST(SoapEnvelope, ReadsUtf8AndUtf16OnlyAsDeclaredOrDetected)
{
    using E = QStringConverter;
    const QString text = QString::fromUtf8("caf\u00e9 \u013e\u0122 \u20ac");
    struct Case {
        const char *what;
        QByteArray body;
        bool read;
    };
    const Case cases[] = {
        {"UTF-8, undeclared", Encoded(EchoDocument({}, text), E::Utf8, false), true},
        {"UTF-8 with a mark", Encoded(EchoDocument({}, text), E::Utf8, true), true},
        {"declared utf-8", Encoded(EchoDocument("utf-8", text), E::Utf8, false), true},
        {"declared UTF8", Encoded(EchoDocument("UTF8", text), E::Utf8, false), true},
        {"declared UTF-8 with a mark", Encoded(EchoDocument("UTF-8", text), E::Utf8, true), true},
        {"UTF-16LE, undeclared", Encoded(EchoDocument({}, text), E::Utf16LE, false), true},
        {"UTF-16BE, undeclared", Encoded(EchoDocument({}, text), E::Utf16BE, false), true},
        {"UTF-16LE with a mark, declared UTF-16", Encoded(EchoDocument("UTF-16", text), E::Utf16LE, true), true},
        {"UTF-16BE with a mark, declared utf-16", Encoded(EchoDocument("utf-16", text), E::Utf16BE, true), true},
        {"UTF-16LE declared UTF-16LE", Encoded(EchoDocument("UTF-16LE", text), E::Utf16LE, false), true},
        {"UTF-16BE declared UTF16BE", Encoded(EchoDocument("UTF16BE", text), E::Utf16BE, false), true},
        {"UTF-16BE without a mark, declared UTF-16", Encoded(EchoDocument("UTF-16", text), E::Utf16BE, false), true},
        {"EBCDIC after a declaration of IBM037",
         "<?xml version=\"1.0\" encoding=\"IBM037\"?>" + QStringEncoder("IBM037")(EchoDocument({}, "cafe")), false},
        {"declared ISO-8859-1", EchoDocument("ISO-8859-1", "cafe").toLatin1(), false},
        {"declared latin1", EchoDocument("latin1", "cafe").toLatin1(), false},
        {"declared windows-1252", EchoDocument("windows-1252", "cafe").toLatin1(), false},
        {"declared ibm-1208 (another name of UTF-8 elsewhere)", Encoded(EchoDocument("ibm-1208", text), E::Utf8, false),
         false},
        {"UTF-32LE, undeclared", Encoded(EchoDocument({}, text), E::Utf32LE, false), false},
        {"UTF-32BE with a mark", Encoded(EchoDocument({}, text), E::Utf32BE, true), false},
        {"UTF-32 declared", Encoded(EchoDocument("UTF-32", text), E::Utf32LE, true), false},
        {"declared UTF-16, written in UTF-8", Encoded(EchoDocument("UTF-16", text), E::Utf8, false), false},
        {"declared UTF-8, written in UTF-16LE", Encoded(EchoDocument("UTF-8", text), E::Utf16LE, true), false},
        {"declared UTF-16BE, written in UTF-16LE", Encoded(EchoDocument("UTF-16BE", text), E::Utf16LE, false), false},
        {"bytes that are no UTF-8", "<Envelope><Body><Echo><AString>caf\xe9</AString></Echo></Body></Envelope>", false},
        {"UTF-8 ending in part of a character", Encoded(EchoDocument({}, text), E::Utf8, false) + "\xc3", false},
        {"a surrogate written in UTF-8",
         "<Envelope><Body><Echo><AString>ca\xed\xa0\x80</AString></Echo></Body></Envelope>", false},
        {"UTF-16LE with an odd byte at the end", Encoded(EchoDocument({}, text), E::Utf16LE, false) + '\0', false},
        {"UTF-16BE with a mark and an odd byte at the end", Encoded(EchoDocument("UTF-16", text), E::Utf16BE, true) + '>',
         false},
        {"UTF-16LE holding a lone high surrogate", Encoded(EchoDocument({}, text + QChar(0xD800)), E::Utf16LE, false),
         false},
        {"UTF-16BE holding a lone low surrogate", Encoded(EchoDocument({}, QChar(0xDC00) + text), E::Utf16BE, true),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.read) {
            try {
                const TSoapCall call = ParseSoapRequest(c.body);
                EXPECT_EQ(call.operation, "Echo");
                EXPECT_EQ(call.arguments.value("AString"), text);
            } catch (const ESoapRequestError &e) {
                ADD_FAILURE() << e.what();
            }
        } else {
            EXPECT_THROW(ParseSoapRequest(c.body), ESoapRequestError);
        }
    }
}

// Elements and attributes are counted as the reader will see them: in UTF-16, characters whose
// bytes include those of ">" or "\"" (U+013E, U+0122) neither end a tag nor open or close a value.
TEST(SoapEnvelope, CountsTheDecodedTextAgainstTheLimits)
{
    using E = QStringConverter;
    const auto attributes = [](QChar inName, int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QString(" a%1%2=\"%1\"").arg(inName).arg(i);
        return s;
    };
    const auto document = [](const QString &echoAttributes, const QString &extra) {
        return "<Envelope><Body><Echo" + echoAttributes + "><AString>x</AString>" + extra + "</Echo></Body></Envelope>";
    };
    QString elements;
    for (int i = 0; i < 300; ++i)
        elements += QString("<x%1\u013e/>").arg(i);
    struct Case {
        const char *what;
        QString document;
        bool read;
    };
    const Case cases[] = {
        {"a few attributes holding U+013E", document(attributes(QChar(0x13E), 5), {}), true},
        {"300 attributes holding U+013E", document(attributes(QChar(0x13E), 300), {}), false},
        {"300 attributes holding U+0122", document(attributes(QChar(0x122), 300), {}), false},
        {"300 elements named with U+013E", document({}, elements), false},
    };
    for (const Case &c : cases) {
        for (const auto encoding : {E::Utf16LE, E::Utf16BE}) {
            for (const bool bom : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (encoding == E::Utf16LE ? ", UTF-16LE" : ", UTF-16BE")
                             + (bom ? " with a mark" : ""));
                const QByteArray body = Encoded(c.document, encoding, bom);
                if (c.read)
                    EXPECT_EQ(ParseSoapRequest(body).operation, "Echo");
                else
                    EXPECT_THROW(ParseSoapRequest(body), ESoapRequestError);
            }
        }
    }
}

TEST(SoapEnvelope, AnswerCarriesTheTextUnchanged)
{
    TSoapCall call;
    call.operation = "Login";
    call.operationNs = "urn:uIntf-IQVInterface";
    const QString text = QString::fromUtf8(" FAIL [ <x> & \"q\" \u00e9\U0001F600 ]");
    const QByteArray xml = SoapResponse(call, text);
    QXmlStreamReader r(xml);
    QString returned, response;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("LoginResponse"))
            response = r.namespaceUri().toString();
        if (r.isStartElement() && r.name() == QLatin1String("return"))
            returned = r.readElementText();
    }
    EXPECT_FALSE(r.hasError());
    EXPECT_EQ(response, "urn:uIntf-IQVInterface");
    EXPECT_EQ(returned, text);

    const QByteArray fault = SoapFault("Server", "Provider <x> not registered.");
    EXPECT_TRUE(fault.contains("<faultcode>SOAP-ENV:Server</faultcode>"));
    EXPECT_TRUE(fault.contains("<faultstring>Provider &lt;x&gt; not registered.</faultstring>"));
}
