/*
 * Builds and runs an editor window for SQL texts and mapping scripts held in one field of a
 * configuration row. The constructor lays out the widgets, and the first show reads the fields the
 * caller has set, loads the text and picks the controls for that section. Typed text, dropped
 * names, buttons and catalogue entries all end up in txtEditor. Saving goes through save_, script
 * checks through a lazily made engine, and long runs through a worker behind the wait form. Hooks
 * supply the source columns, SQL tests and repository, so they must be set before the window is
 * first shown.
 */
#include "fcMemoEdit.h"

#include "CatalogueList.h"
#include "FindDialogBase.h"
#include "NameDrag.h"
#include "ReferenceGrids.h"
#include "client/common/widgets/FileDialogs.h"
#include "fcMappingFunParam.h"
#include "fcFindDialog.h"
#include "fcFindReplaceDialog.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/CodeEditor.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/mapping/ucEditorLayout.h"
#include "client/mapping/ucFunctionCatalogue.h"
#include "client/shell/ucMainState.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "platform/vxError.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QFileDialog>
#include <QGridLayout>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vx::client {

namespace {
const QString kSourceSqlColumn = QStringLiteral("SSRCSQLQRY");
}

// Builds the widgets without looking at the row or the section, since fields such as sPrefix,
// bViewMode and Hooks are filled in by the caller afterwards; showEvent does what depends on them.
// The dm and state pointers in the context may be null, so each use tests them first.
Tfc_MemoEdit::Tfc_MemoEdit(QWidget *parent, const TShellContext &context) : Tfc_base(parent), context_(context)
{
    resize(900, 560);
    auto *layout = new QHBoxLayout(clientArea());
    layout->setContentsMargins(2, 2, 2, 2);
    auto *left = new QVBoxLayout;
    pnlCatalogue = buildCatalogue();
    left->addWidget(pnlCatalogue);
    txtEditor = new CodeEditor;
    txtEditor->LoadHighlighter(QStringLiteral("SQLKeywords.edt"), QStringLiteral("Color.scm"));
    // A row's name dropped on the text goes in at the drop point (in place of a selection),
    // followed by ", " while Shift is held.
    txtEditor->SetDropTextProvider([](const QMimeData *mime, Qt::KeyboardModifiers modifiers) {
        // An empty name is handed back unchanged even with Shift down, so a drop without a name
        // does not leave a stray ", ". CUST_ID dropped with Shift gives "CUST_ID, ".
        const QString name = DroppedName(mime);
        return name.isEmpty() || !(modifiers & Qt::ShiftModifier) ? name : name + QStringLiteral(", ");
    });
    txtEditor->viewport()->setAcceptDrops(true);
    left->addWidget(txtEditor, 1);
    grpVariables = new QGroupBox(QStringLiteral(" Processing Engine Variables "));
    auto *variables = new QVBoxLayout(grpVariables);
    memVariables = new QPlainTextEdit;
    memVariables->setReadOnly(true);
    variables->addWidget(memVariables);
    grpVariables->setMaximumHeight(150);
    // Stays hidden until ValidateClick has a successful check whose variables it can show.
    grpVariables->hide();
    left->addWidget(grpVariables);
    layout->addLayout(left, 1);
    pnlReference = buildReferencePanel();
    layout->addWidget(pnlReference);

    pnlParams = new QGroupBox(QStringLiteral(" SQL Parameters "));
    auto *params = new QGridLayout(pnlParams);
    edtParamName = new QLineEdit;
    cmbParamType = new QComboBox;
    // The blank first entry means that no type has been chosen; the handlers below go back to
    // index 0 to clear the choice, so it must stay first.
    cmbParamType->addItem(QString());
    cmbParamType->addItems(SqlParameterTypes());
    btnAddParam = new QPushButton(QStringLiteral("Add"));
    btnAddParam->setToolTip(QStringLiteral(" Add Parameter "));
    btnAddParam->setEnabled(false);
    btnDelParam = new QPushButton(QStringLiteral("Delete"));
    btnDelParam->setToolTip(QStringLiteral(" Delete Parameter "));
    grdParams = new QTableWidget(0, 2);
    grdParams->setHorizontalHeaderLabels({QStringLiteral(" Parameter Name"), QStringLiteral(" Parameter Type")});
    grdParams->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdParams->verticalHeader()->hide();
    grdParams->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdParams->setEditTriggers(QAbstractItemView::NoEditTriggers);
    params->addWidget(new QLabel(QStringLiteral("Name")), 0, 0);
    params->addWidget(edtParamName, 0, 1);
    params->addWidget(new QLabel(QStringLiteral("Type")), 1, 0);
    params->addWidget(cmbParamType, 1, 1);
    auto *paramButtons = new QHBoxLayout;
    paramButtons->addWidget(btnAddParam);
    paramButtons->addWidget(btnDelParam);
    params->addLayout(paramButtons, 2, 1);
    params->addWidget(grdParams, 3, 0, 1, 2);
    pnlParams->setFixedWidth(280);
    layout->addWidget(pnlParams);

    btnValidate = new QPushButton(QStringLiteral("Validate"), BottomPanelBase);
    btnValidate->setToolTip(QStringLiteral("  Validate Scripts  "));
    btnValidate->setGeometry(8, 4, 90, 25);
    btnRunCount = new QPushButton(QStringLiteral("Validation times"), BottomPanelBase);
    btnRunCount->setGeometry(104, 4, 110, 25);
    cmbRunCount = new QComboBox(BottomPanelBase);
    cmbRunCount->addItems(ValidationRunCounts());
    cmbRunCount->setGeometry(218, 4, 80, 25);
    btnSave = new QPushButton(QStringLiteral("Save"), BottomPanelBase);
    btnSave->setGeometry(304, 4, 85, 25);
    lblLine = new QLabel(QStringLiteral(" Ln: 1"), BottomPanelBase);
    lblLine->setGeometry(400, 8, 70, 18);
    lblColumn = new QLabel(QStringLiteral(" Col: 1"), BottomPanelBase);
    lblColumn->setGeometry(470, 8, 70, 18);
    cmbZoom = new QComboBox(BottomPanelBase);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    // The font size travels as the item's data, so the handler below never has to parse the
    // caption. The handler is connected after the filling, because adding the first item already
    // changes the current index.
    for (const TZoomEntry &zoom : ScriptEditorZoomEntries())
        cmbZoom->addItem(zoom.caption, zoom.fontSize);
    cmbZoom->setGeometry(546, 4, 70, 25);
    connect(cmbZoom, &QComboBox::currentIndexChanged, this,
            [this](int index) { txtEditor->SetFontSize(cmbZoom->itemData(index).toInt()); });
    StatusBarBase->hide();

    connect(txtEditor, &CodeEditor::caretMoved, this, [this](int line, int column) {
        lblLine->setText(QStringLiteral(" Ln: %1").arg(line));
        lblColumn->setText(QStringLiteral(" Col: %1").arg(column));
    });
    connect(btnValidate, &QPushButton::clicked, this, &Tfc_MemoEdit::ValidateClick);
    // Clicking the button steps the list on by one and wraps at the end: with three entries, index
    // 2 goes to (2 + 1) % 3 = 0. The list must not be empty, or the remainder would divide by
    // zero.
    connect(btnRunCount, &QPushButton::clicked, this,
            [this] { cmbRunCount->setCurrentIndex((cmbRunCount->currentIndex() + 1) % cmbRunCount->count()); });
    connect(btnSave, &QPushButton::clicked, this, &Tfc_MemoEdit::SaveClick);
    connect(btnAddParam, &QPushButton::clicked, this, &Tfc_MemoEdit::AddParamClick);
    connect(btnDelParam, &QPushButton::clicked, this, &Tfc_MemoEdit::DelParamClick);
    // A name starting with "@" is fixed to STRING: "@P1" selects that type, locks the list and
    // enables Add. "P1" clears the type, unlocks the list and leaves Add disabled until a type is
    // picked. The type is cleared on every edit of such a name, so the name has to be typed first.
    connect(edtParamName, &QLineEdit::textEdited, this, [this](const QString &name) {
        const bool at = name.trimmed().startsWith(u'@');
        cmbParamType->setCurrentIndex(at ? cmbParamType->findText(QStringLiteral("STRING")) : 0);
        cmbParamType->setEnabled(!at && !name.trimmed().isEmpty());
        // Comes last because setCurrentIndex above may run the type list's own handler, which also
        // sets this button.
        btnAddParam->setEnabled(at);
    });
    connect(cmbParamType, &QComboBox::currentIndexChanged, this,
            [this] { btnAddParam->setEnabled(!cmbParamType->currentText().isEmpty()); });

    popupMenu = new QMenu(this);
    popupMenu->addAction(QStringLiteral("Cut"), txtEditor, &CodeEditor::cut);
    popupMenu->addAction(QStringLiteral("Copy"), txtEditor, &CodeEditor::copy);
    popupMenu->addAction(QStringLiteral("Paste"), txtEditor, &CodeEditor::paste);
    popupMenu->addAction(QStringLiteral("Select All"), txtEditor, [this] { txtEditor->selectAll(); });
    popupMenu->addSeparator();
    actFind = popupMenu->addAction(QStringLiteral("Find..."), this, [] { fc_FindDialog().show(); });
    actReplace = popupMenu->addAction(QStringLiteral("Replace..."), this, [] { fc_FindReplaceDialog().show(); });
    actImport = popupMenu->addAction(QStringLiteral("Import..."), this, &Tfc_MemoEdit::ImportClick);
    popupMenu->addSeparator();
    actUpperCase = popupMenu->addAction(QStringLiteral("Uppercase"), this, [this] { ConvertSelection(true); });
    actLowerCase = popupMenu->addAction(QStringLiteral("Lowercase"), this, [this] { ConvertSelection(false); });
    actSourceColumns = popupMenu->addAction(QStringLiteral("Source Columns"), this, &Tfc_MemoEdit::SourceColumnsClick);
    // Shown again by showEvent for the header SQL section alone.
    actSourceColumns->setVisible(false);
    // The selection can change between two openings of the menu, so the case actions are set each
    // time it is about to appear.
    connect(popupMenu, &QMenu::aboutToShow, this, [this] {
        actUpperCase->setEnabled(txtEditor->hasSelectedText());
        actLowerCase->setEnabled(txtEditor->hasSelectedText());
    });
    // The custom policy makes the editor emit a request that opens popupMenu instead of its own
    // menu. In view mode showEvent switches the policy to no menu at all.
    txtEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(txtEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popupMenu->popup(txtEditor->mapToGlobal(at)); });
    // Held in a callable member, so the way a file is chosen can be replaced without touching
    // ImportClick. It returns false on cancel and fills both arguments just when it returns true.
    ChooseImportFile = [this](QString &fileName, TTextEncoding &encoding) {
        QFileDialog dialog(this, QString(), StartFolder());
        NameOnlyFileTypes(dialog);
        dialog.setNameFilters({QStringLiteral("SQL File (*.sql)"), QStringLiteral("Text File (*.txt)"),
                               QStringLiteral("All Files (*)")});
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Qt's own dialog is needed here: a native one has no Qt grid layout to which the encoding
        // row could be added.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto *encodings = new QComboBox(&dialog);
        // The order of these entries must match the TTextEncoding enumerators, as the chosen index
        // is cast straight to that type below.
        encodings->addItems({QStringLiteral("UTF-8"), QStringLiteral("UTF-16 LE"), QStringLiteral("UTF-16 BE"),
                             QStringLiteral("ANSI (Windows-1252)")});
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
            // rowCount() is the first row past the existing ones, so the encoding line goes below
            // the dialog's own controls.
            const int row = grid->rowCount();
            grid->addWidget(new QLabel(QStringLiteral("Encoding:"), &dialog), row, 0);
            grid->addWidget(encodings, row, 1);
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        fileName = dialog.selectedFiles().first();
        encoding = TTextEncoding(encodings->currentIndex());
        return true;
    };

    auto *validate = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(validate, &QShortcut::activated, this, &Tfc_MemoEdit::ValidateClick);
    for (const QKeySequence &key : {QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_F)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [] { fc_FindDialog().show(); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this), &QShortcut::activated, this,
            [] { fc_FindReplaceDialog().show(); });
}

