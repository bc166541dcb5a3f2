/*
 * Runs the destination window: a grid of tables, one of the current table's columns and one of the
 * current column's rules. FormShow creates the TDestTables object logic_ from the session of the
 * configuration window in Ofc_Config, so the opener must set that before the first show; the
 * commands rely on it. They change rows through logic_, open dialogs or registered windows for
 * editing, and then usually refresh rules and buttons. Exceptions from commands end in an error
 * box through GuardedCommand. With bEditField or bInsertField set, the window stays transparent,
 * handles a single column and closes.
 */
#include "fcDestTables.h"

#include "fcDestFld.h"
#include "fcDestTbl.h"

#include "client/common/ucGridServices.h"
#include "client/common/ucPrompter.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucTemplateStore.h"
#include "client/foundation/ucWaitWork.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/mapping/ucDestColumnGenerator.h"
#include "client/mapping/ucDestTestAll.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucColumnMapping.h"
#include "client/templates/ucConfigSession.h"
#include "client/templates/ucTemplateConnections.h"
#include "client/templates/widgets/fcConfig.h"
#include "client/templates/widgets/fcSrcFields.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// The list depends on the destination kind: a file destination captions sPurge as "Append" and
// gets an extra "File Name" column before "Processing Rule", so it shows eight columns where a
// database shows seven.
void ShowTableColumns(TMyDBGrid *grid, bool fileDestination)
{
    std::vector<TGridColumnInfo> shown = {{QStringLiteral("sTblName"), QStringLiteral("Destination Table"), 160},
                                          {QStringLiteral("sMethod"), QStringLiteral("Method"), 90},
                                          {QStringLiteral("sPurge"), fileDestination ? QStringLiteral("Append")
                                                                                     : QStringLiteral("Purge"), 60},
                                          {QStringLiteral("sPrmyKey"), QStringLiteral("First Key"), 90},
                                          {QStringLiteral("sKey2"), QStringLiteral("Second Key"), 90},
                                          {QStringLiteral("sKey3"), QStringLiteral("Third Key"), 90}};
    if (fileDestination)
        shown.push_back({QStringLiteral("SSQLFILENAME"), QStringLiteral("File Name"), 160});
    shown.push_back({QStringLiteral("sActionTrg"), QStringLiteral("Processing Rule"), 160});
    ShowGridFields(grid, shown);
}

// The same nine fields are shown for every destination kind. The captions chosen here are also the
// ones offered by the search box above the grid.
void ShowColumnColumns(TMyDBGrid *grid)
{
    ShowGridFields(grid, {{QStringLiteral("iFldPosInFile"), QStringLiteral("#"), 35},
                          {QStringLiteral("sFldName"), QStringLiteral("Destination Column "), 160},
                          {QStringLiteral("sFldType"), QStringLiteral("Data Type"), 80},
                          {QStringLiteral("iFldLen"), QStringLiteral("Length"), 55},
                          {QStringLiteral("sFldMap"), QStringLiteral("Mapping Rule"), 180},
                          {QStringLiteral("sFldDefValue"), QStringLiteral("Default Value"), 100},
                          {QStringLiteral("iDecimals"), QStringLiteral("Decimal"), 55},
                          {QStringLiteral("sFldIsMand"), QStringLiteral("Mandatory"), 70},
                          {QStringLiteral("sMapResult"), QStringLiteral("Test Result"), 180}});
}

} // namespace

