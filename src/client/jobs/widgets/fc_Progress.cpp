/*
 * Writes one job summary on a worker while the window stands as the wait message. Showing the
 * window queues PrintJobSummary, which reads the run and works out the paths before the worker
 * starts. The worker leaves its outcome in error_ and sDocument, and finished reads them once the
 * worker has signalled its end, then closes the window.
 */
#include "fc_Progress.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/jobs/ucReports.h"
#include "client/shell/ucMainState.h"
#include "platform/vxDesktop.h"
#include "platform/vxFolders.h"

#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace vx::client {

TfcProgress::TfcProgress(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fcProgress"));
    setWindowTitle(QStringLiteral("Exporting to Word in progress "));
    setWindowFlag(Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("background: white;"));
    resize(320, 90);
    auto *column = new QVBoxLayout(clientArea());
    Label1 = new QLabel(QStringLiteral("Please Wait ... "), clientArea());
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    column->addWidget(Label1);
    connect(&worker_, &TWaitWorker::Finished, this, &TfcProgress::finished);
}

void TfcProgress::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    HideBaseControls();
    // The zero timer lets the show event return to the event loop first, so the window can appear
    // before the work begins.
    if (!bPrinting)
        QTimer::singleShot(0, this, &TfcProgress::PrintJobSummary);
}

// Two shows before the timer fires queue two calls; the second one ends here.
void TfcProgress::PrintJobSummary()
{
    if (bPrinting)
        return;
    bPrinting = true;
    // The codes are read as doubles, which hold whole numbers exactly up to 2^53. A property that
    // was not set gives 0.
    const qint64 job = qint64(property("iJobCode").toDouble());
    const qint64 run = qint64(property("iJobRunSeq").toDouble());
    const QString folder =
        TucReports::ReportsFolder(context_.state ? context_.state->sReportingPath : QString(), context_.dm->sPath);
    const QString documents = platform::SpecialFolder(platform::kUserDocuments);
    QDir().mkpath(documents);
    const QString output = TucReports::NewDocumentName(documents, job, run);
    // The paths and codes are captured by value because this method returns while the work is
    // still running. The report is built inside the work so that it uses the worker's connection
    // rather than dbMain.
    worker_.Start(context_.dm->dbMain.get(), [this, folder, job, run, output](TWaitWorkContext &ctx) {
        TucReports report(ctx.Connection());
        const TSummaryResult r = report.PrintReport(folder + QStringLiteral("Job_Summary.docx"),
                                                    folder + QStringLiteral("Job_Summary.rep"), job, run, output);
        error_ = r.error;
        sDocument = r.document;
    });
}

void TfcProgress::finished()
{
    // An exception that escaped the work replaces any error text the report returned.
    if (const std::exception_ptr e = worker_.TakeError())
        error_ = ExceptionText(e);
    if (!error_.isEmpty())
        DisplayErrorBox(error_);
    // What was filled stays for the person to see, also after an error.
    if (!sDocument.isEmpty()) {
        try {
            platform::OpenWithDesktop(sDocument);
        } catch (const std::exception &e) {
            DisplayErrorBox(QString::fromUtf8(e.what()));
        }
    }
    // Cleared before closing, so that showing the window again can start another report.
    bPrinting = false;
    close();
}

} // namespace vx::client
