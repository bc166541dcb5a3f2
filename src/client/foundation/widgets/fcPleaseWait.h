#pragma once
// The shared wait form: a small borderless panel with a moving bar and the elapsed time, shown
// modally while a window's long work runs on a worker thread (TWaitWorker), or modeless while
// the caller works in steps itself (display-only mode). One instance, fc_PleaseWait, lives for
// the whole run.
#include "client/foundation/ucWaitWork.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QTimer;

namespace vx::client {

class TMyProgressBar;
class TQueryDataSet;

class Tfc_PleaseWait : public QDialog {
    Q_OBJECT
public:
    explicit Tfc_PleaseWait(QWidget *parent = nullptr);

    TMyProgressBar *LoadingProgBar;
    QLabel *lbTime;
    // Moves bar and clock in display-only mode (200 ms).
    QTimer *ShowOnlyTimer;

    // Runs `work` on a worker thread behind the modal form and returns when the form has closed;
    // what the work raised is raised again here, after the form closed. The work's connection is
    // a sibling of `base`, or of the repository connection of dm_main when none is given (none
    // at all when neither exists). While the form is showing, the call returns at once without
    // running anything. The work neither sees nor joins a transaction open on `base`: work that
    // must be undone as a whole opens its transaction on its own connection.
    void CallBack(QWidget *pi_Caller, TWaitWork work, const DbConnection *base = nullptr);
    // The same as CallBack; the two flags change nothing the user sees.
    void CallBackWithParams(QWidget *pi_Caller, TWaitWork work, bool pi_bQueue, bool pi_bSync,
                            const DbConnection *base = nullptr);
    // Opens `pi_Query` behind the form: its rows are read on a sibling of its connection and
    // installed on this thread; inside a transaction open on its connection they are read on that
    // connection, on this thread, so that the transaction's own rows are among them. A query that fails shows the database's message in the error box
    // once the bar has reached 100, and the form closes normally; false then, the query closed.
    // While the form is showing, false at once and the query left as it was.
    bool CallBackQuery(TQueryDataSet &pi_Query, QWidget *pi_Caller);
    // The message of the last failed query (empty after a run that succeeded).
    const QString &LastErrorText() const { return lastQueryError_; }

    // Display-only mode: modeless, the clock driven by ShowOnlyTimer.
    void StartShow();
    void StopShow();
    // Clock to 0 and "00:00:00".
    void ResetTime();

    // Escape and the window's close do nothing: the form closes when the work has ended (or
    // StopShow is called), never under running work.
    void reject() override {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // One step of bar and clock: the bar advances by 5 and starts over after 100.
    void progressStep();
    // Runs the work behind the modal form and returns once it has ended, `error` holding what it
    // raised; false (nothing run) when the form is already showing or the call comes from a worker.
    bool runShowing(QWidget *caller, TWaitWork work, const DbConnection *base, bool keepClock, bool queryMode,
                    std::exception_ptr &error);
    void workDone();
    void restoreCursors();

    TWaitWorker *worker_;
    QTimer *workTimer_;  // moves bar and clock while work runs (150 ms)
    QElapsedTimer startTime_;  // invalid: the clock has not started
    QPointer<QWidget> caller_;
    bool busy_ = false;
    bool queryMode_ = false;
    std::exception_ptr workError_;
    // The message shown when the work ends (a failed query).
    QString sWaitErrorText;
    QString lastQueryError_;  // kept after the form closed, for the caller
};

// The run's instance (null until created).
extern Tfc_PleaseWait *fc_PleaseWait;
// Creates the run's instance at start-up (once; later calls return it).
Tfc_PleaseWait &CreatePleaseWait(QWidget *parent = nullptr);

} // namespace vx::client
