#pragma once
// Where the client writes. The program folder and the log folder the installation names belong
// to the administrator, who installed the client for all the people of the machine: a person
// who may not write in them keeps their own list of registered repositories and daily log under
// their application data folder (<XDG_DATA_HOME>/Quorvale/Verantix), as a program installed
// for everyone writes nothing into its own folder. The administrator's own runs keep writing
// beside the program.
#include <QString>

namespace vx::client {

// The person's application data folder of the suite.
QString PersonalDataFolder();

// The registered repositories file: the program folder's, or the person's own, which starts as
// a copy of the program folder's (the machine's list) and is private to the person.
QString RepositoriesFileFor(const QString &programFolder);

// The folder of the daily log: the configured one, or the person's own "Log". Empty stays
// empty (no log).
QString LogFolderFor(const QString &configuredFolder);

} // namespace vx::client
