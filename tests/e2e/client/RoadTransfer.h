#pragma once
// A template carried from repository A to repository B as the person carries it: "Ext
// Repository" makes an empty template repository file, "Export" copies the listed templates into
// it, and "Environments" registers both repositories. In a second session the person picks B at
// start-up and imports the template from the file. B then holds the same sequences, columns and
// rules under codes of its own.
#include <QString>
#include <functional>

namespace vx {
class DbConnection;
namespace client {
class Tfc_main;
}
} // namespace vx

namespace e2eclient {

class ClientRoadInstallation;

// First session, on A: creates the file (in the installation's folder), exports the listed
// templates (the list must show `templateName`) and registers environments "A" and "B" (the
// installation's two repositories). Returns the file.
QString ExportAndRegisterEnvironments(vx::client::Tfc_main *main, ClientRoadInstallation &inst,
                                      const QString &templateName);

// The `beforeLogon` of the second session: the registered-repositories list comes first; the
// person picks `environment`, connects, and logs on as user with password.
std::function<void()> PickEnvironmentAtStart(const QString &environment, const QString &user,
                                             const QString &password);

// Second session, on B: the template is imported from the file and listed as "Edit".
void ImportTemplate(vx::client::Tfc_main *main, const QString &file, const QString &templateName);

// After the second session: B's imported template against A's "Ready" one, row by row with the
// codes left out and the references followed by name.
void ExpectSameTemplateInB(ClientRoadInstallation &inst, const QString &templateName);
// The same comparison on two open repositories (of any database type).
void ExpectSameTemplate(vx::DbConnection &repositoryA, vx::DbConnection &repositoryB, const QString &templateName);

} // namespace e2eclient
