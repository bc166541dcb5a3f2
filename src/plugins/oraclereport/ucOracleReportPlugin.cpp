/*
 * Reads the settings of one job call, checks them and has a UcOracleBI download the reports one
 * after another. RunOracleReports checks the settings common to all reports before it creates the
 * runner, and each report's own settings just before that report is fetched. CancelOracleReports
 * may run on another thread: it only records the job and run sequence in a mutex-guarded set,
 * which the running call consults through the callback in its limits. Errors leave as exceptions,
 * and the first one ends the whole call.
 */
#include "plugins/oraclereport/ucOracleReportPlugin.h"

#include "common/ucIniFile.h"
#include "common/ucNumberBase.h"
#include "common/ucTextRoutines.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "platform/vxSecretBox.h"
#include "plugins/oraclereport/uc_OracleBI.h"

#include <QFileInfo>
#include <algorithm>
#include <mutex>
#include <set>

namespace vx::plugins {

namespace {

const QString kMain = QStringLiteral("Quorvale_Oracle_RPT");

// Unlike a read with a default, text that isn't a number stops the call: " 12 " gives 12, while
// "12x" throws with the text as configured.
int toInteger(const QString &text)
{
    int32_t value = 0;
    if (!TryParseIntText(text.trimmed(), value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString joinPath(const QString &folder, const QString &name)
{
    return AddTrailingBackslash(folder) + name;
}

TProxySettings readProxy(const QString &pluginFolder)
{
    TProxySettings proxy;
    // The file name is appended with no separator added, so pluginFolder has to end with one.
    // Without the file the settings stay as TProxySettings initialises them.
    const QString proxyFile = platform::toLocalPath(pluginFolder + QStringLiteral("Proxy.ini"));
    if (!QFileInfo::exists(proxyFile))
        return proxy;
    Tuc_IniFile ini(proxyFile);
    const QString sec = QStringLiteral("Proxy_Main");
    proxy.sProxy = ini.ReadString(sec, QStringLiteral("Proxy"), QString()).trimmed();
    proxy.sProxyByPass = ini.ReadString(sec, QStringLiteral("ProxyByPass"), QString()).trimmed();
    proxy.sProxyUsername = ini.ReadString(sec, QStringLiteral("ProxyUsername"), QString()).trimmed();
    proxy.sProxyPassword =
        ReadPasswordSetting(ini.ReadString(sec, QStringLiteral("ProxyPassword"), QString()).trimmed());
    return proxy;
}

// Cancel requests by job and run sequence. They come from another thread while a call of the
// job runs; the request stays until that call ends, so one made just before the call began
// still counts.
struct CancelRequests {
    std::mutex lock;
    std::set<std::pair<int32_t, int32_t>> jobs;
};

CancelRequests &cancelRequests()
{
    // A function-local static is created on first use, and the language makes that safe even when
    // a cancel and a report call arrive together.
    static CancelRequests requests;
    return requests;
}

} // namespace

void CancelOracleReports(int32_t jobId, int32_t runSeq)
{
    CancelRequests &r = cancelRequests();
    std::lock_guard<std::mutex> guard(r.lock);
    // The set holds a pair once, so repeated cancels of the same run change nothing.
    r.jobs.insert({jobId, runSeq});
}

QString ReadPasswordSetting(const QString &value)
{
    // The check comes first so that a password written in plain text needs no key file.
    if (!platform::SecretBox::isSealed(value))
        return value;
    return platform::SecretBox(platform::SecretBox::defaultKeyFile()).open(value);
}

void RunOracleReports(const TProcessCall &call)
{
    const TProxySettings proxy = readProxy(call.sPluginFolder);

    Tuc_IniFile ini(platform::toLocalPath(call.sConfigFile));
    auto read = [&](const QString &sec, const char *key, const char *def) {
        return ini.ReadString(sec, QString::fromLatin1(key), QString::fromLatin1(def));
    };
    const int reportCount = toInteger(read(kMain, "Report_Count", "0"));
    if (reportCount == 0)
        throw EVxError(QStringLiteral("Report count has not been setup"));
    const QString serverUrl = read(kMain, "Server_URL", "").trimmed();
    if (serverUrl.isEmpty())
        throw EVxError(QStringLiteral("Server URL has not been setup"));
    const QString username = read(kMain, "Username", "").trimmed();
    if (username.isEmpty())
        throw EVxError(QStringLiteral("Username has not been setup"));
    const QString password = read(kMain, "Password", "").trimmed();
    if (password.isEmpty())
        throw EVxError(QStringLiteral("Password has not been setup"));
    const int startFrom = toInteger(read(kMain, "StartFromReport", "1"));
    const int bufferSize = toInteger(read(kMain, "ReadBufferSize", "12040"));
    const QString paramFolder = platform::toLocalPath(read(kMain, "ParameterFilesFolder", "").trimmed());
    // Everything except NO means overwrite, whereas LF_to_CRLF below is on only for YES; a
    // mistyped value therefore falls back to the default in both cases.
    const bool overwrite = read(kMain, "OverwriteDataFiles", "YES").trimmed().toUpper() != QLatin1String("NO");

    const int transferTimeout = toInteger(read(kMain, "TransferTimeout", "300"));

    const std::pair<int32_t, int32_t> job{call.iJobId, call.iSeq_Num};
    TCallLimits limits;
    // Negative values become 0, so -5 is passed on as 0.
    limits.transferTimeoutSeconds = std::max(transferTimeout, 0);
    // Captures the pair by value and takes the lock on each query, so it needs nothing from this
    // function's frame and sees a request made in mid-download.
    limits.cancelled = [job] {
        CancelRequests &r = cancelRequests();
        std::lock_guard<std::mutex> guard(r.lock);
        return r.jobs.count(job) > 0;
    };
    // Removes the request on every exit from here on, exceptions included; otherwise a later call
    // with the same job and run sequence would find itself cancelled at once. Being declared
    // before the runner, it is destroyed after it, so the request is still visible while the
    // runner shuts down.
    struct ForgetRequest {
        std::pair<int32_t, int32_t> job;
        ~ForgetRequest()
        {
            CancelRequests &r = cancelRequests();
            std::lock_guard<std::mutex> guard(r.lock);
            r.jobs.erase(job);
        }
    } forget{job};
    UcOracleBI runner(username, ReadPasswordSetting(password), serverUrl, proxy, limits);
    // Sections are numbered from 1 and both ends are included: StartFromReport 3 with Report_Count
    // 5 fetches Report_3, Report_4 and Report_5. A start beyond the count fetches nothing. A bad
    // setting in Report_4 is noticed only after Report_3 has been downloaded.
    for (int n = startFrom; n <= reportCount; ++n) {
        const QString sec = QStringLiteral("Report_%1").arg(n);
        const QString label = QStringLiteral("Report_%1").arg(n);
        const QString reportName = read(sec, "ReportName", "").trimmed();
        if (reportName.isEmpty())
            throw EVxError(label + QStringLiteral(": Report name has not been setup"));
        const QString paramFile = read(sec, "ReportParamFile", "").trimmed();
        const QString saveToFile = read(sec, "SavetoFileName", "").trimmed();
        if (saveToFile.isEmpty())
            throw EVxError(label + QStringLiteral(": Save to file name has not been setup"));
        const QString reportFolder = read(sec, "FusionReportFolder", "").trimmed();
        if (reportFolder.isEmpty())
            throw EVxError(label + QStringLiteral(":Fusion report folder has not been setup"));
        const QString saveToFolderText = read(sec, "SavetoFolder", "").trimmed();
        if (saveToFolderText.isEmpty())
            throw EVxError(label + QStringLiteral(": Save to folder has not been setup"));
        const QString saveToFolder = platform::toLocalPath(saveToFolderText);
        // The check uses the converted local path, but the message quotes the folder as
        // configured, so it can be found in the settings.
        if (!QFileInfo(saveToFolder).isDir())
            throw EVxError(label + QStringLiteral(", ") + saveToFolderText
                           + QStringLiteral(": Data files folder does not exist"));
        const QString outputType = read(sec, "ReportOutputType", "xml").trimmed();
        if (outputType.isEmpty())
            throw EVxError(label + QStringLiteral(": ReportOutputType has not been setup"));
        const bool lfToCrLf = read(sec, "LF_to_CRLF", "NO").trimmed().toUpper() == QLatin1String("YES");

        // Without a parameter file an empty string is passed, not the bare parameter folder.
        runner.GetReport(reportFolder + u'/' + reportName, joinPath(saveToFolder, saveToFile), outputType,
                         paramFile.isEmpty() ? QString() : joinPath(paramFolder, paramFile), bufferSize, lfToCrLf,
                         overwrite);
    }
}

} // namespace vx::plugins
