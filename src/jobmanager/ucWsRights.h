#pragma once
// What a web-service log-on asks of the user-rights library, for one system ("OMNIVELA" for
// this product, "PATHMERE" for the exploration product): whether the user may log on, and
// the user's class levels and caveats for one record type. The library holds its logged-on
// user per thread; every log-on runs on one of the web-service workers and logs off again at
// its end. A failed log-on here does not count towards the account's lock-out: the web service
// slows failing callers down by address itself.
#include <QList>
#include <QString>
#include <memory>

namespace vx::jobmanager {

// The security database of the rights library (the repository's Imp_Security row "SEC").
struct TSecurityDb {
    int iDBType = 0;
    QString sDatabase;
    QString sServer;
    QString sUserId;
    QString sPassword;  // plain, only in memory
};

struct TUserRights {
    int viewLevel = 0;      // highest class level with VIEW
    int submitLevel = 0;    // highest class level with SUBMIT
    QList<qint64> caveats;  // caveat ids held, in the library's order
};

struct TRightsAnswer {
    enum Status { Ok, InitFailed, LogonFailed, RightsFailed };
    Status status = InitFailed;
    QString message;  // RightsFailed: the error text
    TUserRights rights;
};

class TRightsGate {
public:
    virtual ~TRightsGate() = default;
    virtual TRightsAnswer logOn(const QString &systemCallId, const QString &recordType, const QString &user,
                                const QString &password, const QString &domain) = 0;
};

// The rights library permgate through TSecurity, loaded from libFolder (with its trailing
// separator) for each log-on.
std::unique_ptr<TRightsGate> MakePermgateRights(const QString &libFolder, const TSecurityDb &db);

} // namespace vx::jobmanager