// Builds widgets and connections only. logic_ does not exist until FormShow, so the handlers below
// look it up when they run and must not take a copy of it here.
Tfc_DestTables::Tfc_DestTables(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_DestTables"));
    setWindowTitle(QStringLiteral("Destination"));
    resize(1000, 640);
    auto *layout = new QVBoxLayout(clientArea());
    const auto button = [this](QPushButton *&b, const char *name, const char *text, QBoxLayout *into) {
        b = new QPushButton(QString::fromLatin1(text), clientArea());
        b->setObjectName(QString::fromLatin1(name));
        into->addWidget(b);
    };
    const auto grid = [this](TMyDBGrid *&g, const char *name) {
        g = new TMyDBGrid(clientArea());
        g->setObjectName(QString::fromLatin1(name));
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Cells can't be edited in place; changes go through the dialogs, which check them.
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    };
    // tables
    auto *tableBox = new QGroupBox(QStringLiteral(" Destination Tables "), clientArea());
    auto *tableRow = new QHBoxLayout(tableBox);
    grid(dbg_Imp_Dest_Tbl, "dbg_Imp_Dest_Tbl");
    dbg_Imp_Dest_Tbl->setSelectionMode(QAbstractItemView::SingleSelection);
    tableRow->addWidget(dbg_Imp_Dest_Tbl, 1);
    auto *tableButtons = new QVBoxLayout;
    button(btnTblEdit, "btnTblEdit", "Edit", tableButtons);
    button(btnTblNew, "btnTblNew", "New", tableButtons);
    button(btnTblDelete, "btnTblDelete", "Delete", tableButtons);
    button(btnTblUp, "btnTblUp", "Move Up     ", tableButtons);
    button(btnTblDown, "btnTblDown", "Move Down ", tableButtons);
    ListAllAvailableTables = new QCheckBox(QStringLiteral("  List Target Tables "), tableBox);
    ListAllAvailableTables->setObjectName(QStringLiteral("ListAllAvailableTables"));
    ListAllAvailableTables->setChecked(true);
    tableButtons->addWidget(ListAllAvailableTables);
    tableButtons->addStretch(1);
    tableRow->addLayout(tableButtons);
    layout->addWidget(tableBox, 2);
    // columns
    auto *columnBox = new QGroupBox(QStringLiteral(" Destination Columns"), clientArea());
    auto *columnRow = new QHBoxLayout(columnBox);
    auto *columnLeft = new QVBoxLayout;
    auto *search = new QHBoxLayout;
    btnSortByPosition = new QToolButton(columnBox);
    btnSortByPosition->setObjectName(QStringLiteral("btnSortByPosition"));
    btnSortByPosition->setText(QStringLiteral("  Sort by position "));
    btnSortByName = new QToolButton(columnBox);
    btnSortByName->setObjectName(QStringLiteral("btnSortByName"));
    btnSortByName->setText(QStringLiteral(" Sort by name "));
    cboFieldSearch = new QComboBox(columnBox);
    cboFieldSearch->setObjectName(QStringLiteral("cboFieldSearch"));
    // Wide enough for the longest column title ("Destination Column") without cutting it.
    cboFieldSearch->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    edcboFieldSearch = new QLineEdit(columnBox);
    edcboFieldSearch->setObjectName(QStringLiteral("edcboFieldSearch"));
    btnSearch = new QToolButton(columnBox);
    btnSearch->setText(QStringLiteral(" Search "));
    for (QWidget *w : std::initializer_list<QWidget *>{btnSortByPosition, btnSortByName, cboFieldSearch})
        search->addWidget(w);
    search->addWidget(edcboFieldSearch, 1);
    search->addWidget(btnSearch);
    columnLeft->addLayout(search);
    grid(dbg_Imp_Dest_Fld, "dbg_Imp_Dest_Fld");
    // Several columns can be selected at once because DeleteColumns works on all selected rows;
    // the table grid allows just one.
    dbg_Imp_Dest_Fld->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbg_Imp_Dest_Fld->setContextMenuPolicy(Qt::CustomContextMenu);
    columnLeft->addWidget(dbg_Imp_Dest_Fld, 3);
    auto *ruleBox = new QGroupBox(QStringLiteral(" Validation Rules "), columnBox);
    auto *ruleRow = new QVBoxLayout(ruleBox);
    grid(dbgrdValRules, "dbgrdValRules");
    ruleRow->addWidget(dbgrdValRules);
    columnLeft->addWidget(ruleBox, 1);
    columnRow->addLayout(columnLeft, 1);
    auto *columnButtons = new QVBoxLayout;
    button(btnFldEdit, "btnFldEdit", "Edit", columnButtons);
    button(btnFldNew, "btnFldNew", "New", columnButtons);
    button(btnDelete, "btnDelete", "Delete", columnButtons);
    button(btnGenerate, "btnGenerate", "Generate", columnButtons);
    btnGenerate->setToolTip(QStringLiteral("Generate destination columns"));
    button(btnRules, "btnRules", "Rules", columnButtons);
    btnRules->setToolTip(QStringLiteral("Destination validation rules"));
    button(btnMapping, "btnMapping", "Mapping", columnButtons);
    button(btnMapAll, "btnMapAll", "Map All", columnButtons);
    button(btnTestAll, "btnTestAll", "Test All", columnButtons);
    btnTestAll->setToolTip(QStringLiteral("Apply mapping rules to all fields"));
    button(btnFldUp, "btnFldUp", "Move Up     ", columnButtons);
    button(btnFldDown, "btnFldDown", "Move Down ", columnButtons);
    columnButtons->addStretch(1);
    button(btnClose, "btnClose", "Close", columnButtons);
    // The window's own Close sits in its button panel: the base form's bottom panel would show a
    // second one.
    BottomPanelBase->hide();
    columnRow->addLayout(columnButtons);
    layout->addWidget(columnBox, 3);

    pumColumns = new QMenu(this);
    pumColumns->addAction(QStringLiteral("Find...   "), this, [this] {
        SearchGridColumn(dbg_Imp_Dest_Fld, cboFieldSearch, edcboFieldSearch->text(), false,
                         [](const QString &text) { DisplayInformationBox(text); });
    });
    miGenerateHeader = pumColumns->addAction(QStringLiteral("Generate File Header Row"), this,
                                             [this] { guarded([this] { GenerateHeaderRow(); }); });
    // Hidden until FormShow knows the template type and whether the window is read-only.
    miGenerateHeader->setVisible(false);
    // The inner handler keeps the bare pointers to field and caption. That holds for string
    // literals, which live as long as the program; a pointer into a temporary string would dangle
    // by the time the menu is used.
    const auto fieldBox = [this](const char *field, const char *caption) {
        pumColumns->addAction(QString::fromLatin1(caption) + QStringLiteral("..."), this, [this, field, caption] {
            ShowFieldValueBox(&logic_->Columns(), QString::fromLatin1(field), QString::fromLatin1(caption));
        });
    };
    fieldBox("sFldName", "Column Name");
    fieldBox("sFldMap", "Mapping Rule");
    fieldBox("sMapResult", "Test Result");
    fieldBox("sFldDefValue", "Default Value");
    connect(dbg_Imp_Dest_Fld, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pumColumns->popup(dbg_Imp_Dest_Fld->viewport()->mapToGlobal(p)); });

    // The command is captured by copy, since the reference parameter is gone long before the first
    // click.
    const auto on = [this](QAbstractButton *b, const std::function<void()> &command) {
        connect(b, &QAbstractButton::clicked, this, [this, command] { guarded(command); });
    };
    on(btnTblEdit, [this] { EditTable(); });
    on(btnTblNew, [this] { NewTable(); });
    on(btnTblDelete, [this] { DeleteTable(); });
    // A move may bring the row to the top or the bottom, so the buttons are worked out again after
    // it.
    on(btnTblUp, [this] { logic_->MoveTable(true); RefreshRulesAndButtons(); });
    on(btnTblDown, [this] { logic_->MoveTable(false); RefreshRulesAndButtons(); });
    on(btnFldEdit, [this] { EditColumn(); });
    on(btnFldNew, [this] { NewColumn(); });
    on(btnDelete, [this] { DeleteColumns(); });
    on(btnGenerate, [this] { Generate(); });
    on(btnRules, [this] { RuleList(); });
    on(btnMapping, [this] { Mapping(); });
    on(btnMapAll, [this] { MapAll(); });
    on(btnTestAll, [this] { TestAll(); });
    on(btnFldUp, [this] { logic_->MoveColumn(true); RefreshRulesAndButtons(); });
    on(btnFldDown, [this] { logic_->MoveColumn(false); RefreshRulesAndButtons(); });
    on(btnClose, [this] { close(); });
    // Changes the order in the session's mapping, then disables the button of the order now in
    // force, so that only the other one can be chosen. After sorting by name, "Sort by name" is
    // off and "Sort by position" is on.
    const auto sort = [this](bool byName) {
        TColumnMapping &mapping = Config()->Session().Mapping();
        byName ? mapping.OrderDestFldByName() : mapping.OrderDestFldBySeq();
        btnSortByName->setEnabled(!mapping.bDsetFldOrderedByName);
        btnSortByPosition->setEnabled(mapping.bDsetFldOrderedByName);
        RefreshRulesAndButtons();
    };
    on(btnSortByPosition, [sort] { sort(false); });
    on(btnSortByName, [sort] { sort(true); });
    // From the search row a blank text does nothing; the Return key and the button share this
    // handler.
    const auto find = [this] {
        if (!edcboFieldSearch->text().trimmed().isEmpty())
            SearchGridColumn(dbg_Imp_Dest_Fld, cboFieldSearch, edcboFieldSearch->text(), false,
                             [](const QString &text) { DisplayInformationBox(text); });
    };
    connect(btnSearch, &QToolButton::clicked, this, find);
    connect(edcboFieldSearch, &QLineEdit::returnPressed, this, find);
    connect(dbg_Imp_Dest_Tbl, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { EditTable(); }); });
    // A double click on a column opens its mapping rule, not the column dialog, which Enter and
    // the Edit button open. A double click on a rule opens the column dialog, because rules are
    // edited there.
    connect(dbg_Imp_Dest_Fld, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { Mapping(); }); });
    connect(dbgrdValRules, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { EditColumn(); }); });
    // The filter gives the grids their Enter and Delete keys, handled in eventFilter.
    for (TMyDBGrid *grid : {dbg_Imp_Dest_Tbl, dbg_Imp_Dest_Fld, dbgrdValRules})
        grid->installEventFilter(this);
    // exec() returns only when the dialog is closed, and NewTable, EditTable, NewColumn and
    // EditColumn count on that: they look at the query's state or the flags right after the call.
    // A replacement function has to block in the same way.
    ShowTableDialog = [](Tfc_DestTables &window) {
        Tfc_DestTbl dialog(window);
        dialog.exec();
    };
    ShowColumnDialog = [](Tfc_DestTables &window) {
        Tfc_DestFld dialog(window);
        dialog.exec();
    };
}