Tfc_MemoEdit::~Tfc_MemoEdit()
{
    // A new sequence row has no source columns to regenerate yet.
    if (bInsert && context_.state)
        context_.state->bTestOnly = false;
}

// Builds the side panel hidden and without a parent; the constructor's layout takes it over.
// showEvent decides whether it appears and fills the source columns then, because the column hook
// is not yet set while the constructor runs.
QWidget *Tfc_MemoEdit::buildReferencePanel()
{
    auto *panel = new QWidget;
    auto *box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    grdSrcFields = new QTableWidget(0, 1);
    grdSrcFields->setHorizontalHeaderLabels({QStringLiteral("Source Columns")});
    grdSrcFields->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdSrcFields->verticalHeader()->hide();
    grdSrcFields->verticalHeader()->setDefaultSectionSize(20);
    grdSrcFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSrcFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double-clicked name goes in at the caret, followed by a blank into an empty text.
    const auto insertName = [this](const QString &name) {
        if (!name.trimmed().isEmpty())
            InsertOperator(txtEditor->Text().isEmpty() ? name + u' ' : name);
    };
    // A cell that has no item gives an empty name, which insertName then ignores.
    const auto sourceName = [this](int row) {
        return grdSrcFields->item(row, 0) ? grdSrcFields->item(row, 0)->text().trimmed() : QString();
    };
    // Both helpers are captured by value, since the connection outlives this function and
    // references to its locals would dangle.
    connect(grdSrcFields, &QTableWidget::cellDoubleClicked, this,
            [insertName, sourceName](int row, int) { insertName(sourceName(row)); });
    MakeNameDragSource(grdSrcFields, 4, sourceName);
    auto *grids = new QSplitter(Qt::Vertical);
    grids->addWidget(grdSrcFields);
    // The data module's reference lists.
    Tdm_main *dm = context_.dm;
    dbgPatnGrps = CreateReferenceGrid(grids, QStringLiteral("dbgPatnGrps"), QStringLiteral("Regular Expression Tables"),
                                      dm ? dm->tb_Sys_Pattrn_Grp : nullptr);
    dbgrdDictionary = CreateReferenceGrid(grids, QStringLiteral("dbgrdDictionary"), QStringLiteral("Translation Tables "),
                                          dm ? dm->tb_Sys_Dic_Hdr : nullptr);
    dbgGrps = CreateReferenceGrid(grids, QStringLiteral("dbgGrps"), QStringLiteral("Business Groups"),
                                  dm ? dm->tb_Sys_Grp_Hdr : nullptr);
    // Several groups may be chosen for the catalogue's group-name lists.
    dbgGrps->setSelectionBehavior(QAbstractItemView::SelectRows);
    // selectedGroups() asks for selected rows, which counts a row just when it is selected across
    // its whole width; the row behaviour set above guarantees that.
    dbgGrps->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (TMyDBGrid *grid : {dbgPatnGrps, dbgrdDictionary, dbgGrps}) {
        connect(grid, &QAbstractItemView::doubleClicked, this,
                [insertName, grid](const QModelIndex &index) { insertName(RowName(grid, index.row())); });
        MakeNameDragSource(grid, 4, [grid](int row) { return RowName(grid, row); });
    }
    grids->setStretchFactor(0, 2);
    box->addWidget(grids, 1);
    auto *operators = new QGridLayout;
    operators->setSpacing(2);
    int i = 0;
    for (const TOperatorButton &b : OperatorButtons()) {
        // The label is trimmed but the click inserts the untrimmed text: " + " is shown as "+" and
        // still goes in with its blanks. A text made of blanks alone keeps them as its label.
        auto *button = new QPushButton(b.text.trimmed().isEmpty() ? b.text : b.text.trimmed());
        button->setToolTip(b.hint);
        // Without focus of its own the button leaves the keyboard focus where it was, normally in
        // the text.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedHeight(22);
        // The text is copied into the handler because b refers to a list element that need not
        // exist once the loop is over.
        connect(button, &QPushButton::clicked, this, [this, text = b.text] { InsertOperator(text); });
        // Five buttons to a row: number 7 lands in row 7 / 5 = 1, column 7 % 5 = 2.
        operators->addWidget(button, i / 5, i % 5);
        ++i;
    }
    box->addLayout(operators);
    auto *statements = new QGridLayout;
    // The captions double as keys: StatementClick compares against "End." and passes the others to
    // StatementText, so a caption changed here has to be changed there too.
    const QStringList captions{QStringLiteral("If"), QStringLiteral("If .. Else"), QStringLiteral("While .. Do"),
                               QStringLiteral("End.")};
    for (int k = 0; k < captions.size(); ++k) {
        auto *button = new QPushButton(captions.at(k));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, caption = captions.at(k)] { StatementClick(caption); });
        statements->addWidget(button, k / 2, k % 2);
    }
    box->addLayout(statements);
    panel->setFixedWidth(260);
    panel->hide();
    return panel;
}

