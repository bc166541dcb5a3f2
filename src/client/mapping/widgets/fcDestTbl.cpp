/*
 * Edits one destination table of the current sequence in a dialog opened over Tfc_DestTables. The
 * constructor builds the controls and wires their commands. The table editor that owns the row is
 * created at the first show, so handlers that use it rely on the dialog having been shown. Most
 * boxes are bound to the row through the field controls, while showRow() refills the table,
 * method, key and folder lists after a change. Save() hands the key texts and folder name to the
 * editor and turns a refused check into a message and a focus move.
 */
#include "fcDestTbl.h"

#include "fcDestTables.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucTemplateStore.h"
#include "client/foundation/ucWaitWork.h"
#include "client/mapping/ucScriptRunner.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucConfigSession.h"
#include "client/templates/ucDesignQueryVariables.h"
#include "client/templates/ucTemplateConnections.h"
#include "client/templates/widgets/FieldControls.h"
#include "client/templates/widgets/fcConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_DestTbl::Tfc_DestTbl(Tfc_DestTables &owner) : QDialog(&owner), owner_(owner), fields_(new TFieldControls(this))
{
    setObjectName(QStringLiteral("fc_DestTbl"));
    setWindowTitle(QStringLiteral("Destination"));
    resize(860, 520);
    auto *layout = new QHBoxLayout(this);
    auto *main = new QVBoxLayout;
    auto *form = new QFormLayout;
    // Sets the member pointer through the reference and returns it, so one expression can create
    // the box and put it in a layout. The member can be used right after that call, as addItems()
    // on dbcbMethod does.
    const auto combo = [this](QComboBox *&c, const char *name, bool editable) {
        c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        return c;
    };
    // A max of 0 leaves Qt's own length limit in place; a positive value caps the typed text, for
    // example 3 characters for a separator.
    const auto edit = [this](QLineEdit *&e, const char *name, int max = 0) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (max > 0)
            e->setMaxLength(max);
        return e;
    };
    const auto tool = [this](QToolButton *&b, const char *name, const char *text, const char *hint = nullptr) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        if (hint)
            b->setToolTip(QString::fromLatin1(hint));
        return b;
    };
    form->addRow(QStringLiteral("Table Name"), combo(dbcbTblName, "dbcbTblName", true));
    auto *methodRow = new QHBoxLayout;
    methodRow->addWidget(combo(dbcbMethod, "dbcbMethod", false), 1);
    dbcbMethod->addItems(DestTableMethods());
    methodRow->addWidget(tool(btnCreateDetailTable, "btnCreateDetailTable", "DDL", "Create detail table"));
    form->addRow(QStringLiteral("Method"), methodRow);
    form->addRow(QStringLiteral("First Key "), combo(cmbKey1, "cmbKey1", true));
    form->addRow(QStringLiteral("Second Key"), combo(cmbKey2, "cmbKey2", true));
    form->addRow(QStringLiteral("Third Key"), combo(cmbKey3, "cmbKey3", true));
    chkPurge = new QCheckBox(QStringLiteral("Purge Table"), this);
    chkPurge->setObjectName(QStringLiteral("chkPurge"));
    chkLog = new QCheckBox(QStringLiteral("Log validation Rules"), this);
    chkLog->setObjectName(QStringLiteral("chkLog"));
    chkIdentity = new QCheckBox(QStringLiteral("Override SQL Server Identity Column"), this);
    chkIdentity->setObjectName(QStringLiteral("chkIdentity"));
    // The destination kind is not looked at until FormShow(), which shows this box again for the
    // SQL Server kinds and SQL Azure.
    chkIdentity->setVisible(false);
    auto *flags = new QHBoxLayout;
    flags->addWidget(chkPurge);
    flags->addWidget(chkLog);
    flags->addWidget(chkIdentity);
    form->addRow(QString(), flags);
    form->addRow(QStringLiteral("Date Format"), edit(edtDateFmt, "edtDateFmt", 30));
    edtDateFmt->setToolTip(QStringLiteral("d, dd: day without and with leading zero\nm, mm: month as number without "
                                          "and with leading zero\nmmm: month abbreviation\nyy, yyyy: two- and "
                                          "four-digit year"));
    form->addRow(QStringLiteral("Time Format"), edit(edtTimeFmt, "edtTimeFmt", 30));
    edtTimeFmt->setToolTip(QStringLiteral("h, hh: hour\nn, nn: minute\ns, ss: second\nz, zzz: millisecond (without and "
                                          "with leading zeros)\nampm, ap: am/pm and a/p flags"));
    auto *triggerRow = new QHBoxLayout;
    triggerRow->addWidget(edit(edtActionTrg, "edtActionTrg"), 1);
    // The rule cannot be typed here; it changes through the "..." button, where TriggerClick()
    // writes the accepted text to the row.
    edtActionTrg->setReadOnly(true);
    triggerRow->addWidget(tool(btnTrigrOn, "btnTrigrOn", "..."));
    form->addRow(QStringLiteral("Processing Rule"), triggerRow);
    main->addLayout(form);
    main->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    main->addLayout(buttons);
    layout->addLayout(main, 1);
    // the file panel
    pnlFile = new QGroupBox(QStringLiteral(" File "), this);
    pnlFile->setObjectName(QStringLiteral("pnlFile"));
    auto *file = new QFormLayout(pnlFile);
    file->addRow(QStringLiteral("Destination Directory"), combo(cmbDestDir, "cmbDestDir", false));
    file->addRow(QStringLiteral("Destination File Type"), combo(cmbDestFileType, "cmbDestFileType", false));
    cmbDestFileType->addItems({"Text", "Binary", "XML-ADO-RS", "XML-RS"});
    file->addRow(QStringLiteral(" Fixed File Name / SQL File Name"), edit(edtFileName, "edtFileName", 512));
    edtFileName->setToolTip(QStringLiteral(" When using SQL File Name\n Prefix table names with <Database>.<Schema> "));
    auto *variables = new QHBoxLayout;
    variables->addWidget(combo(cmbVariables, "cmbVariables", false), 1);
    cmbVariables->addItems({"@_JOBID", "@_RUN_COUNTER", "@_SYSDATE", "@_SYSTIME", "@_SYSDATETIME", "@_REC_COUNT"});
    variables->addWidget(tool(btnAddSystemVariable, "btnAddSystemVariable", "+", " Add to file name "));
    variables->addWidget(tool(btnFileNameTest, "btnFileNameTest", "?", " Check file name "));
    file->addRow(QString(), variables);
    gbDelimiters = new QGroupBox(QStringLiteral(" Column Delimiter  "), pnlFile);
    auto *delimiters = new QHBoxLayout(gbDelimiters);
    // Elements of a braced list are evaluated from left to right, so the boxes are created, and
    // line up, as header, body, footer.
    for (QLineEdit *e : {edit(edtHeaderSep, "edtHeaderSep", 3), edit(edtBodySep, "edtBodySep", 3),
                         edit(edtFooterSep, "edtFooterSep", 3)})
        delimiters->addWidget(e);
    file->addRow(gbDelimiters);
    gbQualifiers = new QGroupBox(QStringLiteral(" Text Qualifier "), pnlFile);
    auto *qualifiers = new QHBoxLayout(gbQualifiers);
    for (QLineEdit *e : {edit(edtHeaderQt, "edtHeaderQt", 3), edit(edtBodyQt, "edtBodyQt", 3),
                         edit(edtFooterQt, "edtFooterQt", 3)})
        qualifiers->addWidget(e);
    file->addRow(gbQualifiers);
    layout->addWidget(pnlFile);

    // Wraps a command so that what it raises ends in the error box instead of leaving a Qt slot.
    // The result is itself a callable, which connect() can take directly.
    const auto guarded = [](const std::function<void()> &command) { return GuardedCommand(command); };
    connect(btnSave, &QPushButton::clicked, this, guarded([this] {
                if (Save())
                    accept();
            }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { CloseClick(); }));
    connect(btnCreateDetailTable, &QToolButton::clicked, this, guarded([this] { CreateDetailTable(); }));
    connect(btnFileNameTest, &QToolButton::clicked, this, guarded([this] { CheckFileName(); }));
    connect(btnTrigrOn, &QToolButton::clicked, this, guarded([this] { TriggerClick(); }));
    // Inserts at the cursor and replaces selected text: with "out_" in the box and the cursor at
    // its end, choosing @_JOBID gives "out_@_JOBID".
    connect(btnAddSystemVariable, &QToolButton::clicked, this, [this] { edtFileName->insert(cmbVariables->currentText()); });
    // The signal carries the method name, so the guarded command is built and run on each choice
    // with the name captured by value. textActivated fires for a user's choice only, so showRow()
    // setting the index does not come back here.
    connect(dbcbMethod, &QComboBox::textActivated, this, [this, guarded](const QString &method) {
        guarded([this, method] {
            applyMethod(editor_->MethodChosen(method));
            showRow();
        })();
    });
    // FileTypeChosen() tells whether the delimiter and qualifier groups apply to the chosen type.
    // showRow() follows so that the boxes repeat whatever the row now holds.
    connect(cmbDestFileType, &QComboBox::textActivated, this, [this, guarded](const QString &type) {
        guarded([this, type] {
            const bool text = editor_->FileTypeChosen(type);
            gbDelimiters->setVisible(text);
            gbQualifiers->setVisible(text);
            showRow();
        })();
    });
    // lineEdit() is null for a box that is not editable, so dbcbTblName has to be created editable
    // before this connection. The signal comes when Enter is pressed or the focus leaves, not on
    // each keystroke, so the key lists are not reloaded while a name is being typed.
    connect(dbcbTblName->lineEdit(), &QLineEdit::editingFinished, this, guarded([this] {
                if (!editor_->bNotOnShow)
                    return;
                QStringList keys = keyTexts();
                editor_->LoadKeyColumnLists(false, dbcbTblName->currentText(), &keys);
                showRow();
            }));
    // Shows the script in the registered window Tfc_AcceptedTbl and returns whether the scripts
    // were run. It is kept as a callable member, and CreateDetailTable() goes through it.
    ShowScriptWindow = [this](const QString &caption, const QString &script) {
        Tfc_Config *config = owner_.Config();
        TScriptTarget target;
        target.kind = TScriptTarget::DestinationDatabase;
        Tfc_DestTables *window = &owner_;
        // Nothing is opened until the script window calls this function. It then gets a connection
        // of its own, a sibling of the destination's, which it owns; without a destination the
        // result is null.
        target.openConnection = [window]() -> std::unique_ptr<DbConnection> {
            DbConnection *destination = window->Destination();
            return destination ? destination->openSibling() : nullptr;
        };
        // The finished handler writes to this local by reference, so ShowRegisteredWindow() must
        // not return while the window is still open. If the window never finishes, the answer
        // stays false.
        bool ran = false;
        ShowRegisteredWindow(*config->registry, config->Context(), QStringLiteral("Tfc_AcceptedTbl"), caption,
                             {{QStringLiteral("qry_AcceptedTable"), script},
                              {QStringLiteral("bExecuteScripts"), true},
                              {QStringLiteral("ScriptTarget"), QVariant::fromValue(target)}},
                             this, [&ran](QWidget *w) {
                                 QObject::connect(qobject_cast<QDialog *>(w), &QDialog::finished, w,
                                                  [w, &ran] { ran = w->property("bScriptsExecuted").toBool(); });
                             });
        return ran;
    };
}

