#pragma once
// The one form in which the client writes a template connection's password into a repository
// row: the stored password (sealed, or the legacy scrambled bytes where the repository keeps the
// delivered widths) as the table's password column takes it.
#include "common/vxDbConnection.h"

#include <QString>
#include <QVariant>

namespace vx::client {

// `plain` stored for the password column of `table` in a repository of `dialect`: bytes where the
// column is binary, else the bytes as Windows-1252 text, which ReadStoredPassword turns back into
// the same bytes (a legacy scrambled value may hold any byte, 0x80 to 0x9F included).
QVariant StoredPasswordColumnValue(const SqlDialect &dialect, const QString &table, const QString &plain);

} // namespace vx::client