// Refills the grid from the column hook, one row per column and in the hook's order. The table
// takes ownership of the items and deletes those they replace.
void Tfc_MemoEdit::fillSourceFields()
{
    const QList<TScriptColumn> cols = columns();
    grdSrcFields->setRowCount(int(cols.size()));
    for (int r = 0; r < cols.size(); ++r) {
        auto *item = new QTableWidgetItem(cols.at(r).sFldName);
        // Virtual columns are written in the source grid's own colour.
        if (cols.at(r).bVirtual)
            item->setForeground(QColor(0x00, 0x70, 0xA6));
        grdSrcFields->setItem(r, 0, item);
    }
    // A current cell from the start gives currentSourceColumn() a name before the user has clicked
    // anything. With no columns there is no current cell, and that method returns an empty string.
    if (!cols.isEmpty())
        grdSrcFields->setCurrentCell(0, 0);
}

// Puts the row into edit state if that is allowed and tells whether it is in edit or insert state
// afterwards. A row already being edited passes at once, before the template and view mode tests.
bool Tfc_MemoEdit::editRow()
{
    if (rowEditing())
        return true;
    if (!row() || !bTemplateEditable || bViewMode)
        return false;
    row()->Edit();
    // The state is read again instead of assuming that Edit() took effect.
    return rowEditing();
}

