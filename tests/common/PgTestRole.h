#pragma once
// A login role of its own on the PostgreSQL test server.
#include "common/vxDbConnection.h"

#include <QCoreApplication>
#include <TestServers.h>
#include <atomic>
#include <memory>

namespace vxtest {

// A login role on the PostgreSQL test server with a password of the test's choosing, dropped at
// the end: for what a password may hold on its way through a connection string.
class PgRole {
public:
    explicit PgRole(const QString &password)
    {
        static std::atomic<int> counter{0};
        name_ = QString("vxt_role_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        QString literal = password;
        literal.replace("'", "''");
        admin()->exec("create role " + name_ + " login password '" + literal + "'");
    }
    ~PgRole()
    {
        try {
            admin()->exec("drop role if exists " + name_);
        } catch (...) {
        }
    }
    const QString &name() const { return name_; }
    // The server as connection strings name it (host:port) and the test database.
    static QString server() { return pgServer().host + ':' + QString::number(pgServer().port); }
    static QString database() { return pgServer().database; }

private:
    static std::unique_ptr<vx::DbConnection> admin()
    {
        const PgServer pg = pgServer();
        return std::make_unique<vx::DbConnection>(
            5, QString("Provider=QPSQL;Password=%1;User ID=%2;Data Source=%3;Initial Catalog=%4")
                   .arg(pg.password, pg.user, server(), pg.database));
    }
    QString name_;
};

} // namespace vxtest
