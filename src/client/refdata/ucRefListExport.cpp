/*
 * Turns the rows of reference lists into CSV files. ExportListItems pairs the fields of
 * ExportItemFields with the titles of ExportItemTitles, selects those fields for one list code and
 * hands the rows to the file writer through TListExportGrid. ExportAllLists calls it for each
 * header row, in name order.
 */
#include "ucRefListExport.h"

#include "client/common/ucQueryDataSet.h"
#include "common/vxSqlStatement.h"

#include <QDir>

namespace vx::client {

QStringList ExportItemFields(TReferenceList list)
{
    switch (list) {
    case TReferenceList::TransTables: return {"sSrcValue", "sDestValue"};
    case TReferenceList::BusGroups: return {"sValue", "sDesc"};
    default:
        // The order must match ExportItemTitles position by position: the fourth field,
        // iCaseSensitive, goes under "Case Sensitive".
        return {"iSeqNo", "sPattrnValue", "sReplaceValue", "iCaseSensitive", "iTerminate",
                "sDesc",  "sInputVal",    "sZivValue",     "sOutputValue"};
    }
}

QStringList ExportItemTitles(TReferenceList list)
{
    switch (list) {
    case TReferenceList::TransTables: return {"From", "To"};
    case TReferenceList::BusGroups: return {"Item", "Description"};
    default:
        return {"Sequence #",  "Pattern",          "Replace Value",        "Case Sensitive", "Break",
                "Description", "Input Test Value", "Expected Test Result", "Test Result"};
    }
}

bool ExportListItems(DbConnection &db, const TMasterDetailSpec &spec, double code, const QString &fileName)
{
    const QStringList fields = ExportItemFields(spec.list), titles = ExportItemTitles(spec.list);
    TQueryDataSet items(db);
    // Patterns keep their chain order; other lists are written in the order of their values.
    items.SetSQL("select " + fields.join(", ") + " from " + spec.detTable + " where " + spec.key + " = :code order by "
                 + (spec.list == TReferenceList::PatternGroups ? QStringLiteral("iSeqNo") : spec.valueField));
    // SQL cannot bind table or column names, so those come from the spec as text and only the code
    // is a parameter.
    items.SetParam("code", code);
    items.Open();
    std::vector<TExportColumn> columns;
    for (int i = 0; i < fields.size(); ++i)
        columns.push_back({i, titles.at(i), true});
    TListExportGrid grid(items, columns);
    TExportToFile exporter(fileName, TExportEncoding::Utf8Bom);
    return exporter.WriteToFileDirect(grid, QStringLiteral(","), QStringLiteral("\""));
}

int ExportAllLists(DbConnection &db, const TMasterDetailSpec &spec, const QString &folder,
                   const std::function<void(int)> &fileWritten)
{
    SqlStatement lists(db);
    lists.setSql("select " + spec.key + ", sName from " + spec.hdrTable + " order by sName");
    lists.exec();
    // Codes and names are read whole and the query closed before the exports run their own queries
    // on the same connection.
    std::vector<std::pair<double, QString>> all;
    while (lists.next())
        all.emplace_back(lists.numberValue(0), lists.value(1).toString());
    lists.close();
    int written = 0;
    for (const auto &[code, name] : all) {
        // A file that cannot be created is not counted and the loop goes on. With three lists of
        // which the second fails, fileWritten receives 1, 1, 2 and the result is 2.
        if (ExportListItems(db, spec, code, QDir(folder).filePath(name + ".CSV")))
            ++written;
        if (fileWritten)
            fileWritten(written);
    }
    return written;
}

} // namespace vx::client
