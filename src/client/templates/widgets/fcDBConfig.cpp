/*
 * Lets the user edit a template's run-time settings, with the widgets of both connection sides
 * made by one shared routine. The constructors only build the controls; the first show event runs
 * prepare, which settles who the caller is, makes settings_ on it, fills the choices, binds the
 * controls to the caller's rows and lays the window out. From then on field edits go to the rows
 * through fields_, while the security choices, passwords, connection tests, save and close go
 * through settings_. Passwords are not bound to a row, so they are handed to settings_ before a
 * test, a save or a close.
 */
#include "fcDBConfig.h"

#include "FieldControls.h"
#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucWaitWork.h"
#include "client/templates/ucTemplatePlugIns.h"
#include "platform/vxError.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// A box that fills its list just before it first drops down.
class TFillOnDropDown : public QComboBox {
public:
    using QComboBox::QComboBox;
    // May stay empty: the box then drops down with the list it has. bindControls sets it for the
    // two server boxes.
    std::function<void(QComboBox *)> BeforeDropDown;
    void showPopup() override
    {
        // Runs before the base call, because the popup is sized and shown from the items present
        // at that moment.
        if (BeforeDropDown)
            BeforeDropDown(this);
        QComboBox::showPopup();
    }
};

// Runs a routine when the focus moves to a control from elsewhere in the dialog (a box
// "entered"). The focus coming back with the dialog's activation (after a message box the routine
// showed) or from the box's own list is no entry: it would show that message box again and again.
class TOnEnter : public QObject {
public:
    // The control is also the parent, so the filter is deleted with it and the creator need not
    // keep a pointer.
    TOnEnter(QWidget *control, std::function<void()> entered) : QObject(control), entered_(std::move(entered))
    {
        control->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type is checked first because the cast to QFocusEvent is valid only for focus
        // events.
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                entered_();
        }
        // The event is passed on, so the control still handles its own focus. The routine has
        // already run by then, which means the control takes the focus with its new list in place.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> entered_;
};

// Makes a fixed-choice box that starts with nothing chosen. An empty item list is allowed, as for
// the security boxes that prepare fills later. The minimum width is a default that callers may
// replace.
QComboBox *PickList(QWidget *parent, const QByteArray &name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setMinimumWidth(150);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    // Qt selects the first item when items are added to an empty box. Without this the box would
    // show a choice that nobody made and no row holds.
    box->setCurrentIndex(-1);
    return box;
}

QLineEdit *Edit(QWidget *parent, const QByteArray &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// A whole-number box of the options.
QLineEdit *Number(QWidget *parent, const QByteArray &name)
{
    QLineEdit *edit = Edit(parent, name);
    edit->setFixedWidth(80);
    return edit;
}

QLineEdit *Seconds(QWidget *parent, const QByteArray &name)
{
    QLineEdit *edit = Number(parent, name);
    edit->setToolTip(QStringLiteral("In Seconds"));
    return edit;
}

// Replaces a box's list, keeping the text it shows.
void SetItemsKeepingText(QComboBox *box, const QStringList &items)
{
    // Read before the list is cleared, since clearing an editable box empties its text as well.
    const QString text = box->currentText();
    // Holds back the box's signals until the function returns, so that emptying and refilling the
    // list is not reported as a choice by the user.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    // Has to come last, because setting the index to -1 blanks the edit field. It works only on
    // editable boxes, which the server and plug-in boxes are. A text that is not in the new list
    // is kept too.
    box->setEditText(text);
}

const QStringList kCursorLocations = {QStringLiteral("Client"), QStringLiteral("Server")};
const QStringList kIsolationLevels = {QStringLiteral("Read Committed"), QStringLiteral("Serializable"),
                                      QStringLiteral("Repeatable Read")};
const QStringList kCursorTypes = {QStringLiteral("Keyset"), QStringLiteral("Dynamic"),
                                  QStringLiteral("OpenForwardOnly"), QStringLiteral("Static")};
const QStringList kMarshalMethods = {QStringLiteral("MarshalAll"), QStringLiteral("MarshalModifiedOnly")};
const QStringList kYesNo = {QStringLiteral("Yes"), QStringLiteral("No")};

} // namespace

