/*
 * Maintains the list of registered bulk loaders and guards their deletion. DeleteRefusal looks for
 * destination tables that still use the current loader and words the refusal. DeleteCurrent makes
 * no such check itself, so the refusal has to be asked for first.
 */
#include "ucBulkLoaderList.h"

#include "ucLinkList.h"

#include "client/foundation/dmMain.h"

namespace vx::client {

TBulkLoaders::TBulkLoaders(Tdm_main &dm) : dm_(dm), list_(std::make_unique<TQueryDataSet>(*dm.dbMain))
{
    list_->SetSQL(QStringLiteral("select * from Imp_BulkDB"));
}

// Returns to the row with keepCode after reloading, or to the first row if that code is gone. With
// 0 no search is made.
void TBulkLoaders::Reopen(qint64 keepCode)
{
    list_->Close();
    list_->Open();
    if (keepCode != 0 && !LocateNumber(*list_, QStringLiteral("iBulkDBCode"), double(keepCode)))
        list_->First();
}

// 0 stands for "no current row", matching the value Reopen treats as nothing to keep.
qint64 TBulkLoaders::CurrentCode() const
{
    return list_->Eof() ? 0 : list_->Integer("iBulkDBCode");
}

// Collects the destination tables whose IDESTFILERECLEN holds the loader's code, as lines such as
// "Template [12:3], Table [ORDERS]". Reading stops at the last row or as soon as the link list
// declines another entry.
bool TBulkLoaders::CheckBulkLoaderLinks(qint64 code)
{
    sScrLinks.clear();
    sDestLinks.clear();
    TLinkList links(TLinkListStyle::Lines(QStringLiteral("Destination: \n"), 25));
    SqlStatement q(*dm_.dbMain);
    q.setSql("select iMainCode,iVerNum,iCfgCode,sTblName from Imp_Dest_Tbl where IDESTFILERECLEN =:IDESTFILERECLEN");
    q.setValue(u"IDESTFILERECLEN", code);
    q.exec();
    while (q.next()
           && links.Add("Template [" + QString::number(qint64(q.numberValue(0))) + ":"
                        + QString::number(qint64(q.numberValue(1))) + "], Table [" + q.value(3).toString() + "]")) {
    }
    sDestLinks = links.Text();
    return links.HasRows();
}

TRefOutcome TBulkLoaders::DeleteRefusal()
{
    if (!CheckBulkLoaderLinks(CurrentCode()))
        return {};
    return TRefOutcome::Text("Bulk Loader \"" + list_->Text("sName") + "\" links to existing template(s) : \n\n"
                             + sScrLinks + sDestLinks);
}

QString TBulkLoaders::DeleteQuestion() const
{
    return dm_.Get_Message(kMsgWillBeDeleted, "Bulk Loader Registration : \"" + list_->Text("sName") + "\"");
}

void TBulkLoaders::DeleteCurrent()
{
    // Read before the delete, since the log entry needs the name and Reopen moves the list to
    // another row.
    const QString name = list_->Text("sName");
    SqlStatement q(*dm_.dbMain);
    q.setSql("delete from Imp_BulkDB where iBulkDBCode =:iBulkDBCode");
    q.setValue(u"iBulkDBCode", CurrentCode());
    q.exec();
    dm_.InsertActionLog(QStringLiteral("Delete Bulk Loader Reg."), name);
    Reopen();
}

} // namespace vx::client
