#include "ucFindRecord.h"

#include "ucQueryDataSet.h"

namespace vx::client {

bool RecordTextMatches(const QString &fieldText, const QString &searchText)
{
    return !fieldText.isEmpty() && fieldText.contains(searchText, Qt::CaseInsensitive);
}

namespace {

int SearchableField(const TQueryDataSet &dataSet, const QString &fieldName)
{
    if (dataSet.State() == TDataSetState::Inactive)
        return -1;
    return dataSet.FieldIndex(fieldName);
}

// Tests records from the cursor to the end; true standing on the first that matches.
bool ScanToEnd(TQueryDataSet &dataSet, int field, const QString &searchText)
{
    for (; !dataSet.Eof(); dataSet.Next())
        if (RecordTextMatches(dataSet.DisplayText(field), searchText))
            return true;
    return false;
}

// Tests records from the top, or from the one after the current record, to the end; without a
// match the cursor goes back to where it stood.
bool FindFrom(TQueryDataSet &dataSet, const QString &fieldName, const QString &searchText, bool fromTop)
{
    const int field = SearchableField(dataSet, fieldName);
    if (field < 0)
        return false;
    const TBookmark start = dataSet.GetBookmark();
    dataSet.DisableControls();
    if (fromTop)
        dataSet.First();
    else
        dataSet.Next();
    const bool found = ScanToEnd(dataSet, field, searchText);
    if (!found)
        dataSet.GotoBookmark(start);
    dataSet.EnableControls();
    return found;
}

} // namespace

bool FindFirstRecord(TQueryDataSet &dataSet, const QString &fieldName, const QString &searchText)
{
    return FindFrom(dataSet, fieldName, searchText, true);
}

bool FindNextRecord(TQueryDataSet &dataSet, const QString &fieldName, const QString &searchText)
{
    return FindFrom(dataSet, fieldName, searchText, false) || FindFrom(dataSet, fieldName, searchText, true);
}

std::array<QString, 3> SelectedRowValues(const TQueryDataSet &dataSet)
{
    std::array<QString, 3> out;
    for (int i = 0; i < 3 && i < dataSet.FieldCount(); ++i)
        out[size_t(i)] = TQueryDataSet::VariantText(dataSet.Value(i));
    return out;
}

} // namespace vx::client