// Sets caller_ once the other constructor has built the controls, so prepare skips the hand-over
// values. Only the address is kept: the caller must outlive the dialog.
Tfc_DBConfig::Tfc_DBConfig(TTemplateDialogCaller &caller, Tdm_main &dm, const QStringList &sqlServerInstances,
                           QWidget *parent)
    : Tfc_DBConfig(dm, sqlServerInstances, parent)
{
    caller_ = &caller;
}

// Leaves caller_ null. Nothing here reads a row or a hand-over value, so the properties can still
// be set between construction and the first show.
Tfc_DBConfig::Tfc_DBConfig(Tdm_main &dm, const QStringList &sqlServerInstances, QWidget *parent)
    : TClosingStepForm(parent), dm_(dm), sqlServers_(sqlServerInstances)
{
    setObjectName(QStringLiteral("fc_DBConfig"));
    StatusBarBase->hide();
    setWindowTitle(QStringLiteral("Configuration"));
    build();
}

// Members are destroyed in reverse order of declaration: settings_ goes before handedOver_, the
// caller it may have been made on. Keep that order in the class.
Tfc_DBConfig::~Tfc_DBConfig() = default;

// Builds one side and returns its pointers; Qt parents own the widgets, so copying the struct
// copies no control. The controls that only one side has are stored straight in the dialog's
// members, which is why build must call this once for each side.
Tfc_DBConfig::TSideControls Tfc_DBConfig::buildSide(bool source)
{
    TSideControls s{};
    QWidget *area = clientArea();
    s.panel = new QWidget(area);
    auto *row = new QHBoxLayout(s.panel);
    row->setContentsMargins(0, 0, 0, 0);
    s.group = new QGroupBox(source ? QStringLiteral(" Source Database Parameters ")
                                   : QStringLiteral(" Destination Database Parameters "),
                            s.panel);
    s.group->setObjectName(source ? QStringLiteral("gbSrcParams") : QStringLiteral("gbDestParams"));
    s.group->setFixedWidth(520);
    auto *column = new QVBoxLayout(s.group);
    column->setContentsMargins(8, 6, 8, 6);

    s.pnlLogin = new QWidget(s.group);
    auto *login = new QGridLayout(s.pnlLogin);
    login->setContentsMargins(0, 0, 0, 0);
    const char *side = source ? "Src" : "Dest";
    // Puts the side into an object name: "cmb%Server" becomes "cmbSrcServer" or "cmbDestServer".
    const auto name = [side](const char *what) { return QByteArray(what).replace('%', side); };
    auto *lblServer = new QLabel(QStringLiteral("Database Server"), s.pnlLogin);
    s.lblServer = lblServer;
    login->addWidget(lblServer, 0, 0);
    // The struct holds this as a plain QComboBox, but bindControls casts it back to
    // TFillOnDropDown, so the class made here must not change on its own.
    auto *server = new TFillOnDropDown(s.pnlLogin);
    server->setEditable(true);
    server->setObjectName(QString::fromLatin1(name("cmb%Server")));
    s.cmbServer = server;
    login->addWidget(server, 0, 1);
    login->addWidget(new QLabel(QStringLiteral("Database Name"), s.pnlLogin), 1, 0);
    s.edtSchema = Edit(s.pnlLogin, name("edt%Schema"));
    login->addWidget(s.edtSchema, 1, 1);
    login->addWidget(new QLabel(QStringLiteral("Database User"), s.pnlLogin), 2, 0);
    s.edtUser = Edit(s.pnlLogin, name("edt%User"));
    login->addWidget(s.edtUser, 2, 1);
    auto *lblPassword = new QLabel(QStringLiteral("Database Password"), s.pnlLogin);
    // The label is not kept in the struct. applyLayout finds it by this name and uses the result
    // directly, so the name must match there for both sides.
    lblPassword->setObjectName(QString::fromLatin1(name("lbl%Password")));
    login->addWidget(lblPassword, 3, 0);
    s.edtPassword = Edit(s.pnlLogin, name("edt%Password"));
    s.edtPassword->setEchoMode(QLineEdit::Password);
    login->addWidget(s.edtPassword, 3, 1);
    login->setColumnMinimumWidth(0, 130);
    login->setColumnStretch(1, 1);
    column->addWidget(s.pnlLogin);

    auto *options = new QGridLayout();
    options->setHorizontalSpacing(8);
    // Columns 0 and 1 hold label and box of the left half, 2 and 3 those of the right half. Column
    // 4 stays empty and takes the spare width.
    const auto label = [&](const QString &text, int r, int c) { options->addWidget(new QLabel(text, s.group), r, c); };
    label(QStringLiteral("DB Connection Timeout"), 0, 0);
    s.edtConnTmOt = Seconds(s.group, name("edt%ConnTmOt"));
    options->addWidget(s.edtConnTmOt, 0, 1);
    label(QStringLiteral("DB Command Timeout"), 1, 0);
    s.edtComTmOt = Seconds(s.group, name("edt%ComTmOt"));
    options->addWidget(s.edtComTmOt, 1, 1);
    label(QStringLiteral("SQL Query Timeout"), 2, 0);
    s.edtQryTmOt = Seconds(s.group, name("edt%QryTmOt"));
    options->addWidget(s.edtQryTmOt, 2, 1);
    label(QStringLiteral("DB Lock Type"), 0, 2);
    // Only the source offers "ReadOnly".
    s.cmbLockType = PickList(s.group, name("cmb%LockType"),
                             source ? QStringList{QStringLiteral("Optimistic"), QStringLiteral("Pessimistic"),
                                                  QStringLiteral("ReadOnly")}
                                    : QStringList{QStringLiteral("Optimistic"), QStringLiteral("Pessimistic")});
    options->addWidget(s.cmbLockType, 0, 3);
    label(QStringLiteral("Marshal method"), 1, 2);
    s.cmbMarshal = PickList(s.group, name("cmb%Marshal"), kMarshalMethods);
    options->addWidget(s.cmbMarshal, 1, 3);
    label(QStringLiteral("Cursor Location"), 2, 2);
    s.cmbCursorLoc = PickList(s.group, name("cmb%CursorLoc"), kCursorLocations);
    options->addWidget(s.cmbCursorLoc, 2, 3);
    label(QStringLiteral("Isolation Level"), 3, 2);
    s.cmbIsolation = PickList(s.group, name("cmb%Isolation"), kIsolationLevels);
    options->addWidget(s.cmbIsolation, 3, 3);
    label(QStringLiteral("Cursor Type"), 4, 2);
    s.cmbCursorType = PickList(s.group, name("cmb%CursorType"), kCursorTypes);
    options->addWidget(s.cmbCursorType, 4, 3);
    // The shared options end at row 2 on the left and row 4 on the right. The source goes on in
    // rows 3 and 4 on the left and row 5 on the right, the destination in rows 3 to 5 on the left.
    if (source) {
        label(QStringLiteral("Cache Size"), 3, 0);
        edtSrcCacheSize = Number(s.group, "edtSrcCacheSize");
        options->addWidget(edtSrcCacheSize, 3, 1);
        label(QStringLiteral("Maximum Records"), 4, 0);
        edtSrcMaxRec = Number(s.group, "edtSrcMaxRec");
        options->addWidget(edtSrcMaxRec, 4, 1);
        label(QStringLiteral("Execute Options"), 5, 2);
        cmbSrcExecOptions = PickList(s.group, "cmbSrcExecOptions",
                                     {QStringLiteral("(None)"), QStringLiteral("AsyncFetch"),
                                      QStringLiteral("AsyncFetchNonBlocking"),
                                      QStringLiteral("AsyncFetch,AsyncFetchNonBlocking")});
        options->addWidget(cmbSrcExecOptions, 5, 3);
    } else {
        label(QStringLiteral("Commit Cycle"), 3, 0);
        edtDestCommitEvery = Number(s.group, "edtDestCommitEvery");
        options->addWidget(edtDestCommitEvery, 3, 1);
        label(QStringLiteral("Transaction Control"), 4, 0);
        cmbDestTransControl = PickList(s.group, "cmbDestTransControl", kYesNo);
        // Replaces the minimum width of 150 that PickList sets.
        cmbDestTransControl->setFixedWidth(80);
        options->addWidget(cmbDestTransControl, 4, 1);
        label(QStringLiteral("Stop on DB Insert Error"), 5, 0);
        cmbDestStopDBErr = PickList(s.group, "cmbDestStopDBErr", kYesNo);
        cmbDestStopDBErr->setFixedWidth(80);
        options->addWidget(cmbDestStopDBErr, 5, 1);
    }
    options->setColumnMinimumWidth(0, 130);
    options->setColumnMinimumWidth(2, 110);
    options->setColumnStretch(4, 1);
    column->addLayout(options);
    // Outside the login boxes: a side without a login (ODBC, OLE DB) is tested too.
    s.btnTest = new QPushButton(QStringLiteral("Test Connection"), s.group);
    s.btnTest->setObjectName(QString::fromLatin1(name("btnTest%")));
    s.btnTest->setAutoDefault(false);
    column->addWidget(s.btnTest, 0, Qt::AlignRight);
    row->addWidget(s.group, 0, Qt::AlignTop);

    // A group of its own beside the parameters, so that applyLayout can hide it while the
    // parameters stay.
    s.grpConnStr = new QGroupBox(source ? QStringLiteral(" Source Connection String ")
                                        : QStringLiteral(" Destination Connection String "),
                                 s.panel);
    s.grpConnStr->setObjectName(source ? QStringLiteral("gbSrcConnStr") : QStringLiteral("gbDestConnStr"));
    s.grpConnStr->setFixedWidth(300);
    auto *memoColumn = new QVBoxLayout(s.grpConnStr);
    s.memConnStr = new QPlainTextEdit(s.grpConnStr);
    s.memConnStr->setObjectName(QString::fromLatin1(name("mem%ConnStr")));
    memoColumn->addWidget(s.memConnStr);
    row->addWidget(s.grpConnStr);
    // Keeps the groups at the left edge when the connection string is hidden.
    row->addStretch(1);
    return s;
}

