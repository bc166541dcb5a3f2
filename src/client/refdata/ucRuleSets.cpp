/*
 * Edits validation rule sets and their messages through two datasets, Sets and Messages. New or
 * Edit makes a row pending, Save checks and posts it, Cancel drops it, and the FinishPending
 * methods settle one left open. A save refused for its input leaves the row pending, so the dialog
 * can go on. Deletes and the import write by SQL on the main connection and then reopen the
 * datasets to show the result. CheckRuleLinks must run before LinksText or EditQuestion, which
 * read the texts it stored.
 */
#include "ucRuleSets.h"

#include "ucCsvListFile.h"
#include "ucLinkList.h"
#include "ucRefListExport.h"

#include "common/ucTextRoutines.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <QFileInfo>

namespace vx::client {

TRuleSets::TRuleSets(Tdm_main &dm) : dm_(dm) {}

void TRuleSets::Open()
{
    // Messages close before the sets and open after them, so they are not open while the sets are
    // reread.
    Messages().Close();
    Sets().Close();
    Sets().Open();
    Messages().Open();
}

void TRuleSets::ReopenMessages()
{
    ReopenDataSet(Messages());
}

bool TRuleSets::HasSets() const
{
    return HasCurrentRow(Sets());
}

bool TRuleSets::HasMessages() const
{
    return HasSets() && Messages().Active() && Messages().RecordCount() > 0;
}

TRefOutcome TRuleSets::WriteRefusal() const
{
    // An open transaction on the data module counts as a template in edit; both saves ask here
    // before they touch a row.
    return dm_.InTransaction() ? TRefOutcome::Message(kMsgTemplateInEdit) : TRefOutcome{};
}

void TRuleSets::NewSet()
{
    Sets().Insert();
    // A new set starts with a limit of 2000; SaveSet replaces it with what the dialog holds.
    Sets().SetFieldValue(Sets().FieldIndex("iMaxErrors"), 2000);
}

bool TRuleSets::EditSet()
{
    if (!HasSets() || IsBlank(Sets().Text("sErrorSet")))
        return false;
    Sets().Edit();
    return true;
}

bool TRuleSets::SetPending() const
{
    return IsPendingRow(Sets());
}

TRefOutcome TRuleSets::SaveSet(const QString &name, const QString &limit)
{
    if (!WriteRefusal().Done())
        return WriteRefusal();
    if (!SetPending())
        return {};
    TQueryDataSet &s = Sets();
    // The typed name goes into the row before the checks, so a refused save keeps it, and
    // FinishPendingSet later judges the row by this field. The form with "_" for blanks is written
    // only once the checks have passed.
    s.SetFieldValue(s.FieldIndex("sErrorSet"), name);
    if (IsBlank(name))
        return TRefOutcome::Message(kMsgMustBeEntered, QStringLiteral("[Business Rules Set]"));
    if (IsBlank(limit))
        return TRefOutcome::Message(kMsgMustBeEntered, QStringLiteral("[Max Logged Messages]"));
    bool number = false;
    // " 500 " is read as 500 and "0" is accepted; "-1", "12.5" and a number too large for 64 bits
    // give message 46.
    const qint64 maxErrors = limit.trimmed().toLongLong(&number);
    if (!number || maxErrors < 0)
        return TRefOutcome::Message(46, QStringLiteral("[Max Logged Messages]"));
    s.SetFieldValue(s.FieldIndex("iMaxErrors"), maxErrors);
    s.SetFieldValue(s.FieldIndex("sErrorSet"), RefListName(name));
    return PostOrDuplicate(s);
}

void TRuleSets::CancelSet()
{
    if (SetPending())
        Sets().Cancel();
}

void TRuleSets::FinishPendingSet()
{
    if (!SetPending())
        return;
    // Only the name decides: a blank one drops the row, any other is posted as it stands, and a
    // database error raises on to the caller.
    if (IsBlank(Sets().Text("sErrorSet")))
        Sets().Cancel();
    else
        Sets().Post();
}

TRefOutcome TRuleSets::CheckSetDeletable() const
{
    if (!HasSets())
        return {};
    SqlStatement q(*dm_.dbMain);
    // Imp_Main rows marked in ideleted do not block the delete; a single unmarked one is enough
    // for message 16.
    q.setSql(QStringLiteral("select * from Imp_Main where iErrorSetCode =:iErrorSetCode and ideleted = 0"));
    q.setValue(u"iErrorSetCode", Sets().Number("iErrorSetCode"));
    q.exec();
    return q.next() ? TRefOutcome::Message(16) : TRefOutcome{};
}

QString TRuleSets::DeleteSetQuestion() const
{
    return dm_.Get_Message(kMsgWillBeDeleted, QStringLiteral("Validation Rule Set"));
}

void TRuleSets::DeleteSet()
{
    if (!HasSets())
        return;
    // Position, name and code are taken from the current row before Open rereads the list without
    // it.
    const int row = Sets().RecNo();
    dm_.InsertActionLog(QStringLiteral("Delete Validation Rule Set"), Sets().Text("sErrorSet"));
    SqlStatement q(*dm_.dbMain);
    q.setSql(QStringLiteral("delete from Sys_ErrorsSet where iErrorSetCode = :code"));
    q.setValue(u"code", Sets().Number("iErrorSetCode"));
    q.exec();
    Open();
    // Returns to the same position, which now holds the next set. If row 4, counted from 0, was
    // the last of five, four remain and min(4, 3) gives 3. With no set left, the -1 is raised to
    // 0.
    Sets().MoveTo(qMax(0, qMin(row, Sets().TotalRecordCount() - 1)));
}

bool TRuleSets::CheckRuleLinks()
{
    // Emptied first, so that a message without links does not show those of the message checked
    // before.
    sScrLinks.clear();
    sDestLinks.clear();
    if (!HasMessages())
        return false;
    bool linked = false;
    const std::pair<int, const char *> kinds[] = {{0, "Source :        "}, {1, "Destination : "}};
    for (const auto &[ruleType, label] : kinds) {
        SqlStatement q(*dm_.dbMain);
        q.setSql(QStringLiteral("select iMainCode,iVerNum from Imp_Rules where iErrorNum =:iErrorNum and "
                                "iRuleType =:iRuleType order by iMainCode,iVerNum"));
        q.setValue(u"iErrorNum", Messages().Number("iErrorNum"));
        q.setValue(u"iRuleType", ruleType);
        q.exec();
        TLinkList list(TLinkListStyle::Compact(QString::fromLatin1(label)));
        AddTemplateLinks(q, list);
        (ruleType == 0 ? sScrLinks : sDestLinks) = list.Text();
        // The loop goes on after a hit because LinksText shows both rule types; linked only
        // records whether either had rows.
        linked = linked || list.HasRows();
    }
    return linked;
}

QString TRuleSets::ruleTitle() const
{
    return "Validation Rule \" " + Messages().Text("iErrorNum") + " \"";
}

QString TRuleSets::LinksText() const
{
    return ruleTitle() + "  Links To : \n\n" + sScrLinks + sDestLinks;
}

QString TRuleSets::EditQuestion() const
{
    return LinksText() + "\nDo you want to continue ?";
}

void TRuleSets::NewMessage()
{
    Messages().Insert();
}

bool TRuleSets::EditMessage()
{
    if (!HasMessages() || Messages().IsNull("iErrorNum"))
        return false;
    Messages().Edit();
    return true;
}

bool TRuleSets::MessagePending() const
{
    return IsPendingRow(Messages());
}

TRefOutcome TRuleSets::SaveMessage(const QString &text, bool add)
{
    if (!WriteRefusal().Done())
        return WriteRefusal();
    if (!MessagePending())
        return {};
    // As in SaveSet, the text is stored before the check, so a refused save leaves it in the
    // pending row.
    Messages().SetFieldValue(Messages().FieldIndex("sErrorMsg"), text);
    if (IsBlank(text))
        return TRefOutcome::Message(kMsgMustBeEntered, QStringLiteral("Rule Message"));
    Messages().Post();
    // Reached only after a successful post, since a database error leaves the method at the line
    // above.
    if (add)
        NewMessage();
    return {};
}

void TRuleSets::CancelMessage()
{
    if (MessagePending())
        Messages().Cancel();
}

void TRuleSets::FinishPendingMessage()
{
    if (!MessagePending())
        return;
    if (IsBlank(Messages().Text("sErrorMsg")))
        Messages().Cancel();
    else
        Messages().Post();
}

QString TRuleSets::DeleteMessageQuestion() const
{
    return dm_.Get_Message(kMsgWillBeDeleted, ruleTitle());
}

void TRuleSets::DeleteMessage()
{
    if (!HasMessages())
        return;
    const int row = Messages().RecNo();
    dm_.InsertActionLog(QStringLiteral("Delete Validation Rule"), Messages().Text("iErrorNum"));
    SqlStatement q(*dm_.dbMain);
    q.setSql(QStringLiteral("delete from Sys_Errors where iErrorSetCode = :iErrorSetCode and iErrorNum = :iErrorNum"));
    // Set code and number together pick the message, both read from the current row.
    q.setValue(u"iErrorSetCode", Messages().Number("iErrorSetCode"));
    q.setValue(u"iErrorNum", Messages().Number("iErrorNum"));
    q.exec();
    ReopenMessages();
    Messages().MoveTo(qMax(0, qMin(row, Messages().TotalRecordCount() - 1)));
}

bool TRuleSets::ExportMessages(const QString &fileName)
{
    TListExportGrid grid(Messages(), {{Messages().FieldIndex("sErrorMsg"), QStringLiteral("Rule Message"), true}});
    TExportToFile exporter(fileName, TExportEncoding::Utf8Bom);
    const bool written = exporter.WriteToFileDirect(grid, QStringLiteral(","), QStringLiteral("\""));
    // The export works on the window's own dataset, so the list is put on its first row
    // afterwards, whether or not the file was written.
    Messages().First();
    return written;
}

TRefOutcome TRuleSets::ImportMessages(const QString &path)
{
    iImported = 0;
    TRefOutcome outcome;
    DbConnection &db = *dm_.dbMain;
    // The catalogues name the file in square brackets, in the open error and the action log.
    const QString shownName = "[" + QFileInfo(path).fileName() + "]";
    try {
        TCsvListFile file(path, true, shownName);
        if (file.ColumnCount() >= 1 && HasSets()) {
            SqlStatement insert(db);
            insert.setSql(QStringLiteral("insert into Sys_Errors (iErrorSetCode, iErrorNum, sErrorMsg) "
                                         "values (:iErrorSetCode, :iErrorNum, :sErrorMsg)"));
            // The set code is bound once for the whole file; number and text are bound anew for
            // each row.
            insert.setValue(u"iErrorSetCode", Sets().Number("iErrorSetCode"));
            while (file.Next()) {
                const QString text = file.Value(0);
                // A row the database refuses is undone alone and left out of iImported, and the
                // loop goes on with the next one.
                const bool stored = db.tryGuarded([&] {
                    insert.setValue(u"iErrorNum", dm_.get_sequence(QStringLiteral("SEQ_ErrorCode")));
                    // An empty value is stored as null, not as an empty string.
                    insert.setValue(u"sErrorMsg", text.isEmpty() ? QVariant() : QVariant(text));
                    insert.exec();
                });
                if (stored)
                    ++iImported;
            }
        }
    } catch (const std::exception &e) {
        // Errors that reach this point end the import; a transaction still open is rolled back
        // before the messages are read again below.
        if (db.inTransaction())
            db.rollback();
        outcome = TRefOutcome::Text(QString::fromUtf8(e.what()));
    }
    // Runs after success and failure alike, so the window shows what the table holds and the
    // action log names the file either way.
    ReopenMessages();
    dm_.InsertActionLog(QStringLiteral("Import Validation Rules"), "File Name: " + shownName);
    return outcome;
}

} // namespace vx::client
