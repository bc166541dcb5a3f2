/*
 * Shows a job's processor mask as check boxes and writes the edited mask back. The opener sets the
 * hand-over properties before showing the window; each showing turns them into the two masks and
 * fills the boxes. OK combines both masks with the boxes, stores the result for the job and
 * returns it through the same property. A failed write leaves the window open.
 */
#include "fcSchJobAffinity.h"

#include "TabOrder.h"
#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/shell/ucJobAffinity.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {
constexpr int kRowsPerColumn = 8;
}

Tfc_SchJobAffinity::Tfc_SchJobAffinity(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_SchJobAffinity"));
    setWindowTitle(QStringLiteral("Job Affinity"));
    resize(479, 300);

    auto *group = new QGroupBox;
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(24);
    for (int n = 0; n < TJobAffinity::kProcessors; ++n) {
        auto *box = new QCheckBox(QStringLiteral("CPU %1").arg(n));
        box->setObjectName(QStringLiteral("chCPU%1").arg(n));
        // The grid fills downwards: CPU 13 lands in row 13 % 8 = 5, column 13 / 8 = 1.
        grid->addWidget(box, n % kRowsPerColumn, n / kRowsPerColumn);
        cpuBoxes << box;
    }
    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(10, 8, 10, 6);
    column->addWidget(group);

    pbtnCloseBase->setText(QStringLiteral("Cancel"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), BottomPanelBase);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFixedSize(85, 25);
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfc_SchJobAffinity::BitBtn1Click);
    QList<QWidget *> tabOrder(cpuBoxes.cbegin(), cpuBoxes.cend());
    SetTabOrderChain(tabOrder << BitBtn1 << pbtnCloseBase);
}

void Tfc_SchJobAffinity::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // The button is 85 wide, so an offset of 90 leaves a gap of 5 before the close button.
    BitBtn1->move(pbtnCloseBase->x() - 90, 4);
    serverMask_ = TJobAffinity::Normalised(property("SvrAffinity").toString());
    jobMask_ = TJobAffinity::Normalised(property("JobAffinity").toString());
    for (int n = 0; n < TJobAffinity::kProcessors; ++n) {
        // A processor the server does not offer is greyed, yet still shows the job's own bit.
        cpuBoxes[n]->setEnabled(TJobAffinity::IsSet(serverMask_, n));
        cpuBoxes[n]->setChecked(TJobAffinity::IsSet(jobMask_, n));
    }
}

void Tfc_SchJobAffinity::BitBtn1Click()
{
    std::array<bool, TJobAffinity::kProcessors> checked{};
    for (int n = 0; n < TJobAffinity::kProcessors; ++n)
        checked[size_t(n)] = cpuBoxes[n]->isChecked();
    const QString mask = TJobAffinity::Edited(jobMask_, serverMask_, checked);
    const qint64 jobCode = qint64(property("iJobCode").toDouble());
    try {
        // False means the job is gone. Both failure paths return before the property and
        // bDataChanged are set, so the opener sees no change.
        if (!TJobAffinity::Store(*context_.dm->dbMain, jobCode, mask)) {
            DisplayErrorBox(QStringLiteral("Job %1 no longer exists.").arg(jobCode));
            return;
        }
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return;
    }
    setProperty("JobAffinity", mask);
    bDataChanged = true;
    accept();
}

} // namespace vx::client
