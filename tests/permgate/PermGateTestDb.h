#pragma once
// A fresh security database for the rights-library tests (an SQLite file, or a database of its
// own on the PostgreSQL test server), and the installer's rights set-up run through TSecurity.
#include "client/common/ucSecurity.h"

#include "common/vxDbConnection.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <TestServers.h>
#include <TestSupport.h>
#include <memory>
#include <tuple>

namespace pgtest {

using vx::client::TSecurity;

inline const QString kAdminPassword = "Adm1n-Pass";

enum class Backend { Sqlite, Postgres };

// A fresh security database: an SQLite file, or a database of its own on the test server.
class SecurityDb {
public:
    explicit SecurityDb(Backend kind)
    {
        if (kind == Backend::Sqlite) {
            type = 6;
            name = dir_.file("security.db");
            return;
        }
        const vxtest::PgServer pg = vxtest::pgServer();
        type = 5;
        static int counter = 0;
        name = QString("vxsec_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        server = pg.host + ":" + QString::number(pg.port);
        user = pg.user;
        password = pg.password;
        admin_ = pg.database;
        auto c = open(admin_);
        c->exec("drop database if exists " + name);
        c->exec("create database " + name);
    }
    ~SecurityDb()
    {
        if (type == 5) {
            try {
                auto c = open(admin_);
                c->exec("drop database if exists " + name + " with (force)");
            } catch (...) {
            }
        }
    }
    std::unique_ptr<vx::DbConnection> open(const QString &database = {}) const
    {
        return std::make_unique<vx::DbConnection>(
            type, QString("Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
                      .arg(server, database.isEmpty() ? name : database, user, password));
    }

    int type = 6;
    QString name, server, user, password;

private:
    vxtest::TempDir dir_;
    QString admin_;
};

inline QString libFolder()
{
    return QString(VX_PERMGATE_DIR).replace('/', '\\');
}

inline const char *const kFunctionRights[] = {"CONFIG", "PROCESS", "IMPORT_TEMP", "EXPORT_TEMP", "V_RULES", "SYS_FOLDERS",
                                       "SERVERS", "TRANS_TBLS", "BUS_GRPS", "SYS_MSGS", "JOB_LOG", "TEMP_LOG",
                                       "SYS_LOG", "PRG_JOB_LOG", "PRG_TEMP_LOG", "PRG_SYS_LOG", "DEL_RCYL_BIN",
                                       "DCHEDULE", "ADD_BUS_FDR", "RM_BUS_FDR"};

// The installer's rights set-up, call by call; every call must answer 1.
inline void ConfigSecurity(TSecurity &s, const QString &user)
{
    const QString sys = "OMNIVELA";
    EXPECT_EQ(s.add_sec_domain("DEFAULT_DOMIAN", "Omnivela Domain"), 1);
    EXPECT_EQ(s.add_system(sys, "Verantix"), 1);
    EXPECT_EQ(s.link_system_domain(sys, "DEFAULT_DOMIAN"), 1);
    EXPECT_EQ(s.link_agent_domain(user, "DEFAULT_DOMIAN"), 1);
    EXPECT_EQ(s.link_agent_system(user, sys), 1);
    EXPECT_EQ(s.add_record_type(sys, "DPT", "Data processing template"), 1);
    for (auto [level, text] : {std::pair{10, "Low"}, {20, "Medium"}, {30, "High"}, {40, "Highest"}})
        EXPECT_EQ(s.add_record_class(sys, level, text), 1);
    for (auto [key, level, text] : {std::tuple{"VIEW", 10, "View"}, {"EDIT", 20, "Edit"}, {"DELETE", 30, "Delete"},
                                    {"CREATE", 40, "Create"}, {"SUBMIT", 40, "Submit"}})
        EXPECT_EQ(s.add_record_permission(sys, key, text, level), 1);
    for (const char *caveat : {"Human Resources", "Finance", "Legal"})
        EXPECT_EQ(s.add_record_caveat(sys, caveat), 1);
    EXPECT_EQ(s.add_user_record_map(sys, user, "DPT", 40, "CREATE"), 1);
    EXPECT_EQ(s.add_user_record_map(sys, user, "DPT", 40, "SUBMIT"), 1);
    for (const char *key : kFunctionRights)
        EXPECT_EQ(s.add_fun_permission(sys, key, key, 30), 1) << key;
    for (const char *key : kFunctionRights)
        EXPECT_EQ(s.add_user_fun_map(sys, user, key), 1) << key;
}

// Installs the tables, gives the administrator kAdminPassword and runs the rights set-up.
inline void InstallSecurity(const SecurityDb &db)
{
    TSecurity s(libFolder());
    ASSERT_EQ(s.init_install(db.name, db.server, db.user, db.password, db.type), 1);
    QString admin;
    ASSERT_EQ(s.install_tables(admin), 1);
    ASSERT_EQ(admin, "ADMIN");
    // Hashing is made cheap for the tests through the library's own setting.
    db.open()->exec("insert into sec_setting (setting_name, setting_value) values ('PWD_HASH_ITERATIONS', '1000')");
    QString password = kAdminPassword;
    ASSERT_EQ(s.set_install_password(admin, password, false), 1);
    ConfigSecurity(s, admin);
    EXPECT_EQ(s.closedb(), 1);
}

} // namespace pgtest
