#pragma once
// The rules of the main window's template list: the two list statements (all templates, one
// folder) as the data module filtered them, refresh, field search, sort by a column title and its
// replay after a restart, the search-field chooser, which template commands are enabled, and the
// edit-lock reading and "Unlock Template" of the pop-up menu. The window binds its controls to it.
#include "ucTemplateEditors.h"

#include <QList>
#include <QString>
#include <optional>

namespace vx {
class DbConnection;
}

namespace vx::client {

class Tdm_main;
class TQueryDataSet;

// The commands the list enables and disables: menu items and the image buttons.
struct TTemplateCommandFlags {
    bool edit = false, view = false, del = false, deleteShortcut = false, recycleBin = false, newTemplate = false,
         import = false;
    bool editButton = false, viewButton = false, newButton = false, deleteButton = false;
    bool operator==(const TTemplateCommandFlags &) const = default;
};

// A column of the list: its title, the dataset field it shows, whether it is visible.
struct TListColumn {
    QString title;
    QString fieldName;
    bool visible = true;
};

// An entry of the search-field chooser: a column title, its column index and field.
struct TSearchField {
    QString title;
    int column = -1;
    QString fieldName;
};

// The list's search controls: the field chooser and the search box, which shows "Search " + the
// chosen field's title as a grey hint while it is empty and not being typed in.
class TSearchBox {
public:
    // The chooser's entries (see TTemplateList::SearchFields); the first is chosen.
    void Fill(const QList<TListColumn> &columns);
    // Empty box, first field, hint shown (the refresh button).
    void Reset();
    // Another field: the box is emptied and takes the focus.
    void ChooseField(int index);
    // Entering the box removes the hint; leaving it empty puts the hint back.
    void Enter();
    void Leave();
    void SetText(const QString &typed) { typed_ = typed; }

    const QList<TSearchField> &Fields() const { return fields_; }
    int FieldIndex() const { return index_; }
    // The chosen field; null when there is none.
    const TSearchField *Field() const { return index_ >= 0 && index_ < fields_.size() ? &fields_[index_] : nullptr; }
    bool ShowsHint() const { return showsHint_; }
    // What the box shows: the hint or the typed text.
    QString Text() const;
    QString SearchText() const { return typed_; }

private:
    QList<TSearchField> fields_;
    int index_ = -1;
    QString typed_;
    bool showsHint_ = true;
};

// The edit lock of one version as IMP_MAIN holds it.
struct TTemplateLock {
    bool locked = false;  // iLocked is 1
    QString lockedBy;
};

// Field names become part of a statement: only plain column names are taken.
bool IsPlainFieldName(const QString &name);

class TTemplateList {
public:
    TTemplateList(TMainState &state, Tdm_main &dm, const TTemplateEditors &editors);

    // The list statements as the data module filtered them (first showing).
    QString sSQL_Main, sSQL_Fdr;
    // The last sort: field as written, direction, column (-1: none).
    QString sPreFldName, sPreOrder;
    int iSortColumnIndex = -1;
    // The hidden "Sort By Name" check mark: set when the last sort was descending.
    bool bSortByName = false;
    bool bGridFirstColumn = false;
    TTemplateCommandFlags commands;
    TSearchBox searchBox;

    // Remembers the data module's two statements; no sort yet.
    void RememberStatements();

    // The tree's selection: a business folder (its code) or the root (nullopt).
    void SelectFolder(std::optional<double> iTempGrpCode) { folder_ = iTempGrpCode; }
    std::optional<double> SelectedFolder() const { return folder_; }
    // The dataset the list shows: the folder's or all templates.
    TQueryDataSet &CurrentDataSet() const;

    // The refresh button: the current statement from its remembered text (search and sort
    // dropped); the search box is reset.
    void Refresh();
    // F5: closes and reopens the current dataset unchanged.
    void Reopen();

    // The chooser's entries: visible columns whose trimmed title is not empty, holds no "." and
    // is longer than 2 characters, in column order.
    static QList<TSearchField> SearchFields(const QList<TListColumn> &columns);
    // The grey hint of the empty search box.
    static QString SearchHint(const QString &title) { return "Search " + title; }
    // Lists the rows whose field contains the text (the database's LIKE; the text is bound as one
    // parameter). Nothing happens without a field or while the box shows its hint. False when
    // nothing was done.
    bool Search(const QString &fieldName, const QString &text, bool showsHint);
    // The find button or Enter in the search box: searches for the box's text in its field.
    bool SearchFromBox();

    // A click on the title of a column (column 0, the status picture, is not sortable): the
    // direction flips and the list reopens sorted. False when nothing was done.
    bool Sort(int column, const QString &fieldName);
    // At first showing: the stored check mark and column bring the last sort back.
    void RestoreSort(bool sortByNameMark, int storedColumn, const QString &fieldName);
    // The field as the sort writes it: "A." before IMAINCODE, IVERNUM and SSTATUS.
    static QString SortField(const QString &fieldName);

    // A key number (code or version) as text, every digit written.
    static QString KeyText(double value) { return QString::number(value, 'f', 0); }
    // The selected row's template key; false with no row.
    bool SelectedKey(double &iMainCode, double &iVerNum) const;
    QVariant SelectedValue(const QString &field) const;
    bool HasRows() const;

    // Command enabling after a reload, and for the selected row.
    void RefreshButtonsStatus();
    void dbgTemplatesEnter();
    void SetEditNewButtons(bool pi_bVisable);

    // The edit lock of a version on the repository connection.
    static TTemplateLock ReadLock(DbConnection &db, double iMainCode, double iVerNum);
    // The pop-up's "Unlock Template" caption for the selected row; empty when the item is hidden
    // (no row, not locked, or locked by the current user).
    QString UnlockTemplateCaption() const;
    // Clears the selected row's lock (sLockedBy keeps its value) and logs who held it.
    void UnlockTemplate();

private:
    // Opens the current dataset on a text with the list's parameters (and the search text).
    void openCurrent(const QString &sql, const std::optional<QString> &searchText = std::nullopt);
    const QString &rememberedText() const { return folder_ ? sSQL_Fdr : sSQL_Main; }

    TMainState &state_;
    Tdm_main &dm_;
    const TTemplateEditors &editors_;
    std::optional<double> folder_;
};

} // namespace vx::client