// Creates the controls and the Save connection, but binds nothing: the caller may not be known yet
// and settings_ does not exist before prepare.
void Tfc_DBConfig::build()
{
    QWidget *area = clientArea();
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(8, 8, 8, 4);
    column->setSpacing(6);

    pnlHeader = new QWidget(area);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    auto *header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    auto *details = new QGroupBox(QStringLiteral("Template Details"), pnlHeader);
    details->setObjectName(QStringLiteral("gbTemplateDetails"));
    // The header is as wide as the parameter groups below it.
    details->setFixedWidth(330);
    auto *dg = new QGridLayout(details);
    dg->addWidget(new QLabel(QStringLiteral("Security Level"), details), 0, 0);
    // Stays empty here; prepare fills this list and the caveat list, and only for a template
    // window.
    cmbClass = PickList(details, "cmbClass", {});
    cmbClass->setMinimumWidth(110);
    dg->addWidget(cmbClass, 0, 1);
    dg->addWidget(new QLabel(QStringLiteral("Security Caveat"), details), 1, 0);
    cmbCaveat = PickList(details, "cmbCaveat", {});
    cmbCaveat->setMinimumWidth(110);
    dg->addWidget(cmbCaveat, 1, 1);
    btnRemoveCaveat = new QPushButton(QStringLiteral("  Remove caveat  "), details);
    btnRemoveCaveat->setObjectName(QStringLiteral("btnRemoveCaveat"));
    btnRemoveCaveat->setAutoDefault(false);
    // Nothing can be removed until a caveat is chosen. prepare and caveatChanged switch the button
    // afterwards.
    btnRemoveCaveat->setEnabled(false);
    dg->addWidget(btnRemoveCaveat, 1, 2);
    chkRulesTrgOn = new QCheckBox(QStringLiteral("Record rejected when rule is triggered"), details);
    chkRulesTrgOn->setObjectName(QStringLiteral("chkRulesTrgOn"));
    dg->addWidget(chkRulesTrgOn, 2, 0, 1, 3);
    chkLoadBalance = new QCheckBox(QStringLiteral("Load balance on multiple servers"), details);
    chkLoadBalance->setObjectName(QStringLiteral("chkLoadBalance"));
    dg->addWidget(chkLoadBalance, 3, 0, 1, 3);
    chkWhatIf = new QCheckBox(QStringLiteral("Business Rules Simulation "), details);
    chkWhatIf->setObjectName(QStringLiteral("chkWhatIf"));
    dg->addWidget(chkWhatIf, 4, 0, 1, 3);
    dg->setColumnStretch(1, 1);
    header->addWidget(details);
    auto *plugIn = new QGroupBox(QStringLiteral("Template Plug-in "), pnlHeader);
    plugIn->setObjectName(QStringLiteral("gbTemplatePlugIn"));
    plugIn->setFixedWidth(184);
    auto *pg = new QGridLayout(plugIn);
    pg->addWidget(new QLabel(QStringLiteral("Plug-in Name"), plugIn), 0, 0);
    dbcbPlgName = new QComboBox(plugIn);
    dbcbPlgName->setObjectName(QStringLiteral("dbcbPlgName"));
    dbcbPlgName->setEditable(true);
    pg->addWidget(dbcbPlgName, 1, 0);
    pg->addWidget(new QLabel(QStringLiteral("Configuration File"), plugIn), 2, 0);
    dbcbPlgCfgName = new QComboBox(plugIn);
    dbcbPlgCfgName->setObjectName(QStringLiteral("dbcbPlgCfgName"));
    dbcbPlgCfgName->setEditable(true);
    pg->addWidget(dbcbPlgCfgName, 3, 0);
    pg->setRowStretch(4, 1);
    header->addWidget(plugIn);
    header->addStretch(1);
    column->addWidget(pnlHeader);

    src = buildSide(true);
    column->addWidget(src.panel);
    dest = buildSide(false);
    dest.panel->setObjectName(QStringLiteral("pnlDest"));
    column->addWidget(dest.panel);
    column->addStretch(1);

    // Placed by fixed size and position in the base form's bottom panel, not by a layout of this
    // dialog.
    btnSave = new QPushButton(QStringLiteral("Save"), BottomPanelBase);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setFixedSize(85, 25);
    btnSave->setAutoDefault(false);
    btnSave->move(8, 4);

    fields_ = new TFieldControls(this);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

// Connects the controls with the caller's rows and with settings_. Called once, from prepare; a
// second call would connect every signal twice. The lambdas keep references to the caller and its
// rows, so these must live as long as the dialog.
void Tfc_DBConfig::bindControls()
{
    TTemplateDialogCaller &caller = *caller_;
    // Whichever row is edited, the caller is told the same thing; the row passed in is not used.
    fields_->Changed = [&caller](TQueryDataSet &) { caller.TemplateChanged(); };
    // The main row is optional, and without it the switches and plug-in boxes stay unbound. The
    // two connection rows come as references and are required.
    if (TQueryDataSet *main = caller.qry_IMP_MAIN()) {
        // Each switch has its own pair of stored values: the texts "1" and "0" here, the integers
        // 1 and 0 for load balancing, "Yes" and "No" for the simulation.
        fields_->Bind(chkRulesTrgOn, *main, QStringLiteral("sRulesTrgOn"), QStringLiteral("1"), QStringLiteral("0"));
        fields_->Bind(chkLoadBalance, *main, QStringLiteral("iCustFld3"), 1, 0);
        fields_->Bind(chkWhatIf, *main, QStringLiteral("sWhatIf"), QStringLiteral("Yes"), QStringLiteral("No"));
        fields_->Bind(dbcbPlgName, *main, QStringLiteral("sBeforeExe"));
        fields_->Bind(dbcbPlgCfgName, *main, QStringLiteral("sBeforeExeConfig"));
    }
    // Binds the fields that both sides share, under the same column names in either row.
    // edtPassword is missing here because its text goes through settings_ instead.
    const auto side = [this](TSideControls &s, TQueryDataSet &row) {
        fields_->Bind(s.cmbServer, row, QStringLiteral("SDBSERVER"));
        fields_->Bind(s.edtSchema, row, QStringLiteral("sDBSchema"));
        fields_->Bind(s.edtUser, row, QStringLiteral("sDBUserName"));
        fields_->BindNumber(s.edtConnTmOt, row, QStringLiteral("iDBConnTmOt"));
        fields_->BindNumber(s.edtComTmOt, row, QStringLiteral("iDBComTmOt"));
        fields_->BindNumber(s.edtQryTmOt, row, QStringLiteral("iQryTmOt"));
        fields_->Bind(s.cmbLockType, row, QStringLiteral("sLockType"));
        fields_->Bind(s.cmbMarshal, row, QStringLiteral("sMarshalMethod"));
        fields_->Bind(s.cmbCursorLoc, row, QStringLiteral("sCursorLocation"));
        fields_->Bind(s.cmbIsolation, row, QStringLiteral("sIsolationLevel"));
        fields_->Bind(s.cmbCursorType, row, QStringLiteral("sCursorType"));
        fields_->Bind(s.memConnStr, row, QStringLiteral("sDBConnStr"));
    };
    TQueryDataSet &srcRow = caller.qry_IMP_SRC();
    TQueryDataSet &destRow = caller.qry_IMP_DEST();
    side(src, srcRow);
    side(dest, destRow);
    fields_->Bind(cmbSrcExecOptions, srcRow, QStringLiteral("sExecuteOptions"));
    fields_->BindNumber(edtSrcCacheSize, srcRow, QStringLiteral("iCacheSize"));
    fields_->BindNumber(edtSrcMaxRec, srcRow, QStringLiteral("ICLIENTMAXREC"));
    fields_->BindNumber(edtDestCommitEvery, destRow, QStringLiteral("ICOMMITEVERY"));
    fields_->Bind(cmbDestTransControl, destRow, QStringLiteral("sTransControl"));
    fields_->Bind(cmbDestStopDBErr, destRow, QStringLiteral("sStopDBErr"));
    // Comes after the last binding, so that no bound control is left out.
    fields_->Refresh();

    // The server lists: filled once, on the first drop-down, by the row's type.
    const auto serverList = [this](TSideControls &s, TQueryDataSet &row) {
        // The row is captured by reference and its type read at each fill, so the list follows the
        // type the row has at that moment and not the one at binding time.
        static_cast<TFillOnDropDown *>(s.cmbServer)->BeforeDropDown = [this, &row](QComboBox *box) {
            // A filled list is kept. If the lookup gave no servers, the count is still 0 and the
            // next drop-down asks again.
            if (box->count() > 0)
                return;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            SetItemsKeepingText(box, DBConfigServerList(row.Text(QStringLiteral("sDBType")), sqlServers_));
            QApplication::restoreOverrideCursor();
        };
    };
    serverList(src, srcRow);
    serverList(dest, destRow);

    // The index is -1 when no level is chosen. Changes made while prepare is running are not
    // passed on as the user's choice.
    connect(cmbClass, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!loading_)
            settings_->ClassChosen(index);
    });
    connect(cmbCaveat, &QComboBox::currentIndexChanged, this, [this](int index) { caveatChanged(index); });
    // Goes the same way as a choice in the box: the index change to -1 runs caveatChanged, which
    // disables this button and passes -1 to settings_.
    connect(btnRemoveCaveat, &QPushButton::clicked, this, [this] { cmbCaveat->setCurrentIndex(-1); });
    // Qt sends editingFinished on Enter and when the box loses the focus, not for each key.
    connect(src.edtPassword, &QLineEdit::editingFinished, this,
            [this] { settings_->SrcPasswordLeft(src.edtPassword->text()); });
    connect(dest.edtPassword, &QLineEdit::editingFinished, this,
            [this] { settings_->DestPasswordLeft(dest.edtPassword->text()); });
    // The password is handed over first, because a click on a button need not take the focus from
    // the password box on every platform. The test would otherwise run with the earlier password.
    connect(src.btnTest, &QPushButton::clicked, this, [this] {
        settings_->SrcPasswordLeft(src.edtPassword->text());
        settings_->TestSource();
    });
    connect(dest.btnTest, &QPushButton::clicked, this, [this] {
        settings_->DestPasswordLeft(dest.edtPassword->text());
        settings_->TestDestination();
    });
    // These lists are read again on each entry, unlike the server lists. The filter objects belong
    // to their boxes, so the pointers are not kept.
    new TOnEnter(dbcbPlgName, [this] { fillPlugInList(dbcbPlgName, true); });
    new TOnEnter(dbcbPlgCfgName, [this] { fillPlugInList(dbcbPlgCfgName, false); });
}

