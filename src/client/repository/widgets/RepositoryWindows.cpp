/*
 * Fills the window registry with factories for the maintenance windows, one under each class name.
 * Nothing is built during registration: a factory makes its window only when it is called, from
 * the shell context and the parent it is handed then.
 */
#include "RepositoryWindows.h"

#include "fcActionLogs.h"
#include "fcChangeTemplatePWD.h"
#include "fcDeletedTemplates.h"
#include "fcTemplateShortCuts.h"
#include "fcZivImp.h"
#include "fcCopyProfFunctions.h"
#include "fcAutoGenConfig.h"

#include "client/shell/ucMainCommands.h"
#include "client/shell/widgets/WindowRegistry.h"

namespace vx::client {

namespace {

template <class TWindow>
void registerOne(TWindowRegistry &registry, const QString &className)
{
    // The lambda captures nothing, as the window type is fixed by the template argument. A new
    // window belongs to its Qt parent if one is given, otherwise to whoever called the factory.
    registry.registerWindow(className, [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new TWindow(context, parent);
    });
}

} // namespace

void RegisterRepositoryWindows(TWindowRegistry &registry)
{
    registerOne<Tfc_ChangeTemplatePWD>(registry, kBulkChangeClass);
    registerOne<Tfc_DeletedTemplates>(registry, QStringLiteral("Tfc_DeletedTemplates"));
    registerOne<Tfc_SysLog>(registry, QStringLiteral("Tfc_SysLog"));
    registerOne<Tfc_TemplateLog>(registry, QStringLiteral("Tfc_TemplateLog"));
    registerOne<Tfc_TemplateShortCuts>(registry, QStringLiteral("Tfc_TemplateShortCuts"));
    // The local template repository file, and the generation of sequences from profiled tables.
    registerOne<Tfc_ZivImp>(registry, QStringLiteral("Tfc_ZivImp"));
    registerOne<Tfc_CopyProfFunctions>(registry, QStringLiteral("Tfc_CopyProfFunctions"));
    registerOne<Tfc_AutoGenConfig>(registry, QStringLiteral("Tfc_AutoGenConfig"));
}

} // namespace vx::client
