/*
 * Edits one database registration and stores it only after a connection with the entered values
 * has succeeded. The constructor builds the widgets and loads either a blank form or the list's
 * current row, and the chosen type then decides which fields are enabled. Test and Ok both go
 * through Tested(), which reads the widgets with Fields() and tries them on the connection held in
 * details_. Dropping down the server list and finishing the dialog both close that connection.
 */
#include "fcQVRepositoriesDetails.h"

#include "client/common/ucPrompter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {
// A combo box that asks before its list drops down.
class TDropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // May stay empty; the combo box then behaves like a plain one.
    std::function<void()> BeforeDropDown;
    void showPopup() override
    {
        // Calling an empty std::function throws, hence the check. The hook runs before the base
        // call so that items it adds are in the list when the popup opens.
        if (BeforeDropDown)
            BeforeDropDown();
        QComboBox::showPopup();
    }
};
} // namespace

Tfc_QVRepositoriesDetails::Tfc_QVRepositoriesDetails(TRegisteredRepositories &registrations, bool asNew,
                                                     TMessageText messages, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      registrations_(registrations),
      asNew_(asNew),
      details_(std::move(messages))
{
    setObjectName(QStringLiteral("fc_QVRepositoriesDetails"));
    setWindowTitle(QStringLiteral("Database Registration"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto *column = new QVBoxLayout(this);
    rgPthDBType = new QGroupBox(QStringLiteral(" Environment Database Type "), this);
    rgPthDBType->setObjectName(QStringLiteral("rgPthDBType"));
    auto *grid = new QGridLayout(rgPthDBType);
    typeButtons = new QButtonGroup(this);
    const QStringList names = RegistrationTypeNames();
    // The position in the name list is the type code. It becomes the button's id, which TypeCode()
    // returns, and its cell in a grid of three columns: code 4 lands in row 1, column 1.
    for (int code = 0; code < names.size(); ++code) {
        auto *b = new QRadioButton(names[code], rgPthDBType);
        b->setObjectName(QStringLiteral("rbType%1").arg(code));
        typeButtons->addButton(b, code);
        grid->addWidget(b, code / 3, code % 3);
    }
    // idClicked comes from clicks and not from setChecked(), so SetTypeCode() has to call
    // TypeChanged() itself.
    connect(typeButtons, &QButtonGroup::idClicked, this, &Tfc_QVRepositoriesDetails::TypeChanged);
    column->addWidget(rgPthDBType);

    auto *form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Rows appear in the order of the calls; the server row is added by hand between two of them
    // and so sits between user and password.
    const auto edit = [&](const QString &name, const QString &label) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        form->addRow(label, e);
        return e;
    };
    dbeName = edit(QStringLiteral("dbeName"), QStringLiteral("Environment Name"));
    db2UserSchema = edit(QStringLiteral("db2UserSchema"), QStringLiteral("Database Name"));
    dbeDBUser = edit(QStringLiteral("dbeDBUser"), QStringLiteral("Database User"));
    auto *servers = new TDropDownCombo(this);
    // The hook is set through the local pointer because dbeSrcDBServer is declared as a plain
    // QComboBox, which has no such member.
    servers->BeforeDropDown = [this] { FillServers(); };
    dbeSrcDBServer = servers;
    dbeSrcDBServer->setObjectName(QStringLiteral("dbeSrcDBServer"));
    dbeSrcDBServer->setEditable(true);
    dbeSrcDBServer->setMaxVisibleItems(20);
    dbeSrcDBServer->setEnabled(false);
    form->addRow(QStringLiteral("Database Server"), dbeSrcDBServer);
    edPassword = edit(QStringLiteral("edPassword"), QStringLiteral("Database Password"));
    edPassword->setEchoMode(QLineEdit::Password);
    column->addLayout(form);

    auto *buttons = new QHBoxLayout();
    btnTest = new QToolButton(this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnTest->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnTest->setText(QStringLiteral("Test"));
    btnTest->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnTest->setToolTip(QStringLiteral("Test Connection"));
    buttons->addWidget(btnTest);
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("Ok"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return in an edit
    // field would then press one of them.
    btnSave->setAutoDefault(false);
    BitBtn3 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    buttons->addWidget(btnSave);
    buttons->addWidget(BitBtn3);
    column->addLayout(buttons);
    connect(btnTest, &QToolButton::clicked, this, &Tfc_QVRepositoriesDetails::TestClick);
    connect(btnSave, &QPushButton::clicked, this, &Tfc_QVRepositoriesDetails::SaveClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    if (asNew_) {
        SetTypeCode(0);
    } else {
        const TRegistration r = registrations_.current();
        dbeName->setText(r.sName);
        db2UserSchema->setText(r.sDBSchema);
        dbeDBUser->setText(r.sDBUserName);
        dbeSrcDBServer->setEditText(r.sDBServer);
        edPassword->setText(r.password);
        // Comes after the server text is loaded: TypeChanged() empties that text again when the
        // type has no server.
        SetTypeCode(r.sDBType);
    }
    resize(440, sizeHint().height());
}

void Tfc_QVRepositoriesDetails::FillServers()
{
    details_.CloseConnection();
    // A filled list is kept; one that came back empty is asked for again at the next drop-down.
    if (dbeSrcDBServer->count() > 0)
        return;
    // Adding items to an empty combo box selects the first of them and replaces the text in the
    // edit line, so the typed server is kept here and put back afterwards.
    const QString typed = dbeSrcDBServer->currentText();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dbeSrcDBServer->addItems(RegistrationServers(TypeCode()));
    QApplication::restoreOverrideCursor();
    dbeSrcDBServer->setEditText(typed);
}

// Gives -1 while no button is checked.
int Tfc_QVRepositoriesDetails::TypeCode() const
{
    return typeButtons->checkedId();
}

void Tfc_QVRepositoriesDetails::SetTypeCode(int code)
{
    if (QAbstractButton *b = typeButtons->button(code))
        b->setChecked(true);
    // Runs even if no button has this code, so the enabled fields follow the code that was passed.
    TypeChanged(code);
}

void Tfc_QVRepositoriesDetails::TypeChanged(int code)
{
    // A type without a server clears the one typed before.
    const bool server = RegistrationHasServer(code);
    dbeSrcDBServer->setEnabled(server);
    // Disabling alone would not do: Fields() reads the text of a disabled combo box too.
    if (!server) {
        dbeSrcDBServer->setCurrentIndex(-1);
        dbeSrcDBServer->setEditText(QString());
    }
    // User and password are only disabled. Their text stays, is still returned by Fields(), and
    // can be edited again once a type with a login is chosen.
    const bool login = RegistrationHasLogin(code);
    dbeDBUser->setEnabled(login);
    edPassword->setEnabled(login);
}

// Takes the texts exactly as typed, without trimming, and includes disabled fields.
TRegistration Tfc_QVRepositoriesDetails::Fields() const
{
    TRegistration r;
    r.sName = dbeName->text();
    r.sDBType = TypeCode();
    r.sDBServer = dbeSrcDBServer->currentText();
    r.sDBSchema = db2UserSchema->text();
    r.sDBUserName = dbeDBUser->text();
    r.password = edPassword->text();
    return r;
}

bool Tfc_QVRepositoriesDetails::Tested()
{
    // One copy serves both the test and the search for a blank field, so both judge the same
    // values.
    const TRegistration registration = Fields();
    if (details_.Test(registration))
        return true;
    // A blank field takes the focus (the widgets in the order of TRegistrationField).
    QWidget *fields[] = {nullptr, dbeName, db2UserSchema, dbeDBUser, dbeSrcDBServer, edPassword};
    // The enum value is the array index, so a new TRegistrationField needs its widget here at the
    // same position. Value 0 picks the null entry and leaves the focus where it is.
    if (QWidget *blank = fields[int(FirstBlankField(registration))])
        blank->setFocus();
    return false;
}

void Tfc_QVRepositoriesDetails::TestClick()
{
    if (Tested())
        DisplayInformationBox(QStringLiteral("Connected Successfully"));
}

void Tfc_QVRepositoriesDetails::SaveClick()
{
    // A registration that cannot be reached is not saved.
    if (!Tested())
        return;
    // An exception must not travel out of a slot into Qt's event loop. After a failed save the
    // window stays open with its entries, so the user can correct them and try again.
    try {
        registrations_.save(Fields(), asNew_);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

// accept() and reject() both end here, and with them Ok, Close and Escape, so the connection is
// closed in one place.
void Tfc_QVRepositoriesDetails::done(int result)
{
    details_.CloseConnection();
    QDialog::done(result);
}

} // namespace vx::client
