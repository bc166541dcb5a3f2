/*
 * Runs a report-download plug-in against a fake report service and tests its file writer
 * separately. A fixture test registers report contents with addReport, starts the service, writes
 * report.ini with configure and calls run, which gives back the plug-in's error text or an empty
 * string. That order matters: the service is handed its reports once at start, and configure needs
 * the port that the service prints. Results are checked in two places, the files in the output
 * folder and the journal in which the service notes the requests it received. The last test drives
 * TReportFile directly, without plug-in or service.
 */
#include "common/ucTemplateDLLInterface.h"
#include "platform/vxError.h"
#include "plugins/oraclereport/ucReportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <TestSupport.h>
#include <gtest/gtest.h>
#include <thread>

using vx::TTemplateDLLInterface;

namespace {

// The marker text tells a file that cannot be opened from an empty one, which gives an empty
// array.
QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Bytes 0..n-1 of a repeating pattern with line feeds, so chunk edges fall inside lines.
QByteArray report(int size)
{
    // Rows 0 to 9 take 14 bytes each and later ones more; left() then cuts the last row so the
    // length is exactly size. A lone E9 byte is not valid UTF-8, so any text conversion on the way
    // would show up as changed data.
    QByteArray data;
    for (int i = 0; data.size() < size; ++i)
        data += "row " + QByteArray::number(i) + ";\xE9;value\n";
    return data.left(size);
}

// The fake report service on a free loopback port, the plug-in installed in a temp folder, and
// the plug-in's configuration file.
struct ReportPlugIn : ::testing::Test {
    // Has to stay the first member: the initialisers of the paths below call it.
    vxtest::TempDir dir;
    QString plugIn = dir.file("QuorvaleOracleFusionRpt.so");
    QString out = dir.file("out");
    QString journalFile = dir.file("journal.txt");
    QJsonObject reports;
    QProcess service;
    QString url;

    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(VX_REPORT_PLUGIN, plugIn));
        ASSERT_TRUE(QDir().mkpath(out));
    }
    void TearDown() override
    {
        // A failed assertion can end a test with the service still running, and the stuck-report
        // test leaves a request hanging, so the process is killed rather than asked to stop.
        if (service.state() != QProcess::NotRunning) {
            service.kill();
            service.waitForFinished();
        }
    }
    void addReport(const QString &path, const QByteArray &bytes, const QJsonObject &more = {})
    {
        // The file number is the count of reports so far, so paths have to be distinct within a
        // test. Adding A, A, B would give data-0, data-1 and data-1 again, because the second A
        // does not raise the count.
        const QString file = dir.write("data-" + QString::number(reports.size()) + ".bin", bytes);
        QJsonObject r = more;
        r["file"] = file;
        reports[path] = r;
    }
    void startService()
    {
        // The password contains & and <, which have to be escaped in XML.
        const QJsonObject settings{{"user", "bi_user"}, {"password", "s3cret&<"}, {"reports", reports}};
        const QString settingsFile = dir.write("service.json", QJsonDocument(settings).toJson());
        service.start("/usr/bin/python3", {VX_FAKE_REPORT_SERVICE, settingsFile, journalFile});
        ASSERT_TRUE(service.waitForStarted());
        // The first output line is the port number. Waiting for it also means that no test sends a
        // request before the service is up.
        ASSERT_TRUE(service.waitForReadyRead(30000)) << service.readAllStandardError().toStdString();
        url = "http://127.0.0.1:" + QString::fromLatin1(service.readLine().trimmed());
    }
    void configure(const QString &reportSections, const QString &main = {})
    {
        // The text in main lands before the first report section, so its keys belong to the
        // plug-in's main section.
        dir.write("report.ini", ("[Quorvale_Oracle_RPT]\nServer_URL=" + url + "\nUsername=bi_user\nPassword=s3cret&<\n"
                                 + main + "\n" + reportSections)
                                    .toUtf8());
    }
    QString section(int n, const QString &name, const QString &file, const QString &more = {})
    {
        // The call with four texts fills %2 to %5 in one pass, so a per cent sign inside a value
        // is not taken for another placeholder.
        return QStringLiteral("[Report_%1]\nReportName=%2\nSavetoFileName=%3\nFusionReportFolder=/Custom/Verantix\n"
                              "SavetoFolder=%4\n%5\n")
            .arg(n)
            .arg(name, file, out, more);
    }
    // Runs start_process through the process plug-in adapter: the error text, empty on success.
    QString run()
    {
        // A new adapter for each run, so a rewritten report.ini takes effect in the next call. The
        // prefix with the plug-in path is cut off to keep expected texts short; a message without
        // it is returned whole.
        try {
            TTemplateDLLInterface call(55, 1, plugIn, dir.file("report.ini"), "Delimited", "SQL Server", out, out, 1000);
            call.start_process();
            return QString();
        } catch (const vx::EVxError &e) {
            const QString prefix = plugIn + ": start_process : ";
            return e.message().startsWith(prefix) ? e.message().mid(prefix.size()) : e.message();
        }
    }
    QStringList journal() { return QString::fromUtf8(readFile(journalFile)).split('\n', Qt::SkipEmptyParts); }
};

} // namespace

