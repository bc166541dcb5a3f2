/*
 * Shows a template's source columns in one grid and the rules of the current column in another,
 * and lets the user add, edit, delete, reorder or regenerate the columns. Ofc_Config has to be set
 * before the first show, because that is when the template window's session is taken and columns_
 * is built on it. The commands change the data through columns_ and then call
 * RefreshColumnState(), which lays out the grids and sets the buttons again. Regeneration reads
 * the columns from the result of the source query or from a plug-in file and writes them in one
 * final step.
 */
#include "fcSrcFields.h"

#include "fcConfig.h"
#include "fcSrcFld.h"

#include "client/common/widgets/fcFindRecord.h"

#include "client/common/ucGridServices.h"
#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/GridDrawing.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucColumnMapping.h"
#include "client/templates/ucConfigSession.h"
#include "client/templates/ucDesignQueryVariables.h"
#include "client/templates/ucSourceQuerySettings.h"
#include "client/templates/ucSourceSqlParams.h"
#include "common/ucTextSourceStatement.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

const QColor kVirtualFont(0, 123, 183);
const QColor kGeneratedFont(34, 34, 34);
const QColor kSelected(210, 233, 255);

// The comparison is exact and case-sensitive; any other type, an empty one included, takes the
// query route in Generate().
bool IsPlugIn(TConfigSession &session)
{
    return session.qry_IMP_SRC().Text(QStringLiteral("sDBType")) == QLatin1String("Plug-in");
}

} // namespace

// Field names are matched without regard to case. A grid column that is not listed is hidden, and
// a listed field the grid does not have is skipped without using up a position.
void ShowGridFields(TMyDBGrid *grid, const std::vector<TGridColumnInfo> &shown)
{
    for (int i = 0; i < grid->model()->columnCount(); ++i) {
        const QString field = grid->ColumnFieldName(i);
        const auto it = std::find_if(shown.begin(), shown.end(), [&](const TGridColumnInfo &c) {
            return c.FieldName.compare(field, Qt::CaseInsensitive) == 0;
        });
        grid->setColumnHidden(i, it == shown.end());
        if (it != shown.end()) {
            grid->SetColumnTitle(i, it->Title);
            grid->setColumnWidth(i, it->Width);
        }
    }
    // The shown fields stand in the listed order, whatever the order of the statement's columns.
    QHeaderView *header = grid->horizontalHeader();
    int position = 0;
    // moveSection() takes visual positions, and each move shifts other sections, so visualIndex()
    // is asked again every time. With columns A, B, C and the list C, A, moving C from 2 to 0
    // gives C, A, B; A then stands at 1 and stays there.
    for (const TGridColumnInfo &c : shown)
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            if (grid->ColumnFieldName(i).compare(c.FieldName, Qt::CaseInsensitive) == 0)
                header->moveSection(header->visualIndex(i), position++);
}

namespace {

void ShowColumnListColumns(TMyDBGrid *grid)
{
    ShowGridFields(grid, {{QStringLiteral("iFldPosInFile"), QStringLiteral("Position"), 60},
                      {QStringLiteral("sFldName"), QStringLiteral("Column Name"), 200},
                      {QStringLiteral("sFldType"), QStringLiteral("Type"), 90},
                      {QStringLiteral("iFldLen"), QStringLiteral("Length"), 60},
                      {QStringLiteral("iDecimals"), QStringLiteral("Decimal"), 60},
                      {QStringLiteral("sFldMap"), QStringLiteral("Mapping Rule"), 200},
                      {QStringLiteral("sFldDefValue"), QStringLiteral("Test Value"), 200}});
}

} // namespace

void ShowSourceRuleColumns(TMyDBGrid *grid)
{
    ShowGridFields(grid, {{QStringLiteral("iErrorNum"), QStringLiteral("Rule ID"), 70},
                      {QStringLiteral("sRuleName"), QStringLiteral("Message"), 260},
                      {QStringLiteral("sRulZiv"), QStringLiteral("Validation Rule"), 320}});
}

