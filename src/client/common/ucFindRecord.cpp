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

} // namespace

bool FindFirstRecord(TQueryDataSet &dataSet, const QString &fieldName, const QString &searchText)
{
    const int field = SearchableField(dataSet, fieldName);
    if (field < 0)
        return false;
    const TBookmark start = dataSet.GetBookmark();
    dataSet.DisableControls();
    dataSet.First();
    const bool found = ScanToEnd(dataSet, field, searchText);
    if (!found)
        dataSet.GotoBookmark(start);
    dataSet.EnableControls();
    return found;
}

bool FindNextRecord(TQueryDataSet &dataSet, const QString &fieldName, const QString &searchText)
{
    const int field = SearchableField(dataSet, fieldName);
    if (field < 0)
        return false;
    const TBookmark start = dataSet.GetBookmark();
    dataSet.DisableControls();
    dataSet.Next();
    bool found = ScanToEnd(dataSet, field, searchText);
    if (!found)
        dataSet.GotoBookmark(start);
    dataSet.EnableControls();
    return found || FindFirstRecord(dataSet, fieldName, searchText);
}

std::array<QString, 3> SelectedRowValues(const TQueryDataSet &dataSet)
{
    std::array<QString, 3> out;
    for (int i = 0; i < 3 && i < dataSet.FieldCount(); ++i)
        out[size_t(i)] = TQueryDataSet::VariantText(dataSet.Value(i));
    return out;
}

} // namespace vx::client
