#pragma once
// The client's three action logs: the template log, the user action log and the job log. Each
// call takes the time once from its clock, writes the row (while logging to the repository is
// on) and then the line, stamped in the suite's date and time formats, into the main window's
// line list, which goes to the daily log file at once. A row that fails raises and the line is
// then not written.
#include "common/vxDbConnection.h"

#include <QDateTime>
#include <functional>

namespace vx::client {

class TMainWindowLink;

// The time the logs stamp; the wall clock unless a test sets another.
using TClock = std::function<QDateTime()>;

class TActionLog {
public:
    TActionLog(TMainWindowLink &main, TClock clock);

    // bDBLog: rows go to the repository too.
    void InsertTemplateLog(DbConnection &db, bool bDBLog, const QString &pi_sActionType, double pi_iMainCode,
                           double pi_iVerNum);
    void InsertActionLog(DbConnection &db, bool bDBLog, const QString &pi_sActionType, const QString &sAction);
    void InsertJobLog(DbConnection &db, bool bDBLog, int pi_iMainCode, int pi_iVerNum, int pi_iJobCode,
                      int pi_iJobRunSeq, const QString &pi_sAction);

private:
    // Adds the stamped line to the main window's list and hands the list to the daily log writer.
    void writeLine(const QDateTime &t, const QString &text);

    TMainWindowLink &main_;
    TClock clock_;
};

} // namespace vx::client