// The common way into the text for operators, double-clicked names and catalogue entries. A
// read-only editor returns before the clipboard is touched, so the user's clipboard survives a
// refused insertion.
void Tfc_MemoEdit::InsertOperator(const QString &text)
{
    if (txtEditor->IsReadOnly())
        return;
    // The inserted text stays on the clipboard, as a paste would leave it.
    QGuiApplication::clipboard()->setText(text);
    txtEditor->InsertAtCaret(text);
    txtEditor->setFocus();
}

void Tfc_MemoEdit::StatementClick(const QString &caption)
{
    // The read-only test comes first so that a refused click does not put the row into edit state.
    if (txtEditor->IsReadOnly() || !editRow())
        return;
    if (caption == u"End.") {
        // The ending belongs to the script as a whole, so the text is replaced instead of
        // inserting at the caret. Replacing it loses the caret position, hence the move to the end
        // of the document.
        txtEditor->SetText(AppendScriptEnd(txtEditor->Text()));
        txtEditor->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    } else {
        txtEditor->InsertAtCaret(StatementText(caption));
    }
    txtEditor->setFocus();
}

void Tfc_MemoEdit::ConvertSelection(bool upper)
{
    if (txtEditor->IsReadOnly() || !txtEditor->hasSelectedText())
        return;
    if (upper)
        txtEditor->UpperCaseSelection();
    else
        txtEditor->LowerCaseSelection();
    // The result is not needed, as the text has already been converted; the call just brings the
    // row into edit state where that is allowed.
    editRow();
}

// Replaces the whole text with a select built from the source column names, in the order the hook
// returns them.
void Tfc_MemoEdit::SourceColumnsClick()
{
    QStringList names;
    for (const TScriptColumn &c : columns())
        names << c.sFldName;
    txtEditor->SetText(SourceColumnsSelectText(names));
}

