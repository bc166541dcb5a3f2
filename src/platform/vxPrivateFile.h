#pragma once
// Files only their owner may read: databases that hold password hashes, sealed passwords and
// loaded data are created with mode 0600, and the folders made for them with mode 0700, before
// any program writes into them (so there is no moment in which they are open to others).
#include <QString>

namespace vx::platform {

// Makes the missing folders of the file's path (mode 0700) and the file itself, empty, with
// mode 0600 when it does not exist, whatever the umask. Existing folders and files are left as they are (their
// owner chose their modes). Raises EInOutError when a folder or the file cannot be made.
void CreatePrivateFile(const QString &path);

} // namespace vx::platform

namespace vx::platform {

// Whom an installation's file is for.
enum class FileReaders {
    ClientGroup,    // the people of the client's group (the client's connection files, the key file)
    ServiceAccount, // the account "verantix" the daemons run as (the server's configuration)
};

// The reason an installation's file cannot be opened, for the person who met it. A file for the
// client's group: a file its group may not read is not shared, and the installation shares it;
// a person outside the group is told to ask to join it, one who joined after logging in to log
// in again. A file for the service account: the daemons are run as that account. Otherwise the
// system's reason `systemReason`.
QString FileRefusalText(const QString &path, int error, const QString &systemReason,
                        FileReaders readers = FileReaders::ClientGroup);

} // namespace vx::platform
