/*
 * Builds a client installation for each test, logs the administrator on and then wires the
 * template list, the editors and the command flows as one working set. The order matters: the
 * connected data module comes first, then the log-on, then the user id in the shared state, then
 * the rights, and last the objects built on them. They all work on the same state, and tests look
 * at the outcome through the list, direct SQL and the boxes the prompter has recorded.
 */
#pragma once
// The template list and its commands on a client installation (SQLite or the PostgreSQL test
// server): the administrator logged on through the real rights library, the data module with the
// user's filters, the list rules, the open editors (test editors) and the command flows.
#include "ScriptedPrompter.h"
#include "ShellTestInstallation.h"
#include "TestTemplateEditor.h"
#include "client/shell/ucTemplateFlows.h"
#include "client/shell/ucUserRights.h"
#include "common/ucRowSet.h"

#include <vector>

namespace shelltest {

class TemplateCommandsFixture : public testing::TestWithParam<Backend> {
protected:
    TemplateCommandsFixture() : inst(GetParam()) {}

    void SetUp() override
    {
        dm = inst.startDataModule(state);
        // A fatal failure here or below ends SetUp with the later members still null; googletest
        // then skips the test's body.
        ASSERT_TRUE(dm->bConnected);
        security = inst.rightsClient();
        ASSERT_EQ(security->rtlogin("ADMIN", kAdminPassword, kDomain), 0);
        security->get_userid(state.sUserID);
        ASSERT_TRUE(vx::client::TUserRights(state, *security).LoadSecurity(*dm));
        // The editors object gets a bare pointer, while the fixture owns the test editor in made.
        // Its mode is the state's Open_type at the moment of making, and made.back() is the newest
        // editor.
        editors = std::make_unique<vx::client::TTemplateEditors>(state, [this]() -> QObject * {
            made.push_back(std::make_unique<TestEditor>(state.Open_type));
            return made.back().get();
        });
        list = std::make_unique<vx::client::TTemplateList>(state, *dm, *editors);
        list->RememberStatements();
        flows = std::make_unique<vx::client::TTemplateFlows>(state, *dm, *security, *list, *editors);
    }

    void exec(const QString &sql) { dm->dbMain->exec(sql); }

    void addTemplate(int code, int ver, const QString &name, const QString &status = "Edit",
                     const QString &lockedBy = QString())
    {
        // A quote in the name is doubled, so O'Neil is written as 'O''Neil'. lockedBy fills two
        // columns: empty gives iLocked 0 and a bare null, a name gives 1 and the quoted name.
        exec(QStringLiteral("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, "
                            "iLocked, sLockedBy) values (%1, %2, '%3', 'ADMIN', 0, '%4', %5, %6)")
                 .arg(code)
                 .arg(ver)
                 .arg(QString(name).replace("'", "''"), status)
                 .arg(lockedBy.isEmpty() ? 0 : 1)
                 .arg(lockedBy.isEmpty() ? QStringLiteral("null") : "'" + lockedBy + "'"));
    }

    // The names the list shows, in its order.
    QStringList names()
    {
        vx::client::TQueryDataSet &ds = list->CurrentDataSet();
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.Text("sName");
        // The walk ends behind the last row; going back to the first leaves a current row for the
        // next command.
        ds.First();
        return out;
    }

    // Moves the list to the row of the template.
    void select(int code, int ver)
    {
        vx::client::TQueryDataSet &ds = list->CurrentDataSet();
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.Integer("iMainCode") == code && ds.Integer("iVerNum") == ver)
                return;
        // FAIL leaves only this method, so the test goes on with the list at its end.
        FAIL() << "template " << code << "/" << ver << " not listed";
    }

    // Returns the whole result, which callers read after the statement has gone out of scope.
    vx::TRowSet row(const QString &sql)
    {
        vx::SqlStatement q(*dm->dbMain);
        q.setSql(sql);
        vx::TRowSet rows;
        rows.Open(q);
        return rows;
    }

    QStringList errorTexts() const
    {
        QStringList out;
        for (const auto &s : prompter.shown())
            out << s.text;
        return out;
    }

    // Members are destroyed from the bottom up: flows, list and editors go before the test editors
    // they may point to, then the rights client and the data module, and the installation with its
    // link and databases goes last.
    ShellInstallation inst;
    vxtest::ScriptedPrompter prompter;
    vx::client::TMainState state;
    std::unique_ptr<vx::client::Tdm_main> dm;
    std::unique_ptr<vx::client::TSecurity> security;
    std::vector<std::unique_ptr<TestEditor>> made;
    std::unique_ptr<vx::client::TTemplateEditors> editors;
    std::unique_ptr<vx::client::TTemplateList> list;
    std::unique_ptr<vx::client::TTemplateFlows> flows;
};

} // namespace shelltest