TEST_F(ReportPlugIn, DownloadsReportsInChunksByteForByte)
{
    // Three ways for a download to end with 12040-byte chunks: 30000 bytes leave a short third
    // chunk of 5920, 24080 bytes fill two chunks and the third request is answered with an error,
    // 12040 bytes fill one and the second answer is empty.
    const QByteArray big = report(30000), exact = report(24080), exactEmpty = report(12040);
    addReport("/Custom/Verantix/Skipped.xdo", "never");
    addReport("/Custom/Verantix/Big.xdo", big);
    addReport("/Custom/Verantix/Exact.xdo", exact, {{"end", "error"}});
    addReport("/Custom/Verantix/ExactEmpty.xdo", exactEmpty, {{"end", "empty"}});
    startService();
    // Report_Count is the number of the last section, not of the reports to run: with a start at
    // 2, sections 2 to 4 are run.
    configure(section(1, "Skipped.xdo", "skipped.txt") + section(2, "Big.xdo", "big.xml")
                  + section(3, "Exact.xdo", "exact.xml") + section(4, "ExactEmpty.xdo", "exact-empty.xml"),
              "Report_Count=4\nStartFromReport=2");

    ASSERT_EQ(run(), "");
    EXPECT_EQ(readFile(out + "/big.xml"), big);
    EXPECT_EQ(readFile(out + "/exact.xml"), exact);
    EXPECT_EQ(readFile(out + "/exact-empty.xml"), exactEmpty);
    EXPECT_FALSE(QFileInfo::exists(out + "/skipped.txt"));
    EXPECT_TRUE(QDir(out).entryList({"*.part"}, QDir::Files).isEmpty());
    // The exact list also proves what is absent: no request for the skipped report, no fourth
    // chunk after the short one, and a single login and logout around all three reports.
    EXPECT_EQ(journal(), QStringList({
                             "login bi_user",
                             "run /Custom/Verantix/Big.xdo xml en-US chunk=-1 ",
                             "chunk file-1.tmp 0 12040",
                             "chunk file-1.tmp 12040 12040",
                             "chunk file-1.tmp 24080 12040",
                             "run /Custom/Verantix/Exact.xdo xml en-US chunk=-1 ",
                             "chunk file-2.tmp 0 12040",
                             "chunk file-2.tmp 12040 12040",
                             "chunk file-2.tmp 24080 12040",
                             "run /Custom/Verantix/ExactEmpty.xdo xml en-US chunk=-1 ",
                             "chunk file-3.tmp 0 12040",
                             "chunk file-3.tmp 12040 12040",
                             "logout tok-42",
                         }));
}

