/*
 * Draws the next value of a named counter through DrawCounterValue, and creates the counter when
 * the draw finds no row. Next tries the draw first, so Start and its transaction run just for a
 * missing counter.
 */
#include "ucKeyCounter.h"

#include "common/ucStoredValues.h"
#include "common/vxDbError.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

namespace {
const QString kTable = QStringLiteral("Sequences");
}

qint64 TKeyCounter::Next(DbConnection &db, const QString &name)
{
    try {
        return DrawCounterValue(db, kTable, name);
    } catch (const EDbError &) {
        // Passed on here, so that a database error does not reach the next handler and start a
        // counter.
        throw;
    } catch (const EVxError &) {
        // The counter row is missing (the draw found no row).
        return Start(db, name);
    }
}

qint64 TKeyCounter::Start(DbConnection &db, const QString &name)
{
    return db.inOwnTransaction([&] {
        SqlStatement ins(db);
        ins.setSql(db.dialect().insertIfAbsentSql(kTable, {QStringLiteral("SEQUENCE_NAME")},
                                                  {QStringLiteral("SEQUENCE_ID")}));
        ins.setValue(u"SEQUENCE_NAME", name);
        // The draw below then gives 1.
        ins.setValue(u"SEQUENCE_ID", 0);
        ins.exec();
        return DrawCounterValue(db, kTable, name);
    });
}

} // namespace vx::client
