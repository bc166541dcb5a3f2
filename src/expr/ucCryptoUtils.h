#pragma once
// Text encryption of the rule language (encrypt( and decrypt(): AES in CBC mode with a zero
// initialisation vector and PKCS #7 padding, the key taken from the SHA-256 digest of the pass
// phrase, the cipher text stored as Base64 in lines of 76 characters. Values already encrypted in
// destination databases must stay readable, so the key derivation, including its use of only
// the first half of the pass phrase's UTF-16 bytes, is part of the stored-data format.
#include <QByteArray>
#include <QString>

namespace vx {

// 256 selects AES-256, 192 AES-192, any other value AES-128.
QByteArray CryptoDeriveAesKey(const QString &passPhrase, int keyBits);

// Both raise EVxError with the failure's text. An empty text gives an empty result.
QString AesEncryptToBase64(const QString &text, const QString &passPhrase, int keyBits);
QString AesDecryptFromBase64(const QString &text, const QString &passPhrase, int keyBits);

// The text of an expression with the pass-phrase argument of every encrypt( and decrypt( call
// replaced by "***", for error texts that quote the expression.
QString MaskPassPhrases(const QString &expression);

} // namespace vx
