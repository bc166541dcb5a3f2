/*
 * Logs on to a report server, has it run reports and copies their output into files. The
 * constructor stores the session token from the login reply; the chunk downloads and the log-off
 * send that token, while running a report sends the user name and password again. All requests are
 * built by element and operation and go through the one blocking TSoapClient. GetReport runs the
 * report, pulls the output piece by piece into a TReportFile and commits it last, so an exception
 * on the way leaves the target uncommitted.
 */
#include "plugins/oraclereport/uc_OracleBI.h"

#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "plugins/oraclereport/ucReportFile.h"

#include <QFile>
#include <QFileInfo>

namespace vx::plugins {

namespace {

// The namespace of BI Publisher's v2 services.
const QByteArray kNs = "http://xmlns.oracle.com/oxp/service/v2";

// Escapes the text but not the name, so names must be valid XML names. The v2 prefix is declared
// by operation, inside which the result has to end up.
QByteArray element(const char *name, const QString &text)
{
    return QByteArray("<v2:") + name + '>' + XmlText(text) + "</v2:" + name + '>';
}

// The content is inserted as it is and must already be XML, as element returns it.
QByteArray operation(const char *name, const QByteArray &content)
{
    return QByteArray("<v2:") + name + " xmlns:v2=\"" + kNs + "\">" + content + "</v2:" + name + '>';
}

// Trailing slashes go because the service paths appended later begin with one.
QString trimmedUrl(const QString &url)
{
    QString u = url.trimmed();
    while (u.endsWith(u'/'))
        u.chop(1);
    return u;
}

} // namespace

UcOracleBI::UcOracleBI(const QString &Pi_username, const QString &Pi_password, const QString &pi_sDomain,
                       const TProxySettings &proxy, const TCallLimits &limits)
    : Username_(Pi_username), Password_(Pi_password), sDomain_(trimmedUrl(pi_sDomain))
{
    bHasProxy_ = !proxy.sProxy.trimmed().isEmpty();
    soap_ = std::make_unique<TSoapClient>(proxy, limits);
    // If the login throws, the constructor does not complete and the destructor does not run, so
    // no log-off is sent for a session that was not opened.
    const QDomDocument reply = soap_->Call(
        securityUrl(), operation("login", element("userID", Username_) + element("password", Password_)));
    m_sessionID_ = ChildText(reply.documentElement(), QStringLiteral("loginReturn"));
    bSigned_ = true;
}

UcOracleBI::~UcOracleBI()
{
    if (!bSigned_)
        return;
    // An exception leaving a destructor would end the process, so everything is caught. The call
    // can still block up to the limits given to the constructor.
    try {
        soap_->Call(securityUrl(), operation("logout", element("bipSessionToken", m_sessionID_)));
    } catch (...) {
        // The session ends on the server's time-out anyway.
    }
}

QString UcOracleBI::securityUrl() const
{
    return sDomain_ + QStringLiteral("/xmlpserver/services/v2/SecurityService");
}

QString UcOracleBI::reportUrl() const
{
    return sDomain_ + QStringLiteral("/xmlpserver/services/v2/ReportService");
}

QStringList UcOracleBI::LoadParamFile(const QString &argPath)
{
    QFile file(argPath);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Can not open file %1: %2").arg(argPath, file.errorString()));
    const QStringList lines = platform::splitTextLines(platform::decodeTextFile(file.readAll()));
    return lines;
}

void UcOracleBI::GetReport(const QString &pi_sReportPath, const QString &pi_sTempFile,
                           const QString &pi_sAttributeFormat, const QString &pi_sParameterFileName,
                           int pi_iBufferSize, bool pi_bLF_to_CRLF, bool pi_bOverwriteFile)
{
    // Refused before the server runs the report for nothing.
    if (QFileInfo::exists(pi_sTempFile) && !pi_bOverwriteFile)
        throw EVxError(pi_sTempFile + QStringLiteral(" already exists!"));
    // The size is also the step by which the download offset advances.
    if (pi_iBufferSize <= 0)
        throw EVxError(QStringLiteral("The read buffer size must be greater than 0"));

    QByteArray parameters;
    if (!pi_sParameterFileName.trimmed().isEmpty()) {
        for (const QString &line : LoadParamFile(pi_sParameterFileName)) {
            if (line.isEmpty())
                continue;
            // Splits at the first equals sign: "a=b=c" gives name "a" and value "b=c", and a line
            // without one becomes a name with an empty value. Spaces are kept.
            const qsizetype eq = line.indexOf(u'=');
            const QString name = eq < 0 ? line : line.left(eq);
            const QString value = eq < 0 ? QString() : line.mid(eq + 1);
            parameters += "<v2:item>" + element("name", name) + "<v2:values>" + element("item", value)
                          + "</v2:values></v2:item>";
        }
    }
    QByteArray request = element("attributeFormat", pi_sAttributeFormat) + element("attributeLocale", QStringLiteral("en-US"))
                         + element("attributeTemplate", QStringLiteral("Simple"));
    if (!parameters.isEmpty())
        request += "<v2:parameterNameValues><v2:listOfParamNameValues>" + parameters
                   + "</v2:listOfParamNameValues></v2:parameterNameValues>";
    // -1 asks the server to keep the output and answer its file id for a chunked download.
    request += element("reportAbsolutePath", pi_sReportPath) + element("sizeOfDataChunkDownload", QStringLiteral("-1"));

    const QDomDocument response = soap_->Call(
        reportUrl(), operation("runReport", "<v2:reportRequest>" + request + "</v2:reportRequest>"
                                                + element("userID", Username_) + element("password", Password_)));
    const QString fileId = ChildText(response.documentElement(), QStringLiteral("reportFileID"));

    // The whole download is fetched from byte 0; a CSV output's byte-order mark is dropped only
    // when it is really there.
    const bool csv = pi_sAttributeFormat.trimmed().toUpper() == QLatin1String("CSV");
    // Created after runReport has answered, so a report that fails to run does not get as far as
    // the output file.
    TReportFile target(pi_sTempFile, csv, pi_bLF_to_CRLF);
    qint64 offset = 0;
    // Ends at the first chunk that is short or empty. With a buffer of 400, an output of 1000
    // bytes arrives as 400, 400 and 200, and the 200 ends the loop. An output of 800 needs a third
    // request at offset 800, which brings an empty chunk or the error handled below.
    for (bool first = true;; first = false) {
        QByteArray chunk;
        try {
            const QDomDocument reply = soap_->Call(
                reportUrl(), operation("downloadReportDataChunkInSession",
                                       element("fileID", fileId) + element("beginIdx", QString::number(offset))
                                           + element("size", QString::number(pi_iBufferSize))
                                           + element("bipSessionToken", m_sessionID_)));
            chunk = QByteArray::fromBase64(
                ChildText(reply.documentElement(), QStringLiteral("reportDataChunk")).toLatin1());
        } catch (const EVxError &e) {
            // The service reports reading past the end of a further chunk as an error that
            // names the file.
            if (!first && !fileId.isEmpty() && e.message().contains(fileId))
                break;
            // Errors on the first chunk and errors that do not name the file are passed on. The id
            // is tested for being empty because contains() finds an empty string in every message.
            throw;
        }
        if (chunk.isEmpty())
            break;
        target.Write(chunk);
        // Matches the bytes received whenever the loop goes on, since a shorter chunk ends it.
        offset += pi_iBufferSize;
        if (chunk.size() < pi_iBufferSize)
            break;
    }
    target.Commit();
}

} // namespace vx::plugins
