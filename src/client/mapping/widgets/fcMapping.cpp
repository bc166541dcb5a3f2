/*
 * Runs the rule editor window: a one-line expression editor surrounded by insert helpers, a grid
 * of source columns, three reference lists and a view of the engine's variables. The engine holds
 * variables and lists, the editor object judges validation, OK and Cancel, and the session
 * supplies the template's data sets. SetCaller must come before the window is shown, since showing
 * it loads the target's rule and then fills the engine from the session. Clicks, menu entries and
 * drops end in InsertText; OK writes the rule back, and closing reads the template's source
 * columns again.
 */
#include "fcMapping.h"

#include "fcMappResult.h"
#include "fcMappingFunParam.h"
#include "fcSrcFldTestVal.h"
#include "CatalogueList.h"
#include "NameDrag.h"
#include "ReferenceGrids.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/common/widgets/GridDrawing.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/fcFindRecord.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/foundation/dmMain.h"
#include "client/shell/ucMainState.h"
#include "common/ucAppConstants.h"
#include "client/mapping/ucEditorLayout.h"
#include "client/mapping/ucFunctionCatalogue.h"
#include "client/mapping/ucRuleRows.h"
#include "client/mapping/ucSourceColumnGrid.h"
#include "client/templates/ucConfigSession.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxDesktop.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QMouseEvent>
#include <QToolButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// The combo boxes take these lists in order. showEvent resets the run count to index 0, so the
// single run has to stay first, and buildControls preselects index 1 of kMaxItems, which is 1000.
const int kExecCounts[] = {1, 1000, 10000, 50000, 100000};
const int kMaxItems[] = {100, 1000, 2000, 5000, 10000, 20000, 50000};

} // namespace

// The engine is made before the editor, which is built on it. context_.dm must not be null; a null
// state is allowed and gives an empty user ID.
Tfc_Mapping::Tfc_Mapping(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_Mapping"));
    // Its opener owns it (the registry's opener sets deletion on close itself).
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Mapping Rule"));
    resize(1000, 640);
    Tdm_main &dm = *context_.dm;
    engine_ = std::make_unique<TMappingEngine>(dm.counterConnection(), context_.state ? context_.state->sUserID : QString());
    editor_ = std::make_unique<TMappingEditor>(*engine_, dm);
    // The reference-list windows tell which family they changed; it is loaded again when a rule
    // next needs it.
    connect(&dm, &Tdm_main::ReferenceListChanged, this, [this](TReferenceList list) {
        switch (list) {
        case TReferenceList::TransTables: engine_->bLoadedTransTable = false; break;
        case TReferenceList::BusGroups: engine_->bLoadedBusGroups = false; break;
        case TReferenceList::PatternGroups: engine_->bLoadedPatternGrps = false; break;
        case TReferenceList::ParseAddress: engine_->bLoadedParseAddress = false; break;
        }
    });
    // exec() blocks until the dialog is answered, so the editor can read the answer as soon as
    // this callback returns.
    editor_->ShowResult = [this](TMappingEditor &editor) {
        Tfc_MappResult dialog(editor, this);
        dialog.setWindowTitle(windowTitle());
        dialog.exec();
    };
    editor_->ReloadObjects = [this] { ResfreshObjects(); };
    // Timed runs go behind the wait form, on a worker whose own connection serves the key
    // counters while the loop runs.
    editor_->RunLongWork = [this](const std::function<void(DbConnection *)> &work) {
        // The inner lambda holds work by reference, so CallBack must not return before the worker
        // has finished with it.
        CreatePleaseWait().CallBack(
            this, [&work](TWaitWorkContext &worker) { work(&worker.Connection()); },
            &context_.dm->counterConnection());
    };
    buildControls();
}

Tfc_Mapping::~Tfc_Mapping() = default;

