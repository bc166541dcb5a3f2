/*
 * Rewords one catalogue message at a time in the data module's own list. The list opens with the
 * object, Edit puts the current row into edit, and Save or PostAsTyped posts the new text unless
 * Cancel drops it.
 */
#include "ucSystemMessages.h"

#include "common/ucTextRoutines.h"

namespace vx::client {

TSystemMessages::TSystemMessages(Tdm_main &dm) : dm_(dm)
{
    ReopenDataSet(Messages());
}

TSystemMessages::~TSystemMessages()
{
    Cancel();
    Messages().Close();
}

bool TSystemMessages::HasMessages() const
{
    return HasCurrentRow(Messages());
}

bool TSystemMessages::Edit()
{
    if (!HasMessages())
        return false;
    Messages().Edit();
    return true;
}

bool TSystemMessages::Pending() const
{
    return Messages().State() == TDataSetState::Edit;
}

TRefOutcome TSystemMessages::Save(const QString &text)
{
    if (dm_.InTransaction())
        return TRefOutcome::Message(kMsgTemplateInEdit);
    if (IsBlank(text))
        return TRefOutcome::Message(kMsgMustBeEntered, QStringLiteral("System Message"));
    PostAsTyped(text);
    return {};
}

void TSystemMessages::PostAsTyped(const QString &text)
{
    // Without a row in edit nothing is written, and Save still returns an empty outcome.
    if (!Pending())
        return;
    Messages().SetFieldValue(Messages().FieldIndex("sMsg"), text);
    Messages().Post();
}

void TSystemMessages::Cancel()
{
    if (Pending())
        Messages().Cancel();
}

} // namespace vx::client
