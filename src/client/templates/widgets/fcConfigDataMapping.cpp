// Tfc_Config's Data Mapping page: the sequence tools and menu, the source and destination column
// tools, the destination-file tools, drag and drop from the source columns onto the destination
// columns, and the windows of other parts it opens by class name.
#include "fcConfig.h"
#include "fcCfg.h"
#include "fcFindReplaceinSQL.h"

#include "client/common/ucGridServices.h"
#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/FlowLayout.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucColumnMapping.h"
#include "client/templates/ucTemplateCommandRules.h"
#include "client/templates/ucTemplateKinds.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// The mime type of a source column dragged from the source grid.
const QString kSourceColumnMime = QStringLiteral("application/x-verantix-source-column");

// Builds a tool button that carries an object name, so the page can look it up by name later. The
// name is read as Latin-1, so keep it plain ASCII. The parent owns the button, and the caller
// still has to put it into a layout.
QPushButton *toolPush(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a dialog, a push button that is auto-default can be clicked by the Enter key. Turning
    // this off keeps Enter in a grid or edit from starting a command such as deleting sequences.
    b->setAutoDefault(false);
    return b;
}

// Buttons added to a wrapping row, after those it holds.
void addButtons(TFlowLayout *row, std::initializer_list<QWidget *> buttons)
{
    for (QWidget *b : buttons)
        row->addWidget(b);
}

} // namespace

