/*
 * Runs three kinds of header-and-items lists through one set of code: a spec gives the table
 * names, field names, labels and captions, and its list value picks the two datasets of the data
 * module. Edits go through those datasets, New or Edit first and then Save or Cancel. Deletes run
 * their own SQL and reopen the datasets afterwards, because these do not see the change by
 * themselves. Saves are refused while the data module is in a transaction, and changes are
 * announced through its ReferenceListChanged signal.
 */
#include "ucMasterDetailStore.h"

#include "client/common/ucQueryDataSet.h"
#include "client/common/ucVisualLib.h"
#include "common/vxDbError.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

const TMasterDetailSpec &TranslationTablesSpec()
{
    // The spec is static because its users, such as TFolderListImport, may keep only a reference
    // to it. The values are matched by position, so two texts swapped here would still compile.
    static const TMasterDetailSpec spec{TReferenceList::TransTables,
                                        "Sys_Dic_Hdr",
                                        "Sys_Dic_Det",
                                        "iDicCode",
                                        "sSrcValue",
                                        "sDestValue",
                                        " Translation Tables",
                                        " Translation Items",
                                        " Translation Items ",
                                        "Name",
                                        true,
                                        "From",
                                        "To",
                                        true,
                                        "System Translation Table: ",
                                        "Translation item",
                                        "Import Translation Tables"};
    return spec;
}

const TMasterDetailSpec &BusinessGroupsSpec()
{
    // The empty label after "Item" lets SaveItem accept an item without a description. With both
    // flags false, a text of blanks only passes the checks for an empty name or value.
    static const TMasterDetailSpec spec{TReferenceList::BusGroups,
                                        "Sys_Grp_Hdr",
                                        "Sys_Grp_Det",
                                        "iGrpHdrCode",
                                        "sValue",
                                        "sDesc",
                                        " Business Groups",
                                        " Group Items ",
                                        " Group Items  ( 0 ) ",
                                        "Group Name",
                                        false,
                                        "Item",
                                        QString(),
                                        false,
                                        "Business group: ",
                                        "Business Group Item: ",
                                        "Import Business Groups"};
    return spec;
}

const TMasterDetailSpec &PatternTablesSpec()
{
    // As with business groups, the empty label makes the second column optional: a pattern can be
    // saved without a replacement value.
    static const TMasterDetailSpec spec{TReferenceList::PatternGroups,
                                        "Sys_Pattrn_Grp",
                                        "Sys_Pattrn_Det",
                                        "iPattrnCode",
                                        "sPattrnValue",
                                        "sReplaceValue",
                                        " Regular Expression Tables",
                                        " Patterns",
                                        " Patterns ( 0 ) ",
                                        "Name",
                                        true,
                                        "Pattern",
                                        QString(),
                                        true,
                                        "Pattern Group: ",
                                        "Pattern Group item",
                                        "Import Regular Expressions"};
    return spec;
}

TMasterDetailStore::TMasterDetailStore(Tdm_main &dm, const TMasterDetailSpec &spec) : dm_(dm), spec_(spec) {}

TQueryDataSet &TMasterDetailStore::Headers() const
{
    switch (spec_.list) {
    case TReferenceList::TransTables: return *dm_.tb_Sys_Dic_Hdr;
    case TReferenceList::BusGroups: return *dm_.tb_Sys_Grp_Hdr;
    default: return *dm_.tb_Sys_Pattrn_Grp;
    }
}

TQueryDataSet &TMasterDetailStore::Items() const
{
    switch (spec_.list) {
    case TReferenceList::TransTables: return *dm_.tb_Sys_Dic_Det;
    case TReferenceList::BusGroups: return *dm_.tb_Sys_Grp_Det;
    default: return *dm_.qry_Sys_Pattrn_Det;
    }
}

void TMasterDetailStore::Reopen()
{
    Items().Close();
    Headers().Close();
    Headers().Open();
    // Opening the headers may already have opened the items, so they are opened here only when
    // still closed.
    if (!Items().Active())
        Items().Open();
}

void TMasterDetailStore::ReopenItems()
{
    TQueryDataSet &d = Items();
    d.Close();
    // The pattern list follows its table through the table list's moves, not a link: a table
    // just saved has not moved, so its code is set here.
    if (spec_.list == TReferenceList::PatternGroups)
        d.SetParam(spec_.key, HasHeader() ? Headers().Value(spec_.key) : QVariant());
    d.Open();
}

