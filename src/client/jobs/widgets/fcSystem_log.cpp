/*
 * Builds one window over a TProcessingLog and settles on its first show which of two modes it has.
 * The constructor only lays out widgets and connects signals; the log is opened in FormShow, so
 * the opener can set the hand-over properties between construction and show. Both grids show data
 * sets that belong to log_, which ties their lifetime to it. The click handlers run the log's work
 * and the exports through RunShowingError, then bring columns and buttons back in line where the
 * work may have changed them.
 */
#include "fcSystem_log.h"

#include "JobListGrid.h"

#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/GridDrawing.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/jobs/ucJobRunReference.h"
#include "client/repository/widgets/GridSearchBar.h"
#include "client/repository/widgets/ListExport.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

const std::vector<TGridColumnInfo> kActivityColumns{
    {"IJOBCODE", "Job ID", 70},         {"IMAINCODE", "Template ID", 80},       {"IVERNUM", "Version", 60},
    {"SNAME", "Template Name", 250},    {"DTDATETIME", "Action Date Time", 150}, {"SUSER", "Action By", 100},
    {"SACTIVITY", "Action", 100},       {"SPROCSVR", "Computer Name", 130}};
const std::vector<TGridColumnInfo> kMessageColumns{{"DTDATETIME", "Date Time", 150}, {"SMSG", "Message", 700}};

} // namespace

