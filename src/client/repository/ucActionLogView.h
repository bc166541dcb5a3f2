#pragma once
// The two action-log windows' logic: the System Log (Sys_Act_Log) and the Template Log
// (Sys_Temp_Act_Log). Each borrows the data module's query of its log while it is open: it keeps
// the query's plain text, sorts by adding an order clause on the clicked column's field, and puts
// the plain text back when it closes. The purge deletes every entry after the rights check and
// the question, and notes the number of entries in the rights library's security log.
#include "client/common/ucGridServices.h"

#include <QString>
#include <vector>

namespace vx::client {

class Tdm_main;
class TMainState;
class TQueryDataSet;
class TSecurity;
class TUserRights;

enum class TLogKind { System, Template };

class TActionLogView {
public:
    TActionLogView(Tdm_main &dm, TMainState &state, TSecurity &security, TLogKind kind);

    TLogKind Kind() const { return kind_; }
    TQueryDataSet &Query() const;
    // The window's caption ("System Log", "Template Log").
    QString Caption() const;
    // The grid's columns; the titles carry the sort marker of the last sort.
    std::vector<TGridColumnInfo> Columns;

    // Reopens the list unsorted, keeps its text, then sorts by dtAction newest first.
    void Show();
    // A click on the title of a column: sorted by its field, the direction alternating with
    // every click; the clicked column's title marked.
    void SortBy(const QString &fieldName);
    bool HasEntries() const;
    // The purge with its refusals and question; true when the log was purged.
    bool Purge();
    // The query closed and its plain text back.
    void Close();

    QString sSQL, sPreFldName, sPreOrder;
    int iSortColumn = -1;

private:
    QString tableName() const;

    Tdm_main &dm_;
    TMainState &state_;
    TSecurity &security_;
    TLogKind kind_;
};

} // namespace vx::client
