/*
 * Logs a user on to the rights library for one system and turns what it reports into plain
 * numbers: the highest VIEW and SUBMIT levels and the caveat ids. Each call opens the library,
 * logs on, reads the rights and closes again on leaving. The answer's status tells which of those
 * stages failed, so the rights count only together with Ok.
 */
#include "jobmanager/ucWsRights.h"

#include "client/common/ucSecurity.h"

#include <QStringList>
#include <algorithm>
#include <exception>

namespace vx::jobmanager {

namespace {

int HighestLevel(const QStringList &levels)
{
    // Starting at 0 makes an empty list or unreadable text count as no level: " 3", "x" and "12"
    // give 12.
    int highest = 0;
    for (const QString &level : levels)
        highest = std::max(highest, level.trimmed().toInt());
    return highest;
}

class TPermgateRights : public TRightsGate {
public:
    TPermgateRights(QString libFolder, TSecurityDb db) : libFolder_(std::move(libFolder)), db_(std::move(db)) {}

    TRightsAnswer logOn(const QString &systemCallId, const QString &recordType, const QString &user,
                        const QString &password, const QString &domain) override
    {
        // Starts as InitFailed, which both early returns around init rely on.
        TRightsAnswer answer;
        client::TSecurity security(libFolder_);
        try {
            if (security.init(db_.sDatabase, db_.sServer, db_.sUserId, db_.sPassword, systemCallId, db_.iDBType) != 1)
                return answer;
        } catch (const std::exception &e) {
            answer.message = QString::fromUtf8(e.what());
            return answer;
        }
        // From here on the library holds a connection (and maybe a user) for this thread:
        // both go before the next caller's log-on.
        struct CloseAtEnd {
            client::TSecurity &s;
            ~CloseAtEnd()
            {
                // An exception that left a destructor could end the whole process.
                try {
                    s.closedb();
                } catch (...) {
                }
            }
        } closeAtEnd{security};

        if (security.rtlogin_service(user, password, domain) != 0) {
            answer.status = TRightsAnswer::LogonFailed;
            return answer;
        }
        try {
            QStringList names, levels;
            if (security.get_classifications(names, levels, 0, 1, QStringLiteral("VIEW"), recordType))
                answer.rights.viewLevel = HighestLevel(levels);
            // Emptied so that a VIEW level cannot be counted as a SUBMIT level.
            names.clear();
            levels.clear();
            if (security.get_classifications(names, levels, 0, 1, QStringLiteral("SUBMIT"), recordType))
                answer.rights.submitLevel = HighestLevel(levels);
            QStringList caveats, ids;
            if (security.get_caveats(caveats, ids, 0) >= 1) {
                // Only whole numbers reach the template query's caveat list.
                for (const QString &id : ids) {
                    // An id such as " 12 " is taken, "12a" is dropped.
                    bool ok = false;
                    const qint64 value = id.trimmed().toLongLong(&ok);
                    if (ok)
                        answer.rights.caveats << value;
                }
            }
            // Set last, so that an error while reading levels or caveats cannot pass for Ok.
            answer.status = TRightsAnswer::Ok;
        } catch (const std::exception &e) {
            answer.status = TRightsAnswer::RightsFailed;
            answer.message = QString::fromUtf8(e.what());
        }
        return answer;
    }

private:
    QString libFolder_;
    TSecurityDb db_;
};

} // namespace

std::unique_ptr<TRightsGate> MakePermgateRights(const QString &libFolder, const TSecurityDb &db)
{
    return std::make_unique<TPermgateRights>(libFolder, db);
}

} // namespace vx::jobmanager