// A current header needs an open list with rows and a position that is not past the end. HasItems,
// currentCode and the deletes all rest on this test.
bool TMasterDetailStore::HasHeader() const
{
    return Headers().Active() && Headers().RecordCount() > 0 && !Headers().Eof();
}

bool TMasterDetailStore::HasItems() const
{
    return HasHeader() && Items().Active() && Items().RecordCount() > 0;
}

double TMasterDetailStore::currentCode() const
{
    // Zero stands for no header, so code that deletes by this value checks HasHeader or HasItems
    // first.
    return HasHeader() ? Headers().Number(spec_.key) : 0;
}

QString TMasterDetailStore::HeaderCaption() const
{
    return spec_.hdrCaption + " ( " + QString::number(Headers().Active() ? Headers().TotalRecordCount() : 0) + " ) ";
}

QString TMasterDetailStore::ItemsCaption() const
{
    // A header whose code is still null has no items to count, so no query is run.
    if (!HasHeader() || Headers().IsNull(spec_.key))
        return spec_.itemsCaption + " ( 0 ) ";
    // The count comes from the database, not from the rows the dataset holds. If it fails, the
    // window still gets a caption, the fixed one of the spec.
    try {
        // The code is a number read from the row, so it goes into the text as digits only.
        SqlStatement q(Items().Connection());
        q.setSql("select count(*) as DetRecCount from " + spec_.detTable + " where " + spec_.key + " = "
                 + QString::number(qint64(currentCode())));
        q.exec();
        return spec_.itemsCaption + " ( " + QString::number(q.next() ? qint64(q.numberValue(0)) : 0) + " ) ";
    } catch (const std::exception &) {
        return spec_.itemsCaptionOnError;
    }
}

void TMasterDetailStore::NewHeader()
{
    Headers().Insert();
}

bool TMasterDetailStore::EditHeader()
{
    // A row with a blank name is treated like no row: false tells the caller that nothing went
    // into edit mode.
    if (!HasHeader() || Headers().Text(QStringLiteral("sName")).trimmed().isEmpty())
        return false;
    Headers().Edit();
    return true;
}

void TMasterDetailStore::NewItem()
{
    Items().Insert();
}

bool TMasterDetailStore::EditItem()
{
    if (!HasItems() || Items().Text(spec_.valueField).trimmed().isEmpty())
        return false;
    Items().Edit();
    return true;
}

TRefOutcome TMasterDetailStore::postOrDuplicate(TQueryDataSet &ds)
{
    return PostOrDuplicate(ds);
}

TRefOutcome TMasterDetailStore::SaveHeader()
{
    // The checks run in a fixed order: open transaction, missing name, characters of the name, and
    // last the duplicate, which only the post can find. Each refusal returns before the post, so
    // the row is not stored.
    if (dm_.InTransaction())
        return TRefOutcome::Message(kMsgTemplateInEdit);
    TQueryDataSet &h = Headers();
    const int nameField = h.FieldIndex(QStringLiteral("sName"));
    const QString typed = h.Text(QStringLiteral("sName"));
    if ((spec_.nameEmptyTrimmed ? typed.trimmed() : typed).isEmpty()) {
        ListsChanged();
        return TRefOutcome::Message(kMsgMustBeEntered, spec_.nameLabel);
    }
    const QString name = RefListName(typed);
    // The name goes back into the row before its characters are checked, so the text that is
    // checked is the one that would be posted.
    h.SetFieldValue(nameField, name);
    if (!RefListNameAllowed(name))
        return TRefOutcome::Message(kMsgNameCharacters);
    const TRefOutcome posted = postOrDuplicate(h);
    ListsChanged();
    return posted;
}

