#pragma once
// How the set-up steps talk to the person running them: the progress window (a caption, the
// object in hand, a bar), the error and information boxes and the plain message box. The
// installer's window implements it with its dialogs; the command line prints the texts. The
// steps never wait for an answer, so no repository transaction waits for a person.
#include "platform/vxError.h"

#include <QString>
#include <exception>

namespace vx::setup {

// The text a step reports for a failure: the system's message, or the library's.
inline QString ErrorText(const std::exception &e)
{
    if (const auto *vx = dynamic_cast<const EVxError *>(&e))
        return vx->message();
    return QString::fromUtf8(e.what());
}

class TSetupReporter {
public:
    virtual ~TSetupReporter() = default;
    virtual void caption(const QString &text) {}
    virtual void object(const QString &text) {}
    virtual void barMax(int max) {}
    virtual void bar(int position) {}
    virtual void advance(int by) {}
    // The pause between steps (the window processes its messages and may sleep).
    virtual void pauseStep(int steps) {}
    virtual void closeProgress() {}
    virtual void error(const QString &text) = 0;
    virtual void information(const QString &text) = 0;
    // A plain message box with its own caption ("Directory not found" / "Get File Name").
    virtual void message(const QString &text, const QString &caption) { information(text); }
};

// Says nothing: for callers that only want the result.
class TSilentReporter : public TSetupReporter {
public:
    void error(const QString &) override {}
    void information(const QString &) override {}
};

} // namespace vx::setup
