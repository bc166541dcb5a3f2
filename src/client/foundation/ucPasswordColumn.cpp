/*
 * Turns a plain password into the value for a table's password column: StoredPassword makes the
 * bytes, and the column's declared type in the repository schema decides whether they go in as
 * bytes or as text.
 */
#include "ucPasswordColumn.h"

#include "common/ucStoredValues.h"
#include "platform/vxAnsiCodec.h"
#include "setup/ucSchemaModel.h"

namespace vx::client {

QVariant StoredPasswordColumnValue(const SqlDialect &dialect, const QString &table, const QString &plain)
{
    const QByteArray stored = StoredPassword(dialect, plain, TStoredPasswordKey::Password);
    // Stays false, giving text, when the table has no sDBPassword column.
    bool binary = false;
    for (const setup::ColumnDef &c : setup::RepositorySchema::instance().table(table).columns) {
        if (c.name.compare(QLatin1String("sDBPassword"), Qt::CaseInsensitive) != 0)
            continue;
        // Oracle declares some password columns raw where the other scripts keep text.
        const QString type = dialect.isOracle() && !c.oracleType.isEmpty() ? c.oracleType : c.type;
        // Compares the start alone, so a declared length after the type name does not matter.
        binary = type.startsWith(QLatin1String("varbinary")) || type.startsWith(QLatin1String("raw"));
    }
    return binary ? QVariant(stored) : QVariant(platform::fromAnsi(stored));
}

} // namespace vx::client