// Creates the tools, panels and menus of the page and sets up drag and drop, but connects no
// command. wireDataMapping connects the members made here, so it has to run after this. The group
// boxes and grids must already exist: the two column boxes are looked up by object name under the
// page, and the results are used without a test.
void Tfc_Config::buildDataMappingTools(QWidget *page)
{
    // The cast is unchecked, so the sequences box must already have a vertical box layout. Giving
    // it another layout type means changing this line and the insertLayout call below too.
    auto *seqColumn = static_cast<QVBoxLayout *>(gbSequences->layout());
    // The button gets a panel of its own because applySequenceRules shows or hides the panel, not
    // the button. Hiding the panel hides the button inside it, and the button's own visible flag
    // is not touched.
    pnlDeleteAll = new QWidget(gbSequences);
    pnlDeleteAll->setObjectName(QStringLiteral("pnlDeleteAll"));
    auto *deleteRow = new QHBoxLayout(pnlDeleteAll);
    deleteRow->setContentsMargins(0, 0, 0, 0);
    btnDeleteAll = toolPush(pnlDeleteAll, "btnDeleteAll", QStringLiteral("Delete all \"Processing Sequences\""));
    deleteRow->addWidget(btnDeleteAll);
    btnPathmere = toolPush(gbSequences, "btnPathmere", QStringLiteral(" Import from Pathmere "));
    btnCorvane = toolPush(gbSequences, "btnCorvane", QStringLiteral(" Import from Corvane "));
    // A second row of sequence tools under the first.
    auto *moreTools = new QHBoxLayout;
    moreTools->addWidget(pnlDeleteAll);
    moreTools->addWidget(btnPathmere);
    moreTools->addWidget(btnCorvane);
    moreTools->addStretch(1);
    // Index 1 puts the row directly after the first item of the column, so whatever already stood
    // at index 1 and below moves down by one. The column takes ownership of the row, which was
    // made without a parent.
    seqColumn->insertLayout(1, moreTools);
    // The first column (">>") shows whether the sequence runs: a green mark, or a grey one for a
    // disabled sequence.
    dbgSequences->OnDrawColumnCell = [this](QPainter &p, const QRect &rect, int row, int column,
                                            const TCellState &state) {
        // The data set is asked for at each paint, so the handler follows the grid if it is given
        // another one. Without a data set, the default drawing is used.
        TQueryDataSet *ds = dbgSequences->DataSet();
        // compare() returns 0 for equal names, so a nonzero result means this is some other column
        // and the grid draws it as usual. The match goes by field name and ignores case, so moving
        // the column does not break the drawing.
        if (!ds || dbgSequences->ColumnFieldName(column).compare(QLatin1String("iFileSkipRecs"), Qt::CaseInsensitive)) {
            dbgSequences->DefaultDrawColumnCell(p, rect, row, column, state);
            return;
        }
        p.save();
        // The default drawing is skipped for this cell, so the background has to be painted here,
        // including the highlight of the current row. Without it the mark would be drawn over
        // whatever was there before.
        p.fillRect(rect, state.CurrentRow ? QColor(0xDD, 0xE8, 0xF5) : QColor(Qt::white));
        // The mark is grey when the value is neither null nor "0". For example, 0 gives green, a
        // null gives green, and 1 gives grey. The null test is needed because the text of a null
        // need not be "0".
        const bool disabled = TRowSet::VariantText(ds->RowValue(row, column)) != QLatin1String("0") &&
                              !ds->RowValue(row, column).isNull();
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(disabled ? QColor(0xA0, 0xA0, 0xA0) : QColor(0x2E, 0xA0, 0x44));
        p.setPen(Qt::NoPen);
        // The mark is a circle that leaves 8 pixels of the shorter side free. In a cell 30 wide
        // and 20 high, d is 20 - 8 = 12, and the circle starts 6 pixels left of and above the
        // centre.
        const int d = std::min(rect.height(), rect.width()) - 8;
        p.drawEllipse(QRect(rect.center().x() - d / 2, rect.center().y() - d / 2, d, d));
        // The painter goes on to be used outside this handler, so the brush, pen and antialiasing
        // set above are put back.
        p.restore();
    };

    // The destination-file panel of a File destination, under the script buttons.
    pnlDestFiles = new QWidget(gbSequences);
    pnlDestFiles->setObjectName(QStringLiteral("pnlDestFiles"));
    auto *files = new TFlowLayout(pnlDestFiles);
    btnGenAllHeaders = toolPush(pnlDestFiles, "btnGenAllHeaders",
                                QStringLiteral(" Generate all \"Destination Files Header Record\" for all \"Processing Sequences\""));
    btnSetAllFolders = toolPush(pnlDestFiles, "btnSetAllFolders", QStringLiteral(" Set all \"Destination Files Folder\""));
    btnSetAllDelimiters =
        toolPush(pnlDestFiles, "btnSetAllDelimiters", QStringLiteral(" Set all \"Destination Files Columns Delimiter\""));
    btnSetAllQualifiers =
        toolPush(pnlDestFiles, "btnSetAllQualifiers", QStringLiteral(" Set all \"Destination Files Columns Qualifier\""));
    // The order matters here: the tooltip takes the long caption the button was made with, and
    // only afterwards does setText put the short caption on the button. Swapping the two would
    // leave the short text in both places.
    btnGenAllHeaders->setToolTip(btnGenAllHeaders->text());
    btnSetAllFolders->setToolTip(QStringLiteral(" Set all \"Destination Files Folder\" in all \"Processing Sequences\""));
    btnSetAllDelimiters->setToolTip(
        QStringLiteral(" Set all \"Destination Files Columns Delimiter\" in all \"Processing Sequences\""));
    btnSetAllQualifiers->setToolTip(
        QStringLiteral(" Set all \"Destination Files Columns Qualifier\" in all \"Processing Sequences\""));
    btnGenAllHeaders->setText(QStringLiteral(" Generate all \"Header Records\""));
    for (QPushButton *b : {btnGenAllHeaders, btnSetAllFolders, btnSetAllDelimiters, btnSetAllQualifiers})
        files->addWidget(b);
    seqColumn->addWidget(pnlDestFiles);

    // Source column tools below the source grid, wrapping where the box is narrow.
    auto *srcBox = page->findChild<QGroupBox *>(QStringLiteral("gbSrcFields"));
    srcBox->setTitle(QStringLiteral(" Source Dataset "));
    // Made without a parent on purpose, because addLayout on the next line hands it to the layout
    // of the box. The box layout must be a vertical box layout, as the cast is not checked.
    auto *srcTools = new TFlowLayout;
    static_cast<QVBoxLayout *>(srcBox->layout())->addLayout(srcTools);
    btnSrcSortName = toolPush(srcBox, "btnSrcSortName", QStringLiteral(" Sort by name "));
    btnSrcSortPosition = toolPush(srcBox, "btnSrcSortPosition", QStringLiteral("  Sort by position "));
    btnMapColumn = toolPush(srcBox, "btnMapColumn", QStringLiteral("Map column"));
    btnMapAll = toolPush(srcBox, "btnMapAll", QStringLiteral("Map all columns"));
    btnSrcColumns = toolPush(srcBox, "btnSrcColumns", QStringLiteral(" Source Data Columns "));
    btnNewVirtualSrc = toolPush(srcBox, "btnNewVirtualSrc", QStringLiteral("New Virtual Source Column"));
    btnEditSrcCol = toolPush(srcBox, "btnEditSrcCol", QStringLiteral("Edit Source Column"));
    addButtons(srcTools, {btnSrcSortName, btnSrcSortPosition, btnMapColumn, btnMapAll, btnSrcColumns,
                          btnNewVirtualSrc, btnEditSrcCol});

    // Destination column tools after the sort buttons.
    auto *fldBox = page->findChild<QGroupBox *>(QStringLiteral("gbDestFields"));
    // The search has no name, so it takes a flow layout it finds under the box, expected to be the
    // row with the sort buttons. A second flow layout in this box would make the choice ambiguous.
    auto *fldTools = fldBox->findChild<TFlowLayout *>();
    btnMappingRule = toolPush(fldBox, "btnMappingRule", QStringLiteral("Destination Column Mapping Rule"));
    btnNewDestCol = toolPush(fldBox, "btnNewDestCol", QStringLiteral("New Destination Column"));
    btnEditDestCol = toolPush(fldBox, "btnEditDestCol", QStringLiteral(" Edit Destination Column"));
    btnGetHeader = toolPush(fldBox, "btnGetHeader", QStringLiteral(" Get \"File Header Record\""));
    btnGenHeader = toolPush(fldBox, "btnGenHeader", QStringLiteral("Generate \"Destination File Header Record\""));
    addButtons(fldTools, {btnMappingRule, btnNewDestCol, btnEditDestCol, btnGetHeader, btnGenHeader});

    // The sequence grid's menu.
    pumSequence = new QMenu(this);
    pumSequence->setObjectName(QStringLiteral("pumSequence"));
    miView = pumSequence->addAction(QStringLiteral("View"));
    miNew = pumSequence->addAction(QStringLiteral("New"));
    miEdit = pumSequence->addAction(QStringLiteral("Edit"));
    miClone = pumSequence->addAction(QStringLiteral("Clone"));
    miDelete = pumSequence->addAction(QStringLiteral("Delete"));
    miDeleteAll = pumSequence->addAction(QStringLiteral("Delete all"));
    pumSequence->addSeparator();
    miMoveUpDown = pumSequence->addAction(QStringLiteral("Move  Up/Down..."));
    pumSequence->addSeparator();
    miEnable = pumSequence->addAction(QStringLiteral("Enable           "));
    miDisable = pumSequence->addAction(QStringLiteral("Disable"));
    miEnableAll = pumSequence->addAction(QStringLiteral("Enable all"));
    miDisableAll = pumSequence->addAction(QStringLiteral("Disable all"));
    // The source columns' menu: the sort that changes the order, and the source columns window.
    pumSrcFields = new QMenu(this);
    pumSrcFields->setObjectName(QStringLiteral("pumSrcFields"));
    miSortByName = pumSrcFields->addAction(QStringLiteral("Sort by Name"));
    miSortByPosition = pumSrcFields->addAction(QStringLiteral("Sort by Position"));
    pumSrcFields->addSeparator();
    miSourceColumns = pumSrcFields->addAction(QStringLiteral("Source Columns"));
    pumDestTables = new QMenu(this);
    pumDestTables->setObjectName(QStringLiteral("pumDestTables"));
    miDestTables = pumDestTables->addAction(QStringLiteral("Destination Tables..."));
    pumDestTables->addSeparator();
    miFileName = pumDestTables->addAction(QStringLiteral("File Name..."));
    miFilePath = pumDestTables->addAction(QStringLiteral("File Path..."));
    pumDestFields = new QMenu(this);
    miMappingRule = pumDestFields->addAction(QStringLiteral("Mapping Rule..."));
    miDefaultValue = pumDestFields->addAction(QStringLiteral("Default Value..."));
    miGetHeader = pumDestFields->addAction(QStringLiteral("Get Columns Header..."));
    miGenHeaderRow = pumDestFields->addAction(QStringLiteral("Generate File Header Row"));

    // Drag from the source columns, drop on the destination columns.
    dbgSrcFields->viewport()->installEventFilter(this);
    dbgDestFields->setAcceptDrops(true);
    dbgDestFields->viewport()->setAcceptDrops(true);
    dbgDestFields->viewport()->installEventFilter(this);
    dbgSequences->viewport()->installEventFilter(this);
    // Key presses go to the grid that has the focus, not to its viewport. The sequence grid is
    // therefore filtered twice: the viewport for clicks in the first column, the grid for Enter
    // and Delete.
    dbgSequences->installEventFilter(this);
    dbgDestTables->installEventFilter(this);
    // With this policy a right click makes Qt emit customContextMenuRequested in place of its own
    // handling. wireDataMapping answers that signal by opening the menu that belongs to the grid.
    dbgSequences->setContextMenuPolicy(Qt::CustomContextMenu);
    dbgSrcFields->setContextMenuPolicy(Qt::CustomContextMenu);
    dbgDestTables->setContextMenuPolicy(Qt::CustomContextMenu);
    dbgDestFields->setContextMenuPolicy(Qt::CustomContextMenu);
}

