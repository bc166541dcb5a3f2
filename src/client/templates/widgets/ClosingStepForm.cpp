#include "ClosingStepForm.h"

#include <QCloseEvent>

namespace vx::client {

void TClosingStepForm::CloseDone()
{
    done_ = true;
    close();
}

void TClosingStepForm::closeEvent(QCloseEvent *event)
{
    if (!done_ && !CloseStep()) {
        event->ignore();
        return;
    }
    done_ = true;
    Tfc_base::closeEvent(event);
}

void TClosingStepForm::reject()
{
    // Escape comes here without a close event; a closing window's own close event comes here
    // once the step has run.
    if (done_)
        Tfc_base::reject();
    else
        close();
}

} // namespace vx::client
