/*
 * Edits the registration of one outside database, chosen by sSYSType. The first show creates the
 * TDatabaseRegistration and loads its fields into the controls; testing and saving copy the
 * controls back into it and let it do the work. The type buttons decide whether a server can be
 * entered, and the server list is looked up only when it is opened. After a save or delete, the
 * connection flags in the shared main state are refreshed. Errors end in a box, and the dialog
 * stays open for another try.
 */
#include "fcPathmereReg.h"

#include "PopupComboBox.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucVisualLib.h"
#include "client/shell/ucMainState.h"
#include "common/vxDbConnection.h"
#include "platform/vxError.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

// An EVxError carries its message as a QString, which is taken as it is. The what() of other
// exceptions is bytes, read in the local encoding.
QString MessageOf(const std::exception &e)
{
    if (auto *vx = dynamic_cast<const EVxError *>(&e))
        return vx->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

Tfc_PathmereReg::Tfc_PathmereReg(const TShellContext &context, QWidget *parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_PathmereReg"));
    setWindowTitle(QStringLiteral("Pathmere Registration"));
    // The dialog deletes itself on closing, so it must be created with new, and the opener must
    // not use its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 330);
    auto *outer = new QVBoxLayout(this);

    rgPthDBType = new QGroupBox(QStringLiteral(" Database Type  "), this);
    rgPthDBType->setObjectName(QStringLiteral("rgPthDBType"));
    auto *radios = new QGridLayout(rgPthDBType);
    const QStringList names = TDatabaseRegistration::TypeNames();
    // The position of a name is also its type code: the index goes to ChooseType and is stored as
    // iDBType, so the order of TypeNames matters. Three buttons fit in a row; index 4 lands in row
    // 1, column 1, and index 6 in row 2, column 0.
    for (int i = 0; i < names.size(); ++i) {
        auto *item = new QRadioButton(names[i], rgPthDBType);
        item->setObjectName(QString("rgPthDBType_%1").arg(i));
        radios->addWidget(item, i / 3, i % 3);
        typeItems << item;
        connect(item, &QRadioButton::clicked, this, [this, i] { rgPthDBTypeClick(i); });
    }
    typeItems.first()->setChecked(true);
    outer->addWidget(rgPthDBType);

    auto *form = new QFormLayout();
    db2UserSchema = new QLineEdit(this);
    db2UserSchema->setObjectName(QStringLiteral("db2UserSchema"));
    dbeUserName = new QLineEdit(this);
    dbeUserName->setObjectName(QStringLiteral("dbeUserName"));
    auto *server = new TPopupComboBox(this);
    // Fills the list just before it opens, so that showing the dialog does not wait for a server
    // search.
    server->beforePopup = [this] { serverDropDown(); };
    dbeSrcDBServer = server;
    dbeSrcDBServer->setObjectName(QStringLiteral("dbeSrcDBServer"));
    dbeSrcDBServer->setEditable(true);
    dbeSrcDBServer->setMaxVisibleItems(20);
    dbeSrcDBServer->setEnabled(false);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Database Name"), db2UserSchema);
    form->addRow(QStringLiteral("Database User"), dbeUserName);
    form->addRow(QStringLiteral("Database Server"), dbeSrcDBServer);
    form->addRow(QStringLiteral("Database Password"), edPassword);
    outer->addLayout(form);
    for (QLineEdit *edit : {db2UserSchema, dbeUserName, edPassword})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (!loading_)
                reg_->bChanged = true;
        });
    // Unlike textEdited above, editTextChanged also fires when code sets the text. Without the
    // loading_ check, filling the form would count as a change by the user.
    connect(dbeSrcDBServer, &QComboBox::editTextChanged, this, [this] {
        if (!loading_)
            reg_->bChanged = true;
    });

    auto *buttons = new QHBoxLayout();
    SpeedButton1 = new QPushButton(QStringLiteral("Test Connection"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    btnSave = new QPushButton(QStringLiteral("Ok"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnDelReg = new QPushButton(QStringLiteral("Delete Registration"), this);
    btnDelReg->setObjectName(QStringLiteral("btnDelReg"));
    btnDelReg->setEnabled(false);
    BitBtn3 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    buttons->addWidget(SpeedButton1);
    buttons->addStretch(1);
    for (QPushButton *b : {btnSave, btnDelReg, BitBtn3}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    SpeedButton1->setAutoDefault(false);
    outer->addStretch(1);
    outer->addLayout(buttons);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnDelReg, &QPushButton::clicked, this, [this] { btnDelRegClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { reject(); });
    setTabOrder(rgPthDBType, db2UserSchema);
    setTabOrder(db2UserSchema, dbeUserName);
    setTabOrder(dbeUserName, dbeSrcDBServer);
    setTabOrder(dbeSrcDBServer, edPassword);
}

Tfc_PathmereReg::~Tfc_PathmereReg() = default;

QString Tfc_PathmereReg::DBTypeCaption() const { return rgPthDBType->title(); }
void Tfc_PathmereReg::SetDBTypeCaption(const QString &caption) { rgPthDBType->setTitle(caption); }
// Asks isHidden and not isVisible, because a child of a dialog not yet shown is never visible. The
// opener can thus read the property back before the first show.
bool Tfc_PathmereReg::DeleteShown() const { return !btnDelReg->isHidden(); }
void Tfc_PathmereReg::SetDeleteShown(bool shown) { btnDelReg->setVisible(shown); }

void Tfc_PathmereReg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfc_PathmereReg::FormShow()
{
    // Created here and not in the constructor, because the opener may set sSYSType in between.
    // Until the first show, Registration() returns null.
    reg_ = std::make_unique<TDatabaseRegistration>(*context_.dm, sSYSType);
    // "SEC" is never deleted here, whatever the opener said.
    if (!reg_->CanDelete())
        btnDelReg->hide();
    loading_ = true;
    try {
        if (reg_->Load()) {
            const TRegistrationFields &f = reg_->fields;
            db2UserSchema->setText(f.sDBSchema);
            dbeUserName->setText(f.sDBUserName);
            dbeSrcDBServer->setEditText(f.sDBServer);
            edPassword->setText(f.sPassword);
            // A type code without an item here (written by another program) shows the first item.
            typeItems.value(f.iDBType, typeItems.first())->setChecked(true);
            btnDelReg->setEnabled(true);
        }
    } catch (const std::exception &e) {
        DisplayErrorBox(MessageOf(e));
    }
    // Read back from the buttons and not from the loaded code, so the server field fits the item
    // really shown. If a code such as 9 had no button, item 0 would be checked and the server
    // disabled.
    const int type = checkedTypeItem();
    // Servers belong to the server kinds only: Oracle names its data source, SQLite its file.
    dbeSrcDBServer->setEnabled(type != 0 && type != 6);
    // Reached after a failed load as well, since the catch above does not return; later typing is
    // therefore recorded as a change.
    loading_ = false;
    typeItems.value(type)->setFocus();
}

void Tfc_PathmereReg::rgPthDBTypeClick(int item)
{
    // Types 0 and 6 take no server, so a name typed for another type is cleared and cannot be
    // saved along with them.
    if (item == 0 || item == 6)
        dbeSrcDBServer->setEditText(QString());
    dbeSrcDBServer->setEnabled(item != 0 && item != 6);
    reg_->ChooseType(item);
}

void Tfc_PathmereReg::serverDropDown()
{
    // Servers are looked up until a search has found some; after that the filled list is reused,
    // even if the type changes between 1 and 2.
    if (dbeSrcDBServer->count() > 0)
        return;
    const int type = reg_->fields.iDBType;
    if (type != 1 && type != 2)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList list;
    try {
        GetOleDbSources(list, type == 1 ? QStringLiteral("SQLOLEDB Enumerator") : QStringLiteral("SQLNCLI Enumerator"),
                        GetOdbcDriverNames());
    } catch (const std::exception &) {
        // The list stays empty: a server can still be typed.
    }
    // Adding items to an empty combo box selects the first one and overwrites the edit text, so
    // the typed name is kept and put back.
    const QString typed = dbeSrcDBServer->currentText();
    dbeSrcDBServer->addItems(list);
    dbeSrcDBServer->setEditText(typed);
    QApplication::restoreOverrideCursor();
}

int Tfc_PathmereReg::checkedTypeItem() const
{
    for (int i = 0; i < typeItems.size(); ++i)
        if (typeItems[i]->isChecked())
            return i;
    // With no button checked, the first type counts as chosen.
    return 0;
}

// Overwrites the fields of the registration with what the controls show. It must run before a test
// or a save, as both work on those fields and not on the widgets.
void Tfc_PathmereReg::readControls()
{
    TRegistrationFields &f = reg_->fields;
    f.iDBType = checkedTypeItem();
    f.sDBSchema = db2UserSchema->text();
    f.sDBUserName = dbeUserName->text();
    f.sDBServer = dbeSrcDBServer->currentText();
    f.sPassword = edPassword->text();
}

bool Tfc_PathmereReg::testConnection()
{
    readControls();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The main state may be absent; the test then runs with an empty user ID.
        reg_->TestConnection(context_.state ? context_.state->sUserID : QString());
        QApplication::restoreOverrideCursor();
        return true;
    } catch (const std::exception &e) {
        // The wait cursor is taken off before the error box opens, or it would stay while the user
        // reads the message.
        QApplication::restoreOverrideCursor();
        DisplayErrorBox(MessageOf(e));
        return false;
    }
}

void Tfc_PathmereReg::SpeedButton1Click()
{
    if (testConnection())
        DisplayInformationBox(QStringLiteral("Connected Successfully"));
}

// Asks the registration which of the two databases are connected and passes the answer to the main
// state, if there is one. Called after a save or delete, as either can change it.
void Tfc_PathmereReg::refreshConnections()
{
    bool pathmere = false, mdm = false;
    reg_->RefreshConnections(pathmere, mdm);
    if (context_.state) {
        context_.state->bPathmere = pathmere;
        context_.state->bMDMReg = mdm;
    }
}

void Tfc_PathmereReg::btnSaveClick()
{
    // The save tests the typed registration first and stores nothing when the test fails.
    readControls();
    try {
        // A false result skips the refresh but still closes the dialog. Only an exception keeps it
        // open.
        if (reg_->Save(context_.state ? context_.state->sUserID : QString()))
            refreshConnections();
    } catch (const std::exception &e) {
        DisplayErrorBox(MessageOf(e));
        return;
    }
    accept();
}

void Tfc_PathmereReg::btnDelRegClick()
{
    // Checked again although the button is hidden in this case, because the method is public and
    // can be called directly.
    if (!reg_->CanDelete())
        return;
    QString answer;
    AskWarningYesNo(reg_->DeleteQuestion(), answer);
    // Any answer but "Yes" leaves the registration alone.
    if (answer != QLatin1String("Yes"))
        return;
    try {
        reg_->Delete();
        refreshConnections();
    } catch (const std::exception &e) {
        DisplayErrorBox(MessageOf(e));
        return;
    }
    accept();
}

} // namespace vx::client
