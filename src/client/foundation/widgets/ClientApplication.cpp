#include "ClientApplication.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/WindowOwnership.h"
#include "client/foundation/ucWaitWork.h"

namespace vx::client {

TClientApplication::TClientApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TClientApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        const bool taken = QApplication::notify(receiver, event);
        TWindowOwnership::AfterEvent(receiver, event);
        return taken;
    } catch (...) {
        try {
            DisplayErrorBox(ExceptionText(std::current_exception()));
        } catch (...) {
            // A box that cannot be shown must not end the program either.
        }
        return false;
    }
}

} // namespace vx::client
