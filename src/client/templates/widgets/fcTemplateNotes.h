#pragma once
// "Template Notes": the free-text notes of a template version (IMP_MAIN.sNotes). In view mode
// read only; Save keeps the text in the template row for the window's Save; Close asks
// whether to keep a changed text.
#include "client/common/widgets/fcbase.h"
#include "client/templates/ucTemplateDialogCaller.h"

class QPlainTextEdit;
class QPushButton;

namespace vx::client {

class Tdm_main;

class Tfc_TemplateNotes : public Tfc_base {
    Q_OBJECT
public:
    Tfc_TemplateNotes(TTemplateDialogCaller &caller, Tdm_main &dm, QWidget *parent = nullptr);

    QPlainTextEdit *memNotes;
    QPushButton *btnSave;

    void btnSaveClick();
    // The Close button and the window's own close: the question when the text changed.
    void pbtnCloseBaseClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The template row is in edit or insert state, where the notes can be kept.
    bool rowEditing() const;
    void keepNotes();

    TTemplateDialogCaller &caller_;
    Tdm_main &dm_;
    bool closeApproved_ = false;
};

} // namespace vx::client