// Only builds the widgets and connects them. columns_ stays null until FormShow(), so handlers
// that can run earlier have to test it.
Tfc_SrcFields::Tfc_SrcFields(const TShellContext &context, QWidget *parent) : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_SrcFields"));
    // Closing only hides the window, so its owner can still use the object afterwards. shown_
    // stays set too, so showing the same object again does not repeat FormShow().
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Source Columns Definition"));
    resize(900, 560);
    auto *layout = new QHBoxLayout(clientArea());
    auto *left = new QVBoxLayout;
    auto *search = new QHBoxLayout;
    cboFieldSearch = new QComboBox(clientArea());
    cboFieldSearch->setObjectName(QStringLiteral("cboFieldSearch"));
    edcboFieldSearch = new QLineEdit(clientArea());
    edcboFieldSearch->setObjectName(QStringLiteral("edcboFieldSearch"));
    btnSearch = new QToolButton(clientArea());
    btnSearch->setText(QStringLiteral("Search"));
    search->addWidget(cboFieldSearch);
    search->addWidget(edcboFieldSearch, 1);
    search->addWidget(btnSearch);
    left->addLayout(search);
    dbgrdFields = new TMyDBGrid(clientArea());
    dbgrdFields->setObjectName(QStringLiteral("dbgrdFields"));
    dbgrdRules = new TMyDBGrid(clientArea());
    dbgrdRules->setObjectName(QStringLiteral("dbgrdRules"));
    // Neither grid is edited in place: a double-click or Enter in either one leads to Edit(),
    // which works on the current source column, also when the rules grid has the focus.
    for (TMyDBGrid *grid : {dbgrdFields, dbgrdRules}) {
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->installEventFilter(this);
        connect(grid, &QAbstractItemView::doubleClicked, this, [this] { Edit(); });
    }
    // Virtual columns in blue, generated ones in dark grey; the selected row light blue.
    dbgrdFields->OnDrawColumnCell = [this](QPainter &p, const QRect &rect, int row, int column,
                                           const TCellState &state) {
        // Generate() detaches the data set for a while, so the pointer can be null; the row then
        // counts as not virtual. The flag is read for the painted row, not for the current record.
        const TQueryDataSet *ds = dbgrdFields->DataSet();
        const bool isVirtual = ds && ds->RowValue(row, ds->FieldIndex(QStringLiteral("iVertual"))).toInt() == 1;
        p.save();
        p.fillRect(rect, state.CurrentRow ? kSelected : QColor(Qt::white));
        // The virtual colour wins over the selection: a selected virtual row is blue on light
        // blue, a selected generated row is black, and an unselected generated row is dark grey.
        p.setPen(isVirtual ? kVirtualFont : (state.CurrentRow ? QColor(Qt::black) : kGeneratedFont));
        const QString text = dbgrdFields->model()->index(row, column).data(Qt::DisplayRole).toString();
        p.drawText(rect.adjusted(3, 0, -3, 0), state.Alignment, text);
        p.restore();
    };
    dbgrdFields->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(dbgrdFields, 3);
    left->addWidget(dbgrdRules, 1);
    layout->addLayout(left, 1);
    auto *buttons = new QVBoxLayout;
    // The first parameter is a reference to the member pointer, so each call below fills its own
    // field. The order of the calls is the order of the buttons on screen.
    const auto button = [&](QPushButton *&b, const char *name, const char *text) {
        b = new QPushButton(QString::fromLatin1(text), clientArea());
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    };
    button(btnNew, "btnNew", "New");
    button(btnEdit, "btnEdit", "Edit");
    button(btnDelete, "btnDelete", "Delete");
    button(btnGenerate, "btnGenerate", "Generate");
    button(btnMvUp, "btnMvUp", "Move Up     ");
    button(btnMvDown, "btnMvDown", "Move Down ");
    button(BitBtn1, "BitBtn1", "Rules");
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Turns a std::exception from a command into an error box, since Qt does not support
    // exceptions leaving a slot. The inner lambda holds the command by value because it runs long
    // after the constructor has ended.
    const auto guarded = [](const std::function<void()> &command) {
        return [command] {
            try {
                command();
            } catch (const std::exception &e) {
                DisplayErrorBox(QString::fromUtf8(e.what()));
            }
        };
    };
    connect(btnNew, &QPushButton::clicked, this, guarded([this] { New(); }));
    connect(btnEdit, &QPushButton::clicked, this, guarded([this] { Edit(); }));
    connect(btnDelete, &QPushButton::clicked, this, guarded([this] { Delete(); }));
    connect(btnGenerate, &QPushButton::clicked, this, guarded([this] { Generate(); }));
    connect(btnMvUp, &QPushButton::clicked, this, guarded([this] { MoveUp(); }));
    connect(btnMvDown, &QPushButton::clicked, this, guarded([this] { MoveDown(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { Rules(); }));
    const auto find = [this] {
        SearchGridColumn(dbgrdFields, cboFieldSearch, edcboFieldSearch->text(), false,
                         [](const QString &text) { DisplayInformationBox(text); });
        RefreshColumnState();
    };
    connect(btnSearch, &QToolButton::clicked, this, find);
    connect(edcboFieldSearch, &QLineEdit::returnPressed, this, find);
    popupMenu = new QMenu(this);
    popupMenu->addAction(QStringLiteral("Find..."), this, [this] { FindColumn(); });
    // The menu actions keep copies of this lambda. It tests columns_ when an action is chosen, not
    // when the menu is built, as columns_ does not exist yet at this point.
    const auto showValue = [this](const char *field, const char *caption) {
        if (columns_)
            ShowFieldValueBox(&columns_->Columns(), QString::fromLatin1(field), QString::fromLatin1(caption));
    };
    popupMenu->addAction(QStringLiteral("Show Column Name..."), this,
                         [showValue] { showValue("sFldName", "Column Name"); });
    popupMenu->addAction(QStringLiteral("Show Mapping Rule..."), this,
                         [showValue] { showValue("sFldMap", "Mapping Rule"); });
    popupMenu->addAction(QStringLiteral("Show Test Value..."), this,
                         [showValue] { showValue("sFldDefValue", "Test Value"); });
    connect(dbgrdFields, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popupMenu->popup(dbgrdFields->viewport()->mapToGlobal(pos)); });
}

