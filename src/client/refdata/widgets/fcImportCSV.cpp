/*
 * Loads one chosen CSV file into one reference list. The opener sets the list kind and target
 * properties before showing the window, because the first show already uses the kind to display
 * the expected file format. Picking a file enables Import, which runs the load on a worker, logs
 * it, announces the changed lists and closes the window. The worker and the window share an atomic
 * row counter, which a timer turns into the progress label.
 */
#include "fcImportCSV.h"

#include "RefListUi.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/FileDialogs.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/refdata/ucCsvListImport.h"
#include "platform/vxFolders.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace vx::client {

Tfc_ImportCSV::Tfc_ImportCSV(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_ImportCSV"));
    setWindowTitle(QStringLiteral("Import From CSV"));
    resize(560, 190);
    auto *form = new QFormLayout(clientArea());
    auto *fileRow = new QHBoxLayout();
    edFileName = new QLineEdit(clientArea());
    edFileName->setObjectName(QStringLiteral("edFileName"));
    edFileName->setReadOnly(true);
    SpeedButton2 = new QPushButton(QStringLiteral("..."), clientArea());
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setAutoDefault(false);
    fileRow->addWidget(edFileName, 1);
    fileRow->addWidget(SpeedButton2);
    form->addRow(QStringLiteral("File Name"), fileRow);
    chbHasHdr = new QCheckBox(QStringLiteral("Has Header"), clientArea());
    chbHasHdr->setObjectName(QStringLiteral("chbHasHdr"));
    chbHasHdr->setChecked(true);
    form->addRow(QString(), chbHasHdr);
    edtFilrFormat = new QLineEdit(clientArea());
    edtFilrFormat->setObjectName(QStringLiteral("edtFilrFormat"));
    edtFilrFormat->setReadOnly(true);
    edtFilrFormat->setEnabled(false);
    form->addRow(QStringLiteral("File Format"), edtFilrFormat);
    auto *importRow = new QHBoxLayout();
    lblMsg = new QLabel(clientArea());
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    btnImport = new QPushButton(QStringLiteral("Import"), clientArea());
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setEnabled(false);
    btnImport->setAutoDefault(false);
    importRow->addWidget(lblMsg, 1);
    importRow->addWidget(btnImport);
    form->addRow(importRow);

    countTimer_ = new QTimer(this);
    countTimer_->setInterval(50);
    // The label is updated from the window's own thread; the worker only stores a number and never
    // touches a widget.
    connect(countTimer_, &QTimer::timeout, this,
            [this] { lblMsg->setText("Record Count: " + QString::number(rowsRead_.loadRelaxed())); });
    // The edit is read-only, so its text changes only when a file is picked. This is also the one
    // place that enables Import again after a failed run.
    connect(edFileName, &QLineEdit::textChanged, this,
            [this](const QString &text) { btnImport->setEnabled(!text.isEmpty()); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] {
        const QString file =
            OpenFileName(this, QString(), platform::SpecialFolder(platform::kUserDocuments),
                         QStringLiteral("Comma Delimited files (*.csv *.CSV)"));
        // A cancelled file dialog gives an empty name and leaves the earlier choice as it was.
        if (!file.isEmpty() && QFileInfo::exists(file))
            edFileName->setText(file);
    });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
}

void Tfc_ImportCSV::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // A window can be shown more than once, for example after being hidden; the flag lets FormShow
    // run for the first show only.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfc_ImportCSV::FormShow()
{
    try {
        // An exception for the list kind ends in an error box and leaves the format empty, but the
        // window stays usable.
        edtFilrFormat->setText(CsvFormatText(CsvListKindByName(sListKind)));
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
}

void Tfc_ImportCSV::btnImportClick()
{
    // Disabled before the work starts, so a second click cannot begin another load during this
    // one.
    btnImport->setEnabled(false);
    Tdm_main &dm = *context_.dm;
    TRefOutcome outcome;
    // Path and header choice are read here, on the window's thread, so that the worker lambda
    // needs no widget.
    const QString path = edFileName->text();
    const bool header = chbHasHdr->isChecked();
    rowsRead_.storeRelaxed(0);
    lblMsg->setText(QStringLiteral("Record Count: 0"));
    countTimer_->start();
    try {
        const TCsvListKind kind = CsvListKindByName(sListKind);
        TCsvListTarget target;
        target.listCode = dListCode;
        target.sCountryCode = sCountryCode;
        target.sState = sState;
        // The lambda captures locals by reference, and outcome and iRecordCount are read right
        // after the call. This relies on CallBack returning only once the work has ended.
        CreatePleaseWait(window()).CallBack(
            this,
            [&](TWaitWorkContext &worker) {
                TCsvListImport loader(worker.Connection(), kind, target);
                loader.ShowRecordCount = [this](int n) { rowsRead_.storeRelaxed(n); };
                outcome = loader.Run(path, header);
                iRecordCount = loader.iRecordCount;
                // Reached only when Run returns without throwing, so a load that throws writes no
                // action log entry from here.
                dm.InsertActionLog(worker.Connection(), CsvActionType(kind),
                                   "File Name: " + QFileInfo(path).fileName());
            },
            dm.dbMain.get());
        // Emitted after the worker has finished, so listeners that reload find the load already
        // done. Countries, localities and streets announce the pattern groups as well.
        emit dm.ReferenceListChanged(CsvReferenceList(kind));
        if (kind == TCsvListKind::Countries || kind == TCsvListKind::Localities || kind == TCsvListKind::Streets)
            emit dm.ReferenceListChanged(TReferenceList::PatternGroups);
    } catch (const std::exception &e) {
        countTimer_->stop();
        lblMsg->clear();
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return;  // the window stays open, "Import" disabled until the file changes
    }
    countTimer_->stop();
    // The timer may have missed the last rows, so the final figure comes from the loader's own
    // count.
    lblMsg->setText("Record Count: " + QString::number(iRecordCount));
    ShowRefOutcome(dm, outcome);
    accept();
}

} // namespace vx::client
