/*
 * Applies the rules for editing one destination column: it fills type and sizes from the real
 * table, checks the entered boxes and posts the row. The row is the current one of the window's
 * column data set, asked for at each use, so no copy can go stale. GetFieldsMetadata fills Meta,
 * which NameLeft then searches when a name is entered. Row values are changed only while the data
 * set is in edit or insert state. The checks return the box to correct with its message, or an
 * empty result when all is well.
 */
#include "ucDestColumnEditor.h"

#include "ucDestColumnRules.h"
#include "ucDestTables.h"

#include "client/common/ucQueryDataSet.h"
#include "client/common/ucVisualLib.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucWaitWork.h"
#include "client/templates/ucConfigSession.h"

namespace vx::client {

TDestColumnEditor::TDestColumnEditor(TDestTables &window) : window_(window) {}

TQueryDataSet &TDestColumnEditor::Row() const { return window_.Columns(); }

bool TDestColumnEditor::Editing() const
{
    const TDataSetState s = Row().State();
    return s == TDataSetState::Edit || s == TDataSetState::Insert;
}

QStringList TDestColumnEditor::MetaNames() const
{
    QStringList names;
    for (const TDestFieldMeta &m : Meta)
        names << m.name;
    return names;
}

// Returns an empty text on success and the reason otherwise. With no table name it also returns
// empty and leaves Meta as it was; after that point Meta is cleared first, so names of an earlier
// table do not survive a failed read.
QString TDestColumnEditor::GetFieldsMetadata(DbConnection *destination)
{
    const QString table = window_.Tables().Text(QStringLiteral("STBLNAME"));
    if (table.trimmed().isEmpty())
        return {};
    Meta.clear();
    try {
        if (!destination)
            return QStringLiteral("The destination is not connected");
        // A name that is no identifier is a table that cannot be read: nothing runs.
        if (!CanOpenTable(*destination, table))
            return QStringLiteral("Table \"") + table + QStringLiteral("\" cannot be read");
        TQueryDataSet result(*destination);
        // The condition is false for every row, so the query brings the field definitions and no
        // data. The table name goes into the statement as it stands, which is why CanOpenTable has
        // to come first.
        result.SetSQL(QStringLiteral("Select * from ") + table + QStringLiteral(" where 1=2"));
        result.Open();
        for (int c = 0; c < result.FieldCount(); ++c) {
            const TFieldDef &f = result.FieldDef(c);
            // Numeric fields take precision and scale in place of the storage size: a FLOAT of
            // precision 10 and scale 2 gives length 10 and decimals 2. Other types keep their size
            // with 0 decimals.
            TDestFieldMeta m{f.Name, FieldTypeToColumnType(f.DataType), f.Size, 0};
            if (m.type == QLatin1String("INTEGER") || m.type == QLatin1String("FLOAT")
                || m.type == QLatin1String("CURRENCY")) {
                m.len = f.Precision;
                m.decimals = f.Scale;
            }
            Meta.append(m);
        }
    } catch (...) {
        return ExceptionText(std::current_exception());
    }
    return {};
}

// Only plain spaces are removed, inner ones too: "Cust Name" becomes "CustName". The result is
// returned so that the caller can show the same text the row now holds.
QString TDestColumnEditor::NameChanged(const QString &text)
{
    QString name = text;
    name.remove(u' ');
    if (Editing())
        PutRowValue(Row(), QStringLiteral("sFldName"), name);
    return name;
}

// The name must match the metadata exactly, case included. Without a match the row keeps its type
// and sizes, and the rule of that type is still returned.
TSrcTypeRule TDestColumnEditor::NameLeft(const QString &text)
{
    if (Editing()) {
        for (const TDestFieldMeta &m : Meta) {
            if (m.name != text)
                continue;
            if (DestColumnTypes().contains(m.type)) {
                PutRowValue(Row(), QStringLiteral("SFLDTYPE"), m.type);
                PutRowValue(Row(), QStringLiteral("iFldLen"), m.len);
                PutRowValue(Row(), QStringLiteral("iDecimals"), m.decimals);
            } else {
                // A table type the editor does not offer is blanked, and CheckBoxes then refuses
                // the column until a type is chosen.
                PutRowValue(Row(), QStringLiteral("SFLDTYPE"), QString());
                PutRowValue(Row(), QStringLiteral("iFldLen"), 0);
                PutRowValue(Row(), QStringLiteral("iDecimals"), 0);
            }
            break;
        }
    }
    // Runs after the metadata was copied, so a length or scale fixed by the type's rule replaces
    // the one read from the table.
    return ApplyTypeRule(Row().Text(QStringLiteral("SFLDTYPE")));
}

// A negative number in the rule means "leave the row's value", while 0 is written. A rule with
// length 0 and decimals -1 sets iFldLen to 0 and keeps iDecimals. The rule is returned even when
// nothing may be written.
TSrcTypeRule TDestColumnEditor::ApplyTypeRule(const QString &type)
{
    const TSrcTypeRule rule = SourceTypeRule(type);
    if (Editing()) {
        if (rule.len >= 0)
            PutRowValue(Row(), QStringLiteral("iFldLen"), rule.len);
        if (rule.decimals >= 0)
            PutRowValue(Row(), QStringLiteral("iDecimals"), rule.decimals);
    }
    return rule;
}

// bCanSave reflects the latest call only. A value that does not suit the type is removed from the
// row while editing, so the next call finds it empty and sets the flag back to true.
QString TDestColumnEditor::DefaultValueLeft()
{
    bCanSave = true;
    const QString value = Row().Text(QStringLiteral("sFldDefValue"));
    if (value.isEmpty())
        return {};
    const QString error = DefaultValueError(Row().Text(QStringLiteral("SFLDTYPE")), value);
    if (error.isEmpty())
        return {};
    bCanSave = false;
    if (Editing())
        PutRowValue(Row(), QStringLiteral("sFldDefValue"), QString());
    return error;
}

// The first failing box wins, in the order name, type, length, scale. Length is checked only for
// STRING and FLOAT, scale only for FLOAT. A STRING of length "0" is refused at Length; a FLOAT
// with "10" and "0" passes.
TDestColumnCheck TDestColumnEditor::CheckBoxes(const QString &name, const QString &type, const QString &lengthText,
                                               const QString &decimalsText) const
{
    Tdm_main &dm = window_.Session().dm();
    if (name.trimmed().isEmpty())
        return {TDestColumnBox::Name, dm.Get_Message(11, QStringLiteral("Name"))};
    if (type.trimmed().isEmpty() || !DestColumnTypes().contains(type))
        return {TDestColumnBox::Type, dm.Get_Message(6, QStringLiteral("Type"))};
    // Surrounding spaces are allowed, but an empty text or "12.5" is not a whole number and fails.
    const auto whole = [](const QString &text, int &value) {
        bool ok = false;
        value = text.trimmed().toInt(&ok);
        return ok;
    };
    int length = 0, decimals = 0;
    if (type == QLatin1String("STRING") && (!whole(lengthText, length) || length <= 0))
        return {TDestColumnBox::Length, dm.Get_Message(11, QStringLiteral("Length"))};
    if (type == QLatin1String("FLOAT")) {
        // Both texts must be whole numbers before either range is judged, so length "0" with scale
        // "x" reports the scale first.
        if (!whole(lengthText, length))
            return {TDestColumnBox::Length, "'" + lengthText + "' is not a valid integer value"};
        if (!whole(decimalsText, decimals))
            return {TDestColumnBox::Scale, "'" + decimalsText + "' is not a valid integer value"};
        if (length <= 0)
            return {TDestColumnBox::Length, dm.Get_Message(11, QStringLiteral("Length"))};
        if (decimals < 0)
            return {TDestColumnBox::Scale, dm.Get_Message(11, QStringLiteral("Scale"))};
    }
    return {};
}

bool TDestColumnEditor::IsDuplicate(const QString &name) const
{
    TQueryDataSet &fields = Row();
    const QVariant own = fields.Value(QStringLiteral("iFldCode"));
    // Rows not yet fetched could hide a duplicate, so all are brought in before the count is used.
    fields.FetchAll();
    const int nameColumn = fields.FieldIndex(QStringLiteral("sFldName"));
    const int codeColumn = fields.FieldIndex(QStringLiteral("iFldCode"));
    for (int row = 0; row < fields.RecordCount(); ++row) {
        // The edited row must not match itself; it is recognised by its position or by its field
        // code.
        if (row == fields.RecNo() || fields.RowValue(row, codeColumn).toLongLong() == own.toLongLong())
            continue;
        // Case and outer spaces do not count: " custid " is a duplicate of "CUSTID".
        if (TRowSet::VariantText(fields.RowValue(row, nameColumn)).trimmed().compare(name.trimmed(), Qt::CaseInsensitive)
            == 0)
            return true;
    }
    return false;
}

// The name is checked as the row holds it, while type, length and decimals come from the boxes.
// Outside edit and insert state the checks still run, but nothing is posted and an empty result is
// returned.
TDestColumnCheck TDestColumnEditor::ValidateAndPost(const QString &nameText, const QString &typeText,
                                                    const QString &lengthText, const QString &decimalsText)
{
    Tdm_main &dm = window_.Session().dm();
    TQueryDataSet &row = Row();
    TDestColumnCheck check = CheckBoxes(row.Text(QStringLiteral("sFldName")), typeText, lengthText, decimalsText);
    if (!check.ok())
        return check;
    if (row.Text(QStringLiteral("sFldMap")).trimmed().isEmpty())
        return {TDestColumnBox::Mapping, dm.Get_Message(5)};
    if (Editing()) {
        if (IsDuplicate(nameText))
            return {TDestColumnBox::Name, dm.Get_Message(25)};
        PutRowValue(row, QStringLiteral("sFldName"), row.Text(QStringLiteral("sFldName")).trimmed());
        row.Post();
    }
    return {};
}

// The check before the mapping is opened: it posts nothing and does not ask for a mapping yet. An
// existing column is not tested for duplicates here; ValidateAndPost does that when the row is
// saved.
TDestColumnCheck TDestColumnEditor::MappingCheck(const QString &nameText, const QString &typeText,
                                                 const QString &lengthText, const QString &decimalsText,
                                                 bool newColumn) const
{
    if (newColumn && IsDuplicate(nameText))
        return {TDestColumnBox::Name, window_.Session().dm().Get_Message(25)};
    return CheckBoxes(nameText, typeText, lengthText, decimalsText);
}

// Neither checks nor posts the row being left, so the caller has to run ValidateAndPost first.
void TDestColumnEditor::AppendNextColumn()
{
    window_.NewColumn();
    window_.OpenRules();
}

} // namespace vx::client
