#pragma once
// "Submit Job for Processing ...": priority, performance, processing type, affinity and the wait
// of a serial follow-up for its parallel jobs. Thin over TJobPriority: OK writes the main
// window's submission fields (context.state) or shows the refusal; Cancel leaves iJobType -1.
// The caller hands over "sProcServer" (the template's designated processing server).
#include "client/common/widgets/fcbase.h"
#include "client/jobs/ucJobPriority.h"
#include "client/shell/widgets/ShellContext.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx::client {

class Tfc_JobPriority : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_JobPriority(const TShellContext &context, QWidget *parent = nullptr);

    QComboBox *cmbJobPrty, *cmbJobProcPrty;
    QPushButton *btnAffinity, *btnOK;
    QButtonGroup *rbJobType;
    QGroupBox *grbProcessingType, *grbWaitforParJobs;
    QCheckBox *cbxInvokeNextWait;
    QLineEdit *edtwaittime;
    QLabel *lblWaitTime, *lblMinutes;

    TAffinity JobAffinity = NoAffinity();
    TAffinity SvrAffinity = NoAffinity();
    QString sProcServer;

    void btnOKClick();
    void pbtnCloseBaseClick();
    void btnAffinityClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
    bool shown_ = false;
};

} // namespace vx::client