Tfc_SrcFields::~Tfc_SrcFields() = default;

void Tfc_SrcFields::FindColumn()
{
    if (!columns_)
        return;
    PrepareFindRecord(find_, this, columns_->Columns(), QStringLiteral("SFLDNAME"), QStringLiteral("Source Column"))
        .show();
}

// Gives null when Ofc_Config is unset or is not a Tfc_Config. FormShow(), RefreshColumnState() and
// closeEvent() allow for that; the commands use the result directly and so need a window that was
// shown with its template window set.
Tfc_Config *Tfc_SrcFields::Config() const { return qobject_cast<Tfc_Config *>(Ofc_Config); }

void Tfc_SrcFields::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // Show events can come more than once. A second FormShow() would replace columns_ while the
    // grids point into the old one, and would repeat the automatic command.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void Tfc_SrcFields::FormShow()
{
    Tfc_Config *config = Config();
    if (!config)
        return;
    TConfigSession &session = config->Session();
    columns_ = std::make_unique<TSourceColumns>(session);
    // Cleared on opening, not on the first change, so it is false even after the user has only
    // looked at the columns.
    session.bSaved = false;
    // The columns are worked on in position order; the template window's sort comes back on close.
    if (session.Mapping().bSortSrcByName) {
        session.Mapping().OrderSrcFldBySeq(false);
        // Remembered for closeEvent(), which calls the ordering again only if it was changed here.
        bbChangeBachSorting = true;
    }
    StatusBarBase->showMessage(config->StatusText());
    if (context_.state) {
        for (TMyDBGrid *grid : {dbgrdFields, dbgrdRules}) {
            grid->SetFixedColor(context_.state->SrcSchemGridTopColor);
            grid->SetTitleFontColor(context_.state->SrcSchemGridFontColor);
        }
    }
    // The grid keeps a pointer into columns_, so columns_ has to live as long as the grid is
    // attached. Attaching comes before the layout because ShowGridFields() walks the columns of
    // the grid's model.
    dbgrdFields->SetDataSet(&columns_->Columns());
    ShowColumnListColumns(dbgrdFields);
    columns_->OpenRules();
    dbgrdRules->SetDataSet(&columns_->qry_IMP_RULES());
    ShowSourceRuleColumns(dbgrdRules);
    // Moving to another record changes both the rules to show and the commands allowed, so both
    // are renewed on every change of the current record.
    connect(&columns_->Columns(), &TQueryDataSet::CurrentChanged, this, [this] { RefreshColumnState(); });
    const bool viewing = session.Open_type == mytView;
    const QString sql = session.qry_Imp_Cfg().Text(QStringLiteral("SSRCSQLQRY")).trimmed();
    // Generation needs a source to read: a statement that is not blank, or a plug-in. This is
    // decided once per window; RefreshColumnState() leaves this button alone.
    btnGenerate->setEnabled(!viewing && (!sql.isEmpty() || IsPlugIn(session)));
    FillGridColumnsCombo(dbgrdFields, cboFieldSearch);
    columns_->Columns().First();
    if (!sCurrentFieldName.isEmpty())
        columns_->Locate(sCurrentFieldName);
    RefreshColumnState();
    const bool automatic = bEditAdd || (context_.state && context_.state->bTestOnly);
    if (automatic) {
        // One New, Edit or Generate, then the window closes; it is not seen.
        setWindowOpacity(0);
        // The delay lets the show event finish before a modal editor or close() runs. Without
        // bEditAdd this is a test run and generates; with it, a given sCurrentFieldName means Edit
        // and an empty one means New. close() stands after the catch, so the invisible window goes
        // away after an error as well.
        QTimer::singleShot(50, this, [this] {
            try {
                if (!bEditAdd)
                    Generate();
                else if (!sCurrentFieldName.isEmpty())
                    Edit();
                else
                    New();
            } catch (const std::exception &e) {
                DisplayErrorBox(QString::fromUtf8(e.what()));
            }
            close();
        });
    } else if (QWidget *w = config->window()) {
        // Fits the window over the template window and centres it across. For a template window of
        // 1000 x 700 the size becomes 980 x 660, placed 10 pixels to the right and 20 down. One
        // only 300 wide gives the minimum of 400, which reaches 50 pixels past each side.
        resize(qMax(400, w->width() - 20), qMax(300, w->height() - 40));
        move(w->x() + (w->width() - width()) / 2, w->y() + 20);
    }
    dbgrdFields->setFocus();
}

