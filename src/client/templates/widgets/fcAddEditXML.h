#pragma once
// Tfc_AddEditXML ("XML Table"): adds and edits one entry of the template's XML list. The
// template window puts its list into insert (New) or edit (Edit) before it opens the dialog;
// the boxes write into that row, Save and Add post it into the edit buffer, Close cancels it.
#include "ClosingStepForm.h"
#include "SequenceEditorCaller.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx::client {

class TFieldControls;

class Tfc_AddEditXML : public TClosingStepForm {
    Q_OBJECT
    // The template window (a TSequenceEditorCaller), handed over before the dialog is shown.
    Q_PROPERTY(QObject *Ofc_Config READ Ofc_Config WRITE setOfc_Config)
public:
    explicit Tfc_AddEditXML(QWidget *parent = nullptr);

    QObject *Ofc_Config() const { return callerObject_; }
    void setOfc_Config(QObject *caller);

    QLabel *lblXmlFile, *lblTableName, *lblXmlElement;
    QComboBox *cmbXmlFile, *cmbXmlElement;
    QLineEdit *edtTableName;
    QPushButton *btnAdd, *btnSave;

    // The file list's change: the table name proposed for a new row, the elements listed.
    void XmlFileChange();
    void btnSaveClick();
    void btnAddClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool CloseStep() override;

private:
    bool inserting() const;
    // The checks; false once the failure was shown and its box focused.
    bool checksPass();
    void focusBox(TXmlBox box);

    QPointer<QObject> callerObject_;
    TSequenceEditorCaller *caller_ = nullptr;
    TFieldControls *fields_;
    bool prepared_ = false;
};

// New (a row inserted) or Edit (the current row, when the list has one) and the dialog shown
// modally over the template window.
void OpenXmlTableDialog(TSequenceEditorCaller &caller, QObject *callerObject, bool newRow);

} // namespace vx::client

namespace vx::client {

// "Create Tables": BindXmlTables behind the wait form, on a connection of the worker's own to the
// XML source's database (the repository). An error shows the sequences group and the error box;
// false then, with its text in `error` when given.
bool CreateXmlTables(TSequenceEditorCaller &caller, QString *error = nullptr);
// "Delete": asks, drops the row's staging table where the tables were built and deletes the row;
// a row whose name the repository owns is deleted without a drop and its refusal shown.
void DeleteXmlTable(TSequenceEditorCaller &caller);

} // namespace vx::client
