#include "common/ucFormatSettings.h"

#include <mutex>

namespace vx {

namespace {

// Engine threads read the defaults on every date call while the configuration object may
// replace them, so reads and writes go through one lock and callers only ever see copies.
std::mutex &defaultsLock()
{
    static std::mutex lock;
    return lock;
}

TFormatSettings &defaults()
{
    static TFormatSettings settings;
    return settings;
}

} // namespace

TFormatSettings FormatSettingsDefaults()
{
    std::lock_guard guard(defaultsLock());
    return defaults();
}

void SetFormatSettingsDefaults(const TFormatSettings &settings)
{
    std::lock_guard guard(defaultsLock());
    defaults() = settings;
}

} // namespace vx