// Brings the window in line with the current column. The rules are reopened first, since that
// undoes the layout of their grid, and the buttons come last. Does nothing until FormShow() has
// built columns_.
void Tfc_SrcFields::RefreshColumnState()
{
    Tfc_Config *config = Config();
    if (!columns_ || !config)
        return;
    columns_->OpenRules();
    // A reopened data set shows all its fields again.
    ShowColumnListColumns(dbgrdFields);
    ShowSourceRuleColumns(dbgrdRules);
    // These states are more than display: Edit() and Delete() read them back as permission, so
    // they also bind the Enter and Delete keys and the double-click.
    const TSrcColumnButtons b = columns_->Buttons(config->TemplateType());
    btnEdit->setEnabled(b.edit);
    btnNew->setEnabled(b.add);
    btnDelete->setEnabled(b.del);
    btnMvUp->setEnabled(b.up);
    btnMvDown->setEnabled(b.down);
}

// exec() returns only when the editor has closed, so callers can look at the state of the data set
// right afterwards.
void Tfc_SrcFields::OpenEditor()
{
    Tfc_SrcFld editor(*this);
    editor.move(x() + 25, y() + 30);
    editor.exec();
}

void Tfc_SrcFields::New()
{
    columns_->RebuildNameList();
    columns_->NewVirtual();
    OpenEditor();
    TQueryDataSet &ds = columns_->Columns();
    // A data set still in Insert after the editor has closed holds a row that was never posted. It
    // is dropped here so that no half-filled column stays in the list.
    if (ds.State() == TDataSetState::Insert)
        ds.Cancel();
    RefreshColumnState();
    Config()->Session().bSrcFldsLoaded = false;
}

