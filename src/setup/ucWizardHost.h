#pragma once
// The set-up wizard and the installer's main window as each sees the other. The installer's
// main window opens the wizard in one of its modes; the wizard refreshes the main window's
// choices after a repository was created. The configuration program opens the wizard without
// a host.
#include "ucRepositorySetup.h"

#include <QString>

namespace vx::setup {

class TWizardHost {
public:
    virtual ~TWizardHost() = default;
    // Refreshes the installer's choices from the set-up flags (false: not right after an
    // installation, as after creating the repository).
    virtual void SetControls(bool firstInstall) = 0;
};

class TConfigWizard {
public:
    virtual ~TConfigWizard() = default;
    // Sets the whole mode, the OK button's caption and the configuration folder, then shows
    // the wizard and returns when it is closed.
    virtual void showModal(TSetupMode mode, const QString &okCaption, const QString &configurationPath) = 0;
};

} // namespace vx::setup
