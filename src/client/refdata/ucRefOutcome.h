#pragma once
// What a reference-list command ended with: done, or a catalogue message with its parameter, or
// a text of its own. The stores return it; the windows show it.
#include <QString>

namespace vx::client {

class TQueryDataSet;

struct TRefOutcome {
    int iMsg = 0;     // catalogue message number (Sys_msg); 0 for none
    QString sParam;   // its parameter
    QString sText;    // a text shown as it is

    bool Done() const { return iMsg == 0 && sText.isEmpty(); }
    static TRefOutcome Message(int msg, const QString &param = QString()) { return {msg, param, {}}; }
    static TRefOutcome Text(const QString &text) { return {0, {}, text}; }
};

// Catalogue messages the reference lists show.
enum TRefMessage : int {
    kMsgMustBeEntered = 11,   // "%s must be entered!"
    kMsgFileExists = 13,      // "The file %s already exists. ..."
    kMsgWillBeDeleted = 14,   // "%s will be deleted, are you sure?"
    kMsgAllRecordsDeleted = 58,
    kMsgDuplicateEntry = 59,  // "Duplicate entry"
    kMsgTemplateInEdit = 70,  // "Any template in "edit" mode must be closed to proceed"
    kMsgNameCharacters = 81,  // "The name can only contain letters ..."
};

// Posts the dataset's pending row; a duplicate key or name (the database's unique violation)
// gives message 59 with the row kept in edit, other database errors raise on.
TRefOutcome PostOrDuplicate(TQueryDataSet &ds);

// The rows of the catalogue lists: open and standing on a row; the current row in edit or
// insert; read again.
bool HasCurrentRow(const TQueryDataSet &ds);
bool IsPendingRow(const TQueryDataSet &ds);
void ReopenDataSet(TQueryDataSet &ds);

// A list name as stored: every blank becomes "_".
QString RefListName(const QString &typed);
// True when the name holds none of the characters names must not hold.
bool RefListNameAllowed(const QString &name);

// The list name a file of a folder import gives: the file name with every ".csv" removed
// (whatever its case), upper-cased; `asWritten` receives it before upper-casing.
QString FolderListName(const QString &fileName, QString *asWritten = nullptr);

} // namespace vx::client
