#pragma once
// Tfc_main: the client's main window. It exposes the state the client's windows share
// (TMainState, "fc_main"), fills the TShellContext every window receives, and hosts the panes
// other parts of the client build: the command strip on top, the folder pane on the left, the
// template list pane and the schedule pane in the centre (one shown at a time). Its bottom bar
// names the repository, the computer and the user and carries the status-line notice.
//
// The command strip (with the main window's commands) and the template list pane are made at the
// first showing once the data module and the rights client are there (CreateStandardPanes); the
// folder pane and the schedule pane are installed through InstallFolderPane / InstallSchedulePane
// before the window is first shown, and connect to the signals below (firstShowing for loading
// their data, activated for re-evaluating their commands, viewChanged).
// The folder pane hands a selection to ShowFolderTemplates, which lists the folder's templates
// and reconnects after a lost connection.
#include "ShellContext.h"

#include "client/shell/ucFormPosition.h"
#include "client/shell/ucMainState.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QThread;
class QTimer;
class QToolButton;
class QWidget;

namespace vx::client {

class TClientLook;
class TCommandStrip;
class TMainCommands;
class TSaveComps;
class TTemplateListPane;
class TFolderTreePane;
class TSchedulePane;
class TTemplateEditors;
class TTemplateList;
class TUserRights;
class TWindowRegistry;

class Tfc_main : public QMainWindow {
    Q_OBJECT
public:
    // Creation: the lists, the grid colours, the timers, the regions. The data module comes
    // later (the start-up makes it after this window): SetDataModule before the first showing.
    // Template editors are made by the registry's "Tfc_Config".
    explicit Tfc_main(TMainState &state, TWindowRegistry &registry, QWidget *parent = nullptr);
    ~Tfc_main() override;

    TMainState &state() { return state_; }
    const TShellContext &context() const { return context_; }
    TTemplateEditors &editors() { return *editors_; }
    // The data module's view of this window (the start-up makes the data module over it).
    TMainStateLink &link() { return *link_; }

    void SetDataModule(Tdm_main &dm);
    // The two layout files the start-up names (the file-name parts are kept).
    void SetLayoutFiles(const QString &mainCfg, const QString &colourCfg);

    // ---- hooks the program fills (tests replace them) --------------------------------------
    // Closes the splash (first showing, first paint, a failed reconnection).
    std::function<void()> closeSplash;
    // Starts a second copy of the program file; false when it could not start.
    std::function<bool(const QString &program, const QStringList &arguments)> startProgram;
    // Ends this program (the restart command, a reconnection that gave up).
    std::function<void()> exitProgram;
    // Re-binds one command of a denied right (TUserRights::SetSecurity); filled by the command
    // strip when it is installed.
    std::function<void(const QString &command, std::function<void()> handler)> rebindCommand;
    // Lists a folder's templates (nullopt: all); replaced by the template list pane's own.
    std::function<void(std::optional<double> folder)> folderLoader;

    // ---- install points of the panes --------------------------------------------------------
    void InstallCommandStrip(QWidget *strip);
    void InstallFolderPane(QWidget *pane);
    void InstallTemplateListPane(QWidget *pane);
    void InstallSchedulePane(QWidget *pane);
    // Adds a menu of commands to the hidden main menu; the Window menu stays at position 4.
    void AddMainMenu(QMenu *menu);
    // Makes the command strip with the main window's commands and the template list pane, when
    // not made yet and the data module and the rights client are there (the first showing does).
    void CreateStandardPanes();
    TCommandStrip *commandStrip() const { return commandStrip_; }
    TMainCommands *commands() const { return commands_; }
    TTemplateListPane *templateListPane() const { return listPane_; }
    TFolderTreePane *folderTreePane() const { return folderPane_; }
    TSchedulePane *schedulePane() const { return schedulePane_; }

