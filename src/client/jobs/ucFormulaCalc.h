#pragma once
// TUcFormula: the value store of one job summary report. Named values are kept as text in the
// stored form of their type marker ("$" money, "%" rate, "" plain), formatted for the document
// by type, summed, and combined by calculated fields: arithmetic formulas whose operands are
// field names. Names match without regard to case.
#include <QString>
#include <QStringList>

namespace vx::client {

class TUcFormula {
public:
    // Stores the value in the stored form of its type, adding the field or overwriting it. A
    // "%" or "$" value that is not a number raises EConvertError.
    void AddField(const QString &sFieldName, const QString &sFieldValue, const QString &sType);
    // Adds a number to the field (an absent field counts as 0). Never raises: a value that is
    // not a number leaves the field as it was, a field that held no number becomes 0.
    void AddToField(const QString &sFieldName, const QString &sFieldValue, const QString &sType);
    void ClearFields();
    // The stored value; "0" for an absent name and for an empty stored value.
    QString GetFieldValue(const QString &sFieldName) const;
    // The stored value as the document shows it: "$" money without decimals, "%" two decimals,
    // plain with thousands separators; a value that is no number comes back unchanged.
    QString GetFormatedFieldValue(const QString &sFieldName, const QString &sType) const;
    // The value of the formula over the fields, formatted by type ("$" two decimals, "%" four,
    // plain none); empty when the formula cannot be evaluated. Every operand is replaced by its
    // field's value, so a numeric constant that names no field counts as 0.
    QString GetValue(const QString &sFormula, const QString &sType) const;

    // Reads a number the way the stored values are written ("." decimal point, blanks trimmed).
    static bool ReadNumber(const QString &text, double &value);

private:
    int indexOf(const QString &name) const;

    QStringList lstFieldsName, lstFieldsVAl;
};

} // namespace vx::client
