#pragma once
// The commands of a reference-list window of master/detail shape (a list of named headers above,
// the current header's items below) over the data module's shared lists: translation tables,
// business groups and pattern tables. The dialogs write their boxes into the current row and
// call Save; every command returns what the window shows and tells the rule editor which lists
// changed.
#include "ucRefOutcome.h"

#include "client/foundation/dmMain.h"

namespace vx::client {

class TQueryDataSet;

struct TMasterDetailSpec {
    TReferenceList list;
    QString hdrTable, detTable;
    QString key;                 // the header's code, also held by every item
    QString valueField;          // the item's key value
    QString partnerField;        // the item's second column
    QString hdrCaption;          // " Translation Tables"; the count follows as " ( n ) "
    QString itemsCaption;        // " Translation Items"
    QString itemsCaptionOnError; // the items caption when its count fails
    QString nameLabel;           // message 11's parameter for an empty name
    bool nameEmptyTrimmed;       // a name of blanks counts as empty
    QString valueLabel, partnerLabel;  // message 11's parameters; partnerLabel empty: optional
    bool valueEmptyTrimmed;
    QString deleteHeaderParam;   // message 14's parameter, the name appended
    QString deleteItemParam;     // message 14's parameter, the value appended where it ends in ": "
    QString folderActionType;    // action log entry of the imports
};

const TMasterDetailSpec &TranslationTablesSpec();
const TMasterDetailSpec &BusinessGroupsSpec();
const TMasterDetailSpec &PatternTablesSpec();

class TMasterDetailStore {
public:
    TMasterDetailStore(Tdm_main &dm, const TMasterDetailSpec &spec);
    virtual ~TMasterDetailStore() = default;

    const TMasterDetailSpec &Spec() const { return spec_; }
    Tdm_main &DataModule() const { return dm_; }
    TQueryDataSet &Headers() const;
    TQueryDataSet &Items() const;

    // Closes and reopens both lists (the window's show, after imports).
    void Reopen();
    // Reads the current header's items again, in the database's order.
    void ReopenItems();
    bool HasHeader() const;
    bool HasItems() const;
    // " Translation Tables ( n ) ".
    QString HeaderCaption() const;
    // " Translation Items ( n ) " from a count of the current header's items; " ( 0 ) " without
    // a header; the family's own caption when the count fails.
    QString ItemsCaption() const;

    // New and Edit put the row into insert or edit state for the dialog. Edit is refused (false)
    // for a row whose name or value is blank.
    void NewHeader();
    bool EditHeader();
    void NewItem();
    bool EditItem();
    // Save of the header dialog over the row in edit: the checks, blanks of the name to "_",
    // the post (a new header takes its code from its counter). A duplicate name gives message
    // 59 and keeps the row in edit.
    TRefOutcome SaveHeader();
    // Save and Add of the item dialog; Add appends a fresh item after a successful post.
    TRefOutcome SaveItem(bool add);
    // Leaves a pending edit without saving.
    void CancelHeader();
    void CancelItem();

    // The question asked before deleting (message 14's parameter).
    QString DeleteHeaderQuestion() const;
    QString DeleteItemQuestion() const;
    // The header and its items (items first, committed, then the header).
    void DeleteHeader();
    void DeleteItem();
    // Every item of the current header in one statement.
    void DeleteAllItems();

    // Tells the rule editor that lists of this family changed.
    void ListsChanged() const;

protected:
    // Further checks of an item before its post (the pattern tables test the expression).
    virtual TRefOutcome CheckItem() { return {}; }
    // A database error of a post: a duplicate gives message 59, others raise on.
    TRefOutcome postOrDuplicate(TQueryDataSet &ds);
    double currentCode() const;

    Tdm_main &dm_;
    const TMasterDetailSpec &spec_;
};

} // namespace vx::client
