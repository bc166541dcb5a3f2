#pragma once
// The two job histories, one class: "Job History" lists the finished runs of immediate jobs,
// "Scheduled Job History" those of scheduled jobs, both through the data module's shared
// journal query (so Job Details reads the chosen run from its current row), only of templates
// the user may see, for all templates or for the one the main window names. The list opens
// newest job first and is sorted by a clicked column; the selected runs, or all listed runs of
// the one template, are deleted with TRunDeleter.
#include "ucJobQueue.h"
#include "ucJobRunReference.h"
#include "ucRunDeleter.h"

#include <QString>
#include <vector>

namespace vx::client {

class Tdm_main;
class TMainState;
class TQueryDataSet;

enum class THistoryKind { Immediate, Scheduled };

struct THistoryButtons {
    bool view = false;
    bool exportList = false;
    bool deleteShown = false;     // the user holds PROCESS
    bool deleteEnabled = false;
    bool deleteAllShown = false;  // one-template "Job History" and PROCESS
    bool deleteAllEnabled = false;
    QString jobCount;             // "Job Count: " and the number of rows
};

class TJobHistory {
public:
    TJobHistory(Tdm_main &dm, TMainState &state, THistoryKind kind);

    THistoryKind Kind() const { return kind_; }
    // "Job History" or "Scheduled Job History"; the class name Job Details is told as caller.
    QString Caption() const;
    QString CallerName() const;
    static const std::vector<TJobQueueColumn> &Columns(THistoryKind kind);

    TQueryDataSet &DataSet() const;
    bool HasRows() const;
    // The main window names one template (iActive_MainCode above 0).
    bool OneTemplate() const;

    // Loads the statement (all templates or the one), fills the user's filters, opens it and
    // sorts it by job code, newest first.
    void Open();
    // Reopens the list and returns to the run that was current (by job code and run); when it
    // is gone the list stands on its first row. Errors pass to the caller.
    void Refresh();
    // A click on the column of the field: ordered by it, the direction alternating with every
    // click (the first ascending). False for a field that is no plain column name.
    bool SortBy(const QString &fieldName);
    // The statement back as it was before Open (the window closes).
    void Close();

    THistoryButtons Buttons() const;
    QString DetailsCaption() const;
    TJobRunReference CurrentRun() const;
    TRunKey CurrentKey() const;

    // The runs of the rows selected, in the order given by the selection (row numbers), to be
    // deleted from the last selected to the first; one row or none selected: the current row.
    std::vector<TRunKey> SelectedRuns(const std::vector<int> &selectionOrder);
    // Every listed run, in list order.
    std::vector<TRunKey> AllRuns();
    // The question before deleting: message 14 for one run, "Delete selected jobs?" for more.
    QString DeleteQuestion(int selectedCount) const;


    // Colour of a row's text by its status (#RRGGBB), and the icon of its link kind (31 main
    // job, 32 serial follower, 33 parallel member).
    QString StatusColour(const QString &sStatus) const;
    static int LinkImage(qint64 iCallerJobCode);

    QString sSQL, sPreFldName, sPreOrder;

private:
    void setParams();
    TRunKey keyOfCurrent() const;

    Tdm_main &dm_;
    TMainState &state_;
    THistoryKind kind_;
    QString savedSql_;
};

} // namespace vx::client
