// Record files a rule opens under an identifier, the column functions over the current source
// record, and the confinement of rule-named paths to the engine's file roots.
#include "common/ucByteEncoding.h"
#include "expr/ucEngineTables.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprRun.h"
#include "expr/ucRecordFiles.h"
#include "expr/ucUniCodeExpression.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace vx;

namespace {

// The engine may open files only below root; outside supplies paths it has to refuse. The engine
// is declared before run because run is built from it and must be destroyed first.
class RecordFiles : public ::testing::Test {
protected:
    void SetUp() override { engine.Tables().SetFileRoots({root.path()}); }
    int codeOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const EExprError &e) {
            return e.code();
        }
        return 0;
    }
    vxtest::TempDir root;
    vxtest::TempDir outside;
    TExpression engine;
    TExprRun run{engine};
};

TEST_F(RecordFiles, ReadRecordByRecord)
{
    const QString text = root.write(QStringLiteral("lines.txt"), "one\r\ntwo\nthree\n");
    const QString bin = root.write(QStringLiteral("recs.bin"), "ABCDEF");
    // Opening answers "1". The identifier is then found in any case, and both CR LF and a lone LF
    // end a line without becoming part of the record.
    EXPECT_EQ(OpenTxtFile(run, QStringLiteral("t"), text), QStringLiteral("1"));
    EXPECT_EQ(FirstRec(run, QStringLiteral("T"), 0), QStringLiteral("one"));
    EXPECT_EQ(FirstRec(run, QStringLiteral("t"), 0), QStringLiteral("two"));  // firstrec( does not rewind
    EXPECT_EQ(NextRec(run, QStringLiteral("t"), 0), QStringLiteral("three"));
    EXPECT_EQ(NextRec(run, QStringLiteral("t"), 0), QString());
    EXPECT_EQ(NextRec(run, QStringLiteral("never"), 0), QString());

    // A record length of 2 cuts "ABCDEF" into AB, CD and EF. Passing 16 to NextRec returns the
    // record as hex digits, so AB reads 4142, while 0 returns it as text.
    EXPECT_EQ(OpenBinFile(run, QStringLiteral("b"), bin, 2, QString(), QString()), QStringLiteral("1"));
    EXPECT_EQ(NextRec(run, QStringLiteral("b"), 16), QStringLiteral("4142"));
    // An open identifier cannot be opened again, even for another path; the open file stays.
    TExprRun second(engine);
    // The identifier was opened through another run of the same engine and is refused all the
    // same, with 1041 from the binary open and 1042 from the text open.
    EXPECT_EQ(codeOf([&] { OpenBinFile(second, QStringLiteral("B"), text, 1, QString(), QString()); }), 1041);
    TExprRun third(engine);
    EXPECT_EQ(codeOf([&] { OpenTxtFile(third, QStringLiteral("T"), bin); }), 1042);
    // CD follows AB, so the refused opens did not move the read position.
    EXPECT_EQ(NextRec(run, QStringLiteral("b"), 0), QStringLiteral("CD"));

    EXPECT_EQ(CloseFile(run, QStringLiteral("b")), QStringLiteral("1"));
    EXPECT_EQ(CloseFile(run, QStringLiteral("never opened")), QStringLiteral("1"));
    EXPECT_EQ(OpenTxtFile(run, QStringLiteral("B"), text), QStringLiteral("1"));  // reusable once closed
    EXPECT_EQ(NextRec(run, QStringLiteral("b"), 0), QStringLiteral("one"));
}

TEST_F(RecordFiles, PathsStayInsideTheRoots)
{
    const QString secret = outside.write(QStringLiteral("secret.txt"), "x\n");
    // The directory has to exist for two cases: the path that climbs out through "sub/../.." and
    // the new file resolved below.
    QDir(root.path()).mkdir(QStringLiteral("sub"));
    // A path through this link begins with the root's own text, so comparing prefixes would accept
    // it; only resolving the link shows that it leads outside.
    ASSERT_TRUE(QFile::link(outside.path(), root.file(QStringLiteral("escape"))));
    const QString refused[] = {
        secret,
        root.path() + QStringLiteral("/sub/../../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/secret.txt"),
        root.file(QStringLiteral("escape/secret.txt")),
        QStringLiteral("relative.txt"),
        QString(),
    };
    for (const QString &path : refused)
        EXPECT_THROW(OpenTxtFile(run, QStringLiteral("x"), path), EInOutError) << path.toStdString();
    // The file does not exist yet and is still resolved, as writing needs. The expected path uses
    // the canonical root because the temporary directory may itself be reached through a link.
    EXPECT_EQ(engine.Tables().ConfinedPath(root.file(QStringLiteral("sub/new.bin"))),
              QFileInfo(root.path()).canonicalFilePath() + QStringLiteral("/sub/new.bin"));

    TExpression noRoots;
    TExprRun r(noRoots);
    const QString inside = root.write(QStringLiteral("in.txt"), "y\n");
    EXPECT_THROW(OpenTxtFile(r, QStringLiteral("x"), inside), EInOutError);  // no roots: nothing
}

