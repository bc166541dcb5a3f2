#pragma once
// Tables the dataset, grid and dialog tests list: a few templates, and a journal of any size.
#include "DbTestBackends.h"
#include "client/common/ucQueryDataSet.h"
#include "common/vxSqlStatement.h"

#include <memory>

namespace vxtest {

// The statement the select dialog lists templates with.
inline const QString kTemplatesSql = QStringLiteral(
    "select iMainCode as ID ,iVerNum as Version ,sName as Name ,sDescription as Description\nfrom imp_main");

inline void CreateTemplates(vx::DbConnection &c)
{
    c.exec("create table Imp_Main (iMainCode Numeric(15) not null, iVerNum Numeric(15) not null, "
           "sName VARCHAR(50), sDescription VARCHAR(255), dCreated " +
           QString(c.dialect().typeCode() == 5 ? "timestamp" : "datetime") + ")");
    struct Row {
        int code, version;
        const char *name, *description, *created;
    };
    const Row rows[] = {
        {1, 1, "Customers", "Loads customers", "2024-03-05 00:00:00"},
        {2, 1, "Orders", nullptr, "2024-03-06 14:30:15"},
        {3, 2, "Products", "Cleans xABCy products", nullptr},
        {4, 1, "Suppliers", "", "2024-12-31 23:59:59"},
        {5, 3, "Abc stock", "Stock levels", "2025-01-01 08:00:00"},
    };
    vx::SqlStatement q(c);
    q.setSql("insert into Imp_Main (iMainCode, iVerNum, sName, sDescription, dCreated) values (:c, :v, :n, :d, :t)");
    for (const Row &r : rows) {
        q.setValue(u"c", r.code);
        q.setValue(u"v", r.version);
        q.setValue(u"n", QString::fromUtf8(r.name));
        q.setValue(u"d", r.description ? QVariant(QString::fromUtf8(r.description)) : QVariant());
        if (r.created)
            q.setWallClock(u"t", {QDate::fromString(QString(r.created).left(10), Qt::ISODate),
                                  QTime::fromString(QString(r.created).mid(11), "hh:mm:ss")});
        else
            q.setNull(u"t");
        q.exec();
    }
}

// A journal of `rows` rows numbered from 1, filled by the database itself.
inline void CreateJournal(vx::DbConnection &c, int rows)
{
    c.exec("create table Sys_Jobs_Jnl (iJobCode integer not null, sStatus varchar(20))");
    const QString n = QString::number(rows);
    if (c.dialect().typeCode() == 5)
        c.exec("insert into Sys_Jobs_Jnl select g, 'Completed ' || g from generate_series(1, " + n + ") g");
    else
        c.exec("with recursive s(x) as (select 1 union all select x + 1 from s where x < " + n +
               ") insert into Sys_Jobs_Jnl select x, 'Completed ' || x from s");
}

// A test run on each database with the templates table in place.
class TemplatesTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        backend = std::make_unique<DbBackend>(GetParam());
        conn = backend->open();
        CreateTemplates(*conn);
    }
    std::unique_ptr<DbBackend> backend;
    std::unique_ptr<vx::DbConnection> conn;
};

// The templates on a fresh SQLite database, open in a dataset as the grids list them.
struct OpenTemplates {
    OpenTemplates()
    {
        conn = backend->open();
        CreateTemplates(*conn);
        ds = std::make_unique<vx::client::TQueryDataSet>(*conn);
        ds->SetSQL(kTemplatesSql + " order by iMainCode");
        ds->Open();
    }
    std::unique_ptr<DbBackend> backend = std::make_unique<DbBackend>(Backend::Sqlite);
    std::unique_ptr<vx::DbConnection> conn;
    std::unique_ptr<vx::client::TQueryDataSet> ds;
};

} // namespace vxtest
