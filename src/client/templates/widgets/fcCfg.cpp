/*
 * Edits one processing sequence of a template: its name, source file, SQL and script texts, record
 * keys, incremental column and processed-records table. The template window is reached through
 * caller_, and the bound boxes write into the current row of its session's qry_Imp_Cfg.
 * PrepareShow runs once, after setOfc_Config, to bind the boxes and apply the layout for the
 * template type. OpenTextEditor runs the editor window for one text field and then brings the form
 * up to date. Save checks the row, posts it and commits the session's buffer; CloseStep decides
 * between closing, asking and staying open.
 */
#include "fcCfg.h"

#include "ClosePanel.h"
#include "client/common/widgets/fcBoxFrame.h"

#include "FieldControls.h"
#include "fcAddEditXML.h"
#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/mapping/ucScriptRunner.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucCreateTableScripts.h"
#include "client/templates/ucTemplateConnections.h"
#include "client/templates/ucTemplateKinds.h"
#include "client/templates/ucTemplatePlugIns.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vx::client {

namespace {
bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}
// Both arrays share one index, 0 to 2: the type at index k belongs to the key name at index k.
// ClearKey counts keys from 1 instead.
const char *const kKeyFields[3] = {"sSrcKey1", "sSrcKey2", "sSrcKey3"};
const char *const kKeyTypeFields[3] = {"sSrcKey1Type", "sSrcKey2Type", "sSrcKey3Type"};

// Editable, so that a name missing from the list can be typed; NoInsert keeps Enter from adding
// the typed text to the list.
QComboBox *editableList(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}
QPushButton *textButton(QWidget *parent, const TCfgTextButton &b, const char *name)
{
    auto *button = new QPushButton(b.caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setAutoDefault(false);
    return button;
}
// An empty QVariant clears the field. Callers make sure first that the row is in Edit or Insert.
void setValue(TQueryDataSet &row, const char *field, const QVariant &value)
{
    row.SetFieldValue(row.FieldIndex(QString::fromLatin1(field)), value);
}
} // namespace

