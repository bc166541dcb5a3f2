/*
 * Runs a modal dialog that collects the connection settings of a system and a security database
 * and hands them to the rules object for testing and for the set-up itself. showModal() starts the
 * rules, applies the mode's layout and blocks until the dialog is done. The values live twice:
 * showFields() copies the rules' fields into the widgets and readFields() copies them back, so a
 * step that works on the rules' fields has to read the widgets first. Text and type changes end in
 * refreshButtons(), which decides what can be pressed. runOk() carries out the step and accepts
 * the dialog if the rules return true.
 */
#include "fcSetConfig.h"

#include "client/common/widgets/FileDialogs.h"
#include "client/common/widgets/fcBoxFrame.h"
#include "platform/vxPaths.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace vx::setup {

namespace {

// A radio group of the database types, three columns, index = type code.
QGroupBox *typeGroup(const QString &title, QButtonGroup *&buttons, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    buttons = new QButtonGroup(box);
    const QStringList items = DatabaseTypeItems();
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], box);
        // The button's id is its type code, so checkedId() gives the type directly, or -1 when
        // nothing is checked. Code 4 lands in row 1, column 1.
        buttons->addButton(radio, i);
        grid->addWidget(radio, i / 3, i % 3);
    }
    return box;
}

// Checks the button of a type code, or clears the group for a code without a button, such as -1.
// An exclusive group refuses to uncheck its checked button, hence the switch to non-exclusive and
// back. setChecked() does not emit idClicked, so a caller that changes a database type has to call
// typeChosen() itself.
void setType(QButtonGroup *buttons, int type)
{
    if (QAbstractButton *b = buttons->button(type)) {
        b->setChecked(true);
        return;
    }
    // No type: every radio button cleared.
    buttons->setExclusive(false);
    for (QAbstractButton *b : buttons->buttons())
        b->setChecked(false);
    buttons->setExclusive(true);
}

QLineEdit *passwordEdit(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// A tab's connection edits (name, user, server, password) under their labels ("System DB
// Name" ...), with the tab's buttons after the password. The name spans the row: for SQLite it
// is a file's full path.
QGridLayout *connectionGrid(const QString &side, std::array<QLineEdit *, 4> edits, QLayout *buttons, QWidget *tab)
{
    // The labels are tied to positions in the array: 0 name, 1 user, 2 server, 3 password. A
    // caller that passes the edits in another order puts them under the wrong labels without any
    // error.
    auto *grid = new QGridLayout;
    const auto label = [&](const char *what) { return new QLabel(side + QLatin1String(" DB ") + QLatin1String(what), tab); };
    grid->addWidget(label("Name"), 0, 0);
    grid->addWidget(edits[0], 0, 1, 1, 4);
    grid->addWidget(label("User"), 1, 0);
    grid->addWidget(edits[1], 1, 1);
    grid->addWidget(label("Server"), 1, 2);
    grid->addWidget(edits[2], 1, 3, 1, 2);
    grid->addWidget(label("Password"), 2, 0);
    grid->addWidget(edits[3], 2, 1);
    grid->addLayout(buttons, 2, 3, 1, 2);
    return grid;
}

QPushButton *testButton(QWidget *tab)
{
    auto *b = new QPushButton(QStringLiteral("Test"), tab);
    b->setToolTip(QStringLiteral("Test Connection"));
    b->setEnabled(false);
    return b;
}

// An edit the kind does not use is disabled, greyed and emptied.
void useField(QLineEdit *edit, bool used)
{
    // The text is lost, not hidden: switching to a type without a server and back leaves the
    // server empty. Clearing a filled edit also fires textChanged, which runs refreshButtons().
    if (!used)
        edit->clear();
    edit->setEnabled(used);
}

} // namespace

