#pragma once
// The reference data the road's template reads, entered as the person enters it: the translation
// table of country names that the mapping rules look up.
namespace vx::client {
class Tfc_main;
}

namespace e2eclient {

class ClientRoadInstallation;

// The person writes the demo's country-name pairs into a CSV file, opens "Translation Tables"
// from the main window, makes the table "COUNTRY_NAMES" and loads the file with "Import List";
// the repository then holds exactly those pairs under that table.
void ImportCountryNames(vx::client::Tfc_main *main, const ClientRoadInstallation &inst);

} // namespace e2eclient
