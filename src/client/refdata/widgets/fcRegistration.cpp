/*
 * Edits one bulk loader registration: the destination database, how to connect to it and the
 * statement that runs the load. The constructor builds the controls and connects them so that an
 * edit goes straight into reg_, which holds the row. The first show creates reg_, and loadControls
 * copies its values into the controls. The shared loading_ flag mutes the connections while code,
 * not the user, fills a control. ApplyTypeLayout shows the fields that fit the database type.
 * Saving validates first, and closing without saving goes through mayClose.
 */
#include "fcRegistration.h"

#include "PopupComboBox.h"
#include "RefListUi.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucVisualLib.h"
#include "client/common/widgets/fcVisualLib.h"
#include "client/foundation/dmMain.h"
#include "client/shell/ucMainState.h"
#include "client/shell/widgets/AdminWindowParts.h"
#include "common/ucDateRoutines.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx::client {

namespace {

constexpr int kMsgSaveChanges = 38;  // "Do you want to save the changes?"

// The box is not editable, so it can show only the given items. A stored text outside the list
// appears as an empty box, as loadControls explains.
QComboBox *FixedList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

// The spin box clamps what it is given to 0..max. With a max of 999, a stored 1500 shows as 999,
// yet the row keeps 1500 until the user changes the box, because loading does not write back.
QSpinBox *Number(QWidget *parent, const char *name, int max)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, max);
    return box;
}

// A null date gives an empty text instead of a made-up date. In the format, mm is the month and nn
// the minutes.
QString When(const QVariant &v)
{
    return v.isNull() ? QString()
                      : FormatDateTimeText(QStringLiteral("dd/mm/yyyy hh:nn:ss"), QDateTimeToDateTime(v.toDateTime()));
}

} // namespace