// Refills a plug-in box from the template plug-in folder under dm_.sPath, with libraries or
// configuration files as `libraries` says. The text shown stays, even if no such file is in the
// folder.
void Tfc_DBConfig::fillPlugInList(QComboBox *box, bool libraries)
{
    settings_->EditTemplateRow();
    const QString folder = TemplatePlugInFolder(dm_.sPath);
    SetItemsKeepingText(box, libraries ? ListTemplatePlugIns(folder, Prompter())
                                       : ListTemplatePlugInConfigs(folder, Prompter()));
}

// The button follows the text and not the index, so a caveat with an empty text counts as none. It
// is updated during loading too, while settings_ hears only of later changes.
void Tfc_DBConfig::caveatChanged(int index)
{
    btnRemoveCaveat->setEnabled(!cmbCaveat->currentText().isEmpty());
    if (!loading_)
        settings_->CaveatChosen(index);
}

// The order matters: caller, settings_, choices, Remember, bindings, layout. Each step uses what
// the ones before it have set up.
void Tfc_DBConfig::prepare()
{
    // A property that is missing or holds another kind of object gives a null row here, and a
    // missing flag reads as false.
    if (!caller_) {
        // Opened by class name from the job details window: its hand-over values.
        auto *srcRows = qobject_cast<TQueryDataSet *>(property("qry_IMP_SRC").value<QObject *>());
        auto *destRows = qobject_cast<TQueryDataSet *>(property("qry_IMP_DEST").value<QObject *>());
        if (!srcRows || !destRows)
            throw EVxError(QStringLiteral("The template's connection rows were not handed to the settings dialog"));
        // handedOver_ owns the caller made here, since caller_ is only a plain pointer.
        handedOver_ = std::make_unique<TJobDetailsRows>(*srcRows, *destRows, property("bDBSrc").toBool(),
                                                        property("bDBDest").toBool());
        caller_ = handedOver_.get();
    }
    settings_ = std::make_unique<TDBConfigSettings>(*caller_, dm_);
    loading_ = true;
    // For another caller the security lists and the password boxes stay empty, as they were built.
    if (caller_->IsTemplateWindow()) {
        const TChoiceList level = caller_->ClassList();
        const TChoiceList caveat = caller_->CaveatList();
        cmbClass->addItems(level.texts);
        cmbClass->setCurrentIndex(level.index);
        cmbCaveat->addItems(caveat.texts);
        cmbCaveat->setCurrentIndex(caveat.index);
        // Set by hand, because caveatChanged is connected only later, in bindControls.
        btnRemoveCaveat->setEnabled(!cmbCaveat->currentText().isEmpty());
        src.edtPassword->setText(caller_->SrcPassword());
        dest.edtPassword->setText(caller_->DestPassword());
    }
    // Comes before the binding, so it runs before an edit in a bound control can reach the rows.
    settings_->Remember();
    bindControls();
    loading_ = false;
    applyLayout(settings_->Layout());
}

