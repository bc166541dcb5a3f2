#pragma once
// The registered-repositories list as the client's data module uses it at start-up: it opens
// the repositories file beside the program and, when the file holds registrations, lets the
// person pick one, whose connection the data module then opens. The list window implements it;
// tests hand the data module a scripted one.
#include <QString>

namespace vx::client {

// The registration picked with Connect.
struct TChosenRepository {
    QString connectString;  // the registration's connection string (the window's sQVRepADOString)
    QString name;           // its environment name: the data module's sRepository
    int dbType = -1;        // its database type code: the data module's iDBType
};

class TRepositoryChooser {
public:
    virtual ~TRepositoryChooser() = default;
    // The repositories file's full name (sQvRepositoriesFile).
    virtual void setRepositoriesFile(const QString &fullName) = 0;
    // (Re)opens the file; false when it is missing or cannot be read.
    virtual bool InitRegRepositories() = 0;
    // Registrations found by the last successful opening (iResistrationsCount).
    virtual int registrationsCount() const = 0;
    // Shows the list in its log-in layout and waits; false when it was closed without Connect.
    virtual bool chooseForLogin(TChosenRepository &chosen) = 0;
    // Closes the connection to the file.
    virtual void closeFile() = 0;
};

} // namespace vx::client
