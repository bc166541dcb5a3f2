/*
 * Changes a copy of the program-wide formats, so settings other than these three stay as found;
 * nested scopes must end in reverse order.
 */
#include "ucSourceFormatScope.h"

namespace vx::client {

TSourceFormatScope::TSourceFormatScope(const QString &srcDateFmt, const QString &srcTimeFmt)
    : saved_(FormatSettingsDefaults())
{
    TFormatSettings source = saved_;
    source.ShortDateFormat = srcDateFmt;
    source.ShortTimeFormat = srcTimeFmt;
    source.LongTimeFormat = srcTimeFmt;
    SetFormatSettingsDefaults(source);
}

TSourceFormatScope::~TSourceFormatScope()
{
    SetFormatSettingsDefaults(saved_);
}

} // namespace vx::client