// Carries out the layout it is given and decides nothing itself. Hiding a panel or login block
// also hides the controls inside it, whatever their own flags say.
void Tfc_DBConfig::applyLayout(const TDBConfigLayout &l)
{
    pnlHeader->setVisible(l.headerShown);
    // The parameter group and the connection string are siblings, so each must be switched. The
    // Test button lies in the group and is disabled with it.
    src.group->setEnabled(l.srcEnabled);
    src.grpConnStr->setEnabled(l.srcEnabled);
    dest.group->setEnabled(l.destEnabled);
    dest.grpConnStr->setEnabled(l.destEnabled);
    src.grpConnStr->setVisible(l.srcConnStrShown);
    dest.grpConnStr->setVisible(l.destConnStrShown);
    dest.panel->setVisible(l.destPanelShown);
    src.pnlLogin->setVisible(l.srcLoginShown);
    dest.pnlLogin->setVisible(l.destLoginShown);
    // The server flag differs by side, while one flag governs passwords and Test buttons on both.
    for (TSideControls *s : {&src, &dest}) {
        const bool server = s == &src ? l.srcServerShown : l.destServerShown;
        s->lblServer->setVisible(server);
        s->cmbServer->setVisible(server);
        s->edtPassword->setVisible(l.passwordsShown);
        s->btnTest->setVisible(l.passwordsShown);
        s->pnlLogin->findChild<QLabel *>(s == &src ? QStringLiteral("lblSrcPassword") : QStringLiteral("lblDestPassword"))
            ->setVisible(l.passwordsShown);
    }
    // The dialog keeps to what it shows: shorter without the header or a side, as wide as the
    // parameter groups without a connection string.
    clientArea()->layout()->activate();
    // The inner layout is worked through before this outer one, which takes its size from it. Only
    // then do the size hints below leave out what was just hidden.
    layout()->activate();
    resize(minimumSizeHint());
    adjustSize();
}