Tfc_SetConfig::Tfc_SetConfig(TSetupReporter &progress, TWizardHost *host, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), progress_(progress), host_(host),
      rules_(std::make_unique<TSetConfigRules>(progress, platform::executableFolder()))
{
    setWindowTitle(QStringLiteral("Verantix System Configuration"));
    setObjectName(QStringLiteral("fc_SetConfig"));
    setFixedSize(705, 479);
    build();
}

Tfc_SetConfig::~Tfc_SetConfig() = default;

// Replaces the whole rules object, so the mode and fields of the old one are gone. Call it before
// showModal(), which starts the new rules.
void Tfc_SetConfig::setProgramFolder(const QString &folder)
{
    rules_ = std::make_unique<TSetConfigRules>(progress_, folder);
}

void Tfc_SetConfig::build()
{
    setStyleSheet(QStringLiteral("#fc_SetConfig { border: 1px solid #808080; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 2);
    pnlTitle = new client::TTitlePanel(32, titleFont, this);
    pnlTitle->setText(QStringLiteral("   Verantix System Configuration"));
    outer->addWidget(pnlTitle);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 8);
    outer->addLayout(body, 1);
    pgcMain = new QTabWidget(this);
    body->addWidget(pgcMain, 1);
    tabShtSystem = buildSystemTab();
    tabShtSecurity = buildSecurityTab();
    pgcMain->addTab(tabShtSystem, QStringLiteral("System Database   "));
    pgcMain->addTab(tabShtSecurity, QStringLiteral("Security Database     "));

    auto *bottom = new QHBoxLayout;
    chbCreateFldrs = new QCheckBox(QStringLiteral("  Create Samples Folders"), this);
    chbCreateFldrs->setChecked(true);
    chbCreateFldrs->setVisible(false);
    bottom->addWidget(chbCreateFldrs);
    bottom->addStretch(1);
    btnSetonfig = new QPushButton(QStringLiteral("OK"), this);
    // Stays disabled until refreshButtons() finds the needed connection details filled in.
    btnSetonfig->setEnabled(false);
    btnSetonfig->setDefault(true);
    btnSetonfig->setMinimumWidth(110);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setMinimumWidth(90);
    bottom->addWidget(btnSetonfig);
    bottom->addWidget(btnCancel);
    body->addLayout(bottom);

    // OK does not accept the dialog directly: runOk() may keep it open after an error or when the
    // step asks for it. Cancel goes through reject() and so reaches done() as well.
    connect(btnSetonfig, &QPushButton::clicked, this, &Tfc_SetConfig::runOk);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget *Tfc_SetConfig::buildSystemTab()
{
    auto *tab = new QWidget(this);
    auto *v = new QVBoxLayout(tab);

    rdgrpApplication = new QGroupBox(QStringLiteral(" System Component "), tab);
    auto *ch = new QHBoxLayout(rdgrpApplication);
    componentButtons = new QButtonGroup(rdgrpApplication);
    const QStringList components{QStringLiteral("Verantix Client"), QStringLiteral("Verantix Processing Server")};
    for (int i = 0; i < components.size(); ++i) {
        auto *radio = new QRadioButton(components[i], rdgrpApplication);
        // The id is the component number the rules work with: 0 for the client, 1 for the server,
        // which chooseComponent() tests for.
        componentButtons->addButton(radio, i);
        ch->addWidget(radio);
    }
    ch->addStretch(1);
    v->addWidget(rdgrpApplication);

    rgDBType = typeGroup(QStringLiteral(" Database Type "), typeButtons, tab);
    v->addWidget(rgDBType);

    edDatabase = new QLineEdit(tab);
    edUserName = new QLineEdit(tab);
    edDBServer = new QLineEdit(tab);
    edPassword = passwordEdit(tab);
    btntest = testButton(tab);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btntest);
    v->addLayout(connectionGrid(QStringLiteral("System"), {edDatabase, edUserName, edDBServer, edPassword}, buttons, tab));

    pnlMain = new QWidget(tab);
    auto *mg = new QGridLayout(pnlMain);
    mg->setContentsMargins(0, 0, 0, 0);
    edAppPlath = new QLineEdit(pnlMain);
    btnAppPath = new QToolButton(pnlMain);
    btnAppPath->setText(QStringLiteral("..."));
    lblLogPath = new QLabel(QStringLiteral("Logging Path"), pnlMain);
    edLogPath = new QLineEdit(pnlMain);
    // The path is derived from the application path by the connection below, so it is shown but
    // cannot be typed.
    edLogPath->setReadOnly(true);
    edLogPath->setFocusPolicy(Qt::NoFocus);
    mg->addWidget(new QLabel(QStringLiteral("Application Path"), pnlMain), 0, 0);
    mg->addWidget(edAppPlath, 0, 1);
    mg->addWidget(btnAppPath, 0, 2);
    mg->addWidget(lblLogPath, 1, 0);
    mg->addWidget(edLogPath, 1, 1);
    v->addWidget(pnlMain);

    // The settings written with the connection; loaded and kept, not shown.
    cboPoolEvery = new QComboBox(tab);
    // Although hidden, these widgets carry their values from showFields() to fieldsFromWidgets();
    // without them a save would lose the loaded settings.
    cboPoolEvery->addItems(PollItems());
    cboPoolEvery->setVisible(false);
    cboMaxThreads = new QComboBox(tab);
    cboMaxThreads->addItems(ThreadItems());
    cboMaxThreads->setCurrentIndex(9);
    cboMaxThreads->setVisible(false);
    chDBLog = new QCheckBox(QStringLiteral("Log To Database"), tab);
    chDBLog->setVisible(false);
    v->addStretch(1);

    // idClicked comes from a click, not from setChecked(), so chooseComponent() can correct the
    // checked button through setType() without calling itself again.
    connect(componentButtons, &QButtonGroup::idClicked, this, &Tfc_SetConfig::chooseComponent);
    connect(typeButtons, &QButtonGroup::idClicked, this, [this] { typeChosen(false); });
    for (QLineEdit *e : {edDatabase, edUserName, edDBServer, edPassword}) {
        // textChanged also fires when code sets the text, so the buttons follow loaded values too.
        // textEdited fires for the user's typing alone, so loading the fields does not lock the
        // component group.
        connect(e, &QLineEdit::textChanged, this, &Tfc_SetConfig::refreshButtons);
        // Typing a connection detail fixes the component.
        connect(e, &QLineEdit::textEdited, this, [this] { rdgrpApplication->setEnabled(false); });
    }
    connect(btntest, &QPushButton::clicked, this, &Tfc_SetConfig::testSystem);
    connect(btnAppPath, &QToolButton::clicked, this, &Tfc_SetConfig::pickApplicationFolder);
    // An application path of "/opt/app" gives "/opt/app/Log". This runs for changes made by code
    // as well, which matters for the order in showFields().
    connect(edAppPlath, &QLineEdit::textChanged, this,
            [this](const QString &path) { edLogPath->setText(path + QStringLiteral("/Log")); });
    return tab;
}

QWidget *Tfc_SetConfig::buildSecurityTab()
{
    auto *tab = new QWidget(this);
    auto *v = new QVBoxLayout(tab);
    rgSecDBType = typeGroup(QStringLiteral(" Security System Database Type "), secTypeButtons, tab);
    v->addWidget(rgSecDBType);

    edSecDatabase = new QLineEdit(tab);
    edSecUserName = new QLineEdit(tab);
    edSecDBServer = new QLineEdit(tab);
    edSecPassword = passwordEdit(tab);
    SpeedButton3 = new QPushButton(QStringLiteral("Copy"), tab);
    SpeedButton3->setToolTip(QStringLiteral("  Copy System Database Details  "));
    btnTestSecDB = testButton(tab);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SpeedButton3);
    buttons->addWidget(btnTestSecDB);
    v->addLayout(connectionGrid(QStringLiteral("Security"), {edSecDatabase, edSecUserName, edSecDBServer, edSecPassword},
                                buttons, tab));
    // Hidden, but it keeps bLoginWithPassword intact between loading and reading the fields.
    chbxLoginPassword = new QCheckBox(QStringLiteral("Login with password"), tab);
    chbxLoginPassword->setVisible(false);

    // A new security database's first administrator: typed twice, never shown.
    pnlAdmin = new QGroupBox(QStringLiteral(" Security Administrator "), tab);
    auto *ag = new QGridLayout(pnlAdmin);
    edAdminPassword = passwordEdit(pnlAdmin);
    edAdminConfirm = passwordEdit(pnlAdmin);
    ag->addWidget(new QLabel(QStringLiteral("Administrator Password"), pnlAdmin), 0, 0);
    ag->addWidget(edAdminPassword, 0, 1);
    ag->addWidget(new QLabel(QStringLiteral("Confirm Password"), pnlAdmin), 1, 0);
    ag->addWidget(edAdminConfirm, 1, 1);
    v->addWidget(pnlAdmin);
    v->addStretch(1);

    connect(secTypeButtons, &QButtonGroup::idClicked, this, [this] { typeChosen(true); });
    for (QLineEdit *e : {edSecDatabase, edSecUserName, edSecDBServer, edSecPassword})
        connect(e, &QLineEdit::textChanged, this, &Tfc_SetConfig::refreshButtons);
    connect(SpeedButton3, &QPushButton::clicked, this, &Tfc_SetConfig::copySystemDetails);
    connect(btnTestSecDB, &QPushButton::clicked, this, &Tfc_SetConfig::testSecurity);
    return tab;
}

