#pragma once
// A client installation (SQLite or the PostgreSQL test server) with its data module connected,
// for the system settings: server mail, update folder, job affinity and suspension times.
#include "ShellTestInstallation.h"
#include "common/vxSqlStatement.h"

namespace shelltest {

class SystemSettingsFixture : public testing::TestWithParam<Backend> {
protected:
    SystemSettingsFixture() : inst(GetParam()) {}

    void SetUp() override
    {
        dm = inst.startDataModule(state);
        ASSERT_TRUE(dm->bConnected);
    }

    vx::DbConnection &db() { return *dm->dbMain; }
    void exec(const QString &sql) { db().exec(sql); }
    QVariant scalar(const QString &sql) { return vxtest::scalar(db(), sql); }

    // A scheduled job's queue row.
    void addJob(qint64 code, const QString &status, const QString &affinity = QString())
    {
        vx::SqlStatement q(db());
        q.setSql("insert into Sys_Jobs_Que (iJobCode, iMainCode, iVerNum, sJobType, sSubmitedBy, iJobType, sStatus, "
                 "iLocked, sJobAffinity) "
                 "values (:code, 1, 1, 'Scheduled', 'ADMIN', 1, :status, 0, :affinity)");
        q.setValue(u"code", code);
        q.setValue(u"status", status);
        q.setValue(u"affinity", affinity.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(affinity));
        q.exec();
    }

    ShellInstallation inst;
    vx::client::TMainState state;
    std::unique_ptr<vx::client::Tdm_main> dm;
};

} // namespace shelltest
