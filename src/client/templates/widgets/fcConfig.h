#pragma once
// Tfc_Config: the template window, one per open template version. Four pages (Details, Source,
// Destination, Data Mapping), a button column on the right, a title panel that moves the
// frameless window and a status panel at the bottom. The window is thin: opening, Save, Close
// and the edit buffer belong to the template session, the command rules and page checks to the
// template rules; the window shows their results and asks the person.
#include "client/shell/ucTemplateEditors.h"
#include "client/templates/ucConfigSession.h"
#include "client/templates/ucSequenceCommands.h"
#include "client/templates/ucSourceSqlOwner.h"
#include "client/templates/ucTemplatePageChecks.h"
#include "common/ucAppConstants.h"
#include "client/shell/widgets/ShellContext.h"
#include "SequenceEditorCaller.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QTimer;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vx::client {

class TClientTabBar;
class TFieldControls;
class TMyDBGrid;
class TQueryDataSet;
class TTemplateEditorLink;
class TTemplateWindowHost;
struct TTemplateReportView;
class Tfc_FindRecord;
class TWindowRegistry;

class Tfc_Config : public QWidget,
                   public TTemplateEditor,
                   public TConfigSessionWindow,
                   public TSequenceEditorCaller,
                   public TSourceSqlOwner {
    Q_OBJECT
    // The source column the source columns window saved last; the page positions on it.
    Q_PROPERTY(QString sCurrentFieldName MEMBER sCurrentFieldName)
public:
    // Reads the open mode from the main window's state; a new template is opened at once, an
    // existing one when its key is set.
    explicit Tfc_Config(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_Config() override;

    // ---- TTemplateEditor --------------------------------------------------------------------
    void setTemplateKey(double iMainCode, double iVerNum) override;
    double iMainCode() const override { return iMainCode_; }
    double iVerNum() const override { return iVerNum_; }
    void setTag(int tag) override { tag_ = tag; }
    int tag() const override { return tag_; }
    void setSubmitNext(bool bSubmitNext) override { bSubmitNext_ = bSubmitNext; }
    void setTargetNode(double iTempGrpCode) override;
    TMyOpenType openType() const override { return Open_type; }
    QString caption() const override { return windowTitle(); }
    void SetTemplateList(const QString &caption) override;
    void show() override;
    void restoreAndShow() override;
    void minimize() override;
    // ---- the repository-file export of all templates reads an open version from its buffer ----
    const vx::DbConnection *EditBufferConnection() const override
    {
        return session_ ? &session_->Buffer().Connection() : nullptr;
    }

    // ---- TConfigSessionWindow ---------------------------------------------------------------
    QString SrcPasswordText() const override;
    QString DestPasswordText() const override;
    void setSrcPassword(const QString &password) override;
    void setDestPassword(const QString &password) override;
    QString DestDateFormat() const override;
    QString DestTimeFormat() const override;
    void setDestDateFormat(const QString &format) override;
    void setDestTimeFormat(const QString &format) override;
    std::optional<qint64> ChosenCaveat() const override;
    std::optional<qint64> ChosenClassLevel() const override;
    void OpenDestTblSrcFlds(bool pi_UseCurrentSort) override;
    void setReadOnly() override;
    void SetTemplateType() override;
    void SetClass() override;
    void SetCaveats(bool pi_bSave) override;
    void CloseWindow() override;
    bool AddTemplateToBusFolder(double pi_TargetNode, double pi_iTempID, double pi_iVerNum,
                                const QString &pi_sTempName, const QString &pi_sStatus) override;

    // ---- TSequenceEditorCaller: what the sequence editor and the XML table dialog use ---------
    TXmlTables &XmlTables() override;
    TMyTemplateType TemplateType() const override { return TemplateType_; }
    QWidget *Window() override { return this; }
    bool ServerSideScriptsOn() const override;
    bool bNewSeq() const override { return sequences_ && sequences_->bNewSeq; }
    QString StatusText() const override { return statusText_; }
    void ShowSequencesGroup() override;
    // The sequence editor has closed: the grids are laid out again.
    void SetMainPanelVisible(bool visible) override;
    // After the sequence editor's source SQL changed: the source columns window regenerates them.
    void OpenSourceColumnsWindow() override;
    // ---- TSourceSqlOwner (the Source SQL window) --------------------------------------------
    const TRowSet &SourceRow() const override;
    const TRowSet &SequenceRow() const override;
    TTestConnection OpenSourceConnection() override;
    void SetRunError(const QString &text) override;
    bool SequenceHasSourceColumns() const override;
    bool TestOnly() const override;
    void GenerateSourceColumns(const TQueryDataSet &result) override;

    // ---- public state -----------------------------------------------------------------------
    TMyOpenType Open_type = mytView;
    double TargetNode = 0;
    // The template's work without widgets: datasets, opening, Save, Close.
    TConfigSession &Session() override { return *session_; }
    const TShellContext &Context() const { return context_; }
    // Opens the side's test connection (behind the wait form); a failure is shown. True when
    // connected.
    bool TestConnection(bool source);
    // Lays out the Data Mapping page's grids: their columns, titles and widths fitted to the
    // grids' widths (after every change that may alter them, and when a window over them closes).
    void SetGrids();

    // ---- pages ------------------------------------------------------------------------------
    enum TPage { pgDetails = 0, pgSource = 1, pgDestination = 2, pgDataMapping = 3 };
    int ActivePage() const;
    // Moves to the page as the person's tab click does (the leaving and entering checks run);
    // false when a check kept or sent the window elsewhere.
    bool ChangePage(int page);
    // A connection value of the page changed: the page's tab is marked and its connection is
    // opened again at the next page change.
    void ResetSourceConnection();
    void ResetDestConnection();
    // Lays the side's page out for the type its box shows (dbcmboSrcDBTypeChange,
    // dbcmboDestDBTypeChange); with `preset` a row being inserted takes the type's presets.
    void ApplyTypeLayout(bool source, bool preset);
    // An "OLE DB" preset button: the side's row goes into edit and its sDBConnStr takes the
    // preset string, for the person to complete.
    void WriteConnectionPreset(bool source, const QString &connectString);
    // The server box dropping down with an empty list: the SQL Server kinds get the main window's
    // enumerated servers, or the computer's name. The database box entered with an empty list:
    // the catalogues the side's listing string reaches.
    void FillServerList(bool source);
    void FillDatabaseList(bool source);

    // ---- commands ---------------------------------------------------------------------------
    // Save (the Save button); false when a check or the commit failed.
    bool Save();
    // The processing-server link: through "Servers" (a finalised template in view mode) or
    // " Link processing server   " (new and edit mode).
    void LinkProcessingServer(bool fromServersButton);
    void RemoveCaveat();
    // Shows and enables the commands by mode, status, kind and right.
    void set_buttons();

    // ---- controls tests and other windows reach by name --------------------------------------
    // title panel and frame
    QFrame *pnlTitle;
    QLabel *lblTitle;
    QToolButton *pnlClose, *pnlMaximize, *pnlMinimize;
    TClientTabBar *PageControl;
    QStackedWidget *pages;
    QWidget *tabshtDetails, *tabshtSource, *TabSheet3, *tabshtDataMapping;
    // bottom status panel
    QFrame *pnlStatus;
    QLabel *lblStatus, *imgStatus, *lblSourceType, *lblDestType;
    // button column
    QFrame *pnlButtons;
    QPushButton *btnSubmit, *btnFinalise, *btnExport, *btnReport, *btnSave, *btnClose, *btnNotes, *btnGlobalVar,
        *btnDBConfig, *btnProcSvr;
    // Details page
    QLineEdit *edtName;
    QComboBox *cmbErrorSet;
    QLineEdit *edtProcSvr;
    QPushButton *bptProcSvr;
    QComboBox *cmbClassLevel, *cmbCaveat;
    QPushButton *btnremoveCavt;
    QPlainTextEdit *memDescription;
    QCheckBox *chkWhatIf, *chkLoadBalance, *chkRulesTrgOn;
    QGroupBox *gbNextTemplate, *gbParallel, *gbCalledNextBy, *gbCalledParallelBy, *gbPlugin;
    QLineEdit *edtNextCode, *edtNextVer;
    QPushButton *btnAddSerial, *btnDeleteSerial, *btnAddParallel, *btnDeleteParallel;
    // The link buttons offered in front of a finalised template's read-only page to a user who may
    // edit its level.
    QWidget *pnlSerialFloating, *pnlParallFloating;
    QPushButton *btnNextTemplate, *btnRemoveSerial, *btnParallelTemp, *btnDelParallelTemplate;
    TMyDBGrid *dbgParallel;
    QListWidget *lstCalledNextBy, *lstCalledParallelBy;
    QComboBox *dbcbPlgName, *dbcbPlgCfgName;
    QToolButton *btnTempConfigDll, *btnTempConfigfile;
    QLabel *lblInfoCode, *lblInfoVersion, *lblInfoStatus, *lblInfoCreatedBy, *lblInfoCreated, *lblInfoActionBy,
        *lblInfoActionDate;
    // Source page
    QComboBox *dbcmboSrcDBType, *dbeSrcDBServer, *cmbSrcSchema, *cmbSrcDir;
    QLineEdit *edtSrcUserName, *edSrcPassword, *edtSrcConnStr, *edtSrcDateFmt, *edtSrcTimeFmt, *dbedtSep,
        *edtSrcBefProc, *edtSrcAfterProc;
    QCheckBox *cbHasHdr;
    QPushButton *BitBtn5, *btnSrcBfrExecProc, *btnSrcAftrExecProc;
    // The "OLE DB" preset buttons of each side ("Sybase" ... "UniVerse"; "ODBC" hidden), in the
    // panels pnlSrcAdoPresets / pnlDestAdoPresets.
    QWidget *pnlSrcAdoPresets, *pnlDestAdoPresets;
    QList<QPushButton *> srcPresetButtons, destPresetButtons;
    // Source page: the XML list of an XML source, its staging and its dialog
    QWidget *pnlXmlList;
    TMyDBGrid *dbg_XML_List;
    QPushButton *btnBindXmlTable, *btnEditXml, *BitBtn3, *btnDeleteXMLTbl;
    // Destination page
    QComboBox *dbcmboDestDBType, *cmbDestDBServer, *cmbDestSchema, *cmbDestDir;
    QLineEdit *edtDestUserName, *edtDestPassword, *edtDestConnStr, *edtDestDateFmt, *edtDestTimeFmt,
        *edtDestBefProc, *edtDestAfterProc;
    QPushButton *BitBtn6, *btnDestBfrExecProc, *btnDestAftrExecProc;
    // A "File" destination's encoding ("ANSI", "UTF8", "UTF8_BOM"), in the user-name row.
    QComboBox *dbDestEncoding;
    // Data Mapping page
    QGroupBox *gbSequences;
    TMyDBGrid *dbgSequences, *dbgSrcFields, *dbgDestTables, *dbgDestFields;
    QToolButton *btnSeqNew, *btnSeqEdit, *btnSeqView, *btnSeqDelete, *btnSeqClone, *btnSeqUp, *btnSeqDown;
    QPushButton *btnSourceSQL, *btnHeaderSql, *btnFooterSql, *btnServerSideScripts, *btnOnloadLoadScripts,
        *btnDestTable, *btnDestColNumSort, *btnDestColAlphaSort, *btnReplaceText;

    // ---- Data Mapping page: processing sequences, columns and mapping ------------------------
    // The sequence commands (new, edit, clone, delete, moves, enable) on the template's sequences.
    TSequenceCommands &Sequences() { return *sequences_; }
    // Windows of other parts (sequence editor, source columns, destination tables, mapping
    // editor, sequence generation, master-data import) open through it by class name.
    TWindowRegistry *registry = nullptr;
    // A script button: the sequence editor in launcher mode for one text of the current sequence.
    void OpenCfgBtn(TCFG_OpenType type);
    // The sequence buttons and menu items (the command rules' sequence part).
    void SetCfgBtns();
    // The source column to position on after the source columns window closed, and the edit
    // flag handed to it (a double-click on a column in new and edit mode).
    QString sCurrentFieldName;
    bool bEditSrcField = false;
    QWidget *pnlDeleteAll, *pnlDestFiles;
    QPushButton *btnDeleteAll, *btnPathmere, *btnCorvane;
    QPushButton *btnSrcSortName, *btnSrcSortPosition, *btnMapColumn, *btnMapAll, *btnNewVirtualSrc, *btnEditSrcCol,
        *btnSrcColumns;
    QPushButton *btnMappingRule, *btnNewDestCol, *btnEditDestCol, *btnGetHeader, *btnGenHeader;
    QPushButton *btnGenAllHeaders, *btnSetAllFolders, *btnSetAllDelimiters, *btnSetAllQualifiers;
    QMenu *pumSequence, *pumSrcFields, *pumDestTables, *pumDestFields;
    QAction *miSortByName, *miSortByPosition, *miSourceColumns, *miDestTables, *miFileName;
    QAction *miView, *miNew, *miEdit, *miDelete, *miDeleteAll, *miClone, *miMoveUpDown, *miEnable, *miDisable,
        *miEnableAll, *miDisableAll;
    QAction *miFilePath, *miDefaultValue, *miMappingRule, *miGetHeader, *miGenHeaderRow;

    // ---- export, SQL extraction, report and CREATE TABLE scripts ----------------------------
    // " Extract all Source and Destination scripts " (Data Mapping page) and "Generate DDL
    // Scripts" (the source columns' button and menu item).
    QToolButton *btnExportSQL = nullptr, *GenerateCreateTableDDL12 = nullptr;
    // "Find..." on the source-column and destination-column grids (menu items and speed buttons).
    QAction *Find1 = nullptr, *Find2 = nullptr;
    QToolButton *Find12 = nullptr, *Find22 = nullptr;
    void Find1Click();
    void Find2Click();
    Tfc_FindRecord *ColumnFindDialog() const { return columnFind_; }
    QAction *GenerateCreateTableDDL1 = nullptr;
    // Brings a window made only for the export into its loaded state without showing it.
    void PrepareExport();
    // "Export": the right, the repository file, the repository window with this window as
    // caller, and the template action "Export".
    void btnExportClick();
    // Every sequence's source SQL (and server-side scripts) in the script window.
    void btnExportSQLClick();
    // "Report": the RTF template report behind the wait form.
    void btnReportClick();
    // "Generate DDL Scripts": the CREATE TABLE script of the current sequence's source columns.
    void GenerateCreateTableDDL1Click();
    // The script for the destination table dialog's copy method; empty, after the error box,
    // without source columns. Both are invokable by name: the dialogs that use them reach this
    // window through the meta-object system.
    Q_INVOKABLE QString CreateTableAsSource(const QString &pi_sTableName);
    Q_INVOKABLE void AddCreateTableLog(bool pi_bSouce, const QString &pi_sTableName);
    // The file dialogs of Export (an open dialog) and Report (a save dialog); tests answer them.
    std::function<QString()> chooseExportFile;
    std::function<QString(const QString &proposedName)> chooseReportFile;

    // ---- hooks (the program's own unless a test replaces them) ------------------------------
    // Opens the selection dialog on the processing servers; returns the first column chosen
    // ("0" for "Clear", empty for nothing).
    std::function<QString(int width)> selectProcessingServer;

    // ---- finalising, links and submission ----
    void btnFinaliseClick();
    void btnSubmitClick();
    // The link buttons: the choice list, then the serial or parallel link; floating: posted and
    // logged at once.
    void chooseSerialLink(bool floating);
    void removeSerialLink(bool floating);
    void addParallelLink(bool floating);
    void deleteParallelLink();
    // Submit-on-open: the window submits itself once shown (the main window's bSubmit).
    QTimer *SubitTimer = nullptr;
    void SubitTimerTimer();

    // ---- the rule editor's engine ------------------------------------------------------------
    // Gives the rule editor's engine the source date and time formats and the global variables
    // (on showing in a mode other than view, and before an export).
    void RefreshExpressionObjects(const QString &dateFormat, const QString &timeFormat, const QString &globalVar);
    // The call above with the template's IMP_SRC formats and IMP_MAIN.sCustFld2.
    void RefreshExpressionObjects();

private:
    Tfc_FindRecord *columnFind_ = nullptr;
    void showColumnFind(TQueryDataSet &columns, const QString &label);

public:
signals:
    // The window has closed and left the main window's lists.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFrame();
    void buildButtonColumn();
    QWidget *buildDetailsPage();
    QWidget *buildSourcePage();
    QWidget *buildDestinationPage();
    QWidget *buildDataMappingPage();
    void wireCommands();
    // Finalise, Submit and the link buttons.
    void wireSubmission();
    // The template choice of the link buttons: code and version texts ("0" "0" for Clear, empty
    // when closed without a choice).
    std::pair<QString, QString> chooseTemplate(const QString &caption, const QString &current);
    // The four page validators in their order, each failure shown on its page.
    bool validateAllPages();
    // A connection page's values for its validator, from its row and the page's boxes.
    static TConnectionPageValues connectionPageValues(TQueryDataSet &row, const QString &password,
                                                      const QString &folder);
    // The Data Mapping page's tools, menus, commands and drag and drop.
    void buildDataMappingTools(QWidget *page);
    void wireDataMapping();
    void ShowSequenceEditor();
    // A control shown and enabled as its command's state says.
    static void applyState(QWidget *w, const TCommandState &state);
    void applySequenceRules(const TCommandRuleState &rules);
    bool dataMappingEvent(QObject *watched, QEvent *event);
    void deleteSequence();
    // The source columns window (Tfc_SrcFields) on the current sequence, positioned on `name`.
    void OpenSourceColumnsForm(bool editAdd, const QString &name);
    // Runs a page command; an error is shown in the error box.
    void guarded(const std::function<void()> &command);
    // Work of the page's mass operations on this thread behind the wait form with its clock;
    // the form closes also when the work fails.
    void behindWaitForm(const std::function<void()> &work);
    // Shows a window of another part modally, with this window as caller and the hand-over.
    bool showOtherWindow(const QString &className, const QString &caption, const QVariantMap &handOver = {},
                         const std::function<void(QWidget *)> &store = {});
    void setAllFiles(const QString &question, const QString &caption, const QString &prompt, const QString &value,
                     const std::function<void(const QString &)> &set, const QString &done);

    void FormShow();
    void FormActivate();
    // The close steps of the main window's side: its commands, lists and list position.
    void TellMainWindowClosed();
    // The main window's template list and folder tree, while the main window is there.
    TTemplateWindowHost *Host() const;
    void ComposeCaption();
    void ShowStatus(const QString &statusText);
    void SetTypeLabels();
    QString templateStatusText() const;
    // The page checks' pieces: the validators on what the pages show, the test connections
    // opened behind the wait form on a worker's own connection.
    TPageEntryHooks pageHooks();
    bool connectSide(bool source, QString &error);
    bool runDetailsCheck();
    void showCheckFailure(const TCheckResult &result);
    void applyPageResult(const TPageEntryResult &result);
    void showPage(int page);
    QString mainText(const char *field) const;
    bool hasEditRight() const;
    void applyModeToControls();
    QString defaultProcessingServerChoice(int width);
    // Ties the pages' controls and grids to the template's datasets.
    void BindDataSets(TTemplateEditorLink &link);
    // The source and destination folder boxes list the registered data folders.
    void fillFolderLists();
    // The information panel and the Notes button from the template row.
    void ShowTemplateInfo();
    // The " Called Next by " and " Called Parallel by " lists.
    void ShowCallers();
    // The floating link panels in place of the page's own link buttons while bFloatingPanels_ is set.
    void ShowFloatingPanels();
    // The bound controls show the rows again whenever a dataset opens, moves, posts or cancels.
    void refreshControlsOn(TQueryDataSet &dataSet);
    // The validation message set look-up shows the row's iErrorSetCode.
    void showErrorSet();
    // The XML list: built on the Source page, tied to the list, shown for the two XML source
    // types with the element column and Edit only for "XML-RS".
    QWidget *buildXmlListPanel(QWidget *page);
    void bindXmlList();
    void ShowXmlList();

    // The export, extraction, report and DDL commands' buttons and menu item, and their wiring.
    void buildScriptCommands();
    // What the report prints from the window's boxes and lists.
    TTemplateReportView reportView() const;

    TShellContext context_;
    TFieldControls *links_;
    TTemplateEditorLink *link_ = nullptr;
    std::unique_ptr<TConfigSession> session_;
    std::unique_ptr<TSequenceCommands> sequences_;
    QPoint dragStart_;
    bool bShown_ = false;
    bool bClosing_ = false;
    std::unique_ptr<Tfc_FindRecord> findRecord_;
    double iMainCode_ = 0, iVerNum_ = 0;
    int tag_ = -1;
    int iRecBookmark_ = 0;  // the main window's list row when the window was made
    bool bSubmitNext_ = false;
    bool bFirstActivation_ = true;
    int currentPage_ = pgDetails;
    bool bValidated_ = false;  // a page check has just failed: leaving the page runs no check
    bool srcConnected_ = false, destConnected_ = false;
    bool bFloatingPanels_ = false;
    TMyTemplateType TemplateType_ = myTtDB_DB;
    QString statusText_;
    std::unique_ptr<TXmlTables> xmlTables_;  // made with the session's datasets on first use
};

} // namespace vx::client
