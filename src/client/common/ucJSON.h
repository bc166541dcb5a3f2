#pragma once
// Tabular data as a JSON array of objects: a delimited text file (first line = column names)
// into a JSON file, or the records of an open query into a JSON text. Each column's JSON type is
// decided by its first value that is not null: a number, a date-time (in the suite's format
// settings) or a text.
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <vector>

namespace vx::client {

class Tuc_JSON {
public:
    // The file converter.
    Tuc_JSON(const QString &csvFileName, const QString &jsonFileName);
    // Without files, for FetchData.
    Tuc_JSON();

    // Converts the delimited file; false with the reason in `error` on failure. The file is read
    // as UTF-8 or UTF-16 when a byte-order mark says so, else as Windows-1252; the JSON file is
    // written in Windows-1252, characters it lacks as \uXXXX escapes.
    bool ConverteJSON(QChar separator, QString &error);
    // The JSON text of at most `numOfRec` records from the query's current record (the first
    // when it stands before it); the query is left on the last record written. Empty on any
    // error. `eof` is not used.
    QString FetchData(QSqlQuery &query, int numOfRec, bool &eof);

    // The fields of one line: quoted fields may hold anything ("" stands for a quote), others
    // end at the separator, a blank or a control character.
    static QStringList SplitFields(const QString &line, QChar separator);
    // A JSON string body: backslash, double quote and control characters escaped.
    static QString EscapeJson(const QString &text);

    enum TFieldType { ftNoneType, ftCardial, ftString, ftDateTime };

private:
    // A value as JSON; a column of unknown kind takes the kind of its first value.
    static QString convertValue(const QString &text, TFieldType &kind);
    static void writeRecordStart(QStringList &out);
    static void writeColumn(QStringList &out, const QString &name, const QString &value, bool last);

    QString sCSVFileName;
    QString sJSONFileName;
};

} // namespace vx::client