// Qt deletes the dialog when it closes, so it must be created with new and not touched afterwards.
// reg_ does not exist yet here, so nothing in the constructor may read or write the row.
Tfc_Registration::Tfc_Registration(const TShellContext &context, QWidget *parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_Registration"));
    setWindowTitle(QStringLiteral("Bulk Loader Registration"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 640);
    auto *outer = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    outer->addWidget(pages, 1);

    // Page 1: database details.
    auto *details = new QWidget(pages);
    pages->addTab(details, QStringLiteral("    Database Details         "));
    auto *detailsLayout = new QVBoxLayout(details);
    auto *header = new QGridLayout();
    const auto value = [details](const char *name) {
        auto *l = new QLabel(details);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(150);
        return l;
    };
    lblCreatedBy = value("lblCreatedBy");
    lblCreated = value("lblCreated");
    lblLastEditedBy = value("lblLastEditedBy");
    lblLastEdited = value("lblLastEdited");
    header->addWidget(new QLabel(QStringLiteral("Created By "), details), 0, 0);
    header->addWidget(lblCreatedBy, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("Date Created "), details), 0, 2);
    header->addWidget(lblCreated, 0, 3);
    header->addWidget(new QLabel(QStringLiteral("Last Edited By "), details), 1, 0);
    header->addWidget(lblLastEditedBy, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("Last Edit Date "), details), 1, 2);
    header->addWidget(lblLastEdited, 1, 3);
    detailsLayout->addLayout(header);

    auto *columns = new QHBoxLayout();
    detailsLayout->addLayout(columns, 1);
    auto *left = new QVBoxLayout();
    columns->addLayout(left, 1);
    // The form layout is kept in a member because ApplyTypeLayout hides whole rows through it,
    // label and field together.
    auto *form = detailsForm_ = new QFormLayout();
    left->addLayout(form);
    dbeTemplateName = new QLineEdit(details);
    dbeTemplateName->setObjectName(QStringLiteral("dbeTemplateName"));
    DBMemo1 = new QPlainTextEdit(details);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setMaximumHeight(60);
    dbcmboSrcDBType = FixedList(details, "dbcmboSrcDBType", TBulkLoaderRegistration::Types());
    // The hook is set through the derived pointer, since the member is a plain QComboBox. It lets
    // serverDropDown fill the list when it is needed instead of at the start.
    auto *server = new TPopupComboBox(details);
    server->beforePopup = [this] { serverDropDown(); };
    dbeSrcDBServer = server;
    dbeSrcDBServer->setObjectName(QStringLiteral("dbeSrcDBServer"));
    dbeSrcDBServer->setEditable(true);
    edtSrcUserName = new QLineEdit(details);
    edtSrcUserName->setObjectName(QStringLiteral("edtSrcUserName"));
    edSrcPassword = new QLineEdit(details);
    edSrcPassword->setObjectName(QStringLiteral("edSrcPassword"));
    edSrcPassword->setEchoMode(QLineEdit::Password);
    cmbSrcSchema = new QComboBox(details);
    cmbSrcSchema->setObjectName(QStringLiteral("cmbSrcSchema"));
    cmbSrcSchema->setEditable(true);
    // The filter lets databaseEntered fetch the database names once the user enters the box, when
    // server, user and password have usually been typed.
    cmbSrcSchema->installEventFilter(this);
    db2UserSchema = new QLineEdit(details);
    db2UserSchema->setObjectName(QStringLiteral("db2UserSchema"));
    lblServer = new QLabel(QStringLiteral("DB Server"), details);
    lblDatabase = new QLabel(QStringLiteral("Database"), details);
    lblSchema = new QLabel(QStringLiteral("Schema"), details);
    form->addRow(QStringLiteral("Name"), dbeTemplateName);
    form->addRow(QStringLiteral("Description"), DBMemo1);
    form->addRow(QStringLiteral("Destination Type"), dbcmboSrcDBType);
    form->addRow(lblServer, dbeSrcDBServer);
    form->addRow(QStringLiteral("User Name"), edtSrcUserName);
    form->addRow(QStringLiteral("Password"), edSrcPassword);
    form->addRow(lblDatabase, cmbSrcSchema);
    form->addRow(lblSchema, db2UserSchema);

    grpConnStr = new QGroupBox(QStringLiteral(" Database Connection String "), details);
    grpConnStr->setObjectName(QStringLiteral("grpConnStr"));
    auto *connLayout = new QVBoxLayout(grpConnStr);
    dbmemoADOSrc = new QPlainTextEdit(grpConnStr);
    dbmemoADOSrc->setObjectName(QStringLiteral("dbmemoADOSrc"));
    connLayout->addWidget(dbmemoADOSrc, 1);
    auto *presetGrid = new QGridLayout();
    QStringList captions;
    // Only the offered presets get a button, while PresetClick searches the full set, of which
    // these captions are part.
    for (const auto &preset : OfferedConnectionPresets(TBulkLoaderRegistration::Presets()))
        captions << preset.first;
    // PresetClick compares with this exact text, so the two must change together.
    captions << QStringLiteral("Other ...");
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QPushButton(captions[i], grpConnStr);
        b->setAutoDefault(false);
        // Four buttons to a row: number 5, counted from 0, lands in row 5 / 4 = 1 and column 5 % 4
        // = 1.
        presetGrid->addWidget(b, i / 4, i % 4);
        presetButtons.insert(captions[i], b);
        // The caption is captured by value because captions is a local list that is gone when the
        // button is pressed.
        connect(b, &QPushButton::clicked, this, [this, caption = captions[i]] { PresetClick(caption); });
    }
    connLayout->addLayout(presetGrid);
    left->addWidget(grpConnStr, 1);
    left->addStretch(0);

    grpConfig = new QGroupBox(QStringLiteral(" Database Configuration "), details);
    grpConfig->setObjectName(QStringLiteral("grpConfig"));
    auto *config = new QFormLayout(grpConfig);
    cboIsolationLevel =
        FixedList(grpConfig, "cboIsolationLevel", {"Read Committed", "Serializable", "Repeatable Read"});
    cboCursorLocation = FixedList(grpConfig, "cboCursorLocation", {"Client", "Server"});
    cboCursorType = FixedList(grpConfig, "cboCursorType", {"Keyset", "Dynamic", "OpenForwardOnly", "Static"});
    // The largest limit used here, 999999999, fits in the int of a spin box, whose top value is
    // 2147483647.
    spnConnTmOt = Number(grpConfig, "spnConnTmOt", 999);
    spnComTmOt = Number(grpConfig, "spnComTmOt", 999999999);
    spnQryTmOt = Number(grpConfig, "spnQryTmOt", 999999999);
    for (QSpinBox *s : {spnConnTmOt, spnComTmOt, spnQryTmOt})
        s->setSuffix(QStringLiteral(" Sec"));
    spnMaxRec = Number(grpConfig, "spnMaxRec", 999999999);
    cboExecuteOptions = FixedList(grpConfig, "cboExecuteOptions",
                                  {"(None)", "AsyncFetch", "AsyncFetchNonBlocking", "AsyncFetch,AsyncFetchNonBlocking"});
    spnCacheSize = Number(grpConfig, "spnCacheSize", 999999);
    cboLockType = FixedList(grpConfig, "cboLockType", {"Optimistic", "Pessimistic", "ReadOnly"});
    config->addRow(QStringLiteral("Isolation Level"), cboIsolationLevel);
    config->addRow(QStringLiteral("Cursor Location"), cboCursorLocation);
    config->addRow(QStringLiteral("Cursor Type"), cboCursorType);
    config->addRow(QStringLiteral("DB Connection Timeout"), spnConnTmOt);
    config->addRow(QStringLiteral("DB Command Timeout"), spnComTmOt);
    config->addRow(QStringLiteral("SQL Query Timeout"), spnQryTmOt);
    config->addRow(QStringLiteral("Maximum Records"), spnMaxRec);
    config->addRow(QStringLiteral("Execute Options"), cboExecuteOptions);
    config->addRow(QStringLiteral("Cache Size"), spnCacheSize);
    config->addRow(QStringLiteral("DB Lock Type"), cboLockType);
    columns->addWidget(grpConfig, 0, Qt::AlignTop);

    // Page 2: the bulk execution statement and the file-name replacements.
    auto *bulk = new QWidget(pages);
    pages->addTab(bulk, QStringLiteral("  Bulk Execution Statements      "));
    auto *bulkLayout = new QVBoxLayout(bulk);
    auto *grpStatement = new QGroupBox(QStringLiteral("  Bulk Execution Statement  "), bulk);
    auto *statementLayout = new QVBoxLayout(grpStatement);
    dbmBulkExecStat = new QPlainTextEdit(grpStatement);
    dbmBulkExecStat->setObjectName(QStringLiteral("dbmBulkExecStat"));
    statementLayout->addWidget(dbmBulkExecStat, 1);
    auto *placeholders = new QHBoxLayout();
    btnFileName = new QPushButton(QStringLiteral("File Name"), grpStatement);
    btnTableName = new QPushButton(QStringLiteral("Table Name"), grpStatement);
    for (QPushButton *b : {btnFileName, btnTableName}) {
        b->setAutoDefault(false);
        placeholders->addWidget(b);
    }
    placeholders->addStretch(1);
    statementLayout->addLayout(placeholders);
    bulkLayout->addWidget(grpStatement, 1);
    // Fills the two member pointers through references; n goes only into the object names, so 2
    // gives edReplaceFrom2 and edReplaceWith2.
    const auto replacement = [bulk, bulkLayout](const QString &title, QLineEdit *&from, QLineEdit *&to, int n) {
        auto *box = new QGroupBox(title, bulk);
        auto *row = new QHBoxLayout(box);
        from = new QLineEdit(box);
        from->setObjectName(QString("edReplaceFrom%1").arg(n));
        to = new QLineEdit(box);
        to->setObjectName(QString("edReplaceWith%1").arg(n));
        row->addWidget(new QLabel(QStringLiteral("From"), box));
        row->addWidget(from, 1);
        row->addWidget(new QLabel(QStringLiteral("To"), box));
        row->addWidget(to, 1);
        bulkLayout->addWidget(box);
    };
    replacement(QStringLiteral(" Replace text in file name #1 "), edReplaceFrom1, edReplaceWith1, 1);
    replacement(QStringLiteral(" Replace text in file name #2 "), edReplaceFrom2, edReplaceWith2, 2);
    connect(btnFileName, &QPushButton::clicked, this, [this] { InsertPlaceholder(QStringLiteral("_FILE_NAME")); });
    connect(btnTableName, &QPushButton::clicked, this, [this] { InsertPlaceholder(QStringLiteral("_TABLE_NAME")); });

    auto *buttons = new QHBoxLayout();
    btnTestConnection = new QPushButton(QStringLiteral("Test Connection"), this);
    btnTestConnection->setObjectName(QStringLiteral("btnTestConnection"));
    btnSave = new QPushButton(QStringLiteral("OK"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnTestConnection);
    buttons->addStretch(1);
    for (QPushButton *b : {btnTestConnection, btnSave, btnClose}) {
        b->setAutoDefault(false);
        b->setMinimumSize(95, 25);
    }
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    outer->addLayout(buttons);
    connect(btnTestConnection, &QPushButton::clicked, this, [this] { btnTestConnectionClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });

    // Every control writes its column as it is edited.
    const auto bindText = [this](QLineEdit *edit, const QString &column) {
        connect(edit, &QLineEdit::textChanged, this, [this, column](const QString &text) {
            if (!loading_)
                reg_->SetValue(column, text);
        });
    };
    bindText(dbeTemplateName, "sName");
    bindText(edtSrcUserName, "sDBUserName");
    bindText(db2UserSchema, "sDBConnStr");
    bindText(edReplaceFrom1, "sReplaceFrom1");
    bindText(edReplaceWith1, "sReplaceWith1");
    bindText(edReplaceFrom2, "sReplaceFrom2");
    bindText(edReplaceWith2, "sReplaceWith2");
    const auto bindMemo = [this](QPlainTextEdit *memo, const QString &column) {
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, column] {
            if (!loading_)
                reg_->SetValue(column, memo->toPlainText());
        });
    };
    bindMemo(DBMemo1, "sDescription");
    // This memo and db2UserSchema write the same column, sDBConnStr. That works because
    // ApplyTypeLayout shows the one for OLE DB and the other for DB2, never both, and because
    // loading one does not write back through the other.
    bindMemo(dbmemoADOSrc, "sDBConnStr");
    bindMemo(dbmBulkExecStat, "sBulkSqlQry");
    const auto bindCombo = [this](QComboBox *box, const QString &column) {
        connect(box, &QComboBox::currentTextChanged, this, [this, column](const QString &text) {
            if (!loading_)
                reg_->SetValue(column, text);
        });
    };
    bindCombo(dbeSrcDBServer, "sDBServer");
    bindCombo(cmbSrcSchema, "sDBSchema");
    bindCombo(cboIsolationLevel, "sIsolationLevel");
    bindCombo(cboCursorLocation, "sCursorLocation");
    bindCombo(cboCursorType, "sCursorType");
    bindCombo(cboExecuteOptions, "sExecuteOptions");
    bindCombo(cboLockType, "sLockType");
    // The int is widened to qint64, so the row receives a 64-bit value from each of these boxes.
    const auto bindNumber = [this](QSpinBox *box, const QString &column) {
        connect(box, &QSpinBox::valueChanged, this, [this, column](int v) {
            if (!loading_)
                reg_->SetValue(column, qint64(v));
        });
    };
    bindNumber(spnConnTmOt, "iDBConnTmOt");
    bindNumber(spnComTmOt, "iDBComTmOt");
    bindNumber(spnQryTmOt, "iQryTmOt");
    bindNumber(spnMaxRec, "iClientMaxRec");
    bindNumber(spnCacheSize, "iCacheSize");
    // textEdited fires for typing but not for setText, so no test of loading_ is needed. The
    // password is kept beside the row and not through SetValue, so the change flag that mayClose
    // reads has to be set by hand.
    connect(edSrcPassword, &QLineEdit::textEdited, this, [this](const QString &text) {
        reg_->sPassword = text;
        reg_->bChanged = true;
    });
    // The type is set first, then the whole form is reloaded so that it shows whatever SetType
    // left in the row. The reload changes this same box; the loading_ test keeps that from
    // starting the cycle again.
    connect(dbcmboSrcDBType, &QComboBox::currentTextChanged, this, [this](const QString &type) {
        if (loading_)
            return;
        reg_->SetType(type);
        loadControls();
        ApplyTypeLayout();
    });
    // Another server lists other databases.
    connect(dbeSrcDBServer, &QComboBox::editTextChanged, this, [this] {
        // An empty list is what makes databaseEntered ask the server again at the next focus.
        // Under loading_ the list is kept, as the server text is then only being restored.
        if (!loading_)
            cmbSrcSchema->clear();
    });
}

