/*
 * Edits the suspend and resume times of one job. The first show reads the job's row through a
 * short-lived TJobCntMgr and fills the pickers; OK builds another one, gives it the pickers'
 * values and saves. Because the two objects share nothing, bEdit carries the result of the load
 * across to the save. The job comes from the "iJobCode" property, which therefore has to be set
 * before the window is shown and left unchanged until OK.
 */
#include "fcJobCntMgr.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/fcVisualLib.h"
#include "client/foundation/dmMain.h"
#include "client/shell/ucJobCntMgr.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// Creates the three controls and returns them through the pointer references, so the caller's
// members are set here. The name "Suspend" gives the object names chSuspend, dtSuspendDate and
// dtSuspendTime. The group has no parent until the caller adds it to a layout.
QGroupBox *timeGroup(const QString &title, QCheckBox *&check, QDateEdit *&date, QTimeEdit *&time, const QString &name)
{
    auto *group = new QGroupBox(title);
    check = new QCheckBox;
    check->setObjectName("ch" + name);
    date = new QDateEdit;
    date->setObjectName("dt" + name + "Date");
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date->setCalendarPopup(true);
    time = new QTimeEdit;
    time->setObjectName("dt" + name + "Time");
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *grid = new QGridLayout(group);
    grid->addWidget(check, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("DateTime")), 0, 1);
    grid->addWidget(date, 0, 2);
    grid->addWidget(time, 0, 3);
    grid->setColumnStretch(2, 1);
    return group;
}

WallClock pickerValue(const QDateEdit *date, const QTimeEdit *time)
{
    const QDateTime picked = GetPickerDateTime(*date, *time);
    return {picked.date(), picked.time()};
}

} // namespace

Tfc_JobCntMgr::Tfc_JobCntMgr(const TShellContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), context_(context)
{
    setObjectName(QStringLiteral("fc_JobCntMgr"));
    setWindowTitle(QStringLiteral("Job Suspend/Resume"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(380, 200);

    auto *suspend = timeGroup(QStringLiteral(" Suspend         "), chSuspend, dtSuspendDate, dtSuspendTime,
                              QStringLiteral("Suspend"));
    auto *resume = timeGroup(QStringLiteral(" Resume         "), chResume, dtResumeDate, dtResumeTime,
                             QStringLiteral("Resume"));
    // These ticks stand when the job has no row yet; showEvent replaces them only when one was
    // found.
    chSuspend->setChecked(true);
    chResume->setChecked(false);

    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnOK, btnCancel}) {
        b->setFixedSize(85, 25);
        // Keeps Enter in a date or time field from pressing a button and closing the window early.
        b->setAutoDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *column = new QVBoxLayout(this);
    column->addWidget(suspend);
    column->addWidget(resume);
    column->addStretch(1);
    column->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &Tfc_JobCntMgr::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfc_JobCntMgr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loading again on a later show would discard times the user has already changed.
    if (loaded_)
        return;
    loaded_ = true;
    const QDateTime now = QDateTime::currentDateTime();
    try {
        // A missing property reads as 0. The detour through double is exact for whole numbers up
        // to 2^53, and a fraction would be cut off.
        TJobCntMgr rows(*context_.dm->dbMain, qint64(property("iJobCode").toDouble()));
        const TJobSuspendTimes t = rows.Load({now.date(), now.time()});
        bEdit = rows.bEdit;
        dtSuspendDate->setDate(t.dtSuspend.date);
        dtSuspendTime->setTime(t.dtSuspend.time);
        dtResumeDate->setDate(t.dtResume.date);
        dtResumeTime->setTime(t.dtResume.time);
        // The times above are taken over in both cases, but the ticks only from an existing row.
        if (bEdit) {
            chSuspend->setChecked(t.iSuspend);
            chResume->setChecked(t.iResume);
        }
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        // The window is still being shown at this point, so the reject waits until control is back
        // in the event loop. Passing this as context drops the call if the window is destroyed
        // first.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

void Tfc_JobCntMgr::btnOKClick()
{
    TJobCntMgr rows(*context_.dm->dbMain, qint64(property("iJobCode").toDouble()));
    // The new object has not loaded anything, so it must be told before Save whether a row was
    // found.
    rows.bEdit = bEdit;
    TJobSuspendTimes t;
    t.dtSuspend = pickerValue(dtSuspendDate, dtSuspendTime);
    t.dtResume = pickerValue(dtResumeDate, dtResumeTime);
    t.iSuspend = chSuspend->isChecked();
    t.iResume = chResume->isChecked();
    try {
        rows.Save(t);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        // After a failed save the window stays open, so the entries can be corrected or tried
        // again.
        return;
    }
    accept();
}

} // namespace vx::client
