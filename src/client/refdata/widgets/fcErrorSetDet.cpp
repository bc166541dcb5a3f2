/*
 * Edits one message of the current rule set in a single field, with saving, the pending check and
 * cancelling left to the TRuleSets it shares with its opener.
 */
#include "fcErrorSetDet.h"

#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucRuleSets.h"

#include <QLineEdit>

namespace vx::client {

Tfc_ErrorSetDet::Tfc_ErrorSetDet(Tdm_main &dm, TRuleSets &sets, QWidget *parent)
    : TCatalogueDialog(dm, QStringLiteral("Rule Message Maintenance"), true, parent), sets_(sets)
{
    resize(640, 130);
    dbeName = AddEdit("dbeName", QStringLiteral("Rule Message"), 512);
    ReadRow();
}

void Tfc_ErrorSetDet::ReadRow()
{
    dbeName->setText(sets_.Messages().Text("sErrorMsg"));
}

TRefOutcome Tfc_ErrorSetDet::SaveRow(bool add)
{
    // The flag travels on to the store, so this one override serves both a plain save and an add.
    return sets_.SaveMessage(dbeName->text(), add);
}

bool Tfc_ErrorSetDet::RowPending() const
{
    return sets_.MessagePending();
}

void Tfc_ErrorSetDet::CancelRow()
{
    sets_.CancelMessage();
}

} // namespace vx::client
