/*
 * Collects the settings for submitting a job and passes them to TJobPriority, which works on the
 * main window's state. The constructor fills in defaults; the first show calls Opening, loads the
 * server's affinity and locks the processing type if the state demands it. OK sends the controls'
 * values as one TPriorityEntry to Apply and closes unless that returns a refusal. Both accept and
 * reject lead to done, which calls Cancel for any result but Accepted and then Closing. An
 * affinity picked in the sub-dialog waits in JobAffinity until OK.
 */
#include "fcJobPriority.h"

#include "fcAffinity.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vx::client {

Tfc_JobPriority::Tfc_JobPriority(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_JobPriority"));
    setWindowTitle(QStringLiteral("Submit Job for Processing \u2026"));
    setWindowFlag(Qt::FramelessWindowHint);
    StatusBarBase->hide();
    pbtnCloseBase->setText(QStringLiteral("Cancel"));
    // Removes the connections the base class made from this button to the window, so a click runs
    // pbtnCloseBaseClick and nothing else here.
    disconnect(pbtnCloseBase, nullptr, this, nullptr);
    connect(pbtnCloseBase, &QPushButton::clicked, this, &Tfc_JobPriority::pbtnCloseBaseClick);
    // This button is in no layout set up here; showEvent places it beside Cancel.
    btnOK = new QPushButton(QStringLiteral("OK"), BottomPanelBase);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setFixedSize(85, 25);
    btnOK->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &Tfc_JobPriority::btnOKClick);

    clientArea()->setStyleSheet(QStringLiteral("background: white;"));
    cmbJobPrty = new QComboBox;
    cmbJobPrty->setObjectName(QStringLiteral("cmbJobPrty"));
    for (int i = 1; i <= 10; ++i)
        cmbJobPrty->addItem(QString::number(i));
    // The index counts from 0 and the entries from 1, so index 4 preselects priority 5.
    cmbJobPrty->setCurrentIndex(4);
    cmbJobProcPrty = new QComboBox;
    cmbJobProcPrty->setObjectName(QStringLiteral("cmbJobProcPrty"));
    cmbJobProcPrty->addItems({QStringLiteral("Normal"), QStringLiteral("High"), QStringLiteral("Highest")});
    btnAffinity = new QPushButton(QStringLiteral("Affinity"));
    btnAffinity->setObjectName(QStringLiteral("btnAffinity"));
    btnAffinity->setFlat(true);
    connect(btnAffinity, &QPushButton::clicked, this, &Tfc_JobPriority::btnAffinityClick);

    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Job Priority ")), 0, 0);
    top->addWidget(cmbJobPrty, 0, 1);
    top->addWidget(btnAffinity, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("Performance")), 1, 0);
    top->addWidget(cmbJobProcPrty, 1, 1);

    grbProcessingType = new QGroupBox(QStringLiteral(" Processing Type "));
    grbProcessingType->setObjectName(QStringLiteral("rbJobType"));
    rbJobType = new QButtonGroup(this);
    auto *types = new QHBoxLayout(grbProcessingType);
    const QString typeNames[] = {QStringLiteral("Immediate"), QStringLiteral("Scheduled")};
    for (int i = 0; i < 2; ++i) {
        auto *radio = new QRadioButton(typeNames[i]);
        radio->setObjectName(QStringLiteral("rbJobType") + typeNames[i]);
        // The id is what btnOKClick later sends as jobType: 0 for Immediate, 1 for Scheduled.
        rbJobType->addButton(radio, i);
        types->addWidget(radio);
    }
    rbJobType->button(0)->setChecked(true);

    grbWaitforParJobs = new QGroupBox(QStringLiteral(" Serial Template "));
    grbWaitforParJobs->setObjectName(QStringLiteral("grbWaitforParJobs"));
    cbxInvokeNextWait = new QCheckBox(QStringLiteral(" Wait for parallel jobs completion "));
    cbxInvokeNextWait->setObjectName(QStringLiteral("cbxInvokeNextWait"));
    edtwaittime = new QLineEdit(QStringLiteral("60"));
    edtwaittime->setObjectName(QStringLiteral("edtwaittime"));
    edtwaittime->setMaxLength(4);
    edtwaittime->setFixedWidth(50);
    lblWaitTime = new QLabel(QStringLiteral("Maximum wait time"));
    lblMinutes = new QLabel(QStringLiteral("minutes"));
    auto *wait = new QGridLayout(grbWaitforParJobs);
    wait->addWidget(cbxInvokeNextWait, 0, 0, 1, 3);
    wait->addWidget(lblWaitTime, 1, 0);
    wait->addWidget(edtwaittime, 1, 1);
    wait->addWidget(lblMinutes, 1, 2);
    // toggled fires on a change of state, by click or by code. Since the box starts unchecked, the
    // setChecked(true) in showEvent sets off both of these handlers.
    connect(cbxInvokeNextWait, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget *w : {static_cast<QWidget *>(edtwaittime), static_cast<QWidget *>(lblWaitTime),
                           static_cast<QWidget *>(lblMinutes)})
            w->setEnabled(on);
    });
    // Leaving the box writes its state at once.
    connect(cbxInvokeNextWait, &QCheckBox::toggled, this, [this](bool on) {
        if (context_.state)
            context_.state->bInvokeNextJobWait = on;
    });

    auto *layout = new QVBoxLayout(clientArea());
    layout->addLayout(top);
    layout->addWidget(grbProcessingType);
    layout->addWidget(grbWaitforParJobs);
    setTabOrder(cmbJobPrty, cmbJobProcPrty);
    setTabOrder(cmbJobProcPrty, rbJobType->button(0));
    setTabOrder(rbJobType->button(0), cbxInvokeNextWait);
    setTabOrder(cbxInvokeNextWait, edtwaittime);
    setTabOrder(edtwaittime, btnOK);
    resize(360, 290);
}

