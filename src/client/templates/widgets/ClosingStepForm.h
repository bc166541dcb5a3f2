#pragma once
// A base form whose every way of closing (its Close button, Escape, the window's own close) runs
// one close step, which may keep the window open; a command that has done its work (Save)
// closes without it.
#include "client/common/widgets/fcbase.h"

namespace vx::client {

class TClosingStepForm : public Tfc_base {
    Q_OBJECT
public:
    using Tfc_base::Tfc_base;
    void reject() override;

protected:
    // The close step: true lets the window close.
    virtual bool CloseStep() = 0;
    // Closes without the close step.
    void CloseDone();
    void closeEvent(QCloseEvent *event) override;

private:
    bool done_ = false;
};

} // namespace vx::client
