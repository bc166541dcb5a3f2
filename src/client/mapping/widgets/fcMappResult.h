#pragma once
// The result of one evaluation of a rule: the value, the type check's error, and the editor's
// answer (bReturn). While the editor only tests, the dialog waits with "Close"; after OK with a
// passing result it closes itself 50 ms after it was shown, so the rule is written at once.
#include "client/common/widgets/fcbase.h"

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace vx::client {

class TMappingEditor;

class Tfc_MappResult : public Tfc_base {
    Q_OBJECT
public:
    Tfc_MappResult(TMappingEditor &editor, QWidget *parent = nullptr);

    QPlainTextEdit *moResult;
    QGroupBox *pnlErrs;
    QPlainTextEdit *lblException;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QTimer *tmrClose;

    void btnOkClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMappingEditor &editor_;
};

} // namespace vx::client
