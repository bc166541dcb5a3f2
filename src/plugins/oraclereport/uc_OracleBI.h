#pragma once
// UcOracleBI: one session with a BI Publisher server's v2 web services. Creating it logs on
// through the security service; destroying it logs off. GetReport runs one report through the
// report service and downloads its output in chunks into a file.
#include "plugins/oraclereport/ucSoapClient.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace vx::plugins {

class UcOracleBI {
public:
    UcOracleBI(const QString &Pi_username, const QString &Pi_password, const QString &pi_sDomain,
               const TProxySettings &proxy, const TCallLimits &limits = {});
    // Logs off; errors of the log-off are ignored.
    ~UcOracleBI();
    UcOracleBI(const UcOracleBI &) = delete;
    UcOracleBI &operator=(const UcOracleBI &) = delete;

    // Runs the report at pi_sReportPath in the format asked for and downloads it into
    // pi_sTempFile, pi_iBufferSize bytes per chunk. A CSV download drops a leading UTF-8
    // byte-order mark; pi_bLF_to_CRLF widens bare line feeds. An existing target is an error
    // unless pi_bOverwriteFile, and is replaced only once the download is complete.
    void GetReport(const QString &pi_sReportPath, const QString &pi_sTempFile, const QString &pi_sAttributeFormat,
                   const QString &pi_sParameterFileName, int pi_iBufferSize, bool pi_bLF_to_CRLF,
                   bool pi_bOverwriteFile);

    // The file's lines as a name=value list (Windows-1252 unless the file begins with a UTF-8
    // byte-order mark).
    static QStringList LoadParamFile(const QString &argPath);

    bool bSigned() const { return bSigned_; }
    bool bHasProxy() const { return bHasProxy_; }

private:
    QString securityUrl() const;
    QString reportUrl() const;

    QString Username_;
    QString Password_;
    QString sDomain_;
    QString m_sessionID_;
    bool bHasProxy_ = false;
    bool bSigned_ = false;
    std::unique_ptr<TSoapClient> soap_;
};

} // namespace vx::plugins
