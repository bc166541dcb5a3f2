/*
 * Runs the file-hop plug-in on a temp tree. The start stage claims an arriving file by renaming it
 * with a job and sequence prefix, copies it to the source folder under its template name and then
 * archives the original; the end stage deletes the template file. Most tests write files and an
 * INI file, then go through the real plug-in adapter with run(). Those that count waits build
 * TFileHop themselves and pass in a sleep function, so no real time goes by.
 */
#include "common/ucTemplateDLLInterface.h"
#include "platform/vxError.h"
#include "plugins/filehop/ucFileHop.h"
#include "plugins/filehop/ucFileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>
#include <TestSupport.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using vx::TTemplateDLLInterface;

namespace {

// The marker keeps a file that cannot be opened apart from an empty one, so a comparison shows
// which it was.
QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE returns from this helper alone, which is why it must be void; the caller carries on
// after a failure.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(bytes);
}

// A temp tree: in/ (arriving files), archive/, src/ (the job's source folder) and the INI file.
struct FileHop : ::testing::Test {
    // Declared first because the paths below are built from it, and members are initialised in the
    // order of their declaration.
    vxtest::TempDir dir;
    QString in = dir.file("in"), archive = dir.file("archive"), src = dir.file("src"), ini = dir.file("filehop.ini");

    void SetUp() override
    {
        for (const QString &d : {in, archive, src})
            ASSERT_TRUE(QDir().mkpath(d));
    }

    // One [MASK_n] section per entry of `sections`, each a list of key=value lines.
    void configure(const QList<QStringList> &sections)
    {
        // Sections count from 1 and MASK_COUNT follows the list, so an empty list writes a count
        // of 0.
        QByteArray text = "[MAIN]\nMASK_COUNT=" + QByteArray::number(sections.size()) + "\n";
        for (int n = 0; n < sections.size(); ++n)
            text += "[MASK_" + QByteArray::number(n + 1) + "]\n" + sections[n].join('\n').toUtf8() + "\n";
        writeFile(ini, text);
    }
    // A settle time of one second unless the section sets its own.
    QStringList section(const QString &from, const QString &to, const QString &mask, const QString &templ,
                        const QStringList &more = {})
    {
        QStringList keys{"OriginalFilesFolder=" + from, "OriginalFilesArchiveFolde=" + to, "OriginalFileMask=" + mask,
                         "TemplateFilename=" + templ};
        // The default is added only when the caller gave none, so the key never stands twice in a
        // section.
        if (more.filter(QRegularExpression("^SettleSeconds=")).isEmpty())
            keys << "SettleSeconds=1";
        return keys + more;
    }
    // For tests that build TFileHop directly; job and sequence are what the claim prefix "1234_2_"
    // is made of.
    vx::plugins::TProcessCall call(int job = 1234, int seq = 2) const
    {
        vx::plugins::TProcessCall c;
        c.iJobId = job;
        c.iSeq_Num = seq;
        c.sConfigFile = ini;
        c.sSourceFolder = src;
        return c;
    }

    // Runs one stage through the process plug-in adapter; the error text, or empty on success.
    QString run(bool start, int job = 1234, int seq = 2)
    {
        try {
            // A new adapter for each call, so nothing but the files on disk carries over from one
            // stage or attempt to the next.
            TTemplateDLLInterface plugIn(job, seq, VX_FILEHOP_PLUGIN, ini, "Delimited", "SQL Server", src, dir.path(), 1000);
            start ? plugIn.start_process() : plugIn.end_process();
            return QString();
        } catch (const vx::EVxError &e) {
            // The adapter puts the plug-in and stage names before the message. They are cut off so
            // that tests compare the plug-in's own text; a message without that prefix comes back
            // whole.
            const QString prefix = QStringLiteral(VX_FILEHOP_PLUGIN) + (start ? ": start_process : " : ": end_process : ");
            return e.message().startsWith(prefix) ? e.message().mid(prefix.size()) : e.message();
        }
    }
};

} // namespace

