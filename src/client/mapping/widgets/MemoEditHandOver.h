#pragma once
// The SQL and script editor opened by the processing-sequence editor: that window arrives as
// "OCaller" and offers its hand-over as properties ("sDBFldName", "sPrefix", "bAddIncClause",
// "IncFieldText", "Open_type", "Ofc_Config") and invokable test operations; the editor's own
// hand-over (its sequence row, source columns, tests and engine) is made from it and from the
// template window's session.
class QObject;

namespace vx::client {

class Tfc_MemoEdit;
struct TShellContext;

// Fills the editor's hand-over from the caller; nothing when the caller is not a sequence editor
// of a template window.
void ApplySequenceEditorHandOver(Tfc_MemoEdit &editor, QObject *caller, const TShellContext &context);

} // namespace vx::client