Tfc_DestTbl::~Tfc_DestTbl() = default;

QStringList Tfc_DestTbl::keyTexts() const
{
    return {cmbKey1->currentText(), cmbKey2->currentText(), cmbKey3->currentText()};
}

// Loads the data at the first show only. The flag is set before FormShow() runs, so a later show,
// or one after a failed load, does not create the editor and bind the controls a second time.
void Tfc_DestTbl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

// Creates the editor, binds the controls to its row, fills the folder list and sets the controls
// for the destination kind. The order matters: the bindings need the editor's row, and
// applyMethod() needs bReadOnly.
void Tfc_DestTbl::FormShow()
{
    Tfc_Config *config = owner_.Config();
    const QString kind = owner_.Logic().DestKind();
    // Files and plug-ins have no database to open, so the editor gets null. It can get null for
    // other kinds too, when Destination() cannot open the connection.
    DbConnection *destination =
        kind == QLatin1String("File") || kind == QLatin1String("Plug-in") ? nullptr : owner_.Destination();
    editor_ = std::make_unique<TDestTableEditor>(owner_.Logic(), destination);
    bReadOnly = owner_.Logic().ReadOnly();
    editor_->Show(bReadOnly);
    TQueryDataSet &row = editor_->Row();
    fields_->Bind(dbcbTblName, row, QStringLiteral("sTblName"));
    // The two texts are the column values for checked and unchecked: a ticked box stands for "Yes"
    // in sPurge, an empty one for "No".
    fields_->Bind(chkPurge, row, QStringLiteral("sPurge"), QStringLiteral("Yes"), QStringLiteral("No"));
    fields_->Bind(chkLog, row, QStringLiteral("sLog"), QStringLiteral("Yes"), QStringLiteral("No"));
    // The identity choice is kept in sFooterSep as "ON" or "OFF", the same column that holds the
    // footer separator of a file destination.
    fields_->Bind(chkIdentity, row, QStringLiteral("sFooterSep"), QStringLiteral("ON"), QStringLiteral("OFF"));
    fields_->Bind(edtDateFmt, row, QStringLiteral("sDestDateFmt"));
    fields_->Bind(edtTimeFmt, row, QStringLiteral("sDestTimeFmt"));
    fields_->Bind(edtActionTrg, row, QStringLiteral("sActionTrg"));
    fields_->Bind(cmbDestFileType, row, QStringLiteral("sDestFileType"));
    fields_->Bind(edtFileName, row, QStringLiteral("sSqlFileName"));
    // The two arrays run in parallel, so an entry added to one needs its partner at the same index
    // in the other and a new loop limit. sFooterSep is left out because its binding depends on the
    // destination kind.
    const char *separators[] = {"sHeaderSep", "sBodySep", "sHeaderQt", "sBodyQt", "sFooterQt"};
    QLineEdit *separatorBoxes[] = {edtHeaderSep, edtBodySep, edtHeaderQt, edtBodyQt, edtFooterQt};
    for (int k = 0; k < 5; ++k)
        fields_->Bind(separatorBoxes[k], row, QString::fromLatin1(separators[k]));
    // Only a file destination has a footer separator. For a database the column belongs to the
    // identity checkbox, and a bound text box would share its "ON" or "OFF".
    if (editor_->bFileDest)
        fields_->Bind(edtFooterSep, row, QStringLiteral("sFooterSep"));
    // folders
    SqlStatement folders(*owner_.Context().dm->dbMain);
    // The folders come from the main database, not from the destination. Each item shows sDirName
    // and carries iDirCode as its data, and the code is what the row stores.
    folders.setSql(QStringLiteral("select * from Sys_Dir\norder by SDIRNAME"));
    folders.exec();
    while (folders.next())
        cmbDestDir->addItem(TRowSet::VariantText(folders.value(QStringLiteral("sDirName"))),
                            folders.value(QStringLiteral("iDirCode")));
    // This box is not bound through the field controls, so a choice is written to the row here and
    // showRow() finds it again by its code. The signal fires for user choices only, so selecting a
    // folder in code writes nothing.
    connect(cmbDestDir, &QComboBox::activated, this, [this](int index) {
        PutRowValue(editor_->Row(), QStringLiteral("iDestDirCode"), cmbDestDir->itemData(index));
    });
    pnlFile->setVisible(editor_->bFileDest);
    // For a file the same checkbox and the same sPurge column express appending to the file, so
    // only the caption changes.
    if (editor_->bFileDest) {
        chkPurge->setText(QStringLiteral("Append to file"));
        dbcbTblName->setEditable(true);
    }
    // The prefix test accepts any kind whose name begins with "SQL Server", whatever follows it.
    chkIdentity->setVisible(kind.startsWith(QLatin1String("SQL Server")) || kind == QLatin1String("SQL Azure"));
    setEnabled(true);
    if (!bReadOnly) {
        LoadDetails();
    } else {
        // LoadDetails() is skipped in read-only mode and the editing controls are switched off;
        // Close stays usable. The layouts made the file panel the parent of its boxes, so
        // disabling pnlFile disables the folder, type, name and separator boxes with it.
        for (QWidget *w : std::initializer_list<QWidget *>{dbcbTblName, dbcbMethod, cmbKey1, cmbKey2, cmbKey3, chkPurge,
                                                           chkLog, chkIdentity, edtDateFmt, edtTimeFmt, btnTrigrOn,
                                                           btnCreateDetailTable, pnlFile, btnSave, btnFileNameTest})
            w->setEnabled(false);
    }
    showRow();
    if (config)
        setWindowTitle(QStringLiteral("Destination"));
}

