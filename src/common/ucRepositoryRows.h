#pragma once
// Repository rows that more than one program writes the same way.
#include "vxDbConnection.h"

#include <QString>

namespace vx {

// Adds the machine's row to Sys_Proc_Broker, last in the broker order: the first machine
// becomes "Master" (unlocked, "Processing"), every later one "Slave<order>" (locked, "Idle").
// Runs inside the caller's transaction, which should hold a lock that makes registrations
// queue (the server-code counter's row), so that only one machine becomes Master.
void InsertBrokerRow(DbConnection &db, const QString &machineName);

} // namespace vx
