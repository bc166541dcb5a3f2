#pragma once
// The two databases the database tests run on: an SQLite file in a temp folder and a schema of
// its own on the PostgreSQL test server (so test binaries that ctest runs side by side never
// see each other's tables).
#include "common/vxDbConnection.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <TestServers.h>
#include <TestSupport.h>
#include <memory>
#include <string>

namespace vxtest {

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

class DbBackend {
public:
    explicit DbBackend(Backend kind) : kind_(kind)
    {
        if (kind == Backend::Sqlite) {
            connectString_ = "Provider=QSQLITE;Data Source=" + dir_.file("repo.db");
        } else {
            const PgServer pg = pgServer();
            connectString_ = QString("Provider=QPSQL;Password=%1;Persist Security Info=True;User ID=%2;"
                                     "Data Source=%3:%4;Initial Catalog=%5")
                                 .arg(pg.password, pg.user, pg.host, QString::number(pg.port), pg.database);
            static int counter = 0;
            schema_ = QString("vxt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
            auto c = open(false);
            c->exec("drop schema if exists " + schema_ + " cascade");
            c->exec("create schema " + schema_);
        }
    }
    ~DbBackend()
    {
        if (!schema_.isEmpty()) {
            try {
                auto c = open(false);
                c->exec("drop schema if exists " + schema_ + " cascade");
            } catch (...) {
            }
        }
    }
    int dbType() const { return kind_ == Backend::Sqlite ? 6 : 5; }
    const QString &connectString() const { return connectString_; }
    QString tempFile(const QString &name) const { return dir_.file(name); }
    const TempDir &dir() const { return dir_; }
    // The backend's own PostgreSQL schema; empty on SQLite.
    const QString &schema() const { return schema_; }
    // A new connection (any thread), working in the backend's own schema.
    std::unique_ptr<vx::DbConnection> open(bool inSchema = true) const
    {
        auto c = std::make_unique<vx::DbConnection>(dbType(), connectString_);
        if (inSchema && !schema_.isEmpty())
            c->exec("set search_path to " + schema_);
        return c;
    }

private:
    Backend kind_;
    TempDir dir_;
    QString connectString_;
    QString schema_;
};

} // namespace vxtest
