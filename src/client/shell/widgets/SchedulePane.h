#pragma once
// The schedule view of the main window: the month calendar and the half-hour schedule grid on
// the left, and the page control with the "Scheduled Jobs" list (pop-up menu of job commands)
// and the "Job Chart" on the right.
//
// How the main window uses it:
//   auto *pane = new TSchedulePane(context, parent);   // context: state, dm, editors (rights
//                                                      // unused); the pane installs nothing
//   SetView(false)  -> pane->ShowView();   // loads the list, the grid and the calendar's bold
//                                          // days and starts the 60-second refresh (tmSchJobs)
//   SetView(true)   -> pane->HideView();   // stops the refresh
//   resize, editor submissions, job windows closing -> pane->Refresh();   // btnRefreshClick
// A "Ready" template row dropped on a future cell of the grid opens its editor in view mode
// with the slot set. The template list is hidden while this view is shown, so such rows come
// from another window that drags template rows. The windows of other parts open through
// TWindowRegistry (the program's instance unless the constructor is given another):
// "Tfc_SystemMonitor" (job details), "Tfc_JobCntMgr" (iJobCode), "Tfc_SchJobAffinity"
// (SvrAffinity, JobAffinity).
#include "ShellContext.h"
#include "client/shell/ucJobChartBuilder.h"
#include "client/shell/ucSchduler.h"
#include "client/shell/ucScheduledJobs.h"

#include <QCalendarWidget>
#include <QTimer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QMimeData;
class QSlider;
class QTabWidget;

namespace vx::client {

class TMyDBGrid;
class TMyStringGrid;
class TWindowRegistry;

// The month calendar: a selection of up to 7 days (a click selects one day, a click with Shift
// extends the selection from its first day), dates from 1 January 2015 to 1 December 2050, and
// the days on which jobs run next in bold.
class TScheduleCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TScheduleCalendar(QWidget *parent = nullptr);
    QDate SelectionStart() const { return start_; }
    QDate SelectionEnd() const { return end_; }
    // Selects from start to end, limited to the calendar's rules.
    void SetSelection(QDate start, QDate end);
    // The bold days of the month shown (slots holding 0 are ignored).
    void SetBoldDays(int year, int month, const std::array<unsigned, 31> &days);
    // Asked whenever another month is shown: the pane answers with SetBoldDays.
    std::function<void(int year, int month)> OnGetMonthInfo;

signals:
    void SelectionRangeChanged();

private:
    void dayClicked(QDate date);
    void paintSelection();
    QDate start_, end_;
    QList<QDate> bold_;
};

class TSchedulePane : public QWidget {
    Q_OBJECT
public:
    explicit TSchedulePane(const TShellContext &context, QWidget *parent = nullptr,
                           TWindowRegistry *registry = nullptr);
    ~TSchedulePane() override;

    void ShowView();
    void HideView();
    // btnRefreshClick: while the view is shown; failures are swallowed (the list keeps what it
    // could load).
    void Refresh();
    // Rebuilds the schedule grid for the calendar's selection and refills its cells.
    void RebuildSchedule();
    void RebuildChart();

    // The schedule grid's job drop-down for a cell (hidden when the cell has no jobs), and the
    // choice of one of its entries (the job list moves to that job).
    void ShowCellJobs(int column, int row);
    void ChooseEntry(const QString &entry);
    // A chart cell chosen: the job list moves to its job; the hint names the template.
    void SelectChartCell(int column, int row);
    // A template row dropped on a cell: a "Ready" template on a future day cell sets dtSlot and
    // bSubmit and opens its editor in view mode; anything else does nothing. True when opened.
    bool DropTemplate(const QMimeData *data, int column, int row);

    // The pop-up menu's commands.
    void UpdateCommandStates();
    void LockJob();
    void DeleteJob();
    // The save dialog is skipped when a file is given.
    void ExportJobs(const QString &fileName = QString());
    void OpenDetails();
    void OpenSuspendResume();
    void OpenAffinity();

