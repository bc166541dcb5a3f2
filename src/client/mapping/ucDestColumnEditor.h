#pragma once
// The destination column dialog's work without widgets: the names, types and sizes of the real
// destination table offered in the name box, the type rules, the default value's check, the
// row checks before a post (the duplicate name found by column code, so a list sorted by name
// changes nothing) and the next new column.
#include "client/templates/ucSourceColumns.h"
#include "common/vxDbConnection.h"

#include <QList>
#include <QString>

namespace vx::client {

class TDestTables;
class TQueryDataSet;

struct TDestFieldMeta {
    QString name, type;
    int len = 0, decimals = 0;
};

// What a check refused: the box to focus and the message shown.
enum class TDestColumnBox { None, Name, Type, Length, Scale, Mapping };
struct TDestColumnCheck {
    TDestColumnBox box = TDestColumnBox::None;
    QString message;
    bool ok() const { return message.isEmpty(); }
};

class TDestColumnEditor {
public:
    explicit TDestColumnEditor(TDestTables &window);

    TQueryDataSet &Row() const;
    // The row is being edited or inserted: values may be written.
    bool Editing() const;
    bool bCanSave = true;

    // ---- the destination table's columns ----
    QList<TDestFieldMeta> Meta;
    QStringList MetaNames() const;
    // Reads the current table's columns through "Select * from <name> where 1=2" on the
    // destination (only a name that is an identifier runs); the error text, or empty.
    QString GetFieldsMetadata(DbConnection *destination);

    // ---- boxes ----
    // The name box's text changed: stored without blanks while editing; the text stored.
    QString NameChanged(const QString &text);
    // The name box was left: a name of the metadata gives its type, length and decimals; then
    // the type rules of the row's type. The rule for the boxes.
    TSrcTypeRule NameLeft(const QString &text);
    // The type rules for the type, written while editing.
    TSrcTypeRule ApplyTypeRule(const QString &type);
    // The default value box was left: the conversion error (the box emptied while editing), or
    // empty; bCanSave follows.
    QString DefaultValueLeft();

    // ---- checks ----
    // Checks 1 to 4 on the boxes' texts (name, type, length, scale).
    TDestColumnCheck CheckBoxes(const QString &name, const QString &type, const QString &lengthText,
                                const QString &decimalsText) const;
    // True when another column of the table has the name (any letter case).
    bool IsDuplicate(const QString &name) const;
    // ValidateAndPostColumn: the checks in order, then the trimmed name stored and the row
    // posted while editing, and the list refreshed in place.
    TDestColumnCheck ValidateAndPost(const QString &nameText, const QString &typeText, const QString &lengthText,
                                     const QString &decimalsText);
    // The mapping button's checks: a new column's duplicate name, then checks 1 to 4; ok means
    // the editor may open (when bCanSave).
    TDestColumnCheck MappingCheck(const QString &nameText, const QString &typeText, const QString &lengthText,
                                  const QString &decimalsText, bool newColumn) const;
    // "New Column": a further column appended after a valid one, its rules opened.
    void AppendNextColumn();

private:
    TDestTables &window_;
};

} // namespace vx::client