void Tfc_SetConfig::showModal(TSetupMode mode, const QString &okCaption, const QString &configurationPath)
{
    // Has to come first: applyLayout() reaches into the rules' setup and mode, and
    // refreshButtons() does nothing until the rules have started.
    rules_->begin(mode, okCaption, configurationPath);
    layout_ = LayoutFor(mode, okCaption);
    btnSetonfig->setText(okCaption);
    applyLayout();
    moved_ = false;
    // Centre before exec(), because showEvent() takes its upward shift from the position set here.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    exec();
}

// Brings the reused dialog into the state of the new mode. The order matters: passwords, component
// and fields of the last showing are cleared first, then a preset component loads its values, and
// the enabled states come last because loading the fields changes them.
void Tfc_SetConfig::applyLayout()
{
    setWindowTitle(layout_.windowCaption);
    pnlTitle->setText(QStringLiteral("   ") + layout_.windowCaption);
    edAdminPassword->clear();
    edAdminConfirm->clear();
    pnlAdmin->setVisible(layout_.adminPasswordVisible);
    rdgrpApplication->setVisible(layout_.componentGroupVisible);
    rdgrpApplication->setEnabled(layout_.componentGroupEnabled);
    pnlMain->setVisible(layout_.mainPanelVisible);
    pnlMain->setEnabled(layout_.mainPanelVisible);
    lblLogPath->setVisible(layout_.logPathVisible);
    edLogPath->setVisible(layout_.logPathVisible);
    chbCreateFldrs->setVisible(layout_.createSamplesVisible);
    chbCreateFldrs->setChecked(true);
    setType(componentButtons, -1);
    rules_->setup().fields = TSetupFields{};
    // A negative component means none is preset: the fields just reset are shown and the user
    // chooses. Otherwise the component is loaded as if it had been clicked.
    if (layout_.component >= 0)
        chooseComponent(layout_.component);
    else
        showFields();
    // Read after chooseComponent(), which may have changed this flag for the chosen component.
    pgcMain->setTabVisible(1, layout_.securityTabVisible);
    edAppPlath->setEnabled(layout_.appPathEnabled);
    btnAppPath->setEnabled(layout_.appPathEnabled);
    // The wizard is reused: every showing sets what the mode allows.
    rgDBType->setEnabled(layout_.connectionEnabled);
    tabShtSecurity->setEnabled(layout_.connectionEnabled);
    // The database name needs its own line, since typeChosen() handles just the user, server and
    // password edits.
    edDatabase->setEnabled(layout_.connectionEnabled);
    typeChosen(false);
    pgcMain->setCurrentIndex(0);
    refreshButtons();
}

