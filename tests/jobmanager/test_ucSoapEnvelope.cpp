// Reading the SOAP requests of different kinds of clients, and the answers they get back.
#include "jobmanager/ucSoapEnvelope.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace vx::jobmanager;

// Each row is a whole request together with the call it must be read as. The envelope prefix
// differs in every row (SOAP-ENV, s, e), so the parser has to go by local names. The argument
// types go from xsi:type to none at all, and every value is still expected as plain text.
TEST(SoapEnvelope, ReadsEncodedAndLiteralCallsWithAnyPrefix)
{
    struct Case {
        const char *what;
        QByteArray body;
        QString operation;
        QMap<QString, QString> arguments;
        // Left empty when the request carries no ProviderName argument. QString treats a null and
        // an empty string as equal, so either satisfies the comparison.
        QString provider;
    };
    // The second row puts an element x in the header, which must not turn up among the arguments,
    // and expects &#x20AC; to arrive as the euro sign. In the third row an empty Session_ID still
    // has to appear as a key with an empty value, and ProviderName is expected twice: among the
    // arguments and in providerName. The line breaks and blanks between arguments count for
    // nothing.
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
        // No exception is caught here, so a refused row ends the whole test rather than only its
        // own turn in the loop.
        const TSoapCall call = ParseSoapRequest(c.body);
        EXPECT_EQ(call.operation, c.operation);
        // The whole map is compared, so a surplus argument fails the row just as a lost or altered
        // one does.
        EXPECT_EQ(call.arguments, c.arguments);
        EXPECT_EQ(call.providerName, c.provider);
    }
}

TEST(SoapEnvelope, RefusesWhatIsNoPlainCall)
{
    // The bodies fail at successive depths: no XML, no envelope, no body, no operation, then an
    // argument that holds an element, is cut short, uses an entity from a DTD or appears twice.
    // The last one turns 300 blanks into 300 <x/> elements, far more than a call needs.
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
    // These rows have no names, so the body itself is printed on failure. An exception of an
    // unrelated type fails the row too, since callers are promised ESoapRequestError.
    for (const QByteArray &body : bodies)
        EXPECT_THROW(ParseSoapRequest(body), ESoapRequestError) << body.toStdString();
}

namespace {

QByteArray Encoded(const QString &text, QStringConverter::Encoding encoding, bool bom)
{
    // The encodings used here fix the byte order themselves, so the bytes are the same on every
    // machine. WriteBom puts the mark in front of the first output, for instance FF FE for
    // UTF-16LE; Default writes none.
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder(text);
}

// An XML declaration naming the encoding (none when empty), then an Echo of the text.
QString EchoDocument(const QString &encoding, const QString &text)
{
    // This is only the name the document claims. The actual bytes are chosen separately in
    // Encoded, which lets a row declare one encoding and be written in another.
    const QString declaration =
        encoding.isEmpty() ? QString() : "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
    // The text goes in without escaping, so it must not contain markup characters unless the row
    // wants them read as markup.
    return declaration + "<Envelope><Body><Echo><AString>" + text + "</AString></Echo></Body></Envelope>";
}

} // namespace

