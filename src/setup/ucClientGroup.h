#pragma once
// The group of the people who run the client on this machine ("verantix-users" unless the
// installation names another). The client reads its connection files and the installation's key
// file, which hold the way into the repository: they are shared with this group only (mode
// 0640), never with everyone. The installer creates the group when it runs as root on the
// machine itself, takes it when it exists, and otherwise tells the administrator the commands.
#include <QString>
#include <QStringList>

namespace vx::setup {

class TClientGroup {
public:
    static const QString kDefaultName;

    // root: VERANTIX_ROOT (empty: this machine).
    explicit TClientGroup(QString root, QString name = kDefaultName);

    const QString &name() const { return name_; }
    void setName(const QString &name)
    {
        name_ = name;
        named_ = true;
    }
    // Whether the name was given (an option), not the default.
    bool named() const { return named_; }
    // The group the file is shared with: its group, when that is not root's and may read it;
    // empty otherwise.
    static QString SharedWith(const QString &file);
    // The groupadd program (a test points it at a stand-in) and whether this run may create
    // groups (by default: root, on the machine itself).
    void setGroupadd(const QString &program) { groupadd_ = program; }
    void setMayCreate(bool may) { mayCreate_ = may; }

    bool exists() const;
    // Creates the group when it is missing and this run may. False, with lastError(), when the
    // group is not there afterwards.
    bool Ensure();
    // Gives the files to the group, readable by it and not by others (the owner keeps his
    // rights, the group may not write). A missing file is passed over; a link in place of a
    // file is refused. False, with lastError(), at the first file that failed.
    bool Share(const QStringList &files);

    // The commands an administrator runs as root to do what Ensure and Share do.
    QString Advice(const QStringList &files) const;

    const QString &lastError() const { return lastError_; }

private:
    QString root_;
    QString name_;
    bool named_ = false;
    QString groupadd_ = QStringLiteral("groupadd");
    bool mayCreate_;
    QString lastError_;
};

} // namespace vx::setup
