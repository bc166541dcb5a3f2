#include "MainCommands.h"

#include "platform/vxError.h"

namespace vx::client {

namespace {

class TRepositoryLibraryAccess : public TRepositoryFileAccess {
public:
    void CreateFile(const QString &) override { throw notAvailable(); }
    void ExportTemplate(DbConnection &, DbConnection &, const QString &, double, double) override
    {
        throw notAvailable();
    }

private:
    static EVxError notAvailable()
    {
        return EVxError(QStringLiteral("The external template repository is not available in this version of the program."));
    }
};

} // namespace

TRepositoryFileAccess &StandardRepositoryFileAccess()
{
    static TRepositoryLibraryAccess access;
    return access;
}

} // namespace vx::client