// Rows appear in the order they are added to the layout: labels, catalogue lists, operators, caret
// position, editor, grids, variables, buttons. The handlers connected here run later and reach the
// engine and session through this.
void Tfc_Mapping::buildControls()
{
    HideBaseControls();
    auto *layout = new QVBoxLayout(clientArea());
    auto *top = new QHBoxLayout;
    lblRule = new QLabel(clientArea());
    lblRule->setObjectName(QStringLiteral("lblRule"));
    lblTrigger = new QLabel(clientArea());
    lblTrigger->setObjectName(QStringLiteral("lblTrigger"));
    top->addWidget(lblRule, 1);
    top->addWidget(lblTrigger);
    layout->addLayout(top);

    // The function catalogue: one list per group, its title shown while nothing is chosen.
    auto *lists = new QGridLayout;
    int i = 0;
    for (const TCatalogueList &l : FunctionCatalogue()) {
        // Long entries (the address patterns) must not widen the window.
        QComboBox *combo =
            CreateCatalogueList(clientArea(), l, 18, [this](const QString &entry) { InsertCatalogueEntry(entry); });
        auto *cell = new QHBoxLayout;
        cell->setSpacing(1);
        cell->addWidget(combo, 1);
        if (!l.helpFile.isEmpty()) {
            auto *help = new QToolButton(clientArea());
            help->setObjectName(l.name + QStringLiteral("Help"));
            help->setText(QStringLiteral("?"));
            help->setToolTip(l.title + QStringLiteral(" help"));
            // The file name is copied into the handler because the loop's reference l is gone by
            // the time somebody clicks.
            const QString file = l.helpFile;
            connect(help, &QToolButton::clicked, this, [this, file] { OpenGroupHelp(file); });
            cell->addWidget(help);
        }
        // Five lists to a row: list 7, counted from 0, lands in row 1, column 2.
        lists->addLayout(cell, i / 5, i % 5);
        catalogueLists.push_back(combo);
        ++i;
    }
    layout->addLayout(lists);

    // Operators insert their caption at the caret.
    auto *operators = new QHBoxLayout;
    const char *const ops[] = {"(", " + ", " - ", " * ", " / ", "^", ")", "[", "]", " Div ", " Mod ", " And ", " Or ",
                               " Not ", " = ", " < ", " > ", " <= ", " >= ", " <> ", " || ", "\"|\"", "\"", " := "};
    for (const char *op : ops) {
        auto *b = new QPushButton(QString::fromLatin1(op).trimmed(), clientArea());
        b->setAutoDefault(false);
        b->setMinimumWidth(28);
        b->setMaximumWidth(44);
        if (QLatin1String(op) == QLatin1String(" || "))
            b->setToolTip(QStringLiteral("Concat"));
        // The untrimmed text is inserted although the caption is trimmed: the button reads Div,
        // but the rule receives the word with a blank on either side, so it cannot run into its
        // neighbours.
        const QString text = QString::fromLatin1(op);
        connect(b, &QPushButton::clicked, this, [this, text] { InsertText(text); });
        operators->addWidget(b);
    }
    auto *sep = new QPushButton(QStringLiteral("Sep"), clientArea());
    sep->setToolTip(QStringLiteral("Ontology field separator"));
    sep->setAutoDefault(false);
    connect(sep, &QPushButton::clicked, this, [this] {
        // Inserts a concatenation around the quoted literal |,| so that the operand before the
        // caret and the one typed after it are joined with that separator between them.
        InsertText(QStringLiteral(" ||\"|,|\"|| "));
        txtEditor->SetText(txtEditor->Text());
    });
    operators->addWidget(sep);
    operators->addStretch();
    layout->addLayout(operators);

    lblPosition = new QLabel(QStringLiteral("Position: 1"), clientArea());
    lblPosition->setObjectName(QStringLiteral("lblPosition"));
    layout->addWidget(lblPosition);
    txtEditor = new CodeEditor(clientArea());
    txtEditor->setObjectName(QStringLiteral("txtEditor"));
    txtEditor->LoadHighlighter(QStringLiteral("QVKeywords.edt"), QStringLiteral("Color_QVMap.scm"));
    txtEditor->SetSingleLine(true);
    txtEditor->setMinimumHeight(60);
    txtEditor->setMaximumHeight(120);
    // The editor's popup: Clear, Uppercase / Lowercase of the selection (the whole text when the
    // selection holds only blanks), and the zoom entries.
    editorPopup = new QMenu(this);
    editorPopup->addAction(QStringLiteral("Clear"), this, [this] { txtEditor->SetText(QString()); });
    const auto changeCase = [this](bool upper) {
        if (txtEditor->selectedText().trimmed().isEmpty())
            txtEditor->selectAll();
        upper ? txtEditor->UpperCaseSelection() : txtEditor->LowerCaseSelection();
    };
    editorPopup->addAction(QStringLiteral("Uppercase"), this, [changeCase] { changeCase(true); });
    editorPopup->addAction(QStringLiteral("Lowercase"), this, [changeCase] { changeCase(false); });
    QMenu *zoom = editorPopup->addMenu(QStringLiteral("Zoom"));
    // An action group is exclusive by default, so ticking one zoom entry clears the others.
    // zoomActions stays parallel to RuleEditorZoomEntries(), because SetZoom indexes both with the
    // same step.
    auto *zoomGroup = new QActionGroup(zoom);
    const QList<TZoomEntry> zoomEntries = RuleEditorZoomEntries();
    for (int step = 0; step < zoomEntries.size(); ++step) {
        QAction *entry = zoom->addAction(zoomEntries.at(step).caption);
        entry->setCheckable(true);
        zoomGroup->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, step] { SetZoom(step); });
        zoomActions.append(entry);
    }
    txtEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(txtEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { editorPopup->popup(txtEditor->mapToGlobal(pos)); });
    connect(txtEditor, &QsciScintilla::textChanged, this, [this] {
        if (editor_)
            editor_->TextEdited();
    });
    connect(txtEditor, &CodeEditor::caretMoved, this,
            [this](int, int column) { lblPosition->setText(QStringLiteral("Position: %1").arg(column)); });
    // The "Clear" button beside the editor opens the editor's popup 112 pixels to its left.
    btnClear = new QPushButton(QStringLiteral("Clear"), clientArea());
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setAutoDefault(false);
    connect(btnClear, &QPushButton::clicked, this,
            [this] { editorPopup->popup(btnClear->mapToGlobal(QPoint(-112, 0))); });
    auto *editorRow = new QHBoxLayout;
    editorRow->addWidget(txtEditor, 1);
    editorRow->addWidget(btnClear, 0, Qt::AlignTop);
    layout->addLayout(editorRow);

    // Source columns beside the reference lists, the engine's variables below.
    auto *split = new QSplitter(Qt::Horizontal, clientArea());
    dbgSrcFld = new TMyDBGrid(split);
    dbgSrcFld->setObjectName(QStringLiteral("dbgSrcFld"));
    auto *refs = new QSplitter(Qt::Vertical, split);
    Tdm_main &dm = *context_.dm;
    // Each entry carries the address of the member that the loop fills. refEntries and refReloads
    // must keep the same order as this array, since refIndex picks the menu entries and the reload
    // command for each grid.
    const struct {
        TMyDBGrid **grid;
        const char *name, *title;
        TQueryDataSet *ds;
    } refGrids[] = {{&dbgGrps, "dbgGrps", "Business Groups", dm.tb_Sys_Grp_Hdr},
                    {&dbgrdDictionary, "dbgrdDictionary", "Translation Tables ", dm.tb_Sys_Dic_Hdr},
                    {&dbgPatnGrps, "dbgPatnGrps", "Regular Expression Tables", dm.tb_Sys_Pattrn_Grp}};
    const QStringList refEntries[] = {BusinessGroupMenuEntries(), TranslationTableMenuEntries(),
                                      PatternTableMenuEntries()};
    const std::function<void()> refReloads[] = {[this] { engine_->LoadBusGroups(); },
                                                [this] { engine_->LoadTransTables(); },
                                                [this] { engine_->LoadPatternGrps(); }};
    int refIndex = 0;
    for (const auto &r : refGrids) {
        *r.grid = CreateReferenceGrid(refs, QString::fromLatin1(r.name), QString::fromLatin1(r.title), r.ds);
        TMyDBGrid *grid = *r.grid;
        // Double-clicking a list inserts its name (pattern tables only into a rule begun).
        const bool pattern = r.grid == &dbgPatnGrps;
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, grid, pattern] {
            if (!grid->DataSet() || grid->DataSet()->Eof() || (pattern && txtEditor->Text().isEmpty()))
                return;
            InsertText(grid->DataSet()->Text(QStringLiteral("sName")));
        });
        buildReferencePopup(grid, refEntries[refIndex], refReloads[refIndex]);
        // A row dragged onto the editor inserts its name there.
        MakeNameDragSource(grid, QApplication::startDragDistance(), [grid](int row) { return RowName(grid, row); });
        ++refIndex;
    }
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    MakeNameDragSource(dbgSrcFld, QApplication::startDragDistance(),
                       [this](int row) { return RowName(dbgSrcFld, row); });
    dbgSrcFld->installEventFilter(this);
    // A scroll area receives its drag and drop events on the viewport, so the filter and the drop
    // permission belong there and not on txtEditor itself.
    txtEditor->viewport()->installEventFilter(this);
    txtEditor->viewport()->setAcceptDrops(true);
    // Virtual columns in a colour of their own.
    dbgSrcFld->OnDrawColumnCell = [this](QPainter &p, const QRect &rect, int row, int column, const TCellState &state) {
        const QString text = dbgSrcFld->model()->data(dbgSrcFld->model()->index(row, column)).toString();
        // Without a data set or an IVERTUAL field the index is -1 and the cell is drawn white. The
        // row check keeps RowValue within the records held while the grid repaints.
        const int virtualColumn = qry_Imp_Src_Fld_ ? qry_Imp_Src_Fld_->FieldIndex(QStringLiteral("IVERTUAL")) : -1;
        const bool isVirtual = virtualColumn >= 0 && row < qry_Imp_Src_Fld_->RecordCount()
            && qry_Imp_Src_Fld_->RowValue(row, virtualColumn).toInt() != 0;
        DrawDBGridCellNull(p, rect, text, state, isVirtual ? QColor(0xFF, 0xF4, 0xD6) : QColor(Qt::white));
    };
    dbgSrcFld->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgSrcFld, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { SourceGridPopup()->popup(dbgSrcFld->viewport()->mapToGlobal(at)); });
    connect(dbgSrcFld, &QAbstractItemView::doubleClicked, this, [this] {
        const QString name = CurrentSourceColumn();
        if (name.isEmpty())
            return;
        // The first name in an empty rule gets a trailing blank, so that whatever is inserted next
        // stands clear of it; later names go in bare.
        InsertText(txtEditor->Text().isEmpty() ? name + QLatin1Char(' ') : name);
    });

    memVariables = new QPlainTextEdit(clientArea());
    memVariables->setObjectName(QStringLiteral("memVariables"));
    memVariables->setReadOnly(true);
    memVariables->setPlaceholderText(QStringLiteral("Processing Engine Variables"));
    memVariables->setMaximumHeight(110);
    memVariables->hide();
    layout->addWidget(memVariables);

    auto *bottom = new QHBoxLayout;
    auto *maxLabel = new QLabel(QStringLiteral("Max Buffered Items"), clientArea());
    maxLabel->setObjectName(QStringLiteral("lblMaxItems"));
    maxLabel->setCursor(Qt::PointingHandCursor);
    // A label has no click signal, so eventFilter watches for the mouse release and calls
    // NextMaxItems.
    maxLabel->installEventFilter(this);
    lblMaxItems_ = maxLabel;
    cmbMaxItems = new QComboBox(clientArea());
    cmbMaxItems->setObjectName(QStringLiteral("cmbMaxItems"));
    for (int n : kMaxItems)
        cmbMaxItems->addItem(QString::number(n), n);
    cmbMaxItems->setCurrentIndex(1);
    // activated fires only when a person picks an entry, not on setCurrentIndex. That is why
    // NextMaxItems has to set the limit and reload by itself.
    connect(cmbMaxItems, &QComboBox::activated, this, [this](int index) {
        engine_->iMaxItemsToLoad = cmbMaxItems->itemData(index).toInt();
        Guarded([this] { ResfreshObjects(); });
    });
    cmbExecCount = new QComboBox(clientArea());
    cmbExecCount->setObjectName(QStringLiteral("cmbExecCount"));
    for (int n : kExecCounts)
        cmbExecCount->addItem(QString::number(n), n);
    const auto countHint = [this] {
        const int n = cmbExecCount->currentData().toInt();
        cmbExecCount->setToolTip(QStringLiteral("Execute %1 %2").arg(n).arg(n == 1 ? "Time" : "Times"));
    };
    connect(cmbExecCount, &QComboBox::currentIndexChanged, this, countHint);
    // The first addItem selected its entry before the signal was connected, so the hint is set
    // once by hand: "Execute 1 Time" now, "Execute 1000 Times" after the next entry is chosen.
    countHint();
    btnTest = new QPushButton(QStringLiteral("Validate"), clientArea());
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnShowVars = new QPushButton(QStringLiteral("Show Variables"), clientArea());
    btnShowVars->setObjectName(QStringLiteral("btnShowVars"));
    btnOk = new QPushButton(QStringLiteral("OK"), clientArea());
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), clientArea());
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default on, pressing Enter elsewhere in the dialog could trigger one of these
    // buttons.
    for (QPushButton *b : {btnTest, btnShowVars, btnOk, btnCancel})
        b->setAutoDefault(false);
    bottom->addWidget(maxLabel);
    bottom->addWidget(cmbMaxItems);
    bottom->addStretch();
    bottom->addWidget(cmbExecCount);
    bottom->addWidget(btnTest);
    bottom->addWidget(btnShowVars);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    connect(btnTest, &QPushButton::clicked, this, &Tfc_Mapping::btnTestClick);
    connect(btnOk, &QPushButton::clicked, this, &Tfc_Mapping::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &Tfc_Mapping::BitBtn3Click);
    connect(btnShowVars, &QPushButton::clicked, this, [this] {
        // Visibility changes first because ShowVariables fills the box only while it is visible;
        // in the other order the box would open with old text.
        memVariables->setVisible(!memVariables->isVisible());
        btnShowVars->setText(memVariables->isVisible() ? QStringLiteral("Hide Variables")
                                                       : QStringLiteral("Show Variables"));
        ShowVariables();
    });
}