TEST_F(ReportPlugIn, DropsOnlyARealByteOrderMarkAndWidensBareLineFeeds)
{
    addReport("/Custom/Verantix/Bom.xdo", "\xEF\xBB\xBFid;name\nA;b\r\nC;d\n");
    addReport("/Custom/Verantix/NoBom.xdo", "id;name\n");
    // The second value has an equals sign of its own and must reach the service whole.
    dir.write("params.txt", "P_DATE=2026-12-01\nP_ORG=Quorvale=Main\n");
    startService();
    configure(section(1, "Bom.xdo", "bom.csv", "ReportOutputType=csv\nLF_to_CRLF=yes\nReportParamFile=params.txt")
                  + section(2, "NoBom.xdo", "nobom.csv", "ReportOutputType=CSV"),
              "Report_Count=2\nReadBufferSize=4\nParameterFilesFolder=" + dir.path());

    ASSERT_EQ(run(), "");
    // The mark is gone, the two bare line feeds became CR LF, and the pair after "A;b" did not get
    // a second CR.
    EXPECT_EQ(readFile(out + "/bom.csv"), "id;name\r\nA;b\r\nC;d\r\n");
    EXPECT_EQ(readFile(out + "/nobom.csv"), "id;name\n");
    EXPECT_TRUE(journal().contains("run /Custom/Verantix/Bom.xdo csv en-US chunk=-1 P_DATE=2026-12-01,P_ORG=Quorvale=Main"));
}

TEST_F(ReportPlugIn, ReportsFailuresWithoutLeavingPartialFiles)
{
    // The failure comes at offset 12040, after the first chunk was delivered, so there is already
    // data to clean up.
    addReport("/Custom/Verantix/Broken.xdo", report(30000), {{"fail_at", 12040}});
    addReport("/Custom/Verantix/Old.xdo", "new");
    startService();

    dir.write("out/old.xml", "old");
    configure(section(1, "Old.xdo", "old.xml"), "Report_Count=1\nOverwriteDataFiles=no");
    EXPECT_EQ(run(), out + "/old.xml already exists!");
    EXPECT_EQ(readFile(out + "/old.xml"), "old");
    // Without the OverwriteDataFiles key an existing file is replaced.
    configure(section(1, "Old.xdo", "old.xml"), "Report_Count=1");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(readFile(out + "/old.xml"), "new");

    configure(section(1, "Broken.xdo", "broken.xml"), "Report_Count=1");
    EXPECT_EQ(run(), "Connection to the data source was lost");
    // The pattern covers both the target and its .part file.
    EXPECT_TRUE(QDir(out).entryList({"broken*"}, QDir::Files).isEmpty());

    // From the third row on, each configuration gets one setting further than the row before,
    // which pins the order of the checks: count, URL, user name, password, login. A URL of one
    // blank counts as not set. The last row has no [Report_1] section, yet the login error is the
    // one reported.
    struct Case { QString ini; QString error; } cases[] = {
        {"[Quorvale_Oracle_RPT]\nServer_URL=" + url, "Report count has not been setup"},
        {"[Quorvale_Oracle_RPT]\nReport_Count=x", "'x' is not a valid integer value"},
        {"[Quorvale_Oracle_RPT]\nReport_Count=1\nServer_URL= ", "Server URL has not been setup"},
        {"[Quorvale_Oracle_RPT]\nReport_Count=1\nServer_URL=" + url, "Username has not been setup"},
        {"[Quorvale_Oracle_RPT]\nReport_Count=1\nServer_URL=" + url + "\nUsername=u", "Password has not been setup"},
        {"[Quorvale_Oracle_RPT]\nReport_Count=1\nServer_URL=" + url + "\nUsername=u\nPassword=wrong",
         "Failed to log into BI Publisher: invalid username or password."},
    };
    for (const Case &c : cases) {
        dir.write("report.ini", c.ini.toUtf8());
        EXPECT_EQ(run(), c.error) << c.ini.toStdString();
    }
    // Written out by hand because section() always points to the existing output folder.
    configure("[Report_1]\nReportName=r\nSavetoFileName=f\nFusionReportFolder=/x\nSavetoFolder=" + dir.file("nowhere"),
              "Report_Count=1");
    EXPECT_EQ(run(), "Report_1, " + dir.file("nowhere") + ": Data files folder does not exist");
    // A key that is present but empty is an error, while leaving it out gives xml.
    configure(section(1, "Old.xdo", "o.xml", "ReportOutputType="), "Report_Count=1");
    EXPECT_EQ(run(), "Report_1: ReportOutputType has not been setup");
}