// Asks the rules to switch component and shows the one they return. If that differs from the
// request, the radio button goes back to the returned one and the fields stay as they are.
void Tfc_SetConfig::chooseComponent(int component)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int chosen = rules_->chooseComponent(component);
    QApplication::restoreOverrideCursor();
    setType(componentButtons, chosen);
    if (chosen != component)
        return;
    showFields();
    layout_.securityTabVisible = SecurityTabVisibleFor(chosen);
    pgcMain->setTabVisible(1, layout_.securityTabVisible);
    const bool server = chosen == 1;
    // These adjustments follow showFields(), which would otherwise overwrite them with the loaded
    // values.
    if (server) {
        cboMaxThreads->setVisible(false);
        chDBLog->setChecked(false);
    }
    if (rules_->mode() == TSetupMode::ClientInstall || rules_->mode() == TSetupMode::ClientUpgrade)
        edLogPath->clear();
    refreshButtons();
}

void Tfc_SetConfig::showFields()
{
    const TSetupFields f = rules_->setup().fields;
    setType(typeButtons, f.system.iDBType);
    edDatabase->setText(f.system.sDatabase);
    edUserName->setText(f.system.sUserName);
    edDBServer->setText(f.system.sDBServer);
    edPassword->setText(f.system.sPassword);
    setType(secTypeButtons, f.security.iDBType);
    edSecDatabase->setText(f.security.sDatabase);
    edSecUserName->setText(f.security.sUserName);
    edSecDBServer->setText(f.security.sDBServer);
    edSecPassword->setText(f.security.sPassword);
    chbxLoginPassword->setChecked(f.bLoginWithPassword);
    edAppPlath->setText(f.sAppPath);
    // Must follow the application path: setting that one rewrites the log path to its "/Log"
    // folder, and this line puts the stored path back.
    edLogPath->setText(f.sLogPath);
    cboPoolEvery->setCurrentIndex(PollItemIndex(f.sPollEvery));
    cboMaxThreads->setCurrentIndex(ThreadItemIndex(f.sMaxThreads));
    chDBLog->setChecked(f.bDBLog);
    chbCreateFldrs->setChecked(f.bCreateSampleFolders);
    // setType() sends no click, so both sides are brought in line here. An edit the loaded type
    // does not use is emptied, even if a value was stored for it.
    typeChosen(false);
    typeChosen(true);
}

