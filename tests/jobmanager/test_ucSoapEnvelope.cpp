// Reading the SOAP requests of different kinds of clients, and the answers they get back.
#include "jobmanager/ucSoapEnvelope.h"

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
