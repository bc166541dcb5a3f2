/*
 * Collects the connection values to look for and one new value, or a pair of texts, and applies
 * them to the templates the main window lists. The opener sets a mode property before the first
 * show; FormShow reads it, shows the rows of that mode and places the dialog. Typing and type
 * changes lead to SetOkButton, which lets BulkOkEnabled judge the current fields. btnOKClick takes
 * a copy of the template list and of the fields, runs the change behind the wait form and keeps
 * the count even when the run fails.
 */
#include "fcChangeTemplatePWD.h"

#include "MainWindowPanes.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/shell/ucMainState.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// These texts are more than captions: dbcmboSrcDBTypeChange compares against them, and Entries
// hands the chosen one to the change as the database type.
const QStringList kAllTypes = {"Oracle", "SQL Server", "SQL Server Native", "SQL Azure", "ODBC"};
// The types for which the server rows are shown, and the only ones offered when servers are
// changed.
const QStringList kServerTypes = {"SQL Server", "SQL Server Native", "SQL Azure"};
constexpr int kReplacePanelHeight = 60;

} // namespace

Tfc_ChangeTemplatePWD::Tfc_ChangeTemplatePWD(const TShellContext &context, QWidget *parent,
                                             TMainWindowTemplates *main)
    : QDialog(parent), context_(context), main_(main)
{
    setObjectName(QStringLiteral("fc_ChangeTemplatePWD"));
    // The dialog deletes itself on close, so it must be created with new, and its fields and count
    // must not be read afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // A list passed in stays the caller's; otherwise the window makes and owns one. main_ remains
    // null when the context has no fitting main window, and btnOKClick then returns at once.
    if (!main_) {
        ownMain_ = MainWindowTemplatesOf(context.mainWindow);
        main_ = ownMain_.get();
    }

    auto *outer = new QVBoxLayout(this);
    // A fixed-size dialog that follows the rows the mode and the type show.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto *grid = new QGridLayout();
    grid->setColumnMinimumWidth(0, 95);
    grid->setColumnMinimumWidth(1, 260);
    int row = 0;
    const auto label = [&](QLabel *&l, const char *name, const QString &text) {
        l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
    };
    const auto edit = [&](QLineEdit *&e, const char *name, bool password) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (password)
            e->setEchoMode(QLineEdit::Password);
        // textEdited fires for typing but not for setText, so code that fills a field itself has
        // to call SetOkButton afterwards, as dbcmboSrcDBTypeChange does.
        connect(e, &QLineEdit::textEdited, this, [this] { SetOkButton(); });
    };
    const auto addRow = [&](QWidget *l, QWidget *w) {
        grid->addWidget(l, row, 0);
        // row is raised only after both widgets are placed, so a label and its field share a line:
        // the first pair takes row 0, the next row 1.
        grid->addWidget(w, row++, 1);
    };

    auto *typeLabel = new QLabel(QStringLiteral("Source Type"), this);
    dbcmboSrcDBType = new QComboBox(this);
    dbcmboSrcDBType->setObjectName(QStringLiteral("dbcmboSrcDBType"));
    dbcmboSrcDBType->addItems(kAllTypes);
    addRow(typeLabel, dbcmboSrcDBType);
    label(lblSrcDBServer, "lblSrcDBServer", QStringLiteral("DB Server"));
    edit(dbeSrcDBServer, "dbeSrcDBServer", false);
    addRow(lblSrcDBServer, dbeSrcDBServer);
    label(lblUserName, "lblUserName", QStringLiteral("User Name"));
    edit(edtSrcUserName, "edtSrcUserName", false);
    addRow(lblUserName, edtSrcUserName);
    label(lblPassword, "lblPassword", QStringLiteral("Password"));
    edit(edSrcPassword, "edSrcPassword", true);
    addRow(lblPassword, edSrcPassword);
    label(lblSrcSchema, "lblSrcSchema", QStringLiteral("Database"));
    edit(cmbSrcDatabase, "cmbSrcDatabase", false);
    addRow(lblSrcSchema, cmbSrcDatabase);
    label(lblNewPassword, "lblNewPassword", QStringLiteral("New Password"));
    edit(edNewSrcPassword, "edNewSrcPassword", true);
    addRow(lblNewPassword, edNewSrcPassword);
    label(lblNewDatabase, "lblNewDatabase", QStringLiteral("New Database"));
    edit(cmbNewDatabase, "cmbNewDatabase", false);
    addRow(lblNewDatabase, cmbNewDatabase);
    label(lblNewUserName, "lblNewUserName", QStringLiteral("User Name"));
    edit(edtNewSrcUserName, "edtNewSrcUserName", false);
    addRow(lblNewUserName, edtNewSrcUserName);
    label(lblNewDBServer, "lblNewDBServer", QStringLiteral("New DB Server"));
    edit(dbeNewSrcDBServer, "dbeNewSrcDBServer", false);
    addRow(lblNewDBServer, dbeNewSrcDBServer);
    outer->addLayout(grid);

    rdDB = new QGroupBox(QStringLiteral(" Database "), this);
    rdDB->setObjectName(QStringLiteral("rdDB"));
    auto *radios = new QHBoxLayout(rdDB);
    rdSource = new QRadioButton(QStringLiteral("Source"), rdDB);
    rdDestination = new QRadioButton(QStringLiteral("Destination"), rdDB);
    rdSource->setChecked(true);
    radios->addWidget(rdSource);
    radios->addWidget(rdDestination);
    outer->addWidget(rdDB);

    pnlReplaceText = new QGroupBox(QStringLiteral(" Text Replace "), this);
    pnlReplaceText->setObjectName(QStringLiteral("pnlReplaceText"));
    auto *replace = new QGridLayout(pnlReplaceText);
    replace->setContentsMargins(6, 2, 6, 2);
    replace->addWidget(new QLabel(QStringLiteral("Current Text"), pnlReplaceText), 0, 0);
    edit(edtCrrentText, "edtCrrentText", false);
    // The helper made the field a child of the dialog. Inside the panel it escapes the loop in
    // FormShow that hides the dialog's direct labels and fields.
    edtCrrentText->setParent(pnlReplaceText);
    replace->addWidget(edtCrrentText, 0, 1);
    replace->addWidget(new QLabel(QStringLiteral("Replace With"), pnlReplaceText), 1, 0);
    edit(edtReplaceWith, "edtReplaceWith", false);
    edtReplaceWith->setParent(pnlReplaceText);
    replace->addWidget(edtReplaceWith, 1, 1);
    pnlReplaceText->setFixedHeight(kReplacePanelHeight + 14);
    pnlReplaceText->hide();
    outer->addWidget(pnlReplaceText);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("Ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setEnabled(false);
    btnOK->setAutoDefault(false);
    SpeedButton1 = new QPushButton(QStringLiteral("Close"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(SpeedButton1);
    outer->addLayout(buttons);

    // The mode is not known yet, so the new-value rows and the server row start hidden, and
    // FormShow brings back those that apply.
    for (QWidget *w : {static_cast<QWidget *>(lblSrcDBServer), static_cast<QWidget *>(dbeSrcDBServer),
                       static_cast<QWidget *>(lblNewPassword), static_cast<QWidget *>(edNewSrcPassword),
                       static_cast<QWidget *>(lblNewDatabase), static_cast<QWidget *>(cmbNewDatabase),
                       static_cast<QWidget *>(lblNewUserName), static_cast<QWidget *>(edtNewSrcUserName),
                       static_cast<QWidget *>(lblNewDBServer), static_cast<QWidget *>(dbeNewSrcDBServer)})
        w->hide();

    // Connected last, so that filling the combo above does not call the handler before the widgets
    // it touches exist.
    connect(dbcmboSrcDBType, &QComboBox::currentTextChanged, this, [this] { dbcmboSrcDBTypeChange(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::close);
}

// The header only forward-declares the type ownMain_ points to, and unique_ptr needs the complete
// type where the destructor is generated.
Tfc_ChangeTemplatePWD::~Tfc_ChangeTemplatePWD() = default;

void Tfc_ChangeTemplatePWD::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The mode is settled at the first show; a flag property set later has no effect.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfc_ChangeTemplatePWD::FormShow()
{
    // A property that was not set reads as false. If several are set, the last one in this order
    // wins; if none is, mode_ keeps its default, Passwords.
    for (const char *flag : {"bChangePWD", "bChangeDatabase", "bChangeDBUserName", "bChangeDatabaseServer",
                             "bTextReplace"}) {
        if (property(flag).toBool())
            mode_ = BulkChangeModeOfFlag(QString::fromLatin1(flag));
    }
    const auto show = [](std::initializer_list<QWidget *> widgets, bool on) {
        for (QWidget *w : widgets)
            w->setVisible(on);
    };
    show({lblNewPassword, edNewSrcPassword}, mode_ == TBulkChangeMode::Passwords);
    show({lblNewDatabase, cmbNewDatabase}, mode_ == TBulkChangeMode::DatabaseNames);
    show({lblNewUserName, edtNewSrcUserName}, mode_ == TBulkChangeMode::UserNames);
    show({lblNewDBServer, dbeNewSrcDBServer}, mode_ == TBulkChangeMode::Servers);
    if (mode_ == TBulkChangeMode::Servers) {
        // clear and addItems both change the current text, and each change would run the handler
        // on a half-filled list. The signals are held back, and the handler is called once further
        // down.
        dbcmboSrcDBType->blockSignals(true);
        dbcmboSrcDBType->clear();
        dbcmboSrcDBType->addItems(kServerTypes);
        dbcmboSrcDBType->setCurrentIndex(0);
        dbcmboSrcDBType->blockSignals(false);
    }
    if (mode_ == TBulkChangeMode::TextReplace) {
        // The script text alone decides what changes; the connection fields play no part.
        pnlReplaceText->show();
        rdDB->hide();
        // Only direct children of the dialog are hidden, so the labels and fields inside the
        // replace panel stay visible.
        for (QWidget *w : findChildren<QWidget *>()) {
            if (w->parent() == this && (qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) ||
                                        qobject_cast<QComboBox *>(w)))
                w->hide();
        }
    } else {
        // Called by hand, because no signal has announced the type that is selected at the start.
        dbcmboSrcDBTypeChange();
    }
    // The size has to be final before the dialog is centred. For a 400 by 300 dialog on an
    // available area of 1920 by 1040 at the origin, the centres are (959, 519) and (199, 149),
    // which puts it at (760, 370).
    adjustSize();
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The text-replace branch does not pass through dbcmboSrcDBTypeChange, so the button is set
    // here for it as well.
    SetOkButton();
}

void Tfc_ChangeTemplatePWD::dbcmboSrcDBTypeChange()
{
    const QString type = dbcmboSrcDBType->currentText();
    const bool serverKind = kServerTypes.contains(type);
    // The server text follows the type. Oracle fills in its default only when the field is empty,
    // a server type removes just the driver names, and the remaining type, ODBC, empties the
    // field. So "Oracle" disappears on a switch to SQL Server, while a typed "SRV1" survives that
    // switch but not one to ODBC.
    if (type == u"Oracle") {
        if (dbeSrcDBServer->text().isEmpty())
            dbeSrcDBServer->setText(QStringLiteral("Oracle"));
        lblSrcDBServer->setText(QStringLiteral("DB Driver"));
    } else if (serverKind) {
        if (dbeSrcDBServer->text() == u"Oracle" || dbeSrcDBServer->text() == u"Microsoft")
            dbeSrcDBServer->clear();
        lblSrcDBServer->setText(QStringLiteral("DB Server"));
    } else {
        dbeSrcDBServer->clear();
    }
    // Hiding the row does not empty it: for Oracle the text set above still goes out through
    // Entries.
    lblSrcDBServer->setVisible(serverKind);
    dbeSrcDBServer->setVisible(serverKind);
    // The new server needs both the server mode and a server type, so this row can be hidden again
    // although FormShow has just shown it.
    lblNewDBServer->setVisible(mode_ == TBulkChangeMode::Servers && serverKind);
    dbeNewSrcDBServer->setVisible(mode_ == TBulkChangeMode::Servers && serverKind);
    lblSrcSchema->setText(type == u"ODBC" ? QStringLiteral("DSN") : QStringLiteral("Database"));
    for (QWidget *w : {static_cast<QWidget *>(lblSrcSchema), static_cast<QWidget *>(cmbSrcDatabase),
                       static_cast<QWidget *>(lblUserName), static_cast<QWidget *>(edtSrcUserName),
                       static_cast<QWidget *>(lblPassword), static_cast<QWidget *>(edSrcPassword)})
        w->show();
    SetOkButton();
}

QLineEdit *Tfc_ChangeTemplatePWD::newValueEdit() const
{
    // Ties each mode to the one field that holds its new value. Text replacement has none, as its
    // two texts travel in entries of their own, so callers must check for null.
    switch (mode_) {
    case TBulkChangeMode::Passwords: return edNewSrcPassword;
    case TBulkChangeMode::DatabaseNames: return cmbNewDatabase;
    case TBulkChangeMode::UserNames: return edtNewSrcUserName;
    case TBulkChangeMode::Servers: return dbeNewSrcDBServer;
    case TBulkChangeMode::TextReplace: return nullptr;
    }
    return nullptr;
}

TBulkChangeEntries Tfc_ChangeTemplatePWD::Entries() const
{
    // Takes the texts untrimmed and includes fields that are hidden at the moment. In text-replace
    // mode sNewValue keeps its default.
    TBulkChangeEntries e;
    e.sDBType = dbcmboSrcDBType->currentText();
    e.sDBServer = dbeSrcDBServer->text();
    e.sUserName = edtSrcUserName->text();
    e.sPassword = edSrcPassword->text();
    e.sDatabase = cmbSrcDatabase->text();
    if (QLineEdit *n = newValueEdit())
        e.sNewValue = n->text();
    e.bDestination = rdDestination->isChecked();
    e.sCurrentText = edtCrrentText->text();
    e.sReplaceWith = edtReplaceWith->text();
    return e;
}

void Tfc_ChangeTemplatePWD::SetOkButton()
{
    btnOK->setEnabled(BulkOkEnabled(mode_, Entries()));
}

void Tfc_ChangeTemplatePWD::btnOKClick()
{
    if (!main_ || !context_.dm || !context_.state)
        return;
    // Read here into a separate list, before the wait form starts, so that the work needs neither
    // the main window's dataset nor the edit fields.
    const QList<TBulkListedTemplate> templates = ReadListedTemplates(main_->TemplateList());
    Tdm_main &dm = *context_.dm;
    // Declared outside the try block, because the count is read from it after a failure too. The
    // log callback receives the connection to write through, so it does not pick one itself.
    TBulkConnectionChange change(mode_, Entries(), context_.state->sUserID,
                                 [&dm](DbConnection &db, const QString &type, const QString &text) {
                                     dm.InsertActionLog(db, type, text);
                                 });
    try {
        // The lambda holds change and templates by reference, so both must outlive the call; the
        // count is read only once it has returned.
        CreatePleaseWait(window()).CallBack(
            this, [&](TWaitWorkContext &work) { change.Run(work.Connection(), templates); }, dm.dbMain.get());
    } catch (...) {
        // What changed before the error stays changed, with its log entries and stamps.
        iChangeCount = change.iChangeCount;
        activateWindow();
        DisplayErrorBox(ExceptionText(std::current_exception()));
        return;
    }
    iChangeCount = change.iChangeCount;
    activateWindow();
    DisplayInformationBox(BulkModeTexts(mode_).countMessage + QString::number(iChangeCount));
}

} // namespace vx::client
