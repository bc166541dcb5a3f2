/*
 * Checks the fixed-size binary record that holds a TDBInfo, the file that stores it, and the
 * connect string built from it. The record tests encode a sample, read the raw bytes through
 * fieldAt, then decode, so a fault made alike by encoder and decoder still shows. The file tests
 * use a temporary directory and look at size, mode, group and the errors raised. Both directions
 * take the same layout and the same shared keys.
 */
#include "common/ucDBInfoFile.h"

#include "TestSupport.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <QFile>
#include <gtest/gtest.h>
#include <grp.h>
#include <unistd.h>
#include <sys/stat.h>

using namespace vx;

namespace {

const ScrambleKeys kKeys;
// Objects at namespace scope are initialised top to bottom within a file, so kKeys must stay above
// this line for configKey to be set when it is copied.
const uint16_t kKey = kKeys.configKey;

TDBInfo sample()
{
    // Ten characters, but thirteen bytes in UTF-8. In the 8-bit code page each takes one byte, so
    // a record stored as UTF-8 would not pass.
    return TDBInfo{QString::fromUtf8("Pässwörd-ß"), "REPO", "dbhost:5432", "QPSQL", "vxadmin", 5};
}

// Reads one field at the offsets the file format fixes, independently of the encoder.
QString fieldAt(const QByteArray &record, int offset, int width)
{
    // Without quint8 a length of 200 would come out as -56 where char is signed.
    const int n = quint8(record[offset]);
    EXPECT_LE(n, width);
    // The bytes after the value are zero.
    EXPECT_EQ(record.mid(offset + 1 + n, width - n), QByteArray(width - n, '\0'));
    return platform::fromAnsi(UnscrambleBytes(record.mid(offset + 1, n), kKey, kKeys));
}

TEST(DBInfoRecord, LayoutMatchesTheFileFormat)
{
    struct Case {
        TDBInfoLayout layout;
        int size;
        int width;
        // Each offset points at a length byte, so the next field starts at offset + 1 + width: 71
        // + 1 + 30 = 102 in the short layout, 71 + 1 + 200 = 272 in the long one. The type field
        // is 5 wide in both, which ends the records at 226 + 6 = 232 and 1076 + 6 = 1082.
        int offsets[6]; // password, database, server, provider, user, type
    } cases[] = {
        {TDBInfoLayout::Short, 232, 30, {71, 102, 133, 164, 195, 226}},
        {TDBInfoLayout::Long, 1082, 200, {71, 272, 473, 674, 875, 1076}},
    };
    const TDBInfo info = sample();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray r = EncodeDBInfoRecord(info, c.layout, kKey, kKeys);
        ASSERT_EQ(r.size(), c.size);
        EXPECT_EQ(DBInfoRecordSize(c.layout), c.size);
        // The notice is plain text ending with CR LF.
        const int n = quint8(r[0]);
        // At least the two bytes of CR LF, at most the 70 that fit between the length byte at 0
        // and the password field at 71.
        ASSERT_GE(n, 2);
        ASSERT_LE(n, 70);
        EXPECT_TRUE(r.mid(1, n).endsWith("\r\n"));
        EXPECT_EQ(fieldAt(r, c.offsets[0], c.width), info.sPassword);
        EXPECT_EQ(fieldAt(r, c.offsets[1], c.width), info.sDatabase);
        EXPECT_EQ(fieldAt(r, c.offsets[2], c.width), info.sDBServer);
        EXPECT_EQ(fieldAt(r, c.offsets[3], c.width), info.sProvider);
        EXPECT_EQ(fieldAt(r, c.offsets[4], c.width), info.sUser_ID);
        EXPECT_EQ(fieldAt(r, c.offsets[5], 5), "5");
        // Values are scrambled: the plain password is nowhere in the record.
        EXPECT_FALSE(r.contains(platform::toAnsi(info.sPassword)));
        EXPECT_EQ(DecodeDBInfoRecord(r, c.layout, kKey, kKeys), info);
    }
}

