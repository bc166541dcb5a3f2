#pragma once
// The parameter dialog's rows for a catalogue entry: one row per parameter (at most five), each
// with the items its field offers, the text it starts with, and whether the sequence's source
// columns are offered; and the finished call text from the rows' values.
#include <QString>
#include <QStringList>
#include <vector>

namespace vx::client {

// What the rows may offer besides their fixed items.
struct TParamSources {
    QString sDataField;        // the current source column, for "var%Field"
    QStringList srcFields;     // the sequence's source column names
    QStringList tranTbls;      // translation table names
    QStringList busGrps;       // business group names
    QStringList sequences;     // the user's database sequence names
    QString currentTransTable; // the current translation table and business group
    QString currentBusGroup;
};

struct TParamRow {
    QString label;        // the placeholder name
    QStringList items;    // empty: a plain edit field
    QString text;         // the field's initial text
};

constexpr int kMaxParamRows = 5;

// The rows of an entry's first five parameters.
std::vector<TParamRow> LayoutParamRows(const QString &entry, const TParamSources &sources);
// The row that takes the focus: the first whose text holds "Enter", else the first empty one.
int FocusParamRow(const std::vector<TParamRow> &rows);
// The entry with each row's label replaced (every occurrence, ignoring case, row by row) by
// the row's value; rows with an empty value leave their placeholder.
QString ComposeParamEntry(const QString &entry, const std::vector<TParamRow> &rows);

// The 27 date formats offered for "dt%Format" (empty items included).
QStringList DateFormatItems();

} // namespace vx::client
