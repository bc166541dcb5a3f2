#pragma once
// The system account the services run under ("verantix", a system user with a group of its
// own). The installer creates it with adduser when it runs as root on the machine itself, and
// hands it the folders the daemons write and the files they read; elsewhere (not root, or a
// VERANTIX_ROOT being prepared) it tells the administrator the commands instead.
#include <QString>
#include <QStringList>
#include <functional>

struct passwd;
struct stat;

namespace vx::setup {

// Shell words for advice texts only (quoted where needed); nothing here is run through a shell.
QString ShellWord(const QString &word);
QString ShellWords(const QStringList &words);

// Changes a secret file's owner, group or mode through a descriptor opened without following a
// link, so that a link put in place of the file never hands over or opens up what it points
// to. `change` gets the descriptor and the file's status; it returns false with errno set.
// The result: 0, ENOENT (no such file: nothing done), EINVAL (not a plain file, or a link),
// or the system's error number.
int ChangeSecretFile(const QString &file, const std::function<bool(int fd, const struct stat &st)> &change);

class TServiceAccount {
public:
    static const QString kDefaultName;

    // root: VERANTIX_ROOT (empty: this machine).
    explicit TServiceAccount(QString root, QString name = kDefaultName);

    const QString &name() const { return name_; }
    // The adduser program (a test points it at a stand-in) and whether this run may create
    // accounts and change owners (by default: root, on the machine itself).
    void setAdduser(const QString &program) { adduser_ = program; }
    void setMayManage(bool may) { mayManage_ = may; }
    bool mayManage() const { return mayManage_; }

    // Creates the account when it does not exist. False, with lastError(), when adduser failed.
    bool Ensure();
    // Hands the paths (folders with everything below them) to the account, and gives the
    // secret files mode 0600. False, with lastError(), at the first path that failed.
    bool Grant(const QStringList &paths, const QStringList &secretFiles);

    // Makes the account the owner of the SQLite databases' paths (a folder with everything below
    // it, or a database in a folder that holds other files), theirs alone (folder 0700, files
    // 0600) or, where they are shared with the client's group sharedGroup (which the account
    // joins), the group's too (folder 2770, files 0660), so that they stay shared whichever of
    // the two is installed first. The folders made on their way become root's, passable by
    // everyone (TSqliteDatabases::wayFolders).
    bool OwnDatabases(const QStringList &paths, const QStringList &wayFolders, const QString &sharedGroup);
    // Makes the account a member of the group (the client's, which shares the databases).
    bool JoinGroup(const QString &group);

    // The commands an administrator runs as root to do what Ensure and Grant, OwnDatabases and
    // JoinGroup do.
    QString Advice(const QStringList &paths, const QStringList &secretFiles) const;
    QString DatabaseAdvice(const QStringList &paths, const QStringList &wayFolders, const QString &sharedGroup) const;
    QString JoinAdvice(const QString &group) const;

    bool exists() const;

    const QString &lastError() const { return lastError_; }

private:
    // The account's entry; null, with lastError(), when it does not exist.
    const struct passwd *account();

    QString root_;
    QString name_;
    QString adduser_ = QStringLiteral("adduser");
    bool mayManage_;
    QString lastError_;
};

} // namespace vx::setup
