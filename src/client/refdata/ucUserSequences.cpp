/*
 * Lists the counters of USER_SEQUENCES, sets one to a new value and deletes one, finding
 * beforehand the mapping rules that name it. Writes go through separate SQL statements rather than
 * the list, so each is followed by Reopen to show the new state. The methods act on the list's
 * current row, so the cursor must stand on the intended counter. A delete runs as DeleteRefusal,
 * DeleteQuestion, DeleteCurrent, and the first of these also fills the two public link texts.
 */
#include "ucUserSequences.h"

#include "ucLinkList.h"

#include "client/common/ucSecurity.h"
#include "client/foundation/dmMain.h"
#include "expr/ucSequenceFunctions.h"
#include "platform/vxError.h"

#include <QSet>

namespace vx::client {

namespace {

// The columns whose rules may draw from a counter; which counter each names is read in C++, as
// the engine reads it: SQL's upper() maps case differently on each database (SQLite's only
// ASCII, none of them "ß" to "SS").
const QString kMayNameCounters = QStringLiteral("upper(A.SFLDMAP) like '%SEQUENCE(%'");

// Both sides go through SequenceNameKey, so names are equal when their keys are, not when their
// spelling is.
bool NamesCounter(const QString &rule, const QString &name)
{
    const QString key = SequenceNameKey(name);
    for (const QString &named : SequenceNamesInRule(rule))
        if (SequenceNameKey(named) == key)
            return true;
    return false;
}

// The cast to qint64 drops any fraction, so a code prints as a plain whole number.
QString Code(const SqlStatement &q, int column)
{
    return QString::number(qint64(q.numberValue(column)));
}

} // namespace

TUserSequences::TUserSequences(Tdm_main &dm)
    : dm_(dm), list_(std::make_unique<TQueryDataSet>(*dm.dbMain))
{
    list_->SetSQL(QStringLiteral("select * from USER_SEQUENCES"));
}

void TUserSequences::Reopen(const QString &keepName)
{
    list_->Close();
    list_->Open();
    if (keepName.isEmpty())
        return;
    // The name is compared exactly, case included. When no row carries it any more, the loop has
    // run to the end and the cursor is put back on the first row.
    for (list_->First(); !list_->Eof(); list_->Next())
        if (list_->Text("SEQUENCE_NAME") == keepName)
            return;
    list_->First();
}

QString TUserSequences::UpdateNote(const QString &name, const QString &oldValue, const QString &newValue)
{
    const auto quoted = [](const QString &v) { return "\" " + v + " \""; };
    return "Update Sequence [ " + name + " ]  from  " + quoted(oldValue) + " to " + quoted(newValue);
}

void TUserSequences::SetValue(const QString &typed, TSecurity *security)
{
    bool ok = false;
    // Surrounding blanks are allowed: " 42 " gives 42. An empty text, "4.5" or a number beyond 64
    // bits leaves ok false and raises before any statement runs; a negative number passes.
    const qint64 value = typed.trimmed().toLongLong(&ok);
    if (!ok)
        throw EVxError("'" + typed + "' is not a valid integer value");
    // Name and old value are taken from the loaded row before Reopen reads the list again; the old
    // value is needed for the note.
    const QString name = list_->Text("SEQUENCE_NAME");
    const QString oldValue = list_->Text("SEQUENCE_ID");
    SqlStatement q(*dm_.dbMain);
    q.setSql("Update USER_SEQUENCES set sequence_id =:sequence_id  where SEQUENCE_NAME =:SEQUENCE_NAME ");
    q.setValue(u"sequence_id", value);
    q.setValue(u"SEQUENCE_NAME", name);
    q.exec();
    const QString note = UpdateNote(name, oldValue, QString::number(value));
    if (security)
        security->add_sec_log(QStringLiteral("User Sequence"), note);
    dm_.InsertActionLog(QStringLiteral("User Sequence"), note);
    Reopen(name);
}

bool TUserSequences::FindSequenceLinks(const QString &name)
{
    sScrLinks.clear();
    sDestLinks.clear();
    TLinkList source(TLinkListStyle::Lines(QStringLiteral("Source :\n"), 30));
    TLinkList dest(TLinkListStyle::Lines(QStringLiteral("Destination :\n"), 30));
    // Each column once, however many of its rows' texts name the counter.
    const auto addLinks = [&](const QString &sql, TLinkList &list, const auto &entry) {
        SqlStatement q(*dm_.dbMain);
        q.setSql(sql);
        q.exec();
        QSet<QString> listed;
        while (q.next()) {
            // Read by name because the rule text is column 4 in the source query but column 5 in
            // the destination query. The SQL filter only narrows the rows; this check decides.
            if (!NamesCounter(q.value(QStringLiteral("SFLDMAP")).toString(), name))
                continue;
            const QString text = entry(q);
            // Repeats are dropped before Add, so they do not use up the limit of 30.
            if (listed.contains(text))
                continue;
            listed.insert(text);
            // False from Add ends the reading of this query only; the other list is still
            // searched.
            if (!list.Add(text))
                break;
        }
    };
    addLinks("select A.iMainCode,A.iVerNum,A.SFLDNAME,B.ICFGSEQ,A.SFLDMAP\nfrom IMP_SRC_FLD A \n"
             "inner join  IMP_CFG B on A.ICFGCODE = B.ICFGCODE\nwhere " + kMayNameCounters,
             source, [](const SqlStatement &q) {
                 // The positions follow the select list: 0 and 1 are the template's codes, 3 is
                 // ICFGSEQ and 2 the column name. Reordering the select changes the text.
                 return "Template [" + Code(q, 0) + ":" + Code(q, 1) + "], Sequence [" + Code(q, 3) + "], Column ["
                     + q.value(2).toString() + "]";
             });
    addLinks("select A.iMainCode,A.iVerNum,A.SFLDNAME,B.ICFGSEQ,C.STBLNAME,A.SFLDMAP\nfrom IMP_DEST_FLD A \n"
             "inner join  IMP_CFG B on A.ICFGCODE = B.ICFGCODE\n"
             "inner join  IMP_DEST_TBL C on A.ITBLCODE = C.ITBLCODE\nwhere " + kMayNameCounters,
             dest, [](const SqlStatement &q) {
                 return "Template [" + Code(q, 0) + ":" + Code(q, 1) + "], Sequence [" + Code(q, 3) + "], Table ["
                     + q.value(4).toString() + "], Column [" + q.value(2).toString() + "]";
             });
    sScrLinks = source.Text();
    sDestLinks = dest.Text();
    return source.HasRows() || dest.HasRows();
}

TRefOutcome TUserSequences::DeleteRefusal()
{
    const QString name = list_->Text("SEQUENCE_NAME");
    // The call fills sScrLinks and sDestLinks, which the refusal below joins.
    if (!FindSequenceLinks(name))
        return {};
    return TRefOutcome::Text("Sequence \"" + name + "\" links to existing template(s) : \n\n" + sScrLinks + sDestLinks);
}

QString TUserSequences::DeleteQuestion()
{
    return dm_.Get_Message(kMsgWillBeDeleted, "Sequence : \"" + list_->Text("SEQUENCE_NAME") + "\"");
}

// The links are not checked again here, so DeleteRefusal has to be asked first.
void TUserSequences::DeleteCurrent()
{
    const QString name = list_->Text("SEQUENCE_NAME");
    dm_.InsertActionLog(QStringLiteral("Delete Sequence "), name);
    SqlStatement q(*dm_.dbMain);
    q.setSql("delete from USER_SEQUENCES where SEQUENCE_NAME =:SEQUENCE_NAME");
    q.setValue(u"SEQUENCE_NAME", name);
    q.exec();
    // No name to return to: the row is gone, so the cursor stays where opening leaves it.
    Reopen();
}

} // namespace vx::client
