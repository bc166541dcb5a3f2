/*
 * Keeps one reusable connection per side: the setters open on demand through a shared helper, and
 * a failed open leaves the side closed.
 */
#include "ucTemplateTestConnections.h"

namespace vx::client {

void TTemplateTestConnections::close(TTestConnectionSide &side)
{
    side.db.reset();
    side.textFolder.reset();
}

bool TTemplateTestConnections::open(TTestConnectionSide &side, const TConnectionValues &values, DbConnection &folders,
                                    const TRepositoryTarget &repository, QString &error)
{
    // Closing first means a failure below cannot leave the old connection in place beside the new
    // build values.
    close(side);
    TTestConnection c = TTemplateConnections::OpenTestConnection(values, folders, repository);
    // Taken over before the check, so the build is available even when opening failed.
    side.build = std::move(c.build);
    if (!c.ok) {
        error = c.error;
        return false;
    }
    side.db = std::move(c.db);
    side.textFolder = std::move(c.textFolder);
    return true;
}

bool TTemplateTestConnections::Set_Src_DB(const TConnectionValues &values, bool bSubmit, bool bCloseFirst,
                                          bool viewMode, DbConnection &folders, const TRepositoryTarget &repository,
                                          QString &error)
{
    // Comes before the skip test, so the source is closed even in view mode, where no new
    // connection follows.
    if (bCloseFirst)
        close(source);
    if (TTemplateConnections::SkipsTestConnection(viewMode, bSubmit) || source.connected())
        return true;
    return open(source, values, folders, repository, error);
}

bool TTemplateTestConnections::Set_Dest_DB(const TConnectionValues &values, bool bSubmit, bool viewMode,
                                           DbConnection &folders, const TRepositoryTarget &repository,
                                           QString &error)
{
    if (TTemplateConnections::SkipsTestConnection(viewMode, bSubmit) || destination.connected())
        return true;
    return open(destination, values, folders, repository, error);
}

} // namespace vx::client
