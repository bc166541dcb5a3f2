#pragma once
// The engine parameters window ("  Global Processing Parameters"): record IDs logging, the
// classification phrase length and the two destination file settings. OK writes and closes;
// Cancel closes. Thin over TEngineConfig.
#include "ShellContext.h"
#include "client/common/widgets/fcbase.h"
#include "client/shell/ucEngineConfig.h"

class QComboBox;
class QPushButton;

namespace vx::client {

class Tfc_EngineConfig : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_EngineConfig(const TShellContext &context, QWidget *parent = nullptr);

    TEngineConfig &Config() { return config_; }

    QComboBox *cmbLogStatus, *cmbMaxLength, *cmbRefresh, *cmbFlush;
    QPushButton *btnOK;

    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TEngineConfig config_;
    bool shown_ = false;
};

} // namespace vx::client
