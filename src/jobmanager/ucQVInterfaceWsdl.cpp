/*
 * Writes the WSDL text in memory with a stream writer, driven by one operation table. The table is
 * walked three times: for the request and response messages, for the abstract operations that
 * refer to those messages, and for their SOAP binding. A single service entry then ties the
 * binding to the caller's address. The sections find each other only through matching name
 * strings, so a name changed in one place must change wherever it is referred to.
 */
#include "jobmanager/ucQVInterfaceWsdl.h"

#include "jobmanager/ucSoapEnvelope.h"

#include <QXmlStreamWriter>

namespace vx::jobmanager {

namespace {

const QString kWsdlNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
const QString kWsdlSoapNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");
const QString kTargetNs = QStringLiteral("http://tempuri.org/");
const QString kInterface = QStringLiteral("IQVInterface");

// Called for both input and output, so requests and responses declare the same encoding and
// namespace. The attributes must directly follow writeEmptyElement, which leaves the tag open
// until the next element is written.
void WriteBody(QXmlStreamWriter &xml)
{
    xml.writeEmptyElement(kWsdlSoapNs, QStringLiteral("body"));
    xml.writeAttribute(QStringLiteral("use"), QStringLiteral("encoded"));
    xml.writeAttribute(QStringLiteral("encodingStyle"), kSoapEncodingNs);
    xml.writeAttribute(QStringLiteral("namespace"), kQVInterfaceNs);
}

} // namespace

const QList<TQVOperation> &QVInterfaceOperations()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. The names go unchanged into message names and soapAction, so respelling one
    // changes the contract that clients bind to.
    static const QList<TQVOperation> operations{
        {"Echo", {"AString:string"}},
        {"Login", {"sUserName:string", "sPassWord:string", "sSecDomain:string"}},
        {"Logout", {"Session_ID:string"}},
        {"GetSessionRemaingTime", {"Session_ID:string"}},
        {"SubmitVerantixJob", {"Session_ID:string", "Template_ID:int", "VersionNum:int"}},
        {"GetJobStatus", {"Session_ID:string", "Job_ID:int"}},
        {"ClonePathmereJob", {"Session_ID:string", "Job_ID:int"}},
    };
    return operations;
}

QByteArray QVInterfaceWsdl(const QString &soapAddress)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Declared before the root element so that all four prefixes land on it. The "tns:" and "xs:"
    // inside attribute values below are plain text to the writer, so they resolve only while these
    // prefixes keep their names.
    xml.writeNamespace(kWsdlNs, QStringLiteral("wsdl"));
    xml.writeNamespace(kWsdlSoapNs, QStringLiteral("soap"));
    xml.writeNamespace(kXsdNs, QStringLiteral("xs"));
    xml.writeNamespace(kTargetNs, QStringLiteral("tns"));
    xml.writeStartElement(kWsdlNs, QStringLiteral("definitions"));
    xml.writeAttribute(QStringLiteral("name"), kInterface + QStringLiteral("service"));
    xml.writeAttribute(QStringLiteral("targetNamespace"), kTargetNs);

    const auto &operations = QVInterfaceOperations();
    for (const TQVOperation &op : operations) {
        const QString name = QString::fromLatin1(op.name);
        xml.writeStartElement(kWsdlNs, QStringLiteral("message"));
        xml.writeAttribute(QStringLiteral("name"), name + QStringLiteral("Request"));
        for (const QString &argument : op.arguments) {
            xml.writeEmptyElement(kWsdlNs, QStringLiteral("part"));
            // Splits at the first colon: "Template_ID:int" gives the part name Template_ID and the
            // type xs:int.
            xml.writeAttribute(QStringLiteral("name"), argument.section(':', 0, 0));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("xs:") + argument.section(':', 1));
        }
        xml.writeEndElement();
        xml.writeStartElement(kWsdlNs, QStringLiteral("message"));
        xml.writeAttribute(QStringLiteral("name"), name + QStringLiteral("Response"));
        xml.writeEmptyElement(kWsdlNs, QStringLiteral("part"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("return"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("xs:string"));
        xml.writeEndElement();
    }

    xml.writeStartElement(kWsdlNs, QStringLiteral("portType"));
    xml.writeAttribute(QStringLiteral("name"), kInterface);
    for (const TQVOperation &op : operations) {
        const QString name = QString::fromLatin1(op.name);
        xml.writeStartElement(kWsdlNs, QStringLiteral("operation"));
        xml.writeAttribute(QStringLiteral("name"), name);
        xml.writeEmptyElement(kWsdlNs, QStringLiteral("input"));
        // Must equal the message name written in the first pass: Login refers to tns:LoginRequest
        // and tns:LoginResponse.
        xml.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + name + QStringLiteral("Request"));
        xml.writeEmptyElement(kWsdlNs, QStringLiteral("output"));
        xml.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + name + QStringLiteral("Response"));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(kWsdlNs, QStringLiteral("binding"));
    xml.writeAttribute(QStringLiteral("name"), kInterface + QStringLiteral("binding"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("tns:") + kInterface);
    // The SOAP element of the same local name, nested in the WSDL one; it sets rpc style over HTTP
    // for the operations that follow.
    xml.writeEmptyElement(kWsdlSoapNs, QStringLiteral("binding"));
    xml.writeAttribute(QStringLiteral("style"), QStringLiteral("rpc"));
    xml.writeAttribute(QStringLiteral("transport"), QStringLiteral("http://schemas.xmlsoap.org/soap/http"));
    for (const TQVOperation &op : operations) {
        const QString name = QString::fromLatin1(op.name);
        xml.writeStartElement(kWsdlNs, QStringLiteral("operation"));
        xml.writeAttribute(QStringLiteral("name"), name);
        xml.writeEmptyElement(kWsdlSoapNs, QStringLiteral("operation"));
        // The interface namespace, "#" and the operation name, not the target namespace that the
        // tns references use.
        xml.writeAttribute(QStringLiteral("soapAction"), kQVInterfaceNs + QLatin1Char('#') + name);
        xml.writeAttribute(QStringLiteral("style"), QStringLiteral("rpc"));
        xml.writeStartElement(kWsdlNs, QStringLiteral("input"));
        WriteBody(xml);
        xml.writeEndElement();
        xml.writeStartElement(kWsdlNs, QStringLiteral("output"));
        WriteBody(xml);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(kWsdlNs, QStringLiteral("service"));
    xml.writeAttribute(QStringLiteral("name"), kInterface + QStringLiteral("service"));
    xml.writeStartElement(kWsdlNs, QStringLiteral("port"));
    xml.writeAttribute(QStringLiteral("name"), kInterface + QStringLiteral("Port"));
    // Has to repeat the binding's name exactly, here tns:IQVInterfacebinding.
    xml.writeAttribute(QStringLiteral("binding"), QStringLiteral("tns:") + kInterface + QStringLiteral("binding"));
    xml.writeEmptyElement(kWsdlSoapNs, QStringLiteral("address"));
    // Written as passed in apart from XML escaping, so the caller must supply the complete URL.
    xml.writeAttribute(QStringLiteral("location"), soapAddress);
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeEndElement(); // definitions
    xml.writeEndDocument();
    return out;
}

} // namespace vx::jobmanager
