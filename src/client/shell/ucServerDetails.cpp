/*
 * Checks, posts or cancels the server row that is being edited in the processing servers' list.
 * The row itself holds the entered values, and the list's edit state decides whether anything is
 * left to save. Save validates and then posts; CloseButton asks about the changes first and ends
 * in CanClose, which has a question of its own for a row still being edited.
 */
#include "ucServerDetails.h"

#include "ucAdminRows.h"
#include "ucProcessingServers.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "common/vxDbError.h"

namespace vx::client {

TServerDetails::TServerDetails(Tdm_main &dm, TProcessingServers &servers) : dm_(dm), servers_(servers) {}

QStringList TServerDetails::MaxThreadsItems() const
{
    QStringList items;
    for (int i = 1; i <= dm_.iMaxThreads; ++i)
        items << QString::number(i);
    return items;
}

bool TServerDetails::editing() const
{
    const TDataSetState state = servers_.List().State();
    return state == TDataSetState::Edit || state == TDataSetState::Insert;
}

// Returns the first failure only, so the order of the tests decides which message appears.
// Intervals of 5 and 300 pass; 4 or a text that is no number gives message 82, and 301 gives
// message 83.
TServerCheck TServerDetails::ValidateServer() const
{
    const TQueryDataSet &row = servers_.List();
    if (row.Text(QStringLiteral("SPROCSVR")).trimmed().isEmpty())
        return {false, dm_.Get_Message(11, QStringLiteral("Server name")), QStringLiteral("SPROCSVR")};
    const QString poll = row.Text(QStringLiteral("iPollEvery")).trimmed();
    if (poll.isEmpty())
        return {false, dm_.Get_Message(11, QStringLiteral("Poll every")), QStringLiteral("iPollEvery")};
    bool ok = false;
    const int seconds = poll.toInt(&ok);
    if (!ok || seconds <= 4)
        return {false, dm_.Get_Message(82), QStringLiteral("iPollEvery")};
    if (seconds > 300)
        return {false, dm_.Get_Message(83), QStringLiteral("iPollEvery")};
    return {};
}

bool TServerDetails::post()
{
    TQueryDataSet &row = servers_.List();
    // With no edit open there is nothing to write, which counts as success and leaves no log
    // entry.
    if (!editing())
        return true;
    if (row.IsNull(QStringLiteral("iPollEvery")))
        SetField(row, QStringLiteral("iPollEvery"), 10);
    try {
        row.Post();
    } catch (const EDbError &e) {
        DisplayErrorBox(dm_.dbMain->dialect().isUniqueViolation(e) ? dm_.Get_Message(45) : e.message());
        return false;
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
    // Reached only after Post succeeded, so a refused row is neither logged nor marked as
    // unchanged.
    dm_.InsertActionLog(QStringLiteral("Change Processing Server"), row.Text(QStringLiteral("sProcSvr")));
    bDataChanged = false;
    return true;
}

bool TServerDetails::Save()
{
    if (dm_.InTransaction()) {
        DisplayErrorBox(dm_.Get_Message(70));
        return false;
    }
    const TServerCheck check = ValidateServer();
    if (!check.valid) {
        DisplayErrorBox(check.message);
        return false;
    }
    return post();
}

bool TServerDetails::CloseButton()
{
    if (editing()) {
        const int answer = dm_.CloseDataChanged(bDataChanged);
        if (answer == mrYes) {
            const TServerCheck check = ValidateServer();
            if (check.valid) {
                if (!post())
                    return false;
            } else {
                DisplayErrorBox(check.message);
            }
        } else if (answer == mrNo) {
            servers_.List().Cancel();
            bDataChanged = false;
        } else {
            return false;
        }
    }
    // When the row was posted or cancelled above and has left edit state, this answers true
    // without another question.
    return CanClose();
}

bool TServerDetails::CanClose()
{
    if (!editing())
        return true;
    const int answer = dm_.CloseWithoutSave(false);
    if (answer == mrYes)
        return Save();
    if (answer == mrNo) {
        servers_.List().Cancel();
        bDataChanged = false;
        return true;
    }
    // Any answer besides yes and no keeps the window open and the row in edit state.
    return false;
}

} // namespace vx::client
