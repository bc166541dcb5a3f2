#include "WindowedProgram.h"

#include "fcPrompter.h"
#include "platform/vxError.h"

#include <cstdio>

namespace vx::client {

namespace {

QString escapedErrorText()
{
    try {
        throw;
    } catch (const EVxError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

int RunWindowedProgram(const std::function<int()> &body)
{
    // Outlives the body's windows and any prompter the body installed and lost on the way out.
    TWidgetPrompter prompter;
    SetPrompter(&prompter);
    int status = 1;
    try {
        status = body();
    } catch (...) {
        const QString text = escapedErrorText();
        std::fprintf(stderr, "Error: %s\n", text.toUtf8().constData());
        std::fflush(stderr);
        SetPrompter(&prompter);
        try {
            DisplayErrorBox(text);
        } catch (...) {
            // Standard error has it already.
        }
    }
    SetPrompter(nullptr);
    return status;
}

} // namespace vx::client
