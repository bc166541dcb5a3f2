/*
 * Turns a service definition into a systemd unit file and registers it. A single service goes
 * through ControlService, which stops a running one, writes the unit, reloads systemd and enables
 * it; a template is written once by WriteInstanceTemplate before EnableInstance is called for its
 * instances. Nothing here starts a service. The root folder decides where units are written and
 * whether systemctl talks to the running systemd or works on files with --root. Text building
 * reports bad values by EVxError, which the public operations turn into false and lastError_.
 */
#include "ucServiceInstaller.h"

#include "platform/vxError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

namespace vx::setup {

namespace {

// A value must stay on its line of the unit file.
void checkLine(const QString &value, const char *what)
{
    // Control characters are refused, not escaped: a line break in a display name would begin a
    // new directive. A tab is refused as well.
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw EVxError(QStringLiteral("The %1 of a service holds a control character").arg(QLatin1String(what)));
}

// Specifiers ("%") are doubled everywhere; inside double quotes "\" and '"' are escaped too.
QString specifierSafe(const QString &value)
{
    // systemd reads "%%" back as one "%", so a folder named "50%" is written as "50%%" and keeps
    // its meaning.
    return QString(value).replace(QLatin1Char('%'), QLatin1String("%%"));
}

QString quoted(const QString &value)
{
    QString v = value;
    // Backslashes are doubled first; the other way round, the backslash put before a quote would
    // itself be doubled and the quote would end the string. The value a"b becomes "a\"b".
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + specifierSafe(v) + QLatin1Char('"');
}

QString environmentLine(const QString &name, const QString &value)
{
    // The quotes enclose name and value together, so a value with blanks stays one assignment.
    return QStringLiteral("Environment=") + quoted(name + QLatin1Char('=') + value) + QLatin1Char('\n');
}

// The account, and a sandbox the daemons still work in: they need the network (the
// repository, SMTP, the web service), syslog, their own folders to write, and to load plug-ins
// from their folders; nothing else of the system.
QString sandboxText(const QString &account, const QStringList &writablePaths)
{
    // The name is written unquoted below, so the pattern is narrow: a lower-case letter or "_"
    // first, then up to 31 more characters, 32 at most.
    static const QRegularExpression accountName(QStringLiteral("^[a-z_][a-z0-9_-]{0,31}$"));
    if (!accountName.match(account).hasMatch())
        throw EVxError(QStringLiteral("Invalid service account name: %1").arg(account));
    QString t = QStringLiteral("User=") + account + QStringLiteral("\nGroup=") + account + QLatin1Char('\n');
    // With this mask a file created with 0666 gets 0640 and a folder created with 0777 gets 0750,
    // so the group can read and others get nothing.
    t += QStringLiteral("UMask=0027\n");
    // "-": a folder that does not exist (yet) does not stop the start.
    for (const QString &path : writablePaths) {
        // ProtectSystem=strict makes the file system read-only, and these lines are the
        // exceptions. Repeated lines add up, so each path gets its own.
        checkLine(path, "writable folder");
        t += QStringLiteral("ReadWritePaths=") + quoted(QLatin1Char('-') + path) + QLatin1Char('\n');
    }
    // SandboxHiddenFolder names what ProtectHome= and PrivateTmp= hide.
    t += QStringLiteral(
        "ProtectSystem=strict\n"
        "ProtectHome=yes\n"
        "PrivateTmp=yes\n"
        "PrivateDevices=yes\n"
        "DevicePolicy=closed\n"
        "NoNewPrivileges=yes\n"
        "CapabilityBoundingSet=\n"
        "AmbientCapabilities=\n"
        "ProtectKernelTunables=yes\n"
        "ProtectKernelModules=yes\n"
        "ProtectKernelLogs=yes\n"
        "ProtectControlGroups=yes\n"
        "ProtectClock=yes\n"
        "ProtectHostname=yes\n"
        "ProtectProc=invisible\n"
        "RestrictSUIDSGID=yes\n"
        "RestrictRealtime=yes\n"
        "RestrictNamespaces=yes\n"
        "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\n"
        "LockPersonality=yes\n"
        "RemoveIPC=yes\n"
        "KeyringMode=private\n"
        "SystemCallArchitectures=native\n"
        "SystemCallFilter=@system-service\n"
        "SystemCallFilter=~@privileged\n");
    // The two SystemCallFilter lines depend on their order: the first sets up a list of allowed
    // calls, the second takes the privileged ones out of it. The empty CapabilityBoundingSet=
    // leaves the daemons no capabilities, so they cannot bind ports below the system's
    // unprivileged range.
    return t;
}

} // namespace

QString SandboxHiddenFolder(const QString &path)
{
    // ProtectHome=yes hides the people's folders, PrivateTmp=yes the machine's temporary ones.
    static const QStringList hidden{QStringLiteral("/home"), QStringLiteral("/root"), QStringLiteral("/run/user"),
                                    QStringLiteral("/tmp"), QStringLiteral("/var/tmp")};
    // The added "/" keeps the match to whole folder names: "/home/a" gives "/home", but "/homes"
    // does not match. Only text is compared, so the path has to be absolute and without ".."
    // parts.
    for (const QString &folder : hidden)
        if (path == folder || path.startsWith(folder + QLatin1Char('/')))
            return folder;
    return QString();
}

// Runs a program directly, without a shell, and waits for it. The result tells three endings
// apart: not started, started but not finished in time, and finished with an exit code.
TRunResult RunProgram(const QString &program, const QStringList &arguments, int timeoutMs)
{
    TRunResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A program that asks a question reads end of file at once instead of waiting for an answer
    // until the timeout.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    // The timeout applies to the start and to the run separately; with 60000 the call can take
    // about 120 seconds, plus 5 for the kill.
    if (!p.waitForStarted(timeoutMs)) {
        r.output = p.errorString();
        return r;
    }
    r.started = true;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waiting after the kill lets the process be collected before QProcess is destroyed, and
        // the output written so far is still returned.
        p.waitForFinished(5000);
        r.output = QString::fromLocal8Bit(p.readAll());
        return r;
    }
    r.finished = true;
    // After a crash exitCode() has no meaning, so -1 stands in for it.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

TServiceInstaller::TServiceInstaller(QString root) : root_(std::move(root))
{
    // "/mnt/x//" becomes "/mnt/x", and "/" becomes empty, which means this machine.
    while (root_.endsWith(QLatin1Char('/')))
        root_.chop(1);
}

QString TServiceInstaller::unitFolder() const
{
    return root_ + QStringLiteral("/etc/systemd/system");
}

bool TServiceInstaller::systemdRunning() const
{
    // A folder being prepared counts as not running even when this machine runs systemd, since
    // that systemd does not manage the units below it.
    return root_.isEmpty() && QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
}

bool TServiceInstaller::IsInstanceName(const QString &name)
{
    // The name becomes part of a unit name and reaches the daemon through %i, which passes it as
    // written, so it is limited to characters that need no escaping there.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,15}$"));
    return re.match(name).hasMatch();
}

QString TServiceInstaller::unitText(const TServiceDef &s, bool instances, const QString &machineName) const
{
    // The checks come before any text is built, so a bad value raises EVxError and no unit is
    // written.
    checkLine(s.program, "program");
    checkLine(s.displayName, "display name");
    checkLine(s.description, "description");
    checkLine(machineName, "machine name");
    // The instance name is both the server's name and its instance suffix.
    const QString instance = instances ? QStringLiteral(" %i") : QString();
    QString t;
    // systemd ignores comment lines, so "%" needs no doubling here, unlike in the description
    // below.
    t += QStringLiteral("# ") + s.description + QLatin1Char('\n');
    t += QStringLiteral("[Unit]\nDescription=") + specifierSafe(s.displayName) + instance + QLatin1Char('\n');
    t += QStringLiteral("Wants=network-online.target\nAfter=network-online.target\n\n[Service]\nType=simple\n");
    // The instance stands outside the quotes and so is an argument of its own: instance A1 runs
    // the program with "A1".
    t += QStringLiteral("ExecStart=") + quoted(s.program) + instance + QLatin1Char('\n');
    // This setting takes the rest of the line as its path, so it gets no quotes even when the
    // folder holds blanks.
    t += QStringLiteral("WorkingDirectory=") + specifierSafe(QFileInfo(s.program).absolutePath()) + QLatin1Char('\n');
    if (!root_.isEmpty())
        t += environmentLine(QStringLiteral("VERANTIX_ROOT"), root_);
    // Written out by hand because environmentLine would double the "%", and the daemon would get
    // the text "%i" instead of the instance name.
    if (instances)
        t += QStringLiteral("Environment=VERANTIX_MACHINE_NAME=%i\n");
    else if (!machineName.isEmpty())
        t += environmentLine(QStringLiteral("VERANTIX_MACHINE_NAME"), machineName);
    // The daemons end non-zero when they give up on the repository: start them again later.
    t += QStringLiteral("Restart=on-failure\nRestartSec=30\n");
    // Above systemd's default of 1024: the job manager's web service may hold two descriptors
    // for each connection its caps admit (the socket, and its duplicate while the call is with
    // the workers), besides the connections it is refusing and the workers' database connections.
    t += QStringLiteral("LimitNOFILE=8192\n");
    t += sandboxText(account_, s.writablePaths);
    t += QStringLiteral("\n[Install]\nWantedBy=multi-user.target\n");
    return t;
}

QString TServiceInstaller::UnitText(const TServiceDef &s, const QString &machineName) const
{
    return unitText(s, false, machineName);
}

QString TServiceInstaller::InstanceTemplateText(const TServiceDef &s) const
{
    return unitText(s, true, QString());
}

bool TServiceInstaller::writeUnit(const QString &fileName, const QString &text)
{
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) {
        lastError_ = QStringLiteral("Cannot create the folder %1").arg(QFileInfo(fileName).absolutePath());
        return false;
    }
    // QSaveFile writes a temporary file and renames it on commit, so a failure at any step leaves
    // an existing unit as it was. The mode 0644 is set before the commit, so the unit appears with
    // it.
    QSaveFile file(fileName);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                | QFileDevice::ReadOther)
        || file.write(bytes) != bytes.size() || !file.commit()) {
        lastError_ = QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

bool TServiceInstaller::systemctl(const QStringList &arguments, TRunResult *result)
{
    QStringList args;
    // Without a running systemd, --root lets systemctl enable units by changing files alone. An
    // empty root becomes "/", this machine.
    if (!systemdRunning())
        args << QStringLiteral("--root=") + (root_.isEmpty() ? QStringLiteral("/") : root_);
    args << arguments;
    const TRunResult r = RunProgram(systemctl_, args, timeoutMs_);
    // Filled on failure too, so that ControlService can look at the outcome of is-active itself.
    if (result)
        *result = r;
    if (r.ok())
        return true;
    const QString why = !r.started ? QStringLiteral("could not be started: ") + r.output
                        : !r.finished ? QStringLiteral("did not end in time")
                                      : QStringLiteral("ended with %1: %2").arg(r.exitCode).arg(r.output.trimmed());
    lastError_ = QStringLiteral("systemctl %1 %2").arg(arguments.join(QLatin1Char(' ')), why);
    return false;
}

bool TServiceInstaller::ControlService(const TServiceDef &service)
{
    lastError_.clear();
    try {
        const QString unit = service.name + QStringLiteral(".service");
        if (systemdRunning()) {
            TRunResult active;
            // is-active answers non-zero for a stopped or unknown unit: only "active" is stopped.
            systemctl({QStringLiteral("is-active"), unit}, &active);
            // The service is stopped while its old unit is still in place. A failure after this
            // point leaves it stopped.
            if (active.ok() && !systemctl({QStringLiteral("stop"), unit}))
                return false;
        }
        // The machine name comes from the installer's own environment; when it is unset or blank,
        // the unit gets no such line.
        const QString text = UnitText(service, qEnvironmentVariable("VERANTIX_MACHINE_NAME").trimmed());
        if (!writeUnit(unitFolder() + QLatin1Char('/') + unit, text))
            return false;
        // systemd has to read the new file before the unit is enabled, or it would go on with the
        // old definition.
        if (systemdRunning() && !systemctl({QStringLiteral("daemon-reload")}))
            return false;
        return systemctl({QStringLiteral("enable"), unit});
    } catch (const EVxError &e) {
        lastError_ = e.message();
        return false;
    }
}

bool TServiceInstaller::WriteInstanceTemplate(const TServiceDef &service)
{
    lastError_.clear();
    try {
        if (!writeUnit(unitFolder() + QLatin1Char('/') + service.name + QStringLiteral("@.service"),
                       InstanceTemplateText(service)))
            return false;
        // Nothing needs reloading when systemd is not running, so writing the file is then the
        // whole success.
        return !systemdRunning() || systemctl({QStringLiteral("daemon-reload")});
    } catch (const EVxError &e) {
        lastError_ = e.message();
        return false;
    }
}

bool TServiceInstaller::EnableInstance(const QString &templateName, const QString &instance)
{
    lastError_.clear();
    if (!IsInstanceName(instance)) {
        lastError_ = QStringLiteral("Invalid instance name: %1").arg(instance);
        return false;
    }
    return systemctl({QStringLiteral("enable"), templateName + QLatin1Char('@') + instance + QStringLiteral(".service")});
}

} // namespace vx::setup
