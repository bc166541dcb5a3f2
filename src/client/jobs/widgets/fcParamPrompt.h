#pragma once
// The submission's parameter prompts: "SQL Parameters" (registered as Tfc_ExtParams) and the
// stored-procedure prompt (Tfc_SubProcParams), one input per parameter built from the caller's
// lists. Thin over TParamPrompt. The caller hands over TSubmitHandOver's fields as properties;
// the answers (sParamListValue or sProcParamsValues, bAbortSubmit) go back into the caller's
// properties and the window's own.
#include "client/common/widgets/fcbase.h"
#include "client/jobs/ucParamPrompts.h"

#include <QList>
#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimeEdit;

namespace vx::client {

class Tfc_ParamPrompt : public Tfc_base {
    Q_OBJECT
public:
    Tfc_ParamPrompt(TPromptKind kind, QWidget *parent = nullptr);

    QLabel *lblId, *lblVer;
    QScrollArea *scbxMain;
    QPushButton *btnSubmmit;

    // One parameter's inputs: an edit, or a date and/or a time picker.
    struct TInputs {
        QLabel *label = nullptr;
        QLineEdit *edit = nullptr;
        QDateEdit *date = nullptr;
        QTimeEdit *time = nullptr;
    };
    QList<TInputs> Inputs;

    void btnSubmmitClick();
    void pbtnCloseBaseClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void answer(const QString &values, bool abort);

    TPromptKind kind_;
    std::unique_ptr<TParamPrompt> prompt_;
    bool shown_ = false;
};

} // namespace vx::client