TRefOutcome TMasterDetailStore::SaveItem(bool add)
{
    if (dm_.InTransaction())
        return TRefOutcome::Message(kMsgTemplateInEdit);
    TQueryDataSet &d = Items();
    // For a value of three blanks, a spec with valueEmptyTrimmed set reports it as missing; one
    // without it lets it through.
    const auto empty = [&](const QString &field) {
        const QString v = d.Text(field);
        return (spec_.valueEmptyTrimmed ? v.trimmed() : v).isEmpty();
    };
    if (empty(spec_.valueField))
        return TRefOutcome::Message(kMsgMustBeEntered, spec_.valueLabel);
    if (!spec_.partnerLabel.isEmpty() && empty(spec_.partnerField))
        return TRefOutcome::Message(kMsgMustBeEntered, spec_.partnerLabel);
    // CheckItem comes after the checks for missing texts, so it sees an item whose required texts
    // are filled in.
    if (const TRefOutcome checked = CheckItem(); !checked.Done())
        return checked;
    // Without a row in edit or insert there is nothing to post. This returns before `add` is
    // looked at, so no fresh row is started either.
    if (d.State() != TDataSetState::Edit && d.State() != TDataSetState::Insert)
        return {};
    const TRefOutcome posted = postOrDuplicate(d);
    ListsChanged();
    // A fresh row is started only after a successful post; otherwise it would take the place of
    // the row the user still has to correct.
    if (posted.Done() && add)
        NewItem();
    return posted;
}

void TMasterDetailStore::CancelHeader()
{
    Headers().Cancel();
}

void TMasterDetailStore::CancelItem()
{
    Items().Cancel();
}

QString TMasterDetailStore::DeleteHeaderQuestion() const
{
    return dm_.Get_Message(kMsgWillBeDeleted, spec_.deleteHeaderParam + Headers().Text(QStringLiteral("sName")));
}

QString TMasterDetailStore::DeleteItemQuestion() const
{
    QString param = spec_.deleteItemParam;
    // The ending of the spec's text decides the form: "Business Group Item: " is followed by the
    // value, while "Translation item" is used as it stands.
    if (param.endsWith(QLatin1String(": ")))
        param += Items().Text(spec_.valueField);
    return dm_.Get_Message(kMsgWillBeDeleted, param);
}

void TMasterDetailStore::DeleteHeader()
{
    if (!HasHeader())
        return;
    // Code and position are read before the deletes, because Reopen closes the dataset they come
    // from.
    const double code = currentCode();
    const int row = Headers().RecNo();
    DbConnection &db = Headers().Connection();
    // The items go first in a transaction of their own; the header follows once they are gone.
    db.inOwnTransaction([&] {
        SqlStatement q(db);
        q.setSql("delete from " + spec_.detTable + " where " + spec_.key + " = :code");
        q.setValue(u"code", code);
        q.exec();
    });
    SqlStatement q(db);
    q.setSql("delete from " + spec_.hdrTable + " where " + spec_.key + " = :code");
    q.setValue(u"code", code);
    q.exec();
    Reopen();
    // The position is kept within the shorter list: after deleting row 4 of rows 0 to 4, the
    // smaller of 4 and 3 selects the new last row. An emptied list gives -1, which is raised to 0.
    Headers().MoveTo(qMax(0, qMin(row, Headers().TotalRecordCount() - 1)));
    ListsChanged();
}

void TMasterDetailStore::DeleteItem()
{
    if (!HasItems())
        return;
    const int row = Items().RecNo();
    SqlStatement q(Items().Connection());
    // The value alone would not do, since another list may hold the same one; the header's code
    // limits the delete to this list.
    q.setSql("delete from " + spec_.detTable + " where " + spec_.key + " = :code and " + spec_.valueField + " = :v");
    q.setValue(u"code", currentCode());
    q.setValue(u"v", Items().Value(spec_.valueField));
    q.exec();
    ReopenItems();
    Items().MoveTo(qMax(0, qMin(row, Items().TotalRecordCount() - 1)));
    ListsChanged();
}

void TMasterDetailStore::DeleteAllItems()
{
    if (!HasHeader())
        return;
    DbConnection &db = Items().Connection();
    // Only the items are closed. The headers stay open, as currentCode reads the code from them
    // inside the transaction.
    Items().Close();
    db.inOwnTransaction([&] {
        SqlStatement q(db);
        q.setSql("delete from " + spec_.detTable + " where " + spec_.key + " = :code");
        q.setValue(u"code", currentCode());
        q.exec();
    });
    ReopenItems();
    ListsChanged();
}

void TMasterDetailStore::ListsChanged() const
{
    // The signal carries the kind of list, so a receiver can tell which of the three changed.
    emit dm_.ReferenceListChanged(spec_.list);
}

} // namespace vx::client
