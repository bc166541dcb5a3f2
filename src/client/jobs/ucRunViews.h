#pragma once
// The read-only views of one run that Job Details opens: its output files, the records rule
// rejected at the source and at the destination, every rejection of the run (the outbound
// plug-in list), the destinations' database errors, and the engine's internal record log (the
// template's run-log table, for the whole run or one sequence). Each view is one statement over
// the run's keys, read once when the window shows.
#include "ucJobRunReference.h"
#include "ucJobQueue.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vx {
class DbConnection;
}

namespace vx::client {

class TQueryDataSet;

enum class TRunView { OutputFiles, SourceRejected, DestinationRejected, Outbound, DatabaseErrors };

class TRunViews {
public:
    // The window's design caption and class name.
    static QString Caption(TRunView view);
    static QString ClassName(TRunView view);
    // The columns shown, in order.
    static const std::vector<TJobQueueColumn> &Columns(TRunView view);
    // Sets the statement and its values for the run and opens it.
    static void Open(TQueryDataSet &ds, TRunView view, const TJobRunReference &run);
    // The caption once the rows are read: the lists of rejections and errors add " : " and the
    // number of rows.
    static QString CaptionWithCount(TRunView view, int rows);
    // "Export List" stays enabled on an empty list of output files and of outbound rejections.
    static bool ExportEnabled(TRunView view, int rows);

    // "Pulg-in" shows for a template whose first destination row is of type "Plug-in".
    static bool IsPluginDestination(DbConnection &db, double iMainCode, double iVerNum);

    // The internal log: all of the run, or the sequence `iCfgCode` (0: the whole run). Raises
    // EVxError "Internal Job Log is not available!" when the run-log table does not exist or
    // the statement fails.
    static void OpenInternalLog(TQueryDataSet &ds, const TJobRunReference &run, qint64 iCfgCode);
    // The column titles of the internal log, as its statement names them.
    static const QStringList &InternalLogTitles();
    // Only a run whose status reads "Completed" has an internal log to show.
    static bool InternalLogAvailable(const QString &sStatus) { return sStatus == u"Completed"; }
    static QString InternalLogCaption(qint64 iCfgCode);
    static QString InternalLogGroupCaption(qint64 iJobCode, qint64 iCfgCode, const QString &iCfgSeq);
};

} // namespace vx::client
