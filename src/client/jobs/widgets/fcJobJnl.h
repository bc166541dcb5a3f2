#pragma once
// The two job history windows, one design over TJobHistory: "Job History" (Tfc_JobJnl) and
// "Scheduled Job History" (Tfc_SchJobJnl). The list of finished runs opens newest first, sorts
// by a clicked title, is searched and exported; "View" opens Job Details on the current run;
// "Delete" (and, for one template, "Delete All") deletes runs behind the wait form, on a
// connection of its own, and shows an error that stops it.
#include "client/common/widgets/fcbase.h"
#include "client/jobs/ucJobHistory.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QLabel;
class QPushButton;

namespace vx::client {

class TGridSearchBar;
class TMyDBGrid;
class TWindowRegistry;

class TJobHistoryWindow : public Tfc_base {
    Q_OBJECT
public:
    TJobHistoryWindow(const TShellContext &context, THistoryKind kind, QWidget *parent = nullptr,
                      TWindowRegistry *registry = nullptr);
    ~TJobHistoryWindow() override;

    TJobHistory &History() { return *history_; }

    TMyDBGrid *dbgrdSource;
    TGridSearchBar *searchBar;
    QPushButton *btnSysMonitor, *btnRefresh, *btnExport, *btnDelete, *btnDeleteAll, *btnClose;
    QLabel *lblRecord;

    void FormShow();
    void UpdateButtons();
    void btnSysMonitorClick();
    void btnRefreshClick();
    void btnExportClick(const QString &fileName = QString());
    void btnDeleteClick();
    void btnDeleteAllClick();
    void TitleClick(int column);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrangeColumns();
    // Deletes the runs behind the wait form; an error is shown. The list is refreshed.
    void deleteRuns(const std::vector<TRunKey> &runs);

    TShellContext context_;
    TWindowRegistry *registry_;
    std::unique_ptr<TJobHistory> history_;
    bool shown_ = false;
    bool closed_ = false;
};

class Tfc_JobJnl : public TJobHistoryWindow {
    Q_OBJECT
public:
    explicit Tfc_JobJnl(const TShellContext &context, QWidget *parent = nullptr, TWindowRegistry *registry = nullptr)
        : TJobHistoryWindow(context, THistoryKind::Immediate, parent, registry)
    {
    }
};

class Tfc_SchJobJnl : public TJobHistoryWindow {
    Q_OBJECT
public:
    explicit Tfc_SchJobJnl(const TShellContext &context, QWidget *parent = nullptr, TWindowRegistry *registry = nullptr)
        : TJobHistoryWindow(context, THistoryKind::Scheduled, parent, registry)
    {
    }
};

} // namespace vx::client
