#include "MainCommands.h"

#include "client/repository/ucRepositoryFile.h"
#include "client/repository/ucTemplateExport.h"

namespace vx::client {

namespace {

class TRepositoryLibraryAccess : public TRepositoryFileAccess {
public:
    void CreateFile(const QString &path) override { CreateRepositoryFile(path); }

    void ExportTemplate(DbConnection &repository, DbConnection &templateRows, const QString &path, double iMainCode,
                        double iVerNum) override
    {
        TTemplateExport exporter(repository, path);
        if (exporter.CanExport(iMainCode, iVerNum))
            exporter.Export(templateRows, iMainCode, iVerNum);
    }
};

} // namespace

TRepositoryFileAccess &StandardRepositoryFileAccess()
{
    static TRepositoryLibraryAccess access;
    return access;
}

} // namespace vx::client