Tfc_DestTables::~Tfc_DestTables() = default;

// Gives null when Ofc_Config is unset or holds another kind of object.
Tfc_Config *Tfc_DestTables::Config() const { return qobject_cast<Tfc_Config *>(Ofc_Config); }

// Returns a function that owns the given command and runs it under a catch for every exception
// type, so nothing escapes into Qt's event loop.
std::function<void()> GuardedCommand(std::function<void()> command)
{
    return [command = std::move(command)] {
        try {
            command();
        } catch (...) {
            // A command may fail while it shows a wait cursor; one level is taken off so that the
            // error box appears with the normal pointer.
            if (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            DisplayErrorBox(ExceptionText(std::current_exception()));
        }
    };
}

// Runs the command at once. The call returns normally even after a failure, so clean-up written
// behind it still takes place.
void Tfc_DestTables::guarded(const std::function<void()> &command)
{
    GuardedCommand(command)();
}

// Opens a window from the registry with this window as its caller. The configuration window is
// added to the hand-over under Ofc_Config, replacing a value the caller may have put there.
// Without a configuration window or registry nothing opens and the result is false.
bool Tfc_DestTables::showWindow(const QString &className, const QString &caption, const QVariantMap &handOver,
                                const std::function<void(QWidget *)> &store)
{
    Tfc_Config *config = Config();
    if (!config || !config->registry)
        return false;
    QVariantMap values = handOver;
    values.insert(QStringLiteral("Ofc_Config"), QVariant::fromValue<QObject *>(config));
    return ShowRegisteredWindow(*config->registry, config->Context(), className, caption, values, this, store);
}

// Opens the connection to the real destination database at the first call and keeps it for the
// life of the window. Callers must be ready for null, which stands for a file or plug-in
// destination, a missing configuration window or a failed connection.
DbConnection *Tfc_DestTables::Destination()
{
    if (destination_ || destinationTried_)
        return destination_.get();
    // Set before the attempt, so a failure counts too: the next call returns the stored null at
    // once and the person is not shown the same error again for each command.
    destinationTried_ = true;
    Tfc_Config *config = Config();
    const QString kind = logic_->DestKind();
    if (!config || kind == QLatin1String("File") || kind == QLatin1String("Plug-in"))
        return nullptr;
    TConfigSession &session = config->Session();
    // The settings come from the session's destination row, the password from the configuration
    // window's own text.
    const TConnectionValues values =
        TConnectionValues::FromRow(TConnectionSide::Destination, session.qry_IMP_DEST(), config->DestPasswordText());
    const TRepositoryTarget repository{context_.dm->dbMain->dbType(), QString()};
    TTestConnection test = TTemplateConnections::OpenTestConnection(values, *context_.dm->dbMain, repository);
    if (!test.ok)
        DisplayErrorBox(test.error);
    destination_ = std::move(test.db);
    return destination_.get();
}

void Tfc_DestTables::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // FormShow creates the logic object and connects its signals, so it must run once only; a
    // second run would throw away the object the grids are showing.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

// Ties the window to the session: logic object, grids, starting position and button states.
// Without a configuration window it returns early and logic_ stays null, which
// RefreshRulesAndButtons, Set_Grids and closeEvent allow for.
void Tfc_DestTables::FormShow()
{
    Tfc_Config *config = Config();
    if (!config)
        return;
    TConfigSession &session = config->Session();
    logic_ = std::make_unique<TDestTables>(session);
    const bool oneColumn = bEditField || bInsertField;
    // The window is really shown, just fully transparent, so the column dialog has a parent while
    // only the dialog can be seen.
    if (oneColumn)
        setWindowOpacity(0);
    StatusBarBase->showMessage(config->StatusText());
    session.bSaved = false;
    if (context_.state) {
        for (TMyDBGrid *g : {dbg_Imp_Dest_Tbl, dbg_Imp_Dest_Fld, dbgrdValRules}) {
            g->SetFixedColor(context_.state->DestSchemGridTopColor);
            g->SetTitleFontColor(context_.state->DestSchemGridFontColor);
        }
    }
    dbg_Imp_Dest_Tbl->SetDataSet(&logic_->Tables());
    dbg_Imp_Dest_Fld->SetDataSet(&logic_->Columns());
    logic_->OpenRules();
    dbgrdValRules->SetDataSet(&logic_->qry_IMP_RULES());
    // Moving to another row in either grid reloads the rules and the buttons. The queries belong
    // to logic_, so these connections can't be made in the constructor.
    connect(&logic_->Columns(), &TQueryDataSet::CurrentChanged, this, [this] { RefreshRulesAndButtons(); });
    connect(&logic_->Tables(), &TQueryDataSet::CurrentChanged, this, [this] { RefreshRulesAndButtons(); });
    if (logic_->ReadOnly()) {
        ListAllAvailableTables->setVisible(false);
    } else {
        const TMyTemplateType type = config->TemplateType();
        miGenerateHeader->setVisible(type == myTtDB_File || type == myTtFile_File || type == myTtPI_File);
    }
    if (!oneColumn) {
        if (QWidget *w = config->window()) {
            // Fits the window just inside the configuration window, but at least 600 by 400. With
            // that one 1000 by 700 at (100, 50), this becomes 980 by 660 at (110, 70); with a
            // width of only 500 it is 600 wide and starts at x = 100 + (500 - 600) / 2 = 50. The
            // move uses width(), so it has to follow the resize.
            resize(qMax(600, w->width() - 20), qMax(400, w->height() - 40));
            move(w->x() + (w->width() - width()) / 2, w->y() + 20);
        }
    }
    setWindowTitle(logic_->Caption());
    ListAllAvailableTables->setChecked(session.bListDestTables);
    // Comes after the session's setting is applied, as it overrides it: for BigQuery the box
    // starts unchecked.
    if (logic_->DestKind() == QLatin1String("BigQuery"))
        ListAllAvailableTables->setChecked(false);
    // The table is located before the column, because the column grid lists the columns of the
    // current table.
    if (!sCurrentDestTable.isEmpty())
        logic_->LocateTable(sCurrentDestTable);
    if (!sCurrentDestFieldName.isEmpty())
        logic_->LocateColumn(sCurrentDestFieldName);
    // The search box is filled from the grid's columns, so these have to be set up first.
    Set_Grids();
    FillGridColumnsCombo(dbg_Imp_Dest_Fld, cboFieldSearch);
    const TColumnMapping &mapping = session.Mapping();
    btnSortByName->setEnabled(!mapping.bDsetFldOrderedByName);
    btnSortByPosition->setEnabled(mapping.bDsetFldOrderedByName);
    RefreshRulesAndButtons();
    // The short delay lets showEvent return before the modal dialog starts its own event loop.
    // With this window as the timer's context, the call is dropped if the window is destroyed in
    // the meantime.
    if (oneColumn) {
        // One column edited or added unseen; the window closes with the dialog. A name that
        // matches no column closes it at once.
        QTimer::singleShot(20, this, [this] {
            guarded([this] {
                if (bEditField) {
                    // A name in sSrcDestColumnName wins over sCurrentDestFieldName, which serves
                    // only when the first is empty.
                    const QString name = sSrcDestColumnName.isEmpty() ? sCurrentDestFieldName : sSrcDestColumnName;
                    if (!name.isEmpty() && logic_->LocateColumn(name))
                        EditColumn();
                } else {
                    NewColumn();
                }
            });
            // Stands outside the guarded part, so the invisible window goes away even when the
            // command failed.
            close();
        });
    }
}

void Tfc_DestTables::closeEvent(QCloseEvent *event)
{
    // The check box is kept in the session, and FormShow reads it back when the window is opened
    // again. logic_ is null if the window never found its configuration window.
    if (logic_)
        logic_->Session().bListDestTables = ListAllAvailableTables->isChecked();
    Tfc_base::closeEvent(event);
}

// Called at each refresh as well as at the start. Before logic_ exists the tables get the layout
// for a database.
void Tfc_DestTables::Set_Grids()
{
    ShowTableColumns(dbg_Imp_Dest_Tbl, logic_ && logic_->DestKind() == QLatin1String("File"));
    ShowColumnColumns(dbg_Imp_Dest_Fld);
    ShowSourceRuleColumns(dbgrdValRules);
}

bool Tfc_DestTables::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Qt reports the main key as Return and the one on the number pad as Enter; both count.
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        const bool tables = watched == dbg_Imp_Dest_Tbl;
        // Each grid's own commands: Enter edits what the grid lists (a rule belongs to its
        // column), Delete removes tables or columns; the key goes no further.
        if (enter && tables) {
            guarded([this] { EditTable(); });
            return true;
        }
        if (enter && (watched == dbg_Imp_Dest_Fld || watched == dbgrdValRules)) {
            guarded([this] { EditColumn(); });
            return true;
        }
        // Delete acts on the table and column grids only. In the rules grid it falls through to
        // the base class, as rules are deleted in the column dialog.
        if (key == Qt::Key_Delete && tables) {
            guarded([this] { DeleteTable(); });
            return true;
        }
        if (key == Qt::Key_Delete && watched == dbg_Imp_Dest_Fld) {
            guarded([this] { DeleteColumns(); });
            return true;
        }
    }
    return Tfc_base::eventFilter(watched, event);
}

