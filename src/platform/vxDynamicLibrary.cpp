/*
 * Loads shared objects through dlopen and builds the paths they are loaded from. A DynamicLibrary
 * owns one loader handle: open releases the previous one, a move hands it over and leaves null
 * behind, and the destructor closes it. A dlerror() call before each loader call discards stale
 * text, so what is read after a failure belongs to that call.
 */
#include "platform/vxDynamicLibrary.h"

#include "platform/vxError.h"

#include <QFile>
#include <dlfcn.h>
#include <utility>

namespace vx::platform {

namespace {

QString takeLoaderError()
{
    // dlerror clears its message on return, so it is read once and copied at once.
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

DynamicLibrary::~DynamicLibrary()
{
    close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      fileName_(std::move(other.fileName_)),
      errorText_(std::move(other.errorText_))
{
}

DynamicLibrary &DynamicLibrary::operator=(DynamicLibrary &&other) noexcept
{
    if (this != &other) {
        // Without this the handle held so far would be overwritten and its load never released.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        fileName_ = std::move(other.fileName_);
        errorText_ = std::move(other.errorText_);
    }
    return *this;
}

bool DynamicLibrary::open(const QString &fileName)
{
    close();
    fileName_ = fileName;
    // Comes after close(), which may have left the text of a refused unload here.
    errorText_.clear();
    if (!fileName.contains('/')) {
        errorText_ = QStringLiteral("%1: not a path to a file").arg(fileName);
        return false;
    }
    // dlopen takes a C string and would stop at the NUL, loading a shorter path than the one
    // given.
    if (fileName.contains(QChar(0))) {
        errorText_ = QStringLiteral("the file name holds a NUL character");
        return false;
    }
    dlerror();
    handle_ = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        errorText_ = takeLoaderError();
        return false;
    }
    return true;
}

void *DynamicLibrary::symbol(const char *name)
{
    if (!handle_) {
        errorText_ = QStringLiteral("%1: no library is loaded").arg(QString::fromLatin1(name));
        return nullptr;
    }
    dlerror();
    void *address = dlsym(handle_, name);
    // A symbol may exist with a null address; the loader then reports no error, so a text is
    // supplied here.
    if (!address) {
        errorText_ = takeLoaderError();
        if (errorText_.isEmpty())
            errorText_ = QStringLiteral("%1: symbol has no address").arg(QString::fromLatin1(name));
    }
    return address;
}

bool DynamicLibrary::close()
{
    if (!handle_)
        return true;
    dlerror();
    // The handle is given up before the result is known, so a refused unload is not tried again by
    // the destructor.
    const bool ok = dlclose(std::exchange(handle_, nullptr)) == 0;
    if (!ok)
        errorText_ = takeLoaderError();
    return ok;
}

QString MapLibraryName(const QString &storedName)
{
    if (storedName.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        return storedName.left(storedName.size() - 4) + QStringLiteral(".so");
    return storedName;
}

QString ResolveLibraryInFolder(const QString &folder, const QString &storedName)
{
    if (storedName.isEmpty() || storedName == QLatin1String(".") || storedName == QLatin1String("..")
        || storedName.contains('/') || storedName.contains('\\') || storedName.contains(QChar(0)))
        throw EVxError(QStringLiteral("\"%1\" is not a bare file name: a library must lie in %2")
                           .arg(QString(storedName).replace(QChar(0), QStringLiteral("\\0")), folder));
    if (folder.isEmpty())
        throw EVxError(QStringLiteral("No folder is known for the library \"%1\"").arg(storedName));
    // "/opt/x//" is joined as "/opt/x/name", and "/" becomes empty so that the result is "/name".
    QString base = folder;
    while (base.size() > 1 && base.endsWith('/'))
        base.chop(1);
    return (base == QLatin1String("/") ? QString() : base) + '/' + MapLibraryName(storedName);
}

} // namespace vx::platform
