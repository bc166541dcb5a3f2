#pragma once
// The demo's sample templates as a person would build them in the client: "Demo customers" (the
// customer file of make_customers.py into an SQLite warehouse or a PostgreSQL database) and the
// load benchmark's template, stored as "Ready" in a repository. The demo's loader stores them;
// whole-system tests store copies of them.
#include "common/vxDbConnection.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <utility>

namespace vx::demo {

// Inserts one row, every value a bound parameter.
void insert(DbConnection &db, const QString &table, const QVariantMap &values);
// The first column of the first row of a query with bound parameters.
QVariant scalar(DbConnection &db, const QString &sql, const QVariantMap &params = {});

struct Column {
    QString name, type, map;
};

struct Rule {
    QString column, expression; // the destination column it belongs to; true rejects the row
    QString message;            // the rejection's message, kept in the template's rule set
};

// A translation table the rules read with trans(: its name and its item-to-value pairs.
struct Dictionary {
    QString name;
    QList<std::pair<QString, QString>> items;
};

// A template that reads one delimited file (header line, "," separated) of the data folder and
// writes one table of an SQLite warehouse by Insert, with the translation tables its rules use.
// The destination database: an SQLite file, or a PostgreSQL database by its connection string
// (read from a file, so that the password stays off the command line).
struct Warehouse {
    QString sqliteFile, pgConnect;
    QString connectString() const
    {
        return pgConnect.isEmpty() ? "Provider=QSQLITE;Data Source=" + sqliteFile : pgConnect;
    }
    QString label() const { return pgConnect.isEmpty() ? sqliteFile : QStringLiteral("PostgreSQL"); }
    // Opens the warehouse; an SQLite file is made private to its owner first.
    std::unique_ptr<DbConnection> open() const;
};

struct TemplateSpec {
    QString name, file, table, createTable;
    QList<Column> source, dest;
    QList<Rule> rules;
    QList<Dictionary> dictionaries;
    int commitEvery = 1000;
};

// "Demo customers": the customer file into table CUSTOMER, committing every 1000 rows.
TemplateSpec DemoTemplate();
// The load benchmark's template: ten columns of rows.csv into table BENCH.
TemplateSpec BenchTemplate(bool straight = false);
// Stores the template as version 1, "Ready", reading the file in dataFolder (a Sys_Dir row of
// its own, served by `machine`) and writing the warehouse, whose table it creates; returns the
// template code.
qint64 LoadTemplate(DbConnection &repo, const TemplateSpec &t, const QString &machine, const QString &dataFolder,
                    const Warehouse &warehouse);

} // namespace vx::demo
