#pragma once
// Whole databases for the set-up tests, which open their own connections from the wizard's
// fields: an SQLite file in a temp folder, or a database of its own on the PostgreSQL test
// server (dropped again at the end).
#include "DbTestBackends.h"
#include "common/vxSqlStatement.h"
#include "setup/ucSetupFields.h"

#include <QCoreApplication>

namespace vxtest {

class SetupDatabase {
public:
    SetupDatabase(Backend kind, const QString &tag) : kind_(kind)
    {
        if (kind == Backend::Sqlite) {
            fields_.iDBType = 6;
            fields_.sDatabase = dir_.file(tag + ".db");
            return;
        }
        const PgServer pg = pgServer();
        static int counter = 0;
        name_ = QString("vxs_%1_%2_%3").arg(QCoreApplication::applicationPid()).arg(++counter).arg(tag).toLower();
        fields_.iDBType = 5;
        fields_.sDatabase = name_;
        fields_.sUserName = pg.user;
        fields_.sPassword = pg.password;
        fields_.sDBServer = QString("%1:%2").arg(pg.host).arg(pg.port);
        admin()->exec("drop database if exists " + name_);
        admin()->exec("create database " + name_);
    }
    ~SetupDatabase()
    {
        if (name_.isEmpty())
            return;
        try {
            admin()->exec("drop database if exists " + name_ + " with (force)");
        } catch (...) {
        }
    }
    const vx::setup::TDatabaseFields &fields() const { return fields_; }
    // A connection to this database.
    std::unique_ptr<vx::DbConnection> open() const
    {
        return std::make_unique<vx::DbConnection>(fields_.iDBType, vx::setup::ConnectStringFor(fields_));
    }

private:
    std::unique_ptr<vx::DbConnection> admin() const
    {
        const PgServer pg = pgServer();
        vx::setup::TDatabaseFields f = fields_;
        f.sDatabase = pg.database;
        return std::make_unique<vx::DbConnection>(5, vx::setup::ConnectStringFor(f));
    }

    Backend kind_;
    TempDir dir_;
    QString name_;
    vx::setup::TDatabaseFields fields_;
};

// VERANTIX_ROOT pointed at a temp folder for the test's life: the configuration, the sealing
// key and the unit files land there.
class ScopedRoot {
public:
    ScopedRoot() : old_(qgetenv("VERANTIX_ROOT")) { qputenv("VERANTIX_ROOT", dir_.path().toUtf8()); }
    ~ScopedRoot() { qputenv("VERANTIX_ROOT", old_); }
    QString path() const { return dir_.path(); }

private:
    TempDir dir_;
    QByteArray old_;
};

// This machine's name (VERANTIX_MACHINE_NAME) for the test's life.
class ScopedMachine {
public:
    explicit ScopedMachine(const QByteArray &name) : old_(qgetenv("VERANTIX_MACHINE_NAME"))
    {
        qputenv("VERANTIX_MACHINE_NAME", name);
    }
    ~ScopedMachine() { qputenv("VERANTIX_MACHINE_NAME", old_); }

private:
    QByteArray old_;
};

// The first column of the first row of a query, or an invalid value without rows.
inline QVariant scalar(vx::DbConnection &db, const QString &sql)
{
    vx::SqlStatement q(db);
    q.setSql(sql);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

// The files a setup medium's Server or Client folder must hold, as stand-ins: the programs get
// `programText` (a script that only ends), the libraries a few bytes.
inline void writeMediumSide(const QString &medium, const QString &side,
                            const QByteArray &programText = "#!/bin/sh\nexit 0\n")
{
    const QStringList programs = side == "Server" ? QStringList{"VerantixSvc", "VerantixMgr", "VerantixCfg"}
                                                  : QStringList{"Verantix", "VerantixCfg"};
    for (const QString &program : programs)
        writeFile(medium + "/" + side + "/" + program, programText, true);
    const QStringList libraries = side == "Server" ? QStringList{"permgate.so"}
                                                   : QStringList{"permgate.so", "permgate_ui.so"};
    for (const QString &library : libraries)
        writeFile(medium + "/" + side + "/Lib/" + library, "lib");
}

} // namespace vxtest
