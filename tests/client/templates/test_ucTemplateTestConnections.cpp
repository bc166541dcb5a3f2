// The window's two test connections: a connected side stays connected until it is reset or
// closed first, view mode connects only for a submission, a failure leaves the side closed.
#include "TemplateStoreTestSetup.h"
#include "client/templates/ucTemplateTestConnections.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace tstest;

namespace {

// One connections object is carried through an ordered list of steps, so what a step meets depends
// on the steps before it, and reordering the rows changes the results they should expect.
TEST(TemplateTestConnections, ConnectedUntilResetOrClosedFirst)
{
    vxtest::TempDir dir;
    auto folders = MakeEditBuffer(dir.path() + "/folders.db");
    // a.db is created here and missing.db is not, which is what makes a step's file right or
    // wrong.
    DbConnection::openSqliteFile(dir.path() + "/a.db")->exec("create table A (x int)");
    const TRepositoryTarget repository{6, "Provider=QSQLITE;Data Source=" + dir.path() + "/folders.db"};
    TConnectionValues values;
    values.sDBType = "OLE DB";
    // Works on a copy of the shared values, so a step changes only the side and the file in the
    // connect string.
    const auto at = [&](TConnectionSide side, const QString &file) {
        TConnectionValues v = values;
        v.side = side;
        v.sDBConnStr = "Provider=QSQLITE;Data Source=" + dir.path() + "/" + file;
        return v;
    };

    struct Step {
        const char *name;
        bool source;       // Set_Src_DB, else Set_Dest_DB
        QString file;
        bool view, submit, closeFirst, reset;
        bool result, connected;
    };
    // The third step names missing.db and still succeeds, because the destination stayed connected
    // to a.db from the second. The fourth passes the same file after a reset, so this time the
    // open is tried, fails and leaves the side closed.
    const Step steps[] = {
        {"view mode opens nothing", false, "a.db", true, false, false, false, true, false},
        {"a submission connects in view mode", false, "a.db", true, true, false, false, true, true},
        {"connected: a changed value is not looked at", false, "missing.db", false, false, false, false, true, true},
        {"after a reset the string is built again", false, "missing.db", false, false, false, true, false, false},
        {"reconnects once the value is right", false, "a.db", false, false, false, false, true, true},
        {"source connects", true, "a.db", false, false, false, false, true, true},
        {"source closed first builds again", true, "missing.db", false, false, true, false, false, false},
    };
    TTemplateTestConnections connections;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // The destination is dropped by this separate call, while the source is told to close
        // through the closeFirst argument of Set_Src_DB.
        if (s.reset)
            connections.ResetDestConnection();
        // Declared inside the loop so that a message from a failed step cannot reach the emptiness
        // check of the next one.
        QString error;
        const bool ok = s.source ? connections.Set_Src_DB(at(TConnectionSide::Source, s.file), s.submit, s.closeFirst,
                                                          s.view, *folders, repository, error)
                                 : connections.Set_Dest_DB(at(TConnectionSide::Destination, s.file), s.submit, s.view,
                                                           *folders, repository, error);
        EXPECT_EQ(ok, s.result);
        const TTestConnectionSide &side = s.source ? connections.source : connections.destination;
        EXPECT_EQ(side.connected(), s.connected);
        EXPECT_EQ(error.isEmpty(), s.result) << error.toStdString();
        if (!s.result)
            EXPECT_TRUE(error.startsWith(s.source ? "Source: " : "Destination: ")) << error.toStdString();
    }
}

} // namespace