void Tfc_MemoEdit::ImportClick()
{
    if (txtEditor->IsReadOnly())
        return;
    // An empty editor is not asked about. With text in it, any answer other than Yes ends the
    // import with the text untouched.
    if (!txtEditor->Text().isEmpty()) {
        QString answer;
        AskWarningYesNo(QStringLiteral("Clear all text, Are you sure?"), answer);
        if (answer != u"Yes")
            return;
    }
    txtEditor->SetText(QString());
    QString fileName;
    TTextEncoding encoding = TTextEncoding::Utf8;
    if (!ChooseImportFile || !ChooseImportFile(fileName, encoding))
        return;
    // A missing file and one that cannot be loaded in the chosen encoding end in the same message.
    if (!QFileInfo::exists(fileName) || !txtEditor->LoadFromFile(fileName, encoding))
        DisplayErrorBox(QStringLiteral("File does not exist."));
}

// The data set as the type used here, or null when none is set or it is of another type. Callers
// test the result before using it.
TQueryDataSet *Tfc_MemoEdit::row() const { return qobject_cast<TQueryDataSet *>(ds_Imp_Cfg); }

bool Tfc_MemoEdit::rowEditing() const
{
    return row() && (row()->State() == TDataSetState::Edit || row()->State() == TDataSetState::Insert);
}

// The hook is asked anew on each call, so later calls follow changes in the source. Without a hook
// the list is empty.
QList<TScriptColumn> Tfc_MemoEdit::columns() const
{
    return Hooks.sourceColumns ? Hooks.sourceColumns() : QList<TScriptColumn>();
}

void Tfc_MemoEdit::showEvent(QShowEvent *event)
{
    // save_ doubles as the mark that the window has been set up: showing it again must not load
    // the row's text over the user's edits. Without a row save_ stays null, and saving, validating
    // and the parameter buttons then do nothing.
    if (!save_ && row()) {
        // Source SQL comes from sSourceQry, handed over by the caller, while the other fields are
        // read from the row. The column name is compared without regard to case.
        QString text = sDBFldName.compare(kSourceSqlColumn, Qt::CaseInsensitive) == 0 ? sSourceQry
                                                                                        : row()->Text(sDBFldName);
        // Taken before anything below can change the row's state; the destructor relies on it.
        bInsert = row()->State() == TDataSetState::Insert;
        save_ = std::make_unique<TMemoEditSave>(*row(), sDBFldName, sPrefix, bTemplateEditable && !bViewMode);
        save_->TestSql = Hooks.testSql;
        // Saving a script thus uses the same engine as ValidateClick, created at the first call.
        // The handler holds this, which is sound because save_ belongs to the editor.
        save_->ValidateScript = [this](const QString &script) { return check().ValidateScript(script, columns(), false); };
        bool hideValidate = text.contains(kIncFieldValue);
        // The marker test keeps the condition from being added twice: a text that already contains
        // kIncFieldValue is shown as it is. Both cases hide Validate.
        if (!sPrefix.isEmpty() && bAddIncClause && !text.contains(kIncFieldValue) && !sIncFieldName.isEmpty()) {
            // The added condition changes the text, so an editable row goes into edit state before
            // it is shown.
            if (!rowEditing() && bTemplateEditable)
                row()->Edit();
            text = AddIncrementalCondition(text, sIncFieldName);
            hideValidate = true;
        }
        txtEditor->SetText(text);
        txtEditor->MoveCaretToStart();
        save_->Shown(text);
        txtEditor->SetReadOnly(bViewMode);
        txtEditor->setContextMenuPolicy(bViewMode ? Qt::NoContextMenu : Qt::CustomContextMenu);
        actSourceColumns->setVisible(sPrefix == kHeaderSqlPrefix && !bViewMode);
        actReplace->setEnabled(!bViewMode);
        // The reference panel belongs to the scripts of an editable template.
        pnlReference->setVisible(sPrefix.isEmpty() && !bViewMode && bTemplateEditable);
        // isVisibleTo() tells whether the panel would appear once the window does. isVisible()
        // would still be false here, because the window itself is not shown yet.
        pnlCatalogue->setVisible(pnlReference->isVisibleTo(this));
        if (pnlReference->isVisibleTo(this))
            fillSourceFields();
        btnSave->setVisible(!bViewMode);
        btnValidate->setVisible(!bViewMode && !hideValidate);
        const bool scripts = sPrefix.isEmpty();
        btnRunCount->setVisible(scripts && !bViewMode);
        cmbRunCount->setVisible(scripts && !bViewMode);
        pnlParams->setVisible(sPrefix == kSourceSqlPrefix && !bPlugInSource);
        // In an editable section the name field and Delete start enabled; Add and the type list
        // wait until a name is typed. In view mode all four are disabled.
        for (QWidget *w : std::initializer_list<QWidget *>{edtParamName, cmbParamType, btnAddParam, btnDelParam})
            w->setEnabled(!bViewMode && w != btnAddParam && w != cmbParamType);
        if (bPlugInSource && sPrefix == kSourceSqlPrefix)
            btnValidate->setEnabled(false);
        // For server-side scripts the button generates an insert statement instead of checking
        // one; ValidateClick branches on the same prefix.
        if (sPrefix == kServerSideScripts) {
            btnValidate->setText(QStringLiteral("Insert Into"));
            btnValidate->setToolTip(QStringLiteral(" Generate Insert into scripts from source SQL "));
        }
        showParams();
        // Must follow the catalogue's visibility above, because the window's geometry is worked
        // out from it.
        placeOverTemplateWindow();
        // The bottom panel's controls close up behind the ones the section hides.
        int x = 8;
        // isHidden() reflects the explicit hiding above and works before the window is on screen.
        // With every control shown, Validate sits at 8 and the next at 8 + 90 + 6 = 104; with the
        // two run-count controls hidden, Save moves up to 104.
        for (QWidget *w : std::initializer_list<QWidget *>{btnValidate, btnRunCount, cmbRunCount, btnSave, lblLine,
                                                            lblColumn, cmbZoom}) {
            if (w->isHidden())
                continue;
            w->move(x, w->y());
            x += w->width() + 6;
        }
    }
    Tfc_base::showEvent(event);
    // Runs on every show, not just the first, as closing the window also closes the find dialogs.
    BindFindDialogs(this, txtEditor);
}

