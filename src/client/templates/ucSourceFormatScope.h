#pragma once
// Sets the suite's date and time formats to a template's source formats for as long as it
// lives (the sequence editor's lifetime) and puts back the formats it found when destroyed.
#include "common/ucFormatSettings.h"

namespace vx::client {

class TSourceFormatScope {
public:
    // Short date := srcDateFmt; short and long time := srcTimeFmt.
    TSourceFormatScope(const QString &srcDateFmt, const QString &srcTimeFmt);
    ~TSourceFormatScope();
    TSourceFormatScope(const TSourceFormatScope &) = delete;
    TSourceFormatScope &operator=(const TSourceFormatScope &) = delete;

private:
    TFormatSettings saved_;
};

} // namespace vx::client
