#pragma once
// The rows Python's own csv module reads from a file: the independent reader that delimited
// files written or read by the suite are checked against (Debian's /usr/bin/python3).
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace vxtest {

// The rows a Python script prints as one JSON list of lists of texts.
inline QList<QStringList> PythonRows(const QString &script, const QStringList &arguments)
{
    QProcess py;
    py.start("/usr/bin/python3", QStringList{"-c", script} + arguments);
    EXPECT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    QList<QStringList> rows;
    for (const QJsonValue &r : QJsonDocument::fromJson(py.readAllStandardOutput()).array()) {
        QStringList row;
        for (const QJsonValue &v : r.toArray())
            row << v.toString();
        rows << row;
    }
    return rows;
}

// `encoding` is Python's name for it: "utf-8", "utf-8-sig", "cp1252".
inline QList<QStringList> PythonCsvRows(const QString &file, const QString &encoding = QStringLiteral("utf-8"))
{
    return PythonRows("import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                      "newline='', encoding=sys.argv[2])))))",
                      {file, encoding});
}

} // namespace vxtest
