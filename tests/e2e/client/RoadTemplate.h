#pragma once
// Steps 3 to 5 of the client road: the demo's customer template built through the template
// window and the dialogs it opens (source, destination, script window, destination tables,
// rule editor, validation rules), saved, finalised and filed in a folder of its own.
#include <QString>

namespace vx::client {
class Tfc_main;
}

namespace e2eclient {

class ClientRoadInstallation;

inline const QString kTemplateName = QStringLiteral("E2E customers");
inline const QString kTemplateFolder = QStringLiteral("E2E");

// Builds template `name` on the main window: the customer file of the data folder registered
// as "CUSTOMER_DATA" read through a "Delimited" source, table CUSTOMER of the warehouse created
// through the script window and written by Insert, the demo's mapping and validation rules typed
// and tried in the rule editor; then Save, Finalise to "Ready" and a drag into the new folder
// kTemplateFolder.
void BuildCustomerTemplate(vx::client::Tfc_main *main, ClientRoadInstallation &inst, const QString &name);

// After the session: the rows the windows stored for template `name` and the warehouse table.
void ExpectCustomerTemplateStored(ClientRoadInstallation &inst, const QString &name);

} // namespace e2eclient