void Tfc_MemoEdit::changeEvent(QEvent *event)
{
    // The event also arrives when the window loses activation, so the active test is needed.
    // Binding on activation makes the find dialogs follow the editor the user has switched to.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        BindFindDialogs(this, txtEditor);
    Tfc_base::changeEvent(event);
}

// Rebuilds the grid from the section's parameters, which come as "name=type". Rows must stay in
// list order, because DelParamClick passes the grid row as the parameter's index.
void Tfc_MemoEdit::showParams()
{
    const QStringList entries = save_ ? save_->Params().lstSectionNamesTypes() : QStringList();
    grdParams->setRowCount(int(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        // The split is at the first "=": "@P1=STRING" gives "@P1" and "STRING", and any later "="
        // stays in the type.
        grdParams->setItem(i, 0, new QTableWidgetItem(entries.at(i).section(u'=', 0, 0)));
        grdParams->setItem(i, 1, new QTableWidgetItem(entries.at(i).section(u'=', 1)));
    }
}

// The current text is passed along because a parameter that does not occur in it is refused. A
// refusal with a message keeps the input for correction, and an added parameter clears it; any
// other result keeps the input and just disables Add.
void Tfc_MemoEdit::AddParamClick()
{
    if (!save_)
        return;
    const TSectionParams::TAddResult result =
        save_->Params().Add(edtParamName->text(), cmbParamType->currentText(), txtEditor->Text());
    if (result == TSectionParams::NotInText || result == TSectionParams::InvalidType) {
        DisplayErrorBox(TSectionParams::AddResultText(result));
        return;
    }
    if (result == TSectionParams::Added) {
        showParams();
        edtParamName->clear();
        cmbParamType->setCurrentIndex(0);
    }
    // Clearing the name field in code does not emit textEdited, so its handler cannot be relied on
    // to disable the button.
    btnAddParam->setEnabled(false);
}

void Tfc_MemoEdit::DelParamClick()
{
    // With no current cell the row passed is -1. The grid is refilled just when Delete reports a
    // removal.
    if (save_ && save_->Params().Delete(grdParams->currentRow()))
        showParams();
}

// Returns whether the text was saved, which closeEvent needs to decide if the window may close. A
// failure arrives either as an exception, shown here, or as text in sError, which is then looked
// up in the editor.
bool Tfc_MemoEdit::SaveClick()
{
    if (!save_)
        return false;
    // Disabled for the length of the save so that a second click cannot start another one while a
    // message or test is running.
    btnSave->setEnabled(false);
    QString sError;
    bool saved = false;
    // A changed SQL text is tested unseen before it is saved; the flag also tells the sequence
    // editor, once this editor has closed, that the saved source SQL was tested, so that it
    // regenerates the source columns. A text that was not saved leaves nothing to regenerate.
    TMainState *state = context_.state;
    const bool testOnly = state && save_->TestsBeforeSaving(txtEditor->Text());
    if (testOnly)
        state->bTestOnly = true;
    try {
        saved = save_->SaveButton(txtEditor->Text(), sError);
    } catch (const EVxError &e) {
        DisplayErrorBox(e.message());
    }
    // Takes back the flag just when this call set it, so a value set elsewhere is left alone.
    if (testOnly && !saved)
        state->bTestOnly = false;
    btnSave->setEnabled(true);
    if (!sError.isEmpty())
        txtEditor->SearchQuotedText(sError);
    if (saved) {
        // Set before close() so that closeEvent does not ask about changes that have just been
        // saved.
        closing_ = true;
        close();
    }
    return saved;
}

// Takes one of three ways: server-side scripts generate an insert statement, scripts with a count
// above 1 go to a timed run, and the rest is passed to save_ first and then tested as SQL or
// checked as a script.
void Tfc_MemoEdit::ValidateClick()
{
    if (!save_)
        return;
    if (sPrefix == kServerSideScripts) {
        try {
            generateInsertInto();
        } catch (...) {
            // Generating the statement is a convenience; a failure leaves the text as it was.
        }
        return;
    }
    // Text that is not a number gives 0, which counts as a single check. With an empty prefix,
    // "10" takes the timed run and "1" the ordinary check.
    const int count = cmbRunCount->currentText().toInt();
    const QString text = txtEditor->Text();
    try {
        if (sPrefix.isEmpty() && count > 1) {
            DisplayInformationBox(runTimed(text, count));
        } else if (save_->Save(text, false)) {
            if (IsSqlSection(sPrefix)) {
                // An empty result means there is no error to look up; the same holds when no test
                // hook is set.
                const QString sError = Hooks.testSql ? Hooks.testSql(sPrefix, text) : QString();
                if (!sError.isEmpty())
                    txtEditor->SearchQuotedText(sError);
            } else if (save_->ValidateScript) {
                if (check().ValidateScript(text, columns(), true)) {
                    // check_ may be used directly here, since the check() call in the condition
                    // has created it.
                    memVariables->setPlainText(check_->Variables());
                    grpVariables->show();
                } else {
                    txtEditor->setFocus();
                }
            }
        }
    } catch (const EVxError &e) {
        if (sPrefix.isEmpty() && count > 1)
            Prompter().ShowMessage(e.message(), windowTitle());
        else
            DisplayErrorBox(e.message());
    }
    // Message boxes and the wait form can take the activation away, so the window and the text get
    // it back on success and failure alike.
    activateWindow();
    txtEditor->setFocus();
}

// Creates the engine at first use and keeps it for the editor's lifetime. Engine options and
// repository are read just that once, so changing those hooks later has no effect on it.
TScriptCheck &Tfc_MemoEdit::check()
{
    if (!check_) {
        check_ = std::make_unique<TScriptCheck>(Hooks.engineOptions, Hooks.repository);
        // The lists are read behind the wait form on a connection of the worker's own; the
        // engine they go into waits on this thread meanwhile.
        if (Hooks.repository) {
            check_->RunLoading = [this](const TReferenceLoad &load) {
                CreatePleaseWait().CallBack(
                    this, [&load](TWaitWorkContext &context) { load(context.Connection()); }, Hooks.repository);
            };
        }
    }
    return *check_;
}

QString Tfc_MemoEdit::runTimed(const QString &text, int count)
{
    // The columns are read here, before the worker starts, so that the caller's hook runs on this
    // thread.
    const QList<TScriptColumn> cols = columns();
    QString report;
    // The whole run goes to the worker with an engine of its own, whose key counters and lists
    // use the worker's connection; the editor's engine stays on this thread.
    CreatePleaseWait().CallBack(
        this,
        [&](TWaitWorkContext &context) {
            // The lambda writes to report and reads text and cols by reference, so CallBack must
            // not return before the work is done. Without a connection the engine gets a null
            // pointer.
            TScriptCheck timed(Hooks.engineOptions, context.HasConnection() ? &context.Connection() : nullptr);
            report = timed.RunTimed(text, cols, count);
        },
        Hooks.repository);
    return report;
}

void Tfc_MemoEdit::generateInsertInto()
{
    // The configured destination table is offered as the default, and the user may overtype it.
    // Any answer but Ok leaves the text alone.
    QString table = Hooks.destinationTable, answer;
    InputQueryBox(QStringLiteral("Enter Destination Table Name"), QStringLiteral("Destination Table Name"), table,
                  answer);
    if (answer != u"Ok")
        return;
    // The columns in their order in the source, as the source SQL returns them.
    txtEditor->SetText(GenerateInsertIntoText(table, ColumnNamesByPosition(columns()), sSourceQry));
    // The hook returns a count of tables. Zero, also used when there is no hook, asks the user to
    // change the setting by hand; any other count reports it as done.
    const int tables = Hooks.destinationTriggersOff ? Hooks.destinationTriggersOff() : 0;
    DisplayInformationBox(tables == 0 ? QStringLiteral("Please set the destination table \"Processing Rule\" to _FALSE")
                                      : QStringLiteral("The destination table \"Processing Rule\" was to _FALSE"));
}

// Makes one drop-down per catalogue list, five to a row, so the seventh (i = 6) lands in row 1,
// column 1. Every list hands its chosen entry to InsertCatalogueEntry. The panel starts hidden and
// follows the reference panel's visibility in showEvent.
QWidget *Tfc_MemoEdit::buildCatalogue()
{
    auto *panel = new QWidget;
    auto *lists = new QGridLayout(panel);
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(2);
    int i = 0;
    for (const TCatalogueList &l : ScriptFunctionCatalogue()) {
        QComboBox *combo =
            CreateCatalogueList(panel, l, 14, [this](const QString &entry) { InsertCatalogueEntry(entry); });
        lists->addWidget(combo, i / 5, i % 5);
        catalogueLists.push_back(combo);
        ++i;
    }
    panel->hide();
    return panel;
}

QString Tfc_MemoEdit::currentSourceColumn() const
{
    const QTableWidgetItem *item = grdSrcFields->currentItem();
    return item ? item->text().trimmed() : QString();
}

QStringList Tfc_MemoEdit::selectedGroups() const
{
    QStringList names;
    // A grid without a model has no selection model either, so this test must come before asking
    // for rows.
    if (!dbgGrps->selectionModel())
        return names;
    for (const QModelIndex &index : dbgGrps->selectionModel()->selectedRows())
        names << RowName(dbgGrps, index.row());
    return names;
}

// Turns a catalogue entry into text in three steps: ChooseCatalogueEntry decides whether to do
// nothing, insert or ask for parameters; the dialog completes the call if asked; ScriptEntryText
// then works in the current reference names and selected groups.
void Tfc_MemoEdit::InsertCatalogueEntry(const QString &entry)
{
    if (txtEditor->IsReadOnly())
        return;
    const QString column = currentSourceColumn();
    const TCatalogueChoice choice = ChooseCatalogueEntry(entry, column);
    if (choice.action == TCatalogueChoice::Nothing)
        return;
    Tdm_main *dm = context_.dm;
    QString text = choice.text;
    if (choice.action == TCatalogueChoice::AskParameters) {
        // The parameter dialog reads its lists from the data module.
        if (!dm)
            return;
        TParamSources sources;
        // The current source column is passed on just for entries containing "var%Field"; for
        // others the field stays empty.
        sources.sDataField = entry.contains(QLatin1String("var%Field")) ? column : QString();
        for (const TScriptColumn &c : columns())
            sources.srcFields << c.sFldName;
        for (TMyDBGrid *grid : {dbgrdDictionary, dbgGrps}) {
            QStringList &names = grid == dbgGrps ? sources.busGrps : sources.tranTbls;
            // The data set is tested on each pass before its count is read, so a grid without one
            // contributes no names.
            for (int row = 0; grid->DataSet() && row < grid->DataSet()->RecordCount(); ++row)
                names << RowName(grid, row);
        }
        sources.currentTransTable = CurrentName(dm->tb_Sys_Dic_Hdr);
        sources.currentBusGroup = CurrentName(dm->tb_Sys_Grp_Hdr);
        Tfc_MappingFunParam dialog(*dm, this);
        dialog.SetMappingFunction(choice.text, sources);
        dialog.exec();
        // Read after exec() returns. Cancel leaves it empty, and then nothing is inserted.
        text = dialog.edttemp;
        if (text.isEmpty())
            return;
    }
    // Names come from the current row of each reference list; without a data module all three are
    // empty.
    const TReferenceNames refs{dm ? CurrentName(dm->tb_Sys_Dic_Hdr) : QString(),
                               dm ? CurrentName(dm->tb_Sys_Grp_Hdr) : QString(),
                               dm ? CurrentName(dm->tb_Sys_Pattrn_Grp) : QString()};
    InsertOperator(ScriptEntryText(text, refs, selectedGroups()));
    // An entry that begins with blanks would otherwise indent the script's start when inserted
    // there.
    dropLeadingBlanks();
}

void Tfc_MemoEdit::dropLeadingBlanks()
{
    const QString text = txtEditor->Text();
    qsizetype blanks = 0;
    while (blanks < text.size() && text.at(blanks) == u' ')
        ++blanks;
    // The range is counted in bytes, which equals the number of characters here because a blank
    // takes one byte. For "  IF" it deletes two bytes from position 0. The copy InsertOperator put
    // on the clipboard keeps its blanks.
    if (blanks > 0)
        txtEditor->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 0UL, long(blanks));
}