// A request comes in UTF-8 or UTF-16 of either byte order, with or without a byte-order mark,
// declared or found from its first character; any other encoding, one the bytes contradict, or
// bytes that are not the encoding they claim are refused before the XML reader sees them.
TEST(SoapEnvelope, ReadsUtf8AndUtf16OnlyAsDeclaredOrDetected)
{
    using E = QStringConverter;
    // The characters take two or three bytes in UTF-8, so a wrong decoding shows up. In UTF-16LE,
    // U+013E is stored as 3E 01 and U+0122 as 22 01, which puts the byte values of ">" and of the
    // double quote inside ordinary text.
    const QString text = QString::fromUtf8("caf\u00e9 \u013e\u0122 \u20ac");
    struct Case {
        const char *what;
        QByteArray body;
        // True means that the call must come back with the text intact, false that
        // ESoapRequestError must be thrown. Every row marked true echoes the same text, so one
        // expected value serves them all.
        bool read;
    };
    // Some rows look alike at first glance. UTF-32LE begins with 3C 00 or, when marked, with FF
    // FE, exactly as UTF-16LE does, so the following zero bytes have to be considered. The
    // ISO-8859-1, latin1 and windows-1252 rows hold pure ASCII, which is valid UTF-8, so only the
    // declared name can cause their refusal. ED A0 80 is U+D800 written as three bytes, and C3
    // opens a two-byte character that never gets its second byte.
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
            // The refusal is caught so that its message is reported and the remaining rows still
            // run.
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
    // The first arg() replaces both places marked %1 with the character, the second puts the
    // number in %2: i = 0 with U+0122 gives a name of "a", that character and "0", with the
    // character again as value. The number keeps the names distinct, because XML forbids repeating
    // an attribute and the body would otherwise be malformed whatever its count.
    const auto attributes = [](QChar inName, int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QString(" a%1%2=\"%1\"").arg(inName).arg(i);
        return s;
    };
    // The attributes land in the start tag of Echo, the extra elements after its one argument, so
    // either limit can be exceeded without touching the other.
    const auto document = [](const QString &echoAttributes, const QString &extra) {
        return "<Envelope><Body><Echo" + echoAttributes + "><AString>x</AString>" + extra + "</Echo></Body></Envelope>";
    };
    QString elements;
    // Numbered names keep the elements distinct. An argument given twice is refused on its own
    // account, and that must not stand in for the element count.
    for (int i = 0; i < 300; ++i)
        elements += QString("<x%1\u013e/>").arg(i);
    struct Case {
        const char *what;
        // Kept as characters rather than bytes, because each row is encoded in four ways below.
        QString document;
        bool read;
    };
    // The first two rows differ only in the number of attributes, 5 against 300, so the character
    // itself cannot be what gets a body refused. The rows do not pin down the exact limit, only
    // that it lies between.
    const Case cases[] = {
        {"a few attributes holding U+013E", document(attributes(QChar(0x13E), 5), {}), true},
        {"300 attributes holding U+013E", document(attributes(QChar(0x13E), 300), {}), false},
        {"300 attributes holding U+0122", document(attributes(QChar(0x122), 300), {}), false},
        {"300 elements named with U+013E", document({}, elements), false},
    };
    for (const Case &c : cases) {
        // Both byte orders are needed: U+013E is 3E 01 in one and 01 3E in the other, so the
        // misleading byte falls on an even offset in the first and an odd one in the second.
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

namespace {

// " a0=\"\" a1=\"\" …": the attributes of the bodies built to make the reader slow.
QString ManyAttributes(int count, const QString &form = QStringLiteral(" a%1=\"\""))
{
    QString s;
    // Every %1 in the form receives the same number, so " xmlns:n%1=\"urn:%1\"" gives
    // xmlns:n3="urn:3" for i = 3. A form without %1 is repeated unchanged, which is how the XML
    // declaration row gets 300 identical namespace declarations.
    for (int i = 0; i < count; ++i)
        s += form.arg(i);
    return s;
}

} // namespace

// A SOAP message holds no document type declaration and no processing instruction (the XML
// declaration aside): both are refused where the reader would meet them, before it reads
// anything. Comments, CDATA sections, processing instructions and attribute values end where the
// reader ends them, so none hides what follows it from the check, and what one holds is data; one
// that never ends is refused by the check. Every row is sent in each encoding the service reads.
TEST(SoapEnvelope, RefusesDoctypesAndProcessingInstructionsWhereTheReaderMeetsThem)
{
    // These texts are compared with the start of the exception's message, so rewording a refusal
    // in the parser means changing it here too.
    const QString pi = "A processing instruction is not accepted";
    const QString dtd = "A document type declaration is not accepted";
    const QString tooManyAttributes = "The request holds more attributes than any operation takes";
    const QString tooManyElements = "The request holds more elements than any operation takes";
    // This is also the beginning of the unclosed messages below. A row that expects it accepts any
    // malformed request, while the rows with a longer text insist on the particular cause.
    const QString malformed = "Malformed request";
    const QString unclosedComment = "Malformed request: a comment is not closed";
    const QString unclosedCdata = "Malformed request: a CDATA section is not closed";
    const QString unclosedValue = "Malformed request: an attribute value is not closed";
    const QString unclosedDeclaration = "Malformed request: the XML declaration is not closed";
    const QString many = ManyAttributes(300);
    QString elements;
    for (int i = 0; i < 300; ++i)
        elements += QString("<x%1/>").arg(i);
    // Gives the ATTLIST declaration 2000 attribute definitions, b0 to b1999. The refusal expected
    // is the one for the document type declaration, not one for a count.
    QString attlist;
    for (int i = 0; i < 2000; ++i)
        attlist += QString(" b%1 CDATA \"\"").arg(i);

    struct Case {
        const char *what;
        QString prolog;    // before the envelope
        // It may close Echo, Body and Envelope itself in order to place something after the
        // envelope. The closing tags added later are then surplus, which the check must not reach
        // before it refuses.
        QString inEcho;    // the Echo element's content
        QString echoed;    // the text answered, when the call is read
        // An empty refusal is what marks a row as one to be read; echoed counts only then.
        QString refusal;   // the start of the refusal's message, when it is refused
    };
    // Take "<?x <!-- ?><AString a0=...>A -->". The instruction ends at the first "?>", so the
    // "<!--" in it is data and the attributes are real. A scan that took "<!--" for a comment
    // would skip to "-->" and never count them. The other groups repeat this with each kind of
    // markup opened inside each other kind. Where a row holds both an instruction and too many
    // attributes, the earlier of the two in the text decides the message, so the order of the
    // checks matters as well as their outcome.
    const Case cases[] = {
        // The bodies that held every other caller.
        {"a comment opened in a processing instruction over a thousand attributes", {},
         "<?x <!-- ?><AString" + ManyAttributes(1000) + ">A --></AString>", {}, pi},
        {"a CDATA section opened in a processing instruction over a thousand attributes", {},
         "<?x <![CDATA[ ?><AString" + ManyAttributes(1000) + ">A ]]></AString>", {}, pi},
        {"a document type declaration with a long attribute list", "<!DOCTYPE soap:Envelope [<!ATTLIST AString" + attlist + ">]>",
         "<AString>x</AString>", {}, dtd},
        {"a namespace declared 300 times behind a CDATA section in a processing instruction", {},
         "<?x <![CDATA[ ?><AString" + ManyAttributes(300, " xmlns:n%1=\"urn:%1\"") + ">A ]]></AString>", {}, pi},

        // A processing instruction ends at its first "?>", and is refused whatever it holds.
        {"a processing instruction in a processing instruction", {}, "<?x <?y ?> ?><AString>x</AString>", {}, pi},
        {"a comment in a processing instruction", {}, "<?x <!-- --> ?><AString>x</AString>", {}, pi},
        {"a CDATA section in a processing instruction", {}, "<?x <![CDATA[ ]]> ?><AString>x</AString>", {}, pi},
        {"an attribute value in a processing instruction", {}, "<?x v=\"?>\" ?><AString>x</AString>", {}, pi},
        {"a document type declaration in a processing instruction", {}, "<?x <!DOCTYPE x> ?><AString>x</AString>", {}, pi},
        {"a processing instruction after the envelope", {}, "<AString>x</AString></Echo></Body></Envelope><?x?><Echo>", {},
         pi},
        {"an XML declaration after a comment", "<!-- --><?xml version=\"1.0\"?>", "<AString>x</AString>", {}, pi},

        // A comment ends at its first "-->": what it holds is data, what follows is counted.
        {"a processing instruction in a comment", {}, "<!-- <?x?> --><AString>x</AString>", "x", {}},
        {"a document type declaration in a comment", {}, "<!-- <!DOCTYPE x [ --><AString>x</AString>", "x", {}},
        {"a processing instruction opened in a comment, then many attributes", {},
         "<!-- <?x --><AString" + many + ">x ?></AString>", {}, tooManyAttributes},
        {"a comment opened in a comment, then many attributes", {}, "<!-- <!-- --><AString" + many + ">x</AString>", {},
         tooManyAttributes},
        {"a CDATA section opened in a comment, then many attributes", {},
         "<!-- <![CDATA[ --><AString" + many + ">x ]]></AString>", {}, tooManyAttributes},
        {"a quote opened in a comment, then many attributes", {}, "<!-- v=\" --><AString" + many + ">x \"</AString>", {},
         tooManyAttributes},
        {"a processing instruction opened in a comment, then many elements", {},
         "<AString>x</AString><!-- <?x -->" + elements + "<!-- ?> -->", {}, tooManyElements},

        // A CDATA section ends at its first "]]>": what it holds is text, what follows is counted.
        {"a processing instruction and a document type declaration in a CDATA section", {},
         "<AString><![CDATA[<?x?><!DOCTYPE]]></AString>", "<?x?><!DOCTYPE", {}},
        {"a comment, a quote and a CDATA opening in a CDATA section", {},
         "<AString><![CDATA[<!-- v=\" <![CDATA[]]></AString>", "<!-- v=\" <![CDATA[", {}},
        {"a processing instruction opened in a CDATA section, then many attributes", {},
         "<AString><![CDATA[<?x ]]></AString><More" + many + ">?></More>", {}, tooManyAttributes},
        {"a comment opened in a CDATA section, then many attributes", {},
         "<AString><![CDATA[<!-- ]]></AString><More" + many + ">--></More>", {}, tooManyAttributes},
        {"a CDATA section opened in a CDATA section, then many attributes", {},
         "<AString><![CDATA[<![CDATA[ ]]></AString><More" + many + "/>", {}, tooManyAttributes},
        {"a quote opened in a CDATA section, then many attributes", {},
         "<AString><![CDATA[ v=\" ]]></AString><More" + many + ">\"</More>", {}, tooManyAttributes},
        {"a processing instruction after a CDATA section", {}, "<AString><![CDATA[x]]><?x?></AString>", {}, pi},

        // An attribute value ends at its matching quote; a "<" in it is an error of the reader's,
        // not a declaration or instruction, and the rest of its characters are data.
        {"a processing instruction in an attribute value", {}, "<AString v=\"<?x?>\">x</AString>", {}, malformed},
        {"a comment in an attribute value", {}, "<AString v='<!-- -->'>x</AString>", {}, malformed},
        {"a CDATA section in an attribute value", {}, "<AString v=\"<![CDATA[ ]]>\">x</AString>", {}, malformed},
        {"a document type declaration in an attribute value", {}, "<AString v=\"<!DOCTYPE x>\">x</AString>", {},
         malformed},
        {"closing marks and escaped openings in attribute values", {},
         "<AString v=\"?> --> ]]> '\" w='\"&lt;?x?&gt;&lt;!DOCTYPE x&gt;'>x</AString>", "x", {}},
        {"a \">\" in an attribute value, then many attributes", {}, "<AString v=\"a>b\"" + many + ">x</AString>", {},
         tooManyAttributes},
        {"many namespace declarations", {}, "<AString" + ManyAttributes(300, " xmlns:n%1=\"urn:%1\"") + ">x</AString>",
         {}, tooManyAttributes},

        // A document type declaration is refused whatever it holds.
        {"a processing instruction in a document type declaration", "<!DOCTYPE Envelope [<?x?>]>", "<AString>x</AString>",
         {}, dtd},
        {"a comment in a document type declaration", "<!DOCTYPE Envelope [<!-- ]> -->]>", "<AString>x</AString>", {}, dtd},
        {"a CDATA section in a document type declaration", "<!DOCTYPE Envelope [<![CDATA[ ]]>]>", "<AString>x</AString>",
         {}, dtd},
        {"an attribute value in a document type declaration", "<!DOCTYPE Envelope [<!ATTLIST AString v CDATA \"<?x?>\">]>",
         "<AString>x</AString>", {}, dtd},
        {"a document type declaration in a document type declaration", "<!DOCTYPE Envelope [<!DOCTYPE x>]>",
         "<AString>x</AString>", {}, dtd},
        {"a document type declaration after the XML declaration", "<?xml version=\"1.0\"?><!DOCTYPE Envelope>",
         "<AString>x</AString>", {}, dtd},
        {"a document type declaration after a comment", "<!-- x --><!DOCTYPE Envelope>", "<AString>x</AString>", {}, dtd},

        // What a plain call holds.
        {"the XML declaration", "<?xml version=\"1.0\"?>", "<AString>x</AString>", "x", {}},
        {"the XML declaration and a comment", "<?xml version='1.0'?>\n<!-- <?x?> -->", "<AString>x</AString>", "x", {}},
        // The reader reads the declaration's pseudo-attributes as attributes, namespaces among them.
        {"a namespace declared 300 times in the XML declaration",
         "<?xml version=\"1.0\"" + ManyAttributes(300, " xmlns=\"a\"") + "?>", "<AString>x</AString>", {},
         tooManyAttributes},

        // Markup whose closing mark never comes is refused where the check reaches the end of the
        // text (the rest of the envelope falls inside it), not left to the reader to scan.
        {"a comment that never closes", {}, "<AString>x</AString><!-- -- > --", {}, unclosedComment},
        {"a comment that never closes, before the envelope", "<?xml version=\"1.0\"?><!--", "<AString>x</AString>", {},
         unclosedComment},
        {"a comment that never closes, opened in an argument", {}, "<AString>x<!-- ", {}, unclosedComment},
        {"a CDATA section that never closes", {}, "<AString><![CDATA[x ]] > ]>", {}, unclosedCdata},
        {"a CDATA section that never closes, after the arguments", {}, "<AString>x</AString><![CDATA[", {},
         unclosedCdata},
        {"an attribute value in double quotes that never closes", {}, "<AString v=\"x>x</AString>", {}, unclosedValue},
        {"an attribute value in single quotes that never closes", {}, "<AString>x</AString><More v='>", {},
         unclosedValue},
        {"an XML declaration that never ends", "<?xml version=\"1.0\" ?", "<AString>x</AString>", {},
         unclosedDeclaration},
        {"an attribute value in the XML declaration that never closes", "<?xml version=\"1.0?>", "<AString>x</AString>",
         {}, unclosedValue},
    };

    using E = QStringConverter;
    struct Form {
        const char *what;
        E::Encoding encoding;
        bool bom;
    };
    // No prolog in the table names an encoding, so each form has to be recognised from its mark
    // or, without one, from the "<" that every document starts with.
    const Form forms[] = {{"UTF-8", E::Utf8, false},         {"UTF-8 with a mark", E::Utf8, true},
                          {"UTF-16LE", E::Utf16LE, false},   {"UTF-16LE with a mark", E::Utf16LE, true},
                          {"UTF-16BE", E::Utf16BE, false},   {"UTF-16BE with a mark", E::Utf16BE, true}};
    for (const Case &c : cases) {
        // The envelope's own tags contain no quote, "?>", "-->" or "]]>". The rows about unclosed
        // markup depend on that: a closing mark added here would end what they leave open.
        const QString document = c.prolog + "<Envelope><Body><Echo>" + c.inEcho + "</Echo></Body></Envelope>";
        for (const Form &form : forms) {
            SCOPED_TRACE(std::string(c.what) + ", " + form.what);
            // Both outcomes go through one block: returning normally is right only for a row
            // without a refusal, and throwing only for a row with one.
            try {
                const TSoapCall call = ParseSoapRequest(Encoded(document, form.encoding, form.bom));
                EXPECT_TRUE(c.refusal.isEmpty()) << "read, not refused";
                // Compared as std::string so that a mismatch is printed as readable text.
                EXPECT_EQ(call.arguments.value("AString").toStdString(), c.echoed.toStdString());
            } catch (const ESoapRequestError &e) {
                // The isEmpty test is needed because startsWith is true for an empty string;
                // without it, a refusal of a row that should be read would pass.
                EXPECT_TRUE(!c.refusal.isEmpty() && e.message().startsWith(c.refusal))
                    << "refused: " << e.what();
            }
        }
    }
}

// The answer is parsed back and compared as a value, so the test does not depend on how the
// characters were escaped, only on their surviving the trip. The fault is checked on its raw text
// instead, because there the escaping and the prefix of the code are the point.
TEST(SoapEnvelope, AnswerCarriesTheTextUnchanged)
{
    // Filled in by hand, with just the two fields the expectations rest on: the response element
    // is the operation's name followed by "Response", in the namespace the operation came from.
    TSoapCall call;
    call.operation = "Login";
    call.operationNs = "urn:uIntf-IQVInterface";
    // Holds a leading blank that trimming would lose, the characters XML escapes, a two-byte
    // character, and U+1F600, which is a surrogate pair in a QString and four bytes in UTF-8.
    const QString text = QString::fromUtf8(" FAIL [ <x> & \"q\" \u00e9\U0001F600 ]");
    const QByteArray xml = SoapResponse(call, text);
    QXmlStreamReader r(xml);
    QString returned, response;
    // atEnd() also turns true on a parse error, so a malformed answer ends the loop and is then
    // reported by the hasError check.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("LoginResponse"))
            response = r.namespaceUri().toString();
        // readElementText reads up to the closing tag and raises an error if it meets a child
        // element, so the return element must hold text and nothing else.
        if (r.isStartElement() && r.name() == QLatin1String("return"))
            returned = r.readElementText();
    }
    EXPECT_FALSE(r.hasError());
    // Stays empty when no LoginResponse element was found, so this covers the element's name as
    // well as its namespace.
    EXPECT_EQ(response, "urn:uIntf-IQVInterface");
    EXPECT_EQ(returned, text);

    // The caller passes the bare code "Server" and unescaped text; SoapFault is expected to add
    // the SOAP-ENV prefix and to escape the angle brackets.
    const QByteArray fault = SoapFault("Server", "Provider <x> not registered.");
    EXPECT_TRUE(fault.contains("<faultcode>SOAP-ENV:Server</faultcode>"));
    EXPECT_TRUE(fault.contains("<faultstring>Provider &lt;x&gt; not registered.</faultstring>"));
}
