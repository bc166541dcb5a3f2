#include "platform/vxSecretBox.h"

#include "platform/vxError.h"
#include "platform/vxFolders.h"
#include "platform/vxPrivateFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::platform {

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
const QLatin1String kPrefix("vxs1:");

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newContext()
{
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw EOutOfMemory(QStringLiteral("Cannot create a cipher context"));
    return ctx;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Wipes a buffer that held a secret or key material before it is freed.
struct Wipe {
    QByteArray &bytes;
    ~Wipe()
    {
        if (!bytes.isEmpty())
            OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
};

bool writeAll(int fd, const unsigned char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Puts the finished temp file in place under the key file's name, unless a key file is there
// already: a racing process that got there first keeps its key, and everything it sealed
// stays readable. A hard link fails on an existing name; where the file system has no hard
// links a rename that refuses to replace does the same.
void publishNoReplace(const QByteArray &temp, const QByteArray &target, const QString &keyFile)
{
    if (::link(temp.constData(), target.constData()) == 0 || errno == EEXIST)
        return;
    const int linkError = errno;
    if (linkError == EPERM || linkError == EOPNOTSUPP || linkError == ENOSYS) {
        if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0
            || errno == EEXIST)
            return;
    }
    throw EInOutError(QStringLiteral("Cannot create the key file %1: %2").arg(keyFile, systemError(linkError)));
}

void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

SecretBox::SecretBox(QString keyFile) : keyFile_(std::move(keyFile)) {}

SecretBox::~SecretBox()
{
    OPENSSL_cleanse(key_.data(), key_.size());
}

QString SecretBox::defaultKeyFile()
{
    return SpecialFolder(kCommonAppData) + QStringLiteral("/Verantix/secret.key");
}

bool SecretBox::isSealed(const QString &value)
{
    return value.startsWith(kPrefix);
}

const unsigned char *SecretBox::key() const
{
    std::lock_guard lock(mutex_);
    if (loaded_)
        return key_.data();
    const QByteArray name = QFile::encodeName(keyFile_);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            throw EInOutError(QStringLiteral("The key file %1 does not exist: the installation creates it").arg(keyFile_));
        throw EInOutError(FileRefusalText(keyFile_, error, systemError(error)));
    }
    struct stat st {};
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = systemError(errno);
    else if (!S_ISREG(st.st_mode))
        refusal = QStringLiteral("it is not a regular file");
    // The group may read it (the people of the client's group), never change it; others nothing.
    else if ((st.st_mode & 037) != 0)
        refusal = QStringLiteral("it is open to others or writable by the group (mode %1); it must be 0600 or 0640")
                      .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
    else if (st.st_size != kKeySize)
        refusal = QStringLiteral("it holds %1 bytes instead of %2").arg(qint64(st.st_size)).arg(kKeySize);
    else {
        size_t got = 0;
        while (got < key_.size()) {
            const ssize_t n = ::read(fd, key_.data() + got, key_.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        if (got != key_.size()) {
            OPENSSL_cleanse(key_.data(), key_.size());
            refusal = QStringLiteral("it cannot be read");
        }
    }
    ::close(fd);
    if (!refusal.isEmpty())
        throw EInOutError(QStringLiteral("The key file %1 is refused: %2").arg(keyFile_, refusal));
    loaded_ = true;
    return key_.data();
}

void SecretBox::ensureKeyFile()
{
    const QFileInfo info(keyFile_);
    if (!info.exists()) {
        const QString folder = info.absolutePath();
        if (!QDir().mkpath(folder))
            throw EInOutError(QStringLiteral("Cannot create the folder %1 of the key file").arg(folder));

        QByteArray temp = QFile::encodeName(info.absoluteFilePath()) + ".XXXXXX";
        // The temp file is in the key file's folder, so the final step is a link or rename
        // within one file system; it is created exclusively and never readable by others.
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            throw EInOutError(QStringLiteral("Cannot create the key file %1: %2").arg(keyFile_, systemError(errno)));
        unsigned char fresh[kKeySize];
        bool ok = ::fchmod(fd, 0600) == 0 && RAND_bytes(fresh, kKeySize) == 1 && writeAll(fd, fresh, kKeySize)
            && ::fsync(fd) == 0;
        const int error = errno;
        OPENSSL_cleanse(fresh, sizeof fresh);
        ok = ::close(fd) == 0 && ok;
        try {
            if (!ok)
                throw EInOutError(QStringLiteral("Cannot write the key file %1: %2").arg(keyFile_, systemError(error)));
            publishNoReplace(temp, QFile::encodeName(info.absoluteFilePath()), keyFile_);
        } catch (...) {
            ::unlink(temp.constData());
            throw;
        }
        ::unlink(temp.constData());
        syncFolder(QFile::encodeName(folder));
    }
    // Whoever created it, the file must be one this box can use.
    key();
}

QString SecretBox::seal(const QString &plain) const
{
    const unsigned char *k = key();
    QByteArray text = plain.toUtf8();
    Wipe wipeText {text};

    QByteArray out(kNonceSize + text.size() + kTagSize, Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    auto *cipher = nonce + kNonceSize;
    if (RAND_bytes(nonce, kNonceSize) != 1)
        throw EVxError(QStringLiteral("Cannot seal the value: no random nonce"));

    const QByteArray aad(kPrefix.data(), kPrefix.size());
    CipherCtx ctx = newContext();
    int len = 0;
    int total = 0;
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, nonce) == 1
        // The prefix is authenticated with the value, so a value cannot be passed off under
        // another scheme's prefix.
        && EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()),
                             int(aad.size())) == 1
        && EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char *>(text.constData()),
                             int(text.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) == 1;
    total += len;
    ok = ok && total == text.size()
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + total) == 1;
    if (!ok)
        throw EVxError(QStringLiteral("Cannot seal the value: the cipher failed"));
    return kPrefix + QString::fromLatin1(out.toBase64());
}

QString SecretBox::open(const QString &sealed) const
{
    if (!isSealed(sealed))
        throw EVxError(QStringLiteral("The value is not a sealed secret"));
    const QString body = sealed.mid(kPrefix.size());
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns other characters into "?", which the strict decoder refuses.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize)
        throw EVxError(QStringLiteral("The sealed secret is damaged"));
    const QByteArray &raw = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(raw.constData());
    const auto *cipher = nonce + kNonceSize;
    const int cipherSize = int(raw.size()) - kNonceSize - kTagSize;
    QByteArray tag = raw.right(kTagSize);

    const unsigned char *k = key();
    QByteArray text(cipherSize, Qt::Uninitialized);
    Wipe wipeText {text};
    const QByteArray aad(kPrefix.data(), kPrefix.size());
    CipherCtx ctx = newContext();
    int len = 0;
    int total = 0;
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, nonce) == 1
        && EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()),
                             int(aad.size())) == 1
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(text.data()), &len, cipher, cipherSize) == 1;
    total = len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1;
    // The tag is checked here: a changed byte or another key fails, and nothing decrypted is used.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(text.data()) + total, &len) == 1;
    if (!ok)
        throw EVxError(QStringLiteral("The sealed secret cannot be opened: it was sealed under another key or altered"));
    return QString::fromUtf8(text.constData(), total + len);
}

} // namespace vx::platform
