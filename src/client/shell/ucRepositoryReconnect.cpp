/*
 * Decides whether a failed repository read came from a lost connection and, if so, connects again.
 * The database error is asked first and the message text second. The reconnection then runs in two
 * steps, connections before the datasets that need them, and a failure in either shows its own
 * error box and answers false.
 */
#include "ucRepositoryReconnect.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "common/vxDbError.h"
#include "common/vxSqlDialect.h"
#include "platform/vxError.h"

namespace vx::client {

QString FailureText(const std::exception &error)
{
    if (const auto *vxError = dynamic_cast<const EVxError *>(&error))
        return vxError->message();
    return QString::fromUtf8(error.what());
}

bool IsConnectionFailure(const QString &exceptionMessage, const std::exception *error, int dbType)
{
    if (const auto *dbError = dynamic_cast<const EDbError *>(error)) {
        try {
            if (SqlDialect::forType(dbType).isLostConnection(*dbError))
                return true;
        } catch (const EVxError &) {
            // an unknown type code: only the text can tell
        }
    }
    // Also reached when the dialect did not recognise the error, so a text such as "connection
    // reset" still counts.
    return exceptionMessage.toUpper().contains(u"CONNECTION");
}

bool TRepositoryReconnect::ReconnectToDatabase(const QString &sExceptionMsg, const std::exception *error)
{
    if (!IsConnectionFailure(sExceptionMsg, error, dm_.iDBType))
        return false;
    struct WaitCursor {
        const TReconnectView &view;
        explicit WaitCursor(const TReconnectView &v) : view(v)
        {
            if (view.setWaitCursor)
                view.setWaitCursor(true);
        }
        // The destructor resets the cursor on both ways out of the block, the early return after a
        // failure included.
        ~WaitCursor()
        {
            if (view.setWaitCursor)
                view.setWaitCursor(false);
        }
    };
    {
        WaitCursor hourglass(view_);
        try {
            dm_.ReconnectRepository();
        } catch (const std::exception &e) {
            if (view_.hideSplash)
                view_.hideSplash();
            DisplayErrorBox("Unable to connect to the system database !.\r\n" + FailureText(e));
            return false;
        }
    }
    try {
        dm_.OpenStandingDataSets();
    } catch (const std::exception &e) {
        DisplayErrorBox(FailureText(e));
        return false;
    }
    return true;
}

} // namespace vx::client
