#pragma once
// The template window's two test connections and their state (Set_Src_DB, Set_Dest_DB,
// ResetSourceConnection, ResetDestConnection): a side stays connected until something that shapes
// its connection changes; the next call builds its string again and reconnects. The connections
// belong to the thread that calls Set_Src_DB / Set_Dest_DB.
#include "ucTemplateConnections.h"

namespace vx::client {

struct TTestConnectionSide {
    TConnectionBuild build;  // the values of the last build (sSrcConn_Str, sSrcUser ...)
    std::unique_ptr<DbConnection> db;
    std::unique_ptr<TextFolderSource> textFolder;
    bool connected() const { return db || textFolder; }
};

class TTemplateTestConnections {
public:
    // True when the side is connected afterwards or has nothing to connect, and in view mode
    // unless a submission asks; false with `error` ("Source: ..." / "Destination: ...") when
    // building or opening failed, the side then disconnected.
    bool Set_Src_DB(const TConnectionValues &values, bool bSubmit, bool bCloseFirst, bool viewMode,
                    DbConnection &folders, const TRepositoryTarget &repository, QString &error);
    bool Set_Dest_DB(const TConnectionValues &values, bool bSubmit, bool viewMode, DbConnection &folders,
                     const TRepositoryTarget &repository, QString &error);

    void ResetSourceConnection() { close(source); }
    void ResetDestConnection() { close(destination); }

    TTestConnectionSide source, destination;

private:
    static void close(TTestConnectionSide &side);
    static bool open(TTestConnectionSide &side, const TConnectionValues &values, DbConnection &folders,
                     const TRepositoryTarget &repository, QString &error);
};

} // namespace vx::client
