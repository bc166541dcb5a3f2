/*
 * Edits the text of the catalogue's current message in a single field. The constructor fills the
 * field from that row, and the overrides pass saving, the pending check and cancelling on to
 * TSystemMessages, which is held by reference and must outlive the dialog.
 */
#include "fcEditSysMsg.h"

#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucSystemMessages.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QLineEdit>

namespace vx::client {

Tfc_EditSysMsg::Tfc_EditSysMsg(Tdm_main &dm, TSystemMessages &messages, QWidget *parent)
    : TCatalogueDialog(dm, QStringLiteral("System Message Maintenance"), false, parent), messages_(messages)
{
    resize(720, 130);
    dbeName = AddEdit("dbeName", QStringLiteral("System Message"), 512);
    ReadRow();
}

void Tfc_EditSysMsg::ReadRow()
{
    dbeName->setText(messages_.Messages().Text("sMsg"));
}

TRefOutcome Tfc_EditSysMsg::SaveRow(bool)
{
    return messages_.Save(dbeName->text());
}

bool Tfc_EditSysMsg::RowPending() const
{
    return messages_.Pending();
}

void Tfc_EditSysMsg::CancelRow()
{
    messages_.Cancel();
}

void Tfc_EditSysMsg::SaveOnClose()
{
    // Stays false when PostAsTyped throws, so the dialog remains open with the typed text.
    bool posted = false;
    RunShowingError([&] {
        messages_.PostAsTyped(dbeName->text());
        posted = true;
    });
    if (posted)
        accept();
}

} // namespace vx::client