void Tfc_SrcFields::Edit()
{
    // Enter, a double-click and Rules() reach this method without going through the button, so its
    // state is tested here again.
    if (btnEdit->isEnabled()) {
        columns_->RebuildNameList();
        if (!columns_->Columns().IsEmpty() && !columns_->Columns().Eof())
            OpenEditor();
    }
    Config()->Session().bSrcFldsLoaded = false;
    RefreshColumnState();
}

void Tfc_SrcFields::Delete()
{
    if (!btnDelete->isEnabled())
        return;
    TConfigSession &session = Config()->Session();
    session.bSrcFldsLoaded = false;
    TQueryDataSet &ds = columns_->Columns();
    // Only virtual columns can be deleted singly. For a generated column, or an empty list, the
    // command ends without a message.
    if (ds.IsEmpty() || ds.Integer(QStringLiteral("iVertual")) != 1)
        return;
    QString answer;
    AskWarningYesNo(session.dm().Get_Message(14, QStringLiteral("Source virtual Column")), answer);
    if (answer == QLatin1String("No"))
        return;
    try {
        columns_->DeleteVirtual();
    } catch (const std::exception &) {
        // A failed delete is not reported; the list shows what is stored.
    }
    RefreshColumnState();
}

void Tfc_SrcFields::MoveUp()
{
    columns_->MoveUp();
    RefreshColumnState();
}

void Tfc_SrcFields::MoveDown()
{
    columns_->MoveDown();
    RefreshColumnState();
}

// Opens the window of all rules and, if the user picked a column there, goes on to edit that
// column.
void Tfc_SrcFields::Rules()
{
    Tfc_Config *config = Config();
    QString chosen;
    ShowRegisteredWindow(*config->registry, config->Context(), QStringLiteral("Tfc_AllRejRules"), QString(),
                         {{QStringLiteral("Ofc_Config"), QVariant::fromValue<QObject *>(config)}}, this,
                         [&chosen](QWidget *w) {
                             // The choice is read when the dialog finishes, while its property can
                             // still be asked. chosen is a local captured by reference, so this
                             // relies on ShowRegisteredWindow() returning only after the dialog
                             // has finished.
                             QObject::connect(qobject_cast<QDialog *>(w), &QDialog::finished, w, [w, &chosen] {
                                 chosen = w->property("sSrcDestColumnName").toString();
                             });
                         });
    // Locate() moves the current record, so it comes last and runs only if editing is allowed and
    // a name was chosen.
    if (btnEdit->isEnabled() && !chosen.isEmpty() && columns_->Locate(chosen)) {
        // The button still reflects the column that was current before; it has to be renewed for
        // the located one, because Edit() tests it.
        RefreshColumnState();
        Edit();
    }
}

