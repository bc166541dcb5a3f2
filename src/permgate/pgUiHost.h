#pragma once
// What the windows of permgate_ui.so may ask of the library. The windows module gets a pointer
// to this interface and never touches the database itself; both modules are built together,
// so a C++ interface across the boundary is safe.
#include <QList>
#include <QString>
#include <QStringList>

namespace vx::permgate {

struct CheckItem {
    QString key;    // the call id or login id it stands for
    QString text;   // what the window shows
    bool checked = false;
};

// Kinds of a user's links the administration window edits.
enum class LinkKind { Domain = 0, System = 1, FunctionRight = 2 };

class UiHost {
public:
    virtual ~UiHost() = default;
    // A log-on attempt on the calling thread: 0 logged on, 5 logged on but the password must be
    // changed first, other values refused; message is the text to show.
    virtual int tryLogon(const QString &user, const QString &password, const QString &domain, QString &message) = 0;
    // The current user's password: 1 changed, otherwise refused with the reason in message.
    virtual int changePassword(const QString &oldPassword, const QString &newPassword, QString &message) = 0;
    virtual void logOff() = 0;
    // The domains of the current system, for the log-on window's choice.
    virtual QStringList domains() = 0;
    virtual QString currentUser() = 0;

    // Administration (refused unless the current user is an administrator).
    virtual QStringList users() = 0;
    virtual int addUser(const QString &user, const QString &password, const QString &description, bool admin,
                        QString &message) = 0;
    virtual int resetPassword(const QString &user, const QString &password, QString &message) = 0;
    virtual QList<CheckItem> userLinks(const QString &user, LinkKind kind) = 0;
    virtual int setUserLink(const QString &user, LinkKind kind, const QString &key, bool linked, QString &message) = 0;
};

} // namespace vx::permgate

// The exports of permgate_ui.so (resolved by name by permgate.so).
extern "C" {
using PgUiLogonFn = int (*)(vx::permgate::UiHost *host, const QString *imageFile, int attempts);
using PgUiChangePwdFn = int (*)(vx::permgate::UiHost *host);
using PgUiAdminFn = int (*)(vx::permgate::UiHost *host);
using PgUiMessageFn = int (*)(const QString *text);
}
