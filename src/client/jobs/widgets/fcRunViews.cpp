/*
 * Shows one of several lists about a single job run, the kind being fixed by the TRunView given to
 * the constructor. TRunViews supplies what differs between the kinds: class name, captions,
 * columns, the query and whether export is allowed. The first show event calls FormShow, which
 * takes the run from the window's dynamic properties, opens the data set on it and attaches the
 * grid. The run reference is kept, because the plug-in check and the window opened by btnOutbound
 * use it too.
 */
#include "fcRunViews.h"

#include "JobListGrid.h"

#include "client/common/ucGridServices.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/repository/widgets/ListExport.h"
#include "client/shell/widgets/AdminWindowParts.h"
#include "client/shell/widgets/WindowRegistry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

// A null registry falls back to the shared one. The data set is bound to the main database here
// but stays unopened until FormShow.
TRunViewWindow::TRunViewWindow(const TShellContext &context, TRunView view, QWidget *parent, TWindowRegistry *registry)
    : Tfc_base(parent), context_(context), view_(view),
      registry_(registry ? registry : &TWindowRegistry::instance()),
      ds_(std::make_unique<TQueryDataSet>(*context.dm->dbMain))
{
    // A class name such as "Tfc_X" gives the object name "fc_X".
    setObjectName(TRunViews::ClassName(view).replace(QStringLiteral("Tfc_"), QStringLiteral("fc_")));
    setWindowTitle(TRunViews::Caption(view));
    resize(900, 450);

    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(6, 6, 6, 6);
    grid = CreateJobListGrid(clientArea(), "dbgList");
    // The database errors are read cell by cell; the other lists by row.
    grid->setSelectionBehavior(view == TRunView::DatabaseErrors ? QAbstractItemView::SelectItems
                                                                : QAbstractItemView::SelectRows);
    column->addWidget(grid, 1);
    auto *buttons = new QHBoxLayout;
    btnExport = new QPushButton(view == TRunView::Outbound ? QStringLiteral("Export") : QStringLiteral("Export List"),
                                clientArea());
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnOutbound = new QPushButton(QStringLiteral("Pulg-in"), clientArea());
    btnOutbound->setObjectName(QStringLiteral("btnOutbound"));
    // Stays hidden until FormShow finds that the run's destination is a plug-in, which it checks
    // only for the rejected records.
    btnOutbound->setVisible(false);
    btnClose = new QPushButton(QStringLiteral("Close"), clientArea());
    btnClose->setObjectName(QStringLiteral("pbtnCloseBase"));
    for (QPushButton *b : {btnExport, btnOutbound}) {
        b->setMinimumSize(95, 25);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    btnClose->setMinimumSize(95, 25);
    buttons->addWidget(btnClose);
    column->addLayout(buttons);

    // The lambda drops the signal's checked flag, so the export runs with its default file name
    // argument.
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnOutbound, &QPushButton::clicked, this, &TRunViewWindow::btnOutboundClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    if (view == TRunView::DatabaseErrors)
        connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            // The clicked column serves directly as the field index, so the grid's columns have to
            // follow the order of the data set's fields.
            if (ds_->Active() && !ds_->IsEmpty() && index.isValid())
                ShowFieldValueBox(ds_.get(), ds_->FieldDef(index.column()).Name, QString());
        });
}

TRunViewWindow::~TRunViewWindow()
{
    // The data set is a member and is destroyed before the grid, which as a child widget lives
    // until the base destructor. Detaching it here keeps the grid from holding a pointer to a
    // deleted data set.
    grid->SetDataSet(nullptr);
}

void TRunViewWindow::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TRunViewWindow::FormShow()
{
    HideBaseControls();
    // Read once, at the first show; properties changed later have no effect on the list.
    run_ = TJobRunReference::FromHandOver({{QStringLiteral("iJobCode"), property("iJobCode")},
                                           {QStringLiteral("iJobRunSeq"), property("iJobRunSeq")},
                                           {QStringLiteral("iMainCode"), property("iMainCode")},
                                           {QStringLiteral("iVerNum"), property("iVerNum")}});
    RunShowingError([this] { TRunViews::Open(*ds_, view_, run_); });
    grid->SetDataSet(ds_.get());
    // If the query could not be opened the data set is inactive and counts as 0 rows, and both the
    // caption and the Export button follow from that.
    const int rows = ds_->Active() ? ds_->TotalRecordCount() : 0;
    ShowAdminGrid(grid, GridColumns(TRunViews::Columns(view_)));
    setWindowTitle(TRunViews::CaptionWithCount(view_, rows));
    btnExport->setEnabled(TRunViews::ExportEnabled(view_, rows));
    if (view_ == TRunView::DestinationRejected)
        RunShowingError([this] {
            // Asks the database about this template version's destination, under its own guard,
            // after the list is already set up.
            btnOutbound->setVisible(TRunViews::IsPluginDestination(*context_.dm->dbMain, run_.iMainCode, run_.iVerNum));
        });
}

void TRunViewWindow::btnExportClick(const QString &fileName)
{
    RunShowingError([&] {
        ExportListToCsv(this, grid, *context_.dm,
                        view_ == TRunView::OutputFiles ? QStringLiteral("Comma Delimited files (*.csv)")
                                                       : QStringLiteral("Comma Delimited files (*.*)"),
                        fileName);
    });
}

void TRunViewWindow::btnOutboundClick()
{
    RunShowingError([this] {
        // Passes on the same run this window was opened for, so the next window needs no selection
        // from the list.
        ShowRegisteredWindow(*registry_, context_, QStringLiteral("Tfc_OutboundErr"), QString(), run_.ToHandOver(), this);
    });
}

} // namespace vx::client