Tfc_Registration::~Tfc_Registration() = default;

// Loads at the first show only, so hiding and showing the window again keeps what was typed.
void Tfc_Registration::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// openType_ and code_ must be set before the first show, since they decide here between a blank
// row and a stored one. Without a shell state the user ID passed on is empty. If the start raises,
// its message is shown and the form still loads from reg_.
void Tfc_Registration::FormShow()
{
    reg_ = std::make_unique<TBulkLoaderRegistration>(*context_.dm, TMyOpenType(openType_));
    RunShowingError([this] {
        if (openType_ == mytNew)
            reg_->InitNewRegistration(context_.state ? context_.state->sUserID : QString());
        else
            reg_->InitEditRegistration(code_);
    });
    loadControls();
    ApplyTypeLayout();
    if (openType_ == mytNew) {
        // A new registration shows neither the connection string nor the DB2 schema until a
        // type is chosen.
        grpConnStr->hide();
        // ApplyTypeLayout has just decided on these rows, so hiding them must come after it. The
        // next change of type runs ApplyTypeLayout again and brings back what that type needs.
        detailsForm_->setRowVisible(db2UserSchema, false);
    }
    dbeTemplateName->setFocus();
}

// Copies the row into the controls under loading_, so that no setter here writes back or counts as
// an edit. The flag is a plain bool, set to false at the end whatever it was before: do not call
// this from code that still needs it set, and do not return early.
void Tfc_Registration::loadControls()
{
    loading_ = true;
    const TBulkLoaderRegistration &r = *reg_;
    lblCreatedBy->setText(r.Text("sCreatedBy"));
    lblCreated->setText(When(r.Value("dtCreated")));
    lblLastEditedBy->setText(r.Text("sLastEditedBy"));
    lblLastEdited->setText(When(r.Value("dtLastEdited")));
    dbeTemplateName->setText(r.Text("sName"));
    DBMemo1->setPlainText(r.Text("sDescription"));
    // A type that is not in the list gives index -1, which leaves the box empty.
    dbcmboSrcDBType->setCurrentIndex(dbcmboSrcDBType->findText(r.Text("sDBType")));
    dbeSrcDBServer->setEditText(r.Text("sDBServer"));
    edtSrcUserName->setText(r.Text("sDBUserName"));
    edSrcPassword->setText(r.sPassword);
    cmbSrcSchema->setEditText(r.Text("sDBSchema"));
    db2UserSchema->setText(r.Text("sDBConnStr"));
    dbmemoADOSrc->setPlainText(r.Text("sDBConnStr"));
    // findText matches the whole text and its case: "Client" is found, "client" gives -1 and an
    // empty box. The column itself keeps its stored text until the user picks an item.
    const auto choose = [](QComboBox *box, const QString &text) { box->setCurrentIndex(box->findText(text)); };
    choose(cboIsolationLevel, r.Text("sIsolationLevel"));
    choose(cboCursorLocation, r.Text("sCursorLocation"));
    choose(cboCursorType, r.Text("sCursorType"));
    choose(cboExecuteOptions, r.Text("sExecuteOptions"));
    choose(cboLockType, r.Text("sLockType"));
    // A null or non-numeric value becomes 0 through toInt, which is the lowest value the boxes
    // take.
    spnConnTmOt->setValue(r.Value("iDBConnTmOt").toInt());
    spnComTmOt->setValue(r.Value("iDBComTmOt").toInt());
    spnQryTmOt->setValue(r.Value("iQryTmOt").toInt());
    spnMaxRec->setValue(r.Value("iClientMaxRec").toInt());
    spnCacheSize->setValue(r.Value("iCacheSize").toInt());
    dbmBulkExecStat->setPlainText(r.Text("sBulkSqlQry"));
    edReplaceFrom1->setText(r.Text("sReplaceFrom1"));
    edReplaceWith1->setText(r.Text("sReplaceWith1"));
    edReplaceFrom2->setText(r.Text("sReplaceFrom2"));
    edReplaceWith2->setText(r.Text("sReplaceWith2"));
    loading_ = false;
}

