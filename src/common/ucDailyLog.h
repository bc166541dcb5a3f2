#pragma once
// The text-log writers: the services' daily log per machine and instance, and the log of one
// job. Callers gather lines in a list and hand it over; the writer appends them to the file and
// empties the list, or leaves the list whole when the write failed so the caller can retry.
//
// The output encoding belongs to each writer's caller (TLogEncoding), not to the process: a job
// that writes UTF-8 destination files must not change the encoding of another job's files.
#include <QByteArray>
#include <QDate>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace vx {

struct TLogEncoding {
    bool bUTF_8 = false;     // lines as UTF-8; otherwise Windows-1252 with "?" for the rest
    bool bUTF_8_BOM = false; // a newly created file begins with EF BB BF
};

// The bytes written for one line (without the line break).
QByteArray ToLogEncoding(const QString &line, const TLogEncoding &encoding = {});

// folder/name_suffix_day_month_year.log, day and month without leading zeros.
QString DailyLogFileName(const QString &name, const QString &folder, const QString &suffix, const QDate &date);
// folder/name.log
QString LogFileName(const QString &name, const QString &folder);

// Appends the lines (each followed by CR LF) to today's daily file and empties the list; an
// empty list writes nothing. Raises EInOutError when the file cannot be opened or written (a
// missing folder is not created); the list then keeps its lines. Returns true.
bool WriteDailyLogFile(const QString &name, const QString &folder, const QString &suffix, QStringList &lines,
                       const TLogEncoding &encoding = {});

// The same for folder/name.log; the machine name and application id take no part in the name.
bool WriteLogFile(const QString &name, const QString &machineName, const QString &folder, const QString &appId,
                  QStringList &lines, const TLogEncoding &encoding = {});

// A date-time (days since 1899-12-30) as the service text log stamps its lines: the short date
// and long time of the default format settings.
QString LogDateTimeText(double value);

// The daily text log of a service: each line is stamped with the short date and long time of
// the default format settings and appended to today's file at once. Lines a failed write could
// not place wait for the next write, the newest MaxPending of them; without a folder no line is
// kept. Any thread.
class TServiceTextLog {
public:
    static constexpr int MaxPending = 1000;
    // The file's parts: machine name, folder and application id (see WriteDailyLogFile).
    void Configure(const QString &machineName, const QString &folder, const QString &appId);
    // now: days since 1899-12-30.
    void Add(const QString &line, double now);

private:
    QMutex lock_;
    QString machineName_, folder_, appId_;
    QStringList pending_;
};

} // namespace vx
