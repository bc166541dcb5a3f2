#pragma once
// Runs the main window's commands of the command table (ucMainCommands.h) for the command strip:
// the right's CanRun check, the open template editors minimised and restored around the window,
// the window built through the window registry by class name with its hand-over properties,
// "Access Denied!" for the commands whose window fails that way, and a clear error for a window
// that is not part of this program. Also the commands that are no registered window: the rights
// library's windows, help, the registered-repositories list, "&About ...", the bulk changes and
// the external template repository (import, bulk export, a new empty file).
//
// The main window makes one after its strip, fills the hooks it has and calls BindAll(); the
// rights' SetSecurity then re-binds the denied ones through the strip.
#include "CommandStrip.h"
#include "ShellContext.h"
#include "WindowRegistry.h"

#include "client/shell/ucMainCommands.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

namespace vx {
class DbConnection;
}

namespace vx::client {

// One template version of the list, as the bulk export walks it.
struct TListedTemplate {
    double iMainCode = 0;
    double iVerNum = 0;
};

// The external template repository file as the commands use it.
class TRepositoryFileAccess {
public:
    virtual ~TRepositoryFileAccess() = default;
    // Makes a new empty repository file at the path (an existing file is replaced).
    virtual void CreateFile(const QString &path) = 0;
    // Exports one template version into the file: its rows read from the buffer of an editor
    // open on it (`editorBuffer`, read through a connection of its own), else from a buffer loaded
    // for the export; the rest from `repository`. A version the file holds already is passed over
    // in silence, as the bulk export does. Raises with the error text.
    virtual void ExportTemplate(Tdm_main &dm, DbConnection &repository, const DbConnection *editorBuffer,
                                const QString &path, double iMainCode, double iVerNum) = 0;
};
// The access through the repository library.
TRepositoryFileAccess &StandardRepositoryFileAccess();

// What the commands need of the main window beyond the shell context; each is checked before use.
struct TMainCommandHooks {
    // File dialogs (the standard dialogs when empty): the chosen file, empty when cancelled.
    std::function<QString(const QString &caption, const QString &filter)> openFileName;
    std::function<QString(const QString &caption, const QString &filter, const QString &defaultSuffix,
                          const QString &defaultName)>
        saveFileName;
    // The schedule view is shown; its refresh timer on or off.
    std::function<bool()> scheduleViewShown;
    std::function<void(bool on)> setScheduleRefresh;
    // The template list's rows, first to last, and the re-evaluation of its commands.
    std::function<QList<TListedTemplate>()> listedTemplates;
    std::function<void()> refreshTemplateCommands;
};

// The open dialog's filter for the external repository file: the description and "*.dat" in any
// letter case.
QString RepositoryFileFilter(const QString &description);

class TMainCommands : public QObject {
    Q_OBJECT
public:
    TMainCommands(TCommandStrip &strip, TShellContext context,
                  TWindowRegistry &registry = TWindowRegistry::instance(), QObject *parent = nullptr);

    TMainCommandHooks hooks;
    // The repository file's access (the standard one unless a caller installs another).
    TRepositoryFileAccess *repositoryFiles;

    // Binds every command of the table and the five bulk changes to their strip buttons and menu
    // items.
    void BindAll();
    // Runs a command of the table by its id.
    void Run(const QString &id);
    void Run(const TMainCommand &command);
    void RunBulkChange(const TBulkChange &change);

    // The last window a command opened (null once it is gone), for the main window and tests.
    QPointer<QWidget> lastWindow;

private:
    // CanRun for the command's right; true when it has none.
    bool allowed(int right) const;
    // Builds the window by class name and shows it modally: with the main window as caller through
    // the common routine, else by creation. False (after the error box) when the class is missing.
    bool openWindow(const QString &className, const QString &caption, const QVariantMap &handOver, bool withCaller);
    void runSpecial(const TMainCommand &command);
    void minimizeEditors();
    void restoreEditors();
    void activateLastEditor();
    QString chooseOpenFile(const QString &caption, const QString &filter) const;

    // The special commands.
    void ShowRegisteredRepositories();
    void ShowHelp();
    void ImportTemplates();
    void ExportTemplates();
    void ExportAllTemplates(const QString &file, const QList<TListedTemplate> &rows);
    void CreateExternalRepository();

    TCommandStrip &strip_;
    TShellContext context_;
    TWindowRegistry &registry_;
};

} // namespace vx::client
