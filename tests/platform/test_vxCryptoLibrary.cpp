// A program that keeps the crypto library until exit can still use it in its last moments, as
// threads that end while the process exits do (a database login's per-thread state, say).
#include <QProcess>
#include <gtest/gtest.h>

TEST(CryptoLibrary, KeptUntilExitItStillWorksInTheProcesssLastMoments)
{
    QProcess probe;
    probe.start(QStringLiteral(VX_CRYPTO_EXIT_PROBE), {QStringLiteral("keep")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), "usable");
}