// One full run: a.csv matches and leaves the arrival folder, while a.txt stays.
TEST_F(FileHop, ClaimsCopiesAndArchivesAnArrivingFile)
{
    configure({section(in, archive, "*.csv", "input.csv")});
    writeFile(in + "/a.csv", "1;2\n");
    writeFile(in + "/a.txt", "other");

    ASSERT_EQ(run(true), "");
    EXPECT_EQ(readFile(src + "/input.csv"), "1;2\n");
    EXPECT_EQ(readFile(archive + "/a.csv"), "1;2\n");
    EXPECT_EQ(QDir(in).entryList(QDir::Files), QStringList({"a.txt"}));

    ASSERT_EQ(run(false), "");
    EXPECT_FALSE(QFileInfo::exists(src + "/input.csv"));
    // The first end call deleted the template file, so a second one finds it missing and says so.
    EXPECT_EQ(run(false), "File [ " + src + "/input.csv ] does not exist ");
}

TEST_F(FileHop, ReusesTheFileItClaimedInAnEarlierAttempt)
{
    // The claimed file is found by the same mask that claimed it: "*.*" took a name without a dot.
    struct Case {
        QString mask, claimed;
    } cases[] = {{"*.csv", "a.csv"}, {"*.*", "README"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask.toStdString());
        for (const QString &d : {in, archive, src}) {
            ASSERT_TRUE(QDir(d).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(d));
        }
        configure({section(in, archive, c.mask, "input.csv")});
        // Looks as if an earlier attempt of job 1234, sequence 2 had stopped right after claiming.
        writeFile(in + "/1234_2_" + c.claimed, "claimed");
        // Must stay where it is even when it fits the mask: a claimed file comes before a new
        // arrival, otherwise a retry would process other data.
        writeFile(in + "/0.csv", "newer arrival");

        ASSERT_EQ(run(true), "");
        EXPECT_EQ(readFile(src + "/input.csv"), "claimed");
        // The archive gets the original name, without the claim prefix.
        EXPECT_EQ(readFile(archive + "/" + c.claimed), "claimed");
        EXPECT_EQ(readFile(in + "/0.csv"), "newer arrival");
    }
}

TEST_F(FileHop, MovesEachSectionBetweenItsOwnFoldersAcrossFileSystems)
{
    // A folder on a memory file system, so the archive move crosses file systems.
    struct stat shm {}, disk {};
    // The device numbers tell whether /dev/shm is a file system of its own. Where it is not, a
    // rename would do and the test would prove nothing.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(dir.path()).constData(), &disk) != 0
        || shm.st_dev == disk.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    QTemporaryDir mem(QStringLiteral("/dev/shm/vx-filehop-XXXXXX"));
    ASSERT_TRUE(mem.isValid());
    const QString in2 = mem.filePath("in"), archive2 = dir.file("archive2");
    ASSERT_TRUE(QDir().mkpath(in2) && QDir().mkpath(archive2));
    // Large and of uneven size, so that a copy made in blocks ends with a partly filled one; the
    // one differing byte shows shifted content.
    QByteArray big(3 * 1024 * 1024 + 17, 'z');
    big[5] = 'A';

    // The first section archives from disk to memory and the second from memory to disk, so both
    // directions are covered.
    configure({section(in, mem.path(), "*.csv", "one.csv"), section(in2, archive2, "b_*.dat", "two.dat")});
    writeFile(in + "/a.csv", "first");
    writeFile(in2 + "/b_1.dat", big);

    ASSERT_EQ(run(true), "");
    EXPECT_EQ(readFile(src + "/one.csv"), "first");
    EXPECT_EQ(readFile(mem.filePath("a.csv")), "first");
    EXPECT_EQ(readFile(src + "/two.dat"), big);
    EXPECT_EQ(readFile(archive2 + "/b_1.dat"), big);
    EXPECT_TRUE(QDir(in2).isEmpty());
}

