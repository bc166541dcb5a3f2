/*
 * Lists the deleted template versions from a dataset held by the data module, and restores them or
 * removes them permanently. A command checks its preconditions, asks for confirmation, changes the
 * database and then reopens the list, whose current row is what a single command acts on. Both
 * delete commands go through DeleteBinTemplate, which swallows errors from its transaction; a
 * version that has left the bin is passed on through goneText_ and shown by reportGone. bRefresh
 * carries the fact of a committed change to Close, which then has the main window reload its
 * folders.
 */
#include "ucRecycleBin.h"

#include "ucMainWindowTemplates.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucTemplateStore.h"
#include "client/shell/ucUserRights.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <QList>

#include <algorithm>

namespace vx::client {

namespace {

// Fixed notation with no decimals keeps large codes readable: 12345678 gives "12345678", where
// Qt's default format would give "1.23457e+07".
QString KeyText(double value)
{
    return QString::number(value, 'f', 0);
}

bool Yes(const QString &answer)
{
    return answer == QLatin1String("Yes");
}

} // namespace

TRecycleBin::TRecycleBin(Tdm_main &dm, TMainState &state, const TUserRights &rights, TMainWindowTemplates *main)
    : dm_(dm), state_(state), rights_(rights), main_(main)
{
}

TQueryDataSet &TRecycleBin::List() const
{
    return *dm_.qry_Imp_Main_Deleted;
}

void TRecycleBin::Show()
{
    List().Close();
    List().Open();
    bRefresh = false;
}

bool TRecycleBin::HasRows() const
{
    return List().Active() && !List().IsEmpty();
}

// Leaves entry untouched when it returns false, which covers a closed list, an empty one and a
// cursor past the last row.
bool TRecycleBin::currentEntry(TBinEntry &entry) const
{
    if (!HasRows() || List().Eof())
        return false;
    entry = {List().Number(QStringLiteral("iMainCode")), List().Number(QStringLiteral("iVerNum")),
             List().Text(QStringLiteral("sName"))};
    return true;
}

bool TRecycleBin::mayDelete() const
{
    if (state_.ASecFunctions[frDeleteRecycleBin])
        return true;
    rights_.ShowNoPermission();
    return false;
}

// An open transaction in the data module counts as a template being edited.
bool TRecycleBin::noTemplateInEdit() const
{
    if (!dm_.InTransaction())
        return true;
    DisplayErrorBox(dm_.Get_Message(70));
    return false;
}

void TRecycleBin::reopenAt(int row)
{
    TQueryDataSet &list = List();
    list.Close();
    list.Open();
    list.FetchAll();
    if (list.IsEmpty())
        return;
    // Keeps the cursor near the removed row: with target 4 and four rows left, min(4, 3) selects
    // row 3. The empty list has returned above, as the limit would be -1.
    list.MoveTo(std::min(row, list.RecordCount() - 1));
}

void TRecycleBin::Restore()
{
    TBinEntry e;
    if (!currentEntry(e))
        return;
    QString answer;
    AskWarningYesNo(dm_.Get_Message(71, KeyText(e.iMainCode), KeyText(e.iVerNum), QStringLiteral("restored")), answer);
    // The edit check comes second, so its error box can appear only after a Yes.
    if (!Yes(answer) || !noTemplateInEdit())
        return;
    DbConnection &db = *dm_.dbMain;
    try {
        db.beginTransaction();
        Tuc_Config(dm_, db).Restore_Template(qint64(e.iMainCode), qint64(e.iVerNum));
        db.commit();
        Show();
        // Must follow Show, which clears the flag; set earlier, the change would be forgotten
        // before Close.
        bRefresh = true;
        if (main_)
            main_->ReopenTemplateList();
    } catch (...) {
        // A failed restore leaves the version in the bin without a message.
        if (db.inTransaction()) {
            try {
                db.rollback();
            } catch (...) {
            }
        }
    }
    dm_.InsertTemplateLog(QStringLiteral("Restore from recycle bin"), e.iMainCode, e.iVerNum);
}

void TRecycleBin::Delete()
{
    if (!mayDelete() || !noTemplateInEdit())
        return;
    TBinEntry e;
    if (!currentEntry(e))
        return;
    QString answer;
    AskWarningYesNo(dm_.Get_Message(12, KeyText(e.iMainCode), KeyText(e.iVerNum)), answer);
    if (!Yes(answer))
        return;
    // Taken before the deletion, because reopening the list loses the cursor position.
    const int row = List().RecNo();
    DeleteBinTemplate(*dm_.dbMain, e);
    reopenAt(row);
    reportGone();
}

void TRecycleBin::reportGone()
{
    if (goneText_.isEmpty())
        return;
    DisplayErrorBox(goneText_);
    goneText_.clear();
}

void TRecycleBin::DeleteAll(const TWorkRunner &runner)
{
    if (!mayDelete() || !noTemplateInEdit() || !HasRows())
        return;
    QString answer;
    AskWarningYesNo(QStringLiteral("All templates will be permanently deleted , are you sure ?"), answer);
    if (!Yes(answer))
        return;
    // The entries are copied out first, so the deletions work from this list and never move the
    // dataset's cursor, even when a runner executes them elsewhere.
    List().FetchAll();
    QList<TBinEntry> entries;
    for (int row = 0; row < List().RecordCount(); ++row) {
        List().MoveTo(row);
        TBinEntry e;
        if (currentEntry(e))
            entries << e;
    }
    // Captures entries by reference, so a runner must finish the work before it returns.
    const auto work = [&](DbConnection &db) { DeleteAllBinTemplates(db, entries); };
    try {
        if (runner)
            runner(work);
        else
            work(*dm_.dbMain);
    } catch (...) {
        reopenAt(0);
        throw;
    }
    reopenAt(0);
    reportGone();
}

bool TRecycleBin::DeleteBinTemplate(DbConnection &db, const TBinEntry &e)
{
    bool deleted = false;
    try {
        db.beginTransaction();
        // The row was read when the list opened; another user may have restored the version
        // since. Claiming it is the transaction's first write, so no restore slips in between.
        SqlStatement claim(db);
        // Sets the value the row already has: the point is the row count, 1 while the version is
        // still in the bin and 0 once it was restored or removed.
        claim.setSql("update Imp_Main set iDeleted = 1 where iMainCode = :iMainCode and iVerNum = :iVerNum "
                     "and iDeleted = 1");
        claim.setValue(u"iMainCode", e.iMainCode);
        claim.setValue(u"iVerNum", e.iVerNum);
        claim.exec();
        if (claim.rowsAffected() != 1) {
            goneText_ = "Template ID " + KeyText(e.iMainCode) + ", version number " + KeyText(e.iVerNum)
                + " is no longer in the recycle bin";
            // Caught below like any other failure, so the caller learns the reason only from
            // goneText_.
            throw EVxError(goneText_);
        }
        Tuc_Config(dm_, db).Delete_Template(qint64(e.iMainCode), qint64(e.iVerNum), false);
        SqlStatement q(db);
        q.setSql("delete from SYS_TEMP_GRPS_DET where IMAINCODE =:IMAINCODE and IVERNUM =:IVERNUM");
        q.setValue(u"IMAINCODE", e.iMainCode);
        q.setValue(u"IVERNUM", e.iVerNum);
        q.exec();
        db.commit();
        deleted = true;
        bRefresh = true;
    } catch (...) {
        if (db.inTransaction()) {
            try {
                // An error from the rollback is swallowed too, so the log entries below are still
                // attempted and the result is still returned.
                db.rollback();
            } catch (...) {
            }
        }
    }
    dm_.InsertActionLog(db, QStringLiteral("Delete from recycle bin"),
                        "Template Name: " + e.sName + " [" + KeyText(e.iMainCode) + ":" + KeyText(e.iVerNum) + "]");
    dm_.InsertTemplateLog(db, QStringLiteral("Delete from recycle bin"), e.iMainCode, e.iVerNum);
    return deleted;
}

// Versions deleted before a failure stay deleted, as each had its own commit: if the third of five
// fails, the result is 2 and the last two are not tried.
int TRecycleBin::DeleteAllBinTemplates(DbConnection &db, const QList<TBinEntry> &entries)
{
    int deleted = 0;
    for (const TBinEntry &e : entries) {
        if (!DeleteBinTemplate(db, e))
            break;
        ++deleted;
    }
    return deleted;
}

void TRecycleBin::Close()
{
    if (bRefresh && main_)
        main_->RefreshBusFolders(true);
}

} // namespace vx::client
