#pragma once
// Plug-ins are shared objects loaded by their full file name. Stored rows and settings still
// name them the old way ("QV0005.DLL"): MapLibraryName turns such a name into the file that
// is installed here.
#include <QString>

namespace vx::platform {

// One loaded shared object; unloaded by close() or when the object goes away. The loader
// counts loads of the same file, so two objects on one file share its globals.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary &) = delete;
    DynamicLibrary &operator=(const DynamicLibrary &) = delete;
    DynamicLibrary(DynamicLibrary &&other) noexcept;
    DynamicLibrary &operator=(DynamicLibrary &&other) noexcept;

    // Loads the file with every symbol resolved at once and kept local to it. Only a path with
    // a "/" is accepted, so the loader never searches its own folders for a bare name. Closes
    // what was open before. False with errorText() on failure.
    bool open(const QString &fileName);
    // The address of an exported symbol; nullptr (with errorText()) when it is not exported.
    void *symbol(const char *name);
    // Unloads; false with errorText() when the loader refuses. Closing nothing is true.
    bool close();

    bool isOpen() const { return handle_ != nullptr; }
    const QString &fileName() const { return fileName_; }
    // The loader's text for the last failure.
    const QString &errorText() const { return errorText_; }

    template <typename Fn>
    Fn function(const char *name) { return reinterpret_cast<Fn>(symbol(name)); }

private:
    void *handle_ = nullptr;
    QString fileName_;
    QString errorText_;
};

// A name ending ".DLL" in any case becomes the same name ending ".so"; other names are kept.
QString MapLibraryName(const QString &storedName);

// folder + "/" + the mapped name. The name (usually taken from a repository row) must be a
// bare file name: no "/" or "\", not "." or "..", no NUL, not empty; anything else raises
// vx::EVxError, so that a stored name never reaches a file outside its folder. An empty
// folder raises too.
QString ResolveLibraryInFolder(const QString &folder, const QString &storedName);

} // namespace vx::platform