// Fits labels and rows to the type in the row, not to the text in the box. ODBC, for example,
// hides the server, keeps user and password and labels the database box "DSN"; OLE DB hides all
// four and shows the connection string. SQL Server, or a type not named here, shows those four
// without the DB2 schema.
void Tfc_Registration::ApplyTypeLayout()
{
    const QString t = reg_->Text("sDBType");
    const bool oracle = t == "Oracle", db2 = t == "DB2", odbc = t == "ODBC", oleDb = t == "OLE DB";
    // Emptying and refilling the server box emits text changes. Without the flag they would
    // overwrite sDBServer and empty the database list.
    loading_ = true;
    // clear also drops the text in the edit line, so it is saved and put back. The emptied list
    // lets serverDropDown fill it anew for the new type.
    const QString server = dbeSrcDBServer->currentText();
    dbeSrcDBServer->clear();
    dbeSrcDBServer->setEditText(server);
    if (oracle) {
        // The hidden server box keeps the Oracle driver choice.
        dbeSrcDBServer->addItems({"Oracle", "Microsoft"});
        dbeSrcDBServer->setEditText(reg_->Text("sDBServer"));
    }
    loading_ = false;
    lblServer->setText(db2 ? QStringLiteral("Host:Port") : QStringLiteral("DB Server"));
    lblDatabase->setText(odbc ? QStringLiteral("DSN") : QStringLiteral("Database"));
    detailsForm_->setRowVisible(dbeSrcDBServer, !oracle && !odbc && !oleDb);
    detailsForm_->setRowVisible(edtSrcUserName, !oleDb);
    detailsForm_->setRowVisible(edSrcPassword, !oleDb);
    detailsForm_->setRowVisible(cmbSrcSchema, !oleDb);
    detailsForm_->setRowVisible(db2UserSchema, db2);
    grpConnStr->setVisible(oleDb);
    grpConfig->show();
}

