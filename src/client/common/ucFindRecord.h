#pragma once
// Finding a record of a dataset by a text its chosen field contains, and reading the chosen row
// of a select list: the logic of the find-record and select-record dialogs.
#include <QString>
#include <array>

namespace vx::client {

class TQueryDataSet;

// Whether a field's text contains the search text without regard to case; an empty field never
// matches.
bool RecordTextMatches(const QString &fieldText, const QString &searchText);

// The first record from the top whose field matches; without one the dataset stays on its
// record. False as well when the dataset is closed or has no such field.
bool FindFirstRecord(TQueryDataSet &dataSet, const QString &fieldName, const QString &searchText);
// The next matching record after the current one; past the last match the search starts again
// from the top.
bool FindNextRecord(TQueryDataSet &dataSet, const QString &fieldName, const QString &searchText);

// The first three values of the current row as text (empty where the row has fewer fields).
std::array<QString, 3> SelectedRowValues(const TQueryDataSet &dataSet);

} // namespace vx::client
