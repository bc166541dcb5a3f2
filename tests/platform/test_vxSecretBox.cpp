/*
 * Checks the sealing of secrets under a key file. A SecretBox is given a path, ensureKeyFile
 * creates or checks the 32-byte key there, and seal and open turn a text into a "vxs1:" value and
 * back. ensureKeyFile has to come before the first seal, since seal does not create the key. Boxes
 * on the same file are interchangeable, also when they race to create it, while a box with another
 * key is refused.
 */
#include "platform/vxError.h"
#include "platform/vxSecretBox.h"

#include <QDir>
#include <QFile>
#include <TestSupport.h>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace vx::platform;

namespace {

// The message of the error a call raises; empty when it raises none.
template <typename Fn>
QString errorOf(Fn &&fn)
{
    // An error with an empty message is given a text of its own, so that an empty result can only
    // mean that nothing was raised.
    try {
        fn();
    } catch (const vx::EVxError &e) {
        return e.message().isEmpty() ? QStringLiteral("(empty message)") : e.message();
    }
    return QString();
}

} // namespace

TEST(SecretBox, SealsAndOpensTexts)
{
    vxtest::TempDir dir;
    SecretBox box(dir.file("etc/Verantix/secret.key"));
    box.ensureKeyFile();

    // The empty text is a valid secret too, and the others mix one-, two- and three-byte UTF-8
    // characters.
    const QString texts[] = {
        "", "p", QString::fromUtf8("é"), QString::fromUtf8("ß"), "Abcdefghij0123456789!\"#$%&'()*",
        QString::fromUtf8("Passwört-ßéàç-0123456789-€uro!"), QString::fromUtf8("日本語のパスワード"),
    };
    for (const QString &text : texts) {
        const QString sealed = box.seal(text);
        EXPECT_TRUE(sealed.startsWith("vxs1:")) << sealed.toStdString();
        EXPECT_TRUE(SecretBox::isSealed(sealed));
        // Shorter texts are left out because a single letter such as "p" can turn up in base64 by
        // chance.
        if (text.size() >= 8) {
            EXPECT_FALSE(sealed.contains(text));
        }
        // A fresh nonce each time: equal passwords do not give equal stored values.
        EXPECT_NE(box.seal(text), sealed);
        EXPECT_EQ(box.open(sealed), text);
        // Another box on the same key file opens it too.
        EXPECT_EQ(SecretBox(box.keyFile()).open(sealed), text);
    }
    // Counts UTF-16 units, not bytes: the accented letters and the euro sign count as one each,
    // which makes this a 30-character password.
    EXPECT_EQ(QString::fromUtf8("Passwört-ßéàç-0123456789-€uro!").size(), 30);
    EXPECT_FALSE(SecretBox::isSealed("~~^plain"));
    // The prefix is matched with its letter case.
    EXPECT_FALSE(SecretBox::isSealed("VXS1:abc"));
}

TEST(SecretBox, RefusesAlteredAndForeignValuesWithoutShowingThem)
{
    vxtest::TempDir dir;
    SecretBox box(dir.file("a.key"));
    SecretBox other(dir.file("b.key"));
    box.ensureKeyFile();
    other.ensureKeyFile();
    const QString secret = "Tr0ub4dor&3-secret";
    const QString sealed = box.seal(secret);
    // Skips the five characters of "vxs1:" to reach the base64 part.
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(5).toLatin1());

    // Changes a single bit and encodes again, so the value stays well-formed base64 and only the
    // check of its content can refuse it.
    auto withByteFlipped = [&](qsizetype at) {
        QByteArray b = raw;
        b[at] = char(b[at] ^ 0x01);
        return "vxs1:" + QString::fromLatin1(b.toBase64());
    };
    // The offsets rest on the stored layout: a 12-byte nonce first, then the ciphertext from byte
    // 12, and the tag at the end. A change of that layout means changing these cases.
    const QString bad[] = {
        withByteFlipped(0),              // nonce
        withByteFlipped(12),             // ciphertext
        withByteFlipped(raw.size() - 1), // tag
        "vxs1:" + QString::fromLatin1(raw.left(raw.size() - 1).toBase64()), // cut short
        "vxs1:" + QString::fromLatin1(raw.left(27).toBase64()),             // shorter than nonce and tag
        "vxs1:",
        "vxs1:" + sealed.mid(5, 10) + "!" + sealed.mid(15), // not base64
        "vxs1:" + sealed.mid(5) + QString::fromUtf8("é"),
        "vxs2:" + sealed.mid(5), // another scheme's prefix
        secret,                  // not sealed at all
    };
    for (const QString &value : bad) {
        const QString error = errorOf([&] { box.open(value); });
        EXPECT_FALSE(error.isEmpty()) << value.toStdString();
        EXPECT_FALSE(error.contains(secret)) << error.toStdString();
        // The message must hold neither the secret nor the first characters of the sealed value,
        // as errors can end up in logs.
        EXPECT_FALSE(error.contains(sealed.mid(5, 8))) << error.toStdString();
    }
    // A well-formed value under the wrong key fails just as an altered one does, and the message
    // names both causes because they cannot be told apart.
    const QString error = errorOf([&] { other.open(sealed); });
    EXPECT_EQ(error, "The sealed secret cannot be opened: it was sealed under another key or altered");
}

