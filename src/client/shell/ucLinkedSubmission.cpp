#include "ucLinkedSubmission.h"

#include "ucMainState.h"
#include "ucTemplateEditors.h"
#include "ucTemplateFlows.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <memory>

namespace vx::client {

namespace {

// The job codes of a list joined with ",".
QList<double> JobCodes(const QString &list)
{
    QList<double> codes;
    for (const QString &piece : list.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double code = piece.trimmed().toDouble(&ok);
        if (!ok)
            throw EVxError(QStringLiteral("Invalid job code \"%1\" in the submitted job list").arg(piece));
        codes.append(code);
    }
    return codes;
}

} // namespace

TLinkedSubmission::TLinkedSubmission(TMainState &state, Tdm_main &dm, TTemplateEditors &editors,
                                     TTemplateFlows &flows, TWaitRunner runWaiting, TChainView view)
    : state_(state), dm_(dm), editors_(editors), flows_(flows), runWaiting_(std::move(runWaiting)),
      view_(std::move(view))
{
    SubmitNextTimer.setInterval(200);
    SubmitNextTimer.setSingleShot(true);
    QObject::connect(&SubmitNextTimer, &QTimer::timeout, [this] {
        // Nothing may leave a timer through the event loop: the error is shown, and the
        // template list frozen for the chain is released.
        try {
            SubmitNextTimerTimer();
        } catch (...) {
            const QString text = ExceptionText(std::current_exception());
            if (state_.bSubmitNext)
                SetsubmitNextTemplate(false);
            DisplayErrorBox(text);
        }
    });
}

void TLinkedSubmission::UpdateJobsList()
{
    const QList<double> jobs = JobCodes(state_.sJobsList);
    const QList<double> parallel = JobCodes(state_.sParellelJobList);
    const QString chain = QString(state_.sJobsList).replace(u',', u'>');
    DbConnection &db = *dm_.dbMain;
    // One short transaction: the dispatcher must never see half a chain.
    db.inOwnTransaction([&] {
        SqlStatement list(db);
        list.setSql("update Sys_Jobs_Que set sjobsList=:sjobsList where iJobCode=:iJobCode");
        for (double job : jobs) {
            list.setValue(u"sjobsList", chain);
            list.setValue(u"iJobCode", job);
            list.exec();
        }
        if (!(state_.bWaitForParellelJobs && state_.bHasNextJob) || jobs.isEmpty())
            return;
        SqlStatement wait(db);
        wait.setSql("insert into SYS_JOBS_QUE_PRL (IMAINJOBCODE,IINVOKEDJOBCODE,IPRLJOBCODE,IWAITFORPRLJOBS,"
                    "IMAXWAITTIME)"
                    "values(:IMAINJOBCODE,:IINVOKEDJOBCODE,:IPRLJOBCODE,:IWAITFORPRLJOBS,:IMAXWAITTIME)");
        for (double job : parallel) {
            wait.setValue(u"IMAINJOBCODE", state_.iMainJobCode);
            wait.setValue(u"IINVOKEDJOBCODE", jobs.first());
            wait.setValue(u"IPRLJOBCODE", job);
            wait.setValue(u"IWAITFORPRLJOBS", 1);
            wait.setValue(u"IMAXWAITTIME", state_.iMaxWaitTimeForNextJob);
            wait.exec();
        }
    });
    // Written once: another editor closing later must not insert the wait rows again.
    state_.sJobsList.clear();
    state_.sParellelJobList.clear();
}

void TLinkedSubmission::SetsubmitNextTemplate(bool before)
{
    if (before) {
        state_.bSubmitNext = true;
        if (view_.freezeTemplateList)
            view_.freezeTemplateList(true);
    } else {
        if (view_.freezeTemplateList)
            view_.freezeTemplateList(false);
        state_.bSubmitNext = false;
    }
}

bool TLinkedSubmission::FindNextSubmitTemplate()
{
    call(view_.selectRootFolder);
    state_.bFound = false;
    TQueryDataSet &all = *dm_.qry_Imp_Main;
    if (all.Statement().hasParam(u"sRecord_Type"))
        all.SetParam(QStringLiteral("sRecord_Type"), QStringLiteral("DPT"));
    auto rows = std::make_shared<TDataSetRows>(all.RowsRequest());
    auto read = std::make_shared<bool>(false);
    // The rows are read on the worker's connection; the dataset is filled and walked here.
    runWaiting_([rows, read](TWaitWorkContext &context) {
        rows->Read(context.Connection());
        *read = true;
    });
    // A wait form already showing runs nothing: the rows are then read here, so that the list
    // is not emptied and the next template still found.
    if (!*read)
        rows->Read(all.Connection());
    all.DisableControls();
    try {
        all.InstallRows(std::move(*rows));
        for (all.First(); !all.Eof(); all.Next())
            if (all.Number(QStringLiteral("iMainCode")) == state_.iNextMainCode &&
                all.Number(QStringLiteral("iVerNum")) == state_.iNextVersion) {
                state_.bFound = true;
                break;
            }
    } catch (...) {
        all.EnableControls();
        throw;
    }
    all.EnableControls();
    return state_.bFound;
}

QObject *TLinkedSubmission::submitNextTemplate()
{
    call(view_.processMessages);
    state_.Open_type = mytView;
    if (!FindNextSubmitTemplate()) {
        endChain();
        return nullptr;
    }
    try {
        const QList<QObject *> open = state_.lstList;
        for (auto it = open.crbegin(); it != open.crend(); ++it) {
            TTemplateEditor *editor = TTemplateEditors::editorOf(*it);
            if (!editor || editor->iMainCode() != state_.iNextMainCode || editor->iVerNum() != state_.iNextVersion)
                continue;
            editor->restoreAndShow();
            if (view_.closeEditor)
                view_.closeEditor(*it);
            call(view_.processMessages);
        }
    } catch (...) {
        // An editor that fails to close ends the walk and the chain, and no new editor opens;
        // the error goes to the caller.
        endChain();
        throw;
    }
    if (view_.hourglass)
        view_.hourglass(true);
    QObject *editor = flows_.CreatefcConfigForm(true);
    if (view_.hourglass)
        view_.hourglass(false);
    return editor;
}

void TLinkedSubmission::endChain()
{
    // Nothing will release the list or write the chain if no editor opens: the chain ends with
    // the jobs submitted so far.
    state_.iNextMainCode = 0;
    state_.iNextVersion = 0;
    SetsubmitNextTemplate(false);
    UpdateJobsList();
}

void TLinkedSubmission::SubmitNextTimerTimer()
{
    SubmitNextTimer.stop();
    state_.bSubmit = false;
    SetsubmitNextTemplate(true);
    submitNextTemplate();
}

void TLinkedSubmission::EditorClosed(bool openedForParallel, bool editorSubmitNext)
{
    const bool nextNamed = state_.iNextMainCode != 0;
    // A failed write still ends the submission and releases the list; then it is raised again.
    std::exception_ptr failed;
    if (!nextNamed && !openedForParallel) {
        try {
            UpdateJobsList();
        } catch (...) {
            failed = std::current_exception();
        }
    }
    if (state_.bSubmit)
        call(view_.refreshSchedule);
    state_.bSubmit = false;
    if (editorSubmitNext)
        SetsubmitNextTemplate(false);
    if (nextNamed)
        SubmitNextTimer.start();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace vx::client
