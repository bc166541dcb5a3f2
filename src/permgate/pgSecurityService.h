#pragma once
// The rights library's logic: users, domains, systems, record rights, function rights, caveats
// and the security log, on the calling thread's session (pgThreadSession.h). The C exports in
// permgate.cpp are thin wrappers over this class.
//
// Results of the definition operations (add_..., link_...): 1 done (also when the entry was
// there already), 0 refused (an unknown name, an empty id, or a caller who may not define
// rights), -1 error. Definitions are allowed in installation mode (init_install) and to a
// logged-on administrator.
//
// Record rights: a permission's level ranks it ("VIEW" 10 below "EDIT" 20 ...). A user mapped
// to a permission at a class level holds every permission of the same or a lower rank for
// every class up to that level.
#include "pgThreadSession.h"
#include "pgUiHost.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace vx::permgate {

// Results of rtlogin and logon attempts.
enum LogonResult : int {
    LogonOk = 0,
    LogonInvalid = 1,        // unknown user or wrong password (not told apart)
    LogonNotAllowed = 2,     // the user is not linked to this system or domain
    LogonLockedOut = 3,      // too many failures: refused without checking for a while
    LogonNotInitialised = 6,
    LogonMustChange = 5,     // right password, but a generated one that must be changed first
};

// Failed attempts before a user is locked out, and the lock's growth.
constexpr int kLockoutThreshold = 5;
constexpr int kLockoutBaseSeconds = 30;
constexpr int kLockoutMaxSeconds = 900;
constexpr int kMinPasswordLength = 8;
// The first administrator made by install_tables.
inline const char *kInstallAdmin = "ADMIN";

using ListEntries = std::vector<std::pair<QString, QString>>;  // (value, level or id)

class SecurityService : public UiHost {
public:
    explicit SecurityService(ThreadSession &session) : s_(session) {}

    // Connection string for DbConnection from the four texts the exports receive.
    static QString ConnectString(const QString &name, const QString &server, const QString &user,
                                 const QString &password);

    int init(const QString &name, const QString &server, const QString &user, const QString &password,
             const QString &systemCallId, int dbType);
    int initInstall(const QString &name, const QString &server, const QString &user, const QString &password,
                    int dbType);
    void closeDb();
    // 1 tables created, 0 they existed; adminId receives the first administrator's id.
    int installTables(QString &adminId);
    int uninstall();
    // Sets a user's password in installation mode; with generate the library makes a random one,
    // hands it back in password and makes the user change it at first log-on.
    int setInstallPassword(const QString &user, QString &password, bool generate);

    // Verified log-on of the calling thread (no window); allowMustChange lets the log-on window
    // go on to its change-password step. Without accountLockout (log-ons of a network service,
    // which slows failing callers down itself) failures neither count towards the account's
    // lock-out nor meet it, so that a stranger cannot lock a real user out through the service.
    int rtlogin(const QString &user, const QString &password, const QString &domain, bool allowMustChange = false,
                bool accountLockout = true);

    ListEntries getTypes();
    ListEntries getClassifications(const QString &typeCallId, const QString &permCallId);
    ListEntries getCaveats();
    bool hasPermission(const QString &typeCallId, const QString &classLevel, const QString &permCallId);
    bool hasFunPermission(const QString &funCallId);
    int registerObject(const QString &objectId, const QString &caveatId);
    int unregisterObject(const QString &objectId, const QString &caveatId);
    int unregisterAllCaveats(const QString &objectId);
    int isAdmin(const QString &user);
    int isSingleSignOn(const QString &user);
    int addSecLog(const QString &action, const QString &note);
    bool loggedOn() const { return s_.agentId != 0; }

    int addSecDomain(const QString &callId, const QString &description);
    int addSystem(const QString &callId, const QString &description);
    int linkSystemDomain(const QString &systemCallId, const QString &domainCallId);
    int addAgent(const QString &user, const QString &password, const QString &description, int secAdmin);
    int linkAgentDomain(const QString &user, const QString &domainCallId);
    int linkAgentSystem(const QString &user, const QString &systemCallId);
    int addRecordType(const QString &systemCallId, const QString &callId, const QString &description);
    int addRecordClass(const QString &systemCallId, int level, const QString &description);
    int addRecordPermission(const QString &systemCallId, const QString &callId, const QString &description,
                            int level);
    int addRecordCaveat(const QString &systemCallId, const QString &description);
    int addUserRecordMap(const QString &systemCallId, const QString &user, const QString &recTypeCallId, int level,
                         const QString &permCallId);
    int addFunPermission(const QString &systemCallId, const QString &callId, const QString &description, int level);
    int addUserFunMap(const QString &systemCallId, const QString &user, const QString &funCallId);

    int beginUpdates();
    int applyUpdates();
    int cancelUpdates();
    int inTransaction() const { return s_.userTransaction ? 1 : 0; }

    // UiHost
    int tryLogon(const QString &user, const QString &password, const QString &domain, QString &message) override;
    int changePassword(const QString &oldPassword, const QString &newPassword, QString &message) override;
    void logOff() override { s_.logOff(); }
    QStringList domains() override;
    QString currentUser() override { return s_.loginId; }
    QStringList users() override;
    int addUser(const QString &user, const QString &password, const QString &description, bool admin,
                QString &message) override;
    int resetPassword(const QString &user, const QString &password, QString &message) override;
    QList<CheckItem> userLinks(const QString &user, LinkKind kind) override;
    int setUserLink(const QString &user, LinkKind kind, const QString &key, bool linked, QString &message) override;

private:
    DbConnection &db();
    bool mayDefine() const { return s_.installMode || (s_.agentId != 0 && s_.admin); }
    qint64 nextKey(const QString &table);
    qint64 lookup(const QString &sql, const QList<QPair<QString, QVariant>> &params);
    qint64 systemId(const QString &callId);
    qint64 domainId(const QString &callId);
    qint64 agentId(const QString &user);
    int hashIterations();
    void writeLog(const QString &login, const QString &action, const QString &note);
    // Inserts or updates the row keyed by (system_id, keyColumn) of a definition table.
    int upsertDefinition(const QString &table, const QString &idColumn, qint64 system, const QString &keyColumn,
                         const QVariant &key, const QList<QPair<QString, QVariant>> &values);
    // Domains and systems: a call id and a description, keyed by an id of their own.
    int addNamedEntry(const QString &table, const QString &idColumn, const QString &callId,
                      const QString &description);
    int insertLink(const QString &table, const QStringList &columns, const QList<QVariant> &values);

    ThreadSession &s_;
};

} // namespace vx::permgate
