#pragma once
// The client's named key counters (rows of the repository's "Sequences" table). A value is drawn
// by one statement with the name bound, so two clients never get the same key; a counter that
// does not exist yet is created by an insert that does nothing when another client created it
// first, and then drawn like any other, so two first draws get 1 and 2.
#include "common/vxDbConnection.h"

#include <QString>

namespace vx::client {

class TKeyCounter {
public:
    // The next value of the counter; a missing counter starts and gives 1.
    static qint64 Next(DbConnection &db, const QString &name);
    // Creates the counter at 0 unless it exists, then draws: 1 for a new counter.
    static qint64 Start(DbConnection &db, const QString &name);
};

} // namespace vx::client