TEST_F(RecordFiles, ColumnValues)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("recordfiles"));
    {
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery setup(db);
        ASSERT_TRUE(setup.exec(QStringLiteral("CREATE TABLE t (txt TEXT, bin BLOB, b64 TEXT, nul TEXT)")));
        setup.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, NULL)"));
        setup.addBindValue(QStringLiteral("AB"));
        // The length is given because the bytes are raw data, not text.
        setup.addBindValue(QByteArray("\x0A\xFF", 2));
        // This is the Base64 of "AB" in UTF-16 little endian, the bytes 41 00 42 00, so encoding
        // txt and decoding b64 are inverse checks.
        setup.addBindValue(QStringLiteral("QQBCAA=="));
        ASSERT_TRUE(setup.exec());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM t")));
        ASSERT_TRUE(q.next());
        TQuerySourceRecord record(q);
        // The engine gets the address of a local object, which is why it is reset to null before
        // the block ends.
        engine.Tables().SetSourceRecord(&record);

        EXPECT_EQ(ColumnToHex(run, QStringLiteral("BIN")), QStringLiteral("0AFF"));
        EXPECT_EQ(EncodeToBase64(run, QStringLiteral("txt")), QStringLiteral("QQBCAA=="));
        EXPECT_EQ(DecodeFromBase64(run, QStringLiteral("b64")), QStringLiteral("AB"));
        EXPECT_EQ(EncodeToBase64(run, QStringLiteral("nul")), QString());
        EXPECT_EQ(ColumnToHex(run, QStringLiteral("missing")), QString());
        bool isNull = false;
        EXPECT_EQ(engine.ExecExpression(QStringLiteral("decodebase64(\"b64\")"), isNull), QStringLiteral("AB"));

        // A null column writes nothing: the result is empty instead of the passed "r", and no file
        // is created.
        EXPECT_EQ(SaveValueToFile(run, QStringLiteral("nul"), root.file(QStringLiteral("n.bin")), QStringLiteral("r")),
                  QString());
        EXPECT_FALSE(QFile::exists(root.file(QStringLiteral("n.bin"))));
        EXPECT_EQ(SaveValueToFile(run, QStringLiteral("bin"), root.file(QStringLiteral("b.bin")), QStringLiteral("r")),
                  QStringLiteral("r"));
        EXPECT_EQ(root.read(QStringLiteral("b.bin")), QByteArray("\x0A\xFF", 2));
        EXPECT_EQ(SaveValueToFile(run, QStringLiteral("txt"), root.file(QStringLiteral("t.bin")), QStringLiteral("r")),
                  QStringLiteral("r"));
        // Text is written as a byte count followed by UTF-16 bytes: "AB" gives 4 and then four
        // bytes. The literal is split because "\x04A" would read the A as another hex digit.
        EXPECT_EQ(root.read(QStringLiteral("t.bin")), QByteArray("\x04" "A\0B\0", 5));
        EXPECT_EQ(EncodeToBase64File(run, QStringLiteral("txt"), root.file(QStringLiteral("e.bin")),
                                     QStringLiteral("done")),
                  QStringLiteral("done"));
        // The eight Base64 characters take 16 bytes in UTF-16, hence the leading 16.
        EXPECT_EQ(root.read(QStringLiteral("e.bin")), QByteArray(1, char(16)) + WideStrToBytes(u"QQBCAA=="));
        EXPECT_THROW(SaveValueToFile(run, QStringLiteral("txt"), outside.file(QStringLiteral("t.bin")), QString()),
                     EInOutError);
        engine.Tables().SetSourceRecord(nullptr);
    }
    db.close();
    // Qt wants no query or handle left on a connection when it is removed. The inner block has
    // ended the queries, and this assignment drops the last handle.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("recordfiles"));
}

} // namespace
