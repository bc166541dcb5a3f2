/*
 * Shows the parameter values one run used, with nothing editable. The constructor only builds the
 * empty fields and grid; the first show event calls FormShow, which reads the run's codes from the
 * window's dynamic properties and loads the procedure values, then the SQL parameters through
 * LoadSqlParameters. The properties therefore have to be set before the window is shown for the
 * first time.
 */
#include "fcJobSrcParams.h"

#include "client/foundation/dmMain.h"
#include "client/jobs/ucJobRunReference.h"
#include "client/jobs/ucRunParameters.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// Used both to size the grid and as the limit handed to GridRows, so the two stay in step.
constexpr int kParameterRows = 49;

// Hands the two edits back through the reference parameters, which is how the window's edit
// members get their values; the group box owns the widgets.
QGroupBox *ProcedureGroup(QWidget *parent, const QString &caption, QLineEdit *&before, QLineEdit *&after)
{
    auto *group = new QGroupBox(caption, parent);
    auto *form = new QFormLayout(group);
    before = new QLineEdit(group);
    after = new QLineEdit(group);
    for (QLineEdit *e : {before, after})
        e->setReadOnly(true);
    form->addRow(QStringLiteral("Before Execution"), before);
    form->addRow(QStringLiteral("After Execution"), after);
    return group;
}

} // namespace

Tfc_JobSrcParams::Tfc_JobSrcParams(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_JobSrcParams"));
    setWindowTitle(QStringLiteral("Parameters"));
    resize(1000, 560);
    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(6, 6, 6, 6);
    auto *groups = new QHBoxLayout;
    QGroupBox *src = ProcedureGroup(clientArea(), QStringLiteral(" Source DB Stored Procedure Parameters "),
                                    edtSrcBefore, edtSrcAfter);
    src->setObjectName(QStringLiteral("grpSrcProc"));
    QGroupBox *dest = ProcedureGroup(clientArea(), QStringLiteral(" Destination DB Stored Procedure  Parameters "),
                                     edtDestBefore, edtDestAfter);
    dest->setObjectName(QStringLiteral("grpDestProc"));
    groups->addWidget(src);
    groups->addWidget(dest);
    column->addLayout(groups);

    strGrdparams = new QTableWidget(kParameterRows, 3, clientArea());
    strGrdparams->setObjectName(QStringLiteral("strGrdparams"));
    strGrdparams->setHorizontalHeaderLabels({QStringLiteral(" Sequence #"), QStringLiteral(" Parameter Name"),
                                             QStringLiteral(" Parameter Value")});
    strGrdparams->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    strGrdparams->verticalHeader()->hide();
    strGrdparams->setEditTriggers(QAbstractItemView::NoEditTriggers);
    strGrdparams->setSelectionBehavior(QAbstractItemView::SelectRows);
    strGrdparams->setColumnWidth(0, 174);
    strGrdparams->setColumnWidth(1, 327);
    strGrdparams->setColumnWidth(2, 459);
    column->addWidget(strGrdparams, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), clientArea());
    close->setObjectName(QStringLiteral("pbtnCloseBase"));
    close->setMinimumSize(95, 25);
    buttons->addWidget(close);
    column->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void Tfc_JobSrcParams::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // Qt sends a show event again after a hide, so the flag keeps the values from being read a
    // second time.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfc_JobSrcParams::FormShow()
{
    HideBaseControls();
    RunShowingError([this] {
        // The codes travel as doubles and are cut to whole numbers here; a property that was never
        // set reads as 0.
        const TProcedureValues v =
            TRunParameters::ReadProcedureValues(*context_.dm->dbMain, qint64(property("iJobCode").toDouble()));
        edtSrcBefore->setText(v.srcBefore);
        edtSrcAfter->setText(v.srcAfter);
        edtDestBefore->setText(v.destBefore);
        edtDestAfter->setText(v.destAfter);
    });
    // Guarded apart from the procedure values, so that an error reading those does not leave the
    // grid unfilled.
    RunShowingError([this] { LoadSqlParameters(); });
}

void Tfc_JobSrcParams::LoadSqlParameters()
{
    // Removes the cells but keeps the titles and the row count, so a reload with fewer parameters
    // leaves no old values below the new ones.
    strGrdparams->clearContents();
    const auto sequences = TRunParameters::ReadSequences(
        *context_.dm->dbMain, qint64(property("iMainCode").toDouble()), qint64(property("iVerNum").toDouble()),
        qint64(property("iJobCode").toDouble()));
    const auto rows = TRunParameters::GridRows(sequences, kParameterRows);
    // Row r of the result lands in grid row r, so there must not be more rows than the grid has.
    // The table takes ownership of each item.
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 3; ++c)
            strGrdparams->setItem(r, c, new QTableWidgetItem(rows[size_t(r)][c]));
}

} // namespace vx::client