void Tfc_SetConfig::readFields()
{
    rules_->setup().fields = fieldsFromWidgets();
}

// Builds a fresh set of fields without touching the rules, so refreshButtons() can examine
// half-typed input on each keystroke. A side without a chosen type gets -1.
TSetupFields Tfc_SetConfig::fieldsFromWidgets() const
{
    TSetupFields f;
    f.system = {typeButtons->checkedId(), edDatabase->text(), edUserName->text(), edDBServer->text(),
                edPassword->text()};
    f.security = {secTypeButtons->checkedId(), edSecDatabase->text(), edSecUserName->text(), edSecDBServer->text(),
                  edSecPassword->text()};
    f.bLoginWithPassword = chbxLoginPassword->isChecked();
    f.sAppPath = edAppPlath->text();
    f.sLogPath = edLogPath->text();
    f.sPollEvery = cboPoolEvery->currentText();
    f.sMaxThreads = cboMaxThreads->currentText();
    f.bDBLog = chDBLog->isChecked();
    f.bCreateSampleFolders = chbCreateFldrs->isChecked();
    // No widget holds the network path, so it is carried over; otherwise readFields() would blank
    // it.
    f.sNetworkPath = rules_->setup().fields.sNetworkPath;
    return f;
}

void Tfc_SetConfig::typeChosen(bool security)
{
    QButtonGroup *types = security ? secTypeButtons : typeButtons;
    QLineEdit *user = security ? edSecUserName : edUserName;
    QLineEdit *server = security ? edSecDBServer : edDBServer;
    QLineEdit *password = security ? edSecPassword : edPassword;
    // Just the type is filled in, as the used flags are wanted here and not whether the side is
    // complete.
    TDatabaseFields probe;
    probe.iDBType = types->checkedId();
    const TSideState s = SideState(probe);
    // The security side ignores connectionEnabled because applyLayout() disables its whole tab. On
    // the system side a locked connection keeps its texts, apart from those the type does not use,
    // but none of the three edits can be changed.
    const bool editable = security || layout_.connectionEnabled;
    useField(server, s.serverUsed);
    useField(user, s.userUsed);
    useField(password, s.passwordUsed);
    if (!editable)
        for (QLineEdit *e : {user, server, password})
            e->setEnabled(false);
    refreshButtons();
}

