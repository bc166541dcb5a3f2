#pragma once
// The rows of a query as the database's own client returns them (Python's sqlite3 for an SQLite
// file, psql for the PostgreSQL test server), each value read by Python's Decimal and written in
// plain digits without trailing zeros ("12.5", "-1500", "922337203685477.5807"); NULL as "NULL",
// and a value that is no finite number as it is stored. The independent reader that typed
// values a job stored are checked against.
#include "TestServers.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

namespace vxtest {

namespace detail {

inline QStringList pythonDecimalRows(const QStringList &args, const QProcessEnvironment &env)
{
    static const char *script = R"(
import csv, io, sqlite3, subprocess, sys
from decimal import Decimal, InvalidOperation, getcontext
getcontext().prec = 200
def text(v):
    if v is None:
        return 'NULL'
    s = repr(v) if isinstance(v, float) else str(v)
    try:
        d = Decimal(s)
    except InvalidOperation:
        return s
    return '{:f}'.format(d.normalize()) if d.is_finite() else s
kind, sql = sys.argv[1], sys.argv[2]
if kind == 'sqlite':
    rows = sqlite3.connect(sys.argv[3]).execute(sql).fetchall()
else:
    out = subprocess.run(['psql', '-X', '-q', '--csv', '-t', '-P', 'null=\x01', '-c', sql],
                         check=True, capture_output=True, text=True).stdout
    rows = [[None if c == '\x01' else c for c in r] for r in csv.reader(io.StringIO(out))]
for r in rows:
    print('|'.join(text(v) for v in r))
)";
    QProcess py;
    py.setProcessEnvironment(env);
    py.start("/usr/bin/python3", QStringList{"-c", script} + args);
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    return QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace detail

inline QStringList SqliteDecimalRows(const QString &file, const QString &sql)
{
    return detail::pythonDecimalRows({"sqlite", sql, file}, QProcessEnvironment::systemEnvironment());
}

// `schema` becomes the search path of psql's session.
inline QStringList PsqlDecimalRows(const QString &schema, const QString &sql)
{
    const PgServer pg = pgServer();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGHOST", pg.host);
    env.insert("PGPORT", QString::number(pg.port));
    env.insert("PGUSER", pg.user);
    env.insert("PGPASSWORD", pg.password);
    env.insert("PGDATABASE", pg.database);
    env.insert("PGOPTIONS", "-c search_path=" + schema);
    return detail::pythonDecimalRows({"pg", sql}, env);
}

} // namespace vxtest
