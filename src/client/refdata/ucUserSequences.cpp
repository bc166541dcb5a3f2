#include "ucUserSequences.h"

#include "ucLinkList.h"

#include "client/common/ucSecurity.h"
#include "client/foundation/dmMain.h"
#include "platform/vxError.h"

namespace vx::client {

namespace {

const char *const kFunctions[] = {"GetCurrentSequence(", "GetNextSequence(", "GetNextCombSequence(",
                                  "GetCurrentCombSequence("};

// A text that LIKE matches only as written: its wildcards and the escape character escaped.
QString LikeLiteral(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_' || c == u'[')
            out += u'\\';
        out += c;
    }
    return out;
}

// The four conditions on A.SFLDMAP, each pattern bound: the name is data, never statement text.
// Both sides upper-cased: the rule language reads function and counter names without case, and
// PostgreSQL's LIKE, unlike SQLite's, heeds it.
QString LinkConditions()
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QString("upper(A.SFLDMAP) like upper(:P%1) escape '\\'").arg(i);
    return parts.join("\nor ");
}

void BindPatterns(SqlStatement &q, const QString &name)
{
    for (int i = 0; i < 4; ++i)
        q.setValue(QString("P%1").arg(i), "%" + LikeLiteral(QString::fromLatin1(kFunctions[i]) + "\"" + name + "\"") + "%");
}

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
    const qint64 value = typed.trimmed().toLongLong(&ok);
    if (!ok)
        throw EVxError("'" + typed + "' is not a valid integer value");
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
    SqlStatement q(*dm_.dbMain);
    q.setSql("select distinct A.iMainCode,A.iVerNum,A.SFLDNAME,B.ICFGSEQ\nfrom IMP_SRC_FLD A \n"
             "inner join  IMP_CFG B on A.ICFGCODE = B.ICFGCODE\nwhere "
             + LinkConditions());
    BindPatterns(q, name);
    q.exec();
    while (q.next()
           && source.Add("Template [" + Code(q, 0) + ":" + Code(q, 1) + "], Sequence [" + Code(q, 3) + "], Column ["
                         + q.value(2).toString() + "]")) {
    }
    q.close();
    TLinkList dest(TLinkListStyle::Lines(QStringLiteral("Destination :\n"), 30));
    SqlStatement d(*dm_.dbMain);
    d.setSql("select distinct A.iMainCode,A.iVerNum,A.SFLDNAME,B.ICFGSEQ,C.STBLNAME\nfrom IMP_DEST_FLD A \n"
             "inner join  IMP_CFG B on A.ICFGCODE = B.ICFGCODE\n"
             "inner join  IMP_DEST_TBL C on A.ITBLCODE = C.ITBLCODE\nwhere "
             + LinkConditions());
    BindPatterns(d, name);
    d.exec();
    while (d.next()
           && dest.Add("Template [" + Code(d, 0) + ":" + Code(d, 1) + "], Sequence [" + Code(d, 3) + "], Table ["
                       + d.value(4).toString() + "], Column [" + d.value(2).toString() + "]")) {
    }
    sScrLinks = source.Text();
    sDestLinks = dest.Text();
    return source.HasRows() || dest.HasRows();
}

TRefOutcome TUserSequences::DeleteRefusal()
{
    const QString name = list_->Text("SEQUENCE_NAME");
    if (!FindSequenceLinks(name))
        return {};
    return TRefOutcome::Text("Sequence \"" + name + "\" links to existing template(s) : \n\n" + sScrLinks + sDestLinks);
}

QString TUserSequences::DeleteQuestion()
{
    return dm_.Get_Message(kMsgWillBeDeleted, "Sequence : \"" + list_->Text("SEQUENCE_NAME") + "\"");
}

void TUserSequences::DeleteCurrent()
{
    const QString name = list_->Text("SEQUENCE_NAME");
    dm_.InsertActionLog(QStringLiteral("Delete Sequence "), name);
    SqlStatement q(*dm_.dbMain);
    q.setSql("delete from USER_SEQUENCES where SEQUENCE_NAME =:SEQUENCE_NAME");
    q.setValue(u"SEQUENCE_NAME", name);
    q.exec();
    Reopen();
}

} // namespace vx::client
