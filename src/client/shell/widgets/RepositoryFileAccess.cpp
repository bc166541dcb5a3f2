/*
 * Passes repository file creation and template export on to the repository library, behind an
 * interface that callers reach through one shared object.
 */
#include "MainCommands.h"

#include "client/repository/ucRepositoryFile.h"
#include "client/repository/ucTemplateExport.h"

namespace vx::client {

namespace {

class TRepositoryLibraryAccess : public TRepositoryFileAccess {
public:
    void CreateFile(const QString &path) override { CreateRepositoryFile(path); }

    void ExportTemplate(Tdm_main &dm, DbConnection &repository, const DbConnection *editorBuffer, const QString &path,
                        double iMainCode, double iVerNum) override
    {
        ExportTemplateVersion(dm, repository, editorBuffer, path, iMainCode, iVerNum);
    }
};

} // namespace

TRepositoryFileAccess &StandardRepositoryFileAccess()
{
    // Built on the first call and kept until the program ends; callers borrow the reference and
    // must not delete it.
    static TRepositoryLibraryAccess access;
    return access;
}

} // namespace vx::client