TEST(SecretBox, KeyFileIsPrivateAndChecked)
{
    vxtest::TempDir dir;
    const QString keyFile = dir.file("etc/Verantix/secret.key");
    ::umask(022);
    // The umask set above lets group and others keep their read bits, so the 0600 checked below
    // has to come from the box itself.
    SecretBox box(keyFile);
    EXPECT_THROW(box.seal("x"), vx::EInOutError); // not created yet
    box.ensureKeyFile();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // Hidden files are listed as well, so a leftover temp file with a dot name would show. The
    // missing parent folders were made along the way.
    EXPECT_EQ(QDir(dir.file("etc/Verantix")).entryList(QDir::Files | QDir::Hidden), QStringList{"secret.key"});

    // An existing key is kept: values sealed before stay readable.
    const QByteArray key = dir.read("etc/Verantix/secret.key");
    const QString sealed = box.seal("kept");
    SecretBox again(keyFile);
    again.ensureKeyFile();
    EXPECT_EQ(dir.read("etc/Verantix/secret.key"), key);
    EXPECT_EQ(again.open(sealed), "kept");

    // Each file breaks one rule: the size is exactly 32 bytes, the group may not write, and others
    // may not read. The last field is the part of the message that names the wrong size or mode.
    struct Case { const char *name; QByteArray bytes; QFile::Permissions mode; const char *says; } cases[] = {
        {"short.key", QByteArray(31, 'k'), QFile::ReadOwner | QFile::WriteOwner, "31 bytes"},
        {"long.key", QByteArray(33, 'k'), QFile::ReadOwner | QFile::WriteOwner, "33 bytes"},
        {"group.key", QByteArray(32, 'k'), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup,
         "0660"},
        {"other.key", QByteArray(32, 'k'), QFile::ReadOwner | QFile::ReadOther, "0404"},
    };
    for (const auto &c : cases) {
        const QString file = dir.write(c.name, c.bytes);
        QFile::setPermissions(file, c.mode);
        SecretBox refused(file);
        const QString error = errorOf([&] { refused.ensureKeyFile(); });
        EXPECT_TRUE(error.contains(file) && error.contains(c.says)) << error.toStdString();
        // seal checks the file by itself and does not rely on an earlier ensureKeyFile having
        // refused it.
        EXPECT_THROW(refused.seal("x"), vx::EInOutError) << c.name;
    }

    // The group the installer shares it with (the client's people) may read it.
    const QString shared = dir.write("shared.key", key);
    QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(SecretBox(shared).open(sealed), "kept");
}

TEST(SecretBox, BoxesRacingForTheKeyFileEndWithOneKey)
{
    // A race shows only by chance, so it is run twenty times, each in a fresh folder without a
    // key.
    for (int round = 0; round < 20; ++round) {
        vxtest::TempDir dir;
        const QString keyFile = dir.file("Verantix/secret.key");
        constexpr int kBoxes = 4;
        std::vector<std::unique_ptr<SecretBox>> boxes;
        for (int i = 0; i < kBoxes; ++i)
            boxes.push_back(std::make_unique<SecretBox>(keyFile));
        // Holds every thread until all four have arrived, so that the calls to ensureKeyFile
        // overlap.
        std::latch start(kBoxes);
        // Sized before the threads start: each writes only its own element, so no lock is needed.
        std::vector<QString> sealed(kBoxes);
        std::vector<std::thread> threads;
        for (int i = 0; i < kBoxes; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                // A box that loses the race must take the key already in place. Keeping its own
                // would make its values unreadable for the rest.
                boxes[i]->ensureKeyFile();
                sealed[i] = boxes[i]->seal(QString::number(i));
            });
        for (auto &t : threads)
            t.join();
        // Every box opens what every other box sealed: all hold the same key.
        for (int i = 0; i < kBoxes; ++i)
            for (int j = 0; j < kBoxes; ++j)
                ASSERT_EQ(boxes[j]->open(sealed[i]), QString::number(i)) << "round " << round;
        // No temp file is left behind.
        EXPECT_EQ(QDir(dir.file("Verantix")).entryList(QDir::Files | QDir::Hidden), QStringList{"secret.key"});
    }
}

TEST(SecretBox, DefaultKeyFileIsInTheCommonApplicationData)
{
    // The default path is worked out at each call, so clearing the root changes it at once.
    qputenv("VERANTIX_ROOT", "/srv/vx");
    EXPECT_EQ(SecretBox::defaultKeyFile(), "/srv/vx/etc/Verantix/secret.key");
    qunsetenv("VERANTIX_ROOT");
    EXPECT_EQ(SecretBox::defaultKeyFile(), "/etc/Verantix/secret.key");
}