// Has the editor load its details, then sets the controls by destination kind, method and file
// type. It does not refill the boxes, so both callers run showRow() afterwards.
void Tfc_DestTbl::LoadDetails()
{
    QStringList cache;
    editor_->LoadDetails(owner_.ListAllAvailableTables->isChecked(), cache);
    const QString kind = editor_->Kind;
    // A file or plug-in destination leaves no choice of method, so the method box is locked for
    // both.
    const bool locked = editor_->bFileDest || kind == QLatin1String("Plug-in");
    dbcbMethod->setEnabled(!locked);
    applyMethod(DestMethodRules(editor_->Row().Text(QStringLiteral("sMethod"))));
    if (kind == QLatin1String("Plug-in"))
        chkPurge->setEnabled(false);
    // The stored type goes through the same call as a type picked by the user, so the separator
    // groups follow one rule on loading and on a change.
    const bool text = editor_->FileTypeChosen(editor_->Row().Text(QStringLiteral("sDestFileType")));
    gbDelimiters->setVisible(text);
    gbQualifiers->setVisible(text);
}

// Enables or disables controls by the rules of a method. In read-only mode it returns at once, as
// it would otherwise enable controls that FormShow() has switched off.
void Tfc_DestTbl::applyMethod(const TDestMethodRules &rules)
{
    if (bReadOnly)
        return;
    // The plug-in test overrides the method's rule: with purgeLocked false and kind "Plug-in" the
    // result is true and false, so the box stays disabled.
    chkPurge->setEnabled(!rules.purgeLocked && owner_.Logic().DestKind() != QLatin1String("Plug-in"));
    chkLog->setEnabled(!rules.logLocked);
    btnCreateDetailTable->setEnabled(rules.detailTable);
    dbcbTblName->setEnabled(!rules.nameLocked);
}

