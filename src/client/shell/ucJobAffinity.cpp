/*
 * Reads and edits processor masks as text and writes a mask to the job's queue row. Edited brings
 * both masks to 32 characters through Normalised, so the indexes it writes are in range; Store
 * writes its text as given.
 */
#include "client/shell/ucJobAffinity.h"

#include "common/vxSqlStatement.h"

namespace vx::client {

QString TJobAffinity::Normalised(const QString &mask)
{
    const QString first = mask.left(kProcessors);
    return first.size() == kProcessors ? first : QString(kProcessors, QLatin1Char('0'));
}

bool TJobAffinity::IsSet(const QString &mask, int processor)
{
    // Processor 0 is index 31 and processor 31 is index 0; a number outside the mask gives false.
    const int index = kProcessors - 1 - processor;
    return index >= 0 && index < mask.size() && mask.at(index) == QLatin1Char('1');
}

QString TJobAffinity::Edited(const QString &jobMask, const QString &serverMask,
                             const std::array<bool, kProcessors> &checked)
{
    const QString job = Normalised(jobMask);
    const QString server = Normalised(serverMask);
    // Starts from the job's own mask: if the server offers only CPU 0, just the last character can
    // change.
    QString out = job;
    for (int n = 0; n < kProcessors; ++n)
        if (IsSet(server, n))
            out[kProcessors - 1 - n] = checked[size_t(n)] ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

bool TJobAffinity::Store(DbConnection &db, qint64 jobCode, const QString &mask)
{
    SqlStatement q(db);
    q.setSql("update Sys_Jobs_Que set SJOBAFFINITY=:SJOBAFFINITY where iJobCode=:iJobCode");
    q.setValue(u"SJOBAFFINITY", mask);
    q.setValue(u"iJobCode", jobCode);
    q.exec();
    return q.rowsAffected() > 0;
}

} // namespace vx::client
