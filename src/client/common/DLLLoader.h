#pragma once
// A small cache of loaded libraries: exports are resolved by name on every call, the libraries
// themselves stay loaded, at most CacheSize of them, the oldest freed first.
#include "platform/vxDynamicLibrary.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace vx::client {

class TDLLLoader {
public:
    TDLLLoader() = default;
    ~TDLLLoader() { FreeAll(); }
    TDLLLoader(const TDLLLoader &) = delete;
    TDLLLoader &operator=(const TDLLLoader &) = delete;

    // The address of export sProc of library sDLL (a full name; a name ending ".dll" means the
    // ".so" beside it, and "\" separators are read as "/"). Names compare exactly. Raises
    // EVxError "Load of library <sDLL> failed" or "Proc <sProc> not found in library <sDLL>".
    void *ProcAddress(const QString &sDLL, const QString &sProc);
    // Frees every library, oldest first; errors while freeing are ignored.
    void FreeAll();

    int CacheSize() const { return FCache; }
    void setCacheSize(int size) { FCache = size < 1 ? 1 : size; }
    // The names of the loaded libraries, in load order.
    std::vector<QString> loadedNames() const;

private:
    int FCache = 5;
    std::vector<std::pair<QString, std::unique_ptr<vx::platform::DynamicLibrary>>> lstDLL;
};

} // namespace vx::client
