#pragma once
// What the main window does for a submission of linked jobs once the template editor closes:
// it writes the chain's job list into every job row and the rows that make the chain wait for
// its parallel jobs (the processing server reads both), or, when the submitted template names a
// next template, it finds that template in the template list and opens an unlisted editor on it
// that submits it as the next job of the chain. The submission's values are TMainState's fields,
// filled by the editor and its dialogs.
//
// The main window makes one with the wait form as its runner,
//   [window](TWaitWork work) { CreatePleaseWait().CallBack(window, std::move(work)); }
// and calls EditorClosed from every template editor's close.
#include "client/foundation/ucWaitWork.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace vx::client {

class TMainState;
class Tdm_main;
class TQueryDataSet;
class TTemplateEditors;
class TTemplateFlows;

// Runs work behind the wait form: on a worker with its own connection; what it raised is raised
// again to the caller.
using TWaitRunner = std::function<void(TWaitWork work)>;

// What the chain asks of the windows; a hook left empty does nothing.
struct TChainView {
    // The template list disabled (true) or enabled again (false); while frozen it shows through
    // the window's own data source and the shared one lists every template.
    std::function<void(bool frozen)> freezeTemplateList;
    // Selects the folder tree's root, which lists every template.
    std::function<void()> selectRootFolder;
    std::function<void()> processMessages;
    std::function<void(bool busy)> hourglass;
    // Asks an open editor to close as its Close button does.
    std::function<void(QObject *editor)> closeEditor;
    // Refreshes the schedule view (a submission dropped on the schedule grid has ended).
    std::function<void()> refreshSchedule;
};

class TLinkedSubmission {
public:
    TLinkedSubmission(TMainState &state, Tdm_main &dm, TTemplateEditors &editors, TTemplateFlows &flows,
                      TWaitRunner runWaiting, TChainView view = {});

    // The chain's job list (the codes of sJobsList joined with ">") into each of its rows and,
    // when the chain waits for its parallel jobs and has a next job, one wait row per parallel
    // job; one short transaction. Both lists are emptied afterwards, so a later editor close
    // writes nothing again.
    void UpdateJobsList();

    // Freezes (true) or releases (false) the template list around a next-template submission.
    void SetsubmitNextTemplate(bool before);
    // Positions the all-templates dataset on the template iNextMainCode / iNextVersion, its rows
    // read behind the wait form; bFound tells whether it is there.
    bool FindNextSubmitTemplate();
    // Opens an unlisted editor in view mode on the next template, after closing the open editors
    // of that template. When the template is not listed, or an open editor of it fails to close,
    // no editor opens: the list is released, the next template forgotten and the chain so far
    // written (the closing error is then raised again). Null when no editor opened.
    QObject *submitNextTemplate();

    // The one-shot timer the closing editor starts when a next template is named (200 ms); an
    // error of its run is shown in the error box.
    QTimer SubmitNextTimer;
    void SubmitNextTimerTimer();

    // The template editor has closed: starts the next-template road when a next template is
    // named, otherwise writes the chain's links (not for an editor opened for a parallel
    // template); ends a submission dropped on the schedule grid; releases the list after a
    // next-template submission. A failed write is raised once the rest is done.
    void EditorClosed(bool openedForParallel, bool editorSubmitNext);

private:
    // The chain ends without a next editor: list released, next template forgotten, the jobs
    // so far linked.
    void endChain();
    void call(const std::function<void()> &hook) const
    {
        if (hook)
            hook();
    }

    TMainState &state_;
    Tdm_main &dm_;
    TTemplateEditors &editors_;
    TTemplateFlows &flows_;
    TWaitRunner runWaiting_;
    TChainView view_;
};

} // namespace vx::client
