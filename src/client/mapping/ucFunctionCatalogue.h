#pragma once
// The rule editor's function catalogue: the lists of entries (each the exact text to insert,
// with typed placeholders such as var%Field, i%From, "s%Pattern"), and what choosing an entry
// inserts: directly with the current source column's name, or through the parameter dialog,
// then with the current reference lists' names in their placeholders.
#include <QString>
#include <QStringList>
#include <vector>

namespace vx::client {

struct TCatalogueList {
    QString name;   // the list's control name
    QString title;  // the group's title
    QStringList items;
    QString helpFile;  // the group's help document in the reporting folder; none for constants
};

// The eight function lists and the constants, in the window's order.
const std::vector<TCatalogueList> &FunctionCatalogue();

// The popup entries of the reference grids (no leading blank).
QStringList BusinessGroupMenuEntries();
QStringList TranslationTableMenuEntries();
QStringList PatternTableMenuEntries();

// An empty item or a line of dashes.
bool IsSeparatorEntry(const QString &entry);
// An entry inserted without the parameter dialog (pattern tables, Like, Wildcard, In lists,
// constants, the address and pattern result variables).
bool IsDirectEntry(const QString &entry);
// The parameters of an entry: the text after its first "(" up to its last character (for the
// InGroup entry its two names), a leading "&" dropped, split at commas and blanks, double-quoted
// pieces unquoted.
QStringList SplitFunctionParams(const QString &entry);

// The current rows of the reference tables; blank names fill nothing.
struct TReferenceNames {
    QString transTable;
    QString busGroup;
    QString patternGroup;
};

// Fills the reference placeholders still in the text, in the catalogue's order.
QString FillReferencePlaceholders(const QString &text, const TReferenceNames &refs);

// The SQL and script editor's catalogue: the rule editor's lists without the entries a script
// has no use for (the Add... date functions, the Julian dates, the Base64 and file functions,
// GetGUID, ColumnToHex, the control-character strippers, the pattern counts of the regular
// expressions), the address entries with a leading blank and no separator, each list ending in
// an empty item; in the script editor's order.
const std::vector<TCatalogueList> &ScriptFunctionCatalogue();

// The script editor's filling of the placeholders left in a chosen entry (the rule editor's,
// with the group-name lists and the pattern options of the script functions), then " ;"
// appended. `selectedGroups` are the business groups selected in the group grid: with two or
// more, "var%Group_Name_N" lists them all.
QString ScriptEntryText(const QString &text, const TReferenceNames &refs, const QStringList &selectedGroups);

// What choosing an entry does.
struct TCatalogueChoice {
    enum Action {
        Nothing,        // blank entry, separator, or no current source column
        Insert,         // insert `text`
        AskParameters,  // open the parameter dialog over `text` (the entry)
    } action = Nothing;
    QString text;
};
// sColumnName is the current source column's name (blank: nothing is inserted).
TCatalogueChoice ChooseCatalogueEntry(const QString &entry, const QString &sColumnName);

// The text after an insertion at the caret (replacing the selection), with the leading blanks
// of the whole text removed; caretAfter receives the position just after the inserted text.
QString InsertIntoRule(const QString &text, int selStart, int selLength, const QString &inserted, int *caretAfter);

} // namespace vx::client
