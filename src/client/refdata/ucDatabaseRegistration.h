#pragma once
// One registration of an outside database in Imp_Security: the rights library's security
// database ("SEC"), the exploration repository ("PTH") or the master-data database ("MDM").
// The connection test opens a connection of its own, so the data module's dbPathmere and dbMDM
// change only when a registration is stored or deleted. The password is stored as the
// repository's kind keeps passwords: under the configuration key for "SEC", the password key
// for the others.
#include <QString>
#include <QStringList>

namespace vx::client {

class Tdm_main;

struct TRegistrationFields {
    int iDBType = 0;  // 0 Oracle, 1 SQL Server, 2 Native, 3 and 4 with Windows authentication, 5 PostgreSQL, 6 SQLite
    QString sDBServer, sDBUserName, sDBSchema, sPassword;
};

class TDatabaseRegistration {
public:
    TDatabaseRegistration(Tdm_main &dm, const QString &regType);

    // The radio group's items, in type-code order.
    static QStringList TypeNames();

    const QString &RegType() const { return regType_; }
    // Reads the row of the type; true when there is one (its password in clear in the fields).
    bool Load();
    bool HasRow() const { return hasRow_; }

    TRegistrationFields fields;
    // Set by any typing and by a type choice: "Ok" stores only a changed registration.
    bool bChanged = false;
    // A type choice: "Oracle" keeps no server.
    void ChooseType(int type);

    // Connects with the typed values (and for "SEC" checks the suite's system and the user in
    // the rights tables); raises EVxError with the text to show.
    void TestConnection(const QString &userId) const;
    // "Ok": tested, then stored when changed. True when a row was written (the data module's
    // connections are then to be rebuilt).
    bool Save(const QString &userId);
    // "Delete Registration" (not for "SEC").
    bool CanDelete() const { return regType_ != QLatin1String("SEC"); }
    QString DeleteQuestion() const;
    void Delete();
    // Rebuilds dbPathmere and dbMDM from the stored "PTH" and "MDM" rows.
    void RefreshConnections(bool &bPathmere, bool &bMDMReg) const;

private:
    Tdm_main &dm_;
    QString regType_;
    bool hasRow_ = false;
};

} // namespace vx::client
