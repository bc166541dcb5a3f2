#pragma once
// A client installation made as the installer makes it: the repository and the security
// database created by the repository set-up with the real rights library (an administrator
// "ADMIN" holding the suite's rights), the client's configuration under a private VERANTIX_ROOT,
// and a program folder holding the rights library and its windows in Lib/. On SQLite files or
// on the PostgreSQL test server.
#include "RecordingReporter.h"
#include "SetupTestDatabases.h"
#include "TestSupport.h"
#include "client/common/ucSecurity.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucRepositoryChooser.h"
#include "client/shell/ucMainState.h"
#include "common/vxSqlStatement.h"
#include "setup/ucRepositorySetup.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace shelltest {

using vxtest::Backend;

inline const QString kAdminPassword = QStringLiteral("Adm1n-Passw0rd!");
inline const QString kDomain = QStringLiteral("DEFAULT_DOMIAN");

// A repositories file without registrations: the configured repository is taken.
class NoRegistrations : public vx::client::TRepositoryChooser {
public:
    void setRepositoriesFile(const QString &) override {}
    bool InitRegRepositories() override { return false; }
    int registrationsCount() const override { return 0; }
    bool chooseForLogin(vx::client::TChosenRepository &) override { return false; }
    void closeFile() override {}
};

class ShellInstallation {
public:
    explicit ShellInstallation(Backend kind) : repo(kind, "repo"), sec(kind, "sec")
    {
        programDir = root.path() + "/program";
        vxtest::RecordingReporter reporter;
        vx::setup::TRepositorySetup setup(vx::setup::TSetupMode::RepositoryCreation, reporter, root.path() + "/medium",
                                          root.path() + "/etc/Verantix/Cfg", QString());
        setup.sLibraryFolder = QString(VX_PERMGATE_DIR) + "/";
        setup.fields.system = repo.fields();
        setup.fields.security = sec.fields();
        setup.fields.sAppPath = programDir;
        setup.fields.sLogPath = programDir + "/Log";
        setup.sAdminPassword = kAdminPassword;
        EXPECT_TRUE(setup.CreateRepository()) << reporter.errors.join('\n').toStdString();
        QDir().mkpath(programDir + "/Lib");
        for (const char *library : {"permgate.so", "permgate_ui.so"})
            EXPECT_TRUE(QFile::copy(QString(VX_PERMGATE_DIR) + "/" + library, programDir + "/Lib/" + library));
    }

    // The data module as the start-up makes it, linked to `state`.
    std::unique_ptr<vx::client::Tdm_main> startDataModule(vx::client::TMainState &state)
    {
        link = std::make_unique<vx::client::TMainStateLink>(state);
        auto dm = std::make_unique<vx::client::Tdm_main>(*link, chooser);
        dm->DataModuleCreate();
        return dm;
    }

    // A rights client of the program folder, connected to the security database.
    std::unique_ptr<vx::client::TSecurity> rightsClient() const
    {
        auto security = std::make_unique<vx::client::TSecurity>(programDir + "/Lib/");
        const auto &s = sec.fields();
        EXPECT_EQ(security->init(s.sDatabase, s.sDBServer, s.sUserName, s.sPassword, "OMNIVELA", s.iDBType), 1);
        return security;
    }

    void execOn(const vxtest::SetupDatabase &database, const QString &sql) const { database.open()->exec(sql); }

    vxtest::ScopedRoot root;
    vxtest::SetupDatabase repo, sec;
    QString programDir;
    NoRegistrations chooser;
    std::unique_ptr<vx::client::TMainStateLink> link;
};

} // namespace shelltest
