/*
 * Resolves an exported procedure by library name and procedure name, loading the library on first
 * use and keeping it in a list in load order. A hit does not move its entry, so even a library in
 * constant use is closed once it is the oldest.
 */
#include "DLLLoader.h"

#include "platform/vxError.h"
#include "platform/vxPaths.h"

namespace vx::client {

void *TDLLLoader::ProcAddress(const QString &sDLL, const QString &sProc)
{
    vx::platform::DynamicLibrary *lib = nullptr;
    for (auto &entry : lstDLL) {
        if (entry.first == sDLL) {
            lib = entry.second.get();
            break;
        }
    }
    if (!lib) {
        // Room is made before the load: at the default size of 5, a sixth library closes the
        // first, even when the sixth then fails to open.
        if (int(lstDLL.size()) >= FCache) {
            lstDLL.front().second->close();
            lstDLL.erase(lstDLL.begin());
        }
        auto loaded = std::make_unique<vx::platform::DynamicLibrary>();
        const QString file = vx::platform::MapLibraryName(vx::platform::toLocalPath(sDLL));
        if (!loaded->open(file))
            throw EVxError("Load of library " + sDLL + " failed");
        lib = loaded.get();
        lstDLL.emplace_back(sDLL, std::move(loaded));
    }
    void *proc = lib->symbol(sProc.toLatin1().constData());
    if (!proc)
        throw EVxError("Proc " + sProc + " not found in library " + sDLL);
    return proc;
}

void TDLLLoader::FreeAll()
{
    while (!lstDLL.empty()) {
        lstDLL.front().second->close();
        lstDLL.erase(lstDLL.begin());
    }
}

std::vector<QString> TDLLLoader::loadedNames() const
{
    std::vector<QString> names;
    for (const auto &entry : lstDLL)
        names.push_back(entry.first);
    return names;
}

} // namespace vx::client
