/*
 * Enters the reference-data windows in the registry, each as a name with a factory that creates
 * the window when called. Nothing is constructed here. Windows that differ only in their data
 * share a class: one takes a master-detail specification, the other a mode.
 */
#include "RefdataWindows.h"

#include "fcAddressLists.h"
#include "fcDir.h"
#include "fcSysErrorSet.h"
#include "fcSysMsg.h"
#include "fcImportCSV.h"
#include "fcRefLists.h"

#include "client/refdata/ucMasterDetailStore.h"
#include "client/shell/widgets/WindowRegistry.h"

namespace vx::client {

void RegisterRefdataWindows(TWindowRegistry &registry)
{
    // The stored factory keeps a reference to the specification, not a copy. Whatever is passed
    // must therefore live as long as the factory can be called, so do not pass a temporary.
    const auto lists = [&registry](const char *name, const TMasterDetailSpec &spec) {
        registry.registerWindow(QString::fromLatin1(name),
                                [&spec](const TShellContext &context, QWidget *parent) -> QWidget * {
                                    return new Tfc_RefLists(context, spec, parent);
                                });
    };
    lists("Tfc_Dictionary", TranslationTablesSpec());
    lists("Tfc_Groups", BusinessGroupsSpec());
    lists("Tfc_PattrnGrps", PatternTablesSpec());
    using M = Tfc_AddressLists::TMode;
    // The mode is captured by value, so each factory carries its own and depends on nothing local
    // to this function.
    const auto address = [&registry](const char *name, M mode) {
        registry.registerWindow(QString::fromLatin1(name), [mode](const TShellContext &context, QWidget *parent) -> QWidget * {
            return new Tfc_AddressLists(context, mode, parent);
        });
    };
    address("Tfc_Countries", M::Countries);
    address("Tfc_Localities", M::Localities);
    address("Tfc_Streets", M::Streets);
    registry.registerWindow(QStringLiteral("Tfc_ImportCSV"), [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_ImportCSV(context, parent);
    });
    // Catalogues: data folders, validation rule sets, system messages
    registry.registerWindow(QStringLiteral("Tfc_Dir"), [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_Dir(context, parent);
    });
    registry.registerWindow(QStringLiteral("Tfc_SysErrorSet"),
                            [](const TShellContext &context, QWidget *parent) -> QWidget * {
                                return new Tfc_SysErrorSet(context, parent);
                            });
    registry.registerWindow(QStringLiteral("Tfc_SysMsg"), [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_SysMsg(context, parent);
    });
}

} // namespace vx::client
