// Tfc_Config's commands that hand the template to the outside: Export to a repository file,
// the extraction of every sequence's SQL into the script window, the RTF template report and
// the CREATE TABLE scripts of the source columns.
#include "fcConfig.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/ucSecurity.h"
#include "client/common/widgets/FileDialogs.h"
#include "client/common/widgets/FlowLayout.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/fcFindRecord.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucWaitWork.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/shell/ucMainState.h"
#include "client/shell/ucUserRights.h"
#include "client/shell/widgets/MainCommands.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucColumnMapping.h"
#include "client/templates/ucCreateTableScripts.h"
#include "client/templates/ucSqlExtraction.h"
#include "client/templates/ucTemplateReport.h"
#include "common/ucTextRoutines.h"
#include "fcVerantixPleaseWait.h"
#include "platform/vxPaths.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace vx::client {

namespace {

// The layout of `parent` (or of a layout inside it) that holds `w`.
QLayout *LayoutHolding(QLayout *layout, QWidget *w)
{
    // A null layout ends the search. It is an ordinary input here, since itemAt(i)->layout() is
    // null for an item that holds a widget or a spacer, and the recursion below passes that
    // straight in.
    if (!layout)
        return nullptr;
    // indexOf sees only the direct items of this layout, so a control in a nested row is found by
    // the depth-first walk below. The innermost layout is what the caller needs, because an index
    // is meaningful only within it.
    if (layout->indexOf(w) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *inner = LayoutHolding(layout->itemAt(i)->layout(), w))
            return inner;
    return nullptr;
}

// Puts `w` into the row that holds `beside` (a box or a wrapping row of `holder`), just before or
// after it. A control left out of every layout would be drawn over the group's title.
void PlaceBeside(QWidget *holder, QWidget *beside, QWidget *w, bool after)
{
    QLayout *row = LayoutHolding(holder->layout(), beside);
    Q_ASSERT(row);
    if (!row)
        return;
    // With beside at index 2, after = true gives 3, the place right behind it; after = false gives
    // 2, and beside itself moves on to 3.
    const int index = row->indexOf(beside) + (after ? 1 : 0);
    // Only box rows and TFlowLayout rows are handled. Beside a control that sits in another kind
    // of layout, such as a grid, w would be inserted nowhere, so such a row needs its own branch
    // here.
    if (auto *box = qobject_cast<QBoxLayout *>(row))
        box->insertWidget(index, w);
    else if (auto *flow = qobject_cast<TFlowLayout *>(row))
        flow->insertWidget(index, w);
}

// A file of the client's Reports folder, as "Reports\<name>" under the program folder reads here.
// The separator is added also to a folder whose name holds a ".", which the path routine leaves
// without one.
QString ReportsFile(const Tdm_main *dm, const char *name)
{
    // A null data module yields an empty folder name instead of a dereference.
    return platform::toLocalPath(AddTrailingBackslash(NormalizePath(dm ? dm->sPath : QString())) + "Reports\\" +
                                 QLatin1String(name));
}

} // namespace

