// Database registrations on SQLite and the PostgreSQL test server: "PTH" and "MDM" registered,
// tested and deleted (on the server with a role whose password holds ";" and a quote), the data
// module's connections changed only by a save or a delete, and "SEC" checked against a security
// database made by the set-up.
#include "AdminCatalogueFixture.h"
#include "client/refdata/ucDatabaseRegistration.h"
#include "common/ucScrambler.h"
#include "common/ucStoredValues.h"
#include "common/ucSysConfig.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

using namespace vx;
using namespace vx::client;
using namespace cattest;

namespace {

const QString kOddPassword = QStringLiteral("se;cr'e\"t");

class DatabaseRegistrationTest : public AdminCatalogueFixture {
protected:
    void TearDown() override
    {
        if (dm) {
            dm->dbPathmere.reset();
            dm->dbMDM.reset();
        }
        if (!role.isEmpty()) {
            auto admin = inst.repo.open();
            admin->exec("drop table if exists Pth_sequences");
            admin->exec("drop role if exists " + role);
        }
    }

    // Where the registration points: an SQLite file of its own, or the repository database on
    // the server reached as a role of its own whose password holds ";" and quotes.
    TRegistrationFields target()
    {
        TRegistrationFields f;
        f.sPassword = kOddPassword;
        if (!onPostgres()) {
            f.iDBType = 6;
            f.sDBSchema = inst.root.path() + "/pathmere.db";
            DbConnection::openSqliteFile(f.sDBSchema)->exec("create table if not exists Pth_sequences (x integer)");
            return f;
        }
        role = QString("vx_reg_%1").arg(QCoreApplication::applicationPid());
        auto admin = inst.repo.open();
        admin->exec("drop role if exists " + role);
        admin->exec("create role " + role + " login password '" + QString(kOddPassword).replace("'", "''") + "'");
        admin->exec("create table if not exists Pth_sequences (x integer)");
        admin->exec("grant select on Pth_sequences to " + role);
        f.iDBType = 5;
        f.sDBServer = inst.repo.fields().sDBServer;
        f.sDBSchema = inst.repo.fields().sDatabase;
        f.sDBUserName = role;
        return f;
    }
    QByteArray storedPassword(const QString &type)
    {
        SqlStatement q(*dm->dbMain);
        q.setSql("select sDBPassword from Imp_Security where SREGTYPE = :t");
        q.setValue(u"t", type);
        q.exec();
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }
    QString errorOf(const TDatabaseRegistration &reg)
    {
        try {
            reg.TestConnection(state.sUserID);
        } catch (const EVxError &e) {
            return e.message();
        }
        return {};
    }

    QString role;
};

} // namespace

