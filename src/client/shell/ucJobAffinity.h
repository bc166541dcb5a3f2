#pragma once
// A scheduled job's CPU mask as the job affinity window edits it. Masks are 32 characters "0"
// or "1"; character k from the left stands for processor 32 - k, so the last is CPU 0.
#include "common/vxDbConnection.h"

#include <QString>
#include <array>

namespace vx::client {

class TJobAffinity {
public:
    static constexpr int kProcessors = 32;

    // The mask a window works with: the first 32 characters of the text; a shorter text (a job
    // without its own mask) counts as 32 "0", as the processing server reads it.
    static QString Normalised(const QString &mask);
    // Whether the mask has "1" for processor n (0 to 31).
    static bool IsSet(const QString &mask, int processor);

    // The job mask after OK: a processor the server offers takes its box's state; any other
    // keeps what the job mask had.
    static QString Edited(const QString &jobMask, const QString &serverMask, const std::array<bool, kProcessors> &checked);

    // Writes SJOBAFFINITY of the job's queue row; false when the job has no row any more.
    static bool Store(DbConnection &db, qint64 jobCode, const QString &mask);
};

} // namespace vx::client