    // ---- services of the main window ---------------------------------------------------------
    void SetFormPosition(QWidget *pi_Form, int pi_Proportion, bool pi_ApplyWidth = false,
                         QWidget *pi_OCaller = nullptr, bool pi_bUseCallerForm = false);
    void SetFormPositionNoWidthChange(QWidget *pi_Form);
    void SetFormPositionWidthChange(QWidget *pi_Form, int pi_iWidth);
    void RestoreSystemDefaults();
    // Called inside the handler of the failure (its exception is asked for a lost connection's
    // code as well as its text); false when the program should end.
    bool ReconnectToDatabase(const QString &sExceptionMsg);
    // The folder pane's selection: lists the folder's templates; a failure goes to the
    // reconnection (and the listing runs once more after it), and when that gives up the program
    // ends.
    void ShowFolderTemplates(std::optional<double> folder);
    // "Delete Shortcut..." of the template list: the selected row's shortcut leaves its folder.
    void DeleteSelectedShortcut();
    // Template view (true) or schedule view (false).
    void SetView(bool pi_btemplate);
    bool IsTemplateView() const { return templateView_; }
    void SetNotice(const QString &text);
    void NewInstance();
    // Closes the open editors, starts a second copy, then ends this one (to choose another
    // repository); an editor kept open stops it.
    void Restart();
    // The help buttons.
    void OpenSecurityGuide();
    void OpenUserGuide();
    // Placing against the main window as the placing functions see it.
    TMainFrame Frame() const;

    // The first showing's steps have run.
    bool bLoaded = false;
    bool bDataModLoaded = false;

    // Controls other parts and tests reach by name.
    QWidget *pnlCommandStrip = nullptr;
    QWidget *pnlFolders = nullptr;
    QWidget *pnlTemplates = nullptr;
    QWidget *pnlSchedule = nullptr;
    QFrame *pnlBottom = nullptr;
    QLabel *imgNewInstance = nullptr;
    QLabel *lblConnectedTo = nullptr;
    QLabel *lblRepository = nullptr;
    QLabel *lblNotice = nullptr;
    QLabel *lblComputerName = nullptr;
    QLabel *lblUserID = nullptr;
    QToolButton *btnSecurityGuide = nullptr;
    QToolButton *btnUserGuide = nullptr;
    QComboBox *cmbTemplates = nullptr;
    QMenu *mnuWindow = nullptr;
    QTimer *tmSchJobs = nullptr;
    QTimer *TimerBusFolders = nullptr;
    QTimer *SubmitNextTimer = nullptr;
    QTimer *TimerRighClick = nullptr;
    QTimer *tmrRefreshScreen = nullptr;
    TSaveComps *SaveComps1 = nullptr;
    TSaveComps *SaveComps2 = nullptr;

signals:
    // First showing, step 2: panes load their data (the folder tree from the repository).
    void firstShowing();
    // Every activation: panes re-evaluate their commands.
    void activated();
    void viewChanged(bool templateView);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRegions();
    void buildMenu();
    void buildTimers();
    void FormShow();
    void FormActivate();
    // Asks each open editor to close, last first; false when one stayed open.
    bool closeEditors();
    void refreshEditorLists();
    void fitComputerName();
    void fitNotice();
    void checkRepositoryConnection(std::optional<double> folder);
    void openGuide(const QString &guide);
    void applyRights();
    void startStartupWorker();
    void ensureBulkTable();
    QString programFolder() const;
    static void install(QWidget *container, QWidget *pane);

    TMainState &state_;
    TWindowRegistry &registry_;
    Tdm_main *dm_ = nullptr;
    std::unique_ptr<TMainStateLink> link_;
    std::unique_ptr<TTemplateEditors> editors_;
    std::unique_ptr<TTemplateWindowHost> templateHost_;
    std::unique_ptr<TUserRights> rights_;
    std::unique_ptr<TTemplateList> templateList_;
    std::unique_ptr<TClientLook> look_;
    TShellContext context_;
    QSplitter *splitter_ = nullptr;
    QStackedWidget *centre_ = nullptr;
    QPointer<QThread> worker_;
    TCommandStrip *commandStrip_ = nullptr;
    TMainCommands *commands_ = nullptr;
    TTemplateListPane *listPane_ = nullptr;
    TFolderTreePane *folderPane_ = nullptr;
    TSchedulePane *schedulePane_ = nullptr;
    QString notice_;
    bool shown_ = false;
    bool templateView_ = true;
    bool closing_ = false;
};

// The main window while one exists (the client's fc_main); null otherwise.
extern Tfc_main *fc_main;

} // namespace vx::client
