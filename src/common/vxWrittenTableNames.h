#pragma once
// Where a statement of the text bridge (SQLite's reading) names its tables: after FROM, after JOIN,
// after a comma of a FROM list (also behind a sub-query or a table-valued function), first inside
// parentheses that stand where a table does, after IN, and the statement alone. Every other name
// is a column's, an alias or a text, whatever it holds: a "/" there divides or is a character.
#include <QList>
#include <QString>

namespace vx {

struct TWrittenTableName {
    // As written, without its quotes: qualifiers joined by "." as the bridge names them
    // (main.sub/x.csv), and the steps of a path kept together however each is written
    // (sub/"x.csv", "sub"\[x.csv]).
    QString name;
    qsizetype at = 0;  // where it begins in the statement (its opening quote)
};

QList<TWrittenTableName> WrittenTableNames(const QString &sql);

} // namespace vx
