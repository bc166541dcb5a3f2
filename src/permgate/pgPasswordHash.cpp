/*
 * Makes and checks salted password hashes and draws random passwords. HashPassword packs all that
 * a later check needs into one string, which VerifyPassword splits again to repeat the derivation
 * with the same salt and count. A failure inside OpenSSL is thrown as EVxError, so false from
 * VerifyPassword means a mismatch or an unusable stored text. A mutex-guarded table, shared by the
 * whole process, counts the derivations made by checks.
 */
#include "pgPasswordHash.h"

#include "platform/vxError.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace vx::permgate {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const char *const kPrefix = "pbkdf2-sha256";

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        throw EVxError("Password hashing failed");
    return out;
}

QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(b.data()), n) != 1)
        throw EVxError("No random bytes available");
    return b;
}

QMutex checkCountMutex;
QHash<int, quint64> checkCounts;

void countCheck(int iterations)
{
    QMutexLocker lock(&checkCountMutex);
    ++checkCounts[iterations];
}

} // namespace

quint64 PasswordCheckCount(int iterations)
{
    QMutexLocker lock(&checkCountMutex);
    return checkCounts.value(iterations);
}

QString HashPassword(const QString &password, int iterations)
{
    if (iterations < kMinimumHashIterations)
        iterations = kMinimumHashIterations;
    const QByteArray salt = randomBytes(kSaltBytes);
    const QByteArray hash = derive(password, salt, iterations);
    return QString("$%1$%2$%3$%4")
        .arg(kPrefix)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool VerifyPassword(const QString &password, const QString &storedHash)
{
    // The stored text starts with '$', so a well-formed hash splits into five parts of which the
    // first is empty; an empty string gives one part and fails here.
    const QStringList parts = storedHash.split('$');
    if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != kPrefix)
        return false;
    bool ok = false;
    const int iterations = parts[2].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[4].toLatin1());
    // The size test protects the comparison below, which reads kHashBytes from both buffers
    // whatever their length.
    if (salt.isEmpty() || expected.size() != kHashBytes)
        return false;
    const QByteArray actual = derive(password, salt, iterations);
    countCheck(iterations);
    return CRYPTO_memcmp(actual.constData(), expected.constData(), kHashBytes) == 0;
}

QString GeneratePassword(int length)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr int n = sizeof(alphabet) - 1;
    QString out;
    while (out.size() < length) {
        const QByteArray b = randomBytes(32);
        for (char c : b) {
            // The alphabet has 57 characters and 256 % 57 is 28, so bytes below 228 are used and
            // each character stands for exactly four byte values; 57 gives 'A' again and 227 gives
            // '9'.
            const unsigned v = static_cast<unsigned char>(c);
            // Values past the last whole multiple of the alphabet are skipped to keep it uniform.
            if (v < 256 - 256 % n && out.size() < length)
                out += QChar(alphabet[v % n]);
        }
    }
    return out;
}

} // namespace vx::permgate
