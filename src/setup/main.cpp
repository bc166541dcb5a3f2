// Install: the installer. Without options it opens its window; with options it makes the same
// choices unattended and needs no display.
#include "platform/vxCryptoLibrary.h"
#include "platform/vxError.h"
#include "platform/vxProgramOptions.h"
#include "setup/ucUnattendedInstall.h"
#include "setup/widgets/InstallerWindows.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    vx::platform::KeepCryptoLibraryUntilExit();
    // argc counts the program's own name, so 1 means no options. This returns before the
    // QCoreApplication below is built, as a process may hold only one application object.
    if (argc == 1)
        return vx::setup::RunInstallerWindows(argc, argv);
    QCoreApplication app(argc, argv);
    if (const auto answered = vx::platform::AnswerProgramOptions(
            app.arguments(), {QStringLiteral("Install"), vx::setup::InstallUsage()}))
        return *answered;
    // Declared outside the try so that both handlers can still report through it.
    vx::setup::TConsoleReporter reporter;
    try {
        QString help;
        vx::setup::TInstallOptions options = vx::setup::ParseInstallOptions(app.arguments(), &help);
        if (!help.isEmpty()) {
            std::fputs(help.toUtf8().constData(), stdout);
            return 0;
        }
        if (!options.secretsFile.isEmpty()) {
            QFile secrets;
            // A lone "-" takes the secrets from standard input; otherwise the comma expression
            // sets the file name first and yields the result of open.
            const bool open = options.secretsFile == QLatin1String("-")
                ? secrets.open(stdin, QIODevice::ReadOnly)
                : (secrets.setFileName(options.secretsFile), secrets.open(QIODevice::ReadOnly));
            if (!open)
                throw vx::EInOutError(QStringLiteral("Cannot read the secrets from %1").arg(options.secretsFile));
            vx::setup::ApplySecrets(options, secrets.readAll());
        }
        return vx::setup::RunUnattended(options, reporter);
    } catch (const std::exception &e) {
        // Anything thrown while parsing, reading the secrets or installing becomes exit code 2;
        // otherwise RunUnattended's result is the exit code.
        reporter.error(vx::setup::ErrorText(e));
        return 2;
    } catch (...) {
        reporter.error(QStringLiteral("Unknown error"));
        return 2;
    }
}
