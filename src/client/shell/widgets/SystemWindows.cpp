/*
 * Registers five system windows under their class names, so that other client code can open one by
 * its string without including the form's header.
 */
#include "SystemWindows.h"

#include "fcAbout.h"
#include "fcJobCntMgr.h"
#include "fcSchJobAffinity.h"
#include "fcServerEmail.h"
#include "fcSysParams.h"

namespace vx::client {

namespace {

template <class TForm>
void registerForm(TWindowRegistry &registry, const QString &className)
{
    // No form is built at registration; the stored lambda makes a new TForm on each call.
    registry.registerWindow(className, [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new TForm(context, parent);
    });
}

} // namespace

void RegisterSystemWindows(TWindowRegistry &registry)
{
    registerForm<Tfc_ServerEmail>(registry, QStringLiteral("Tfc_ServerEmail"));
    registerForm<Tfc_SysParams>(registry, QStringLiteral("Tfc_SysParams"));
    registerForm<Tfc_SchJobAffinity>(registry, QStringLiteral("Tfc_SchJobAffinity"));
    registerForm<Tfc_JobCntMgr>(registry, QStringLiteral("Tfc_JobCntMgr"));
    registerForm<Tfc_About>(registry, QStringLiteral("Tfc_About"));
}

} // namespace vx::client