// A report server that stops answering: the call ends after the transfer time-out, or at once
// when the job's suspension cancels it from another thread.
TEST_F(ReportPlugIn, StuckServerEndsByTimeOutOrCancel)
{
    addReport("/Custom/Verantix/Stuck.xdo", "never", {{"hang", 600}});
    startService();
    configure(section(1, "Stuck.xdo", "stuck.xml"), "Report_Count=1\nTransferTimeout=2");
    EXPECT_EQ(run(), "The report service did not answer within 2 seconds");

    // With 300 seconds the time-out cannot be what ends this second call.
    configure(section(1, "Stuck.xdo", "stuck.xml"), "Report_Count=1\nTransferTimeout=300");
    TTemplateDLLInterface call(56, 1, plugIn, dir.file("report.ini"), "Delimited", "SQL Server", out, out, 1000);
    QString error;
    // The exception is caught inside the thread, since one that leaves a std::thread function
    // terminates the program.
    std::thread job([&] {
        try {
            call.start_process();
        } catch (const vx::EVxError &e) {
            error = e.message();
        }
    });
    const auto waiting = [&] {
        for (const QString &line : journal())
            if (line.startsWith("run /Custom/Verantix/Stuck.xdo"))
                return true;
        return false;
    };
    for (int i = 0; i < 600 && !waiting(); ++i)
        QThread::msleep(100);
    // Only non-fatal checks before the join: an ASSERT would return from the test and destroy a
    // joinable thread, which terminates the program.
    EXPECT_TRUE(waiting());
    EXPECT_TRUE(call.cancel_process());
    job.join();
    // This text still carries the plug-in prefix because the call does not go through run(). It
    // may be read only after the join, as the other thread writes it.
    EXPECT_TRUE(error.endsWith("start_process : The report service call was cancelled")) << error.toStdString();
    EXPECT_TRUE(QDir(out).entryList({"stuck*"}, QDir::Files).isEmpty());
}

TEST_F(ReportPlugIn, GoesThroughTheProxyOfProxyIniUnlessBypassed)
{
    addReport("/Custom/Verantix/R.xdo", "data");
    startService();
    configure(section(1, "R.xdo", "r.xml"), "Report_Count=1");

    // A proxy address where nothing listens: reached only when the service is not bypassed.
    dir.write("Proxy.ini", "[Proxy_Main]\nProxy=127.0.0.1:1\nProxyByPass=localhost;127.0.0.1\n");
    EXPECT_EQ(run(), "");
    dir.write("Proxy.ini", "[Proxy_Main]\nProxy=127.0.0.1:1\n");
    EXPECT_NE(run(), "");
}

TEST(ReportFile, KeepsStateAcrossChunkEdges)
{
    // In order: a mark split over three chunks is dropped; two of its bytes followed by "y", or by
    // the end of the file, are kept; a whole mark stays when dropping is off. A line feed whose CR
    // ended the previous chunk is left alone, and one at the very start of the file is widened.
    struct Case { QList<QByteArray> chunks; bool bom; bool crlf; QByteArray written; } cases[] = {
        {{"\xEF", "\xBB", "\xBFx\n"}, true, false, "x\n"},
        {{"\xEF\xBB", "y"}, true, false, "\xEF\xBBy"},
        {{"\xEF\xBB"}, true, false, "\xEF\xBB"},
        {{"\xEF\xBB\xBF"}, false, false, "\xEF\xBB\xBF"},
        {{"a\r", "\nb\n", "\n"}, false, true, "a\r\nb\r\n\r\n"},
        {{"\n"}, false, true, "\r\n"},
    };
    vxtest::TempDir dir;
    for (const Case &c : cases) {
        const QString target = dir.file("t.txt");
        {
            vx::plugins::TReportFile file(target, c.bom, c.crlf);
            for (const QByteArray &chunk : c.chunks)
                file.Write(chunk);
            file.Commit();
        }
        EXPECT_EQ(readFile(target), c.written);
    }
    {
        // Destroyed without Commit, the writer must leave neither the target nor its .part file.
        vx::plugins::TReportFile abandoned(dir.file("gone.txt"), false, false);
        abandoned.Write("partial");
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("gone.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("gone.txt.part")));
}