// Brings the controls in line with the editor's row and lists. Signals of the boxes are blocked
// while their lists are rebuilt, so that passing values are not taken for changes.
void Tfc_DestTbl::showRow()
{
    TQueryDataSet &row = editor_->Row();
    // Kept for the last line of this method. Filling an emptied box selects its first item, so
    // with tables A and B listed and C in the row the box would show A until the name is put back.
    const QString name = row.Text(QStringLiteral("sTblName"));
    {
        const QSignalBlocker block(dbcbTblName);
        dbcbTblName->clear();
        dbcbTblName->addItems(editor_->TableNames);
    }
    {
        const QSignalBlocker block(dbcbMethod);
        const QString method = row.Text(QStringLiteral("sMethod"));
        // A stored method that is not in the list is added, so it can be shown instead of
        // appearing blank. The search is case-sensitive, so a different spelling becomes an item
        // of its own.
        if (dbcbMethod->findText(method) < 0 && !method.isEmpty())
            dbcbMethod->addItem(method);
        dbcbMethod->setCurrentIndex(dbcbMethod->findText(method));
    }
    const char *keys[] = {"sPrmyKey", "sKey2", "sKey3"};
    QComboBox *boxes[] = {cmbKey1, cmbKey2, cmbKey3};
    for (int k = 0; k < 3; ++k) {
        const QSignalBlocker block(boxes[k]);
        boxes[k]->clear();
        boxes[k]->addItems(editor_->KeyNames);
        // The key is set as text rather than by index, so a stored key still shows when the loaded
        // columns do not contain it.
        boxes[k]->setEditText(row.Text(QString::fromLatin1(keys[k])));
    }
    // A code that matches no folder gives -1, which leaves the box without a selection.
    const int dir = cmbDestDir->findData(row.Value(QStringLiteral("iDestDirCode")));
    cmbDestDir->setCurrentIndex(dir);
    fields_->Refresh();
    dbcbTblName->setEditText(name);
}