// Must run before the window is shown, as showEvent reads target_. The session is not owned and
// may be null: then no source columns are loaded, and WriteBack only records the rule in
// sColumn_1.
void Tfc_Mapping::SetCaller(const TMappingTarget &target, TConfigSession *session)
{
    target_ = target;
    session_ = session;
}

void Tfc_Mapping::SetTemplateWindow(QWidget *window) { templateWindow_ = window; }

// Steps outside the list of entries are ignored, which also keeps the access to zoomActions within
// range.
void Tfc_Mapping::SetZoom(int step)
{
    const QList<TZoomEntry> entries = RuleEditorZoomEntries();
    if (step < 0 || step >= entries.size())
        return;
    txtEditor->SetFontSize(entries.at(step).fontSize);
    zoomActions.at(step)->setChecked(true);
}

void Tfc_Mapping::PlaceOverTemplateWindow()
{
    // Over the template window it edits for, and the editor's font from the main window's
    // choice, whose zoom entry is the one ticked.
    if (templateWindow_)
        setGeometry(RuleEditorGeometry(templateWindow_->geometry()));
    // The choice has to be a valid index into zoomActions, since at() accepts no other; a missing
    // state is looked up as an empty zoom text.
    const int choice = EditorFontChoiceIndex(context_.state ? context_.state->sZoom : QString());
    txtEditor->SetFontSize(RuleEditorFontSize(choice));
    zoomActions.at(choice)->setChecked(true);
}

