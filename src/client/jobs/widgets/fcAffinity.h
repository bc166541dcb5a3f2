#pragma once
// "Job Affinity": the CPUs a job may run on, among those its processing server allows (the
// boxes of other CPUs are disabled). OK gives the mask back; Cancel leaves it.
#include "client/common/widgets/fcbase.h"
#include "client/jobs/ucJobPriority.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace vx::client {

class Tfc_Affinity : public Tfc_base {
    Q_OBJECT
public:
    Tfc_Affinity(const TAffinity &svrAffinity, const TAffinity &jobAffinity, QWidget *parent = nullptr);

    QGroupBox *GroupBox1;
    std::array<QCheckBox *, 32> CheckBoxes{};  // CheckBox1 .. CheckBox32: CPU 0 .. CPU 31
    QPushButton *BitBtn1;

    // The mask once OK was pressed.
    TAffinity JobAffinity;

    void BitBtn1Click();

private:
    TAffinity SvrAffinity;
};

} // namespace vx::client
