/*
 * Shows one check box per CPU, 32 in all, and turns the ticks back into a mask. The server's mask
 * decides which boxes can be changed, the job's mask which are ticked at the start. JobAffinity is
 * rewritten only when OK is clicked, so callers should read it after the dialog was accepted.
 */
#include "fcAffinity.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vx::client {

Tfc_Affinity::Tfc_Affinity(const TAffinity &svrAffinity, const TAffinity &jobAffinity, QWidget *parent)
    : Tfc_base(parent), JobAffinity(jobAffinity), SvrAffinity(svrAffinity)
{
    setObjectName(QStringLiteral("fc_Affinity"));
    setWindowTitle(QStringLiteral("Job Affinity"));
    StatusBarBase->hide();
    pbtnCloseBase->setText(QStringLiteral("Cancel"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), BottomPanelBase);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFixedSize(85, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfc_Affinity::BitBtn1Click);
    GroupBox1 = new QGroupBox(clientArea());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(GroupBox1);
    for (int n = 0; n < 32; ++n) {
        auto *box = new QCheckBox(QStringLiteral("CPU %1").arg(n));
        box->setObjectName(QStringLiteral("CheckBox%1").arg(n + 1));
        box->setEnabled(CpuSet(SvrAffinity, n));
        box->setChecked(CpuSet(JobAffinity, n));
        // Fills column by column, eight boxes each: CPU 10 lands in row 2, column 1, counted from
        // 0.
        grid->addWidget(box, n % 8, n / 8);
        CheckBoxes[size_t(n)] = box;
    }
    auto *layout = new QVBoxLayout(clientArea());
    layout->addWidget(GroupBox1);
    resize(420, 300);
}

void Tfc_Affinity::BitBtn1Click()
{
    // Disabled boxes count by their state too: it is the one they opened with.
    for (int n = 0; n < 32; ++n)
        SetCpu(JobAffinity, n, CheckBoxes[size_t(n)]->isChecked());
    accept();
}

} // namespace vx::client
