#pragma once
// The services of a server machine as systemd units: VerantixServer.service and
// VerantixManager.service, and the template VerantixServer@.service whose instances run further
// processing servers on one machine, each under its own server name (the instance name becomes
// the server's machine name and its instance suffix). Units are written under
// <VERANTIX_ROOT>/etc/systemd/system and enabled with systemctl; where no systemd runs (a
// container, an image being prepared, a test root) systemctl works on the files alone through
// --root. No service is started. The daemons run under a system account of their own, in a
// sandbox that leaves them only their own folders to write. Programs run with an argument list
// and a time-out, never through a shell.
#include <QString>
#include <QStringList>

namespace vx::setup {

// What a program said and how it ended.
struct TRunResult {
    bool started = false;
    bool finished = false; // ended within the time-out
    int exitCode = -1;
    QString output;        // standard output and error, in that order
    bool ok() const { return started && finished && exitCode == 0; }
};

// Runs the program with the arguments, waits at most timeoutMs, kills it after that.
TRunResult RunProgram(const QString &program, const QStringList &arguments, int timeoutMs);

// The folder of the machine that the daemons' sandbox hides from them and that holds path (a
// full name on the machine itself); empty when none does.
QString SandboxHiddenFolder(const QString &path);

struct TServiceDef {
    QString name;        // "VerantixServer"
    QString displayName; // "Verantix Server"
    QString description;
    QString program;     // full path of the daemon
    // Folders the daemon writes (its application and log folders, its configuration, an
    // SQLite repository's folder): everything else of the file system is read-only to it.
    QStringList writablePaths;
};

class TServiceInstaller {
public:
    // root: the folder the system's files lie under (VERANTIX_ROOT; empty for "/").
    explicit TServiceInstaller(QString root);

    // The systemctl program (a test points it at a stand-in) and the time-out of every call.
    void setSystemctl(const QString &program) { systemctl_ = program; }
    void setTimeout(int ms) { timeoutMs_ = ms; }
    // The system account (and group of the same name) the services run under.
    void setAccount(const QString &account) { account_ = account; }

    QString unitFolder() const;
    // Whether the calls go to a running systemd (root "/" on a machine booted with it) rather
    // than to the files under the root.
    bool systemdRunning() const;

    // The event-log source: syslog takes the service's ident without any registration.
    bool RegisterEventLogSource(const QString &source, const QString &folder, const QString &file) { return true; }

    // (Re)creates a service: a running one is stopped, the unit file is written in place of the
    // old one and enabled for the next start. False, with lastError(), when any of it failed.
    bool ControlService(const TServiceDef &service);
    // Writes the template unit of further processing-server instances (not enabled by itself).
    bool WriteInstanceTemplate(const TServiceDef &service);
    // Enables the instance (name: [A-Za-z0-9_-], up to 15 characters) of the template.
    bool EnableInstance(const QString &templateName, const QString &instance);

    const QString &lastError() const { return lastError_; }

    // The unit files' text. Environment: VERANTIX_ROOT when the root is not "/", and
    // VERANTIX_MACHINE_NAME when machineName is not empty (the name the installer registered).
    QString UnitText(const TServiceDef &service, const QString &machineName) const;
    QString InstanceTemplateText(const TServiceDef &service) const;

    static bool IsInstanceName(const QString &name);

private:
    QString unitText(const TServiceDef &service, bool instances, const QString &machineName) const;
    bool writeUnit(const QString &fileName, const QString &text);
    bool systemctl(const QStringList &arguments, TRunResult *result = nullptr);

    QString root_;
    QString systemctl_ = QStringLiteral("systemctl");
    int timeoutMs_ = 60000;
    QString account_ = QStringLiteral("verantix");
    QString lastError_;
};

} // namespace vx::setup