// Starts a new edit of target_. The earlier result is cleared, the editor object is given the
// target, and the rule text goes in before LoadSourceVariables, which passes that text to the
// engine when it loads the lists.
void Tfc_Mapping::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window; the placement and zoom chosen meanwhile are then kept.
    if (!event->spontaneous())
        PlaceOverTemplateWindow();
    Tfc_base::showEvent(event);
    bAccepted = false;
    sColumn_1.clear();
    editor_->Begin(target_);
    txtEditor->SetText(target_.sRule);
    if (target_.IsValidation()) {
        // Stays "0", shown as False, when there is no session or no current row to read the
        // setting from.
        QString trigger = QStringLiteral("0");
        if (session_ && session_->qry_IMP_MAIN().Active() && !session_->qry_IMP_MAIN().Eof())
            trigger = session_->qry_IMP_MAIN().Text(QStringLiteral("sRulesTrgOn"));
        lblTrigger->setText(trigger == QLatin1String("1") ? QStringLiteral("Rule will trigger on: [ True ] result")
                                                          : QStringLiteral("Rule will trigger on: [ False ] result"));
        // A title given by the opener is saved in lblRule before it is replaced below; the default
        // title is not carried over.
        if (!windowTitle().isEmpty() && windowTitle() != QLatin1String("Mapping Rule"))
            lblRule->setText(windowTitle());
        setWindowTitle(QStringLiteral("Validation Rule"));
    } else {
        lblTrigger->clear();
        if (windowTitle().isEmpty())
            setWindowTitle(QStringLiteral("Mapping Rule"));
    }
    cmbExecCount->setCurrentIndex(0);
    // A failed load is reported, but the window stays open with the rule text already in place.
    try {
        LoadSourceVariables();
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
    txtEditor->setFocus();
}

// Fetches the keys that identify the source columns. It returns false and leaves the outputs
// untouched when there is no session or when either data set is closed or has no current row, so
// callers must test the result before using the values.
bool Tfc_Mapping::SourceKeys(double &code, double &ver, double &cfgCode) const
{
    if (!session_)
        return false;
    TQueryDataSet &main = session_->qry_IMP_MAIN();
    TQueryDataSet &cfg = session_->qry_Imp_Cfg();
    if (!main.Active() || main.Eof() || !cfg.Active() || cfg.Eof())
        return false;
    code = main.Value(QStringLiteral("iMainCode")).toDouble();
    ver = main.Value(QStringLiteral("iVerNum")).toDouble();
    cfgCode = cfg.Value(QStringLiteral("iCfgCode")).toDouble();
    return true;
}

