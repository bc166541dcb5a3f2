/*
 * Draws single counter values and converts stored passwords in both directions. The database kind
 * picks the form on writing: Oracle and SQL Server get the scrambled bytes or, for SMTP, the text
 * as typed, while other kinds get a value sealed with the key file. Reading does not ask for the
 * kind but looks at the value itself, so a sealed value is recognised wherever it is found.
 */
#include "common/ucStoredValues.h"

#include "common/ucScrambler.h"
#include "common/ucSysConfig.h"
#include "common/ucTextRoutines.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "platform/vxSecretBox.h"
#include "vxSqlStatement.h"

namespace vx {

// Both routes return the value after the increment: a counter at 41 becomes 42 and 42 is returned.
qint64 DrawCounterValue(DbConnection &db, const QString &table, const QString &name)
{
    const QString atomic = db.dialect().updateReturningSql(table, QStringLiteral("sequence_id = sequence_id + 1"),
                                                           QStringLiteral("SEQUENCE_NAME = :SEQUENCE_NAME"),
                                                           QStringLiteral("sequence_id"));
    return db.inOwnTransaction([&]() -> qint64 {
        SqlStatement q(db);
        q.setSql(atomic.isEmpty() ? db.dialect().selectForUpdateSql(
                                        "select sequence_id from " + table + " where SEQUENCE_NAME = :SEQUENCE_NAME")
                                  : atomic);
        q.setValue(u"SEQUENCE_NAME", name);
        q.exec();
        if (!q.next())
            throw EVxError(QStringLiteral("Counter %1 not found in %2").arg(name, table));
        const qint64 value = qint64(q.numberValue(0));
        q.close();
        // The atomic statement has already stored the new value; only the locking read needs the
        // update below.
        if (!atomic.isEmpty())
            return value;
        SqlStatement u(db);
        u.setSql("update " + table + " set sequence_id = :NEXTVAL where SEQUENCE_NAME = :SEQUENCE_NAME");
        u.setValue(u"NEXTVAL", value + 1);
        u.setValue(u"SEQUENCE_NAME", name);
        u.exec();
        return value + 1;
    });
}

QString ReadStoredPassword(const QVariant &stored, TStoredPasswordKey key)
{
    if (stored.isNull())
        return {};
    // Text columns are turned back into 8-bit bytes, as the unscrambling works on bytes.
    const QByteArray bytes =
        stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : platform::toAnsi(stored.toString());
    const QString asText = QString::fromLatin1(bytes);
    // Tested before the key is looked at, since a sealed value needs neither of the scramble keys.
    if (platform::SecretBox::isSealed(asText))
        return platform::SecretBox(platform::SecretBox::defaultKeyFile()).open(asText);
    if (key == TStoredPasswordKey::Configuration)
        return platform::fromAnsi(TSysConfig::CDecrypt(bytes));
    return platform::fromAnsi(DecryptStr(bytes, GetScrambleKeys().passwordKey));
}

QByteArray StoredPassword(const SqlDialect &dialect, const QString &plain, TStoredPasswordKey key)
{
    // The delivered SQL Server and Oracle schemas keep the legacy password widths.
    if (dialect.isOracle() || dialect.isSqlServer()) {
        const QByteArray ansi = platform::toAnsi(plain);
        return key == TStoredPasswordKey::Configuration ? TSysConfig::CEncrypt(ansi)
                                                        : EncryptStr(ansi, GetScrambleKeys().passwordKey);
    }
    platform::SecretBox box(platform::SecretBox::defaultKeyFile());
    // The key file must exist before sealing, as the same file opens the value later.
    box.ensureKeyFile();
    return box.seal(plain).toLatin1();
}

QString ReadSmtpPassword(const QString &stored)
{
    if (!platform::SecretBox::isSealed(stored))
        return stored;
    return platform::SecretBox(platform::SecretBox::defaultKeyFile()).open(stored);
}

QString StoredSmtpPassword(const SqlDialect &dialect, const QString &plain)
{
    if (plain.isEmpty() || dialect.isOracle() || dialect.isSqlServer())
        return plain;
    platform::SecretBox box(platform::SecretBox::defaultKeyFile());
    box.ensureKeyFile();
    return box.seal(plain);
}

} // namespace vx
