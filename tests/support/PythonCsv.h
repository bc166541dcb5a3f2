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

// Python lines that read the file named by sys.argv[1] into `text` under the suite's rule for a
// file of unknown encoding: the bytes after a leading UTF-8 mark are UTF-8 when they decode as
// UTF-8 throughout, else Windows-1252.
inline constexpr const char *kPythonTextByTheRule = "import csv,io,json,re,sys\n"
                                                   "data=open(sys.argv[1],'rb').read()\n"
                                                   "data=data[3:] if data.startswith(b'\\xef\\xbb\\xbf') else data\n"
                                                   "try: text=data.decode('utf-8')\n"
                                                   "except UnicodeDecodeError: text=data.decode('cp1252')\n";

// The rows Python's csv module reads from a file under that rule; the first `skip` rows are left
// out.
inline QList<QStringList> PythonCsvRowsByTheRule(const QString &file, int skip = 0)
{
    return PythonRows(QString(kPythonTextByTheRule)
                          + "print(json.dumps(list(csv.reader(io.StringIO(text,newline='')))[int(sys.argv[2]):]))\n",
                      {file, QString::number(skip)});
}

} // namespace vxtest
