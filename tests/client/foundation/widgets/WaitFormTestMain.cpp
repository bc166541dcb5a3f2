// Main of the wait form's tests: the client's own application object, drawn off screen, so that
// an error that escapes an event handler meets the client's top-level handler.
#include "client/foundation/widgets/ClientApplication.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    vx::client::TClientApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