// Runs a command so that an exception ends in an error box and does not escape into Qt's event
// loop. Nearly every button, menu item and grid action of this page goes through here. While there
// is no sequences object the command is dropped silently. Only exceptions derived from
// std::exception are caught, with their text read as UTF-8.
void Tfc_Config::guarded(const std::function<void()> &command)
{
    if (!sequences_)
        return;
    try {
        command();
    } catch (const std::exception &e) {
        // A command may fail while the wait cursor is set, and the error box should not appear
        // under it. When behindWaitForm has already restored the cursor, this call finds no
        // override left and does nothing.
        QApplication::restoreOverrideCursor();
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
}

// Opens a window by its class name through the registry, so this page needs no header of that
// window. The caller's values travel in a map, to which this window and its open mode are added.
// The result tells the caller whether the window was opened, and store, if given, is passed on to
// receive the window widget.
bool Tfc_Config::showOtherWindow(const QString &className, const QString &caption, const QVariantMap &handOver,
                                 const std::function<void(QWidget *)> &store)
{
    QVariantMap values = handOver;
    // Inserted after the caller's values, so these two keys win: a caller that passes "Ofc_Config"
    // or "Open_type" itself would have its value replaced.
    values.insert(QStringLiteral("Ofc_Config"), QVariant::fromValue<QObject *>(this));
    values.insert(QStringLiteral("Open_type"), int(Open_type));
    return ShowRegisteredWindow(*registry, context_, className, caption, values, this, store);
}

// Opens the editor in one of two ways, depending on the open type held by the sequences object.
// The normal type shows the full editor window, which is also told whether the sequence is new.
// Any other type goes to the launcher and returns.
void Tfc_Config::ShowSequenceEditor()
{
    // A script button: the editor's show preparation runs unseen and opens the SQL and script
    // editor on the one text; no invisible modal window stands between.
    if (sequences_->CFG_OpenType != opNormal) {
        Tfc_Cfg::RunLauncher(context_, this, sequences_->CFG_OpenType);
        return;
    }
    showOtherWindow(QStringLiteral("Tfc_Cfg"), QString(),
                    {{QStringLiteral("CFG_OpenType"), int(sequences_->CFG_OpenType)},
                     {QStringLiteral("bNewSeq"), sequences_->bNewSeq}});
}

// Opens the source columns window on the named column, then reloads the lists and moves to the
// column the window ended on. An empty name means no particular column. editAdd is handed to the
// window as bEditAdd. If the window does not open, the lists and the buttons are left as they
// were.
void Tfc_Config::OpenSourceColumnsForm(bool editAdd, const QString &name)
{
    TQueryDataSet &cfg = session_->qry_Imp_Cfg();
    // A sequence still being edited or inserted is written first, so the window works from stored
    // values and not from an open edit buffer.
    if (cfg.State() != TDataSetState::Browse)
        cfg.Post();
    sCurrentFieldName = name;
    // The window names the column it saved last, in its own hand-over value (read as it closes,
    // it is freed then) or in this window's; the page positions on it.
    QString saved = name;
    const bool opened = showOtherWindow(
        QStringLiteral("Tfc_SrcFields"), QString(),
        {{QStringLiteral("sCurrentFieldName"), name}, {QStringLiteral("bEditAdd"), editAdd}},
        [this, &saved](QWidget *w) {
            // The value is read in the finished signal because the dialog may be gone once
            // showOtherWindow returns. The handler writes into a local variable of this function,
            // so it relies on the dialog finishing before this call ends. A window that is not a
            // QDialog leaves saved equal to name.
            if (auto *dialog = qobject_cast<QDialog *>(w))
                connect(dialog, &QDialog::finished, this,
                        [dialog, &saved] { saved = dialog->property("sCurrentFieldName").toString(); });
        });
    // Cleared whether or not the window opened, so a request to edit a single column, set by a
    // double-click, lasts for one opening only.
    bEditSrcField = false;
    if (!opened)
        return;
    // Opened on "CITY" and closed with "TOWN", saved differs from name and the page goes to
    // "TOWN". If they are equal, sCurrentFieldName is left alone, since the window may have
    // changed that member directly.
    if (saved != name)
        sCurrentFieldName = saved;
    TColumnMapping &lists = session_->Mapping();
    lists.OpenDestTblSrcFlds(true);
    // The list is read after the reload above, because a column added in the window would be
    // missing before it. The index in the list is used as the record number, so list and data set
    // must keep the same order: a name at index 4 moves to record 4. An empty or unknown name
    // leaves the position unchanged.
    if (!sCurrentFieldName.isEmpty() && lists.lstSrcFields.contains(sCurrentFieldName))
        session_->qry_Imp_Src_Fld().MoveTo(int(lists.lstSrcFields.indexOf(sCurrentFieldName)));
    set_buttons();
}

void Tfc_Config::OpenSourceColumnsWindow() { OpenSourceColumnsForm(false, QString()); }

void Tfc_Config::OpenCfgBtn(TCFG_OpenType type)
{
    guarded([&] { sequences_->OpenCfgBtn(type); });
}

void Tfc_Config::SetCfgBtns() { set_buttons(); }

// The two flags are independent: a tool can stay visible while disabled. applySequenceRules calls
// this through a plain function pointer, so it has to remain a static member.
void Tfc_Config::applyState(QWidget *w, const TCommandState &state)
{
    w->setVisible(state.visible);
    w->setEnabled(state.enabled);
}

// Puts a computed set of rules onto the tools and menu items of the page. The decisions are
// already made in r; this only applies them, so a change of rule belongs where r is filled. The
// exceptions are the text-replace button and the sort buttons, which are decided here.
void Tfc_Config::applySequenceRules(const TCommandRuleState &r)
{
    const auto apply = &Tfc_Config::applyState;
    const auto applyItem = [](QAction *a, const TCommandState &state) {
        a->setVisible(state.visible);
        a->setEnabled(state.enabled);
    };
    apply(pnlDeleteAll, r.seqDeleteAllPanel);
    apply(pnlDestFiles, r.destFilesPanel);
    apply(btnPathmere, r.importPathmere);
    apply(btnCorvane, r.importCorvane);
    // "Generate DDL Scripts" follows the source-column tools.
    if (GenerateCreateTableDDL12) {
        apply(GenerateCreateTableDDL12, r.generateDdl);
        applyItem(GenerateCreateTableDDL1, r.generateDdl);
    }
    apply(btnMapColumn, r.mapColumn);
    apply(btnMapAll, r.mapAllColumns);
    apply(btnNewVirtualSrc, r.newVirtualSrcColumn);
    apply(btnEditSrcCol, r.editSrcColumn);
    apply(btnSrcColumns, r.sourceDataColumns);
    apply(btnMappingRule, r.destColMappingRule);
    apply(btnNewDestCol, r.destColNew);
    apply(btnEditDestCol, r.destColEdit);
    apply(btnGenHeader, r.destFileTools);
    // Only visibility follows the rule here, unlike the generate button above it. Its enabled
    // state is left alone, so reading the header stays possible where generating it is disabled.
    btnGetHeader->setVisible(r.destFileTools.visible);
    btnReplaceText->setVisible(Open_type != mytView);
    applyItem(miView, r.menuView);
    applyItem(miNew, r.menuNew);
    applyItem(miEdit, r.menuEdit);
    applyItem(miDelete, r.menuDelete);
    applyItem(miDeleteAll, r.menuDeleteAll);
    applyItem(miClone, r.menuClone);
    applyItem(miMoveUpDown, r.menuMoveUpDown);
    applyItem(miEnable, r.menuEnable);
    applyItem(miDisable, r.menuDisable);
    applyItem(miEnableAll, r.menuEnableAll);
    applyItem(miDisableAll, r.menuDisableAll);
    applyItem(miMappingRule, r.menuMappingRule);
    applyItem(miGenHeaderRow, r.destFileTools);
    // These two items are hidden or shown but never disabled here, while the two below are
    // disabled but stay in the menu. Using applyItem for them would apply the other half of the
    // rule as well.
    miFilePath->setVisible(r.menuFilePath.visible);
    miFileName->setVisible(r.menuFileName.visible);
    miDestTables->setEnabled(r.destTables.enabled);
    miSourceColumns->setEnabled(r.sourceDataColumns.enabled);
    // The source sort buttons offer the other order.
    if (session_) {
        // With the list sorted by name, "Sort by name" is disabled and "Sort by position" enabled,
        // and the other way round. One of each pair is therefore enabled at a time, which the
        // shared sort command of the source columns depends on.
        const bool byName = session_->Mapping().bSortSrcByName;
        btnSrcSortName->setEnabled(!byName);
        btnSrcSortPosition->setEnabled(byName);
        miSortByName->setEnabled(!byName);
        miSortByPosition->setEnabled(byName);
        const bool destByName = session_->Mapping().bDsetFldOrderedByName;
        btnDestColAlphaSort->setEnabled(!destByName);
        btnDestColNumSort->setEnabled(destByName);
    }
}

// Shared flow of the tools that set one value for all destination files: confirm, ask for the
// value, write it behind the wait form, redraw and report. Answering anything but yes, or leaving
// the input box without "Ok", changes nothing. An empty value is passed on as typed, without a
// check.
void Tfc_Config::setAllFiles(const QString &question, const QString &caption, const QString &prompt,
                             const QString &value, const std::function<void(const QString &)> &set,
                             const QString &done)
{
    if (ConfirmYesNo(question) != mrYes)
        return;
    // typed starts as the suggested value and comes back with the person's input, while answer
    // holds the button that closed the box.
    QString answer, typed = value;
    InputQueryBox(caption, prompt, typed, answer, 130, 400);
    if (answer != QLatin1String("Ok"))
        return;
    // The guard covers the write and what follows it. If set fails, the wait form is closed first,
    // then the error is shown, and the success message is not reached.
    guarded([&] {
        behindWaitForm([&] { set(typed); });
        SetGrids();
        DisplayInformationBox(done);
    });
}

// Runs work with the wait form and the wait cursor on, and takes both away again on either way
// out. It shows no error itself: the exception is thrown on, so the caller can undo its own
// changes before guarded reports it.
void Tfc_Config::behindWaitForm(const std::function<void()> &work)
{
    // The work walks the edit buffer, whose connection belongs to this thread: the wait form
    // runs in its display-only mode and its clock moves at every step the work reports.
    Tfc_PleaseWait &wait = CreatePleaseWait();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    wait.StartShow();
    try {
        // The catch takes any type of exception, not just std::exception, so the form cannot stay
        // on screen after a failure. The closing steps stand twice, and a change to one copy
        // belongs in the other too.
        work();
    } catch (...) {
        wait.StopShow();
        QApplication::restoreOverrideCursor();
        throw;
    }
    wait.StopShow();
    QApplication::restoreOverrideCursor();
}

// Connects the buttons, menu items and grids of the page to their commands. Commands that have
// both a button and a menu item share one lambda, so the two cannot drift apart. It runs once the
// tools exist, and the lambdas look up the session and the sequences when they run, not now.
void Tfc_Config::wireDataMapping()
{
    // The function is copied into the connection. The commands below are locals of this method and
    // are gone when it returns, so each lambda must capture the others by value, never by
    // reference.
    const auto on = [this](QAbstractButton *b, std::function<void()> f) {
        connect(b, &QAbstractButton::clicked, this, [this, f] { guarded(f); });
    };
    const auto onItem = [this](QAction *a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [this, f] { guarded(f); });
    };
    // ---- sequences ----
    const auto newSeq = [this] { sequences_->New(); };
    const auto editSeq = [this] { sequences_->EditOrView(); };
    const auto cloneSeq = [this] { sequences_->Clone(); };
    // Deleting goes through deleteSequence and not straight to the sequences object, so the menu
    // item obeys the same test as the Delete key.
    const auto deleteSeq = [this] { deleteSequence(); };
    const auto deleteAll = [this] { sequences_->DeleteAll(); };
    on(btnSeqNew, newSeq);
    on(btnSeqEdit, editSeq);
    on(btnSeqView, editSeq);
    on(btnSeqClone, cloneSeq);
    on(btnSeqDelete, deleteSeq);
    on(btnDeleteAll, deleteAll);
    on(btnSeqUp, [this] { sequences_->MoveUp(); });
    on(btnSeqDown, [this] { sequences_->MoveDown(); });
    onItem(miNew, newSeq);
    onItem(miEdit, editSeq);
    onItem(miView, editSeq);
    onItem(miClone, cloneSeq);
    onItem(miDelete, deleteSeq);
    onItem(miDeleteAll, deleteAll);
    onItem(miMoveUpDown, [this] { sequences_->AskMoveTo(); });
    onItem(miEnable, [this] { sequences_->SetEnabled(true); });
    onItem(miDisable, [this] { sequences_->SetEnabled(false); });
    onItem(miEnableAll, [this] { sequences_->SetAllEnabled(true); });
    onItem(miDisableAll, [this] { sequences_->SetAllEnabled(false); });
    connect(dbgSequences, &QAbstractItemView::doubleClicked, this, [this, editSeq] { guarded(editSeq); });
    connect(dbgSequences, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pumSequence->popup(dbgSequences->viewport()->mapToGlobal(p)); });
    connect(dbgSrcFields, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pumSrcFields->popup(dbgSrcFields->viewport()->mapToGlobal(p)); });
    connect(dbgDestTables, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pumDestTables->popup(dbgDestTables->viewport()->mapToGlobal(p)); });
    connect(dbgDestFields, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pumDestFields->popup(dbgDestFields->viewport()->mapToGlobal(p)); });
    // The script buttons open the sequence editor on one text.
    on(btnSourceSQL, [this] { sequences_->OpenCfgBtn(opSourceQry); });
    on(btnOnloadLoadScripts, [this] { sequences_->OpenCfgBtn(opEventProcess); });
    on(btnServerSideScripts, [this] { sequences_->OpenCfgBtn(opServerSideScrpts); });
    on(btnHeaderSql, [this] { sequences_->OpenCfgBtn(opFileHeader); });
    on(btnFooterSql, [this] { sequences_->OpenCfgBtn(opFileFooter); });
    // The dialog works directly on the sequence data set and gets the destination's database type.
    // exec blocks until it closes, so the buttons are refreshed against the changed texts.
    on(btnReplaceText, [this] {
        Tfc_FindReplaceinSQL dialog(session_->qry_Imp_Cfg(), session_->qry_IMP_DEST().Text(QStringLiteral("sDBType")),
                                    this);
        dialog.exec();
        set_buttons();
    });
    // The sibling product's connection, opened once and kept by the main window; without it the
    // person is asked to register the product's database.
    const auto sibling = [this](bool TMainState::*held, bool (Tdm_main::*open)(), const QString &product) {
        if (!context_.state || !context_.dm)
            return false;
        if (!(context_.state->*held))
            context_.state->*held = (context_.dm->*open)();
        if (!(context_.state->*held))
            DisplayErrorBox("Please register the " + product + " database under the \"DB Registration\" menu!");
        return context_.state->*held;
    };
    on(btnPathmere, [this, sibling] {
        if (!sibling(&TMainState::bPathmere, &Tdm_main::SetPathmereConnection, QStringLiteral("Pathmere")))
            return;
        // This inner try takes the exception before guarded sees it, which replaces the original
        // text with one fixed message. Unlike in other commands, the buttons and grids are
        // refreshed after a failure too, since the generation may have got part of the way.
        try {
            session_->OpenDestTblSrcFlds(false);
            showOtherWindow(QStringLiteral("Tfc_CopyProfFunctions"), QStringLiteral("Generate Configuration"));
            session_->qry_Imp_Cfg().Last();
            session_->qry_Imp_Cfg().First();
        } catch (const std::exception &) {
            // Whatever failed in the generation, the person is told the configuration is invalid.
            QApplication::restoreOverrideCursor();
            ShowSequencesGroup();
            DisplayErrorBox(QStringLiteral("Invalid Pathmere configuration"));
        }
        set_buttons();
        SetGrids();
    });
    on(btnCorvane, [this, sibling] {
        if (!sibling(&TMainState::bMDMReg, &Tdm_main::SetMDMConnection, QStringLiteral("Corvane")))
            return;
        // The checks run from connection to empty list to confirmation, so the person is not asked
        // to confirm something that would then be refused. One existing sequence is enough to stop
        // the import.
        if (sequences_->Count() > 0) {
            DisplayErrorBox(QStringLiteral("Please clear all \"Processing Sequences\" and try again."));
            return;
        }
        if (ConfirmYesNo("Before you proceed with this step, you have to \"Compile\" the Corvane Data Model in "
                         "Pathmere.\r\n\r\nDo you want to continue?") != mrYes)
            return;
        showOtherWindow(QStringLiteral("Tfc_GenMDM"), QString(),
                        {{QStringLiteral("SDBTYPE"), session_->qry_IMP_DEST().Text(QStringLiteral("SDBTYPE"))}});
        set_buttons();
        SetGrids();
    });

    // ---- columns and mapping ----
    // The session is made when the template opens, after the commands are wired: the lists are
    // looked up when a command runs.
    const auto lists = [this] { return &session_->Mapping(); };
    // One command serves both sort directions. The button for the present order is disabled, so a
    // click always asks for the other one. The list is reloaded after the order changes, and
    // set_buttons then swaps which button is enabled.
    const auto sortSource = [this, lists] {
        lists()->OrderSrcFldBySeq(false);
        lists()->loadSrcFildsList();
        SetGrids();
        set_buttons();
    };
    on(btnSrcSortName, sortSource);
    on(btnSrcSortPosition, sortSource);
    onItem(miSortByName, sortSource);
    onItem(miSortByPosition, sortSource);
    on(btnDestColAlphaSort, [this, lists] {
        lists()->OrderDestFldByName();
        set_buttons();
    });
    on(btnDestColNumSort, [this, lists] {
        lists()->OrderDestFldBySeq();
        set_buttons();
    });
    on(btnMapColumn, [lists] { lists()->MapColumn(); });
    on(btnMapAll, [this, lists] {
        if (ConfirmYesNo(QStringLiteral("Map all columns, are you sure?")) != mrYes)
            return;
        // The destination grid is hidden while the columns are mapped, so it does not redraw with
        // each change. It has to come back on both ways out: the catch shows it, then throws on so
        // that guarded reports the error.
        dbgDestFields->setVisible(false);
        try {
            behindWaitForm([lists] { lists()->MapAllFields(); });
        } catch (...) {
            dbgDestFields->setVisible(true);
            gbSequences->setVisible(true);
            throw;
        }
        dbgDestFields->setVisible(true);
        SetGrids();
    });
    // Opens the source columns window after checking that there is a sequence with source columns.
    // add is handed on as the edit flag; current chooses between the name of the current column
    // and an empty name, which is how a new virtual column is asked for.
    const auto sourceColumns = [this](bool add, bool current) {
        TQueryDataSet &src = session_->qry_Imp_Src_Fld();
        if (src.IsEmpty() || sequences_->Count() == 0) {
            DisplayErrorBox(QStringLiteral("Can\u2019t edit or view dataset, this action requires the dataset to be "
                                           "available"));
            return;
        }
        OpenSourceColumnsForm(add, current ? src.Text(QStringLiteral("sFldName")) : QString());
    };
    on(btnSrcColumns, [this, sourceColumns] { sourceColumns(bEditSrcField, true); });
    onItem(miSourceColumns, [this, sourceColumns] { sourceColumns(bEditSrcField, true); });
    on(btnNewVirtualSrc, [sourceColumns] { sourceColumns(true, false); });
    on(btnEditSrcCol, [sourceColumns] { sourceColumns(true, true); });
    // A double-click edits the column alone while "Edit Source Column" is offered, otherwise it
    // opens the source columns window.
    connect(dbgSrcFields, &QAbstractItemView::doubleClicked, this, [this, sourceColumns] {
        guarded([&] {
            // A double-click does not pass through the button, so the button's state is tested
            // here. The flag stays set until OpenSourceColumnsForm clears it.
            if (btnEditSrcCol->isVisible() && btnEditSrcCol->isEnabled())
                bEditSrcField = true;
            sourceColumns(bEditSrcField, true);
        });
    });
    // Opens the destination tables window on the current table and column. flag names an extra
    // value set to true in the hand-over, such as "bInsertField" or "bEditField"; null opens the
    // window without one.
    const auto destTables = [this, lists](const char *flag) {
        TQueryDataSet &cfg = session_->qry_Imp_Cfg();
        // Pending changes of the sequence are written before the other window works on its tables.
        if (cfg.State() != TDataSetState::Browse)
            cfg.Post();
        QVariantMap handOver{{QStringLiteral("sCurrentDestTable"),
                              session_->qry_Imp_Dest_Tbl().Text(QStringLiteral("sTblName"))},
                             {QStringLiteral("sCurrentDestFieldName"),
                              session_->qry_Imp_Dest_Fld().Text(QStringLiteral("sFldName"))}};
        if (flag)
            handOver.insert(QString::fromLatin1(flag), true);
        // While this is off, moving through the destination columns does not locate the matching
        // source column. It is switched on again before the reload, and the reload is needed
        // because tables and columns may have been changed in the window.
        lists()->bLocatField = false;
        showOtherWindow(QStringLiteral("Tfc_DestTables"), QString(), handOver);
        lists()->bLocatField = true;
        lists()->OpenDestTblSrcFlds(true);
        SetGrids();
    };
    on(btnDestTable, [destTables] { destTables(nullptr); });
    onItem(miDestTables, [destTables] { destTables(nullptr); });
    connect(dbgDestTables, &QAbstractItemView::doubleClicked, this, [this, destTables] {
        // The grid still reports double-clicks while the button is disabled, so the state of the
        // button decides for both.
        if (btnDestTable->isEnabled())
            guarded([&] { destTables(nullptr); });
    });
    onItem(miFileName, [this] {
        ShowFieldValueBox(&session_->qry_Imp_Dest_Tbl(), QStringLiteral("SSQLFILENAME"), QStringLiteral("File Name"));
    });
    on(btnNewDestCol, [this, destTables] {
        // A new column has to belong to a table, so the window is not opened for inserting while
        // the sequence has no destination table.
        if (session_->qry_Imp_Dest_Tbl().IsEmpty()) {
            DisplayErrorBox(QStringLiteral("Must select table first!"));
            return;
        }
        destTables("bInsertField");
    });
    on(btnEditDestCol, [this, destTables] {
        if (session_->qry_Imp_Dest_Fld().IsEmpty()) {
            DisplayErrorBox(QStringLiteral("No data fields available for edit!"));
            return;
        }
        destTables("bEditField");
    });
    // The destination columns' double-click: the rule editor on the current column, or the
    // destination tables window while viewing or when the table has no columns.
    const auto destColumnAction = [this, destTables] {
        if (sequences_->Count() == 0 || !btnDestTable->isEnabled())
            return;
        TQueryDataSet &dest = session_->qry_Imp_Dest_Fld();
        if (Open_type == mytView || dest.IsEmpty()) {
            destTables(nullptr);
            return;
        }
        // The caption shows name, type and length. A column CITY of type varchar and length 30
        // gives "Destination Column: [ CITY : varchar : 30 ]".
        const QString caption = "Destination Column: [ " + dest.Text(QStringLiteral("sFldName")) + " : " +
                                dest.Text(QStringLiteral("sFldType")) + " : " + dest.Text(QStringLiteral("iFldLen")) +
                                " ]";
        // The editor writes the rule into the current destination column itself.
        showOtherWindow(QStringLiteral("Tfc_Mapping"), caption,
                        {{QStringLiteral("OCallerClass"), QStringLiteral("Tfc_Config")},
                         {QStringLiteral("sRule"), dest.Text(QStringLiteral("sFldMap"))},
                         {QStringLiteral("sFldType"), dest.Text(QStringLiteral("sFldType"))},
                         {QStringLiteral("sFldDefValue"), dest.Text(QStringLiteral("sFldDefValue"))},
                         {QStringLiteral("sDestDateFmt"), DestDateFormat()},
                         {QStringLiteral("sDestTimeFmt"), DestTimeFormat()}});
    };
    connect(dbgDestFields, &QAbstractItemView::doubleClicked, this,
            [this, destColumnAction] { guarded(destColumnAction); });
    const auto mappingRule = [this, destColumnAction] {
        // Tested here because destColumnAction would answer an empty list by opening the
        // destination tables window, which is right for a double-click but not for a button that
        // promises a rule.
        if (session_->qry_Imp_Dest_Fld().IsEmpty()) {
            DisplayErrorBox(QStringLiteral("Data Mapping require data fields to be available!"));
            return;
        }
        destColumnAction();
        SetGrids();
    };
    on(btnMappingRule, mappingRule);
    onItem(miMappingRule, mappingRule);
    onItem(miDefaultValue, [this] {
        TQueryDataSet &dest = session_->qry_Imp_Dest_Fld();
        if (!dest.IsEmpty())
            DisplayInformationBox(dest.Text(QStringLiteral("sFldDefValue")), false, QStringLiteral("Default Value"));
    });
    const auto getHeader = [lists] {
        // The check comes first because a header row is built from the destination columns; with
        // none there would be nothing to show. This command displays the row and stores nothing,
        // unlike genHeader below.
        if (!lists()->HasDestinationColumns()) {
            DisplayErrorBox(QStringLiteral("Generating \"File Header Record\" require data fields to be available!"));
            return;
        }
        DisplayInformationBox(lists()->HeaderRow(), true);
    };
    on(btnGetHeader, getHeader);
    onItem(miGetHeader, getHeader);
    const auto genHeader = [lists] {
        if (ConfirmYesNo(QStringLiteral(" Generate File Header Row into [ Destination File Header Scripts ] ?")) != mrYes)
            return;
        lists()->WriteHeaderRow();
        DisplayInformationBox(QStringLiteral("File header row was generated successfully"));
    };
    on(btnGenHeader, genHeader);
    onItem(miGenHeaderRow, genHeader);
    on(btnGenAllHeaders, [this, lists] {
        if (ConfirmYesNo(QStringLiteral("Generate \"Files Header\" row for all destination files?")) != mrYes)
            return;
        // The flag is off while the header rows of the sequences are generated and is set back on
        // both ways out. On success this happens before SetGrids, so the page is redrawn with
        // refreshing on again.
        sequences_->bRefresh = false;
        try {
            behindWaitForm([lists] { lists()->GenerateAllHeaderRows(); });
        } catch (...) {
            sequences_->bRefresh = true;
            throw;
        }
        sequences_->bRefresh = true;
        SetGrids();
        DisplayInformationBox(QStringLiteral("All File header rows were generated successfully"));
    });
    // These three are connected directly, not through on, because setAllFiles guards the writing
    // itself. The session is looked up inside the inner lambda, which runs only after the person
    // has confirmed and entered a value.
    connect(btnSetAllDelimiters, &QPushButton::clicked, this, [this, lists] {
        setAllFiles(QStringLiteral(" Set \"Destination Columns Delimiter\" for all destination files?"),
                    QStringLiteral("Set Destination Columns Delimiter"), QStringLiteral("Destination Columns Delimiter"),
                    QStringLiteral(","), [lists](const QString &v) { lists()->SetAllDelimiters(v); },
                    QStringLiteral("All \"Destination Columns Delimiter\" set successfully"));
    });
    connect(btnSetAllQualifiers, &QPushButton::clicked, this, [this, lists] {
        setAllFiles(QStringLiteral(" Set \"Destination Columns Qualifier\" for all destination files?"),
                    QStringLiteral("Set Destination Columns Qualifier"), QStringLiteral("Destination Columns Qualifier"),
                    QStringLiteral("\""), [lists](const QString &v) { lists()->SetAllQualifiers(v); },
                    QStringLiteral("All \"Destination Columns Qualifiers\" set successfully"));
    });
    connect(btnSetAllFolders, &QPushButton::clicked, this, [this, lists] {
        setAllFiles(QStringLiteral(" Set \"Destination Folders Code\"  for all destination files?"),
                    QStringLiteral("Set Destination Folders Code"), QStringLiteral("Destination Folders Code"),
                    QString(), [lists](const QString &v) { lists()->SetAllFolders(v); },
                    QStringLiteral("All files \"Destination Folder\" set successfully"));
    });
    onItem(miFilePath, [lists] { DisplayInformationBox(lists()->FilePathText(), true, QStringLiteral("File Path")); });
}