// Prepares the dialog on its first show only; later shows keep the bindings and the values
// entered.
void Tfc_DBConfig::showEvent(QShowEvent *event)
{
    TClosingStepForm::showEvent(event);
    if (!prepared_) {
        // Set before the attempt, so a failed prepare is not tried again if another show event
        // arrives, for instance around the message box.
        prepared_ = true;
        try {
            prepare();
        } catch (const std::exception &e) {
            DisplayErrorBox(QString::fromUtf8(e.what()));
            // Queued, so that the window closes after this show event has been handled and not in
            // the middle of it.
            QMetaObject::invokeMethod(this, [this] { CloseDone(); }, Qt::QueuedConnection);
        }
    }
}

// Hands over both passwords as they stand in the boxes, including one still being typed. Needs
// settings_, so CloseStep checks for it first.
void Tfc_DBConfig::passwordsLeft()
{
    settings_->SrcPasswordLeft(src.edtPassword->text());
    settings_->DestPasswordLeft(dest.edtPassword->text());
}

void Tfc_DBConfig::btnSaveClick()
{
    // The password box being left by the click is handed over before the rows are posted.
    passwordsLeft();
    // Catches every kind of exception, so none escapes into Qt's signal handling.
    try {
        settings_->Save();
    } catch (...) {
        // A refused or failed save stores nothing; the dialog stays for Close.
        DisplayErrorBox(ExceptionText(std::current_exception()));
        return;
    }
    // Reached only when Save has returned normally.
    CloseDone();
}

// Does not hold the dialog open: the result is true in each case. settings_ is null if the dialog
// was never shown or prepare failed before making it, and there is then nothing to hand over or
// close.
bool Tfc_DBConfig::CloseStep()
{
    if (settings_) {
        passwordsLeft();
        settings_->Close();
    }
    return true;
}

} // namespace vx::client
