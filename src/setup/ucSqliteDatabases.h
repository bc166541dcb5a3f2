#pragma once
// The SQLite repository and security database of this machine, as the installation leaves them
// for the programs that open them. The services' account owns them (TServiceAccount); where the
// client runs on the machine too, the client's group shares them: their own folder is the
// group's with the set-group-ID bit, so that the files either side makes in it later (-wal,
// -shm, -journal, the server's instance lock) take the group; the databases and those files are
// 0660, which SQLite gives the files it makes beside a database whatever the umask of the
// process that makes them. The folders the installer made for them on the way stay root's and let
// everyone pass through without listing them (0711): no group is needed on the way, so neither
// the order of the client's and the server's installations nor the groups of daemons already
// running matter, and the databases' own folder and files still keep others out. The folders
// above those, and any folder that is not root's, it leaves as they are: where one of them keeps
// the people or the account out, the administrator is told.
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <vector>

namespace vx::setup {

// The mode of the folders made on the way to the databases (root's): everyone passes, no one lists.
constexpr mode_t kWayFolderMode = 0711;
// The commands that give the folders on the way their owner and mode.
QString WayFolderAdvice(const QStringList &wayFolders);
// A database's -wal, -shm or -journal file: open connections keep it (Install's own among them)
// and it goes with the last, so printed commands leave it out (a command naming it would fail on
// a missing file); SQLite makes it again with the database's owner and mode, the folder's group.
bool IsSqliteCompanion(const QString &file);

// Who must reach the databases: a user (uid_t(-1): no one in particular) and its groups.
struct TReacher {
    uid_t uid = uid_t(-1);
    std::vector<gid_t> groups;

    // Any member of the group (none, when it does not exist).
    static TReacher MemberOf(const QString &group);
    // The account as its daemons run (their units name it; it has its groups): its own group,
    // the groups it is a member of, and `joining`, which it is made a member of. An account
    // not created yet has only `joining`.
    static TReacher Account(const QString &name, const QString &joining);
};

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
    // The folders above the own folders that were made for the databases: root's (the
    // installer's), others may not pass them, and they hold nothing but the way to the
    // databases. A folder that holds anything else, or is someone else's, is never opened up.
    QStringList wayFolders() const;

    // The group the databases are shared with, or empty when they are not.
    QString sharedGroup() const;
    // Shares the databases and their own folders with the group, and lets everyone through the
    // folders on the way.
    // False, with lastError(), at the first that failed.
    bool Share(const QString &group);
    // The commands an administrator runs as root to do what Share does.
    QString ShareAdvice(const QString &group) const;

    // The folders above the databases' folders, past those made for them (Share and
    // TServiceAccount::OwnDatabases open these), that `who` may not pass.
    QStringList closedFolders(const TReacher &who) const;
    // What the administrator is told when `who` (named by whoText) may not pass a folder above
    // the databases: the folders, and the commands that let them through; empty when it may.
    QString ClosedWayText(const TReacher &who, const QString &whoText) const;

    const QString &lastError() const { return lastError_; }

private:
    // The databases and the companions of theirs that exist.
    QStringList existingFiles() const;

    QStringList files_;
    QString lastError_;
};

} // namespace vx::setup
