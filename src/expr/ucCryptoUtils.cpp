/*
 * Encrypts and decrypts texts for the rule language and hides pass phrases in quoted expressions.
 * Both directions go through runCipher with the same key derivation and the same initialisation
 * vector. Text becomes bytes, then cipher blocks, then Base64, and decryption takes these steps
 * backwards.
 */
#include "expr/ucCryptoUtils.h"

#include "common/ucByteEncoding.h"
#include "platform/vxError.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>

namespace vx {

namespace {

// Lets the unique_ptr in runCipher free the context on every way out, the throws included.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The choice must match the key length in CryptoDeriveAesKey, as the cipher reads 16, 24 or 32
// bytes from the key it is given.
const EVP_CIPHER *cipherFor(int keyBits)
{
    if (keyBits == 256)
        return EVP_aes_256_cbc();
    if (keyBits == 192)
        return EVP_aes_192_cbc();
    return EVP_aes_128_cbc();
}

QByteArray runCipher(const QByteArray &input, const QString &passPhrase, int keyBits, bool encrypt)
{
    const QByteArray key = CryptoDeriveAesKey(passPhrase, keyBits);
    // The vector has to be the same in both directions; with another one the first block of a
    // stored text would decrypt wrongly.
    const unsigned char iv[16] = {};
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    if (EVP_CipherInit_ex(ctx.get(), cipherFor(keyBits), nullptr,
                          reinterpret_cast<const unsigned char *>(key.constData()), iv, encrypt ? 1 : 0) != 1)
        throw EVxError(QStringLiteral("The cipher could not be initialised."));
    // Padding adds 1 to 16 bytes when encrypting, so 32 bytes of input give 48. The spare block
    // covers that, and truncate cuts the buffer to what was written.
    QByteArray out(input.size() + 16, Qt::Uninitialized);
    int len = 0;
    int total = 0;
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_CipherUpdate(ctx.get(), dst, &len, reinterpret_cast<const unsigned char *>(input.constData()),
                         int(input.size())) != 1)
        throw EVxError(QStringLiteral("Bad Data."));
    total = len;
    // A wrong pass phrase or key size shows here, as invalid padding.
    if (EVP_CipherFinal_ex(ctx.get(), dst + total, &len) != 1)
        throw EVxError(QStringLiteral("Bad Data."));
    total += len;
    out.truncate(total);
    return out;
}

} // namespace

QByteArray CryptoDeriveAesKey(const QString &passPhrase, int keyBits)
{
    // The digest covers as many bytes as the phrase has characters: the first half of its
    // UTF-16 bytes. Stored cipher texts depend on this.
    const QByteArray bytes = WideStrToBytes(passPhrase);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // A phrase of 4 characters has 8 bytes, of which 4 are hashed.
    SHA256(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(passPhrase.size()), digest);
    // The digest has 32 bytes; the shorter keys are its first 24 or 16.
    const int keyBytes = keyBits == 256 ? 32 : (keyBits == 192 ? 24 : 16);
    return QByteArray(reinterpret_cast<const char *>(digest), keyBytes);
}

QString AesEncryptToBase64(const QString &text, const QString &passPhrase, int keyBits)
{
    if (text.isEmpty())
        return {};
    const QByteArray cipher = runCipher(WideStrToBytes(text), passPhrase, keyBits, true);
    return QString::fromLatin1(AnsiStrToBase64(cipher));
}

QString AesDecryptFromBase64(const QString &text, const QString &passPhrase, int keyBits)
{
    if (text.isEmpty())
        return {};
    const QByteArray cipher = Base64ToBytes(text);
    // Encryption produces whole blocks of 16 bytes and at least one, so any other length cannot be
    // its output and is refused before the cipher runs.
    if (cipher.isEmpty() || cipher.size() % 16 != 0)
        throw EVxError(QStringLiteral("Bad Data."));
    return BytesToWideStr(runCipher(cipher, passPhrase, keyBits, false));
}

// The argument is replaced together with the blanks around it: encrypt(Name, 'key', 256) becomes
// encrypt(Name,***, 256).
QString MaskPassPhrases(const QString &expression)
{
    static const QString names[] = {QStringLiteral("encrypt("), QStringLiteral("decrypt(")};
    QString out = expression;
    for (const QString &name : names) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = out.indexOf(name, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            // Walk the arguments at this call's level: the second one is the pass phrase.
            qsizetype i = at + name.size();
            int depth = 0;
            int arg = 0;
            QChar quote;
            qsizetype start = -1;
            qsizetype end = -1;
            for (; i < out.size(); ++i) {
                const QChar c = out[i];
                // Commas and brackets inside a quoted text do not count. A doubled quote closes
                // the text and opens it again at once, which comes to the same.
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                    continue;
                }
                if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'(') {
                    ++depth;
                } else if (c == u')') {
                    if (depth == 0) {
                        if (arg == 1)
                            end = i;
                        break;
                    }
                    // Commas of a nested call are at a deeper level and do not move the argument
                    // count.
                    --depth;
                } else if (c == u',' && depth == 0) {
                    ++arg;
                    if (arg == 1)
                        start = i + 1;
                    else if (arg == 2) {
                        end = i;
                        break;
                    }
                }
            }
            // A call that breaks off inside its second argument is masked to the end of the text.
            if (start >= 0 && end < 0)
                end = out.size();
            if (start >= 0 && end >= start) {
                out.replace(start, end - start, QStringLiteral("***"));
                from = start + 3;
            } else {
                // Without a second argument nothing is replaced. Moving past the name keeps the
                // loop from finding the same call for ever.
                from = at + name.size();
            }
        }
    }
    return out;
}

} // namespace vx