// Adds the buttons and menu items that are built in code, then connects them. The anchor buttons,
// their group layouts and both popup menus must exist already. Each call creates a new set of
// controls and connections, so it is meant to run once per window.
void Tfc_Config::buildScriptCommands()
{
    btnExportSQL = new QToolButton(gbSequences);
    btnExportSQL->setObjectName(QStringLiteral("btnExportSQL"));
    btnExportSQL->setText(QStringLiteral("Extract SQL"));
    btnExportSQL->setToolTip(QStringLiteral(" Extract all Source and Destination scripts "));
    PlaceBeside(gbSequences, btnReplaceText, btnExportSQL, false);
    // The parent of the edit button is both the owner of the new button and the place where
    // PlaceBeside starts looking for the row.
    auto *srcBox = btnEditSrcCol->parentWidget();
    GenerateCreateTableDDL12 = new QToolButton(srcBox);
    GenerateCreateTableDDL12->setObjectName(QStringLiteral("GenerateCreateTableDDL12"));
    GenerateCreateTableDDL12->setText(QStringLiteral("DDL"));
    GenerateCreateTableDDL12->setToolTip(QStringLiteral(" Generate DDL table scripts "));
    PlaceBeside(srcBox, btnEditSrcCol, GenerateCreateTableDDL12, true);
    pumSrcFields->addSeparator();
    GenerateCreateTableDDL1 = pumSrcFields->addAction(QStringLiteral("Generate DDL Scripts   "));
    GenerateCreateTableDDL1->setObjectName(QStringLiteral("GenerateCreateTableDDL1"));

    // Find... on both column grids, as a menu item and as a speed button beside the grid's buttons.
    const auto findButton = [](QWidget *holder, QWidget *beside, const char *name) {
        auto *button = new QToolButton(holder);
        button->setObjectName(QLatin1String(name));
        button->setText(QStringLiteral("Find"));
        button->setToolTip(QStringLiteral(" Find "));
        PlaceBeside(holder, beside, button, true);
        return button;
    };
    // Anchored on the DDL button, which therefore has to be placed first; the row then reads edit,
    // DDL, Find. The destination grid has no DDL button, so its Find stands directly beside the
    // edit button.
    Find12 = findButton(srcBox, GenerateCreateTableDDL12, "Find12");
    Find22 = findButton(btnEditDestCol->parentWidget(), btnEditDestCol, "Find22");
    Find1 = new QAction(QStringLiteral("Find..."), this);
    Find1->setObjectName(QStringLiteral("Find1"));
    // Find goes to the top of the menu. For an empty menu value(0) is null, and insertAction with
    // a null position appends, so no separate case is needed. The menu does not take ownership of
    // the action; the window is its parent.
    pumSrcFields->insertAction(pumSrcFields->actions().value(0), Find1);
    Find2 = new QAction(QStringLiteral("Find..."), this);
    Find2->setObjectName(QStringLiteral("Find2"));
    pumDestFields->insertAction(pumDestFields->actions().value(0), Find2);
    // The menu item and the speed button of a grid lead to the same handler, so a change there
    // covers both.
    connect(Find1, &QAction::triggered, this, [this] { Find1Click(); });
    connect(Find2, &QAction::triggered, this, [this] { Find2Click(); });
    connect(Find12, &QToolButton::clicked, this, [this] { Find1Click(); });
    connect(Find22, &QToolButton::clicked, this, [this] { Find2Click(); });

    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnReport, &QPushButton::clicked, this, [this] { btnReportClick(); });
    connect(btnExportSQL, &QToolButton::clicked, this, [this] { btnExportSQLClick(); });
    connect(GenerateCreateTableDDL12, &QToolButton::clicked, this, [this] { GenerateCreateTableDDL1Click(); });
    connect(GenerateCreateTableDDL1, &QAction::triggered, this, [this] { GenerateCreateTableDDL1Click(); });
}

// Brings the window into the state an export expects without the user working in it: flags reset,
// caption and template list set, parallel templates opened, expression objects refreshed. The
// steps run in sequence inside one try, so a step that throws also skips those after it.
void Tfc_Config::PrepareExport()
{
    try {
        if (!session_)
            return;
        bValidated_ = false;
        if (sequences_)
            sequences_->bNewSeq = false;
        session_->Mapping().bLocatField = true;
        session_->bSaved = true;
        const Tuc_Config &store = session_->uc_Config();
        // For main code 120 and version 3 the caption starts as "    120 : 3", and a template
        // named Orders makes it "    120 : 3 - Orders". sOrigCaption keeps the part without the
        // name.
        session_->sOrigCaption =
            "    " + QString::number(store.iMainCode) + " : " + QString::number(store.iVerNum_Current);
        const QString name = mainText("sName");
        const QString caption = name.isEmpty() ? session_->sOrigCaption : session_->sOrigCaption + " - " + name;
        setWindowTitle(caption);
        SetTemplateList(caption);
        // The load balance box can be changed only while sCustFld3 is empty. In view mode its
        // state is left as it was.
        if (Open_type != mytView)
            chkLoadBalance->setEnabled(mainText("sCustFld3").isEmpty());
        session_->OpenParallelTemplates();
        // The export reads rules through the editor's engine: it takes the template's formats and
        // global variables also when the window was opened for viewing.
        RefreshExpressionObjects();
    } catch (const std::exception &) {
        // A window prepared for the export only: what could not be laid out does not stop it.
        QApplication::restoreOverrideCursor();
    }
}

