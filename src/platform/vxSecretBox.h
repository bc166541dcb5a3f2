#pragma once
// Stored passwords written by this installation are sealed: AES-256-GCM under a key that only
// this installation holds, in a key file outside the repository. A sealed value reads
// "vxs1:" + base64(12-byte nonce | ciphertext | 16-byte tag); the prefix tells it from the
// legacy scrambled form and leaves room for another scheme later.
//
// No error text of this class holds the secret, the sealed value or the key.
#include <QString>
#include <array>
#include <mutex>

namespace vx::platform {

class SecretBox {
public:
    // keyFile: the installation's key file (see defaultKeyFile()). Nothing is read yet.
    explicit SecretBox(QString keyFile);
    ~SecretBox();
    SecretBox(const SecretBox &) = delete;
    SecretBox &operator=(const SecretBox &) = delete;

    // <common application data>/Verantix/secret.key
    static QString defaultKeyFile();
    // True for a value in the sealed form (by its prefix only).
    static bool isSealed(const QString &value);

    const QString &keyFile() const { return keyFile_; }

    // Creates the key file with 32 random bytes and mode 0600 when it is missing (with its
    // folder); checks it when it exists. Two processes doing this at once end with one key.
    // Raises vx::EInOutError when the file cannot be created or is refused (see seal).
    void ensureKeyFile();

    // Seals the UTF-8 form of the text under a fresh random nonce. Raises vx::EInOutError when
    // the key file is missing, not 32 bytes long, writable by the group or open to others (the group
    // may read it: the installer shares it with the people of the client's group).
    QString seal(const QString &plain) const;
    // Verifies and opens a sealed value. Raises vx::EVxError for a value that is not sealed,
    // is damaged or altered, or was sealed under another key; key file errors as for seal.
    QString open(const QString &sealed) const;

private:
    // The key, read from the file on first use and kept for the life of the box.
    const unsigned char *key() const;

    QString keyFile_;
    mutable std::mutex mutex_;
    mutable std::array<unsigned char, 32> key_ {};
    mutable bool loaded_ = false;
};

} // namespace vx::platform
