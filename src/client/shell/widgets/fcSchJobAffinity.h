#pragma once
// The job affinity window ("Job Affinity"). Hand-over properties: "iJobCode" (the job whose
// SJOBAFFINITY OK writes), "SvrAffinity" (the processors the server offers) and "JobAffinity"
// (the job's mask), both 32 characters "0"/"1". After OK "JobAffinity" holds the stored mask.
#include "ShellContext.h"
#include "client/common/widgets/fcbase.h"

#include <QList>

class QCheckBox;
class QPushButton;

namespace vx::client {

class Tfc_SchJobAffinity : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_SchJobAffinity(const TShellContext &context, QWidget *parent = nullptr);

    // The boxes of processors 0 to 31, captioned "CPU 0" to "CPU 31".
    QList<QCheckBox *> cpuBoxes;
    QPushButton *BitBtn1;

    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShellContext context_;
    QString jobMask_, serverMask_;
};

} // namespace vx::client
