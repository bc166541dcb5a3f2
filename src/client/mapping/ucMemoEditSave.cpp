/*
 * Carries an edited text into one column of the caller's sequence row. Shown has to run first: it
 * sets the text that later changes are measured against and, for an SQL section, loads the
 * parameters from the row. SaveButton runs the SQL test where one is due and then hands over to
 * Save, which writes the text, makes its checks, stores the parameter lists and posts the row.
 */
#include "ucMemoEditSave.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"

namespace vx::client {

TMemoEditSave::TMemoEditSave(TQueryDataSet &sequenceRow, QString sDBFldName, QString sPrefix, bool editable)
    : row_(sequenceRow), sDBFldName_(std::move(sDBFldName)), sPrefix_(std::move(sPrefix)), editable_(editable)
{
}

void TMemoEditSave::Shown(const QString &text)
{
    text_.Shown(text);
    bValueChanged_ = false;
    if (IsSqlSection(sPrefix_))
        params_.Load(sPrefix_, row_.Text(QStringLiteral("sParamListName")), row_.Text(QStringLiteral("sParamListType")));
}

bool TMemoEditSave::rowEditing() const
{
    return row_.State() == TDataSetState::Edit || row_.State() == TDataSetState::Insert;
}

bool TMemoEditSave::TestsBeforeSaving(const QString &text)
{
    // The last operand makes the test optional: with no TestSql callback set, the text goes
    // straight to Save.
    return text_.Changed(text) && !text.trimmed().isEmpty() && IsSqlSection(sPrefix_) && !text.contains(kIncFieldValue)
           && TestSql;
}

bool TMemoEditSave::SaveButton(const QString &text, QString &sError)
{
    sError.clear();
    if (TestsBeforeSaving(text))
        sError = TestSql(sPrefix_, text);
    if (!sError.isEmpty())
        return false;
    return Save(text, true);
}

bool TMemoEditSave::Save(const QString &text, bool close)
{
    bValueChanged_ = text_.Changed(text);
    const int column = row_.FieldIndex(sDBFldName_);
    // A row already in edit or insert takes the text even when it is unchanged.
    if (rowEditing()) {
        row_.SetFieldValue(column, text);
    } else if (bValueChanged_ && editable_) {
        row_.Edit();
        row_.SetFieldValue(column, text);
        bValueChanged_ = false;
    }
    if (close && sPrefix_.isEmpty() && ValidateScript && !ValidateScript(text))
        return false;
    if (IsSqlSection(sPrefix_) && !params_.MissingParameter(text).isEmpty()) {
        DisplayErrorBox(TSectionParams::AddResultText(TSectionParams::NotInText));
        return false;
    }
    // An unchanged text reaches this point with the row still browsing. It is opened all the same,
    // or parameters added or deleted without touching the text would not be stored.
    if (editable_ && !rowEditing())
        row_.Edit();
    if (rowEditing() && IsSqlSection(sPrefix_)) {
        QString names, types;
        params_.StoredLists(names, types);
        row_.SetFieldValue(row_.FieldIndex(QStringLiteral("sParamListName")), names);
        row_.SetFieldValue(row_.FieldIndex(QStringLiteral("sParamListType")), types);
    }
    if (rowEditing())
        row_.Post();
    // The stored text becomes the new baseline, so saving it again skips the SQL test.
    text_.Shown(text);
    return true;
}

} // namespace vx::client