void Tfc_Mapping::OpenSourceGrid()
{
    double code = 0, ver = 0, cfgCode = 0;
    if (!SourceKeys(code, ver, cfgCode))
        return;
    // The source grid: the sequence's columns by name or by position; a saved test value is
    // written to its own row of the template's copy.
    const QString current = CurrentSourceColumn();
    auto grid = std::make_unique<TQueryDataSet>(session_->EditBuffer());
    grid->SetSQL(SourceColumnGridSql(bSortSrcByName_));
    grid->SetParam(QStringLiteral("IMAINCODE"), code);
    grid->SetParam(QStringLiteral("IVERNUM"), ver);
    grid->SetParam(QStringLiteral("ICFGCODE"), cfgCode);
    AttachTestValueWriter(*grid);
    grid->Open();
    // The grid is pointed at the new data set before the next line frees the old one, so it never
    // refers to a deleted object. If Open() throws, neither line runs and the previous data set
    // stays in use.
    dbgSrcFld->SetDataSet(grid.get());
    qry_Imp_Src_Fld_ = std::move(grid);
    // Needs a title for every shown column, so it must grow with kSourceGridShownColumns. Fields
    // beyond that count are hidden from view but can still be read from the data set.
    const char *const titles[] = {"Source Column", "Data Type", "Test Value", "Length", "Decimal", "Position"};
    for (int c = 0; c < kSourceGridShownColumns; ++c)
        dbgSrcFld->SetColumnTitle(c, QString::fromLatin1(titles[c]));
    for (int c = kSourceGridShownColumns; c < qry_Imp_Src_Fld_->FieldCount(); ++c)
        dbgSrcFld->setColumnHidden(c, true);
    if (!current.isEmpty()) {
        // Returning from inside the loop leaves the cursor on the column that was current before.
        // If that name is gone, the cursor goes back to the first row.
        for (qry_Imp_Src_Fld_->First(); !qry_Imp_Src_Fld_->Eof(); qry_Imp_Src_Fld_->Next()) {
            if (qry_Imp_Src_Fld_->Text(QStringLiteral("SFLDNAME")) == current)
                return;
        }
        qry_Imp_Src_Fld_->First();
    }
}

// Prepares the engine in a fixed order: formats and global variables, destination formats, file
// flag, source variables, then the lists for the present rule text. Without source keys it does
// nothing, and the engine keeps its state.
void Tfc_Mapping::LoadSourceVariables()
{
    double code = 0, ver = 0, cfgCode = 0;
    if (!SourceKeys(code, ver, cfgCode))
        return;
    TQueryDataSet &main = session_->qry_IMP_MAIN();
    TQueryDataSet &cfg = session_->qry_Imp_Cfg();
    DbConnection &buffer = session_->EditBuffer();
    OpenSourceGrid();

    // The engine: the source formats, the destination table's formats, the file flag. The first
    // refresh builds the engine anew, so the engine is reached only after it.
    TQueryDataSet &src = session_->qry_IMP_SRC();
    const bool ruleDialog = target_.caller == TMappingCaller::Rule;
    if (const TConfigSession::TExpressionObjects &given = session_->ExpressionObjects; given.bGiven) {
        // The engine as the template window set it up; the template's global variables are given
        // again on opening, except by the rule dialog, which passes none.
        engine_->RefreshExpressionObjects(given.sDateFormat, given.sTimeFormat, given.sGlobalVar);
        if (!ruleDialog)
            engine_->SetGlobalVariables(main.Text(QStringLiteral("sCustFld2")));
        // The refresh above used the formats stored in the session; a current source row then
        // overrides them with its own.
        if (src.Active() && !src.Eof())
            engine_->Expression().SetSrcDateTimeFormat(src.Text(QStringLiteral("sSrcDateFmt")), src.Text(QStringLiteral("sSrcTimeFmt")));
    } else if (src.Active() && !src.Eof()) {
        // Nothing was prepared by the session, so the source row supplies the formats directly.
        // Without such a row no refresh happens here.
        engine_->RefreshExpressionObjects(src.Text(QStringLiteral("sSrcDateFmt")),
                                          src.Text(QStringLiteral("sSrcTimeFmt")),
                                          ruleDialog ? QString() : main.Text(QStringLiteral("sCustFld2")));
    }
    TExpression &e = engine_->Expression();
    // One format is enough to pass both on; only when both are empty does the engine keep the
    // destination formats it has.
    if (!target_.sDestDateFmt.isEmpty() || !target_.sDestTimeFmt.isEmpty())
        e.SetDestDateTimeFormat(target_.sDestDateFmt, target_.sDestTimeFmt);
    TQueryDataSet &dest = session_->qry_IMP_DEST();
    // Assigned on every load, so the flag falls back to false when no destination row is current.
    e.bFileOutput = dest.Active() && !dest.Eof() && dest.Text(QStringLiteral("SDBTYPE")) == QLatin1String("File");

    engine_->LoadSourceVariables(ReadSourceColumns(buffer, code, ver, cfgCode),
                                 cfg.Text(QStringLiteral("sAftLdRecScpts")));
    session_->bSrcFldsLoaded = true;
    engine_->LoadLists(txtEditor->Text());
    ShowVariables();
}

// Reloads the engine's lists and source variables. The source grid is not reopened; its cursor
// only returns to the first row, so callers must read what they need from the current row
// beforehand.
void Tfc_Mapping::ResfreshObjects()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so each one set needs one restore. The guard provides it on
    // the early return and also when a reload throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    double code = 0, ver = 0, cfgCode = 0;
    // Without source keys there are no columns to read, so only these lists are loaded.
    if (!SourceKeys(code, ver, cfgCode)) {
        engine_->LoadBusGroups();
        engine_->LoadTransTables();
        engine_->LoadParseAddress();
        return;
    }
    // The lists first: a virtual column's rule may read them.
    engine_->ReloadAll(ReadSourceColumns(session_->EditBuffer(), code, ver, cfgCode),
                       session_->qry_Imp_Cfg().Text(QStringLiteral("sAftLdRecScpts")));
    ShowVariables();
    if (qry_Imp_Src_Fld_ && qry_Imp_Src_Fld_->Active())
        qry_Imp_Src_Fld_->First();
}