// The data module, the state and its OSecurity are dereferenced while the log is built, so the
// context must hold them before this window is made.
Tfc_System_log::Tfc_System_log(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context),
      log_(std::make_unique<TProcessingLog>(*context.dm, *context.state, *context.state->OSecurity))
{
    setObjectName(QStringLiteral("fc_System_log"));
    setWindowTitle(QStringLiteral("Processing Log"));
    resize(1000, 620);

    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(6, 6, 6, 6);
    dbgJobLog = CreateJobListGrid(clientArea(), "dbgJobLog");
    searchBar = new TGridSearchBar(dbgJobLog, clientArea());
    column->addWidget(searchBar);
    column->addWidget(dbgJobLog, 3);

    gbAllErrs = new QGroupBox(QStringLiteral(" Processing Messages "), clientArea());
    gbAllErrs->setObjectName(QStringLiteral("gbAllErrs"));
    auto *all = new QVBoxLayout(gbAllErrs);
    dbgErrors = CreateJobListGrid(gbAllErrs, "dbgErrors");
    all->addWidget(dbgErrors);
    column->addWidget(gbAllErrs, 2);
    gbLastErr = new QGroupBox(QStringLiteral(" Last Processing Message "), clientArea());
    gbLastErr->setObjectName(QStringLiteral("gbLastErr"));
    auto *last = new QVBoxLayout(gbLastErr);
    mo_LastError = new QPlainTextEdit(gbLastErr);
    mo_LastError->setObjectName(QStringLiteral("mo_LastError"));
    mo_LastError->setReadOnly(true);
    mo_LastError->setMaximumHeight(60);
    last->addWidget(mo_LastError);
    column->addWidget(gbLastErr);

    auto *buttons = new QHBoxLayout;
    // Without a row the button joins the bottom row; with one it goes left-aligned into that
    // layout, which also makes it a child of the layout's own widget. Auto-default is off because
    // in a dialog Enter typed in another control could otherwise press a button.
    const auto button = [&](const char *name, const char *caption, QBoxLayout *row = nullptr) {
        auto *b = new QPushButton(QString::fromLatin1(caption), clientArea());
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(100, 25);
        b->setAutoDefault(false);
        if (row)
            row->addWidget(b, 0, Qt::AlignLeft);
        else
            buttons->addWidget(b);
        return b;
    };
    btnExport = button("btnExport", "Export List");
    // The messages' own "Export List" stands under the messages: two buttons of one caption are
    // told apart by the list they sit with.
    btnZivErrs = button("btnZivErrs", "Export List", all);
    btnZivErrs->setToolTip(QStringLiteral("Export the processing messages"));
    btnPurge = button("btnPurge", "Purge");
    buttons->addStretch(1);
    // The object name differs from the member's, so a lookup by object name has to ask for
    // "pbtnCloseBase".
    btnClose = button("pbtnCloseBase", "Close");
    column->addLayout(buttons);

    // Rows coloured by their activity over the selection's light blue.
    dbgJobLog->OnDrawColumnCell = [this](QPainter &p, const QRect &rect, int row, int c, const TCellState &state) {
        // Null before FormShow binds the data set and again after the destructor releases it;
        // cells then paint a background and no text.
        TQueryDataSet *ds = dbgJobLog->DataSet();
        const bool selected = state.Selected;
        const bool current = state.CurrentRow || state.Focused;
        p.fillRect(rect, QColor(TProcessingLog::ActivityBackground(selected, current)));
        // The activity is read from the row being painted, not from the current row, so each row
        // gets its own colour. The background tells selected and current apart, while the text
        // colour treats them as one.
        const QString activity = ds ? ds->RowDisplayText(row, ds->FieldIndex(QStringLiteral("sActivity"))) : QString();
        p.setPen(QColor(TProcessingLog::ActivityTextColour(activity, selected || current)));
        p.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, ds ? ds->RowDisplayText(row, c) : QString());
    };

    // QHeaderView emits sectionClicked only while its sections are clickable, so sorting by title
    // depends on this.
    dbgJobLog->horizontalHeader()->setSectionsClickable(true);
    connect(dbgJobLog->horizontalHeader(), &QHeaderView::sectionClicked, this, &Tfc_System_log::TitleClick);
    // The clicked signal carries a bool, which does not fit the handler's file name parameter; the
    // lambda drops it and leaves the name empty.
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnZivErrs, &QPushButton::clicked, this, [this] { btnZivErrsClick(); });
    connect(btnPurge, &QPushButton::clicked, this, &Tfc_System_log::btnPurgeClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Members are destroyed before the QWidget base deletes the child widgets. Without this release
// the grids would outlive log_ while still pointing at its data sets.
Tfc_System_log::~Tfc_System_log()
{
    dbgJobLog->SetDataSet(nullptr);
    dbgErrors->SetDataSet(nullptr);
}

void Tfc_System_log::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    if (context_.setFormPosition)
        context_.setFormPosition(this, 4);
    // The position is set again on each show, but the log is opened once: a window hidden and
    // shown again keeps its data and its mode. The flag also keeps the CurrentChanged connection
    // in FormShow from being made twice.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// The order matters: the run is set before the log opens, the data sets are bound before their
// columns are arranged, and the search bar is filled after that.
void Tfc_System_log::FormShow()
{
    HideBaseControls();
    // Job Details hands its run over; any other opener shows the whole log.
    if (property("sCaller").toString() == QLatin1String("Tfc_SystemMonitor") || property("iJobCode").isValid()) {
        // Either sign is enough: the caller's name without a job code, or a job code from another
        // caller. A property that was not set arrives here as an invalid QVariant.
        const TJobRunReference run = TJobRunReference::FromHandOver(
            {{QStringLiteral("iJobCode"), property("iJobCode")}, {QStringLiteral("iJobRunSeq"), property("iJobRunSeq")}});
        log_->SetRun(qint64(run.iJobCode), qint64(run.iJobRunSeq));
    }
    // The steps below run even when opening fails, so the window still gets its layout and button
    // states.
    RunShowingError([this] { log_->Open(); });
    dbgJobLog->SetDataSet(&log_->Activity());
    dbgErrors->SetDataSet(&log_->Messages());
    // Connected only after Open, so row changes during the opening do not reach FollowActivity.
    // The whole-log mode has no messages to follow.
    if (log_->RunMode())
        connect(&log_->Activity(), &TQueryDataSet::CurrentChanged, this, [this] { log_->FollowActivity(); });
    const bool runMode = log_->RunMode();
    btnPurge->setVisible(!runMode);
    gbAllErrs->setVisible(runMode);
    gbLastErr->setVisible(runMode);
    btnZivErrs->setVisible(runMode);
    mo_LastError->setPlainText(log_->LastMessage());
    arrangeColumns();
    searchBar->FillColumns();
    updateButtons();
    dbgJobLog->setFocus();
}

// Run after each step that may rebuild the grid's columns: the first open, a successful sort and a
// purge.
void Tfc_System_log::arrangeColumns()
{
    ShowAdminGrid(dbgJobLog, kActivityColumns);
    ShowAdminGrid(dbgErrors, kMessageColumns);
}

// A sort does not need this, since a new order does not change whether there are rows.
void Tfc_System_log::updateButtons()
{
    btnExport->setEnabled(log_->HasActivity());
    btnPurge->setEnabled(log_->HasActivity());
    btnZivErrs->setEnabled(log_->HasMessages());
}

// The clicked section number is used directly as the field number, so the grid must keep one
// section per field in the data set's order. With 8 fields, 0 to 7 are accepted and anything else
// is ignored.
void Tfc_System_log::TitleClick(int column)
{
    TQueryDataSet &ds = log_->Activity();
    if (column < 0 || column >= ds.FieldCount())
        return;
    const QString field = ds.FieldDef(column).Name;
    // Stays false when SortBy throws as well as when it declines, and the columns are then left as
    // they are.
    bool sorted = false;
    RunShowingError([&] { sorted = log_->SortBy(field); });
    if (sorted)
        arrangeColumns();
}

// Columns and buttons are brought up to date after a failed purge too, so they follow what the log
// holds at that point.
void Tfc_System_log::btnPurgeClick()
{
    RunShowingError([this] { log_->Purge(); });
    arrangeColumns();
    updateButtons();
}

void Tfc_System_log::btnExportClick(const QString &fileName)
{
    RunShowingError([&] {
        ExportListToCsv(this, dbgJobLog, *context_.dm, QStringLiteral("Comma Delimited files (*.csv)"), fileName);
    });
}

void Tfc_System_log::btnZivErrsClick(const QString &fileName)
{
    RunShowingError([&] {
        ExportListToCsv(this, dbgErrors, *context_.dm, QStringLiteral("Comma Delimited files (*.csv)"), fileName);
    });
}

} // namespace vx::client