// Delete asks only while the Delete button is offered (never while viewing).
void Tfc_Config::deleteSequence()
{
    if (btnSeqDelete->isEnabled() && !btnSeqDelete->isHidden())
        sequences_->Delete();
}

// Handles the events of the grids filtered in buildDataMappingTools. True means the event is used
// up and the grid does not see it; false lets the grid handle it as usual. Events can arrive
// before a template is open, so nothing is touched until the sequences exist, and the session must
// exist by then too.
bool Tfc_Config::dataMappingEvent(QObject *watched, QEvent *event)
{
    if (!sequences_)
        return false;
    TColumnMapping &lists = session_->Mapping();
    if (watched == dbgSequences && event->type() == QEvent::KeyPress) {
        // Enter opens the sequence as a double-click does; Delete deletes it.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { sequences_->EditOrView(); });
            // The key is used up even if the command failed or did nothing. Otherwise the grid
            // would react to Enter or Delete in its own way as well.
            return true;
        }
        if (key == Qt::Key_Delete) {
            guarded([this] { deleteSequence(); });
            return true;
        }
        return false;
    }
    if (watched == dbgSequences->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A click in the first column (">>") toggles the sequence.
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int logical = dbgSequences->columnAt(mouse->position().toPoint().x());
        // The test uses the visual position, so it means the column the person sees first, even if
        // columns were moved. columnAt and rowAt return -1 beside the cells, which excludes clicks
        // in the empty area. Nothing is toggled while viewing.
        if (logical >= 0 && dbgSequences->horizontalHeader()->visualIndex(logical) == 0 &&
            dbgSequences->rowAt(mouse->position().toPoint().y()) >= 0 && Open_type != mytView) {
            guarded([this] { sequences_->ToggleEnabled(); });
        }
        // Returned even after a toggle, so the grid still finishes its own handling of the mouse
        // click.
        return false;
    }
    if (watched == dbgSrcFields->viewport()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            dragStart_ = mouse->position().toPoint();
        // A drag starts when the left button is held, the mouse has gone far enough, the press was
        // on a row and mapping is allowed. The distance adds both directions: with a limit of 10,
        // moving 6 right and 5 down gives 11 and starts it, while 6 and 3 does not. Without the
        // limit a slightly shaky click would become a drag.
        if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance() &&
            dbgSrcFields->rowAt(dragStart_.y()) >= 0 && btnMapColumn->isEnabled()) {
            auto *drag = new QDrag(dbgSrcFields);
            auto *data = new QMimeData;
            // The data carries the name of the current source column as UTF-8. On the receiving
            // side only the presence of this format is checked, which keeps out drags from
            // elsewhere.
            data->setData(kSourceColumnMime, session_->qry_Imp_Src_Fld().Text(QStringLiteral("sFldName")).toUtf8());
            drag->setMimeData(data);
            // exec does not return until the drag has ended, so the drop below is handled inside
            // this call. The drag object takes over the mime data.
            drag->exec(Qt::CopyAction);
            return true;
        }
        return false;
    }
    if (watched == dbgDestFields->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // One cast serves both events, because Qt derives the drag-enter event from the
            // drag-move event.
            auto *move = static_cast<QDragMoveEvent *>(event);
            const int row = dbgDestFields->rowAt(move->position().toPoint().y());
            // rowAt gives -1 below the last row, so the cursor shows that no drop is possible
            // there. True is returned even when ignoring, otherwise the grid's own drag handling
            // could decide differently.
            if (!move->mimeData()->hasFormat(kSourceColumnMime) || row < 0) {
                move->ignore();
                return true;
            }
            // The row under the mouse becomes current without locating the source column.
            TQueryDataSet &dest = session_->qry_Imp_Dest_Fld();
            // Move events keep coming while the mouse stays on one row, so the data set is moved
            // only when the row changes. Grid rows and record numbers both count from 0 here, so
            // row 3 is record 3.
            if (dest.RecNo() != row) {
                lists.bLocatField = false;
                dest.MoveTo(row);
                lists.bLocatField = true;
            }
            move->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const int row = dbgDestFields->rowAt(drop->position().toPoint().y());
            // A drop of foreign data or beside the rows is used up without any mapping, so the
            // grid does not try to handle it.
            if (!drop->mimeData()->hasFormat(kSourceColumnMime) || row < 0)
                return true;
            drop->acceptProposedAction();
            // The row is worked out again from the drop point and passed on, so the mapping does
            // not depend on the last move event. The drop is already accepted at this point; an
            // error in the mapping is shown by guarded and does not reach the drag still running
            // in the source grid.
            guarded([&] { lists.MapDroppedColumn(row); });
            return true;
        }
    }
    return false;
}

} // namespace vx::client