void Tfc_SetConfig::refreshButtons()
{
    // Signals can arrive before showModal() has started the rules, when there is no mode to judge
    // by.
    if (!rules_->started())
        return;
    const TSetupFields f = fieldsFromWidgets();
    const bool system = SideState(f.system).filled;
    const bool security = SideState(f.security).filled;
    btntest->setEnabled(system);
    btnTestSecDB->setEnabled(security);
    // The security fields are written only by a creation and by the configuration mode.
    const TSetupMode mode = rules_->mode();
    const bool needsSecurity = mode == TSetupMode::RepositoryCreation || mode == TSetupMode::Configuration;
    // In configuration mode with the system side filled and the security side blank, OK is
    // disabled while the security tab is visible and enabled once it is hidden. In the modes
    // outside needsSecurity the system side alone decides.
    btnSetonfig->setEnabled(system && (!needsSecurity || !layout_.securityTabVisible || security));
}

// Reports the error, then opens the tab that holds the field and focuses it. The tab comes before
// the focus because a widget on a hidden page cannot take the keyboard at once.
void Tfc_SetConfig::focusError(const TFocusError &error)
{
    progress_.error(error.message);
    if (error.side == TFieldSide::Administrator) {
        pgcMain->setCurrentWidget(tabShtSecurity);
        (error.adminField == TAdminField::Password ? edAdminPassword : edAdminConfirm)->setFocus();
        return;
    }
    const bool security = error.side == TFieldSide::Security;
    pgcMain->setCurrentWidget(security ? tabShtSecurity : tabShtSystem);
    QWidget *target = nullptr;
    switch (error.field) {
    case TDbField::Type: target = security ? rgSecDBType : rgDBType; break;
    case TDbField::Database: target = security ? edSecDatabase : edDatabase; break;
    case TDbField::User: target = security ? edSecUserName : edUserName; break;
    case TDbField::Password: target = security ? edSecPassword : edPassword; break;
    case TDbField::Server: target = security ? edSecDBServer : edDBServer; break;
    }
    target->setFocus();
}

// Prepares the rules' fields for either test and returns false once an error has been shown. The
// paths are made absolute after reading, which replaces all fields, and before the comparison,
// which therefore sees full paths. The edits keep the text as typed.
bool Tfc_SetConfig::readFieldsForTest()
{
    readFields();
    TRepositorySetup &s = rules_->setup();
    MakeSqlitePathsAbsolute(s.fields);
    if (const auto different = CheckSeparateDatabases(s.fields)) {
        progress_.error(*different);
        return false;
    }
    return true;
}

void Tfc_SetConfig::runTest(const std::function<bool()> &test, bool quietWithoutText)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = test();
    QApplication::restoreOverrideCursor();
    // Fetched after the test, so it is the message this attempt left behind. With quietWithoutText
    // a failure whose message is blank shows no box; without it an error box appears even then.
    const QString &failure = rules_->setup().errorMessage();
    if (ok)
        progress_.information(QStringLiteral("Connected Successfully"));
    else if (!quietWithoutText || !failure.trimmed().isEmpty())
        progress_.error(failure);
}