// Checks the export right, asks for a file and hands it to the repository window. Both the refusal
// and the normal end go through SetGrids; only a window without a session returns before it.
void Tfc_Config::btnExportClick()
{
    if (!session_)
        return;
    TMainState *state = context_.state;
    // A missing state counts as no right. The wait window is closed before the error box appears,
    // and the box has an empty text when there is no security object to supply message 3.
    if (!state || !state->ASecFunctions[frExportTemp]) {
        CloseVerantixPleaseWait();
        DisplayErrorBox(state && state->OSecurity ? state->OSecurity->get_message(3) : QString());
        SetGrids();
        return;
    }
    // chooseExportFile, when set, replaces the file dialog. In both cases an empty result means
    // that no file was chosen, and then nothing is exported or logged.
    const QString file = chooseExportFile
                             ? chooseExportFile()
                             : OpenFileName(this, QString(), QString(),
                                            RepositoryFileFilter(QStringLiteral("Verantix external repository")));
    if (!file.isEmpty()) {
        // The repository window exports this window's template at once and reports the outcome
        // itself; the template action is written whatever it was.
        try {
            // The chosen path travels as the sDBFilePath property. The window's own registry is
            // preferred, with the global instance as the fallback.
            ShowRegisteredWindow(registry ? *registry : TWindowRegistry::instance(), context_,
                                 QStringLiteral("Tfc_ZivImp"), QString(), {{QStringLiteral("sDBFilePath"), file}},
                                 this);
        } catch (const std::exception &e) {
            QApplication::restoreOverrideCursor();
            DisplayErrorBox(QString::fromUtf8(e.what()));
        }
        // Placed after the catch on purpose: an exception from the repository window is shown and
        // the log entry is still written.
        const Tuc_Config &store = session_->uc_Config();
        context_.dm->InsertTemplateLog(QStringLiteral("Export"), double(store.iMainCode), double(store.iVerNum_Current));
    }
    SetGrids();
}

void Tfc_Config::btnExportSQLClick()
{
    if (!session_)
        return;
    // The prompter answers through this string, and only an exact "Yes" goes on; an answer left
    // empty counts as a refusal.
    QString answer;
    Prompter().AskWarningYesNo(QStringLiteral("  Extract all SQL Statements?"), answer);
    if (answer != QLatin1String("Yes"))
        return;
    QString text;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The destination-file tools are shown for a file destination being edited: then the
        // header column holds the file's header query, not server-side scripts.
        text = ExtractAllSqlStatements(session_->qry_Imp_Cfg(), mainText("sName"), !pnlDestFiles->isHidden());
    } catch (const std::exception &e) {
        // The wait cursor is taken back on the failure path and on the normal path alike, each
        // time before a window opens, so neither the error box nor the script window comes up
        // under it.
        QApplication::restoreOverrideCursor();
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return;
    }
    QApplication::restoreOverrideCursor();
    guarded([&] {
        // Line ends are reduced from CR LF to LF before the text is handed over. replace changes
        // text itself, which is not used again afterwards.
        ShowRegisteredWindow(registry ? *registry : TWindowRegistry::instance(), context_,
                             QStringLiteral("Tfc_AcceptedTbl"), QStringLiteral("Extract Source SQL Statements"),
                             {{QStringLiteral("qry_AcceptedTable"), text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))},
                              {QStringLiteral("bExecuteScripts"), false}},
                             this);
    });
}

// Collects the report values that are taken from the controls as they are displayed, not from the
// data sets. It reads widgets, so it has to run on the GUI thread, before the worker starts.
TTemplateReportView Tfc_Config::reportView() const
{
    TTemplateReportView view;
    view.validationRuleSet = cmbErrorSet->currentText();
    view.securityLevel = cmbClassLevel->currentText();
    view.securityCaveat = cmbCaveat->currentText();
    for (int i = 0; i < lstCalledNextBy->count(); ++i)
        view.invokedBy << lstCalledNextBy->item(i)->text();
    view.srcFolder = cmbSrcDir->currentText();
    view.destFolder = cmbDestDir->currentText();
    view.headerImageFile = ReportsFile(context_.dm, "quorvale.jpg");
    return view;
}

