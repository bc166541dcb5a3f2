#pragma once
// The registered repositories file beside the client program: an SQLite file whose table
// imp_src holds one registration per environment. The reader opens it, lists the registrations,
// builds the connection of the one picked, and writes new and edited ones with their password
// sealed (the legacy scrambled form is still read). Passwords and connection strings never
// reach a message of this unit.
#include "client/common/ucQueryDataSet.h"
#include "client/foundation/ucRepositoryChooser.h"
#include "common/vxDbConnection.h"

#include <QString>
#include <memory>

namespace vx::client {

// The file's name in the program folder.
inline constexpr char kRepositoriesFileName[] = "VerantixRepositories.dbx";

// Creates an empty repositories file (table imp_src with every column the registration list
// binds). Raises EVxError when the file exists already or cannot be written.
void CreateRepositoriesFile(const QString &fileName);

// One registration as the windows edit it; the password in clear.
struct TRegistration {
    QString sName;
    int sDBType = 0;  // repository database type code 0 to 6
    QString sDBServer;
    QString sDBSchema;
    QString sDBUserName;
    QString password;
};

// The database type codes whose registrations name a server: all but Oracle (its service name
// is the database field) and SQLite (a file).
bool RegistrationHasServer(int dbType);
// SQLite files have no log-in: user and password are neither asked for nor stored.
bool RegistrationHasLogin(int dbType);
// The connection string of a registration (the registration texts by type code); raises
// EVxError for a code outside 0 to 6.
QString RegistrationConnection(const TRegistration &registration);
// Opens a connection to a registration; SQLite files are never created by it. Raises EDbError or
// EVxError naming the kind, never the connection string.
std::unique_ptr<DbConnection> OpenRegistration(const TRegistration &registration);

class TRegisteredRepositories {
public:
    TRegisteredRepositories() = default;
    ~TRegisteredRepositories();

    // Closes the file, then opens `fileName` and lists its rows: false when it does not exist.
    // An error while opening shows its text in the error box and gives false.
    bool open(const QString &fileName);
    void close();
    bool isOpen() const { return rows_ && rows_->State() != TDataSetState::Inactive; }
    // Rows found by the last successful opening.
    int count() const { return count_; }
    // The listed rows (column sName is the environment name); null while closed.
    TQueryDataSet *rows() const { return rows_.get(); }

    // The current row, its password deciphered (sealed or legacy form).
    TRegistration current() const;
    // The registration picked: its connection string, name and type.
    TChosenRepository choose() const;
    // Writes a new registration (asNew) or the current row's new values, password sealed; for
    // types without a server the server is stored empty, without a log-in user and password
    // empty. The list is read again and stands on the written row.
    void save(const TRegistration &registration, bool asNew);
    // Deletes the current row; the list is read again.
    void removeCurrent();

private:
    void reopen(qint64 rowKey);
    qint64 currentKey() const;

    std::unique_ptr<DbConnection> file_;
    std::unique_ptr<TQueryDataSet> rows_;
    int count_ = 0;
};

} // namespace vx::client
