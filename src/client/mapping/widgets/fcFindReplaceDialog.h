#pragma once
// The program's one find-and-replace dialog for the code editors.
#include "FindDialogBase.h"

class QPushButton;

namespace vx::client {

class Tfc_FindReplaceDialog : public TFindDialogBase {
    Q_OBJECT
public:
    Tfc_FindReplaceDialog();
    QLineEdit *edtReplace;
    QPushButton *btnFindNext, *btnReplace, *btnReplaceAll;
    int StartPos = 0;

    // "Replace": the selection becomes the replacement, then the next match is found.
    void Replace();
    // "Replace All": in the editor's selection, else in the whole text, without asking.
    int ReplaceAll();

protected:
    TFindDialogBase *Other() const override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

Tfc_FindReplaceDialog &fc_FindReplaceDialog();

} // namespace vx::client
