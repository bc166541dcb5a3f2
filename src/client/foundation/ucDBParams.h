#pragma once
// Two data-set options read from one section of a settings file: the execute options
// (asynchronous fetching) and the cache size (rows fetched at a time). Nothing acts on them yet:
// they belong to the client's database toolkit.
#include "common/ucDBRoutines.h"
#include "common/ucIniFile.h"

#include <QString>
#include <memory>

namespace vx::client {

class TDBIniFile {
public:
    // A missing file or section gives the defaults.
    TDBIniFile(const QString &pi_sSection, const QString &pi_sFilename);

    // "ExecuteOptions" naming "AsyncFetchNonBlocking" (any case): both fetch options; else
    // naming "AsyncFetch": asynchronous fetching alone; else none.
    TExecuteOptions GetExecuteOptions();
    // "CacheSize", 1 when absent.
    int GetCacheSize();

    const QString Section;

private:
    std::unique_ptr<Tuc_IniFile> ini;
};

} // namespace vx::client
