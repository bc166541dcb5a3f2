#pragma once
// What the library knows about "the current user". The exports carry no session handle, yet the
// job manager logs different callers on from different request threads at the same time, so
// the connection, the system and the logged-on user belong to the calling thread: init, rtlogin
// and logon set them for that thread only, and no thread ever sees another's user.
#include "common/vxDbConnection.h"

#include <QString>
#include <memory>

namespace vx::permgate {

struct ThreadSession {
    std::unique_ptr<DbConnection> db;
    bool installMode = false;   // opened by init_install: the installer may define everything
    qint64 systemId = 0;        // the system named at init (0 until known)
    QString systemCallId;
    qint64 agentId = 0;         // the logged-on user (0: nobody)
    QString loginId;
    bool admin = false;
    bool userTransaction = false;  // begin_updates is open

    void logOff()
    {
        agentId = 0;
        loginId.clear();
        admin = false;
    }
};

// The calling thread's session; created empty on first use, destroyed with the thread.
ThreadSession &CurrentSession();
// Closes the calling thread's connection and forgets its user.
void EndCurrentSession();

} // namespace vx::permgate
