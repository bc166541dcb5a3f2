#include "TemplateWindows.h"

#include "TemplateDialogs.h"
#include "fcAddEditXML.h"
#include "fcCfg.h"
#include "fcGenMDM.h"
#include "fcConfig.h"
#include "fcSourceSQL.h"
#include "fcSrcFields.h"
#include "fcVerantixPleaseWait.h"

#include "client/shell/widgets/WindowRegistry.h"

namespace vx::client {

void RegisterTemplateWindows(TWindowRegistry &registry)
{
    // The settings dialog is also opened by name from the job details window.
    RegisterTemplateDialogs(registry);
    // The main window shows the small wait panel while a template window opens; the template
    // window closes it when it is first activated, or here when it fails to build.
    registry.registerWindow(QStringLiteral("Tfc_Config"), [](const TShellContext &context, QWidget *parent) {
        VerantixPleaseWait().ShowPanel();
        try {
            return static_cast<QWidget *>(new Tfc_Config(context, parent));
        } catch (...) {
            CloseVerantixPleaseWait();
            throw;
        }
    });
    // The XML table dialog and the processing-sequence editor, opened with "Ofc_Config".
    registry.registerWindow(QStringLiteral("Tfc_AddEditXML"), [](const TShellContext &, QWidget *parent) {
        return static_cast<QWidget *>(new Tfc_AddEditXML(parent));
    });
    registry.registerWindow(QStringLiteral("Tfc_Cfg"), [](const TShellContext &context, QWidget *parent) {
        return static_cast<QWidget *>(new Tfc_Cfg(context, parent));
    });
    // The Source SQL window, opened by the sequence editor and the source columns window.
    registry.registerWindow(QStringLiteral("Tfc_SourceSQL"), [](const TShellContext &, QWidget *parent) {
        return static_cast<QWidget *>(new Tfc_SourceSQL(parent));
    });
    // The source columns window, opened by the Data Mapping page and the destination tables window.
    registry.registerWindow(QStringLiteral("Tfc_SrcFields"), [](const TShellContext &context, QWidget *parent) {
        return static_cast<QWidget *>(new Tfc_SrcFields(context, parent));
    });
    // The import from Corvane, opened by the Data Mapping page with "Ofc_Config" and "SDBTYPE".
    registry.registerWindow(QStringLiteral("Tfc_GenMDM"), [](const TShellContext &context, QWidget *parent) {
        return static_cast<QWidget *>(new Tfc_GenMDM(context, parent));
    });
}

} // namespace vx::client
