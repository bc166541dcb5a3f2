#pragma once
// The installation the client road runs on, made as the demo makes one: the unattended
// installer creates repository A and its security database, installs the processing server and
// the job manager and registers this machine, and installs the client from a medium holding the
// build's programs, the client's report files and the empty list of registered repositories.
// The customer file comes from the demo's generator. Every fixed folder of the suite lies under
// a temp folder (VERANTIX_ROOT), and the daemons run as the installer left them. Repository A and
// its security database are SQLite files, or two databases made for the road on the PostgreSQL
// test server; the warehouse is an SQLite file either way.
#include "TestServers.h"
#include "TestSupport.h"
#include "common/vxDbConnection.h"

#include <QProcess>
#include <QString>
#include <functional>
#include <memory>

namespace e2eclient {

inline const QString kMachine = QStringLiteral("E2E");
inline const QString kAdmin = QStringLiteral("ADMIN");

enum class RepositoryKind { SQLite, PostgreSQL };

class ClientRoadInstallation {
public:
    explicit ClientRoadInstallation(RepositoryKind kind = RepositoryKind::SQLite) : kind_(kind) {}
    ~ClientRoadInstallation();
    // Installs everything; a failing step fails the test. On PostgreSQL the two databases are
    // made first (and dropped again when the installation goes).
    void installAll();
    // Only repository A (on the PostgreSQL test server) and the client, installed by an
    // administrator whose umask is 077, for the people of `group`; the folders above the root
    // let everyone through, as "/" does.
    void installClientForPeople(const QString &group);
    // One machine on the default SQLite repository, installed by root whose umask is 077 as the
    // README's steps 3 to 5 do: the repository and its security database in <root>/var/lib/
    // verantix (folders the installer makes), the server (this machine registered) and the
    // client for the people of `group`. `asRoot` runs what each step printed for root to do.
    void installMachineForPeople(const QString &group, const std::function<void(const QString &)> &asRoot);
    // What the last installer run printed.
    const QString &installOutput() const { return installOutput_; }
    // The demo's customer template stored in repository A as a person leaves it before
    // finalising ("Edit"), reading the data folder and writing the warehouse, which the
    // services' `account` and the client's `group` share; answers its name.
    QString storeTemplateToFinalise(const QString &account, const QString &group);

    RepositoryKind kind() const { return kind_; }
    // A connection to repository A, as the test reads and prepares it.
    std::unique_ptr<vx::DbConnection> openRepository() const;
    // How the demo's loader is told repository A: an SQLite file, or a private file holding the
    // PostgreSQL connection string.
    QStringList repositoryArguments() const;

    // Repository B: a second repository of the same kind as A with a security database of its
    // own, created by the installer as A was (same administrator password). The installed
    // programs stay on A.
    void installRepositoryB();
    std::unique_ptr<vx::DbConnection> openRepositoryB() const;

    // What the person types to register a repository as an environment: the database type's
    // code (6 SQLite, 5 PostgreSQL), the server (empty for SQLite), the database (an SQLite
    // file's name), the user and the password.
    struct Environment {
        int type = 6;
        QString server, database, user, password;
    };
    Environment environmentA() const;
    Environment environmentB() const;

    // VerantixSvc and VerantixMgr from the installed server folder, as `account` when one is
    // named (with its groups, as its units run them).
    void startDaemons(const QString &account = QString());
    void stopDaemons();

    QString root() const { return dir_.path() + QStringLiteral("/root"); }
    QString serverFolder() const;
    QString clientFolder() const;
    QString dataFolder() const { return dir_.path() + QStringLiteral("/data"); }
    QString repositoryFile() const { return databaseFolder() + QStringLiteral("/repository.db"); }
    QString securityFile() const { return databaseFolder() + QStringLiteral("/security.db"); }
    // The folder of repository A and its security database.
    QString databaseFolder() const { return databaseFolder_.isEmpty() ? dir_.path() : databaseFolder_; }
    QString repositoryFileB() const { return dir_.path() + QStringLiteral("/repository_b.db"); }
    QString securityFileB() const { return dir_.path() + QStringLiteral("/security_b.db"); }
    QString warehouseFile() const { return dir_.path() + QStringLiteral("/warehouse.db"); }
    QString path(const QString &name) const { return dir_.file(name); }
    QString adminPassword() const { return adminPassword_; }
    // "read,written,rejected" as the generator printed them.
    QString expectedCounts() const { return expected_; }

    // Makes empty databases of these names on the PostgreSQL test server (dropped with the
    // installation), whatever the repository's kind.
    bool createPgDatabases(const QStringList &names);
    // The PostgreSQL test server, once a database has been made there.
    const vxtest::PgServer &pgServer() const { return pg_; }

private:
    void install(const QStringList &actions, const QString &appPath);
    void writeSecrets();
    void pollEverySecond();
    void writeMedium();
    void dropPgDatabases();
    QStringList databaseArguments(const QString &repository, const QString &security) const;
    QString pgConnectString(const QString &database) const;

    RepositoryKind kind_;
    vxtest::PgServer pg_;
    QString pgRepository_, pgSecurity_, pgRepositoryB_, pgSecurityB_;  // the databases' names
    QStringList pgMade_;  // the databases made on the test server, dropped at the end
    vxtest::TempDir dir_;
    QString adminPassword_;
    QString expected_;
    QString installOutput_;
    QString databaseFolder_;
    std::unique_ptr<QProcess> svc_, mgr_;
};

} // namespace e2eclient