// Brings the window in line with the current rows after a command or a change of row. The rules
// are reopened first, for the column that is current now, and then the buttons follow.
void Tfc_DestTables::RefreshRulesAndButtons()
{
    if (!logic_)
        return;
    logic_->OpenRules();
    // The enabled states do more than grey out buttons: DeleteTable, DeleteColumns, Generate and
    // Mapping test them on entry, since keys and double clicks reach those methods without a
    // button. A new command with such a second way in needs the same test.
    const TDestTablesButtons b = logic_->Buttons();
    // Edit stays available in a read-only window, so a table's settings can still be looked at.
    btnTblEdit->setEnabled(b.tblEdit || logic_->ReadOnly());
    btnTblNew->setEnabled(b.tblNew);
    btnTblDelete->setEnabled(b.tblDelete);
    btnTblUp->setEnabled(b.tblUp);
    btnTblDown->setEnabled(b.tblDown);
    btnFldEdit->setEnabled(b.fldEdit);
    btnFldNew->setEnabled(b.fldNew);
    btnDelete->setEnabled(b.fldDelete);
    btnFldUp->setEnabled(b.fldUp);
    btnFldDown->setEnabled(b.fldDown);
    btnGenerate->setEnabled(b.generate);
    btnRules->setEnabled(b.rules);
    btnMapping->setEnabled(b.mapping);
    btnMapAll->setEnabled(b.mapAll);
    btnTestAll->setEnabled(b.testAll);
    Set_Grids();
}

