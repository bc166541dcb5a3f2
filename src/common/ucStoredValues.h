#pragma once
// Values that several programs read from and draw in the repository the same way: the named
// counters of the "Sequences" tables, and the passwords stored with registrations, sources,
// destinations and mail settings.
#include "vxDbConnection.h"

#include <QString>
#include <QVariant>

namespace vx {

// The next value of a counter row (columns SEQUENCE_NAME, sequence_id) of `table`, drawn by one
// atomic statement, or a locking read and update in one short transaction where the database has
// no UPDATE ... RETURNING, so two programs never draw the same value. `table` is one of the
// suite's counter tables, never outside text. Raises when the counter row is missing.
qint64 DrawCounterValue(DbConnection &db, const QString &table, const QString &name);

// Which fixed key scrambled a legacy stored password.
enum class TStoredPasswordKey {
    Configuration, // registrations written by the setup programs
    Password,      // passwords of sources, destinations and database registrations
};

// A stored password in clear: sealed values are opened with the installation's key file; any
// other value is the legacy scrambled form (8-bit text or bytes). Null gives an empty text.
QString ReadStoredPassword(const QVariant &stored, TStoredPasswordKey key);

// A password as the repository's kind keeps it, read back by ReadStoredPassword with the same
// key: sealed under this installation's key where the schema widened the column (PostgreSQL,
// SQLite), else the legacy form scrambled under `key` that fits the delivered widths. Binary
// either way.
QByteArray StoredPassword(const SqlDialect &dialect, const QString &plain, TStoredPasswordKey key);

// The SMTP password of a mail setting in clear: sealed under the installation's key; a value
// stored before sealing existed is taken as it is.
QString ReadSmtpPassword(const QString &stored);

// The SMTP password as the repository's kind keeps it, read back by ReadSmtpPassword: sealed
// under this installation's key where the schema widened the column (PostgreSQL, SQLite), as
// typed where the delivered SQL Server and Oracle widths hold no sealed value. An empty
// password stays empty.
QString StoredSmtpPassword(const SqlDialect &dialect, const QString &plain);

} // namespace vx