void Tfc_SetConfig::testSystem()
{
    if (readFieldsForTest())
        runTest([this] { return rules_->setup().TestSystemConnection(); }, false);
}

void Tfc_SetConfig::testSecurity()
{
    if (!readFieldsForTest())
        return;
    pgcMain->setCurrentWidget(tabShtSecurity);
    // The Test button can be enabled with details still lacking, as after a copy, so the side is
    // checked before connecting.
    if (const auto err = CheckSide(TFieldSide::Security, rules_->setup().fields.security)) {
        focusError(*err);
        return;
    }
    runTest([this] { return rules_->setup().TestSecurityConnection(); }, true);
}

// Copies type, user, server and password but not the database name, as the tests insist on
// separate databases. The type goes first: typeChosen() empties and disables what it does not use,
// and would wipe texts copied earlier.
void Tfc_SetConfig::copySystemDetails()
{
    setType(secTypeButtons, typeButtons->checkedId());
    typeChosen(true);
    edSecUserName->setText(edUserName->text());
    edSecDBServer->setText(edDBServer->text());
    edSecPassword->setText(edPassword->text());
    // Set after the copied texts, whose signals may have disabled the button while the name is
    // blank. Pressing it then leads to the check in testSecurity().
    btnTestSecDB->setEnabled(true);
}

void Tfc_SetConfig::pickApplicationFolder()
{
    const QString picked = vx::client::ExistingDirectory(this, QStringLiteral("Select Directory"), edAppPlath->text());
    // A cancelled selection gives an empty path and leaves the edit alone. A new text also updates
    // the log path through its signal.
    if (!picked.trimmed().isEmpty())
        edAppPlath->setText(ApplicationFolderFor(picked, rules_->mode()));
}

void Tfc_SetConfig::runOk()
{
    readFields();
    // The administrator password is checked for a new repository alone; the other modes go
    // straight to the step.
    if (rules_->mode() == TSetupMode::RepositoryCreation) {
        if (const auto err = rules_->CheckCreation(edAdminPassword->text(), edAdminConfirm->text())) {
            focusError(*err);
            return;
        }
    }
    // A reporter such as Tfc_Options processes events while the step runs. Disabling the dialog
    // keeps a second click on OK from starting the step again inside the first.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool close = false;
    try {
        close = rules_->RunOk(host_, edAdminPassword->text());
    } catch (const std::exception &e) {
        // The cursor, the dialog and the progress window are put right before the box appears; a
        // stay-on-top progress window could otherwise cover it. The dialog stays open with the
        // typed values, so the user can correct them and try again.
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        progress_.closeProgress();
        progress_.error(ErrorText(e));
        return;
    }
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    progress_.closeProgress();
    // The step has used the password, so it is wiped even if the dialog stays open.
    edAdminPassword->clear();
    edAdminConfirm->clear();
    // The fields show what the step settled on (an SQLite file made absolute).
    showFields();
    if (close)
        accept();
}

void Tfc_SetConfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shifts the dialog up by 100 pixels, from y = 300 to 200 for example. moved_ limits this to
    // once per showModal(); without it, hiding and showing the window again would push it higher.
    if (layout_.moveUp && !moved_) {
        moved_ = true;
        move(x(), y() - 100);
    }
}

// Accepting and rejecting both end here, so the clean-up is not tied to one button. It runs before
// QDialog::done(), which hides the dialog and lets exec() return.
void Tfc_SetConfig::done(int result)
{
    // The connection a test or the step may have opened is closed; rules that were not started are
    // left alone.
    if (rules_->started())
        rules_->setup().closeConnection();
    edAdminPassword->clear();
    edAdminConfirm->clear();
    chbCreateFldrs->setVisible(false);
    setEnabled(true);
    QDialog::done(result);
}

} // namespace vx::setup
