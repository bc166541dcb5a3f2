/*
 * Checks values that the application keeps in database columns: counters drawn by several
 * connections at once, and passwords in their sealed, scrambled and plain forms. The counter test
 * runs on SQLite and PostgreSQL, with a connection per thread. The password tests need no
 * database, only a SqlDialect that decides which form is written; reading recognises the form from
 * the stored value itself. They point an environment variable at a temporary root before sealing
 * or reading and remove it at the end.
 */
#include "common/ucStoredValues.h"

#include "DbTestBackends.h"
#include "common/ucScrambler.h"
#include "common/ucSysConfig.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "platform/vxSecretBox.h"

#include <atomic>
#include <set>
#include <thread>

using namespace vx;

class StoredValuesTest : public testing::TestWithParam<vxtest::Backend> {};

TEST_P(StoredValuesTest, CounterDrawsNeverRepeatAcrossThreads)
{
    vxtest::DbBackend backend(GetParam());
    {
        auto c = backend.open();
        c->exec("create table Sequences (SEQUENCE_NAME varchar(50) primary key, sequence_id integer)");
        c->exec("insert into Sequences values ('SEQ_A', 10)");
    }
    std::mutex m;
    std::set<qint64> drawn;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // A connection per thread leaves the database as the only place where the draws are
            // kept apart.
            auto c = backend.open();
            for (int i = 0; i < 50; ++i) {
                const qint64 v = DrawCounterValue(*c, "Sequences", "SEQ_A");
                // Taken after the draw: the lock protects only the set, and the draws themselves
                // still overlap.
                std::lock_guard lock(m);
                drawn.insert(v);
            }
        });
    for (auto &t : threads)
        t.join();
    // The counter starts at 10 and 4 * 50 = 200 values are drawn. 200 different values between 11
    // and 210 mean that none was repeated and none skipped.
    EXPECT_EQ(drawn.size(), 200u);
    EXPECT_EQ(*drawn.begin(), 11);
    EXPECT_EQ(*drawn.rbegin(), 210);
    auto c = backend.open();
    EXPECT_THROW(DrawCounterValue(*c, "Sequences", "SEQ_MISSING"), EVxError);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoredValuesTest, testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres),
                         vxtest::BackendName);

TEST(StoredPassword, ReadsSealedAndBothLegacyForms)
{
    vxtest::TempDir root;
    qputenv("VERANTIX_ROOT", root.path().toUtf8());
    // The private root has to be set before the key file is located and created.
    platform::SecretBox box(platform::SecretBox::defaultKeyFile());
    box.ensureKeyFile();
    const QString secret = QString::fromUtf8("pässwörd;ß");
    const QByteArray legacyPassword = EncryptStr(platform::toAnsi(secret), GetScrambleKeys().passwordKey);
    const QByteArray legacyConfig = TSysConfig::CEncrypt(platform::toAnsi(secret));
    // A sealed value reads back under either key and as text or bytes. The scrambled forms need
    // the key they were made with. The "~~^" prefix marks a plain text, and a null column gives an
    // empty password.
    struct Case { QVariant stored; TStoredPasswordKey key; QString expected; } cases[] = {
        {box.seal(secret), TStoredPasswordKey::Password, secret},
        {QVariant(box.seal(secret).toLatin1()), TStoredPasswordKey::Configuration, secret},
        {QVariant(legacyPassword), TStoredPasswordKey::Password, secret},
        {QVariant(legacyConfig), TStoredPasswordKey::Configuration, secret},
        {QString("~~^plain"), TStoredPasswordKey::Password, "plain"},
        {QVariant(), TStoredPasswordKey::Password, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadStoredPassword(c.stored, c.key), c.expected);
    // The mail settings' password: sealed, or as stored before sealing existed.
    EXPECT_EQ(ReadSmtpPassword(box.seal(secret)), secret);
    // A mail password that is not sealed is returned as it stands, without unscrambling.
    EXPECT_EQ(ReadSmtpPassword(secret), secret);
    qunsetenv("VERANTIX_ROOT");
}

TEST(StoredPassword, WrittenFormsReadBackUnderTheirKey)
{
    vxtest::TempDir root;
    qputenv("VERANTIX_ROOT", root.path().toUtf8());
    const QString secret = QString::fromUtf8("pä;ss\"wörd'");
    // Oracle and SQL Server keep the legacy widths; PostgreSQL and SQLite widened them for sealing.
    struct Case { int dbType; bool sealed; } cases[] = {{0, false}, {1, false}, {5, true}, {6, true}};
    for (const Case &c : cases)
        for (const TStoredPasswordKey key : {TStoredPasswordKey::Configuration, TStoredPasswordKey::Password}) {
            // What is written depends on the dialect: sealed for types 5 and 6, scrambled for 0
            // and 1. The key matters for the scrambled form.
            const QByteArray stored = StoredPassword(SqlDialect::forType(c.dbType), secret, key);
            EXPECT_EQ(platform::SecretBox::isSealed(QString::fromLatin1(stored)), c.sealed) << c.dbType;
            EXPECT_EQ(ReadStoredPassword(QVariant(stored), key), secret) << c.dbType;
        }
    // The legacy forms differ by key: read under the other key the text comes out wrong.
    EXPECT_NE(ReadStoredPassword(QVariant(StoredPassword(SqlDialect::forType(1), secret, TStoredPasswordKey::Password)),
                                 TStoredPasswordKey::Configuration),
              secret);
    qunsetenv("VERANTIX_ROOT");
}

TEST(StoredPassword, SmtpPasswordSealedWhereTheColumnWasWidenedElseAsTyped)
{
    vxtest::TempDir root;
    qputenv("VERANTIX_ROOT", root.path().toUtf8());
    const QString secret = QString::fromUtf8("sm;tp\"pä'ss");
    for (int dbType = 0; dbType <= 6; ++dbType) {
        const QString stored = StoredSmtpPassword(SqlDialect::forType(dbType), secret);
        const bool widened = dbType >= 5;
        EXPECT_EQ(platform::SecretBox::isSealed(stored), widened) << dbType;
        // Where it is not sealed, the mail password is stored as typed and not scrambled like the
        // other passwords.
        EXPECT_EQ(stored == secret, !widened) << dbType;
        EXPECT_EQ(ReadSmtpPassword(stored), secret) << dbType;
        // An empty password stays empty even where sealing is used, so the column still shows that
        // none is set.
        EXPECT_EQ(StoredSmtpPassword(SqlDialect::forType(dbType), QString()), QString()) << dbType;
    }
    qunsetenv("VERANTIX_ROOT");
}
