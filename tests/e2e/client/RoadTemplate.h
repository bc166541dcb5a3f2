#pragma once
// Steps 3 to 5 of the client road: the demo's customer template built through the template
// window and the dialogs it opens (source, destination, script window, destination tables,
// rule editor, validation rules), saved, finalised and filed in a folder of its own.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vx::client {
class TMyDBGrid;
class Tfc_Mapping;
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

// Runs `open`, which opens a modal window answered by `first`; once that has closed, a box
// showing `thenText` comes from the same command and is answered by `then`. Any other box left
// unanswered for 15 seconds is named in a failure and closed, so that the road cannot hang on it.
void WithModalThen(const std::function<void()> &open, const std::function<void(QWidget *)> &first,
                   const QString &thenText, const std::function<void(QWidget *)> &then);

// Clicks the row of the grid that shows `text` in one of its cells, as a person picks a row.
bool ClickRow(vx::client::TMyDBGrid *grid, const QString &text);

// The text of the rule editor's result window for `rule`, tried with "Test".
QString TryRule(vx::client::Tfc_Mapping *editor, const QString &rule, const QString &picture = QString());

// The messages of validation rules, added through "Validation Rules" to the installation's one
// rule set before a template is open for editing (a set cannot change while one is). Pictures
// are named after `step`.
void AddRuleMessages(vx::client::Tfc_main *main, const QStringList &texts,
                     const QString &step = QStringLiteral("04"));

} // namespace e2eclient