void Tfc_JobPriority::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // OK is 85 wide, so moving it 91 to the left of Cancel leaves a gap of 6: with Cancel at 260
    // it starts at 169 and ends before 254. This is repeated on each show, once the base class has
    // handled the event.
    btnOK->move(pbtnCloseBase->x() - 91, pbtnCloseBase->y());
    if (shown_)
        return;
    shown_ = true;
    if (context_.state && context_.dm)
        TJobPriority(*context_.dm, *context_.state).Opening();
    JobAffinity = NoAffinity();
    // The caller must set this property before the window is shown; without it the name is empty.
    sProcServer = property("sProcServer").toString();
    SvrAffinity = context_.dm ? LoadServerAffinity(*context_.dm->dbMain, sProcServer) : NoAffinity();
    // The button is of use only when the server's affinity differs from none; the two are compared
    // in their text form.
    btnAffinity->setEnabled(AffinityText(SvrAffinity) != AffinityText(NoAffinity()));
    // With bSubmit set the type is fixed to Scheduled, so checkedId gives 1 and the user cannot
    // change it.
    if (context_.state && context_.state->bSubmit) {
        rbJobType->button(1)->setChecked(true);
        grbProcessingType->setEnabled(false);
    }
    // The order matters: checking the box fires its handler, which sets bInvokeNextJobWait to
    // true, and the assignment after it puts the flag back to false. Swapped, the flag would start
    // as true.
    cbxInvokeNextWait->setChecked(true);
    if (context_.state)
        context_.state->bInvokeNextJobWait = false;
    cmbJobPrty->setFocus();
}

void Tfc_JobPriority::btnOKClick()
{
    if (!context_.state || !context_.dm)
        return;
    TPriorityEntry entry;
    // With nothing selected an empty text goes to Apply.
    entry.priorityText = cmbJobPrty->currentIndex() < 0 ? QString() : cmbJobPrty->currentText();
    entry.performance = cmbJobProcPrty->currentText();
    entry.jobType = rbJobType->checkedId();
    entry.waitForParallel = cbxInvokeNextWait->isChecked();
    entry.waitTimeText = edtwaittime->text();
    entry.affinity = JobAffinity;
    // A refusal carries a message and the object name of the control to correct. The control is
    // looked up by that name, so the names set in the constructor must match those TJobPriority
    // uses. If none is found, the focus stays where it is and the dialog remains open.
    const auto refusal = TJobPriority(*context_.dm, *context_.state).Apply(entry, sProcServer);
    if (refusal) {
        DisplayErrorBox(refusal->text);
        if (auto *control = findChild<QWidget *>(refusal->control))
            control->setFocus();
        return;
    }
    accept();
}

void Tfc_JobPriority::pbtnCloseBaseClick() { reject(); }

void Tfc_JobPriority::done(int result)
{
    if (context_.state && context_.dm) {
        // A new TJobPriority serves here as in showEvent and btnOKClick; what they share lies in
        // context_.state, not in the object.
        TJobPriority dialog(*context_.dm, *context_.state);
        // Closing any way but OK abandons the submission.
        if (result != QDialog::Accepted)
            dialog.Cancel();
        // Comes after Cancel and runs for an accepted dialog too, with the box as it stands at
        // closing.
        dialog.Closing(cbxInvokeNextWait->isChecked());
    }
    Tfc_base::done(result);
}

void Tfc_JobPriority::btnAffinityClick()
{
    // The dialog frees itself when it closes: its answer is taken as it is accepted.
    auto *affinity = new Tfc_Affinity(SvrAffinity, JobAffinity, this);
    affinity->OCaller = this;
    // Connected before exec, which does not return until the dialog has closed. A cancelled dialog
    // emits no accepted, so JobAffinity keeps its earlier value and is offered again next time.
    connect(affinity, &QDialog::accepted, this, [this, affinity] { JobAffinity = affinity->JobAffinity; });
    affinity->exec();
}

} // namespace vx::client
