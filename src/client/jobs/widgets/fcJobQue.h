#pragma once
// The job queue window ("Job Queue"): the immediate jobs the user may see on its first page,
// the chart of linked jobs on its second, kept current by a timer (8000 ms from creation,
// 10000 ms once the list page is chosen, 60000 ms on the chart page). Its commands view a job
// (Job Details, "Tfc_SystemMonitor" through the window registry), export the list, remove a
// job chain into the journal and search the list. While it exists the main window's
// scheduled-job pages are hidden (they share the queue query); afterwards they come back
// refreshed. Freed when it closes.
#include "client/common/widgets/fcbase.h"
#include "client/jobs/ucJobQueue.h"
#include "client/shell/ucJobChartBuilder.h"
#include "client/shell/widgets/ShellContext.h"

#include <QTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;

namespace vx::client {

class TMyDBGrid;
class TMyStringGrid;
class TWindowRegistry;

class Tfc_JobQue : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_JobQue(const TShellContext &context, QWidget *parent = nullptr, TWindowRegistry *registry = nullptr);
    ~Tfc_JobQue() override;

    QTabWidget *pgcntJobs;
    TMyDBGrid *dbgrdSource;
    TMyStringGrid *strJobSchChart;
    QSlider *TrackBar;
    QPushButton *btnJobDetail, *btnRefresh, *btnExport, *btnRemoveJob, *btnClose, *btnWord, *BitBtn1;
    QComboBox *cboFieldSearch;
    QLineEdit *edcboFieldSearch;
    QToolButton *btnSearch;
    QCheckBox *chExactSearch;
    QLabel *lblRecord;
    QTimer tmrRefreshJobList;

    TJobQueue &Queue() { return queue_; }
    const TJobChartCells &Chart() const { return chart_; }

    void UpdateJobButtons();
    void SetJobSchChart();
    // "Delete": the current row's job chain into the journal.
    void btnRemoveJobClick();
    // "Report": the job summary report of the current row (the progress window "TfcProgress").
    void btnWordClick();
    // "Export List"; the save dialog is skipped when a file is given.
    void btnExportClick(const QString &fileName = QString());
    void btnSearchClick();
    // "View" and a double click on the list: Job Details for the current row.
    void btnJobDetailClick();
    // "Print": the chart on the printer in landscape, two pages; the default printer when none
    // is given, an error box when there is none.
    void BitBtn1Click(QPrinter *printer = nullptr);
    void TrackBarChange(int position);
    // A chart cell chosen: the list moves to its job; the hint names the template.
    void strJobSchChartSelectCell(int column, int row);
    void strJobSchChartDblClick(int column, int row);

public slots:
    // The refresh of the "Refresh" button and of every timer tick; a Job Details window opened
    // from here calls it when its run has left the queue.
    void btnRefreshClick();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildListPage();
    QWidget *buildChartPage();
    QWidget *buildButtonPanel();
    void arrangeColumns();
    void pageChanged(int index);
    void keepFirstColumn(int logical, int oldVisual, int newVisual);
    void showMainSchedulePages(bool shown);

    TShellContext context_;
    TWindowRegistry *registry_;
    TJobQueue queue_;
    TJobChartCells chart_;
    bool shownOnce_ = false;
    bool arranging_ = false;
};

} // namespace vx::client
