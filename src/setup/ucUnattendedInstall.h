#pragma once
// Runs the installer's choices from its command-line options, in the order a person would take
// them in the window: the repository first, then the client, the server, the registration, and
// the configuration rewrite. Each choice gets a wizard object of its own, as in the window.
#include "ucInstallOptions.h"
#include "ucSetupReporter.h"

#include <cstdio>

namespace vx::setup {

// Errors and plain messages to standard error, information to standard output.
class TConsoleReporter : public TSetupReporter {
public:
    void error(const QString &text) override;
    void information(const QString &text) override;
    void message(const QString &text, const QString &caption) override;
};

// 0 when every choice succeeded; 1 at the first that failed (it has been reported).
int RunUnattended(const TInstallOptions &options, TSetupReporter &reporter);

} // namespace vx::setup