// Qt does not support exceptions that leave a handler and pass through its event loop, so commands
// that may fail are run through here. Only std::exception and its descendants become a message.
void Tfc_Mapping::Guarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
}

// Works on the grid's current row and skips virtual columns. The dialog signals through
// bRefreshValues whether anything has to be carried over to the engine.
void Tfc_Mapping::EditTestValue()
{
    if (!qry_Imp_Src_Fld_ || !qry_Imp_Src_Fld_->Active() || qry_Imp_Src_Fld_->Eof()
        || CurrentColumnIsVirtual(*qry_Imp_Src_Fld_))
        return;
    const QString name = CurrentSourceColumn();
    Tfc_SrcFldTestVal dialog(*qry_Imp_Src_Fld_, name, this);
    dialog.exec();
    if (!dialog.bRefreshValues)
        return;
    Guarded([&] {
        // The value and type are read from the current row here, because ResfreshObjects moves the
        // grid to its first row. The reload comes afterwards so that it follows the new value.
        engine_->Expression().SetVariable(name, qry_Imp_Src_Fld_->Text(QStringLiteral("SFLDDEFVALUE")),
                                          StrToFieldType(qry_Imp_Src_Fld_->Text(QStringLiteral("SFLDTYPE"))), false);
        ResfreshObjects();
    });
}

void Tfc_Mapping::SortSourceColumns(bool byName)
{
    // Set before the grid is opened again, because OpenSourceGrid builds its query from this flag.
    bSortSrcByName_ = byName;
    Guarded([this] { OpenSourceGrid(); });
}

void Tfc_Mapping::FindSourceColumn(bool next)
{
    if (!qry_Imp_Src_Fld_)
        return;
    PrepareFindRecord(find_, this, *qry_Imp_Src_Fld_, QStringLiteral("SFLDNAME"), QStringLiteral("Source Column"));
    // Find Next without an earlier search text has nothing to repeat, so it opens the dialog just
    // as Find does.
    if (next && !find_->Searchtext->text().isEmpty())
        find_->FindNext();
    else
        find_->show();
}

// One menu object is reused, but it is emptied and filled at each request, so the enabled states
// match the row and sort order of that moment.
QMenu *Tfc_Mapping::SourceGridPopup()
{
    if (!srcPopup_)
        srcPopup_ = new QMenu(this);
    srcPopup_->clear();
    QAction *edit = srcPopup_->addAction(QStringLiteral(" Edit Test Value...       "), this, [this] { EditTestValue(); });
    edit->setObjectName(QStringLiteral("mnuEditTestValue"));
    edit->setEnabled(qry_Imp_Src_Fld_ && qry_Imp_Src_Fld_->Active() && !qry_Imp_Src_Fld_->Eof()
                     && !CurrentColumnIsVirtual(*qry_Imp_Src_Fld_));
    srcPopup_->addAction(QStringLiteral("Refresh"), this, [this] { Guarded([this] { ResfreshObjects(); }); });
    srcPopup_->addSeparator();
    // The order is the template window's affair when a column or a rule is being edited.
    const bool sortable = target_.caller != TMappingCaller::SrcFld && !target_.IsValidation();
    QAction *byName = srcPopup_->addAction(QStringLiteral("Sort by Name"), this, [this] { SortSourceColumns(true); });
    byName->setObjectName(QStringLiteral("mnuSortByName"));
    // Only the order not in use can be chosen: while the grid is sorted by name, just "Sort by
    // Position" is enabled.
    byName->setEnabled(sortable && !bSortSrcByName_);
    QAction *byPosition =
        srcPopup_->addAction(QStringLiteral("Sort by Position"), this, [this] { SortSourceColumns(false); });
    byPosition->setObjectName(QStringLiteral("mnuSortByPosition"));
    byPosition->setEnabled(sortable && bSortSrcByName_);
    srcPopup_->addSeparator();
    srcPopup_->addAction(QStringLiteral("Find..."), this, [this] { FindSourceColumn(false); });
    srcPopup_->addAction(QStringLiteral("Find Next"), this, [this] { FindSourceColumn(true); });
    return srcPopup_;
}