TEST(DBInfoRecord, ValuesAreCutToTheFieldWidth)
{
    TDBInfo info = sample();
    // Two accented letters and 38 x make 40 code-page bytes. The short layout keeps the first 30,
    // the two letters and 28 x, while the long one has room for all 40.
    info.sPassword = QString::fromUtf8("éß") + QString(38, 'x'); // 40 characters
    info.sDatabase = QString(250, 'd');
    info.sUser_ID.clear();
    const TDBInfo shortRead = DecodeDBInfoRecord(EncodeDBInfoRecord(info, TDBInfoLayout::Short, kKey, kKeys),
                                                 TDBInfoLayout::Short, kKey, kKeys);
    EXPECT_EQ(shortRead.sPassword, info.sPassword.left(30));
    EXPECT_EQ(shortRead.sDatabase, QString(30, 'd'));
    EXPECT_EQ(shortRead.sUser_ID, "");
    const TDBInfo longRead = DecodeDBInfoRecord(EncodeDBInfoRecord(info, TDBInfoLayout::Long, kKey, kKeys),
                                                TDBInfoLayout::Long, kKey, kKeys);
    EXPECT_EQ(longRead.sPassword, info.sPassword);
    EXPECT_EQ(longRead.sDatabase, QString(200, 'd'));

    // A character the 8-bit code page lacks is stored as "?".
    info.sPassword = QString::fromUtf8("pw€χ");
    EXPECT_EQ(DecodeDBInfoRecord(EncodeDBInfoRecord(info, TDBInfoLayout::Long, kKey, kKeys), TDBInfoLayout::Long,
                                 kKey, kKeys)
                  .sPassword,
              QString::fromUtf8("pw€?"));
}

TEST(DBInfoRecord, DamagedRecordsRaise)
{
    const QByteArray good = EncodeDBInfoRecord(sample(), TDBInfoLayout::Short, kKey, kKeys);
    EXPECT_THROW(DecodeDBInfoRecord(good.left(231), TDBInfoLayout::Short, kKey, kKeys), EInOutError);

    QByteArray badType = good;
    const QByteArray scrambled = ScrambleBytes("5x", kKey, kKeys);
    // The length byte is at 226 and the value starts at 227. Two scrambled bytes replace two
    // others, so the record keeps its 232 bytes and fails on the text "5x", not on its size.
    badType[226] = char(2);
    badType.replace(227, 2, scrambled);
    EXPECT_THROW(DecodeDBInfoRecord(badType, TDBInfoLayout::Short, kKey, kKeys), EConvertError);

    // A length byte beyond the width never reads into the next field.
    QByteArray tooLong = good;
    // Fields are found by fixed offset, not by adding up lengths, so a damaged password length
    // leaves the database at 102 readable.
    tooLong[71] = char(255);
    EXPECT_EQ(DecodeDBInfoRecord(tooLong, TDBInfoLayout::Short, kKey, kKeys).sDatabase, "REPO");
}

