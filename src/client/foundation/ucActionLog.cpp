/*
 * Writes log entries in two places, a repository row through SqlStatement and a text line through
 * writeLine. The insert methods share one pattern: read the clock, insert the row if asked to,
 * then write the line with that same time. Since the row comes first, an insert that raises also
 * stops the line. writeLine may be entered from a worker thread and moves the list update to the
 * application's thread.
 */
#include "ucActionLog.h"

#include "ucMainWindowLink.h"

#include "common/ucDailyLog.h"
#include "common/ucDateRoutines.h"
#include "common/ucFormatSettings.h"
#include "common/vxSqlStatement.h"

#include <QCoreApplication>
#include <QThread>

namespace vx::client {

namespace {

// Whole codes are written without decimals.
QString CodeText(double value)
{
    // Fifteen significant digits without trailing zeros: 12.0 gives "12" and 1.5 gives "1.5". A
    // whole code of more than 15 digits would turn to exponent form.
    return QString::number(value, 'g', 15);
}

// Splits the moment into date and time as shown on the clock; the time zone is not carried along.
WallClock WallClockOf(const QDateTime &t)
{
    return WallClock{t.date(), t.time()};
}

} // namespace

// An empty clock is replaced here, so the other methods can call clock_ without testing it.
TActionLog::TActionLog(TMainWindowLink &main, TClock clock)
    : main_(main), clock_(clock ? std::move(clock) : TClock([] { return QDateTime::currentDateTime(); }))
{
}

void TActionLog::InsertTemplateLog(DbConnection &db, bool bDBLog, const QString &pi_sActionType, double pi_iMainCode,
                                   double pi_iVerNum)
{
    const QDateTime t = clock_();
    if (bDBLog) {
        // Each attempt builds its own statement, so the retry starts with fresh SQL and bindings.
        auto insert = [&](const QString &actionType) {
            SqlStatement q(db);
            q.setSql("insert into Sys_Temp_Act_Log (dtAction,sUserID,sActionType,iMainCode,iVerNum)\n"
                     "values(:dtAction,:sUserID,:sActionType,:iMainCode,:iVerNum)");
            q.setWallClock(u"dtAction", WallClockOf(t));
            q.setValue(u"sUserID", main_.sUserID());
            q.setValue(u"sActionType", actionType);
            q.setValue(u"iMainCode", pi_iMainCode);
            q.setValue(u"iVerNum", pi_iVerNum);
            q.exec();
        };
        // A type longer than the column is written cut to the column's 30 characters; the first
        // attempt is guarded so that its failure leaves an open transaction usable.
        if (!db.tryGuarded([&] { insert(pi_sActionType); }))
            insert(pi_sActionType.left(30));
    }
    // The line carries the full action type even when the row had to be cut.
    writeLine(t, ": [Template] [ " + CodeText(pi_iMainCode) + " : " + CodeText(pi_iVerNum)
                     + " ] Action :" + pi_sActionType);
}

void TActionLog::InsertActionLog(DbConnection &db, bool bDBLog, const QString &pi_sActionType, const QString &sAction)
{
    const QDateTime t = clock_();
    if (bDBLog) {
        SqlStatement q(db);
        q.setSql("insert into Sys_Act_Log (dtAction,sUserID,sActionType,sAction)\n"
                 "values(:dtAction,:sUserID,:sActionType,:sAction)");
        q.setWallClock(u"dtAction", WallClockOf(t));
        q.setValue(u"sUserID", main_.sUserID());
        // Cut before the first attempt, so no retry is needed here, unlike in the template log.
        q.setValue(u"sActionType", pi_sActionType.left(30));
        q.setValue(u"sAction", sAction);
        q.exec();
    }
    writeLine(t, ": [Action : " + pi_sActionType + "] : " + sAction);
}

void TActionLog::InsertJobLog(DbConnection &db, bool bDBLog, int pi_iMainCode, int pi_iVerNum, int pi_iJobCode,
                              int pi_iJobRunSeq, const QString &pi_sAction)
{
    // This time goes only into the text line; the insert below names no date column.
    const QDateTime t = clock_();
    if (bDBLog) {
        SqlStatement q(db);
        q.setSql("Insert into Sys_Imp_Log (iMainCode,iVerNum,iJobCode,iJobRunSeq,sUser,sProcSvr,sActivity) \n"
                 "Values(:iMainCode,:iVerNum,:iJobCode,:iJobRunSeq,:sUser,:sProcSvr,:sActivity) ");
        q.setValue(u"iMainCode", pi_iMainCode);
        q.setValue(u"iVerNum", pi_iVerNum);
        q.setValue(u"iJobCode", pi_iJobCode);
        q.setValue(u"iJobRunSeq", pi_iJobRunSeq);
        q.setValue(u"sUser", main_.sUserID());
        q.setValue(u"sProcSvr", main_.sMachineName());
        q.setValue(u"sActivity", pi_sAction);
        q.exec();
    }
    writeLine(t, ": [Action :  Job ] : " + pi_sAction);
}

// The whole list, not just the new line, goes to the daily log writer, under a name made of
// application and user ID.
void TActionLog::writeLine(const QDateTime &t, const QString &text)
{
    const TFormatSettings fs = FormatSettingsDefaults();
    const QString stamp = FormatDateAndTime(fs.ShortDateFormat, fs.LongTimeFormat, QDateTimeToDateTime(t), fs);
    const auto write = [&] {
        main_.lstLog() << stamp + text;
        WriteDailyLogFile(main_.sMachineName(), main_.sLogPath(), main_.sAppID() + "_" + main_.sUserID(),
                          main_.lstLog());
    };
    // A worker behind the wait form writes its rows on its own connection; the line list belongs
    // to the main window, so the line is added on the main thread while the worker waits.
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking call to the thread one is already on would deadlock, hence the test. The blocking
    // also keeps t, text and stamp alive, which the lambda holds by reference. Without an
    // application object the line is written directly.
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, write, Qt::BlockingQueuedConnection);
    else
        write();
}

} // namespace vx::client