void Tfc_Mapping::buildReferencePopup(TMyDBGrid *grid, const QStringList &entries, const std::function<void()> &reload)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(grid);
    for (const QString &entry : entries)
        menu->addAction(entry, this, [this, entry] { Guarded([this, entry] { InsertCatalogueEntry(entry); }); });
    menu->addSeparator();
    QAction *refresh = menu->addAction(QStringLiteral("Refresh Items"));
    refresh->setObjectName(QStringLiteral("mnuRefreshItems"));
    connect(refresh, &QAction::triggered, this, [this, reload] {
        Guarded([this, reload] {
            // The worker hands the reload back to the main thread, so the engine's lists are
            // changed on the thread that also reads them, while the wait form is showing.
            CreatePleaseWait().CallBackWithParams(
                this, [reload](TWaitWorkContext &worker) { worker.OnMainThread(reload); }, false, false);
        });
    });
    connect(grid, &QWidget::customContextMenuRequested, this,
            [grid, menu](const QPoint &at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
}

// Steps to the next limit and wraps at the end: from index 6 (50000), (6 + 1) % 7 gives 0, which
// is 100.
void Tfc_Mapping::NextMaxItems()
{
    const int next = (cmbMaxItems->currentIndex() + 1) % cmbMaxItems->count();
    cmbMaxItems->setCurrentIndex(next);
    engine_->iMaxItemsToLoad = cmbMaxItems->itemData(next).toInt();
    Guarded([this] { ResfreshObjects(); });
}

// With no reporting path the bare file name is tried, which is resolved against the current
// working directory.
void Tfc_Mapping::OpenGroupHelp(const QString &fileName)
{
    const QString folder = context_.state ? context_.state->sReportingPath : QString();
    const QString path = folder.isEmpty() ? fileName : QDir(folder).filePath(fileName);
    if (!QFileInfo::exists(path)) {
        DisplayErrorBox(QStringLiteral("File \"") + path + QStringLiteral("\" \nDoes not exist"));
        return;
    }
    vx::platform::OpenWithDesktop(path);
}

void Tfc_Mapping::ShowVariables()
{
    if (memVariables->isVisible())
        memVariables->setPlainText(engine_->Expression().GetAllVarables());
}

// An empty result means that there is no current column: no data set, a closed one, or no row.
// Callers treat it as nothing to insert or to restore.
QString Tfc_Mapping::CurrentSourceColumn() const
{
    TQueryDataSet *ds = dbgSrcFld->DataSet();
    if (!ds || !ds->Active() || ds->Eof())
        return {};
    return ds->Text(QStringLiteral("SFLDNAME"));
}

// Puts text at the caret or in place of the selection. Selection bounds are turned from bytes into
// characters, InsertIntoRule works on characters, and the resulting caret is turned back into
// bytes for the editor.
void Tfc_Mapping::InsertText(const QString &text)
{
    // The rule is one line; the editor counts positions in UTF-8 bytes, the rule in characters.
    const QString before = txtEditor->Text();
    // The letter é takes two bytes, so in the rule é=1 byte index 3 is character 2. Using the byte
    // index directly would put the insertion one place too far right.
    const auto chars = [&before](int bytes) { return int(QString::fromUtf8(before.toUtf8().left(bytes)).size()); };
    // CaretColumn counts from 1 and the rule from 0, so column 1 becomes position 0.
    int selStart = txtEditor->CaretColumn() - 1;
    int selLength = 0;
    if (txtEditor->hasSelectedText()) {
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        txtEditor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        selStart = chars(indexFrom);
        selLength = chars(indexTo) - selStart;
    }
    int caret = 0;
    const QString after = InsertIntoRule(before, selStart, selLength, text, &caret);
    txtEditor->SetText(after);
    // Set after SetText, because the index refers to the new text: caret 2 in é=1 is byte index 3.
    txtEditor->setCursorPosition(0, int(after.left(caret).toUtf8().size()));
    txtEditor->setFocus();
}

// Turns a catalogue entry into rule text. An entry is ignored, inserted as it stands, or completed
// in the parameter dialog; both of the latter then have their reference placeholders filled from
// the current rows of the three lists.
void Tfc_Mapping::InsertCatalogueEntry(const QString &entry)
{
    const TCatalogueChoice choice = ChooseCatalogueEntry(entry, CurrentSourceColumn());
    QString text;
    if (choice.action == TCatalogueChoice::Nothing)
        return;
    if (choice.action == TCatalogueChoice::Insert) {
        text = choice.text;
    } else {
        Tfc_MappingFunParam dialog(*context_.dm, this);
        TParamSources sources;
        // Only entries containing var%Field are offered the current source column as their data
        // field.
        sources.sDataField = entry.contains(QLatin1String("var%Field")) ? CurrentSourceColumn() : QString();
        if (qry_Imp_Src_Fld_ && qry_Imp_Src_Fld_->Active()) {
            const TBookmark mark = qry_Imp_Src_Fld_->GetBookmark();
            // Stops the grid from following the walk through the rows. The bookmark is restored
            // before the controls are enabled again, so the grid only sees the row it was on.
            qry_Imp_Src_Fld_->DisableControls();
            for (qry_Imp_Src_Fld_->First(); !qry_Imp_Src_Fld_->Eof(); qry_Imp_Src_Fld_->Next())
                sources.srcFields << qry_Imp_Src_Fld_->Text(QStringLiteral("SFLDNAME"));
            qry_Imp_Src_Fld_->GotoBookmark(mark);
            qry_Imp_Src_Fld_->EnableControls();
        }
        sources.tranTbls = engine_->lstTranTbls;
        sources.busGrps = engine_->lstBusGrp;
        sources.currentTransTable = CurrentName(context_.dm->tb_Sys_Dic_Hdr);
        sources.currentBusGroup = CurrentName(context_.dm->tb_Sys_Grp_Hdr);
        dialog.SetMappingFunction(choice.text, sources);
        dialog.exec();
        text = dialog.edttemp;
        // The dialog left no text, so there is nothing to insert.
        if (text.isEmpty())
            return;
    }
    Tdm_main &dm = *context_.dm;
    text = FillReferencePlaceholders(text, {CurrentName(dm.tb_Sys_Dic_Hdr), CurrentName(dm.tb_Sys_Grp_Hdr),
                                            CurrentName(dm.tb_Sys_Pattrn_Grp)});
    InsertText(text);
}

void Tfc_Mapping::btnTestClick()
{
    // Runs the rule as often as cmbExecCount says, for example 10000 times to measure it. The
    // variables are shown again at the end, since a run may have changed them.
    const int count = cmbExecCount->currentData().toInt();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    editor_->Validate(txtEditor->Text(), count);
    QApplication::restoreOverrideCursor();
    raise();
    ShowVariables();
}

// Records the result before the session is checked, so that an opener without a session can still
// read sColumn_1 and bAccepted. With a session, the caller decides whether the source or the
// destination column row receives the rule.
bool Tfc_Mapping::WriteBack()
{
    sColumn_1 = txtEditor->Text();
    bAccepted = true;
    if (!session_)
        return true;
    switch (target_.caller) {
    case TMappingCaller::SrcFld:
        WriteColumnRule(session_->qry_Imp_Src_Fld(), sColumn_1);
        break;
    case TMappingCaller::DestFld:
    case TMappingCaller::DestTables:
    case TMappingCaller::Config:
        WriteColumnRule(session_->qry_Imp_Dest_Fld(), sColumn_1);
        break;
    case TMappingCaller::Rule:
    case TMappingCaller::DestTbl:
        // The dialog writes its own row from sColumn_1.
        break;
    }
    return true;
}

// A refused rule keeps the window open unless the editor asks for it to be closed, which ends as a
// rejection with nothing written. WriteBack comes before accept, so the rule is already in place
// when the opener goes on.
void Tfc_Mapping::btnOkClick()
{
    bool closeEditor = false;
    if (!editor_->Ok(txtEditor->Text(), &closeEditor)) {
        if (closeEditor)
            reject();
        return;
    }
    WriteBack();
    accept();
}

// Answer 6 takes the same path as OK, including its checks; 7 closes without writing; any other
// answer leaves the window open. An exception counts as 7, so a failing check cannot keep the
// window from closing.
void Tfc_Mapping::BitBtn3Click()
{
    int answer = 7;
    try {
        answer = editor_->CancelAnswer(txtEditor->Text());
    } catch (...) {
        answer = 7;
    }
    if (answer == 6) {
        btnOkClick();
        return;
    }
    if (answer == 7)
        reject();
}

} // namespace vx::client