void Tfc_DestTables::NewTable()
{
    // The name list is built before the new row is added and before the dialog opens.
    logic_->BuildTableNameList();
    logic_->NewTable(Config()->DestDateFormat(), Config()->DestTimeFormat());
    ShowTableDialog(*this);
    // A row still in Insert state was never posted, so the dialog was left without saving and the
    // row is dropped.
    if (logic_->Tables().State() == TDataSetState::Insert)
        logic_->Tables().Cancel();
    // Has to come before the question below: Generate stops when its button is disabled, and that
    // state must already belong to the new table.
    RefreshRulesAndButtons();
    if (logic_->bGenerateFields) {
        QString answer;
        AskConfirmYesNo(QStringLiteral("Generate Destination Columns?"), answer);
        if (answer == QLatin1String("Yes"))
            Generate();
    }
    // Cleared whatever the answer was, so a declined offer does not come up again at the next
    // edit.
    logic_->bGenerateFields = false;
}

void Tfc_DestTables::EditTable()
{
    if (logic_->Tables().IsEmpty())
        return;
    logic_->BuildTableNameList();
    ShowTableDialog(*this);
    // A read-only window never offers to generate, even if the flag is set. An answer other than
    // "Yes" leaves the existing columns as they are.
    if (logic_->bGenerateFields && !logic_->ReadOnly()) {
        QString answer;
        AskConfirmYesNo(QStringLiteral("Re-Generate Destination Columns?"), answer);
        if (answer == QLatin1String("Yes"))
            Generate();
    }
    logic_->bGenerateFields = false;
    RefreshRulesAndButtons();
}