// Returns true when the editor has accepted the row. The key boxes are not bound to the row, so
// their texts are passed along, together with the folder's name. After a refusal the dialog stays
// open with the focus on the control concerned.
bool Tfc_DestTbl::Save()
{
    const QString folder = cmbDestDir->currentText();
    TDestTableCheck failure;
    if (editor_->Save(keyTexts(), folder, &failure))
        return true;
    // The duplicate-name refusal brings up no box here, and the test compares the exact text, so
    // rewording that message in the editor would change this. The focus still moves for it.
    if (!failure.message.isEmpty() && failure.message != QLatin1String("Duplicate table name!"))
        DisplayErrorBox(failure.message);
    QWidget *focus = nullptr;
    switch (failure.box) {
    case TDestTableBox::Name: focus = dbcbTblName; break;
    case TDestTableBox::Method: focus = dbcbMethod; break;
    case TDestTableBox::Purge: focus = chkPurge; break;
    case TDestTableBox::Key1: focus = cmbKey1; break;
    case TDestTableBox::Key2: focus = cmbKey2; break;
    case TDestTableBox::Key3: focus = cmbKey3; break;
    case TDestTableBox::Folder: focus = cmbDestDir; break;
    case TDestTableBox::FileType: focus = cmbDestFileType; break;
    case TDestTableBox::FileName: focus = edtFileName; break;
    // A failure tied to none of these controls leaves the focus where it was.
    default: break;
    }
    if (focus)
        focus->setFocus();
    return false;
}

