/*
 * Generates a template's sequences from the tables of a chosen profile, or from its masking rows.
 * FormShow looks up the template window that opened this one, opens the profile list and binds the
 * grids; a move to another profile reloads the masking rows and the available tables and drops the
 * chosen ones. Buttons move tables between the two lists, which are sorted again whenever they are
 * refilled. Both import buttons end in runGeneration, which works behind the wait form on separate
 * connections, rereads the template window's sequences and closes this window on success.
 */
#include "fcCopyProfFunctions.h"

#include "GridSearchBar.h"
#include "fcAutoGenConfig.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/GridServices.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucWaitWork.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/AdminWindowParts.h"
#include "client/templates/widgets/SequenceEditorCaller.h"
#include "platform/vxError.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <QVBoxLayout>

namespace vx::client {

namespace {

QPushButton *MakeButton(QWidget *parent, QLayout *layout, const char *name, const QString &caption, int width = 95)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(width, 25);
    // In a dialog an auto-default button would react to Enter typed in an edit field.
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

QGroupBox *MakeGroup(QWidget *parent, const char *name, const QString &title)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QLineEdit *MakeEdit(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

Tfc_CopyProfFunctions::Tfc_CopyProfFunctions(const TShellContext &context, QWidget *parent)
    : Tfc_base(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_CopyProfFunctions"));
    setWindowTitle(QStringLiteral("Generate Configuration"));
    resize(1000, 700);
    HideBaseControls();
    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(6, 6, 6, 6);

    // The profile list.
    grpbxMain = MakeGroup(clientArea(), "grpbxMain", QStringLiteral(" Pathmere Templates "));
    auto *mainColumn = new QVBoxLayout(grpbxMain);
    dbgTemplates = new TMyDBGrid(grpbxMain);
    dbgTemplates->setObjectName(QStringLiteral("dbgTemplates"));
    dbgTemplates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgTemplates->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgTemplates->setSelectionMode(QAbstractItemView::SingleSelection);
    searchBar = new TGridSearchBar(dbgTemplates, grpbxMain);
    mainColumn->addWidget(searchBar);
    mainColumn->addWidget(dbgTemplates, 1);
    column->addWidget(grpbxMain, 2);

    // The options.
    auto *options = new QHBoxLayout();
    grpFunction = MakeGroup(clientArea(), "ckSelect", QStringLiteral(" Function "));
    auto *functionRow = new QVBoxLayout(grpFunction);
    rbMigration = new QRadioButton(QStringLiteral(" Data Migration"), grpFunction);
    rbMasking = new QRadioButton(QStringLiteral(" Data Masking"), grpFunction);
    // Checked before the toggled signal is connected, so ckSelectClick does not run during set-up.
    // The matching start state is therefore set by hand, with the masking group and its button
    // hidden below.
    rbMigration->setChecked(true);
    functionRow->addWidget(rbMigration);
    functionRow->addWidget(rbMasking);
    grpMethod = MakeGroup(clientArea(), "rdMethod", QStringLiteral(" Method "));
    auto *methodRow = new QVBoxLayout(grpMethod);
    rbInsert = new QRadioButton(QStringLiteral(" Insert"), grpMethod);
    rbCopy = new QRadioButton(QStringLiteral(" Copy"), grpMethod);
    rbInsert->setChecked(true);
    methodRow->addWidget(rbInsert);
    methodRow->addWidget(rbCopy);
    gpxWhere = MakeGroup(clientArea(), "gpxWhere", QStringLiteral(" Where "));
    edtWhere = MakeEdit(gpxWhere, "edtWhere");
    (new QVBoxLayout(gpxWhere))->addWidget(edtWhere);
    grpScripts = MakeGroup(clientArea(), "grpScripts", QStringLiteral(" Database-Scripts   "));
    auto *scriptsRow = new QHBoxLayout(grpScripts);
    edtScripts = MakeEdit(grpScripts, "edtScripts");
    scriptsRow->addWidget(edtScripts, 1);
    btnAddJoin = MakeButton(grpScripts, scriptsRow, "btnAddJoin", QStringLiteral("Table Name"), 80);
    grpFldrCode = MakeGroup(clientArea(), "grpFldrCode", QStringLiteral(" Folder Code  "));
    edtFoldrCode = MakeEdit(grpFldrCode, "edtFoldrCode", QStringLiteral("0"));
    edtFoldrCode->setMaxLength(6);
    // The pattern also accepts an empty text, so the folder code can reach the options empty as
    // well as with up to six digits.
    edtFoldrCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    (new QVBoxLayout(grpFldrCode))->addWidget(edtFoldrCode);
    gpPungIn = MakeGroup(clientArea(), "gpPungIn", QStringLiteral(" Plug-In "));
    edtPlugIn_Name = MakeEdit(gpPungIn, "edtPlugIn_Name", QStringLiteral("Run_PowerShell.dll"));
    (new QVBoxLayout(gpPungIn))->addWidget(edtPlugIn_Name);
    // Shown by FormShow only for the destination type "Plug-in". The name goes into the options
    // even while the group is hidden.
    gpPungIn->hide();
    for (QWidget *w : {static_cast<QWidget *>(grpFunction), static_cast<QWidget *>(grpMethod)})
        options->addWidget(w);
    options->addWidget(gpxWhere, 2);
    options->addWidget(grpScripts, 2);
    options->addWidget(grpFldrCode, 1);
    options->addWidget(gpPungIn, 1);
    column->addLayout(options);

    // The two lists with their buttons between, or the masking rows.
    auto *lists = new QHBoxLayout();
    brpbxSrcTables = MakeGroup(clientArea(), "brpbxSrcTables", QStringLiteral(" Available Source Tables "));
    grSelectedTables = MakeGroup(clientArea(), "grSelectedTables", QStringLiteral(" Destination Tables "));
    const auto makeList = [](QGroupBox *group, const char *name) {
        auto *list = new QListWidget(group);
        list->setObjectName(QString::fromLatin1(name));
        // Several rows can be selected at once, with Ctrl or Shift, and moveSelected takes them
        // all together.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // A selected item on the light blue of the suite's lists, in black.
        list->setStyleSheet(QStringLiteral("QListWidget::item { padding-left: 5px; padding-top: 1px; }"
                                           "QListWidget::item:selected { background: rgb(210, 233, 255); color: black; }"));
        (new QVBoxLayout(group))->addWidget(list);
        return list;
    };
    SrcList = makeList(brpbxSrcTables, "SrcList");
    DstList = makeList(grSelectedTables, "DstList");
    // One parent for all the move buttons and the range fields, so that FormShow can disable them
    // and ckSelectClick can hide them in a single call.
    pnlListButtons_ = new QWidget(clientArea());
    auto *listButtons = new QVBoxLayout(pnlListButtons_);
    listButtons->addStretch(1);
    IncludeBtn = MakeButton(pnlListButtons_, listButtons, "IncludeBtn", QStringLiteral(">"), 60);
    IncAllBtn = MakeButton(pnlListButtons_, listButtons, "IncAllBtn", QStringLiteral(">>"), 60);
    ExcludeBtn = MakeButton(pnlListButtons_, listButtons, "ExcludeBtn", QStringLiteral("<"), 60);
    ExAllBtn = MakeButton(pnlListButtons_, listButtons, "ExAllBtn", QStringLiteral("<<"), 60);
    auto *fromGroup = MakeGroup(pnlListButtons_, "GroupBox2", QStringLiteral(" From Table "));
    edtFrom = MakeEdit(fromGroup, "edtFrom", QStringLiteral("1"));
    (new QVBoxLayout(fromGroup))->addWidget(edtFrom);
    auto *toGroup = MakeGroup(pnlListButtons_, "GroupBox3", QStringLiteral(" To Table "));
    edtTo = MakeEdit(toGroup, "edtTo", QStringLiteral("1"));
    (new QVBoxLayout(toGroup))->addWidget(edtTo);
    // Digits only, but an empty field passes too, so TablesInRange may be handed an empty text.
    for (QLineEdit *e : {edtFrom, edtTo})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    listButtons->addWidget(fromGroup);
    listButtons->addWidget(toGroup);
    IncAllBtn2 = MakeButton(pnlListButtons_, listButtons, "IncAllBtn2", QStringLiteral("> Range"), 60);
    listButtons->addStretch(1);
    lists->addWidget(brpbxSrcTables, 1);
    lists->addWidget(pnlListButtons_);
    lists->addWidget(grSelectedTables, 1);
    grMasking = MakeGroup(clientArea(), "grMasking", QStringLiteral(" Selected Data Columns for Masking "));
    dbgMasking = new TMyDBGrid(grMasking);
    dbgMasking->setObjectName(QStringLiteral("dbgMasking"));
    dbgMasking->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(grMasking))->addWidget(dbgMasking);
    // The masking rows share this line with the table lists, and ckSelectClick shows one or the
    // other.
    grMasking->hide();
    lists->addWidget(grMasking, 1);
    column->addLayout(lists, 3);

    auto *bottom = new QHBoxLayout();
    bottom->addStretch(1);
    btnGenerate = MakeButton(clientArea(), bottom, "btnGenerate", QStringLiteral("Import"));
    // Both import buttons carry the same caption, but only one is visible at a time, and each has
    // its own click handler.
    btnDataMasking = MakeButton(clientArea(), bottom, "btnDataMasking", QStringLiteral("Import"));
    btnDataMasking->hide();
    btnClose = MakeButton(clientArea(), bottom, "btnClose", QStringLiteral("Close"));
    column->addLayout(bottom);

    connect(IncludeBtn, &QPushButton::clicked, this, [this] { IncludeBtnClick(); });
    connect(ExcludeBtn, &QPushButton::clicked, this, [this] { ExcludeBtnClick(); });
    connect(IncAllBtn, &QPushButton::clicked, this, [this] { IncAllBtnClick(); });
    connect(ExAllBtn, &QPushButton::clicked, this, [this] { ExAllBtnClick(); });
    connect(IncAllBtn2, &QPushButton::clicked, this, [this] { IncAllBtn2Click(); });
    // One connection covers both choices: the two radio buttons share a parent and exclude each
    // other, so choosing masking also toggles this one.
    connect(rbMigration, &QRadioButton::toggled, this, [this] { ckSelectClick(); });
    connect(btnAddJoin, &QPushButton::clicked, this, [this] {
        // Through the clipboard, which holds the marker afterwards.
        QApplication::clipboard()->setText(QStringLiteral(" _TableName_ "));
        // Pasting inserts at the cursor and replaces a selection, so the marker can go into the
        // middle of a script already typed.
        edtScripts->paste();
    });
    connect(btnGenerate, &QPushButton::clicked, this, [this] { btnGenerateClick(); });
    connect(btnDataMasking, &QPushButton::clicked, this, [this] { btnDataMaskingClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // A click or key on the available list names the position as the range's end.
    connect(SrcList, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item, and the old range end then stays. Rows
        // count from 0 and table positions from 1, so row 4 sets the end to 5.
        if (row >= 0) {
            SrcList->setToolTip(QStringLiteral(" Table %1 ").arg(row + 1));
            edtTo->setText(QString::number(row + 1));
        }
    });

    // Held in a member that btnGenerateClick calls, so the source of the statement can be
    // exchanged without touching the generation.
    askStatement = [this]() -> QString {
        auto *dialog = new Tfc_AutoGenConfig(context_, this);
        // The statement is read after the dialog has closed, so closing must not delete it; the
        // explicit delete below does that.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->exec();
        const QString text = dialog->Statement();
        delete dialog;
        return text;
    };
}

Tfc_CopyProfFunctions::~Tfc_CopyProfFunctions()
{
    // The datasets are members and are destroyed before the child widgets, so both grids have to
    // release them here.
    dbgTemplates->SetDataSet(nullptr);
    dbgMasking->SetDataSet(nullptr);
}

void Tfc_CopyProfFunctions::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    // Only the first show opens the queries; a later one keeps the profile and the tables already
    // chosen.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

QString Tfc_CopyProfFunctions::destType() const
{
    // Empty without a template window, which FormShow treats as a destination that is neither
    // "File" nor "Plug-in".
    return editor_ ? editor_->Session().qry_IMP_DEST().Text(QStringLiteral("sDBType")) : QString();
}

void Tfc_CopyProfFunctions::FormShow()
{
    // The opener has to set this property before the first show. Without it editor_ stays null and
    // the window reports an error below.
    editor_ = SequenceEditorCallerOf(property("Ofc_Config"));
    if (editor_) {
        // Sized on the template window: 40 less high, 20 below its top, centred across it.
        const QRect frame = editor_->Window()->geometry();
        // A template window 1200 wide and 900 high at (50, 100) puts this one, 1000 wide, at (150,
        // 120) with a height of 860. The height does not fall below 400: a template window 420
        // high would give 380, so 400 is used.
        setGeometry(frame.left() + (frame.width() - width()) / 2, frame.top() + 20, width(),
                    std::max(400, frame.height() - 40));
    }
    SrcList->clear();
    try {
        // Missing requirements are thrown as the same error type the handler below catches, so
        // they share one message heading and one way of disabling the window.
        if (!editor_)
            throw EVxError(QStringLiteral("The window needs the template window that opens it."));
        if (!context_.dm || !context_.dm->dbPathmere)
            throw EVxError(QStringLiteral("No Pathmere database is connected."));
        DbConnection &pathmere = *context_.dm->dbPathmere;
        const QString level = context_.state ? context_.state->sMaxClassViewLevel : QString();
        const QString caveats = context_.state ? context_.state->sCaveats : QString();
        qry_AllPth_SourceDB_ = std::make_unique<TQueryDataSet>(pathmere);
        qry_AllPth_SourceDB_->SetSQL(TProfileGeneration::ProfileListSql(level, caveats));
        qry_AllPth_SourceDB_->SetParam(QStringLiteral("sRecord_Type"), QStringLiteral("DB_REG"));
        qry_AllPth_SourceDB_->SetParam(QStringLiteral("sDBType"),
                                       editor_->Session().qry_IMP_SRC().Text(QStringLiteral("SDBTYPE")));
        // Only prepared here; profileChanged sets its parameter and opens it for the current
        // profile.
        Qry_Masking_ = std::make_unique<TQueryDataSet>(pathmere);
        Qry_Masking_->SetSQL(QStringLiteral("select * from Pth_Masking\nwhere iSourceDBCode=:iSourceDBCode\n"
                                            "order by sTablesName,sFieldName"));
        // Attached once Qry_Masking_ exists, because the handler uses that query and opening the
        // list may already move the cursor.
        qry_AllPth_SourceDB_->AfterScroll = [this](TQueryDataSet &) { profileChanged(); };
        qry_AllPth_SourceDB_->Open();
        qry_AllPth_SourceDB_->FetchAll();
        dbgTemplates->SetDataSet(qry_AllPth_SourceDB_.get());
        dbgMasking->SetDataSet(Qry_Masking_.get());
        // Loads the first profile whether or not the opening has triggered the handler. With no
        // profiles it returns at once, and the lists stay empty.
        profileChanged();
        searchBar->FillColumns();
        SetButtons();
    } catch (const EVxError &e) {
        // Qt ignores this call when no override cursor is set, so it does no harm if the error
        // came before one.
        QApplication::restoreOverrideCursor();
        DisplayErrorBox("Invalid Pathmere configuration\n" + e.message());
        // The window stays open after the error, but tables can no longer be moved or generated
        // from.
        btnGenerate->setEnabled(false);
        pnlListButtons_->setEnabled(false);
    }
    ApplyGridStyle(dbgTemplates);
    // The layout by the template's destination type.
    const QString type = destType();
    const bool file = type == u"File";
    for (QWidget *w : {static_cast<QWidget *>(gpxWhere), static_cast<QWidget *>(grpScripts),
                       static_cast<QWidget *>(grpMethod), static_cast<QWidget *>(grpFunction)})
        w->setVisible(!file);
    grpFldrCode->setVisible(file);
    gpPungIn->setVisible(type == u"Plug-in");
}

void Tfc_CopyProfFunctions::profileChanged()
{
    // Scrolling can be reported while the list is not yet open or holds no rows, and there is then
    // no profile to read.
    if (!qry_AllPth_SourceDB_ || !qry_AllPth_SourceDB_->Active() || qry_AllPth_SourceDB_->RecordCount() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunShowingError([this] {
        // Kept in the member, because both kinds of generation later take the profile from it and
        // not from the grid.
        iSourceDBCode = qry_AllPth_SourceDB_->Number(QStringLiteral("iSourceDBCode"));
        // The query is closed before its parameter changes and opened again, so that the rows
        // belong to the new profile.
        Qry_Masking_->Close();
        Qry_Masking_->SetParam(QStringLiteral("iSourceDBCode"), iSourceDBCode);
        Qry_Masking_->Open();
        Qry_Masking_->FetchAll();
        ShowAdminGrid(dbgMasking, {{"sTablesPrifix", "Table Prefix", 80},
                                   {"sTablesName", "Table Name", 220},
                                   {"sFieldName", "Column Name", 220},
                                   {"sMaskingType", "Masking Type", 200},
                                   {"sEncKey", "Masking Key", 100},
                                   {"sCustomFld1", "Masking List", 220},
                                   {"sCustomFld2", "Primary Key", 300},
                                   {"sFieldType", "Column Type", 120},
                                   {"sOriginalType", "Original Column Type", 120}});
        // The chosen tables came from the previous profile and must not be generated under the new
        // one.
        DstList->clear();
        setItems(SrcList, TProfileGeneration::ProfileTables(*context_.dm->dbPathmere, iSourceDBCode));
    });
    QApplication::restoreOverrideCursor();
    // Reset after the lists are filled, because a change of the current row on the available list
    // also writes to the range end.
    edtFrom->setText(QStringLiteral("1"));
    edtTo->setText(QStringLiteral("1"));
    // Needed here since a profile without tables has to turn the move buttons off, and the emptied
    // destination list turns the import off.
    SetButtons();
}

// ---- the two lists --------------------------------------------------------------------------

QStringList Tfc_CopyProfFunctions::itemsOf(const QListWidget *list)
{
    // Returns the texts as a copy, so a caller can clear or refill the list it has just read.
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

void Tfc_CopyProfFunctions::setItems(QListWidget *list, const QStringList &items)
{
    // The items arrive fully built, so they may come from the very list that is cleared here.
    // Sorting on every refill puts returned tables back in their place and not at the end.
    list->clear();
    list->addItems(TProfileGeneration::SortedTables(items));
}

QStringList Tfc_CopyProfFunctions::ChosenTables() const { return itemsOf(DstList); }
QStringList Tfc_CopyProfFunctions::AvailableTables() const { return itemsOf(SrcList); }

void Tfc_CopyProfFunctions::moveSelected(QListWidget *from, QListWidget *to)
{
    int first = -1;
    QStringList moved, kept;
    // Splits the list into moved and kept rows and remembers the first moved one. With A, B, C, D
    // and B and D selected, first is 1, B and D move, and A and C stay.
    for (int i = 0; i < from->count(); ++i) {
        if (from->item(i)->isSelected()) {
            first = first < 0 ? i : first;
            moved << from->item(i)->text();
        } else {
            kept << from->item(i)->text();
        }
    }
    setItems(to, itemsOf(to) + moved);
    setItems(from, kept);
    from->setFocus();
    // Puts the cursor where the first moved row was, or on the last row if the list is now
    // shorter. After C and D leave A to D, first is 2 and two rows remain, so row min(2, 1) = 1
    // becomes current. With nothing selected first is -1 and row 0 is taken. On the available list
    // this can move the range end too.
    if (from->count() > 0)
        from->setCurrentRow(std::min(std::max(first, 0), from->count() - 1));
    SetButtons();
}

void Tfc_CopyProfFunctions::IncludeBtnClick() { moveSelected(SrcList, DstList); }
void Tfc_CopyProfFunctions::ExcludeBtnClick() { moveSelected(DstList, SrcList); }

void Tfc_CopyProfFunctions::IncAllBtnClick()
{
    // The destination is filled before the source is cleared; the other way round the tables would
    // be lost.
    setItems(DstList, itemsOf(DstList) + itemsOf(SrcList));
    SrcList->clear();
    SrcList->setFocus();
    SetButtons();
}

void Tfc_CopyProfFunctions::ExAllBtnClick()
{
    // The same order as in IncAllBtnClick, in the other direction: copy the tables first, then
    // clear.
    setItems(SrcList, itemsOf(SrcList) + itemsOf(DstList));
    DstList->clear();
    DstList->setFocus();
    SetButtons();
}

void Tfc_CopyProfFunctions::IncAllBtn2Click()
{
    // The range refers to positions in the list as it stands now, so it is worked out on a copy
    // taken before either list changes.
    const QStringList available = itemsOf(SrcList);
    const QStringList moved = TProfileGeneration::TablesInRange(available, edtFrom->text(), edtTo->text());
    QStringList kept = available;
    // Removes one entry for each moved table, so if a name is listed twice and moved once, the
    // other entry stays available.
    for (const QString &t : moved)
        kept.removeOne(t);
    setItems(DstList, itemsOf(DstList) + moved);
    setItems(SrcList, kept);
    SetButtons();
}

void Tfc_CopyProfFunctions::SetButtons()
{
    // The buttons depend only on the two counts, so whatever changes a list has to end with this
    // call.
    const bool available = SrcList->count() > 0, chosen = DstList->count() > 0;
    IncludeBtn->setEnabled(available);
    IncAllBtn->setEnabled(available);
    IncAllBtn2->setEnabled(available);
    ExcludeBtn->setEnabled(chosen);
    ExAllBtn->setEnabled(chosen);
    btnGenerate->setEnabled(chosen);
}

void Tfc_CopyProfFunctions::ckSelectClick()
{
    const bool migration = rbMigration->isChecked();
    // Masking takes its input from the profile's rows alone, so the table lists, the method, the
    // where text and the scripts are hidden along with the migration import.
    for (QWidget *w : {static_cast<QWidget *>(brpbxSrcTables), static_cast<QWidget *>(grSelectedTables),
                       static_cast<QWidget *>(pnlListButtons_), static_cast<QWidget *>(btnGenerate),
                       static_cast<QWidget *>(grpMethod), static_cast<QWidget *>(gpxWhere),
                       static_cast<QWidget *>(grpScripts)})
        w->setVisible(migration);
    grMasking->setVisible(!migration);
    btnDataMasking->setVisible(!migration);
}

// ---- generation -----------------------------------------------------------------------------

bool Tfc_CopyProfFunctions::runGeneration(const std::function<void(TProfileGeneration &)> &work)
{
    // False without a message means that there is no template window or no Pathmere database; a
    // failed run also returns false, after showing its error.
    if (!editor_ || !context_.dm || !context_.dm->dbPathmere)
        return false;
    TConfigSession &session = editor_->Session();
    // The template's code and version are read before the work starts, so the worker does not have
    // to ask the session for them.
    const qint64 code = session.uc_Config().iMainCode, ver = session.uc_Config().iVerNum_Current;
    const DbConnection *pathmereBase = context_.dm->dbPathmere.get();
    const DbConnection *repositoryBase = context_.dm->dbMain.get();
    // Keeps a second run from being started while this one works. Only the failure path enables
    // the window again, since success closes it.
    setEnabled(false);
    std::exception_ptr error;
    try {
        // The buffer on the worker's own connection; the profile and the counters on two more.
        CreatePleaseWait(window()).CallBack(
            this,
            [&](TWaitWorkContext &worker) {
                // Opened inside the work function, so these connections are used only there. They
                // are declared before the generation that refers to them and are therefore
                // destroyed after it.
                const std::unique_ptr<DbConnection> pathmere = pathmereBase->openSibling();
                const std::unique_ptr<DbConnection> counters = repositoryBase->openSibling();
                TProfileGeneration generation(*pathmere, worker.Connection(), *counters, code, ver);
                work(generation);
            },
            &session.Buffer().Connection());
    } catch (...) {
        // The error is kept and shown later, so that the sequences are reread in both cases.
        error = std::current_exception();
    }
    QApplication::restoreOverrideCursor();
    // The sequences written, also those before a failure, show in the template window.
    RunShowingError([&] {
        // The rows were written through another connection, so the query is closed and opened to
        // read them; First then puts the cursor on the first sequence.
        session.qry_Imp_Cfg().Close();
        session.qry_Imp_Cfg().Open();
        session.qry_Imp_Cfg().First();
    });
    if (error) {
        DisplayErrorBox(WaitErrorText(ExceptionText(error)));
        // The window stays open with its choices, so the user can correct them and try again.
        setEnabled(true);
        return false;
    }
    close();
    return true;
}

void Tfc_CopyProfFunctions::btnGenerateClick()
{
    // Asked before anything else: an empty statement, as after Cancel, ends the click with no
    // option read and nothing generated.
    const QString statement = askStatement ? askStatement() : QString();
    if (statement.isEmpty())
        return;
    // The texts are taken as typed, including those of groups the current destination type hides.
    TGenerationOptions options;
    options.sStatement = statement;
    options.sWhere = edtWhere->text();
    options.sScripts = edtScripts->text();
    options.bCopy = rbCopy->isChecked();
    options.sFolderCode = edtFoldrCode->text();
    options.sPlugInName = edtPlugIn_Name->text();
    options.sDestType = destType();
    // The property holds a plain QObject, so the cast finds out whether it also offers the date
    // and time formats. If it does not, both formats keep the defaults of the options.
    if (auto *window = dynamic_cast<TConfigSessionWindow *>(property("Ofc_Config").value<QObject *>())) {
        options.sDestDateFmt = window->DestDateFormat();
        options.sDestTimeFmt = window->DestTimeFormat();
    }
    iRunType = TProfileGeneration::RunTypeOf(options.sDestType);
    // The tables and the profile code are copied into locals, so the work reads neither the lists
    // nor the window's members.
    const QStringList tables = ChosenTables();
    const double profile = iSourceDBCode;
    // The lambda holds these locals by reference, which needs runGeneration to return only after
    // the work has ended.
    runGeneration([&](TProfileGeneration &g) { g.GenerateConfiguration(profile, tables, options); });
}

void Tfc_CopyProfFunctions::btnDataMaskingClick()
{
    // Only the profile code is passed: the chosen tables, the statement and the other options have
    // no part in the masking run, so no statement is asked for.
    const double profile = iSourceDBCode;
    runGeneration([&](TProfileGeneration &g) { g.GenerateMaskingConfiguration(profile); });
}

} // namespace vx::client