// Creates and connects the controls without touching data: the caller is not known yet, so
// bindings, lists and layout wait for PrepareShow.
Tfc_Cfg::Tfc_Cfg(const TShellContext &context, QWidget *parent)
    : TClosingStepForm(parent), context_(context), fields_(new TFieldControls(this))
{
    setObjectName(QStringLiteral("fc_Cfg"));
    setWindowTitle(QStringLiteral("Processing Sequence"));
    // The window has no border: its own title bar moves and closes it.
    setWindowFlag(Qt::FramelessWindowHint, true);
    QFont titleFont = font();
    titleFont.setBold(true);
    titlePanel = new TTitlePanel(26, titleFont, this);
    titlePanel->setText(QStringLiteral("  Processing Sequence"));
    pnlClose = new TClosePanel(titlePanel);
    titlePanel->imageRow()->addWidget(pnlClose);
    if (auto *frame = qobject_cast<QBoxLayout *>(layout()))
        frame->insertWidget(0, titlePanel);
    StatusBarBase->hide();
    auto *column = new QVBoxLayout(clientArea());
    column->setContentsMargins(10, 6, 10, 4);

    pnlName = new QWidget(clientArea());
    auto *nameRow = new QHBoxLayout(pnlName);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->addWidget(new QLabel(QStringLiteral("Sequence Name"), pnlName));
    edtName = new QLineEdit(pnlName);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(150);
    nameRow->addWidget(edtName, 1);
    column->addWidget(pnlName);

    pnlFileName = new QWidget(clientArea());
    auto *fileRow = new QHBoxLayout(pnlFileName);
    fileRow->setContentsMargins(0, 0, 0, 0);
    lblFileName = new QLabel(QStringLiteral("Source File Name"), pnlFileName);
    fileRow->addWidget(lblFileName);
    cmbFileName = editableList(pnlFileName, "cmbFileName");
    fileRow->addWidget(cmbFileName, 1);
    column->addWidget(pnlFileName);

    auto *texts = new QGridLayout();
    btnSqlStatement = textButton(clientArea(), SqlStatementButton(), "btnSqlStatement");
    btnEventScripts = textButton(clientArea(), EventScriptsButton(), "btnEventScripts");
    btnServerSide = textButton(clientArea(), ServerSideButton(), "btnServerSide");
    btnFileHeader = textButton(clientArea(), FileHeaderButton(), "btnFileHeader");
    btnFileFooter = textButton(clientArea(), FileFooterButton(), "btnFileFooter");
    texts->addWidget(btnSqlStatement, 0, 0);
    texts->addWidget(btnEventScripts, 0, 1);
    texts->addWidget(btnServerSide, 0, 2);
    texts->addWidget(btnFileHeader, 1, 0);
    texts->addWidget(btnFileFooter, 1, 1);
    column->addLayout(texts);

    gbKeys = new QGroupBox(QStringLiteral("Record Identifier"), clientArea());
    auto *keys = new QGridLayout(gbKeys);
    cmbKey1 = editableList(gbKeys, "cmbKey1");
    cmbKey2 = editableList(gbKeys, "cmbKey2");
    cmbKey3 = editableList(gbKeys, "cmbKey3");
    btnClearKey2 = new QPushButton(QStringLiteral("X"), gbKeys);
    btnClearKey2->setObjectName(QStringLiteral("btnClearKey2"));
    btnClearKey3 = new QPushButton(QStringLiteral("X"), gbKeys);
    btnClearKey3->setObjectName(QStringLiteral("btnClearKey3"));
    for (QPushButton *b : {btnClearKey2, btnClearKey3})
        b->setFixedWidth(26);
    keys->addWidget(new QLabel(QStringLiteral("First Key"), gbKeys), 0, 0);
    keys->addWidget(cmbKey1, 0, 1);
    keys->addWidget(new QLabel(QStringLiteral("Second Key"), gbKeys), 1, 0);
    keys->addWidget(cmbKey2, 1, 1);
    keys->addWidget(btnClearKey2, 1, 2);
    keys->addWidget(new QLabel(QStringLiteral("Third Key"), gbKeys), 2, 0);
    keys->addWidget(cmbKey3, 2, 1);
    keys->addWidget(btnClearKey3, 2, 2);
    keys->setColumnStretch(1, 1);

    gbIncremental = new QGroupBox(QStringLiteral("Incremental Column"), clientArea());
    auto *inc = new QGridLayout(gbIncremental);
    cmbIncField = editableList(gbIncremental, "cmbIncField");
    edtIncType = new QLineEdit(gbIncremental);
    edtIncType->setObjectName(QStringLiteral("edtIncType"));
    edtIncValue = new QLineEdit(gbIncremental);
    edtIncValue->setObjectName(QStringLiteral("edtIncValue"));
    edtIncValue->setMaxLength(30);
    btnAddCondition = new QPushButton(QStringLiteral("+"), gbIncremental);
    btnAddCondition->setObjectName(QStringLiteral("btnAddCondition"));
    btnAddCondition->setToolTip(QStringLiteral("Add the incremental condition to the source SQL"));
    btnAddCondition->setFixedWidth(26);
    inc->addWidget(new QLabel(QStringLiteral("Column Name"), gbIncremental), 0, 0);
    inc->addWidget(cmbIncField, 0, 1);
    inc->addWidget(btnAddCondition, 0, 2);
    inc->addWidget(new QLabel(QStringLiteral("Type"), gbIncremental), 1, 0);
    inc->addWidget(edtIncType, 1, 1);
    inc->addWidget(new QLabel(QStringLiteral("Current Value "), gbIncremental), 2, 0);
    inc->addWidget(edtIncValue, 2, 1);
    inc->setColumnStretch(1, 1);

    auto *groups = new QHBoxLayout();
    groups->addWidget(gbKeys, 1);
    groups->addWidget(gbIncremental, 1);
    column->addLayout(groups);

    gbProcessed = new QGroupBox(QStringLiteral("Processed Records Table"), clientArea());
    auto *processed = new QHBoxLayout(gbProcessed);
    processed->addWidget(new QLabel(QStringLiteral("Table Name"), gbProcessed));
    edtAcceptedTbl = new QLineEdit(gbProcessed);
    edtAcceptedTbl->setObjectName(QStringLiteral("edtAcceptedTbl"));
    edtAcceptedTbl->setMaxLength(30);
    processed->addWidget(edtAcceptedTbl, 1);
    chkPurge = new QCheckBox(QStringLiteral("Purge Table"), gbProcessed);
    chkPurge->setObjectName(QStringLiteral("chkPurge"));
    processed->addWidget(chkPurge);
    btnCreateScript = new QPushButton(QStringLiteral("Create Script"), gbProcessed);
    btnCreateScript->setObjectName(QStringLiteral("btnCreateScript"));
    processed->addWidget(btnCreateScript);
    column->addWidget(gbProcessed);
    column->addStretch(1);

    // The test operations belong to the SQL and script editor; the person never presses them.
    btnTestSql = new QPushButton(this);
    btnExecHdr = new QPushButton(this);
    btnExecFtr = new QPushButton(this);
    // Qt ignores click() on a disabled button, so a user of these buttons has to enable them first
    // or call the matching Click method directly.
    for (QPushButton *b : {btnTestSql, btnExecHdr, btnExecFtr}) {
        b->setToolTip(QStringLiteral(" Validate "));
        b->setEnabled(false);
        b->hide();
    }
    lblStatus = new QLabel(BottomPanelBase);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->move(8, 8);
    btnSave = new QPushButton(QStringLiteral("Save"), BottomPanelBase);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setFixedSize(85, 25);
    btnSave->setAutoDefault(false);
    resize(640, 400);

    setTabOrder(edtName, cmbFileName);
    setTabOrder(cmbFileName, btnSqlStatement);
    setTabOrder(btnSqlStatement, btnEventScripts);
    setTabOrder(btnEventScripts, btnServerSide);
    setTabOrder(btnServerSide, btnFileHeader);
    setTabOrder(btnFileHeader, btnFileFooter);
    setTabOrder(btnFileFooter, cmbKey1);
    setTabOrder(cmbKey1, cmbKey2);
    setTabOrder(cmbKey2, btnClearKey2);
    setTabOrder(btnClearKey2, cmbKey3);
    setTabOrder(cmbKey3, btnClearKey3);
    setTabOrder(btnClearKey3, cmbIncField);
    setTabOrder(cmbIncField, btnAddCondition);
    setTabOrder(btnAddCondition, edtIncValue);
    setTabOrder(edtIncValue, edtAcceptedTbl);
    setTabOrder(edtAcceptedTbl, chkPurge);
    setTabOrder(chkPurge, btnCreateScript);
    setTabOrder(btnCreateScript, btnSave);
    setTabOrder(btnSave, pbtnCloseBase);

    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnSqlStatement, &QPushButton::clicked, this, [this] { OpenTextEditor(SqlStatementButton()); });
    connect(btnEventScripts, &QPushButton::clicked, this, [this] { OpenTextEditor(EventScriptsButton()); });
    connect(btnServerSide, &QPushButton::clicked, this, [this] { OpenTextEditor(ServerSideButton()); });
    connect(btnFileHeader, &QPushButton::clicked, this, [this] { OpenTextEditor(FileHeaderButton()); });
    connect(btnFileFooter, &QPushButton::clicked, this, [this] { OpenTextEditor(FileFooterButton()); });
    connect(btnAddCondition, &QPushButton::clicked, this, [this] { OpenTextEditor(SqlStatementButton(), true); });
    connect(btnClearKey2, &QPushButton::clicked, this, [this] { ClearKey(2); });
    connect(btnClearKey3, &QPushButton::clicked, this, [this] { ClearKey(3); });
    connect(btnCreateScript, &QPushButton::clicked, this, [this] { ShowAcceptedTableScript(); });
    connect(btnTestSql, &QPushButton::clicked, this, [this] { btnTestSqlClick(); });
    connect(btnExecHdr, &QPushButton::clicked, this, [this] { btnExecHdrClick(); });
    connect(btnExecFtr, &QPushButton::clicked, this, [this] { btnExecFtrClick(); });
}