TEST_F(FileHop, ReportsConfigurationAndMissingFiles)
{
    // The arrival folder stays empty throughout. With a complete section that gives the "No files"
    // error, unless OriginalFileNotFoundError is off, when the call succeeds without doing
    // anything.
    struct Case { QList<QStringList> sections; QString error; } cases[] = {
        {{}, "MASK_COUNT must be greater than 0"},
        {{section("", archive, "*", "t")}, "Invalid original files folder"},
        {{section(in, "", "*", "t")}, "Invalid original files archive folder"},
        {{section(in, archive, "", "t")}, "Original file mask"},
        {{section(in, archive, "*", "")}, "Invalid template file name"},
        {{section(in, archive, "*.csv", "t")}, "No files with [ " + in + "/*.csv ] mask were found"},
        {{section(in, archive, "*.csv", "t", {"OriginalFileNotFoundError=no"})}, ""},
    };
    for (const Case &c : cases) {
        configure(c.sections);
        EXPECT_EQ(run(true), c.error) << c.error.toStdString();
    }
}

TEST_F(FileHop, WaitsForAFileUpToTheLongestWait)
{
    // No settle time, so that the sleeps counted below are only those spent waiting for a file to
    // arrive.
    configure({section(in, archive, "*.csv", "input.csv",
                       {"WaitForOriginalFile=yes", "MAXWaitTIME=1", "SettleSeconds=0"})});
    int sleeps = 0;
    vx::plugins::TFileHop never(call(7, 1), [&](int seconds) { EXPECT_EQ(seconds, 10); ++sleeps; });
    try {
        never.StartProcess();
        ADD_FAILURE() << "no error";
    } catch (const vx::EVxError &e) {
        EXPECT_EQ(e.message(), "Maximum wait time of [ 1 ] minute(s) was reached");
    }
    // One minute in steps of 10 seconds makes 6 sleeps before the plug-in gives up.
    EXPECT_EQ(sleeps, 6);

    sleeps = 0;
    // The file appears during the second sleep, so the next look finds it and no third sleep
    // follows.
    vx::plugins::TFileHop arrives(call(7, 1), [&](int) {
        if (++sleeps == 2)
            writeFile(in + "/late.csv", "late");
    });
    arrives.StartProcess();
    EXPECT_EQ(sleeps, 2);
    EXPECT_EQ(readFile(src + "/input.csv"), "late");
}

TEST_F(FileHop, MaskMatchesOnlyStarAndQuestionMarkAsWildcards)
{
    // Brackets, braces, dots, plus signs and parentheses in a mask stand for themselves, and
    // letter case is ignored: "R*{a}.CSV" takes "rep{a}.csv". An empty last field means that no
    // file may be claimed.
    struct Case {
        QString mask;
        QStringList files;
        QString claimed;
    } cases[] = {
        {"rep[1].csv", {"rep1.csv", "rep[1].csv"}, "rep[1].csv"},  // another feed's rep1.csv stays
        {"rep[1].csv", {"rep1.csv"}, ""},
        {"rep?.csv", {"rep[1].csv", "rep1.csv"}, "rep1.csv"},
        {"R*{a}.CSV", {"other.txt", "rep{a}.csv"}, "rep{a}.csv"},
        {"a.b+c(1).csv", {"aXb+c(1).csv", "a.b+c(1).csv"}, "a.b+c(1).csv"},
        {"*.*", {"README"}, "README"},  // as the original platform's masks: every name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask.toStdString());
        // The folders are emptied for each case, as a template file left from the one before would
        // raise an error.
        for (const QString &d : {in, archive, src}) {
            ASSERT_TRUE(QDir(d).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(d));
        }
        configure({section(in, archive, c.mask, "input.csv", {"OriginalFileNotFoundError=NO"})});
        // Each file holds its own name, so the content of the copy tells which one was claimed.
        for (const QString &f : c.files)
            writeFile(in + "/" + f, f.toUtf8());
        ASSERT_EQ(run(true), "");
        QStringList left = c.files;
        // Removes nothing when the claimed name is empty, so all files are then expected to
        // remain.
        left.removeOne(c.claimed);
        left.sort();
        EXPECT_EQ(QDir(in).entryList(QDir::Files, QDir::Name), left);
        if (c.claimed.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(src + "/input.csv"));
        } else {
            EXPECT_EQ(readFile(src + "/input.csv"), c.claimed.toUtf8());
            EXPECT_EQ(readFile(archive + "/" + c.claimed), c.claimed.toUtf8());
        }
    }
}

