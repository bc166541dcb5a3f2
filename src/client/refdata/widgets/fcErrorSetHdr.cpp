/*
 * Edits the name and the message limit of one rule set. Both fields are filled from the current
 * row of the set list, and saving, the pending check and cancelling go to TRuleSets, which must
 * outlive the dialog.
 */
#include "fcErrorSetHdr.h"

#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucRuleSets.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace vx::client {

Tfc_ErrorSetHdr::Tfc_ErrorSetHdr(Tdm_main &dm, TRuleSets &sets, QWidget *parent)
    : TCatalogueDialog(dm, QStringLiteral("Validation Rule Set "), false, parent), sets_(sets)
{
    resize(520, 150);
    dbeName = AddEdit("dbeName", QStringLiteral("Validation Rule Set Name"), 40, QStringLiteral("[Business Rules Set]"));
    dbemaxlogged = AddEdit("dbemaxlogged", QStringLiteral("Max Logged Messages"), 9,
                           QStringLiteral("[Max Logged Messages]"));
    // A whole number; a sign may be typed, so that a negative limit is refused by its message.
    dbemaxlogged->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), this));
    dbemaxlogged->setMaximumWidth(120);
    ReadRow();
}

void Tfc_ErrorSetHdr::ReadRow()
{
    dbeName->setText(sets_.Sets().Text("sErrorSet"));
    dbemaxlogged->setText(sets_.Sets().Text("iMaxErrors"));
}

TRefOutcome Tfc_ErrorSetHdr::SaveRow(bool)
{
    // The limit goes over as text and is not converted here: the field's pattern accepts "250" and
    // "-5", but also an empty entry or a lone "-". The name is read back whatever the outcome, so
    // the field matches the row after a refusal too.
    const TRefOutcome outcome = sets_.SaveSet(dbeName->text(), dbemaxlogged->text());
    // Blanks of the name became "_".
    dbeName->setText(sets_.Sets().Text("sErrorSet"));
    return outcome;
}

bool Tfc_ErrorSetHdr::RowPending() const
{
    return sets_.SetPending();
}

void Tfc_ErrorSetHdr::CancelRow()
{
    sets_.CancelSet();
}

} // namespace vx::client