// Undoes the hiding done in showEvent. callerObject_ is tested as well as caller_, because the
// template window may be gone before this form.
Tfc_Cfg::~Tfc_Cfg()
{
    if (callerObject_ && caller_ && prepared_)
        caller_->SetMainPanelVisible(true);
}

// An object that is no TSequenceEditorCaller leaves caller_ null: showEvent then prepares nothing,
// Save returns false and CloseStep lets the window close.
void Tfc_Cfg::setOfc_Config(QObject *caller)
{
    callerObject_ = caller;
    caller_ = dynamic_cast<TSequenceEditorCaller *>(caller);
}

// Each call asks the session again and uses caller_ without a test, so a method that can run
// without a caller must check it first, as rowEditing and Save do.
TQueryDataSet &Tfc_Cfg::row() const { return caller_->Session().qry_Imp_Cfg(); }
TQueryDataSet &Tfc_Cfg::srcFields() const { return caller_->Session().qry_Imp_Src_Fld(); }
TQueryDataSet &Tfc_Cfg::impSrc() const { return caller_->Session().qry_IMP_SRC(); }
QString Tfc_Cfg::srcType() const { return impSrc().Text(QStringLiteral("sDBType")); }

bool Tfc_Cfg::rowEditing() const
{
    return caller_ && (row().State() == TDataSetState::Edit || row().State() == TDataSetState::Insert);
}

bool Tfc_Cfg::RowInserting() const
{
    return caller_ && row().State() == TDataSetState::Insert;
}

QString Tfc_Cfg::IncFieldText() const
{
    return cmbIncField->currentText();
}

// Stores the whole buffer, not just this sequence. PrepareShow calls it before the form's own
// edits begin, so answering No in CloseStep later drops this row's open edits but does not take
// back what was committed here. Without changes it does nothing.
void Tfc_Cfg::commitBuffer()
{
    TTemplateEditBuffer &buffer = caller_->Session().Buffer();
    if (buffer.Editing() && buffer.HasChanges())
        buffer.Commit();
}