// Does its work once for each emptied list and only for the two SQL Server types. The count test
// also protects the Oracle driver entries, which share this box.
void Tfc_Registration::serverDropDown()
{
    const QString t = reg_->Text("sDBType");
    if (dbeSrcDBServer->count() > 0 || (t != "SQL Server" && t != "SQL Server Native"))
        return;
    // With no known servers the list offers this machine's own name in capitals.
    QStringList servers = context_.state ? context_.state->lsOLEDBSQLServers : QStringList();
    if (servers.isEmpty())
        servers << (context_.state ? context_.state->sMachineName.toUpper() : QString());
    // Adding items to an empty combo box selects the first one and replaces the typed text, so
    // that text is saved and restored. The flag keeps this detour out of the row.
    const QString typed = dbeSrcDBServer->currentText();
    loading_ = true;
    dbeSrcDBServer->addItems(servers);
    dbeSrcDBServer->setEditText(typed);
    loading_ = false;
}

// Lists the server's databases for the two SQL Server types. A filled list is not fetched again
// until the server text changes; an empty result leaves the count at 0, so the next focus tries
// once more.
void Tfc_Registration::databaseEntered()
{
    const QString t = reg_->Text("sDBType");
    if (cmbSrcSchema->count() > 0 || (t != "SQL Server" && t != "SQL Server Native"))
        return;
    QStringList list;
    // The string is built from the values as typed, saved or not, and names no database, since the
    // list of databases is what is being asked for. "SQL Server" selects SQLOLEDB, and "SQL Server
    // Native" selects SQLNCLI11.
    const QString connect = BuildConnectString({{"Provider", t == "SQL Server" ? "SQLOLEDB" : "SQLNCLI11"},
                                                {"Password", reg_->sPassword},
                                                {"Persist Security Info", "True"},
                                                {"User ID", reg_->Text("sDBUserName")},
                                                {"Data Source", reg_->Text("sDBServer")}});
    GetDatabaseCatalogs(list, connect, Prompter());
    const QString typed = cmbSrcSchema->currentText();
    loading_ = true;
    cmbSrcSchema->addItems(list);
    cmbSrcSchema->setEditText(typed);
    loading_ = false;
}