    TScheduleCalendar *Calendar() const { return calendar_; }
    TMyStringGrid *ScheduleGrid() const { return schedule_; }
    TMyDBGrid *JobGrid() const { return jobGrid_; }
    TMyStringGrid *ChartGrid() const { return chart_; }
    QTabWidget *Pages() const { return pages_; }
    QListWidget *JobDropDown() const { return dropDown_; }
    QMenu *JobsMenu() const { return menu_; }
    QAction *LockAction() const { return lockAction_; }
    QAction *DeleteAction() const { return deleteAction_; }
    QAction *AffinityAction() const { return affinityAction_; }
    QAction *DetailsAction() const { return detailsAction_; }
    QString ChartHint() const;
    Tuc_Scheduler &Scheduler() { return *scheduler_; }
    TScheduledJobs &Jobs() { return *jobs_; }
    QTimer &RefreshTimer() { return tmSchJobs_; }
    const TJobChartCells &Chart() const { return chartCells_; }

    // The search row above the list: Enter in the search box or the search button finds the
    // next row after the current one whose chosen column holds (or with "  Exact Match"
    // ticked, equals) the text; at the end "Finished searching." and the first row.
    void SearchJobs();
    QComboBox *SearchColumns() const { return cboJobFieldSearch_; }
    QLineEdit *SearchText() const { return edcboJobFieldSearch_; }
    QCheckBox *ExactMatch() const { return chkExactMatch_; }
    // A click on a column title: the list ordered by its field, the title marked with the
    // direction. The direction is shared with the template list: the main window points the
    // pane at its sPreOrder and sPreFldName (the pane keeps its own until then).
    void SortByColumn(int column);
    void SetSortState(QString *sPreOrder, QString *sPreFldName);
    // The detail panel's value for a field of TScheduledJobs::DetailFields.
    QString DetailText(const QString &field) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildJobGrid();
    void buildChart();
    void buildMenu();
    void openWindow(const QString &className, const QVariantMap &handOver, const QString &caption = QString());
    void reloadSchedule();
    // The grid's side wide enough for whole day captions of the first selection.
    void fitDayCaptions(int timeWidth, int scrollBar);
    void askBoldDays(int year, int month);
    void setChartZoom(int position);
    // Stops the refresh timer while a command runs; restarts it when the view is shown.
    template <typename F>
    void withTimerStopped(F work);

    TShellContext context_;
    TWindowRegistry *registry_;
    std::unique_ptr<TScheduledJobs> jobs_;
    std::unique_ptr<Tuc_Scheduler> scheduler_;
    TScheduleCalendar *calendar_ = nullptr;
    TMyStringGrid *schedule_ = nullptr;
    QListWidget *dropDown_ = nullptr;
    QTabWidget *pages_ = nullptr;
    TMyDBGrid *jobGrid_ = nullptr;
    TMyStringGrid *chart_ = nullptr;
    QSlider *zoom_ = nullptr;
    QMenu *menu_ = nullptr;
    QAction *detailsAction_ = nullptr, *exportAction_ = nullptr, *deleteAction_ = nullptr, *lockAction_ = nullptr,
            *suspendAction_ = nullptr, *affinityAction_ = nullptr;
    QTimer tmSchJobs_;
    TJobChartCells chartCells_;
    bool shown_ = false;

    // The list's page: the search row, the list and the detail panel below it.
    void buildJobPage();
    void buildSearchRow(QWidget *page);
    void buildDetailPanel(QWidget *page);
    void updateJobDetails();
    // The list's columns in their order, titled, sized and the sort marked, whenever the list
    // is (re)opened; the search columns follow.
    void arrangeJobColumns();
    void fillSearchColumns();
    // A column dragged to or from the first position goes back where it came from.
    void keepFirstColumn(int logical, int oldVisual, int newVisual);

    QComboBox *cboJobFieldSearch_ = nullptr;
    QLineEdit *edcboJobFieldSearch_ = nullptr;
    QCheckBox *chkExactMatch_ = nullptr;
    QList<QLabel *> detailValues_;
    QString ownPreOrder_, ownPreFldName_;
    QString *sPreOrder_ = &ownPreOrder_, *sPreFldName_ = &ownPreFldName_;
    bool arranging_ = false;
    // The list's sorted field and its title marker (empty until a title is clicked).
    QString sortedField_, sortedMarker_;
};

} // namespace vx::client