// Readies the form once, on the first show or directly from RunLauncher. The order matters:
// pending changes are committed, boxes bound, handlers connected and lists filled; then the layout
// narrows what is enabled, view mode narrows it further, and the last refresh shows the row's
// values.
void Tfc_Cfg::PrepareShow()
{
    if (prepared_ || !caller_)
        return;
    prepared_ = true;
    TConfigSession &session = caller_->Session();
    TQueryDataSet &cfg = row();
    // The show is a commit point: what the template window changed so far is stored.
    commitBuffer();
    session.bSaved = false;
    lblStatus->setText(caller_->StatusText());
    // The label sits outside a layout: it takes its text's width itself.
    lblStatus->adjustSize();
    fields_->Bind(edtName, cfg, QStringLiteral("sDescription"));
    fields_->Bind(cmbFileName, cfg, QStringLiteral("sSrcFileName"));
    for (int k = 0; k < 3; ++k)
        fields_->Bind(k == 0 ? cmbKey1 : k == 1 ? cmbKey2 : cmbKey3, cfg, QString::fromLatin1(kKeyFields[k]));
    fields_->Bind(cmbIncField, cfg, QStringLiteral("sIncFieldName"));
    fields_->Bind(edtIncType, cfg, QStringLiteral("sIncFieldType"));
    fields_->Bind(edtIncValue, cfg, QStringLiteral("sIncFieldLastValue"));
    fields_->Bind(edtAcceptedTbl, cfg, QStringLiteral("sSrcAcceptedTbl"));
    fields_->Bind(chkPurge, cfg, QStringLiteral("iTruncateAccTbl"), 1, 0);
    // Connected after Bind, so that the row already holds the new text when KeyChanged reads it.
    // textEdited reports typing and textActivated a pick from the list; neither is sent when code
    // sets the text, so filling the boxes does not start these handlers.
    const std::array<QComboBox *, 3> keyBoxes = {cmbKey1, cmbKey2, cmbKey3};
    for (int k = 0; k < 3; ++k) {
        connect(keyBoxes[size_t(k)]->lineEdit(), &QLineEdit::textEdited, this, [this, k] { KeyChanged(k); });
        connect(keyBoxes[size_t(k)], &QComboBox::textActivated, this, [this, k] { KeyChanged(k); });
    }
    connect(cmbIncField->lineEdit(), &QLineEdit::textEdited, this, [this] { IncrementalChanged(); });
    connect(cmbIncField, &QComboBox::textActivated, this, [this] { IncrementalChanged(); });
    connect(edtAcceptedTbl, &QLineEdit::textEdited, this, [this] { TableNameChanged(); });
    connect(edtName, &QLineEdit::textEdited, this, [this] { TableNameChanged(); });

    edtAcceptedTbl->setEnabled(false);
    edtIncType->setEnabled(false);
    Open_type = session.Open_type;
    pnlFileName->hide();
    // Runs while bShown is still false, so SetKeyControls does not rely on the layout, which is
    // worked out further down. View mode skips the lists.
    if (!viewMode())
        FillKeyLists();
    try {
        if (!viewMode()) {
            const QString type = srcType();
            const QString folder = caller_->XmlTables().SourceFolder();
            // A plug-in is offered as ".dll" in any letter case, or as this platform's ".so".
            if (type == QLatin1String("Plug-in") && !folder.isEmpty())
                cmbFileName->addItems(ListTemplatePlugIns(folder, Prompter()));
            else if ((type == QLatin1String("Text") || type == QLatin1String("Binary")) && !folder.isEmpty())
                cmbFileName->addItems(QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
        }
    } catch (const std::exception &) {
        edtAcceptedTbl->clear();
        edtAcceptedTbl->setEnabled(false);
        chkPurge->setEnabled(false);
    }
    bShown = true;
    layout_ = CfgLayout(caller_->TemplateType(), srcType(), caller_->ServerSideScriptsOn());
    if (layout_.height > 0)
        resize(width(), layout_.height);
    btnSqlStatement->setEnabled(layout_.sqlEnabled);
    btnFileHeader->setEnabled(layout_.headerEnabled);
    btnFileFooter->setEnabled(layout_.footerEnabled);
    btnServerSide->setEnabled(layout_.serverSideEnabled);
    gbProcessed->setVisible(layout_.processedGroupVisible);
    pnlFileName->setVisible(layout_.fileNamePanel);
    lblFileName->setText(layout_.fileNameLabel);
    // Switches the incremental boxes off but does not switch them on: outside view mode,
    // SetKeyControls has already decided from the keys whether they can be used.
    if (!layout_.incrementalEnabled) {
        cmbIncField->setEnabled(false);
        edtIncType->setEnabled(false);
        edtIncValue->setEnabled(false);
    }
    edtAcceptedTbl->setEnabled(layout_.processedEnabled);
    chkPurge->setEnabled(layout_.processedEnabled);
    // Without a column there is no condition to add. With one, showEvent may still switch the
    // button off.
    if (blank(cfg.Text(QStringLiteral("sIncFieldName")))) {
        edtIncType->clear();
        btnAddCondition->setEnabled(false);
    } else {
        btnAddCondition->setEnabled(layout_.incrementalEnabled);
    }
    const QString caption = QStringLiteral(" Processing Sequence: ") + cfg.Text(QStringLiteral("iCfgSeq"));
    setWindowTitle(QStringLiteral("  ") + caption);
    titlePanel->setText(QStringLiteral("  ") + caption);
    // Comes after chkPurge was set from the layout alone, because it also asks for a table name
    // and for a form not in view mode.
    TableNameChanged();
    if (viewMode())
        ApplyViewMode();
    formats_ = std::make_unique<TSourceFormatScope>(impSrc().Text(QStringLiteral("sSrcDateFmt")),
                                                    impSrc().Text(QStringLiteral("sSrcTimeFmt")));
    fields_->Refresh();
    // Reads the buttons' enabled states, so it has to follow the layout settings above.
    RefreshTextButtons();
}

void Tfc_Cfg::showEvent(QShowEvent *event)
{
    TClosingStepForm::showEvent(event);
    btnSave->move(pbtnCloseBase->x() - btnSave->width() - 6, pbtnCloseBase->y());
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored; it must not prepare the form.
    if (event->spontaneous() || prepared_ || !caller_)
        return;
    PrepareShow();
    if (QWidget *owner = caller_->Window()) {
        // Centred after PrepareShow, which may have changed the height. With the owner at x 100
        // and 1000 wide and this form 640 wide, x becomes 100 + 360 / 2 = 280.
        move(owner->x() + (owner->width() - width()) / 2, owner->y() + (owner->height() - height()) / 2);
        caller_->SetMainPanelVisible(false);
    }
    if (blank(edtName->text()) || caller_->bNewSeq())
        edtName->setFocus();
    // The placeholder shows that the SQL already uses the incremental value, so the button that
    // adds the condition goes off until IncrementalChanged sees a column chosen.
    if (row().Text(QStringLiteral("sSrcSqlQry")).contains(QLatin1String(":_INC_FLD_VAL"))
        && !blank(row().Text(QStringLiteral("sIncFieldName"))))
        btnAddCondition->setEnabled(false);
}

// Rebuilds the column choices from the source fields. lists_ is kept, because SetKeyControls
// counts its incremental entries and Save hands it to the check. Clearing an editable box also
// empties its text, so Refresh puts the row's values back; it follows SetKeyControls, which may
// have cleared some of them.
void Tfc_Cfg::FillKeyLists()
{
    lists_ = CfgColumnLists(srcFields());
    for (QComboBox *box : {cmbKey1, cmbKey2, cmbKey3}) {
        box->clear();
        box->addItems(lists_.keys);
    }
    cmbIncField->clear();
    cmbIncField->addItems(lists_.incremental);
    SetKeyControls();
    fields_->Refresh();
}

// KeyControls decides from the row's keys, its incremental column and the available columns which
// controls may be used and whether incremental values have to go; the rest carries that out. View
// mode changes no data here and disables the controls.
void Tfc_Cfg::SetKeyControls()
{
    TQueryDataSet &cfg = row();
    const std::array<QString, 3> keys = {cfg.Text(QStringLiteral("sSrcKey1")), cfg.Text(QStringLiteral("sSrcKey2")),
                                         cfg.Text(QStringLiteral("sSrcKey3"))};
    const bool hasColumns = srcFields().Active() && srcFields().TotalRecordCount() > 0;
    const TKeyControls c =
        KeyControls(keys, cfg.Text(QStringLiteral("sIncFieldName")), int(lists_.incremental.size()), hasColumns);
    const bool editable = !viewMode();
    if (editable && (c.clearIncremental || c.clearIncValue)) {
        // clearIncremental takes the column name and the value, clearIncValue the value alone:
        // under the latter a row with column ID and value 5 keeps ID and loses 5.
        const bool clearColumn = c.clearIncremental && !blank(cfg.Text(QStringLiteral("sIncFieldName")));
        const bool clearValue = !blank(cfg.Text(QStringLiteral("sIncFieldLastValue")));
        // Without this test a row with nothing to clear would be put into Edit just by opening the
        // form, and CloseStep would then treat it as being edited.
        if (clearColumn || clearValue) {
            if (cfg.State() == TDataSetState::Browse)
                cfg.Edit();
            if (clearColumn)
                setValue(cfg, "sIncFieldName", QVariant());
            setValue(cfg, "sIncFieldLastValue", QVariant());
        }
    }
    // Until PrepareShow sets bShown, layout_ has not been worked out for this template, so it is
    // left out of the decision; PrepareShow then disables these boxes itself where the layout asks
    // for it.
    const bool inc = layout_.incrementalEnabled || !bShown;
    cmbIncField->setEnabled(editable && inc && c.incList);
    edtIncValue->setEnabled(editable && inc && c.incValue);
    cmbKey1->setEnabled(editable && c.key1);
    cmbKey2->setEnabled(editable && c.key2);
    cmbKey3->setEnabled(editable && c.key3);
    btnClearKey2->setEnabled(editable && c.clearKey2);
    btnClearKey3->setEnabled(editable && c.clearKey3);
}

// key is the index 0 to 2. The type is looked up without regard to case, because Save stores key
// names in upper case: ORDER_ID must still find a source column named order_id.
void Tfc_Cfg::KeyChanged(int key)
{
    TQueryDataSet &cfg = row();
    if (rowEditing()) {
        const QString name = cfg.Text(QString::fromLatin1(kKeyFields[key]));
        setValue(cfg, kKeyTypeFields[key], SourceFieldType(srcFields(), name, Qt::CaseInsensitive));
    }
    SetKeyControls();
}

// Unlike a key, the column name is matched in its exact case. Each edit or pick sets the last
// value anew from the column's type, the source formats and the current time, so a value kept for
// an earlier choice is replaced. A blank name clears type and value.
void Tfc_Cfg::IncrementalChanged()
{
    TQueryDataSet &cfg = row();
    if (!rowEditing())
        return;
    const QString name = cmbIncField->currentText();
    if (blank(name)) {
        setValue(cfg, "sIncFieldType", QVariant());
        setValue(cfg, "sIncFieldLastValue", QVariant());
        btnAddCondition->setEnabled(false);
    } else {
        const QString type = SourceFieldType(srcFields(), name, Qt::CaseSensitive);
        setValue(cfg, "sIncFieldType", type);
        setValue(cfg, "sIncFieldLastValue",
                 IncrementalStartValue(type, impSrc().Text(QStringLiteral("sSrcDateFmt")),
                                       impSrc().Text(QStringLiteral("sSrcTimeFmt")), NowDateTime()));
        btnAddCondition->setEnabled(true);
    }
    fields_->Refresh();
}

// Clears the given key and those after it, so that no gap arises: fromKey 2 starts at index 1 and
// clears the second and third key, 3 clears the third alone. A row in Browse is put into Edit
// first, except in view mode, where it is left alone.
void Tfc_Cfg::ClearKey(int fromKey)
{
    TQueryDataSet &cfg = row();
    if (!viewMode() && cfg.State() == TDataSetState::Browse)
        cfg.Edit();
    if (!rowEditing())
        return;
    for (int k = fromKey - 1; k < 3; ++k)
        setValue(cfg, kKeyFields[k], QVariant());
    (fromKey == 2 ? btnClearKey2 : btnClearKey3)->setEnabled(false);
    fields_->Refresh();
    SetKeyControls();
}

// Create Script needs just a table name; purging also needs a layout that enables the processed
// table and a form not in view mode.
void Tfc_Cfg::TableNameChanged()
{
    const bool named = !blank(row().Text(QStringLiteral("sSrcAcceptedTbl")));
    btnCreateScript->setEnabled(named);
    chkPurge->setEnabled(named && layout_.processedEnabled && !viewMode());
}

// sSqlHeader serves two buttons, the file header and the server-side scripts. While it is blank
// the server-side button is decided anew: on when the destination is not a file and server-side
// scripts are on. With text in the field the button keeps its state.
void Tfc_Cfg::RefreshTextButtons()
{
    TQueryDataSet &cfg = row();
    const bool fileDest = IsFileOutputType(caller_->TemplateType());
    const bool header = !blank(cfg.Text(QStringLiteral("sSqlHeader")));
    if (!header)
        btnServerSide->setEnabled(!fileDest && caller_->ServerSideScriptsOn());
    // The two buttons sharing sSqlHeader carry true, so that text meant for one of them does not
    // underline the other while that one is disabled.
    const struct {
        QPushButton *button;
        const char *field;
        bool underlineOnlyWhileEnabled;
    } looks[] = {{btnSqlStatement, "sSrcSqlQry", false},   {btnEventScripts, "sAftLdRecScpts", false},
                 {btnFileFooter, "sSqlFooter", false},    {btnFileHeader, "sSqlHeader", true},
                 {btnServerSide, "sSqlHeader", true}};
    for (const auto &l : looks) {
        const TTextButtonLook look = TextButtonLook(!blank(cfg.Text(QString::fromLatin1(l.field))),
                                                    l.button->isEnabled(), l.underlineOnlyWhileEnabled);
        QFont font = l.button->font();
        font.setUnderline(look.underline);
        l.button->setFont(font);
        // A disabled button keeps the usual greyed look, so that it reads as off.
        l.button->setStyleSheet(QStringLiteral("QPushButton { color: %1 } QPushButton:disabled { color: #a0a0a0 }")
                                    .arg(look.colour.name()));
    }
}

// The name stays selectable because it is read-only, not disabled. The text buttons lie outside
// the three groups and keep their state, so their editors can still be opened.
void Tfc_Cfg::ApplyViewMode()
{
    if (!viewMode())
        return;
    btnSave->hide();
    edtName->setReadOnly(true);
    gbIncremental->setEnabled(false);
    gbProcessed->setEnabled(false);
    gbKeys->setEnabled(false);
}

QString Tfc_Cfg::GetSourceQry()
{
    return row().Text(QStringLiteral("sSrcSqlQry"));
}

// Runs the editor for one text field. The editor is given this form as OCaller, so the field name,
// prefix and clause flag must be set before it opens. The lines after the call rely on it
// returning once the editor has closed. afterEditor also runs when opening failed, after the error
// was shown. A button without a caption opens nothing.
void Tfc_Cfg::OpenTextEditor(const TCfgTextButton &button, bool addIncClause)
{
    if (button.caption.isEmpty() || !caller_)
        return;
    sDBFldName = button.sDBFldName;
    sPrefix = button.sPrefix;
    bAddIncClause = addIncClause;
    try {
        ShowRegisteredWindow(TWindowRegistry::instance(), context_, QStringLiteral("Tfc_MemoEdit"), button.caption,
                             {{QStringLiteral("OCaller"), QVariant::fromValue<QObject *>(this)}}, this);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
    // Reset at once, so that the next editor does not add the clause again. After a run that was
    // to add it, the button stays off until IncrementalChanged sees a column chosen.
    bAddIncClause = false;
    if (addIncClause)
        btnAddCondition->setEnabled(false);
    afterEditor(button);
}

// Buttons are told apart by their field name. The SQL text decides which source columns there are,
// so the key lists are rebuilt after it; the event scripts are the one text after which the source
// columns are not restyled.
void Tfc_Cfg::afterEditor(const TCfgTextButton &button)
{
    if (button.sDBFldName == SqlStatementButton().sDBFldName) {
        // bTestOnly comes from the shell state and asks for the columns window once the editor has
        // closed. An open edit is posted before that window runs, and the flag is reset so that a
        // later editor does not open it again.
        if (context_.state && context_.state->bTestOnly) {
            if (rowEditing())
                row().Post();
            caller_->OpenSourceColumnsWindow();
            context_.state->bTestOnly = false;
        }
        FillKeyLists();
    }
    if (button.sDBFldName != EventScriptsButton().sDBFldName)
        caller_->RestyleSourceColumns();
    ApplyViewMode();
    fields_->Refresh();
    RefreshTextButtons();
}

void Tfc_Cfg::ShowSourceSqlResult(const QString &text, const QString &caption, const QString &section)
{
    ShowRegisteredWindow(TWindowRegistry::instance(), context_, QStringLiteral("Tfc_SourceSQL"), caption,
                         {{QStringLiteral("Ofc_Config"), QVariant::fromValue<QObject *>(callerObject_.data())},
                          {QStringLiteral("sSQL"), text},
                          {QStringLiteral("sSection"), section}});
    // The run may have made the sequence's source columns.
    FillKeyLists();
}

void Tfc_Cfg::testText(const QString &text, const QString &caption, const QString &section)
{
    // The SQL and script editor saves a tested text only while sError stays empty, so a test
    // that stops before the Source SQL window ran leaves its error there too.
    QString error;
    try {
        TXmlTables &xml = caller_->XmlTables();
        // The order of the conditions matters: a source that is not XML goes straight to the
        // result, as does an XML source whose tables exist; otherwise CreateXmlTables has to
        // succeed first. When it fails it has shown its own error box and filled error, so no
        // second box is needed here.
        if (!TXmlTables::IsXmlSource(srcType()) || xml.bXML_Created || CreateXmlTables(*caller_, &error))
            ShowSourceSqlResult(text, caption, section);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        DisplayErrorBox(error);
    }
    // Written just when there is an error, so that one left in sError while the Source SQL window
    // ran is not wiped.
    if (!error.isEmpty() && context_.state)
        context_.state->sError = error;
    caller_->RestyleSourceColumns();
}

void Tfc_Cfg::btnTestSqlClick()
{
    testText(GetSourceQry(), QStringLiteral("Data Source SQL"), QStringLiteral("B_"));
}

// The header field holds either a query or literal text. A query is tested like the other SQL;
// literal text is shown as it stands, and the restyling that testText would do is done here.
void Tfc_Cfg::btnExecHdrClick()
{
    const QString header = row().Text(QStringLiteral("sSqlHeader"));
    if (HeaderIsQuery(header)) {
        testText(header, QStringLiteral("File Header SQL Query Result"), QStringLiteral("H_"));
        return;
    }
    DisplayInformationBox(header, false, QStringLiteral("File Header Row"));
    caller_->RestyleSourceColumns();
}

void Tfc_Cfg::btnExecFtrClick()
{
    testText(row().Text(QStringLiteral("sSqlFooter")), QStringLiteral("File Footer SQL Query Result"), QStringLiteral("F_"));
}

// While the row can be written, the key types are looked up again and stored before they are read
// back, so the script follows the present source columns; a row in Browse supplies its stored
// types. Blank keys are passed on too, so each key keeps its position.
QStringList Tfc_Cfg::AcceptedTableScriptLines()
{
    TQueryDataSet &cfg = row();
    std::array<TAcceptedKey, 3> keys;
    for (int k = 0; k < 3; ++k) {
        const QString name = cfg.Text(QString::fromLatin1(kKeyFields[k]));
        if (rowEditing())
            setValue(cfg, kKeyTypeFields[k], SourceFieldType(srcFields(), name, Qt::CaseInsensitive));
        keys[size_t(k)] = {name, cfg.Text(QString::fromLatin1(kKeyTypeFields[k]))};
    }
    TConfigSession &session = caller_->Session();
    return AcceptedTableScript(srcType(), cfg.Text(QStringLiteral("sSrcAcceptedTbl")), keys,
                               TemplateDatabaseDialect(session, TConnectionSide::Source, session.Window().SrcPasswordText()));
}

void Tfc_Cfg::ShowAcceptedTableScript()
{
    const QString table = row().Text(QStringLiteral("sSrcAcceptedTbl"));
    try {
        // The script window runs the script on the template's source database, connected when
        // the person runs it.
        TConfigSession &session = caller_->Session();
        TScriptTarget target;
        target.kind = TScriptTarget::SourceDatabase;
        // session is captured by reference and has to outlive the script window's use of it;
        // caption is a local and is copied into the callback below.
        target.openConnection = [&session] {
            return OpenTemplateDatabase(session, TConnectionSide::Source, session.Window().SrcPasswordText());
        };
        const QString caption = AcceptedTableCaption(table);
        target.addCreateTableLog = [&session, caption](bool source) {
            TCreateTableScripts(session).AddCreateTableLog(source, caption);
        };
        ShowRegisteredWindow(TWindowRegistry::instance(), context_, QStringLiteral("Tfc_AcceptedTbl"), caption,
                             {{QStringLiteral("qry_AcceptedTable"), AcceptedTableScriptLines().join(u'\n')},
                              {QStringLiteral("ScriptTarget"), QVariant::fromValue(target)}},
                             this);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
}

void Tfc_Cfg::focusBox(TCfgBox box)
{
    QWidget *target = nullptr;
    switch (box) {
    case TCfgBox::Name: target = edtName; break;
    case TCfgBox::FileName: target = cmbFileName; break;
    case TCfgBox::Key1: target = cmbKey1; break;
    case TCfgBox::Key2: target = cmbKey2; break;
    case TCfgBox::Key3: target = cmbKey3; break;
    case TCfgBox::IncField: target = cmbIncField; break;
    case TCfgBox::IncValue: target = edtIncValue; break;
    case TCfgBox::None: break;
    }
    // SetKeyControls or the layout may have disabled the box; the focus then stays where it was.
    if (target && target->isEnabled())
        target->setFocus();
}

// The values are gathered from the row, not from the boxes, and checked together before anything
// is written, so a failed check leaves the row as it was. When the check or the storing fails, the
// error is shown and the form stays open.
bool Tfc_Cfg::Save()
{
    if (!caller_)
        return false;
    TQueryDataSet &cfg = row();
    const TMyTemplateType type = caller_->TemplateType();
    TCfgValues v;
    v.name = cfg.Text(QStringLiteral("sDescription"));
    v.fileName = cfg.Text(QStringLiteral("sSrcFileName"));
    for (int k = 0; k < 3; ++k)
        v.keys[size_t(k)] = cfg.Text(QString::fromLatin1(kKeyFields[k]));
    v.incField = cfg.Text(QStringLiteral("sIncFieldName"));
    v.incValue = cfg.Text(QStringLiteral("sIncFieldLastValue"));
    v.minCounter = cfg.Integer(QStringLiteral("iMinCounter"));
    v.maxCounter = cfg.Integer(QStringLiteral("iMaxCounter"));
    v.fileSource = type == myTtFile_DB || type == myTtFile_File || type == myTtFile_PI;
    v.pluginSource = type == myTtPI_DB || type == myTtPI_File || type == myTtPI_PI;
    v.lists = lists_;
    v.hasSourceColumns = srcFields().Active() && srcFields().TotalRecordCount() > 0;
    const TCfgCheck check = CheckSequence(caller_->Session().dm(), v);
    if (!check.ok()) {
        DisplayErrorBox(check.message);
        focusBox(check.focus);
        return false;
    }
    try {
        if (rowEditing()) {
            for (int k = 0; k < 3; ++k) {
                // order_id becomes ORDER_ID. An empty key is skipped, so that an unset field is
                // not overwritten with empty text.
                if (!v.keys[size_t(k)].isEmpty())
                    setValue(cfg, kKeyFields[k], v.keys[size_t(k)].toUpper());
            }
            // Saving an edited row restarts the counter: with a minimum of 1 and a current value
            // of 57 it goes back to 1.
            setValue(cfg, "iCurrentCounter", cfg.Value(QStringLiteral("iMinCounter")));
            cfg.Post();
        }
        // Follows Post, so that this row is part of the commit. It also runs when the row is not
        // being edited, since afterEditor may have posted it earlier.
        commitBuffer();
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
    CloseDone();
    return true;
}

// True lets the window close. CfgCloseStep chooses from three facts: whether the row is being
// edited, whether the four texts are blank and whether the name is blank. NeedName keeps the form
// open with the focus on the name.
bool Tfc_Cfg::CloseStep()
{
    if (!caller_)
        return true;
    TQueryDataSet &cfg = row();
    const bool textsBlank = blank(cfg.Text(QStringLiteral("sSrcSqlQry"))) && blank(cfg.Text(QStringLiteral("sAftLdRecScpts")))
                            && blank(cfg.Text(QStringLiteral("sSqlHeader"))) && blank(cfg.Text(QStringLiteral("sSqlFooter")));
    switch (CfgCloseStep(rowEditing(), textsBlank, blank(cfg.Text(QStringLiteral("sDescription"))))) {
    case TCfgCloseStep::Close:
        return true;
    case TCfgCloseStep::NeedName:
        DisplayErrorBox(caller_->Session().dm().Get_Message(11, QStringLiteral("Processing Sequence Name")));
        edtName->setFocus();
        return false;
    case TCfgCloseStep::AskSave:
        break;
    }
    switch (caller_->Session().uc_Config().CloseWithoutSave(false)) {
    case mrYes:
        // Save closes the form itself through CloseDone, so false is returned either way: after
        // success the closing is done, and after a failure the form has to stay open.
        Save();
        return false;
    case mrNo:
        cfg.Cancel();
        return true;
    default:
        return false;
    }
}

// Opens one text editor directly from the template window. The form is a local that supplies what
// the editor needs and is not shown, so showEvent does not run and PrepareShow has to be called
// here, after the caller and CFG_OpenType are set. It is destroyed on return, once the editor has
// closed.
void Tfc_Cfg::RunLauncher(const TShellContext &context, QObject *templateWindow, TCFG_OpenType type)
{
    Tfc_Cfg launcher(context);
    launcher.setOfc_Config(templateWindow);
    launcher.CFG_OpenType = type;
    launcher.PrepareShow();
    launcher.OpenTextEditor(TextButtonFor(type));
}

} // namespace vx::client