void Tfc_MemoEdit::placeOverTemplateWindow()
{
    // The template window, handed over or as the sequence editor's own hand-over.
    QObject *templateWindow = Ofc_Config;
    if (!templateWindow) {
        // A property that is not set yields a null pointer, so without a template window the
        // editor keeps the size from the constructor.
        if (auto *caller = property("OCaller").value<QObject *>())
            templateWindow = caller->property("Ofc_Config").value<QObject *>();
    }
    if (auto *window = qobject_cast<QWidget *>(templateWindow))
        setGeometry(ScriptEditorGeometry(window->geometry(), pnlCatalogue->isVisibleTo(this)));
    const QString zoom = context_.state ? context_.state->sZoom : QString();
    txtEditor->SetFontSize(ScriptEditorFontSize(zoom));
    // The font was set just above from the stored zoom; with signals blocked, selecting the
    // matching entry does not make the list's handler set it again.
    const QSignalBlocker quiet(cmbZoom);
    cmbZoom->setCurrentIndex(EditorFontChoiceIndex(zoom));
}

void Tfc_MemoEdit::closeEvent(QCloseEvent *event)
{
    // Asks just when there is something to lose: not after a successful save, not before set-up
    // and not in view mode, where Save is hidden.
    if (!closing_ && save_ && btnSave->isVisible() && save_->Text().Changed(txtEditor->Text())) {
        const int answer = ConfirmYesNo(QStringLiteral("Do you want to save the changes you made to the configuration?"));
        if (answer == mrYes) {
            // A failed save keeps the window open with the text as typed, so the user can correct
            // it and try again.
            if (!SaveClick()) {
                event->ignore();
                return;
            }
        } else if (answer == mrNo && !rowEditing() && bTemplateEditable && row()) {
            // On No the row is put into edit state and the field gets its original value back. A
            // row that is already being edited is left as it is, and the window closes.
            row()->Edit();
            row()->SetFieldValue(row()->FieldIndex(sDBFldName), save_->Text().sOrigValue());
        } else if (answer != mrNo) {
            // Any answer other than Yes or No, such as dismissing the question, cancels the
            // closing.
            event->ignore();
            return;
        }
    }
    // Reached just when the closing goes ahead, so a cancelled close leaves the find dialogs open.
    CloseFindDialogs();
    Tfc_base::closeEvent(event);
}

} // namespace vx::client