namespace vx::client {

// Handles three watched objects: the limit label, the source grid's keys and drops on the editor's
// viewport. Returning true consumes an event; returning false lets the watched object handle it as
// usual.
bool Tfc_Mapping::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblMaxItems_ && event->type() == QEvent::MouseButtonRelease) {
        NextMaxItems();
        return true;
    }
    if (watched == dbgSrcFld && event->type() == QEvent::KeyPress) {
        // A typed character jumps to the first column whose name starts with it.
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (typed.size() == 1 && typed.at(0).isPrint() && qry_Imp_Src_Fld_ && qry_Imp_Src_Fld_->Active()) {
            const int nameColumn = qry_Imp_Src_Fld_->FieldIndex(QStringLiteral("SFLDNAME"));
            for (int row = 0; row < qry_Imp_Src_Fld_->RecordCount(); ++row) {
                if (qry_Imp_Src_Fld_->RowValue(row, nameColumn).toString().startsWith(typed, Qt::CaseInsensitive)) {
                    qry_Imp_Src_Fld_->MoveTo(row);
                    return true;
                }
            }
            // A printable character is consumed even when no name matches, so the grid's own
            // keyboard search never starts. Arrow keys carry no text and pass through to the grid.
            return true;
        }
        return false;
    }
    if (watched == txtEditor->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Enter and move events both derive from QDropEvent, so one cast serves for both. They
            // must be accepted here, or Qt would not deliver the drop that follows.
            auto *drag = static_cast<QDropEvent *>(event);
            if (!DroppedName(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QString name = DroppedName(drop->mimeData());
            // Not a name dragged from one of the grids, so the editor handles the drop itself.
            if (name.isEmpty())
                return false;
            DropOnEditor(name, drop->position().toPoint(), drop->modifiers());
            drop->acceptProposedAction();
            return true;
        }
    }
    return Tfc_base::eventFilter(watched, event);
}

// With a selection the drop point is ignored and the name goes where the selection is. Holding
// Shift appends a comma and a blank, so that several drops in a row build an argument list.
void Tfc_Mapping::DropOnEditor(const QString &name, const QPoint &at, Qt::KeyboardModifiers modifiers)
{
    if (!txtEditor->hasSelectedText()) {
        // The drop point, or the end of the text with Ctrl or beyond the text.
        const QByteArray bytes = txtEditor->Text().toUtf8();
        // Scintilla answers -1 when the point is not close to any text, which the check below
        // turns into the end of the rule. The result counts bytes, as does the size it is compared
        // with.
        long position = txtEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                                                 static_cast<unsigned long>(at.x()), static_cast<long>(at.y()));
        if ((modifiers & Qt::ControlModifier) || position < 0 || position > bytes.size())
            position = bytes.size();
        txtEditor->setCursorPosition(0, int(position));
    }
    InsertText((modifiers & Qt::ShiftModifier) ? name + QStringLiteral(", ") : name);
}

// accept() and reject() both end here, so the reread happens however the window is closed. The
// base class runs first, and the dialog's result is therefore settled before any data is touched.
void Tfc_Mapping::done(int result)
{
    Tfc_base::done(result);
    // The template window's source columns are read again (a test value may have changed),
    // keeping its current column; a failure changes nothing.
    if (!session_)
        return;
    try {
        TQueryDataSet &columns = session_->qry_Imp_Src_Fld();
        // Columns that are being edited or inserted are left alone, because closing the data set
        // could drop changes that are not yet posted.
        if (!columns.Active() || columns.State() != TDataSetState::Browse)
            return;
        // The key is taken before closing, as the cursor is lost on reopening. A null key means
        // there was no current row to return to, and the search is skipped.
        const QVariant current = columns.Eof() ? QVariant() : columns.Value(QStringLiteral("IFLDCODE"));
        columns.Close();
        columns.Open();
        if (current.isNull())
            return;
        for (columns.First(); !columns.Eof(); columns.Next()) {
            if (columns.Value(QStringLiteral("IFLDCODE")).toDouble() == current.toDouble())
                return;
        }
        columns.First();
    } catch (...) {
    }
}

} // namespace vx::client