void Tfc_DestTables::DeleteTable()
{
    // The Delete key arrives here without the button, so its state and an empty list are tested
    // before the question is asked.
    if (!btnTblDelete->isEnabled() || logic_->Tables().IsEmpty())
        return;
    QString answer;
    AskWarningYesNo(context_.dm->Get_Message(14, QStringLiteral("Table configuration")), answer);
    if (answer == QLatin1String("No"))
        return;
    // Guarded separately, although the callers are guarded too: after an error the refresh below
    // still runs and the window shows what is really left.
    guarded([this] { logic_->DeleteTable(); });
    RefreshRulesAndButtons();
}

void Tfc_DestTables::NewColumn()
{
    logic_->BuildColumnNameList();
    logic_->NewColumn();
    // Tells the column dialog that it is working on a new column; its mapping check is given this
    // flag.
    logic_->bInsertDestCol = true;
    ShowColumnDialog(*this);
    // Only the row still being inserted is dropped. Columns the dialog posted on the way, through
    // its own "New Column" button, stay.
    if (logic_->Columns().State() == TDataSetState::Insert)
        logic_->Columns().Cancel();
    RefreshRulesAndButtons();
}

void Tfc_DestTables::EditColumn()
{
    logic_->BuildColumnNameList();
    if (logic_->Columns().IsEmpty())
        return;
    // Must be reset, because the flag keeps the value from an earlier NewColumn.
    logic_->bInsertDestCol = false;
    ShowColumnDialog(*this);
    RefreshRulesAndButtons();
    raise();
}

