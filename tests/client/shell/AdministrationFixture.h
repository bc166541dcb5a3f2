#pragma once
// The administration windows' logic on a client installation (SQLite or the PostgreSQL test
// server): the data module as the start-up makes it, the user "ADMIN", a scripted prompter,
// and empty server and job-manager tables.
#include "ScriptedPrompter.h"
#include "ShellTestInstallation.h"
#include "common/ucRowSet.h"

namespace shelltest {

class AdministrationFixture : public testing::TestWithParam<Backend> {
protected:
    AdministrationFixture() : inst(GetParam()) {}

    void SetUp() override
    {
        state.sUserID = "ADMIN";
        dm = inst.startDataModule(state);
        ASSERT_TRUE(dm->bConnected);
        exec("delete from Sys_Proc_Broker");
        exec("delete from Sys_Proc_Svr");
    }

    void exec(const QString &sql) { dm->dbMain->exec(sql); }

    vx::TRowSet rows(const QString &sql)
    {
        vx::SqlStatement q(*dm->dbMain);
        q.setSql(sql);
        vx::TRowSet r;
        r.Open(q);
        return r;
    }
    // The first value of the first row; empty without a row.
    QString text(const QString &sql)
    {
        vx::TRowSet r = rows(sql);
        return r.Eof() ? QString() : vx::TRowSet::VariantText(r.Value(0));
    }

    // "type|text" of the action-log rows, sorted (rows of one second have no order).
    QStringList actions()
    {
        vx::TRowSet r = rows("select sActionType, sAction from Sys_Act_Log order by sActionType, sAction");
        QStringList out;
        for (r.First(); !r.Eof(); r.Next())
            out << r.Text("sActionType") + "|" + r.Text("sAction");
        return out;
    }

    // The texts of the boxes shown since the last call.
    QStringList boxes()
    {
        QStringList out;
        for (size_t i = seen_; i < prompter.shown().size(); ++i)
            out << prompter.shown()[i].text;
        seen_ = prompter.shown().size();
        return out;
    }

    QString message(int number) { return dm->Get_Message(number); }

    ShellInstallation inst;
    vxtest::ScriptedPrompter prompter;
    vx::client::TMainState state;
    std::unique_ptr<vx::client::Tdm_main> dm;

private:
    size_t seen_ = 0;
};

} // namespace shelltest
