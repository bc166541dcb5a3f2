#include "MappingWindows.h"

#include "client/shell/widgets/WindowRegistry.h"
#include "fcAcceptedTbl.h"
#include "fcMemoEdit.h"

namespace vx::client {

void RegisterMappingWindows(TWindowRegistry &registry)
{
    // the rule editor, its dialogs, the rule dialog and the rule list
    Q_UNUSED(registry);

    // the script window
    registry.registerWindow(QStringLiteral("Tfc_AcceptedTbl"), [](const TShellContext &context, QWidget *parent) {
        return new Tfc_AcceptedTbl(context.dm, parent);
    });
    // the SQL and script editor
    registry.registerWindow(QStringLiteral("Tfc_MemoEdit"),
                            [](const TShellContext &, QWidget *parent) { return new Tfc_MemoEdit(parent); });
}

} // namespace vx::client