void Tfc_DestTables::DeleteColumns()
{
    if (!btnDelete->isEnabled() || logic_->Columns().IsEmpty())
        return;
    // The row numbers are collected before the grid is detached below, as its selection does not
    // survive the loss of its data set.
    QList<int> rows;
    for (const QModelIndex &index : dbg_Imp_Dest_Fld->selectionModel()->selectedRows())
        rows << index.row();
    // Three selected rows make the question name "3 Destination Columns"; with one it names just
    // "Destination Column".
    const QString object = rows.size() > 1 ? QString::number(rows.size()) + QStringLiteral(" Destination Columns")
                                           : QStringLiteral("Destination Column");
    QString answer;
    AskWarningYesNo(context_.dm->Get_Message(14, object), answer);
    if (answer == QLatin1String("No"))
        return;
    // The grid lets go of the query while rows disappear, so it does not have to follow each
    // deletion. Since the deletion is guarded, the grid is attached again even after an error.
    dbg_Imp_Dest_Fld->SetDataSet(nullptr);
    guarded([&] { logic_->DeleteColumns(rows); });
    dbg_Imp_Dest_Fld->SetDataSet(&logic_->Columns());
    RefreshRulesAndButtons();
}

// Builds the current table's columns through TDestColumnGenerator. The grid is detached and a wait
// cursor set for the duration, and both are undone after success and failure.
void Tfc_DestTables::Generate()
{
    if (!btnGenerate->isEnabled())
        return;
    logic_->bGenerateFields = false;
    dbg_Imp_Dest_Fld->SetDataSet(nullptr);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    guarded([this] {
        // The connection stays null for plug-ins, files and the "BigQuery Table" method, and also
        // when Destination() could not open one; the generator is then handed null.
        DbConnection *destination = nullptr;
        const QString kind = logic_->DestKind();
        if (kind != QLatin1String("Plug-in") && kind != QLatin1String("File")
            && logic_->Tables().Text(QStringLiteral("sMethod")) != QLatin1String("BigQuery Table"))
            destination = Destination();
        TDestColumnGenerator(*logic_, destination).Generate();
    });
    // Takes off the wait cursor after success; after an error GuardedCommand has already done so
    // before showing its message.
    QApplication::restoreOverrideCursor();
    dbg_Imp_Dest_Fld->SetDataSet(&logic_->Columns());
    raise();
    activateWindow();
    RefreshRulesAndButtons();
}

