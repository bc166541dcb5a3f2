#pragma once
// The rules of the registration details window without the window: which fields a database
// type asks for, the checks before Test and Ok in their order with the catalogue's message, and
// the test connection, which the window owns and closes when it goes.
#include "client/foundation/ucRegisteredRepositories.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vx::client {

// A catalogue message by number with its one "%s" filled (the data module's Get_Message).
using TMessageText = std::function<QString(int msgNum, const QString &param)>;
// The catalogue text as the repository set-up seeds it, for windows shown before a repository
// is connected.
QString SeededMessage(int msgNum, const QString &param);

// The type buttons in code order (the item index is the type code).
QStringList RegistrationTypeNames();

// The field a check found blank, and the label the message names.
enum class TRegistrationField { None, Name, Database, User, Server, Password };
QString RegistrationFieldLabel(TRegistrationField field);

// The first blank field in the window's order (blank: empty after trimming): name, database,
// user, server (types that have one), password (types with a log-in). SQLite asks for neither
// user nor password.
TRegistrationField FirstBlankField(const TRegistration &registration);

// The servers the drop-down offers: the data sources of the SQL Server enumerators for types 1
// and 2, nothing for the others; errors give an empty list.
QStringList RegistrationServers(int dbType);

class TRepositoryDetails {
public:
    explicit TRepositoryDetails(TMessageText messages = SeededMessage) : messages_(std::move(messages)) {}

    // Checks the fields; a blank one shows message 11 with its label in the error box.
    TRegistrationField Validate(const TRegistration &registration) const;
    // Validates, closes the test connection and opens it to the registration; an error shows
    // its text in the error box. True when it connected.
    bool Test(const TRegistration &registration);
    // Closes the test connection.
    void CloseConnection() { connection_.reset(); }
    bool Connected() const { return connection_ != nullptr; }

private:
    TMessageText messages_;
    std::unique_ptr<DbConnection> connection_;
};

} // namespace vx::client
