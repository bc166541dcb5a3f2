/*
 * Turns a command id from a strip button or menu item into a window or a special action. A run
 * passes the rights check, then the check that the window class is registered, then prepares the
 * editors and the schedule, opens the window or runs the action, and finally undoes the
 * preparation. Errors raised by the action are caught in between and shown or ignored as the
 * command's table entry says, so the undoing steps still run. The special actions can therefore
 * simply throw. The bulk export hands its file work to the wait form's worker and goes back to the
 * main thread for whatever touches editors or the notice text.
 */
#include "MainCommands.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/FileDialogs.h"
#include "client/common/widgets/fcbase.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucPersonalFolders.h"
#include "client/foundation/ucRegisteredRepositories.h"
#include "client/foundation/ucWaitWork.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/foundation/widgets/fcQVRegesteredRep.h"
#include "client/shell/ucTemplateEditors.h"
#include "client/shell/ucUserRights.h"
#include "platform/vxError.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUuid>
#include <atomic>
#include <filesystem>

namespace vx::client {

namespace {

const QString kAccessDenied = QStringLiteral("Access Denied!");
const QString kNoHelpViewer =
    QStringLiteral("The help file \"Verantix.chm\" cannot be shown: this system has no viewer for it.");

// Fixed notation without decimals, because the default format would turn 1234567 into 1.23457e+06.
QString number(double value) { return QString::number(value, 'f', 0); }

} // namespace

QString RepositoryFileFilter(const QString &description)
{
    // Every letter case of ".dat": the file system tells them apart, the person does not.
    QStringList patterns;
    // Each bit of the mask raises one letter, so the eight values cover all spellings: 0 gives
    // "dat", 1 gives "Dat", 5 gives "DaT" and 7 gives "DAT".
    for (int mask = 0; mask < 8; ++mask) {
        QString ext = QStringLiteral("dat");
        for (int i = 0; i < 3; ++i)
            if (mask & (1 << i))
                ext[i] = ext[i].toUpper();
        patterns << QStringLiteral("*.") + ext;
    }
    return QStringLiteral("%1 (%2)").arg(description, patterns.join(' '));
}

// The strip and the registry are held by reference and must outlive this object. The context is
// held by value, so a pointer the caller later sets in its own copy does not arrive here.
TMainCommands::TMainCommands(TCommandStrip &strip, TShellContext context, TWindowRegistry &registry,
                             QObject *parent)
    : QObject(parent), repositoryFiles(&StandardRepositoryFileAccess()), strip_(strip),
      context_(std::move(context)), registry_(registry)
{
}

void TMainCommands::BindAll()
{
    for (const TMainCommand &command : MainCommands()) {
        // The handler keeps only a copy of the id and looks the command up again on each run. It
        // also captures this object, which must still exist when the strip calls it.
        const QString id = command.id;
        for (const QString &name : {command.button, command.menuItem})
            if (!name.isEmpty())
                strip_.bind(name, [this, id] { Run(id); });
    }
    // The "tree:" prefix is part of the name under which the strip knows these items; the bulk
    // changes are bound by menu item alone.
    for (const TBulkChange &change : BulkChanges())
        strip_.bind(QStringLiteral("tree:") + change.menuItem, [this, change] { RunBulkChange(change); });
}

void TMainCommands::Run(const QString &id) { Run(MainCommand(id)); }

void TMainCommands::Run(const TMainCommand &command)
{
    // The right comes first, so a refused command leaves editors and schedule untouched.
    if (!allowed(command.canRunRight))
        return;
    const bool window = command.way != TOpenWay::Special;
    // Checked before the editors are minimised, since this early return skips the restoring steps
    // at the end. Special commands have no class to look up.
    if (window && !registry_.isRegistered(command.className)) {
        ShowWindowNotAvailable(command.className);
        return;
    }
    // The scheduled jobs' history stops the schedule's refresh while it is open.
    const bool pausesSchedule = command.id == QLatin1String("ScheduleHistory") && hooks.scheduleViewShown &&
                                hooks.setScheduleRefresh;
    if (pausesSchedule && hooks.scheduleViewShown())
        hooks.setScheduleRefresh(false);
    // The editor settings are independent bits, so a command may ask for minimising without
    // restoring, or for any other mix.
    if (command.editors & ehMinimizeBefore)
        minimizeEditors();
    // Nothing thrown in here leaves the method; otherwise the schedule would stay stopped and the
    // editors minimised.
    try {
        if (window) {
            // A copy, so that the values added for one run do not end up in the command's table
            // entry.
            QVariantMap handOver = command.handOver;
            if (command.id == QLatin1String("About")) {
                const QString type = AboutDatabaseTypeText(context_.dm ? context_.dm->iDBType : -1);
                if (!type.isEmpty())
                    handOver.insert(QStringLiteral("sDatabaseType"), type);
                if (context_.state)
                    handOver.insert(QStringLiteral("sApplicationName"), context_.state->sApplicationName);
            }
            openWindow(command.className, command.caption, handOver, command.withCaller);
        } else {
            runSpecial(command);
        }
    } catch (...) {
        switch (command.onError) {
        case TOnError::AccessDenied: DisplayErrorBox(kAccessDenied); break;
        case TOnError::ShowError: DisplayErrorBox(ExceptionText(std::current_exception())); break;
        case TOnError::Ignore: break;
        }
    }
    // The view is asked again instead of reusing the earlier answer, because it may have been
    // shown or hidden while the window was open.
    if (pausesSchedule)
        hooks.setScheduleRefresh(hooks.scheduleViewShown());
    if (command.editors & ehRestoreAfter)
        restoreEditors();
    if (command.editors & ehActivateLast)
        activateLastEditor();
}

void TMainCommands::RunBulkChange(const TBulkChange &change)
{
    if (!registry_.isRegistered(kBulkChangeClass)) {
        ShowWindowNotAvailable(kBulkChangeClass);
        return;
    }
    try {
        // The mode flag is the only property handed over; it tells the one shared window class
        // which bulk change to perform.
        openWindow(kBulkChangeClass, change.caption, {{change.modeFlag, true}}, false);
    } catch (...) {
        DisplayErrorBox(ExceptionText(std::current_exception()));
    }
}

// A negative right means the command is unguarded. When a rights object exists its answer is
// passed on unchanged, and the box here appears only when there is none.
bool TMainCommands::allowed(int right) const
{
    if (right < 0)
        return true;
    if (context_.rights)
        return context_.rights->CanRun(right);
    // Without the user's rights nothing guarded runs.
    DisplayErrorBox(kAccessDenied);
    return false;
}

bool TMainCommands::openWindow(const QString &className, const QString &caption, const QVariantMap &handOver,
                               bool withCaller)
{
    QWidget *caller = withCaller ? context_.mainWindow.data() : nullptr;
    // The callback records the window as it is created, so lastWindow is already set while a modal
    // window is still running.
    return ShowRegisteredWindow(registry_, context_, className, caption, handOver, caller,
                                [this](QWidget *w) { lastWindow = w; });
}

void TMainCommands::runSpecial(const TMainCommand &command)
{
    const QString &id = command.id;
    TSecurity *security = context_.state ? context_.state->OSecurity.get() : nullptr;
    if (id == QLatin1String("SystemSecurity") || id == QLatin1String("ChangePassword")) {
        // The error ends up in Run, where the command's own error setting decides what the user
        // sees.
        if (!security)
            throw EVxError(QStringLiteral("The user-rights library is not loaded."));
        if (id == QLatin1String("SystemSecurity"))
            security->ShowSecForm();
        else
            security->change_pwd();
    } else if (id == QLatin1String("Environments")) {
        // From here on each branch delegates to one action; an id that matches no branch ends
        // without any effect.
        ShowRegisteredRepositories();
    } else if (id.startsWith(QLatin1String("Help"))) {
        // Matched by prefix, so every id beginning with "Help" ends here. A new special command
        // must not start that way unless it means help.
        ShowHelp();
    } else if (id == QLatin1String("Exit")) {
        if (context_.mainWindow)
            context_.mainWindow->close();
    } else if (id == QLatin1String("Import")) {
        ImportTemplates();
    } else if (id == QLatin1String("Export")) {
        ExportTemplates();
    } else if (id == QLatin1String("ExtRepository")) {
        CreateExternalRepository();
    }
}

void TMainCommands::minimizeEditors()
{
    if (context_.editors)
        context_.editors->MinimizeTemplateEditors();
}

void TMainCommands::restoreEditors()
{
    if (context_.editors)
        context_.editors->RestoreTemplateEditors();
}

void TMainCommands::activateLastEditor()
{
    if (context_.editors)
        context_.editors->ActivatelastactiveConfigForm();
}

// An installed hook replaces the dialog completely. Callers treat an empty result as cancelled.
QString TMainCommands::chooseOpenFile(const QString &caption, const QString &filter) const
{
    if (hooks.openFileName)
        return hooks.openFileName(caption, filter);
    return OpenFileName(context_.mainWindow, caption, QString(), filter);
}

void TMainCommands::ShowRegisteredRepositories()
{
    // The built-in texts serve as long as there is no data module. The replacement captures the
    // module's raw pointer, which is enough because the list lives only for this call.
    TMessageText messages = SeededMessage;
    if (Tdm_main *dm = context_.dm)
        messages = [dm](int msgNum, const QString &param) { return dm->Get_Message(msgNum, param); };
    Tfc_QVRegesteredRep list(context_.mainWindow, messages);
    const QString folder = context_.dm ? context_.dm->sPath : QString();
    list.setRepositoriesFile(RepositoriesFileFor(folder));
    list.InitRegRepositories();
    list.SetButtons(false);
    // The list is a local object; the guarded pointer turns null by itself when the method
    // returns.
    lastWindow = &list;
    list.exec();
}

void TMainCommands::ShowHelp() { DisplayInformationBox(kNoHelpViewer); }

void TMainCommands::ImportTemplates()
{
    const QString file = chooseOpenFile(QString(), RepositoryFileFilter(QStringLiteral("Verantix external repository")));
    if (file.isEmpty())
        return;
    const QString className = QStringLiteral("Tfc_ZivImp");
    // An error raised here skips the refresh below and goes to Run. A cancelled file choice has
    // already returned without opening anything.
    openWindow(className, QStringLiteral("External Repository:  ") + file, {{QStringLiteral("sDBFilePath"), file}},
               false);
    if (hooks.refreshTemplateCommands)
        hooks.refreshTemplateCommands();
}

void TMainCommands::ExportTemplates()
{
    // The rows are fetched once, before the file dialog, and this copy is what gets exported. An
    // empty list ends the command without asking for a file.
    const QList<TListedTemplate> rows = hooks.listedTemplates ? hooks.listedTemplates() : QList<TListedTemplate>();
    if (rows.isEmpty())
        return;
    const QString file =
        chooseOpenFile(QString(), RepositoryFileFilter(QStringLiteral("QV External Template Repository")));
    if (file.isEmpty())
        return;
    TMainState *state = context_.state;
    QWidget *mainWindow = context_.mainWindow;
    if (state) {
        // Shared state that other code can read during the export; it has to be reset on every way
        // out, which is the job of finish below.
        state->bBulkExport = true;
        state->iProcessCount = 0;
    }
    if (mainWindow)
        mainWindow->setEnabled(false);
    // Called on both the failing and the normal path. A new exit between here and the end must
    // call it too, or the main window stays disabled.
    const auto finish = [&] {
        if (mainWindow)
            mainWindow->setEnabled(true);
        if (state)
            state->bBulkExport = false;
    };
    try {
        ExportAllTemplates(file, rows);
    } catch (...) {
        finish();
        throw;
    }
    // Runs before the message, so the box appears over a window that is enabled again.
    finish();
    DisplayInformationBox(QStringLiteral(" [%1] Templates exported successfully")
                              .arg(state ? state->iProcessCount : 0));
}

void TMainCommands::ExportAllTemplates(const QString &file, const QList<TListedTemplate> &rows)
{
    const auto notice = [this](const QString &text) {
        if (context_.setNotice)
            context_.setNotice(text);
    };
    notice(QString());
    // Counted inside the work and read after the wait form returns; atomic because the work may
    // run on another thread than the reader.
    std::atomic<int> exported = 0;
    // Captures locals by reference, which holds only because CallBack below returns after the work
    // has ended. Exceptions from the work are expected to come out of that call.
    TWaitWork work = [&](TWaitWorkContext &worker) {
        if (!context_.dm)
            throw EVxError(QStringLiteral("The templates cannot be exported without a repository connection."));
        for (const TListedTemplate &row : rows) {
            // The rows of a version an editor holds open are that editor's buffer, unsaved
            // changes included.
            const DbConnection *editorBuffer = nullptr;
            // Editors and the notice text belong to the main thread. The buffer pointer set inside
            // is used right after the call, so the call has to finish before the loop goes on.
            worker.OnMainThread([&] {
                if (context_.state)
                    context_.state->Open_type = mytView;
                const QList<TTemplateEditor *> open =
                    context_.editors ? context_.editors->EditorsOf(row.iMainCode, row.iVerNum)
                                     : QList<TTemplateEditor *>();
                // Only the first editor open on the version supplies the buffer. With none open
                // the pointer stays null, and the notice names the template instead.
                if (!open.isEmpty()) {
                    open.first()->minimize();
                    open.first()->show();
                    editorBuffer = open.first()->EditBufferConnection();
                } else {
                    notice(QStringLiteral("Exporting template [ %1 : %2 ] ...")
                               .arg(number(row.iMainCode), number(row.iVerNum)));
                }
            });
            repositoryFiles->ExportTemplate(*context_.dm, worker.Connection(), editorBuffer, file, row.iMainCode,
                                            row.iVerNum);
            // Reached only when the export did not throw: if the third of five rows fails, the
            // count is 2.
            ++exported;
        }
    };
    // The wait form gets the main connection as the base for the worker's; it is null without a
    // data module, a case the work itself reports as an error.
    const DbConnection *base = context_.dm ? context_.dm->dbMain.get() : nullptr;
    std::exception_ptr error;
    try {
        CreatePleaseWait(context_.mainWindow).CallBack(context_.mainWindow, work, base);
    } catch (...) {
        // Held back so that the count is stored and the notice cleared on failure as well, then
        // raised again at the end.
        error = std::current_exception();
    }
    if (context_.state)
        context_.state->iProcessCount = exported;
    notice(QString());
    if (error)
        std::rethrow_exception(error);
}

void TMainCommands::CreateExternalRepository()
{
    const QString filter = QStringLiteral("External Template Repository (*.dat)");
    const QString suffix = QStringLiteral("dat");
    const QString name = QStringLiteral("QV_External_Template_Repository");
    QString file;
    // The hook receives the same filter, suffix and suggested name as the standard dialog, so both
    // ways propose the same file.
    if (hooks.saveFileName) {
        file = hooks.saveFileName(QString(), filter, suffix, name);
    } else {
        QFileDialog dialog(context_.mainWindow, QString(), StartFolder(), filter);
        NameOnlyFileTypes(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Added by the dialog when the typed name has no extension, so "abc" comes back as
        // "abc.dat" and the existence check below sees the final name.
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(name);
        // Replacing a file is asked below, with the suite's own message.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = dialog.selectedFiles().first();
    }
    if (file.isEmpty())
        return;
    if (QFileInfo::exists(file)) {
        const QString question = context_.dm ? context_.dm->Get_Message(13, file)
                                             : QStringLiteral("The file %1 already exists. Do you want to replace "
                                                              "the existing file?")
                                                   .arg(file);
        if (ConfirmYesNo(question) != mrYes)
            return;
    }
    // The new file is made beside the old one and takes its place only once complete, so that a
    // failure leaves the old file as it was.
    const QString fresh = file + QStringLiteral(".%1.new").arg(QUuid::createUuid().toString(QUuid::Id128));
    try {
        repositoryFiles->CreateFile(fresh);
    } catch (...) {
        // A half-written file may exist even though creating it failed; removing one that is not
        // there does no harm.
        QFile::remove(fresh);
        throw;
    }
    std::error_code failed;
    // The error-code form does not throw, which leaves room to remove the new file and raise a
    // message naming the file the user chose.
    std::filesystem::rename(fresh.toStdString(), file.toStdString(), failed);
    if (failed) {
        QFile::remove(fresh);
        throw EVxError(QStringLiteral("Cannot write the file %1").arg(file));
    }
    DisplayInformationBox(QStringLiteral("External template repository was generated successfully"));
}

} // namespace vx::client
