/*
 * Turns text settings of one section into data-set options, reading the file again through ini on
 * each call.
 */
#include "client/foundation/ucDBParams.h"

namespace vx::client {

TDBIniFile::TDBIniFile(const QString &pi_sSection, const QString &pi_sFilename)
    : Section(pi_sSection), ini(std::make_unique<Tuc_IniFile>(pi_sFilename))
{
}

TExecuteOptions TDBIniFile::GetExecuteOptions()
{
    const QString options = ini->ReadString(Section, QStringLiteral("ExecuteOptions"), QStringLiteral("[]"));
    // The longer name must be tested first: it contains "AsyncFetch", so the shorter test would
    // also match it and lose the non-blocking option.
    if (options.contains(QLatin1String("AsyncFetchNonBlocking"), Qt::CaseInsensitive))
        return eoAsyncFetch | eoAsyncFetchNonBlocking;
    if (options.contains(QLatin1String("AsyncFetch"), Qt::CaseInsensitive))
        return eoAsyncFetch;
    return 0;
}

int TDBIniFile::GetCacheSize()
{
    return ini->ReadInteger(Section, QStringLiteral("CacheSize"), 1);
}

} // namespace vx::client
