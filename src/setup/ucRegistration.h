#pragma once
// The rows that register a machine and the security database in the repository: the
// processing-server and job-manager rows of a server machine, the "SEC" row of Imp_Security,
// and the key counters these and the other set-up rows draw from.
#include "common/vxDbConnection.h"
#include "ucSetupFields.h"

#include <QString>
#include <QVariant>

namespace vx::setup {

// The next value of a key counter of the Sequences table. The raise and the read are one
// atomic statement (or a locking read in a short transaction where the database has no
// update-returning form), so two installers never draw the same value. Inside an open
// transaction the draw belongs to it and is undone with it. Raises when the counter is missing.
qint64 GetNextSequenceValue(DbConnection &db, const QString &name);

class TRegistration {
public:
    // machineName: the name the rows carry (GetMachineName() for this machine).
    TRegistration(DbConnection &db, QString machineName = GetMachineName());

    // This computer's name, upper case, up to 15 characters; VERANTIX_MACHINE_NAME overrides it.
    static QString GetMachineName();
    const QString &machineName() const { return machineName_; }

    // Registers the machine as processing server and job manager: one transaction draws the
    // server code (its counter row stays locked until the end, so concurrent registrations
    // queue there), finds the broker order and decides Master or Slave, and writes both rows.
    // With pi_bCheck a machine that has its server row already is left alone (false). Without
    // it only the counter is advanced (false). True when registered. Raises the database's
    // message after rolling back.
    bool RegisterProcessingServer(bool pi_bCheck);

    // Writes the "SEC" row from the security fields: the one existing row is rewritten,
    // otherwise a row is added. An empty security database name writes nothing. Joins an open
    // transaction, else runs in its own. Raises the database's message.
    void WriteSecurityRegistration(const TDatabaseFields &security, bool loginWithPassword);
    // The "SEC" row's fields, when there is exactly one such row.
    bool ReadSecurityRegistration(TDatabaseFields &security, bool &loginWithPassword);

private:
    DbConnection &db_;
    QString machineName_;
};

} // namespace vx::setup
