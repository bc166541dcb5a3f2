#pragma once
// Saving in the SQL and script editor without widgets: the text goes into the column of the
// caller's sequence row, a changed SQL text is tested first, a script is checked, the section's
// parameters are checked and stored, and the row is posted.
#include "ucMemoEditText.h"

#include <functional>

namespace vx::client {

class TQueryDataSet;

class TMemoEditSave {
public:
    // sequenceRow: the caller's sequence row (IMP_CFG); editable: the template is open for editing.
    TMemoEditSave(TQueryDataSet &sequenceRow, QString sDBFldName, QString sPrefix, bool editable);

    // Runs a changed SQL text in the source SQL window; returns its error text, empty after a
    // good run.
    std::function<QString(const QString &prefix, const QString &text)> TestSql;
    // Runs a script once in the script engine (showing its errors); false when it fails.
    std::function<bool(const QString &script)> ValidateScript;

    // The text as shown; the section's parameters are read from the row.
    void Shown(const QString &text);
    TMemoEditText &Text() { return text_; }
    TSectionParams &Params() { return params_; }
    bool bValueChanged() const { return bValueChanged_; }

    // Whether the Save button tests the text first: a changed, non-blank SQL text without
    // ":_INC_FLD_VAL".
    bool TestsBeforeSaving(const QString &text);
    // The Save button: the text is tested first when TestsBeforeSaving says so, and nothing is
    // stored when the test fails (its error is left in sError). True when stored.
    bool SaveButton(const QString &text, QString &sError);
    // Writes the text and the parameters into the row and posts it; false, with the message
    // shown, when a script fails its check or a parameter is not in the text.
    bool Save(const QString &text, bool close);

private:
    bool rowEditing() const;

    TQueryDataSet &row_;
    QString sDBFldName_;
    QString sPrefix_;
    bool editable_;
    TMemoEditText text_;
    TSectionParams params_;
    bool bValueChanged_ = false;
};

} // namespace vx::client
