#pragma once
// Passwords are kept as salted PBKDF2-HMAC-SHA256 hashes. The stored text names the algorithm
// and the iteration count, so the count can be raised later without breaking old hashes:
//   $pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
#include <QByteArray>
#include <QString>

namespace vx::permgate {

// The count used for new hashes unless the security database's settings name another.
constexpr int kDefaultHashIterations = 600000;
// Counts below this are raised to it: a setting can make hashing cheaper, never trivial.
constexpr int kMinimumHashIterations = 1000;

// A new hash of the password (UTF-8) with a random 16-byte salt.
QString HashPassword(const QString &password, int iterations);
// True when the password matches the stored hash; false for a malformed or empty hash.
// The comparison takes the same time wherever the hashes differ.
bool VerifyPassword(const QString &password, const QString &storedHash);
// How many password checks (VerifyPassword calls that derived a hash) have run in this process
// at the given iteration count: lets a test see that a log-on did the work it should.
quint64 PasswordCheckCount(int iterations);
// Random password of `length` characters from letters and digits that are easy to tell apart.
QString GeneratePassword(int length);

} // namespace vx::permgate
