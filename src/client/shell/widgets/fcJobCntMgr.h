#pragma once
// The job suspension window ("Job Suspend/Resume"), a plain window over TJobCntMgr. Hand-over
// property "iJobCode": the scheduled job whose daily times it edits. Freed when it closes.
#include "ShellContext.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

namespace vx::client {

class Tfc_JobCntMgr : public QDialog {
    Q_OBJECT
public:
    explicit Tfc_JobCntMgr(const TShellContext &context, QWidget *parent = nullptr);

    QCheckBox *chSuspend, *chResume;
    QDateEdit *dtSuspendDate, *dtResumeDate;
    QTimeEdit *dtSuspendTime, *dtResumeTime;
    QPushButton *btnOK, *btnCancel;
    // A row of the job was found on show.
    bool bEdit = false;

    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
    bool loaded_ = false;
};

} // namespace vx::client