// A second process writes the feed: half of it, then (once the plug-in has looked at the file and
// is waiting for it to settle) the rest. The file is claimed only after it stopped changing.
TEST_F(FileHop, ClaimsAFileOnlyOnceItHasStoppedChanging)
{
    // The 30 seconds are never waited for; they only have to reach the sleep function below.
    configure({section(in, archive, "*.csv", "input.csv", {"SettleSeconds=30"})});
    // The files half and go are signals: the writer creates half after 1000 lines and then waits
    // until go exists, so the feed is surely incomplete at the first look.
    const QString feed = in + "/feed.csv", half = dir.file("half"), go = dir.file("go");
    const char *script = R"(
import os, sys, time
feed, half, go = sys.argv[1:4]
with open(feed, "w") as f:
    for i in range(1000):
        f.write("line %d\n" % i); f.flush()
    open(half, "w").close()
    while not os.path.exists(go):
        time.sleep(0.01)
    for i in range(1000, 2001):
        f.write("line %d\n" % i); f.flush()
)";
    QProcess writer;
    writer.start("/usr/bin/python3", {"-c", script, feed, half, go});
    ASSERT_TRUE(writer.waitForStarted());
    // Also ends when the writer has stopped, or a script that failed at once would keep this loop
    // going for ever.
    while (!QFileInfo::exists(half) && writer.state() != QProcess::NotRunning)
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(half)) << writer.readAllStandardError().toStdString();

    int sleeps = 0;
    auto finishWriter = [&] {
        writeFile(go, "");
        EXPECT_TRUE(writer.waitForFinished(120000));
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    };
    // The writer finishes during the first sleep. The next look therefore finds a changed file and
    // sleeps again, and only the look after that finds it unchanged.
    vx::plugins::TFileHop hop(call(), [&](int seconds) {
        EXPECT_EQ(seconds, 30);
        if (++sleeps == 1)
            finishWriter();
    });
    hop.StartProcess();
    // If the plug-in never slept, the writer still waits for go and has to be released here.
    if (writer.state() != QProcess::NotRunning)
        finishWriter();

    const QByteArray copied = readFile(src + "/input.csv");
    // 1000 lines before the pause and 1001 after it; a claim made too early would give fewer.
    EXPECT_EQ(copied.count('\n'), 2001);
    EXPECT_TRUE(readFile(archive + "/feed.csv") == copied) << "the archived original is what was copied";
    EXPECT_EQ(sleeps, 2) << "one look while it changed, one to see it settled";
}

// An arriving name whose state cannot be read (a link to nothing) ends the call with an error
// instead of being waited on for ever.
TEST_F(FileHop, AnArrivingFileThatCannotBeReadIsAnError)
{
    configure({section(in, archive, "*.csv", "input.csv", {"SettleSeconds=5"})});
    // The link matches the mask and shows up in the folder, but its target does not exist.
    ASSERT_TRUE(QFile::link(dir.file("nowhere.csv"), in + "/a.csv"));
    int sleeps = 0;
    vx::plugins::TFileHop hop(call(), [&](int) {
        // Stops an endless wait. The exception is not an EVxError, so it lands in the second
        // handler and is reported as a failure.
        if (++sleeps > 20)
            throw std::runtime_error("still waiting");
    });
    try {
        hop.StartProcess();
        ADD_FAILURE() << "no error";
    } catch (const vx::EVxError &e) {
        EXPECT_TRUE(e.message().startsWith("Can not open file " + in + "/a.csv")) << e.message().toStdString();
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(src + "/input.csv"));
}