// Opens the rule list for the current table and, if a rule was picked there, goes on to edit that
// rule's column.
void Tfc_DestTables::RuleList()
{
    QString chosen;
    showWindow(QStringLiteral("Tfc_AllRejRules"), QStringLiteral("Destination Column Validation Rules"),
               {{QStringLiteral("bDestination"), true}}, [&chosen](QWidget *w) {
                   // The name is fetched at the finished signal, while the window still exists.
                   // The handler writes to a local variable by reference, so this code counts on
                   // showWindow coming back only after the window was closed.
                   QObject::connect(qobject_cast<QDialog *>(w), &QDialog::finished, w,
                                    [w, &chosen] { chosen = w->property("sSrcDestColumnName").toString(); });
               });
    // An empty name means the list was closed without a choice. The refresh comes before the
    // dialog, so the rules belong to the located column.
    if (btnFldEdit->isEnabled() && !chosen.isEmpty() && logic_->LocateColumn(chosen)) {
        RefreshRulesAndButtons();
        EditColumn();
    }
    raise();
}

// Hands the mapping window the current column's rule, type and default value with the table's date
// and time formats. The texts are copied into the map, so they show the state at the moment of
// opening.
void Tfc_DestTables::Mapping()
{
    if (!btnMapping->isEnabled())
        return;
    const TQueryDataSet &f = logic_->Columns();
    const TQueryDataSet &t = logic_->Tables();
    showWindow(QStringLiteral("Tfc_Mapping"), logic_->MappingCaption(),
               {{QStringLiteral("OCallerClass"), QStringLiteral("Tfc_DestTables")},
                {QStringLiteral("sRule"), f.Text(QStringLiteral("sFldMap"))},
                {QStringLiteral("sFldType"), f.Text(QStringLiteral("sFldType"))},
                {QStringLiteral("sFldDefValue"), f.Text(QStringLiteral("sFldDefValue"))},
                {QStringLiteral("sDestDateFmt"), t.Text(QStringLiteral("sDestDateFmt"))},
                {QStringLiteral("sDestTimeFmt"), t.Text(QStringLiteral("sDestTimeFmt"))}});
    RefreshRulesAndButtons();
}

void Tfc_DestTables::MapAll()
{
    QString answer;
    AskWarningYesNo(context_.dm->Get_Message(86), answer);
    if (answer != QLatin1String("No"))
        logic_->MapAll();
    // Runs after "No" as well; the question box may have left another window in front.
    raise();
    Set_Grids();
}

void Tfc_DestTables::TestAll()
{
    // Off for the whole run, so a second test can't be started while the wait form is up.
    btnTestAll->setEnabled(false);
    QString answer;
    AskWarningYesNo(QStringLiteral("Test All Destination Column, are you sure?"), answer);
    if (answer != QLatin1String("No")) {
        // The set-up is read here; the engine runs behind the wait form on the worker's own
        // repository connection; the results are written here.
        const TDestTestSetup setup =
            TDestTestSetup::FromWindow(*logic_, context_.state ? context_.state->sUserID : QString());
        QStringList results;
        // setup and results are captured by reference, which relies on CallBack returning only
        // when the work is finished. If the run throws, StoreTestResults is skipped and the
        // earlier results remain in the rows.
        guarded([&] {
            CreatePleaseWait().CallBack(
                this, [&](TWaitWorkContext &work) { results = RunTestAll(work.Connection(), setup); },
                context_.dm->dbMain.get());
            StoreTestResults(*logic_, results);
        });
    }
    // Enabled first, then the refresh sets the state that fits the current rows; in the other
    // order the button would be on regardless of them.
    btnTestAll->setEnabled(true);
    RefreshRulesAndButtons();
    raise();
}

void Tfc_DestTables::GenerateHeaderRow()
{
    // If writing fails, the exception skips the success message and the menu action's guard
    // reports the error instead.
    Config()->Session().Mapping().WriteHeaderRow();
    DisplayInformationBox(QStringLiteral("File header row was generated successfully"));
}

} // namespace vx::client
