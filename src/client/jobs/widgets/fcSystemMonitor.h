#pragma once
// "Job Details": one run of one job, thin over TJobRunMonitor. The run comes as hand-over
// properties (TJobRunReference::ToHandOver) or through SetRun before the window is shown. A run
// in the queue is polled at the data module's interval; when it leaves the queue the window
// says how it ended, has a job queue caller refresh its list (its "btnRefreshClick" slot) and
// closes. The per-run views, the processing log and the report open by class name through
// the window registry.
#include "client/common/widgets/fcbase.h"
#include "client/jobs/ucJobRunMonitor.h"
#include "client/shell/widgets/ShellContext.h"

#include <QDateTime>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vx::client {

class TMyDBGrid;
class TWindowRegistry;

class Tfc_SystemMonitor : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_SystemMonitor(const TShellContext &context, QWidget *parent = nullptr,
                               TWindowRegistry *registry = nullptr);
    ~Tfc_SystemMonitor() override;

    // The run to show, instead of the hand-over properties.
    void SetRun(const TJobRunReference &run) { run_ = run; haveRun_ = true; }
    TJobRunMonitor *Monitor() const { return monitor_.get(); }

    QWidget *pnlHeader;
    QLineEdit *edtStatus, *edtStarted, *edtCompleted, *edtSubmittedBy, *edtSubmittedOn, *edtProcSvr, *edtActivateDate,
        *edtTermDate, *edtJobsList;
    QLabel *lblActivateDate, *lblTermDate, *lblJobsList;
    QGroupBox *grpSource, *grpDestination, *grpResumeInfo;
    TMyDBGrid *dbgCOnfig, *dbgDestRes, *dbgResumeInfo;
    QPushButton *btnLog, *btnSuspend, *btnUnLock, *btnDBConfig, *btnWord, *btnClose;
    QMenu *mnuSource, *mnuDestination;
    QAction *miSequenceLog, *miJobLog, *miSrcRejected, *miParameters, *miDestRejected, *miOutputFiles, *miDBErrors;
    QLabel *StatusBar2Status;
    QTimer refreshTimer;

    // The clock of the elapsed time (tests fix it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // The poll of each timer tick.
    void refreshTimerTimer();
    void btnSuspendClick();
    void btnUnLockClick();
    void btnDBConfigClick();
    // "Report": the RTF report of the run, written behind the wait form; the file dialog is
    // skipped when a file is given.
    void btnWordClick(const QString &fileName = QString());

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormShow();
    // Shows what the latest refresh read; false when the window is closing.
    bool showRefresh(TJobRunMonitor::TRefresh result);
    void showHeader();
    void showCommands();
    void arrangeGrids();
    void leaveWithRefreshedCaller();
    void openView(const QString &className, const QString &caption);
    // "View Job Log ..." and "View Sequence Log ...": the record log of the run or of the
    // current sequence, for a completed run.
    void openInternalLog(bool sequence);
    QString reportsFolder() const;
    // Asks the catalogue's question and, after "Yes", writes; an error is shown.
    void askAndWrite(int message, const std::function<void()> &write);
    void withTimerStopped(const std::function<void()> &work);

    TShellContext context_;
    TWindowRegistry *registry_;
    TJobRunReference run_;
    bool haveRun_ = false;
    bool shown_ = false;
    bool closing_ = false;
    std::unique_ptr<TJobRunMonitor> monitor_;
};

} // namespace vx::client