// Claiming, checking and copying run as separate passes over all sections, so a problem in the
// second section stops the copy of the first.
TEST_F(FileHop, LeavesEverythingInPlaceWhenATemplateFileIsLeftOver)
{
    configure({section(in, archive, "a*.csv", "one.csv"), section(in, archive, "b*.csv", "two.csv")});
    writeFile(in + "/a.csv", "a");
    writeFile(in + "/b.csv", "b");
    writeFile(src + "/two.csv", "left from an earlier run");

    EXPECT_EQ(run(true), "File [ " + src + "/two.csv ] alread exists");
    EXPECT_FALSE(QFileInfo::exists(src + "/one.csv")) << "nothing is copied before every check passed";
    // The claims stay under their prefixed names, which is how the next run finds them again.
    EXPECT_EQ(readFile(in + "/1234_2_a.csv"), "a");
    EXPECT_EQ(readFile(in + "/1234_2_b.csv"), "b");

    // With the check off the old file is replaced.
    configure({section(in, archive, "a*.csv", "one.csv"),
               section(in, archive, "b*.csv", "two.csv", {"TemplateFileExistsError=NO"})});
    ASSERT_EQ(run(true), "");
    EXPECT_EQ(readFile(src + "/two.csv"), "b");
}

// A run that fails between two copies can be repeated without losing or doubling a file.
TEST_F(FileHop, ResumesAfterACopyFailedHalfWay)
{
    // The second template file lies in a folder that does not exist yet, so its copy fails.
    configure({section(in, archive, "a*.csv", "one.csv"), section(in, archive, "b*.csv", "later/two.csv")});
    writeFile(in + "/a.csv", "a");
    writeFile(in + "/b.csv", "b");

    EXPECT_TRUE(run(true).startsWith("Can not create file " + src + "/later/two.csv"));
    EXPECT_EQ(readFile(src + "/one.csv"), "a");
    // Originals are archived only after every copy has succeeded, so a failed run still has all
    // its input.
    EXPECT_EQ(readFile(in + "/1234_2_a.csv"), "a") << "the first original stays for the next attempt";
    EXPECT_TRUE(QDir(archive).isEmpty());

    // The next attempt of the same run accepts its own identical copy of the first file.
    ASSERT_TRUE(QDir().mkpath(src + "/later"));
    // one.csv already lies in the source folder, yet it raises no "exists" error because its
    // content equals the claimed file.
    ASSERT_EQ(run(true), "");
    EXPECT_EQ(readFile(src + "/later/two.csv"), "b");
    EXPECT_EQ(readFile(archive + "/a.csv"), "a");
    EXPECT_EQ(readFile(archive + "/b.csv"), "b");
}

// The missing gone.csv is passed over because its section turns the check off, and the second
// section is still handled.
TEST_F(FileHop, EndChecksOnlyWhenAskedTo)
{
    configure({section(in, archive, "*.csv", "gone.csv", {"TemplateFileNotFoundError=NO"}),
               section(in, archive, "*.csv", "here.csv")});
    writeFile(src + "/here.csv", "x");
    ASSERT_EQ(run(false), "");
    EXPECT_FALSE(QFileInfo::exists(src + "/here.csv"));
}

TEST(FileOps, CopyIntoAFolderKeepsTheNameAndMoveFallsBackToCopy)
{
    vxtest::TempDir dir;
    const QString source = dir.write("data.bin", QByteArray(20000, 'd'));
    ASSERT_TRUE(QDir().mkpath(dir.file("sub")));
    // The target is an existing folder, so the file goes into it under its own name, as
    // sub/data.bin.
    vx::plugins::CopyFileTo(source, dir.file("sub"));
    EXPECT_EQ(readFile(dir.file("sub/data.bin")), QByteArray(20000, 'd'));
    // A missing source raises for a copy and a move alike.
    EXPECT_THROW(vx::plugins::CopyFileTo(dir.file("none"), dir.file("x")), vx::EInOutError);
    EXPECT_THROW(vx::plugins::MoveFileTo(dir.file("none"), dir.file("x")), vx::EInOutError);
}
