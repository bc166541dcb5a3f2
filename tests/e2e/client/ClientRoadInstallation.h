#pragma once
// The installation the client road runs on, made as the demo makes one: the unattended
// installer creates repository A and its security database, installs the processing server and
// the job manager and registers this machine, and installs the client from a medium holding the
// build's programs, the client's report files and the empty list of registered repositories.
// The customer file comes from the demo's generator. Every fixed folder of the suite lies under
// a temp folder (VERANTIX_ROOT), and the daemons run as the installer left them.
#include "TestSupport.h"

#include <QProcess>
#include <QString>
#include <memory>

namespace e2eclient {

inline const QString kMachine = QStringLiteral("E2E");
inline const QString kAdmin = QStringLiteral("ADMIN");

class ClientRoadInstallation {
public:
    ~ClientRoadInstallation();
    // Installs everything; a failing step fails the test.
    void installAll();

    // The demo's country names as a translation table, written as repository rows (the road
    // does not import them through the translation table window yet).
    void registerCountryNames();

    // Repository B: a second SQLite repository with a security database of its own, created by
    // the installer as A was (same administrator password). The installed programs stay on A.
    void installRepositoryB();

    // VerantixSvc and VerantixMgr from the installed server folder.
    void startDaemons();
    void stopDaemons();

    QString root() const { return dir_.path() + QStringLiteral("/root"); }
    QString serverFolder() const;
    QString clientFolder() const;
    QString dataFolder() const { return dir_.path() + QStringLiteral("/data"); }
    QString repositoryFile() const { return dir_.path() + QStringLiteral("/repository.db"); }
    QString securityFile() const { return dir_.path() + QStringLiteral("/security.db"); }
    QString repositoryFileB() const { return dir_.path() + QStringLiteral("/repository_b.db"); }
    QString securityFileB() const { return dir_.path() + QStringLiteral("/security_b.db"); }
    QString warehouseFile() const { return dir_.path() + QStringLiteral("/warehouse.db"); }
    QString path(const QString &name) const { return dir_.file(name); }
    QString adminPassword() const { return adminPassword_; }
    // "read,written,rejected" as the generator printed them.
    QString expectedCounts() const { return expected_; }

private:
    void install(const QStringList &actions, const QString &appPath);
    void writeMedium();

    vxtest::TempDir dir_;
    QString adminPassword_;
    QString expected_;
    std::unique_ptr<QProcess> svc_, mgr_;
};

} // namespace e2eclient
