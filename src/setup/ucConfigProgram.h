#pragma once
// The configuration program's start: which components this machine has installed (the client
// first), or "System Not Installed !" before any window opens.
#include "ucSetupReporter.h"

#include <QString>

namespace vx::setup {

class TConfigProgram {
public:
    // programFolder: where the pointer file lies (the running program's folder).
    explicit TConfigProgram(QString programFolder);

    // The program's title, which the wizard takes as its caption.
    static QString ApplicationTitle() { return QStringLiteral("Verantix System Configuration"); }

    // Finds the installed components; false, after the plain message "System Not Installed !",
    // when there is none.
    bool Start(TSetupReporter &reporter);
    bool clientInstalled() const { return bClientInstalled_; }
    bool serverInstalled() const { return bServerInstalled_; }
    // The component whose settings the program works on: the client's when it is installed.
    int component() const { return bClientInstalled_ ? 0 : 1; }

private:
    QString programFolder_;
    bool bClientInstalled_ = false;
    bool bServerInstalled_ = false;
};

} // namespace vx::setup