// Qt calls this for Escape and for closing the window by its frame, so both get the same question
// about unsaved changes as the Close button.
void Tfc_DestTbl::reject()
{
    CloseClick();
}

void Tfc_DestTbl::CloseClick()
{
    // The editor is tested because it does not exist before the first show. Without a pending
    // edit, or in read-only mode, the dialog closes without asking.
    if (!bReadOnly && editor_ && editor_->Editing()) {
        const int answer = owner_.Config()->Session().uc_Config().CloseWithoutSave(false);
        // Yes saves, and a refused save keeps the dialog open so the input can be corrected. No
        // cancels the edit of the row. Any other answer returns to the dialog with the edit still
        // pending.
        if (answer == mrYes) {
            if (!Save())
                return;
        } else if (answer == mrNo) {
            editor_->Row().Cancel();
        } else {
            return;
        }
    }
    // The base class is named explicitly: a plain reject() would call the override above, which
    // calls this method again without end.
    QDialog::reject();
}

// Builds the create script for the detail table, offers it in the script window and reloads the
// lists if it was run. Method and name are read from the row first, before the window opens and
// the row is posted.
void Tfc_DestTbl::CreateDetailTable()
{
    const QString method = editor_->Row().Text(QStringLiteral("sMethod"));
    const QString name = editor_->Row().Text(QStringLiteral("sTblName"));
    editor_->bScriptsExecuted = false;
    Tfc_Config *config = owner_.Config();
    // The editor calls this to get a create script for a table made after the source. The template
    // window is called by method name, so CreateTableAsSource must remain invokable under that
    // name with one QString argument; if the call does not succeed, the text stays empty.
    const QString script = editor_->DetailScript([config](const QString &table) {
        QString text;
        if (config)
            QMetaObject::invokeMethod(config, "CreateTableAsSource", Q_RETURN_ARG(QString, text), Q_ARG(QString, table));
        return text;
    });
    editor_->bScriptsExecuted =
        ShowScriptWindow(QStringLiteral(" Table \"") + name + QStringLiteral("\" Create Scripts"), script);
    if (editor_->bScriptsExecuted) {
        // The new table's columns become the key lists; the method's rules run again.
        if (editor_->Editing())
            editor_->Row().Post();
        LoadDetails();
        applyMethod(DestMethodRules(method));
        // Cleared once the reload is done, so that one run of the scripts is not acted on twice.
        editor_->bScriptsExecuted = false;
    }
    showRow();
}