// Replaces the generated columns with those the source delivers now. The query route asks its
// questions here, while the plug-in route asks its own in GenerateFieldsForDLL().
void Tfc_SrcFields::Generate()
{
    TConfigSession &session = Config()->Session();
    session.bSrcFldsLoaded = false;
    // The grid is detached so that it does not follow the rows while they are being rewritten.
    // Every way out, including a refusal and an exception, has to go through reattach(), or the
    // list would stay blank.
    dbgrdFields->SetDataSet(nullptr);
    const auto reattach = [this] {
        dbgrdFields->SetDataSet(&columns_->Columns());
        ShowColumnListColumns(dbgrdFields);
        RefreshColumnState();
        raise();
        activateWindow();
    };
    try {
        if (!IsPlugIn(session)) {
            if (ConfirmYesNo(session.dm().Get_Message(15, QStringLiteral("Source fields"))) != mrYes) {
                reattach();
                return;
            }
            // Asked only when there are virtual columns to lose. The answer is kept in the member
            // for WriteGenerated().
            if (columns_->VirtualCount() > 0)
                bRemoveVitualFlds = ConfirmYesNo(QStringLiteral("Do you want to delete the virtual Columns?")) == mrYes;
            try {
                GenerateFieldsFromDB();
            } catch (const std::exception &e) {
                DisplayErrorBox(QString::fromUtf8(e.what()));
            }
        } else {
            GenerateFieldsForDLL();
        }
    } catch (...) {
        // Mainly for the plug-in route, which can throw while its wait cursor is set; Qt ignores
        // the call when no cursor is set. The exception goes on to the caller, the guarded button
        // or the timer in FormShow(), and is shown there.
        QApplication::restoreOverrideCursor();
        reattach();
        throw;
    }
    reattach();
}

// Runs the source query once and derives the columns from its result. Nothing is written before
// the last line, so each early return and each exception up to there leaves the column list as it
// was.
void Tfc_SrcFields::GenerateFieldsFromDB()
{
    Tfc_Config *config = Config();
    TConfigSession &session = config->Session();
    // Reset first, so that a true left by an earlier run is not taken for this one when the user
    // closes the Source SQL window without binding the values.
    config->bSQLBinded = false;
    const TQueryDataSet &cfg = session.qry_Imp_Cfg();
    const TQueryDataSet &src = session.qry_IMP_SRC();
    const QString sql = cfg.Text(QStringLiteral("SSRCSQLQRY"));
    // Empty parts are dropped, so an empty text gives no parameters and "A,,B" gives two. Only
    // whether the list is empty matters below.
    const QStringList params = cfg.Text(QStringLiteral("sParamListName")).split(u',', Qt::SkipEmptyParts);
    if (!params.isEmpty()) {
        // The Source SQL window asks the values and hands back a statement without rows.
        ShowRegisteredWindow(*config->registry, config->Context(), QStringLiteral("Tfc_SourceSQL"),
                             QStringLiteral("Generate Source Columns"),
                             {{QStringLiteral("Ofc_Config"), QVariant::fromValue<QObject *>(config)},
                              {QStringLiteral("bReGenerateFields"), true},
                              {QStringLiteral("sSQL"), sql},
                              {QStringLiteral("sSection"), QStringLiteral("B_")},
                              {QStringLiteral("bGenerateFields"), true}},
                             this);
        if (!config->bSQLBinded)
            return;
    }
    TTestConnection source = config->OpenSourceConnection();
    // Two cases end here: the connection failed and brings its own error text, or it succeeded but
    // offers nothing to run a query on.
    if (!source.ok || !source.opened()) {
        DisplayErrorBox(source.ok ? QStringLiteral("Source: the source has no database to run the query on")
                                  : source.error);
        return;
    }
    // db refers to a connection held by source, so source is declared before query and outlives
    // it.
    DbConnection &db = source.db ? *source.db : source.textFolder->connection();
    TQueryDataSet query(db);
    if (params.isEmpty()) {
        query.SetSQL(sql);
        // Without parameters nobody is asked: the system variables in the statement get values
        // from the stored source and template records, just so that it can run.
        TDesignQueryValues values;
        values.sSrcDateFmt = src.Text(QStringLiteral("sSrcDateFmt"));
        values.sSrcTimeFmt = src.Text(QStringLiteral("sSrcTimeFmt"));
        values.sSrcDBType = src.Text(QStringLiteral("sDBType"));
        values.iCurrentCounter = cfg.Integer(QStringLiteral("iCurrentCounter"));
        values.sDescription = cfg.Text(QStringLiteral("sDescription"));
        values.sIncFieldLastValue = cfg.Text(QStringLiteral("sIncFieldLastValue"));
        values.sIncFieldType = cfg.Text(QStringLiteral("sIncFieldType"));
        BindDumySystemVariables(query.Statement(), values);
    } else {
        // The Source SQL window left this text and its values on the template window; they belong
        // together and are taken over as a pair.
        query.SetSQL(config->sBoundSql);
        for (const auto &param : config->boundParams)
            query.SetParam(param.first, param.second);
    }
    if (source.textFolder) {
        // A bound statement comes wrapped for its columns alone: the stored one is checked too.
        CheckTextSourceStatement(sql);
        // Placed after both branches, so it rewrites whichever text was set above. For a database
        // source the text stays as it is.
        query.Statement().setSql(
            TSourceQuery::DesignText(db, source.textFolder.get(), query.Statement().sql(), TSourceQuerySettings{}));
    }
    Tfc_PleaseWait &wait = CreatePleaseWait();
    // A run that did not complete, or that left no open result, ends here without touching the
    // columns.
    if (!wait.CallBackQuery(query, this) || !query.Active())
        return;
    // The columns are read from the open result, so this has to come before Close(). The result is
    // then released before the template's own data is written.
    const QList<TGeneratedColumn> generated =
        TSourceColumnsGenerator::FromResult(query, src.Text(QStringLiteral("sDBType")),
                                            src.Text(QStringLiteral("sSrcDateFmt")), src.Text(QStringLiteral("sSrcTimeFmt")));
    query.Close();
    columns_->WriteGenerated(generated, bRemoveVitualFlds);
}

