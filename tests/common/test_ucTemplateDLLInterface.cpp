/*
 * Drives plug-in libraries through TTemplateDLLInterface and checks both directions of the call:
 * the texts that reach the plug-in, and the results and errors that come back. Before each test
 * the fixture copies two built plug-ins into a temporary folder, and make() then builds an
 * interface object on one of them. The plug-in leaves its arguments in args.txt in that folder, so
 * a test has to call a stage before it reads the file. The config text steers the plug-in, as with
 * "fail", which makes its start stage refuse.
 */
#include "common/ucTemplateDLLInterface.h"
#include "platform/vxError.h"
#include "plugin_fixtures/PlugInTestHelpers.h"

#include <QFile>
#include <TestSupport.h>
#include <gtest/gtest.h>

using vx::TTemplateDLLInterface;

using vxtest::errorOf;

namespace {

// dir has to stay the first member, because the two paths after it are built from it during
// construction.
struct ProcessPlugIn : ::testing::Test {
    vxtest::TempDir dir;
    QString dll = dir.file("Claim.so");
    QString startOnly = dir.file("StartOnly.so");
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // plug-ins.
        ASSERT_TRUE(QFile::copy(VX_PROCESS_PLUGIN, dll));
        ASSERT_TRUE(QFile::copy(VX_PROCESS_START_ONLY, startOnly));
    }
    std::unique_ptr<TTemplateDLLInterface> make(const QString &name, const QString &config,
                                                const QString &sourceFolder = "/data/in")
    {
        return std::make_unique<TTemplateDLLInterface>(1234, 2, name, config, "SQL Server", "Delimited", sourceFolder,
                                                       dir.path(), 1000);
    }
};

} // namespace

TEST_F(ProcessPlugIn, PassesTheCallsTextsToBothStages)
{
    for (const char *stage : {"start", "end"}) {
        auto plugIn = make(dll, "/etc/claim.ini");
        EXPECT_TRUE(stage == QLatin1String("start") ? plugIn->start_process() : plugIn->end_process());
        const QStringList args = QString::fromLatin1(dir.read("args.txt")).split('\n');
        // The first line names the stage, which proves that the file comes from this call and not
        // from the previous round. The plug-in's folder arrives with a closing slash, the last
        // folder as it was given.
        EXPECT_EQ(args.mid(0, 9), QStringList({stage, "1234", "2", dir.path() + "/", "/etc/claim.ini", "SQL Server",
                                               "Delimited", "/data/in", dir.path()}));
    }
}

TEST_F(ProcessPlugIn, ReportsResultsAndFailures)
{
    EXPECT_TRUE(make(dll, "five")->start_process()) << "any result but -1 is success";

    auto failing = make(dll, "fail");
    EXPECT_EQ(errorOf([&] { failing->start_process(); }), dll + ": start_process : start refused SQL Server");
    EXPECT_EQ(failing->sErrMsg(), dll + ": start_process : start refused SQL Server");

    // This library has no end_process, which is reported only when that stage is called:
    // construction and start_process still succeed.
    auto partial = make(startOnly, "x");
    EXPECT_TRUE(partial->start_process());
    EXPECT_EQ(errorOf([&] { partial->end_process(); }), startOnly + ": end_process function not found.");

    const QString missing = dir.file("Missing.so");
    EXPECT_EQ(errorOf([&] { make(missing, "x"); }),
              missing + " Template Plug-in can not be loaded or not found. Error Code:2");
}

TEST_F(ProcessPlugIn, RefusesTextsLongerThanTheirBuffers)
{
    // 255 characters just fit and 256 do not. The error already comes from construction, before
    // any stage runs.
    EXPECT_TRUE(make(dll, "x", QString(255, u'f'))->start_process());
    EXPECT_EQ(errorOf([&] { make(dll, "x", QString(256, u'f')); }),
              dll + ": the source folder does not fit its buffer of 255 bytes");
}
