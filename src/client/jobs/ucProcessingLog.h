#pragma once
// The processing log: the job activity log Sys_Imp_Log with the template names. In log mode it
// lists every activity row, newest first, sorts by a clicked column and can be purged by a user
// holding PRG_JOB_LOG while no template is being edited; in run mode it lists the rows of one
// run and, beside them, the run's processing messages from Sys_Log, the last one on its own.
#include <QString>
#include <memory>

namespace vx::client {

class Tdm_main;
class TMainState;
class TSecurity;
class TQueryDataSet;

class TProcessingLog {
public:
    // Run mode when `iJobCode` is given (the Job Details window opened it).
    TProcessingLog(Tdm_main &dm, TMainState &state, TSecurity &security);
    ~TProcessingLog();

    void SetRun(qint64 iJobCode, qint64 iJobRunSeq);
    bool RunMode() const { return runMode_; }

    TQueryDataSet &Activity() { return *activity_; }
    TQueryDataSet &Messages() { return *messages_; }

    // Opens both lists as the window shows them.
    void Open();
    // Log mode: ordered by the field, "ASC" and "DESC" in turn whatever the column; run mode:
    // nothing. False when nothing was sorted.
    bool SortBy(const QString &fieldName);
    // Run mode: the messages stand on the first one whose time, as text, is the activity row's;
    // at their end when none is.
    void FollowActivity();
    // The text of the run's last message (empty without messages).
    QString LastMessage() const { return lastMessage_; }

    bool HasActivity() const;
    bool HasMessages() const;

    // The purge with its refusals (no PRG_JOB_LOG right, a template in edit mode) and question
    // 79; the security log notes the number of rows the list held. True when purged.
    bool Purge();


    // Row colours of the activity list (#RRGGBB): text by activity, background by selection.
    static QString ActivityTextColour(const QString &sActivity, bool highlighted);
    static QString ActivityBackground(bool selected, bool current);

    QString sSQL, sPreFldName, sPreOrder;

private:
    void openMessages();

    Tdm_main &dm_;
    TMainState &state_;
    TSecurity &security_;
    bool runMode_ = false;
    qint64 iJobCode_ = 0, iJobRunSeq_ = 0;
    std::unique_ptr<TQueryDataSet> activity_, messages_;
    QString lastMessage_;
};

} // namespace vx::client