// Writes the RTF report in a fixed order: choose the file, confirm overwriting, post open edits,
// copy the control values, then run the report on the worker with the window disabled.
void Tfc_Config::btnReportClick()
{
    if (!session_)
        return;
    showPage(pgDetails);
    const Tuc_Config &store = session_->uc_Config();
    const qint64 code = store.iMainCode, version = store.iVerNum_Current;
    const QString proposed = TemplateReportFileName(mainText("sName"), code, version);
    // The hook receives the bare proposed name, while the dialog gets it with .rtf added. An empty
    // result means cancelled.
    const QString file = chooseReportFile ? chooseReportFile(proposed)
                                          : SaveFileName(this, QString(), proposed + ".rtf",
                                                         QStringLiteral("Rich Text Format (*.rtf)"));
    if (file.isEmpty()) {
        SetGrids();
        return;
    }
    // An existing file is replaced only after an exact "Yes". Nothing has been posted or written
    // by then, so a refusal leaves the data as it was.
    if (QFileInfo::exists(file)) {
        QString answer;
        Prompter().AskConfirmYesNo(context_.dm->Get_Message(13, file), answer);
        if (answer != QLatin1String("Yes")) {
            SetGrids();
            return;
        }
    }
    // The rows are read from the edit buffer on the wait form's worker: what is posted shows,
    // saved or not.
    for (TQueryDataSet *ds : {&session_->qry_IMP_MAIN(), &session_->qry_IMP_SRC(), &session_->qry_IMP_DEST()})
        if (ds->Active() && ds->State() != TDataSetState::Browse)
            ds->Post();
    // Taken before the worker starts, because the worker must not touch the widgets.
    const TTemplateReportView view = reportView();
    const QString definition = ReportsFile(context_.dm, "VerantixTempReport.rep");
    bool written = false;
    // Keeps the user from changing the edit buffer while the worker reads it. The matching
    // setEnabled(true) stands after the catch, so it runs for a failed report too.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The work captures code, version, view and both paths by reference, so these locals must
        // stay alive and unchanged until CallBack returns. Passing the edit buffer lets
        // work.Connection() serve the report from it.
        CreatePleaseWait().CallBack(
            this,
            [&](TWaitWorkContext &work) {
                TTemplateReport report(work.Connection(), code, version, view);
                report.iRowsPerGrid = 1000;
                report.WriteTemplateReport(definition, file);
            },
            &session_->EditBuffer());
        // Reached only when CallBack did not throw, so the success message below cannot follow an
        // error box.
        written = true;
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        ShowSequencesGroup();
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (written)
        DisplayInformationBox(QStringLiteral("Report was generated successfully"));
    SetGrids();
}

// Asks for a table name and shows the script in the same window as the extracted SQL. A template
// without source columns returns silently, before the user is asked for anything.
void Tfc_Config::GenerateCreateTableDDL1Click()
{
    if (!session_)
        return;
    TCreateTableScripts scripts(*session_, DestPasswordText());
    if (!scripts.HasSourceColumns())
        return;
    QString name, answer;
    InputQueryBox(QStringLiteral("Generate DDL Scripts"), QStringLiteral("Table Name"), name, answer, 130, 400);
    // Only "Cancel" stops here. An empty name goes on to TableName, whose result is then used for
    // both the caption and the script, so the two agree.
    if (answer == QLatin1String("Cancel"))
        return;
    const QString table = TCreateTableScripts::TableName(name);
    // The lines are generated inside guarded as well, so an error while building the script is
    // handled like one from opening the window.
    guarded([&] {
        ShowRegisteredWindow(registry ? *registry : TWindowRegistry::instance(), context_,
                             QStringLiteral("Tfc_AcceptedTbl"), TCreateTableScripts::Caption(table),
                             {{QStringLiteral("qry_AcceptedTable"), scripts.Lines(table).join(u'\n')},
                              {QStringLiteral("bExecuteScripts"), false}},
                             this);
    });
}

QString Tfc_Config::CreateTableAsSource(const QString &pi_sTableName)
{
    // Without a session the result is an empty string, which callers have to expect. The script
    // object is built afresh for each call and keeps nothing between calls.
    return session_ ? TCreateTableScripts(*session_, DestPasswordText()).CreateTableAsSource(pi_sTableName) : QString();
}

void Tfc_Config::AddCreateTableLog(bool pi_bSouce, const QString &pi_sTableName)
{
    if (session_)
        TCreateTableScripts(*session_).AddCreateTableLog(pi_bSouce, pi_sTableName);
}

// Both grids search the SFLDNAME column through the one columnFind_ form; only the data set and
// the label differ. The form is application modal but opened with show(), so this method returns
// at once and code placed after it would not wait for the search.
void Tfc_Config::showColumnFind(TQueryDataSet &columns, const QString &label)
{
    Tfc_FindRecord &find = PrepareFindRecord(columnFind_, this, columns, QStringLiteral("SFLDNAME"), label);
    find.setWindowModality(Qt::ApplicationModal);
    find.show();
}

void Tfc_Config::Find1Click()
{
    if (session_)
        showColumnFind(session_->qry_Imp_Src_Fld(), QStringLiteral("Source Column"));
}

void Tfc_Config::Find2Click()
{
    if (session_)
        showColumnFind(session_->qry_Imp_Dest_Fld(), QStringLiteral("Destination Column"));
}

} // namespace vx::client