// Takes the columns from the plug-in file instead of a query. Virtual columns are not asked about
// here: WriteGenerated() gets a fixed true where the query route passes the user's answer.
void Tfc_SrcFields::GenerateFieldsForDLL()
{
    TConfigSession &session = Config()->Session();
    if (ConfirmYesNo(session.dm().Get_Message(15, QStringLiteral("Source Columns"))) != mrYes)
        return;
    QString missing;
    // A file that cannot be found is reported by its name in missing, and the method then stops
    // with a message and no change.
    const QString file = columns_->PlugInFile(&missing);
    if (!missing.isEmpty()) {
        DisplayErrorBox(session.dm().Get_Message(37, missing));
        return;
    }
    // Set only after the question and the error box, so they appear with the normal cursor. If the
    // plug-in or the writing throws, Generate() restores it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The plug-in's errors reach the application's error dialog; nothing is changed then.
    const QList<TGeneratedColumn> generated = TSourceColumnsGenerator::ReadPlugInColumns(file);
    columns_->WriteGenerated(generated, true);
    QApplication::restoreOverrideCursor();
}

void Tfc_SrcFields::closeEvent(QCloseEvent *event)
{
    if (columns_) {
        TQueryDataSet &ds = columns_->Columns();
        // A row still being inserted or edited is given up before the template window redraws, so
        // it does not show there. An inactive data set has nothing to cancel.
        if (ds.State() != TDataSetState::Browse && ds.State() != TDataSetState::Inactive)
            ds.Cancel();
        if (bbChangeBachSorting)
            Config()->Session().Mapping().OrderSrcFldBySeq(false);
    }
    // The template window's grids are laid out again for what this window changed.
    if (Tfc_Config *config = Config())
        config->SetGrids();
    Tfc_base::closeEvent(event);
}

// Serves both grids: Enter edits from either one, Delete works only in the column list. Handled
// keys return true, so the grid does not act on them as well.
bool Tfc_SrcFields::eventFilter(QObject *watched, QEvent *event)
{
    // The test of columns_ keeps the keys away from the commands as long as FormShow() has not set
    // up the data.
    if (event->type() == QEvent::KeyPress && columns_) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit();
            return true;
        }
        if (key == Qt::Key_Delete && watched == dbgrdFields) {
            Delete();
            return true;
        }
    }
    // The event is not consumed: after the refresh it still goes on to the base class.
    if ((event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease) && watched == dbgrdFields)
        RefreshColumnState();
    return Tfc_base::eventFilter(watched, event);
}

} // namespace vx::client
