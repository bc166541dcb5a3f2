#pragma once
// The SQLite repository and security database of this machine, as the installation leaves them
// for the programs that open them. The services' account owns them (TServiceAccount); where the
// client runs on the machine too, the client's group shares them: their own folder is the
// group's with the set-group-ID bit, so that the files either side makes in it later (-wal,
// -shm, -journal, the server's instance lock) take the group; the databases and those files are
// 0660, which SQLite gives the files it makes beside a database whatever the umask of the
// process that makes them; the folders made for them on the way let the group through (0710).
// Others get nothing.
#include <QString>
#include <QStringList>

namespace vx::setup {

class TSqliteDatabases {
public:
    // files: the databases' full names (missing ones are passed over).
    explicit TSqliteDatabases(const QStringList &files);

    const QStringList &files() const { return files_; }
    // The databases' folders that hold nothing but them and the files SQLite and the server make
    // beside them.
    QStringList ownFolders() const;
    // The databases' folders that hold other files too: only the files are the databases'.
    QStringList sharedFolders() const;
    // What the account is handed: the own folders, and of a shared folder the databases and
    // their companions.
    QStringList paths() const;
    // The folders above the own folders that were made for the databases: others may not pass
    // them, and they hold nothing but the way to the databases. A folder that holds anything
    // else is never opened up.
    QStringList wayFolders() const;

    // The group the databases are shared with, or empty when they are not.
    QString sharedGroup() const;
    // Shares the databases, their own folders and the folders on the way with the group.
    // False, with lastError(), at the first that failed.
    bool Share(const QString &group);
    // The commands an administrator runs as root to do what Share does.
    QString ShareAdvice(const QString &group) const;

    const QString &lastError() const { return lastError_; }

private:
    // The databases and the companions of theirs that exist.
    QStringList existingFiles() const;

    QStringList files_;
    QString lastError_;
};

} // namespace vx::setup
