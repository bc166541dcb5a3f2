#pragma once
// "Template Notes": the free-text notes of a template version (IMP_MAIN.sNotes). In view mode
// read only; Save keeps the text in the template row for the window's Save; Close asks
// whether to keep a changed text.
#include "ClosingStepForm.h"
#include "client/templates/ucTemplateDialogCaller.h"

class QPlainTextEdit;
class QPushButton;

namespace vx::client {

class Tdm_main;

class Tfc_TemplateNotes : public TClosingStepForm {
    Q_OBJECT
public:
    Tfc_TemplateNotes(TTemplateDialogCaller &caller, Tdm_main &dm, QWidget *parent = nullptr);

    QPlainTextEdit *memNotes;
    QPushButton *btnSave;

    void btnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    // Close: the save question when the text changed; Cancel keeps the dialog open.
    bool CloseStep() override;

private:
    // The template row is in edit or insert state, where the notes can be kept.
    bool rowEditing() const;
    void keepNotes();

    TTemplateDialogCaller &caller_;
    Tdm_main &dm_;
};

} // namespace vx::client