// reg_ is tested because focus may reach the box before FormShow has made it. The event is passed
// on, so the box still takes the focus in the normal way.
bool Tfc_Registration::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cmbSrcSchema && event->type() == QEvent::FocusIn && reg_)
        databaseEntered();
    return QDialog::eventFilter(watched, event);
}

// Puts a preset, or the string built in the prompt, into the row and the memo. Cancelling the
// prompt leaves both as they were. The prompt starts from the current string, so an existing one
// can be adjusted.
void Tfc_Registration::PresetClick(const QString &caption)
{
    QString text;
    if (caption == QLatin1String("Other ...")) {
        if (!PromptConnectionString(this, reg_->Text("sDBConnStr"), text))
            return;
    } else {
        for (const auto &preset : TBulkLoaderRegistration::Presets())
            if (preset.first == caption)
                text = preset.second;
    }
    reg_->SetValue(QStringLiteral("sDBConnStr"), text);
    reg_->bChanged = true;
    // The row already holds the text, so the memo is filled without writing it a second time.
    loading_ = true;
    dbmemoADOSrc->setPlainText(text);
    loading_ = false;
}

// Selected text is replaced by the insertion. loading_ is not set, so the memo's text change
// carries the new statement into sBulkSqlQry like typing does. The focus goes back to the memo so
// the user can type on.
void Tfc_Registration::InsertPlaceholder(const QString &text)
{
    // Inserted at the caret directly: the clipboard keeps what the person put there.
    dbmBulkExecStat->textCursor().insertText(text);
    dbmBulkExecStat->setFocus();
}

