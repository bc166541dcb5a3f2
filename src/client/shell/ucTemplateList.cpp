/*
 * Opens, searches and sorts the template list, works out which commands are enabled, and reads and
 * clears edit locks. Two data sets stand behind it, one for a chosen folder and one without, and
 * the methods reach the current one through CurrentDataSet. Refresh, Search and Sort each start
 * from the remembered text and open it through openCurrent, so a new search or sort replaces the
 * previous one. RefreshButtonsStatus sets the command flags from the rows and the transaction and
 * then calls dbgTemplatesEnter, which adjusts them to the open editors.
 */
#include "ucTemplateList.h"

#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "common/vxSqlStatement.h"

#include <QRegularExpression>

namespace vx::client {

namespace {

const QString kRecordType = QStringLiteral("DPT");
const QString kSearchParam = QStringLiteral("sSearchText");

} // namespace

bool IsPlainFieldName(const QString &name)
{
    // Field names are joined into the SQL text, where a parameter cannot stand, so Search and Sort
    // take only names of this form; an empty name, A.x or 1x is refused.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

TTemplateList::TTemplateList(TMainState &state, Tdm_main &dm, const TTemplateEditors &editors)
    : state_(state), dm_(dm), editors_(editors)
{
}

void TTemplateList::RememberStatements()
{
    sSQL_Main = dm_.sIMP_MAIN_OrigQry;
    sSQL_Fdr = dm_.sIMP_MAIN_FldrQry;
    sPreFldName.clear();
    sPreOrder.clear();
    iSortColumnIndex = -1;
}

TQueryDataSet &TTemplateList::CurrentDataSet() const
{
    return folder_ ? *dm_.qry_Imp_Main_fdr : *dm_.qry_Imp_Main;
}

void TTemplateList::openCurrent(const QString &sql, const std::optional<QString> &searchText)
{
    TQueryDataSet &ds = CurrentDataSet();
    ds.Close();
    ds.SetSQL(sql);
    SqlStatement &st = ds.Statement();
    // Values are set after SetSQL, as they belong to the new statement. The first two are bound
    // where the text has them; the search text comes from Search, which adds its parameter itself.
    if (st.hasParam(u"sRecord_Type"))
        st.setValue(u"sRecord_Type", kRecordType);
    if (folder_ && st.hasParam(u"iTempGrpCode"))
        st.setValue(u"iTempGrpCode", *folder_);
    if (searchText)
        st.setValue(kSearchParam, "%" + *searchText + "%");
    ds.Open();
}

void TSearchBox::Fill(const QList<TListColumn> &columns)
{
    fields_ = TTemplateList::SearchFields(columns);
    Reset();
}

void TSearchBox::Reset()
{
    index_ = fields_.isEmpty() ? -1 : 0;
    typed_.clear();
    showsHint_ = true;
}

void TSearchBox::ChooseField(int index)
{
    index_ = index >= 0 && index < fields_.size() ? index : -1;
    typed_.clear();
    showsHint_ = false;
}

void TSearchBox::Enter()
{
    showsHint_ = false;
}

void TSearchBox::Leave()
{
    if (typed_.isEmpty())
        showsHint_ = true;
}

QString TSearchBox::Text() const
{
    // The hint is worked out on each call and not stored with the typed text, which Leave can
    // therefore test for being empty.
    if (!showsHint_)
        return typed_;
    return Field() ? TTemplateList::SearchHint(Field()->title) : QString();
}

void TTemplateList::Refresh()
{
    openCurrent(rememberedText());
    searchBox.Reset();
}

void TTemplateList::Reopen()
{
    // The statement stays as it is, so the current search or sort is kept, where Refresh would go
    // back to the remembered text.
    TQueryDataSet &ds = CurrentDataSet();
    ds.Close();
    ds.Open();
}

QList<TSearchField> TTemplateList::SearchFields(const QList<TListColumn> &columns)
{
    QList<TSearchField> out;
    for (int i = 0; i < columns.size(); ++i) {
        const QString title = columns[i].title.trimmed();
        // Titles of one or two characters and titles with a dot are left out: Job passes, Nr and
        // No. do not. The entry keeps the column's index in the full list.
        if (columns[i].visible && !title.isEmpty() && !title.contains('.') && title.size() > 2)
            out.append({title, i, columns[i].fieldName});
    }
    return out;
}

bool TTemplateList::Search(const QString &fieldName, const QString &text, bool showsHint)
{
    // The condition is added with "and", so the remembered statement has to end in its where
    // clause and know the table as A.
    if (fieldName.isEmpty() || showsHint || !IsPlainFieldName(fieldName))
        return false;
    // The column is compared as text, so that number and date columns can be searched too
    // (PostgreSQL has no LIKE for them).
    openCurrent(rememberedText() + " and cast(A." + fieldName + " as varchar) like :" + kSearchParam, text);
    return true;
}

bool TTemplateList::SearchFromBox()
{
    const TSearchField *field = searchBox.Field();
    return field && Search(field->fieldName, searchBox.SearchText(), searchBox.ShowsHint());
}

QString TTemplateList::SortField(const QString &fieldName)
{
    const QString upper = fieldName.toUpper();
    for (const char *prefixed : {"IMAINCODE", "IVERNUM", "SSTATUS"})
        if (upper.contains(QLatin1String(prefixed)))
            return "A." + fieldName;
    return fieldName;
}

bool TTemplateList::Sort(int column, const QString &fieldName)
{
    if (column <= 0 || !IsPlainFieldName(fieldName))
        return false;
    // The direction turns with each sort, whichever column is chosen: nothing or DESC before gives
    // ASC, ASC gives DESC.
    const QString order = sPreOrder == QLatin1String("ASC") ? QStringLiteral("DESC") : QStringLiteral("ASC");
    const QString field = SortField(fieldName);
    openCurrent(rememberedText() + " order by " + field + " " + order);
    // Noted after the open, so a statement that fails leaves the old order remembered.
    sPreOrder = order;
    sPreFldName = field;
    bSortByName = order == QLatin1String("DESC");
    iSortColumnIndex = column;
    return true;
}

void TTemplateList::RestoreSort(bool sortByNameMark, int storedColumn, const QString &fieldName)
{
    // Sort turns the order, so the opposite of the wanted one is put in first: a true mark sets
    // ASC, Sort then opens with DESC and sets bSortByName to true again.
    sPreOrder = sortByNameMark ? QStringLiteral("ASC") : QStringLiteral("DESC");
    if (storedColumn != -1)
        Sort(storedColumn, fieldName);
}

bool TTemplateList::HasRows() const
{
    const TQueryDataSet &ds = CurrentDataSet();
    return ds.State() != TDataSetState::Inactive && ds.RecordCount() > 0;
}

bool TTemplateList::SelectedKey(double &iMainCode, double &iVerNum) const
{
    if (!HasRows() || CurrentDataSet().Eof())
        return false;
    iMainCode = SelectedValue(QStringLiteral("iMainCode")).toDouble();
    iVerNum = SelectedValue(QStringLiteral("iVerNum")).toDouble();
    return true;
}

QVariant TTemplateList::SelectedValue(const QString &field) const
{
    if (!HasRows() || CurrentDataSet().Eof())
        return {};
    return CurrentDataSet().Value(field);
}

void TTemplateList::RefreshButtonsStatus()
{
    const bool inTransaction = dm_.InTransaction();
    const bool rows = HasRows();
    commands.view = commands.viewButton = rows;
    commands.edit = commands.editButton = rows && !inTransaction;
    commands.del = commands.deleteButton = commands.deleteShortcut = commands.recycleBin = commands.edit;
    commands.newTemplate = commands.newButton = commands.import = !inTransaction;
    dbgTemplatesEnter();
}

void TTemplateList::dbgTemplatesEnter()
{
    double code = 0, ver = 0;
    // Without an open editor nothing changes; without a row nothing may be enabled.
    if (editors_.IsEmpty() || !SelectedKey(code, ver))
        return;
    TTemplateCommandFlags &c = commands;
    // A row open in an editor allows none of these; while another template is being edited, View
    // alone stays; otherwise they are on, the shortcut command just inside a folder. New and
    // import are not touched here.
    if (!editors_.EditorsOf(code, ver).isEmpty()) {
        c.edit = c.view = c.del = c.deleteShortcut = c.recycleBin = false;
    } else if (editors_.AnyEditing()) {
        c.edit = c.del = c.deleteShortcut = c.recycleBin = false;
        c.view = true;
    } else {
        c.edit = c.view = c.del = c.recycleBin = true;
        c.deleteShortcut = folder_.has_value();
        // A transaction left open keeps Edit disabled until it ends, as after a reload.
        if (dm_.InTransaction())
            c.edit = false;
    }
    c.editButton = c.edit;
    c.viewButton = c.view;
    c.deleteButton = c.del;
}

void TTemplateList::SetEditNewButtons(bool pi_bVisable)
{
    TTemplateCommandFlags &c = commands;
    c.edit = c.del = c.deleteShortcut = c.recycleBin = c.newTemplate = pi_bVisable;
    c.editButton = c.viewButton = c.newButton = c.deleteButton = pi_bVisable;
}

TTemplateLock TTemplateList::ReadLock(DbConnection &db, double iMainCode, double iVerNum)
{
    SqlStatement q(db);
    q.setSql(QStringLiteral("select iLocked,sLockedBy from Imp_Main\n"
                            "where iMainCode = :iMainCode and iVerNum = :iVerNum "));
    q.setValue(u"iMainCode", iMainCode);
    q.setValue(u"iVerNum", iVerNum);
    q.exec();
    TTemplateLock lock;
    if (q.next()) {
        // Only 1 counts as locked; the name is read either way and may be left from an earlier
        // lock, so locked has to be tested first.
        lock.locked = q.numberValue(0) == 1;
        lock.lockedBy = q.value(1).toString();
    }
    return lock;
}

QString TTemplateList::UnlockTemplateCaption() const
{
    double code = 0, ver = 0;
    if (!SelectedKey(code, ver))
        return {};
    const TTemplateLock lock = ReadLock(*dm_.dbMain, code, ver);
    if (!lock.locked || lock.lockedBy == state_.sUserID)
        return {};
    return "Unlock Template (locked by \"" + lock.lockedBy + "\" )";
}

void TTemplateList::UnlockTemplate()
{
    double code = 0, ver = 0;
    if (!SelectedKey(code, ver))
        return;
    // Read before the update so that the log names the user who held the lock.
    const TTemplateLock before = ReadLock(*dm_.dbMain, code, ver);
    SqlStatement q(*dm_.dbMain);
    // There is no sLockedBy condition here, unlike in releaseOwnLock, so this clears the lock
    // whoever holds it.
    q.setSql(QStringLiteral("update Imp_Main set iLocked\t = 0\n"
                            "where iMainCode = :iMainCode and iVerNum = :iVerNum "));
    q.setValue(u"iMainCode", code);
    q.setValue(u"iVerNum", ver);
    q.exec();
    dm_.InsertActionLog(QStringLiteral("Unlock Template"),
                        "(" + KeyText(code) + ":" + KeyText(ver) + ") was locked by " + before.lockedBy);
}

} // namespace vx::client
