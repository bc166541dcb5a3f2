/*
 * Runs the dialog for one row of the template's XML list, and the creation and deletion of the
 * staging tables behind that list. OpenXmlTableDialog puts the list into insert or edit first, and
 * that state, not a flag of the dialog, tells the methods which case they are in. The first show
 * binds the boxes to the row; Save and Add check and post it, while closing cancels an open edit.
 * Saving or adding a row clears bXML_Created, so that a later test builds the staging tables
 * again.
 */
#include "fcAddEditXML.h"

#include "FieldControls.h"
#include "client/common/ucPrompter.h"
#include "client/common/widgets/fcbase.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/widgets/fcPleaseWait.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>

namespace vx::client {

namespace {
QString exceptionText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

Tfc_AddEditXML::Tfc_AddEditXML(QWidget *parent) : TClosingStepForm(parent), fields_(new TFieldControls(this))
{
    setObjectName(QStringLiteral("fc_AddEditXML"));
    setWindowTitle(QStringLiteral("XML Table"));
    StatusBarBase->hide();
    auto *grid = new QGridLayout(clientArea());
    grid->setContentsMargins(12, 12, 12, 6);
    grid->setHorizontalSpacing(10);
    lblXmlFile = new QLabel(QStringLiteral("Xml File"), clientArea());
    cmbXmlFile = new QComboBox(clientArea());
    cmbXmlFile->setObjectName(QStringLiteral("cmbXmlFile"));
    lblTableName = new QLabel(QStringLiteral("DB Table Name"), clientArea());
    edtTableName = new QLineEdit(clientArea());
    edtTableName->setObjectName(QStringLiteral("edtTableName"));
    edtTableName->setMaxLength(30);
    lblXmlElement = new QLabel(QStringLiteral("Xml Element"), clientArea());
    cmbXmlElement = new QComboBox(clientArea());
    cmbXmlElement->setObjectName(QStringLiteral("cmbXmlElement"));
    grid->addWidget(lblXmlFile, 0, 0);
    grid->addWidget(cmbXmlFile, 0, 1);
    grid->addWidget(lblTableName, 1, 0);
    grid->addWidget(edtTableName, 1, 1);
    grid->addWidget(lblXmlElement, 2, 0);
    grid->addWidget(cmbXmlElement, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    btnAdd = new QPushButton(QStringLiteral("Add"), BottomPanelBase);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnSave = new QPushButton(QStringLiteral("Save"), BottomPanelBase);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // With auto-default on, Enter in a dialog's text box could press one of these buttons and post
    // the row.
    for (QPushButton *b : {btnAdd, btnSave}) {
        b->setFixedSize(85, 25);
        b->setAutoDefault(false);
    }
    resize(420, 200);
    setTabOrder(cmbXmlFile, edtTableName);
    setTabOrder(edtTableName, cmbXmlElement);
    setTabOrder(cmbXmlElement, btnAdd);
    setTabOrder(btnAdd, btnSave);
    setTabOrder(btnSave, pbtnCloseBase);

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
}

// An object that is no TSequenceEditorCaller leaves caller_ null; the show then binds nothing, and
// Save and Add do nothing.
void Tfc_AddEditXML::setOfc_Config(QObject *caller)
{
    callerObject_ = caller;
    caller_ = dynamic_cast<TSequenceEditorCaller *>(caller);
}

bool Tfc_AddEditXML::inserting() const
{
    return caller_ && caller_->XmlTables().List().State() == TDataSetState::Insert;
}

void Tfc_AddEditXML::showEvent(QShowEvent *event)
{
    TClosingStepForm::showEvent(event);
    // The buttons are placed from the Close button leftwards: with pbtnCloseBase at x 300, Save
    // goes to 300 - 85 - 6 = 209 and Add to 209 - 85 - 6 = 118.
    btnSave->move(pbtnCloseBase->x() - btnSave->width() - 6, pbtnCloseBase->y());
    btnAdd->move(btnSave->x() - btnAdd->width() - 6, pbtnCloseBase->y());
    // A second show must not add the items or connect the signal again.
    if (prepared_ || !caller_)
        return;
    prepared_ = true;
    TXmlTables &xml = caller_->XmlTables();
    TQueryDataSet &row = xml.List();
    const QString file = row.Text(QStringLiteral("sXmlFile"));
    cmbXmlFile->addItems(xml.XmlFiles());
    // A stored file that is not listed is added, so that the box can still show the row's value.
    if (!file.isEmpty() && cmbXmlFile->findText(file) < 0)
        cmbXmlFile->addItem(file);
    fields_->Bind(cmbXmlFile, row, QStringLiteral("sXmlFile"));
    fields_->Bind(edtTableName, row, QStringLiteral("sTableName"));
    fields_->Bind(cmbXmlElement, row, QStringLiteral("sXmlElement"));
    // After the binding, so that the row holds the chosen file.
    connect(cmbXmlFile, &QComboBox::textActivated, this, [this] { XmlFileChange(); });
    const bool elements = xml.ElementAsked();
    lblXmlElement->setVisible(elements);
    cmbXmlElement->setVisible(elements);
    // An existing row keeps its file, so the box is locked and Add is hidden. Its element list is
    // loaded at once, while a new row gets one when a file is picked.
    if (!inserting()) {
        cmbXmlFile->setEnabled(false);
        btnAdd->hide();
        XmlFileChange();
    }
    fields_->Refresh();
}

void Tfc_AddEditXML::XmlFileChange()
{
    TXmlTables &xml = caller_->XmlTables();
    TQueryDataSet &row = xml.List();
    const QString file = row.Text(QStringLiteral("sXmlFile"));
    try {
        // A new row takes the proposed name at each file pick, over a name typed before; an edited
        // row keeps its own.
        if (inserting()) {
            row.SetFieldValue(row.FieldIndex(QStringLiteral("sTableName")), xml.ProposedTableName(file));
        }
        // isVisibleTo asks whether the box was hidden explicitly, so it also gives the right
        // answer while the dialog is still being shown.
        if (cmbXmlElement->isVisibleTo(this)) {
            // Read before the list is rebuilt, so that a stored element the file does not list can
            // be added back.
            const QString element = row.Text(QStringLiteral("sXmlElement"));
            cmbXmlElement->clear();
            if (!file.isEmpty())
                cmbXmlElement->addItems(xml.Elements(file));
            if (!element.isEmpty() && cmbXmlElement->findText(element) < 0)
                cmbXmlElement->addItem(element);
        }
    } catch (const std::exception &e) {
        DisplayErrorBox(exceptionText(e));
    }
    fields_->Refresh();
}

void Tfc_AddEditXML::focusBox(TXmlBox box)
{
    switch (box) {
    case TXmlBox::XmlFile: cmbXmlFile->setFocus(); break;
    case TXmlBox::TableName: edtTableName->setFocus(); break;
    case TXmlBox::XmlElement: cmbXmlElement->setFocus(); break;
    case TXmlBox::None: break;
    }
}

bool Tfc_AddEditXML::checksPass()
{
    const TXmlCheck check = caller_->XmlTables().Check(cmbXmlElement->isVisibleTo(this));
    if (check.ok())
        return true;
    DisplayErrorBox(check.message);
    focusBox(check.focus);
    return false;
}

void Tfc_AddEditXML::btnSaveClick()
{
    if (!caller_ || !checksPass())
        return;
    TXmlTables &xml = caller_->XmlTables();
    try {
        xml.List().Post();
    } catch (const std::exception &e) {
        const QString text = exceptionText(e);
        // The error text is compared in upper case, so "Primary key" matches too. A duplicate gets
        // message 43, other errors their own text, and the dialog stays open either way.
        if (text.toUpper().contains(QLatin1String("PRIMARY KEY")))
            DisplayErrorBox(xml.dm().Get_Message(43, xml.List().Text(QStringLiteral("sXmlElement"))));
        else
            DisplayErrorBox(text);
        return;
    }
    xml.bXML_Created = false;
    CloseDone();
}

void Tfc_AddEditXML::btnAddClick()
{
    if (!caller_ || !inserting() || !checksPass())
        return;
    TXmlTables &xml = caller_->XmlTables();
    try {
        xml.List().Post();
        // Add requires the insert state, which Post ends, so a fresh row is opened at once and the
        // dialog stays up for the next entry.
        xml.List().Insert();
    } catch (const std::exception &e) {
        DisplayErrorBox(exceptionText(e));
        return;
    }
    xml.bXML_Created = false;
    fields_->Refresh();
    cmbXmlFile->setFocus();
}

bool Tfc_AddEditXML::CloseStep()
{
    if (caller_) {
        TQueryDataSet &list = caller_->XmlTables().List();
        if (list.State() == TDataSetState::Edit || list.State() == TDataSetState::Insert)
            list.Cancel();
    }
    return true;
}

void OpenXmlTableDialog(TSequenceEditorCaller &caller, QObject *callerObject, bool newRow)
{
    TXmlTables &xml = caller.XmlTables();
    if (newRow) {
        xml.List().Last();
        xml.List().Insert();
    } else {
        if (xml.List().RecordCount() == 0)
            return;
        xml.StartEdit();
    }
    QPointer<Tfc_AddEditXML> form;
    detail::CreateAndShowForm(
        [callerObject] {
            // The caller must be set before the show, because showEvent prepares the form from it.
            auto *dialog = new Tfc_AddEditXML();
            dialog->setOfc_Config(callerObject);
            return static_cast<QWidget *>(dialog);
        },
        [&form](QWidget *w) { form = static_cast<Tfc_AddEditXML *>(w); }, true, QString(), caller.Window());
}

} // namespace vx::client

namespace vx::client {

bool CreateXmlTables(TSequenceEditorCaller &caller, QString *error)
{
    TXmlTables &xml = caller.XmlTables();
    try {
        // Preparing and finishing happen outside the wait form's callback; Stage alone runs inside
        // it, on the worker's connection. staging is captured by reference, which relies on
        // CallBack returning after the work has ended.
        const TXmlTables::TStaging staging = xml.PrepareStaging();
        CreatePleaseWait().CallBack(
            caller.Window(), [&staging](TWaitWorkContext &work) { TXmlTables::Stage(staging, work.Connection()); },
            xml.dm().dbMain.get());
        xml.FinishStaging(staging);
        return true;
    } catch (const std::exception &e) {
        caller.ShowSequencesGroup();
        DisplayErrorBox(QString::fromUtf8(e.what()));
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

void DeleteXmlTable(TSequenceEditorCaller &caller)
{
    TXmlTables &xml = caller.XmlTables();
    if (xml.List().RecordCount() == 0)
        return;
    if (ConfirmYesNo(xml.dm().Get_Message(14, QStringLiteral("Xml Table"))) != mrYes)
        return;
    try {
        // When the caller gives no source connection, the row is deleted against the main
        // database.
        DbConnection *source = caller.SourceConnection();
        const QString refusal = xml.DeleteCurrent(source ? *source : *xml.dm().dbMain);
        if (!refusal.isEmpty())
            DisplayErrorBox(refusal);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
}

} // namespace vx::client
