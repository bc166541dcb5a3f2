/*
 * Keeps named values as text in two parallel lists and computes formulas over them. AddField()
 * writes a value, and AddToField() reads the old one and stores the sum through AddField().
 * Formatting and formulas both read through GetFieldValue(), so an absent or empty field counts as
 * 0 in them. GetValue() puts the stored texts in place of the names and leaves the calculation to
 * EvaluateArithmetic().
 */
#include "ucFormulaCalc.h"

#include "ucArithmetic.h"

#include "common/ucTextRoutines.h"
#include "platform/vxError.h"

#include <QLocale>

namespace vx::client {

namespace {

const QString kMoney = QStringLiteral("$");
const QString kRate = QStringLiteral("%");
// Each of these ends an operand in GetValue(), so a field whose name contains one cannot be used
// in a formula.
const QString kOperators = QStringLiteral("()+-*/");

// Seventeen significant digits carry a double through text without loss; trimming removes the
// padding of the fixed width.
QString Formatted(const QString &pattern, double value)
{
    return FormatText(pattern, {QString::number(value, 'g', 17)}).trimmed();
}

} // namespace

bool TUcFormula::ReadNumber(const QString &text, double &value)
{
    bool ok = false;
    value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

// The index holds for both lists, which must therefore grow and be cleared together.
int TUcFormula::indexOf(const QString &name) const
{
    for (int i = 0; i < lstFieldsName.size(); ++i)
        if (lstFieldsName[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TUcFormula::AddField(const QString &sFieldName, const QString &sFieldValue, const QString &sType)
{
    const QString trimmed = sFieldValue.trimmed();
    QString stored;
    if (sType == kRate || sType == kMoney) {
        if (trimmed.isEmpty()) {
            stored = sType == kRate ? QStringLiteral("0.00") : QStringLiteral("0");
        } else {
            double v = 0;
            if (!ReadNumber(trimmed, v))
                throw EConvertError("'" + trimmed + "' is not a valid floating point value");
            // The text "12.5" is stored as "12.5000" for a rate and as "12.50" for money.
            stored = Formatted(sType == kRate ? QStringLiteral("%15.4f") : QStringLiteral("%15.2f"), v);
        }
    } else {
        stored = trimmed;
    }
    // The lists are touched only after the conversion, so a value that raises leaves the field as
    // it was.
    const int i = indexOf(sFieldName);
    if (i < 0) {
        lstFieldsName << sFieldName;
        lstFieldsVAl << stored;
    } else {
        lstFieldsVAl[i] = stored;
    }
}

void TUcFormula::AddToField(const QString &sFieldName, const QString &sFieldValue, const QString &sType)
{
    const QString current = GetFieldValue(sFieldName);
    double sum = 0, add = 0;
    QString result;
    // The held value is checked first: if it is no number, the result is 0 and the new value is
    // not added.
    if (!ReadNumber(current, sum))
        result = QStringLiteral("0");
    else if (!ReadNumber(sFieldValue, add))
        result = current;
    else
        result = QString::number(sum + add, 'g', 15);
    try {
        // Each sum is rounded to the stored form: adding 0.004 to money of 1.00 leaves 1.00.
        AddField(sFieldName, result, sType);
    } catch (const EConvertError &) {
        // A text field asked to become money or a rate: it keeps what it held.
    }
}

void TUcFormula::ClearFields()
{
    lstFieldsName.clear();
    lstFieldsVAl.clear();
}

QString TUcFormula::GetFieldValue(const QString &sFieldName) const
{
    const int i = indexOf(sFieldName);
    if (i < 0 || lstFieldsVAl[i].isEmpty())
        return QStringLiteral("0");
    return lstFieldsVAl[i];
}

QString TUcFormula::GetFormatedFieldValue(const QString &sFieldName, const QString &sType) const
{
    const QString stored = GetFieldValue(sFieldName).trimmed();
    double v = 0;
    if (!ReadNumber(stored, v))
        return stored;
    if (sType == kMoney)
        return Formatted(QStringLiteral("%15.0m"), v);
    if (sType == kRate)
        return Formatted(QStringLiteral("%15.2f"), v);
    return Formatted(QStringLiteral("%15.0n"), v);
}

QString TUcFormula::GetValue(const QString &sFormula, const QString &sType) const
{
    QString formula = sFormula.trimmed();
    // Blanks inside a name go as well, so "Net Total" is looked up as "NetTotal".
    formula.remove(u' ');
    // Operands are the runs between operator characters; replacing from the last one keeps a
    // longer name written later (TotalTax after Total) from being cut by a shorter one.
    QStringList operands;
    QString run;
    // "(Total+TotalTax)/2" gives the operands Total, TotalTax and 2.
    for (const QChar c : formula) {
        if (kOperators.contains(c)) {
            if (!run.isEmpty())
                operands << run;
            run.clear();
        } else {
            run += c;
        }
    }
    if (!run.isEmpty())
        operands << run;
    for (qsizetype i = operands.size() - 1; i >= 0; --i)
        formula.replace(operands[i], GetFieldValue(operands[i]), Qt::CaseInsensitive);
    // Negative values go in without brackets: A-B with 5 and -3 becomes "5--3", which the parser's
    // unary minus turns into 8.
    const std::optional<double> value = EvaluateArithmetic(formula);
    if (!value)
        return QString();
    // A formatting error gives the same empty result as a formula that cannot be evaluated.
    try {
        if (sType == kMoney)
            return Formatted(QStringLiteral("%15.2f"), *value);
        if (sType == kRate)
            return Formatted(QStringLiteral("%15.4f"), *value);
        return Formatted(QStringLiteral("%15.0f"), *value);
    } catch (const EVxError &) {
        return QString();
    }
}

} // namespace vx::client
