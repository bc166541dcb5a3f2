#pragma once
// Submitting a finalised template as jobs: the main job, the serial follow-ups its next-template
// links reach and the parallel jobs of both. Everything is asked first (priority, schedule, the
// already-queued question, then each job's procedure and SQL parameter prompts in writing order)
// with no repository transaction open; then the job codes are drawn and the rows written: the
// follow-ups and the main job in one short transaction, each parallel job with its wait rows in a
// transaction of its own. A stop in the serial stage writes nothing and keeps the window open; a
// stop among the parallel jobs keeps what came before it and the window closes.
//
// The submission settings are the main window's fields (TMainState), which the priority and
// schedule dialogs fill; the prompts get and answer through TSubmitHandOver.
#include "client/common/ucSubmitHandOver.h"
#include "common/ucJobRows.h"

#include <QString>
#include <functional>
#include <vector>

namespace vx::client {

class TMainState;
class Tdm_main;

// The dialogs the submission opens; each answers false when the person cancelled it.
struct TSubmitDialogs {
    // "Submit Job for Processing ...": fills iJobType (-1 cancelled), priority, affinity, wait.
    std::function<bool()> askPriority;
    // "Job Schedule", for a scheduled job.
    std::function<bool()> askSchedule;
    // One stored procedure's prompt (caption as given) or one sequence's "SQL Parameters".
    std::function<bool(TSubmitHandOver &handOver, const QString &caption)> askProcedure;
    std::function<bool(TSubmitHandOver &handOver)> askSqlParams;
};

enum class TSubmitOutcome {
    Stopped,       // nothing written; the window stays open
    StoppedClose,  // nothing written; the window closes (a submission started from the schedule)
    Submitted,     // the main job is queued; the window closes
};

class TTemplateSubmission {
public:
    // The repository, counters and messages are the data module's; state the main window's.
    TTemplateSubmission(Tdm_main &dm, TMainState &state, TSubmitDialogs dialogs);

    // Submits template iMainCode / iVerNum. sJobType is the job-type text of the template open
    // in the window, written for every job; sGlobalVars and sProcServer its IMP_MAIN.sCustFld2
    // and sCustFld3. Messages, and the text of a database error (after what it spoilt was
    // rolled back), go to the error box.
    TSubmitOutcome Submit(qint64 iMainCode, qint64 iVerNum, const QString &sJobType, const QString &sGlobalVars,
                          const QString &sProcServer);

    // The submit button's reset of the main window's submission fields.
    static void ResetSubmissionFields(TMainState &state);

private:
    enum class TJobKind { Main, FollowUp, ParallelOfMain, ParallelOfFollowUp };
    struct TPlannedJob {
        qint64 code = 0, ver = 0;
        TJobKind kind = TJobKind::Main;
        int followUp = -1;  // a follow-up's parallel job: the follow-up's position in the chain
        std::vector<TJobSequenceRow> sequences;
        TJobProcedureValues procedures;
        qint64 jobCode = 0;
    };

    bool templateExists(qint64 code, qint64 ver, qint64 *nextCode = nullptr, qint64 *nextVer = nullptr);
    std::vector<std::pair<qint64, qint64>> parallelTemplates(qint64 code, qint64 ver);
    // The chain from (code, ver) along the next-template links, (code, ver) first. False with the
    // message in `failure` when a template is missing (the chain then holds the templates met
    // before it) or when the chain leads back into itself (the chain is then empty).
    bool walkChain(qint64 code, qint64 ver, const QString &missingText, std::vector<std::pair<qint64, qint64>> &chain,
                   QString &failure);
    // The job's prompts; false when one was cancelled.
    bool askPrompts(TPlannedJob &job);
    TJobSubmission queueRow(const TPlannedJob &job) const;
    void error(const QString &text) const;

    Tdm_main &dm_;
    TMainState &state_;
    TSubmitDialogs dialogs_;
    QString sJobType_, sGlobalVars_, sProcServer_;
};

} // namespace vx::client