// Tries out the file name with values available at design time and shows the editor's answer. The
// date and time formats and database type come from the template's source row, the counter and
// description from its configuration row.
void Tfc_DestTbl::CheckFileName()
{
    Tfc_Config *config = owner_.Config();
    TConfigSession &session = config->Session();
    const TQueryDataSet &src = session.qry_IMP_SRC();
    const TQueryDataSet &cfg = session.qry_Imp_Cfg();
    TDesignQueryValues values;
    values.sSrcDateFmt = src.Text(QStringLiteral("sSrcDateFmt"));
    values.sSrcTimeFmt = src.Text(QStringLiteral("sSrcTimeFmt"));
    values.sSrcDBType = src.Text(QStringLiteral("sDBType"));
    values.iCurrentCounter = cfg.Integer(QStringLiteral("iCurrentCounter"));
    values.sDescription = cfg.Text(QStringLiteral("sDescription"));
    const QStringList globals = session.lstGlobalVars;
    // The text comes from the box, not from the row, so a name can be tried before it is saved.
    // The statement runs on the main database, and the callback binds global variables first, then
    // system variables.
    DisplayInformationBox(editor_->CheckFileName(*owner_.Context().dm->dbMain, edtFileName->text(),
                                                 [&](SqlStatement &q) {
                                                     BindGlobalVariables(q, globals);
                                                     BindDumySystemVariables(q, values);
                                                 }));
}

// Opens Tfc_Mapping on the table's processing rule and takes the edited text back. The window
// learns its caller from OCallerClass and starts with the rule now in the box.
void Tfc_DestTbl::TriggerClick()
{
    Tfc_Config *config = owner_.Config();
    QString rule;
    bool accepted = false;
    ShowRegisteredWindow(*config->registry, config->Context(), QStringLiteral("Tfc_Mapping"),
                         QStringLiteral("Processing trigger for table: ") + dbcbTblName->currentText(),
                         {{QStringLiteral("Ofc_Config"), QVariant::fromValue<QObject *>(config)},
                          {QStringLiteral("OCallerClass"), QStringLiteral("Tfc_DestTbl")},
                          {QStringLiteral("sRule"), edtActionTrg->text()}},
                         this, [&](QWidget *w) {
                             // The results are properties of the window, so they are read as it
                             // finishes, while it still exists. They go into locals by reference,
                             // which again requires the call to last until the window is closed.
                             QObject::connect(qobject_cast<QDialog *>(w), &QDialog::finished, w, [w, &rule, &accepted] {
                                 accepted = w->property("bAccepted").toBool();
                                 rule = w->property("sColumn_1").toString();
                             });
                         });
    // If the window is closed without accepting, the row stays as it was, even when the rule was
    // edited. An accepted empty rule is written too, which clears the trigger.
    if (accepted) {
        PutRowValue(editor_->Row(), QStringLiteral("sActionTrg"), rule);
        showRow();
    }
}

} // namespace vx::client
