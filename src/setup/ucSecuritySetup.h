#pragma once
// The suite's rights in a new security database: its domain and system, the installation
// user's links, the template record type with its classes, permissions and caveats, and the 20
// function rights the client and the job manager ask for.
#include "client/common/ucSecurity.h"

#include <QString>

namespace vx::setup {

struct TFunctionRight {
    const char *key;
    int level;
    const char *description;
};

// The function rights in the order they are created; "DCHEDULE" is spelled so on purpose.
extern const TFunctionRight kFunctionRights[20];

class TSecuritySetup {
public:
    // security: a rights client that init_install connected to the security database.
    explicit TSecuritySetup(client::TSecurity &security);

    // Sets up the rights for the user install_tables returned. Raises EVxError naming the first
    // call that failed; the calls made before it stay made.
    void Config_Security(const QString &userId);

    // Gives the installation user its first password (or, with generate, one the library makes
    // and hands back in password). Raises EVxError when the library refuses.
    void SetInstallPassword(const QString &userId, QString &password, bool generate);

    // Lets a user log on to the job manager's web service: the service logs every caller on to
    // both products it serves (the templates' "DPT" and the Pathmere sources' "DB_REG"), so the
    // user is linked to both, with VIEW and SUBMIT at the highest class. With a password the
    // user is created first (refused when it exists); without one an existing user is linked.
    // Raises EVxError naming the first call that failed, and then nothing of it stays; repeating
    // it changes nothing.
    void GrantWebServiceLogon(const QString &user, const QString &password, const QString &description);

private:
    void grantWebServiceLogon(const QString &user, const QString &password, const QString &description);

    client::TSecurity &sec_;
};

} // namespace vx::setup