TEST_P(DatabaseRegistrationTest, PathmereAndCorvaneAreRegisteredTestedAndDeleted)
{
    struct Case {
        const char *type;
        std::unique_ptr<DbConnection> Tdm_main::*connection;
    } cases[] = {{"PTH", &Tdm_main::dbPathmere}, {"MDM", &Tdm_main::dbMDM}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TDatabaseRegistration reg(*dm, c.type);
        EXPECT_FALSE(reg.Load());
        const TRegistrationFields typed = target();
        reg.fields = typed;
        reg.ChooseType(typed.iDBType);
        // The test connects on its own: the data module's connection stays as it was.
        const DbConnection *before = ((*dm).*c.connection).get();
        EXPECT_EQ(errorOf(reg), "");
        EXPECT_EQ(((*dm).*c.connection).get(), before);

        ASSERT_TRUE(reg.Save(state.sUserID));
        bool pathmere = false, mdm = false;
        reg.RefreshConnections(pathmere, mdm);
        EXPECT_TRUE(std::string(c.type) == "PTH" ? pathmere : mdm);
        ASSERT_TRUE((*dm).*c.connection);
        EXPECT_NO_THROW(((*dm).*c.connection)->exec("select count(*) from Pth_sequences"));

        // Stored neither as typed nor in the legacy scrambled form; read back as typed.
        const QByteArray stored = storedPassword(c.type);
        EXPECT_FALSE(stored.contains("se;cr"));
        EXPECT_NE(stored, EncryptStr(platform::toAnsi(kOddPassword), GetScrambleKeys().passwordKey));
        TDatabaseRegistration again(*dm, c.type);
        ASSERT_TRUE(again.Load());
        EXPECT_EQ(again.fields.sPassword, kOddPassword);
        EXPECT_EQ(again.fields.sDBSchema, typed.sDBSchema);
        EXPECT_EQ(again.fields.iDBType, typed.iDBType);

        // Unchanged: nothing stored. A type choice alone is a change.
        EXPECT_FALSE(again.Save(state.sUserID));
        again.ChooseType(typed.iDBType);
        EXPECT_TRUE(again.Save(state.sUserID));

        // A wrong password is refused and stores nothing.
        again.fields.sPassword = "wrong";
        if (onPostgres()) {
            EXPECT_NE(errorOf(again), "");
            EXPECT_THROW(again.Save(state.sUserID), EVxError);
            TDatabaseRegistration check(*dm, c.type);
            check.Load();
            EXPECT_EQ(check.fields.sPassword, kOddPassword);
        }
        // A missing SQLite file is refused and not created.
        TDatabaseRegistration missing(*dm, c.type);
        missing.ChooseType(6);
        missing.fields.sDBSchema = inst.root.path() + "/none.db";
        EXPECT_NE(errorOf(missing), "");
        EXPECT_FALSE(QFile::exists(missing.fields.sDBSchema));

        ASSERT_TRUE(again.CanDelete());
        again.Delete();
        again.RefreshConnections(pathmere, mdm);
        EXPECT_FALSE(std::string(c.type) == "PTH" ? pathmere : mdm);
        EXPECT_FALSE((*dm).*c.connection);
        EXPECT_EQ(count("Imp_Security where SREGTYPE = '" + QString(c.type) + "'"), 0);
        TearDown();
        role.clear();
    }
}

TEST_P(DatabaseRegistrationTest, OracleKeepsNoServer)
{
    TDatabaseRegistration reg(*dm, "PTH");
    reg.fields.sDBServer = "somewhere";
    reg.ChooseType(0);
    EXPECT_EQ(reg.fields.sDBServer, "");
    EXPECT_EQ(TDatabaseRegistration::TypeNames().value(5), "PostgreSQL");
    EXPECT_EQ(TDatabaseRegistration::TypeNames().value(6), "SQLite");
}

TEST_P(DatabaseRegistrationTest, SecurityDatabaseNeedsTheSuiteAndTheUser)
{
    TDatabaseRegistration reg(*dm, "SEC");
    // The set-up's registration reads back with the password it typed.
    ASSERT_TRUE(reg.Load());
    EXPECT_EQ(reg.fields.sPassword, inst.sec.fields().sPassword);
    EXPECT_EQ(reg.fields.sDBSchema, inst.sec.fields().sDatabase);
    EXPECT_FALSE(reg.CanDelete());
    EXPECT_THROW(reg.Delete(), EVxError);

    EXPECT_EQ(errorOf(reg), "");
    reg.ChooseType(reg.fields.iDBType);
    EXPECT_TRUE(reg.Save(state.sUserID));
    const QByteArray stored = storedPassword("SEC");
    if (!inst.sec.fields().sPassword.isEmpty()) {
        EXPECT_FALSE(stored.contains(inst.sec.fields().sPassword.toLatin1()));
        EXPECT_NE(stored, TSysConfig::CEncrypt(platform::toAnsi(inst.sec.fields().sPassword)));
    }
    TDatabaseRegistration again(*dm, "SEC");
    again.Load();
    EXPECT_EQ(again.fields.sPassword, inst.sec.fields().sPassword);

    struct Case {
        const char *user;
        const char *change;  // run on the security database first
        const char *error;
    } cases[] = {
        {"NOBODY", nullptr, "[NOBODY] User id does not exist"},
        {"ADMIN", "drop table sec_agent", "Invalid security system"},
        {"ADMIN", "update sec_system set call_id = 'ANOTHER' where call_id = 'OMNIVELA'",
         "Verantix does not exist in security database"},
    };
    for (const Case &c : cases) {
        if (c.change)
            inst.execOn(inst.sec, c.change);
        try {
            reg.Save(c.user);
            ADD_FAILURE() << c.user;
        } catch (const EVxError &e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
    EXPECT_EQ(storedPassword("SEC"), stored);
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseRegistrationTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