TEST(DBInfoFile, WrittenAtomicallyForTheOwnerOnly)
{
    vxtest::TempDir dir;
    // The old file is longer than a record, so a write that kept its tail would show as 5000 bytes
    // instead of 1082. It is also readable by others, which the new one must not be.
    const QString name = dir.write("VerantixDBCfg2.dat", QByteArray(5000, 'z'));
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    WriteDBInfoFile(name, sample(), TDBInfoLayout::Long, kKey, kKeys);
    struct stat st {};
    ASSERT_EQ(stat(name.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 1082);
    EXPECT_EQ(ReadDBInfoFile(name, TDBInfoLayout::Long, kKey, kKeys), sample());

    // Written again, a file shared with a group (the client's people) stays that group's to read.
    if (::geteuid() == 0) {
        const struct group *people = ::getgrnam("users");
        ASSERT_NE(people, nullptr);
        ASSERT_EQ(::chown(name.toLocal8Bit().constData(), 0, people->gr_gid), 0);
        ASSERT_EQ(::chmod(name.toLocal8Bit().constData(), 0644), 0);
        WriteDBInfoFile(name, sample(), TDBInfoLayout::Long, kKey, kKeys);
        ASSERT_EQ(stat(name.toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_gid, people->gr_gid);
        // From 0644 the group keeps its read bit and the others lose theirs.
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }

    EXPECT_THROW(WriteDBInfoFile(dir.file("missing/x.dat"), sample(), TDBInfoLayout::Long, kKey, kKeys), EInOutError);
    EXPECT_THROW(ReadDBInfoFile(dir.file("none.dat"), TDBInfoLayout::Long, kKey, kKeys), EInOutError);
    dir.write("short.dat", QByteArray(100, '\0'));
    EXPECT_THROW(ReadDBInfoFile(dir.file("short.dat"), TDBInfoLayout::Short, kKey, kKeys), EInOutError);
}

// A file whose type field is no integer is named, as a connection file it is not, whatever stands
// in the field; the field's bytes stay out of the text (random bytes are no text to show).
TEST(DBInfoFile, ATypeThatIsNoIntegerNamesTheFile)
{
    vxtest::TempDir dir;
    QByteArray random(DBInfoRecordSize(TDBInfoLayout::Long), '\0');
    // A fixed seed gives the same bytes on every run. It must not be zero, because shifts and xor
    // would then yield nothing but zeros.
    quint32 state = 2463534242u;
    for (char &b : random) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        b = char(state >> 24);
    }
    const auto withType = [](TDBInfoLayout layout, const QByteArray &type) {
        QByteArray r = EncodeDBInfoRecord(sample(), layout, kKey, kKeys);
        // The type field is the last six bytes, one for the length and five for the value: 232 - 6
        // = 226, 1082 - 6 = 1076. The type passed in may therefore hold at most five bytes.
        const int at = DBInfoRecordSize(layout) - 6;
        // Clearing first keeps the sample's own "5" from staying behind a shorter value.
        r.replace(at, 6, QByteArray(6, '\0'));
        r[at] = char(type.size());
        r.replace(at + 1, type.size(), ScrambleBytes(type, kKey, kKeys));
        return r;
    };
    // An empty type is an error too, not zero. "9e999" fills the five bytes and has the form of a
    // number, but lies far beyond the range of an integer.
    const struct {
        const char *what;
        TDBInfoLayout layout;
        QByteArray record;
    } cases[] = {
        {"random bytes", TDBInfoLayout::Long, random},
        {"letters", TDBInfoLayout::Long, withType(TDBInfoLayout::Long, "SQL")},
        {"nothing", TDBInfoLayout::Long, withType(TDBInfoLayout::Long, "")},
        {"a number too large for an integer", TDBInfoLayout::Long, withType(TDBInfoLayout::Long, "9e999")},
        {"letters, short file", TDBInfoLayout::Short, withType(TDBInfoLayout::Short, "5x")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = dir.write("VerantixDBCfg2.dat", c.record);
        try {
            ReadDBInfoFile(name, c.layout, kKey, kKeys);
            ADD_FAILURE() << "read without an error";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), name + " is not a valid connection file: its database type is not an integer");
        }
    }
}

// Types 0 and 6 carry no server, 3 and 4 use integrated security instead of user and password, and
// 7 and -1 give no string. A value such as a;b"c, or one with blanks at its ends, is wrapped in
// double quotes with inner quotes doubled: "a;b""c".
TEST(DBInfoConnectString, OneFormPerTypeCode)
{
    struct Case {
        int type;
        const char *expected;
    } cases[] = {
        {0, "Provider=P;Password=pw;Persist Security Info=True;User ID=usr;Data Source=db"},
        {1, "Provider=P;DataTypeCompatibility=80;Password=pw;Persist Security Info=True;User ID=usr;Data Source=srv;"
            "Initial Catalog=db"},
        {2, "Provider=P;Password=pw;Persist Security Info=True;User ID=usr;Data Source=srv;Initial Catalog=db"},
        {3, "Provider=P;DataTypeCompatibility=80;Integrated Security=SSPI;Persist Security Info=True;Data Source=srv;"
            "Initial Catalog=db;Encrypt=True;TrustServerCertificate=True"},
        {4, "Provider=P;Integrated Security=SSPI;Persist Security Info=True;Data Source=srv;Initial Catalog=db;"
            "Encrypt=True;TrustServerCertificate=True"},
        {5, "Provider=P;Password=pw;Persist Security Info=True;User ID=usr;Data Source=srv;Initial Catalog=db"},
        {6, "Provider=P;Data Source=db"},
    };
    for (const Case &c : cases) {
        const auto cs = BuildConnectString(TDBInfo{"pw", "db", "srv", "P", "usr", c.type});
        ASSERT_TRUE(cs.has_value()) << c.type;
        EXPECT_EQ(*cs, c.expected) << c.type;
    }
    EXPECT_FALSE(BuildConnectString(TDBInfo{"pw", "db", "srv", "P", "usr", 7}).has_value());
    EXPECT_FALSE(BuildConnectString(TDBInfo{"pw", "db", "srv", "P", "usr", -1}).has_value());

    // A value that would break the key=value form is quoted; "%s" in a value stays as it is.
    EXPECT_EQ(*BuildConnectString(TDBInfo{"a;b\"c", "%s", "srv", "QPSQL", " u ", 5}),
              "Provider=QPSQL;Password=\"a;b\"\"c\";Persist Security Info=True;User ID=\" u \";Data Source=srv;"
              "Initial Catalog=%s");
}

} // namespace