// Tests the values now in reg_, without saving them. The whole window is disabled meanwhile, so
// they cannot be edited during the test, and it is enabled again before any result box opens.
void Tfc_Registration::btnTestConnectionClick()
{
    btnTestConnection->setEnabled(false);
    setEnabled(false);
    QString error;
    bool ok = false;
    RunShowingError([&] { ok = reg_->TestBulkLoaderDB(&error); });
    setEnabled(true);
    btnTestConnection->setEnabled(true);
    if (ok) {
        DisplayInformationBox(QStringLiteral("Connection Successful"));
        return;
    }
    // If the test raised, RunShowingError has shown that message and error is normally still
    // empty, so just the general failure box follows. Otherwise the specific reason comes first
    // and the general one after it.
    if (!error.isEmpty())
        DisplayErrorBox(error);
    DisplayErrorBox(QStringLiteral("Connection Failure"));
}

// Takes the column named by a failed validation and puts the caret in its control. The page is
// switched first because the listed controls are all on the first page and could not show the
// focus from the other one.
void Tfc_Registration::focusField(const QString &column)
{
    pages->setCurrentIndex(0);
    // "Password" is a name for the check result and not a column, as the password is kept beside
    // the row. A name missing from the table yields a null pointer, and only the page changes.
    const QHash<QString, QWidget *> fields = {
        {"sName", dbeTemplateName}, {"sDBType", dbcmboSrcDBType}, {"sDBServer", dbeSrcDBServer},
        {"sDBSchema", cmbSrcSchema}, {"sDBUserName", edtSrcUserName}, {"Password", edSrcPassword},
        {"iClientMaxRec", spnMaxRec}, {"sDBConnStr", dbmemoADOSrc}};
    if (QWidget *w = fields.value(column))
        w->setFocus();
}

