/*
 * Shows the internal record log of a run, or of one sequence, in a grid and exports it to a CSV
 * file. The constructor builds the window with an empty data set; Open has to be called next to
 * run the query and attach the rows. The grid then reads from the data set owned by this window,
 * and the context menu starts the export, which writes what the grid holds.
 */
#include "fcInternalLog.h"

#include "JobListGrid.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/FileDialogs.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucWaitWork.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/jobs/ucRunViews.h"
#include "client/repository/widgets/ListExport.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace vx::client {

Tfc_InternalLog::Tfc_InternalLog(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context), ds_(std::make_unique<TQueryDataSet>(*context.dm->dbMain))
{
    setObjectName(QStringLiteral("fc_InternalLog"));
    resize(1000, 500);
    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(6, 6, 6, 6);
    grpbx = new QGroupBox(clientArea());
    grpbx->setObjectName(QStringLiteral("grpbx"));
    auto *inner = new QVBoxLayout(grpbx);
    dbgrdSource = CreateJobListGrid(grpbx, "dbgrdSource");
    dbgrdSource->setContextMenuPolicy(Qt::CustomContextMenu);
    dbgrdSource->installEventFilter(this);
    inner->addWidget(dbgrdSource);
    column->addWidget(grpbx, 1);
    auto *menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("Export")), &QAction::triggered, this, [this] { ExportInternalLog(); });
    connect(dbgrdSource, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(dbgrdSource->viewport()->mapToGlobal(p)); });
}

// Detaches the grid first: the data set is a member and is destroyed before the base class deletes
// the child widgets, so the grid would otherwise point to a destroyed object.
Tfc_InternalLog::~Tfc_InternalLog()
{
    dbgrdSource->SetDataSet(nullptr);
}

void Tfc_InternalLog::Open(const TJobRunReference &run, qint64 iCfgCode, const QString &iCfgSeq)
{
    // Runs before anything else is touched, so if it throws, the title and the grid stay as they
    // were.
    TRunViews::OpenInternalLog(*ds_, run, iCfgCode);
    setWindowTitle(TRunViews::InternalLogCaption(iCfgCode));
    grpbx->setTitle(TRunViews::InternalLogGroupCaption(qint64(run.iJobCode), iCfgCode, iCfgSeq));
    dbgrdSource->SetDataSet(ds_.get());
    // A column beyond the nine known titles falls back to its own field name.
    std::vector<TGridColumnInfo> columns;
    // Titles as the statement names its columns (a server may fold their case).
    for (int c = 0; c < ds_->FieldCount(); ++c)
        columns.push_back({ds_->FieldDef(c).Name, TRunViews::InternalLogTitles().value(c, ds_->FieldDef(c).Name), 110,
                           true});
    ShowAdminGrid(dbgrdSource, columns);
}

void Tfc_InternalLog::ExportInternalLog(const QString &fileName)
{
    QString file = fileName;
    // The context menu passes no name, so the user is asked; cancelling that dialog leaves the
    // window open.
    if (file.isEmpty()) {
        file = SaveFileName(this, QString(), grpbx->title() + ".csv",
                            QStringLiteral("Comma Delimited files (*.csv)"),
                            QFileDialog::DontConfirmOverwrite);
        if (file.isEmpty())
            return;
    }
    try {
        // The grid and its rows belong to this thread: the export is the wait form's main-thread
        // step, so the form shows while the rows are written.
        bool written = false;
        CreatePleaseWait(window()).CallBack(this, [&](TWaitWorkContext &work) {
            work.OnMainThread([&] { written = ExportListToCsv(this, dbgrdSource, *context_.dm, QString(), file); });
        });
        if (written)
            DisplayInformationBox("Export completed successfully\r(" + QString::number(ds_->TotalRecordCount()) +
                                  ") Records");
    } catch (...) {
        DisplayErrorBox("Export Error: \r" + ExceptionText(std::current_exception()));
    }
    // Reached after a success, a failure or an export that wrote nothing, so the window closes in
    // each case.
    close();
}

bool Tfc_InternalLog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbgrdSource && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true swallows Ctrl+Delete before the grid sees it; other keys, plain Delete
        // included, go on to the base class.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier))
            return true;
    }
    return Tfc_base::eventFilter(watched, event);
}

} // namespace vx::client
