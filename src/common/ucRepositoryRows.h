#pragma once
// Repository rows that more than one program writes the same way.
#include "vxDbConnection.h"

#include <QString>

namespace vx {

// Adds the machine's row to Sys_Proc_Broker, last in the broker order: the first machine
// becomes "Master" (unlocked, "Processing"), every later one "Slave<order>" (locked, "Idle").
// The order and the Master decision are read and the row written in one short transaction
// (joining the caller's when one is open) that first locks the server-code counter's row:
// two machines added at once queue there, and the second sees the first one's row, so only
// one becomes Master. Raises the database's message; its own transaction is rolled back.
void AddBrokerRow(DbConnection &db, const QString &machineName);

// Inserts an engine setting of SYS_ENG_CFG unless a row of that name exists. One statement,
// because servers starting jobs and clients showing the settings may race for the missing row.
void InsertEngineSettingIfAbsent(DbConnection &db, const QString &name, const QString &value,
                                 const QString &description);

} // namespace vx