// A failed validation shows its message, moves to the field and leaves the window open without
// trying to save.
void Tfc_Registration::btnSaveClick()
{
    const TBulkLoaderRegistration::TCheck check = reg_->ValidateRegistration();
    if (!check.outcome.Done()) {
        ShowRefOutcome(*context_.dm, check.outcome);
        focusField(check.field);
        return;
    }
    QString error;
    // Tells a save that raised from one that returned false, since bCanClose alone cannot. The
    // flag is set only if SaveRegistration came back.
    bool finished = false;
    RunShowingError([&] {
        bCanClose = reg_->SaveRegistration(context_.state ? context_.state->sUserID : QString(), &error);
        finished = true;
    });
    // A save that raised (the row not stored) keeps the window open with what was typed.
    if (!finished)
        return;
    // A save that returned false reports its reason and the window still closes.
    if (!bCanClose && !error.isEmpty())
        DisplayErrorBox(error);
    // Set before accept, so that closing does not lead to a question about changes that were just
    // handled.
    closing_ = true;
    accept();
}

// Decides whether the window may go, and asks only if there are unsaved changes. "No" drops them,
// "Yes" validates and saves, and anything else, such as Cancel, keeps the window. Before the first
// show reg_ is null and there is nothing to lose.
bool Tfc_Registration::mayClose()
{
    if (closing_ || !reg_ || !reg_->bChanged)
        return true;
    const int answer = ConfirmYesNoCancel(context_.dm->Get_Message(kMsgSaveChanges));
    if (answer == mrNo)
        return true;
    if (answer != mrYes)
        return false;
    const TBulkLoaderRegistration::TCheck check = reg_->ValidateRegistration();
    if (!check.outcome.Done()) {
        ShowRefOutcome(*context_.dm, check.outcome);
        focusField(check.field);
        return false;
    }
    QString error;
    RunShowingError([&] {
        bCanClose = reg_->SaveRegistration(context_.state ? context_.state->sUserID : QString(), &error);
    });
    if (!bCanClose && !error.isEmpty())
        DisplayErrorBox(error);
    // Unlike btnSaveClick, a save that returned false keeps the window open here.
    return bCanClose;
}

// Reached from the Close button and, through QDialog, from Escape.
void Tfc_Registration::reject()
{
    if (!mayClose())
        return;
    closing_ = true;
    QDialog::reject();
}

void Tfc_Registration::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent calls reject, which asks mayClose again. With closing_ set, that second
    // call returns true at once, so the user is not asked twice.
    closing_ = true;
    QDialog::closeEvent(event);
}

} // namespace vx::client
