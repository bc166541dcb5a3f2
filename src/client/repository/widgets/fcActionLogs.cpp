/*
 * Builds one window for two kinds of log, with the kind given to the constructor choosing names,
 * size, search bar and placement. The view holds the query and does the sorting and purging, while
 * the window binds that query to the grid and sets the columns again after each sort or purge. The
 * first show opens the log through FormShow; closing detaches the grid and then closes the view.
 * One flag makes the opening run once, another tells the destructor that the closing is already
 * done.
 */
#include "fcActionLogs.h"

#include "GridSearchBar.h"
#include "ListExport.h"

#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

TActionLogWindow::TActionLogWindow(const TShellContext &context, TLogKind kind, QWidget *parent)
    : Tfc_base(parent), context_(context),
      view_(std::make_unique<TActionLogView>(*context.dm, *context.state, *context.state->OSecurity, kind))
{
    const bool system = kind == TLogKind::System;
    setObjectName(system ? QStringLiteral("fc_SysLog") : QStringLiteral("fc_TemplateLog"));
    setWindowTitle(view_->Caption());
    resize(system ? 1000 : 770, 480);

    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(6, 6, 6, 6);
    grid = new TMyDBGrid(clientArea());
    grid->setObjectName(system ? QStringLiteral("dbgSysLog") : QStringLiteral("dbgTempLog"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    if (system) {
        searchBar = new TGridSearchBar(grid, clientArea());
        column->addWidget(searchBar);
    }
    column->addWidget(grid, 1);
    auto *buttons = new QHBoxLayout();
    btnExport = new QPushButton(QStringLiteral("Export List"), clientArea());
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnPurge = new QPushButton(QStringLiteral("Purge"), clientArea());
    btnPurge->setObjectName(QStringLiteral("btnPurge"));
    for (QPushButton *b : {btnExport, btnPurge}) {
        b->setMinimumSize(95, 25);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    grid->horizontalHeader()->setSectionsClickable(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { TitleClick(c); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnPurge, &QPushButton::clicked, this, [this] { btnPurgeClick(); });
}

TActionLogWindow::~TActionLogWindow()
{
    // The grid is a child widget and is destroyed after view_, so it has to let go of the view's
    // query here.
    grid->SetDataSet(nullptr);
    // A window freed without closing still gives the query back.
    if (!closed_)
        view_->Close();
}

void TActionLogWindow::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // Qt sends a show event after every hide as well, and the log must not be opened and placed
    // anew each time.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TActionLogWindow::event(QEvent *event)
{
    // Placed again at each activation: the System Log against the main window, the Template Log
    // at its fixed top.
    if (event->type() == QEvent::WindowActivate && shown_) {
        if (view_->Kind() == TLogKind::Template)
            move(x(), 122);
        else if (context_.setFormPosition)
            context_.setFormPosition(this, 4);
    }
    return Tfc_base::event(event);
}

void TActionLogWindow::FormShow()
{
    RunShowingError([this] { view_->Show(); });
    grid->SetDataSet(&view_->Query());
    showColumns();
    if (searchBar)
        searchBar->FillColumns();
    const bool entries = view_->HasEntries();
    btnExport->setEnabled(entries);
    btnPurge->setEnabled(entries);
    if (context_.setFormPosition)
        context_.setFormPosition(this, view_->Kind() == TLogKind::System ? 4 : 3);
    // Only the width is fixed, and the centring keeps the current y. With a main window 1170 wide
    // at left 100, the left edge becomes 100 + (1170 - 770) / 2 = 300.
    if (view_->Kind() == TLogKind::Template) {
        resize(770, height());
        if (context_.mainWindow) {
            const QRect main = context_.mainWindow->frameGeometry();
            move(main.left() + (main.width() - width()) / 2, y());
        }
    }
    grid->setFocus();
}

void TActionLogWindow::showColumns()
{
    ShowAdminGrid(grid, view_->Columns);
}

void TActionLogWindow::TitleClick(int column)
{
    TQueryDataSet *ds = grid->DataSet();
    // The grid column serves directly as a field index, so it is checked against the field count
    // before use.
    if (!ds || column < 0 || column >= ds->FieldCount())
        return;
    // The name is held as a copy, so it stays valid while the sort works on the same query.
    const QString field = ds->FieldDef(column).Name;
    RunShowingError([&] { view_->SortBy(field); });
    showColumns();
}

void TActionLogWindow::btnPurgeClick()
{
    bool purged = false;
    RunShowingError([&] { purged = view_->Purge(); });
    // A purge that did not happen, or that left entries behind, keeps both buttons usable.
    if (purged && !view_->HasEntries()) {
        btnPurge->setEnabled(false);
        btnExport->setEnabled(false);
    }
    showColumns();
}

void TActionLogWindow::btnExportClick(const QString &fileName)
{
    RunShowingError([&] {
        ExportListToCsv(this, grid, *context_.dm, QStringLiteral("Comma Delimited files (*.csv)"), fileName);
    });
}

void TActionLogWindow::closeEvent(QCloseEvent *event)
{
    // The grid is detached before the query closes, so that it does not read a closed query.
    // closed_ then keeps the destructor from closing the view a second time.
    grid->SetDataSet(nullptr);
    view_->Close();
    closed_ = true;
    Tfc_base::closeEvent(event);
}

} // namespace vx::client
