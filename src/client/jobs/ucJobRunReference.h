#pragma once
// Which run the Job Details window shows and who opened it. The opener hands it over as window
// properties (ToHandOver) or builds the window with it directly; the window reads it back with
// FromHandOver. The caller fixes the mode for the window's life: the two history windows show a
// journal row and the window does not poll; every other caller shows a queue row and the window
// polls it.
#include <QString>
#include <QVariantMap>

namespace vx::client {

enum class TJobRunMode { Queue, Journal };

// Class names of the windows that open Job Details; the caller's name decides the mode and
// which window is refreshed when the run leaves the queue.
inline constexpr const char *kJobQueueCaller = "Tfc_JobQue";
inline constexpr const char *kJobHistoryCaller = "Tfc_JobJnl";
inline constexpr const char *kScheduleHistoryCaller = "Tfc_SchJobJnl";
inline constexpr const char *kMainWindowCaller = "Tfc_main";

struct TJobRunReference {
    double iJobCode = 0;
    // 0 for a job that has not started its first run yet.
    double iJobRunSeq = 0;
    // Template code and version; 0 when the opener knows only the job (the window then reads
    // them from the run's row).
    double iMainCode = 0;
    double iVerNum = 0;
    TJobRunMode mode = TJobRunMode::Queue;
    // Class name of the opening window (kJobQueueCaller, ...).
    QString sCaller;

    bool IsJournal() const { return mode == TJobRunMode::Journal; }

    // A reference for a run opened by `caller`, in the mode that caller implies.
    static TJobRunReference ForCaller(const QString &caller, double iJobCode, double iJobRunSeq = 0,
                                      double iMainCode = 0, double iVerNum = 0)
    {
        TJobRunReference ref;
        ref.iJobCode = iJobCode;
        ref.iJobRunSeq = iJobRunSeq;
        ref.iMainCode = iMainCode;
        ref.iVerNum = iVerNum;
        ref.sCaller = caller;
        ref.mode = (caller == QLatin1String(kJobHistoryCaller) || caller == QLatin1String(kScheduleHistoryCaller))
                       ? TJobRunMode::Journal
                       : TJobRunMode::Queue;
        return ref;
    }

    // Property names: "iJobCode", "iJobRunSeq", "iMainCode", "iVerNum", "bJournal", "sCaller".
    QVariantMap ToHandOver() const
    {
        return {{QStringLiteral("iJobCode"), iJobCode},     {QStringLiteral("iJobRunSeq"), iJobRunSeq},
                {QStringLiteral("iMainCode"), iMainCode},   {QStringLiteral("iVerNum"), iVerNum},
                {QStringLiteral("bJournal"), IsJournal()}, {QStringLiteral("sCaller"), sCaller}};
    }

    // Missing values keep their defaults; without "bJournal" the caller's name decides the mode.
    static TJobRunReference FromHandOver(const QVariantMap &values)
    {
        TJobRunReference ref = ForCaller(values.value(QStringLiteral("sCaller")).toString(),
                                         values.value(QStringLiteral("iJobCode")).toDouble(),
                                         values.value(QStringLiteral("iJobRunSeq")).toDouble(),
                                         values.value(QStringLiteral("iMainCode")).toDouble(),
                                         values.value(QStringLiteral("iVerNum")).toDouble());
        if (values.contains(QStringLiteral("bJournal")))
            ref.mode = values.value(QStringLiteral("bJournal")).toBool() ? TJobRunMode::Journal : TJobRunMode::Queue;
        return ref;
    }
};

} // namespace vx::client
